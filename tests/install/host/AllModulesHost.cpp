// A host built against an installed Ondex that includes every installed
// header in one translation unit (OndexAllHeaders.h, generated from the
// installed tree), constructs every module on one stack, starts it, checks
// that each module is still there and stops it.
//
//   ondex_all_modules_host <configuration folder (tests/install/host/config)>

#include "OndexAllHeaders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A custom stream: a few bytes from memory.
class TextStream : public zoStream {
public:
    const char* GetType() override { return "text"; }
    bool Open() override { return true; }
    zouint64 GetSize() override { return zouint64((uint32_t)strlen(kText)); }
    const char* GetMimeType() override { return "text/plain"; }
    int Read(unsigned char* aBuffer, unsigned* aSize, bool) override
    {
        unsigned left = (unsigned)strlen(kText) - mAt;
        if (left == 0)
            return kzoStream_End;
        if (*aSize > left)
            *aSize = left;
        memcpy(aBuffer, kText + mAt, *aSize);
        mAt += *aSize;
        return kzoStream_Data;
    }

private:
    static constexpr const char* kText = "custom stream";
    unsigned mAt = 0;
};

class TextStreamProvider : public PushControllerCustomStreamProvider {
public:
    zoStream* CreateStream(const zoCString& aStreamID, const zoCString&, const zoCString&) override
    {
        return aStreamID == "text" ? new TextStream() : nullptr;
    }
};

// The parts of a URI as the remote-UI listing hands them out.
bool URIReads()
{
    zoURI* uri = zoURI_NewFromStr("http://ui.example:8080/apps?id=1");
    bool ok = uri != nullptr && strcmp(zoURI_GetHostName(uri), "ui.example") == 0 && zoURI_GetPort(uri) == 8080 &&
              strcmp(zoURI_GetPath(uri), "/apps") == 0;
    zoURI_Delete(uri);
    return ok;
}

// A stream a provider makes reads as a host wrote it.
bool CustomStreamReads(PushControllerCustomStreamProvider* aProvider)
{
    zoStream* stream = aProvider->CreateStream("text", "", "text/plain");
    if (stream == nullptr || !stream->Open())
        return false;
    unsigned char buffer[64];
    unsigned size = sizeof buffer;
    bool ok = stream->Read(buffer, &size, true) == kzoStream_Data && size == 13 &&
              memcmp(buffer, "custom stream", 13) == 0;
    stream->Release();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        setenv("ONDEX_CONFIG_PATH", argv[1], 1);
    const zoCString config("AllModulesHost.ini");
    // The engine and the parsers outlive the stack, whose modules use them.
    zoMediaParserManager parsers;
    parsers.AddStandardParsers(0);
    zoStreamingEngine engine;
    TextStreamProvider provider;
    UPnPStack stack(nullptr, nullptr, nullptr, config);

    // Each constructor adds its module to the stack, which owns it from then on.
    std::vector<UPnPControlPointModule*> modules = {
        new UPnPRendererControlPointModule(&stack, config),
        new UPnPContentServerControlPointModule(&stack, config),
        new UPnPBrowseCacheModule(&stack, 1 << 20, 50, config, "AllModulesBrowseCache"),
        new UPnPURLCacheModule(&stack, 1 << 20, 1 << 16, config),
        new UPnPDownloadControllerModule(&stack, &parsers, config),
        new UPnPUploadControllerModule(&stack, &parsers, config),
        nullptr, // the push controller, below
        new UPnPControllerPlaylistModule(&stack, config),
        new X_GroupServiceControlPointModule(&stack),
        new UPnPPrinterControlPointModule(&stack, "host", &engine, &parsers, config),
        new UPnPScheduledRecordingControlPointModule(&stack, config),
        new UPnPRUIServerControlPointModule(&stack, config),
        new X_ServiceManagerControlPointModule(&stack),
    };
    PushControllerModule* pushController =
        new PushControllerModule(&stack, &engine, &parsers, config, 16, "AllModulesPush");
    pushController->AddCustomStreamProvider(&provider);
    modules[6] = pushController;
    UPnPInternetPushModule* push = new UPnPInternetPushModule(&stack, config);
    push->AddParser(new InternetPushParserYoutube(&stack, config));
    modules.push_back(push);

    std::vector<std::string> names;
    for (UPnPControlPointModule* module : modules)
        names.push_back(module->GetName().c_str());
    names.push_back("PrinterPush"); // the printer module's own push controller

    if (!stack.start()) {
        fprintf(stderr, "all-modules host: the stack did not start\n");
        return 1;
    }
    int missing = 0;
    for (const std::string& name : names) {
        if (!stack.HasModule(name.c_str())) {
            fprintf(stderr, "all-modules host: module %s missing\n", name.c_str());
            ++missing;
        }
    }
    stack.stop();
    if (!URIReads()) {
        fprintf(stderr, "all-modules host: a URI reads wrong\n");
        ++missing;
    }
    if (!CustomStreamReads(&provider)) {
        fprintf(stderr, "all-modules host: the custom stream reads wrong\n");
        ++missing;
    }
    printf("all-modules host: %zu modules\n", names.size());
    return missing == 0 ? 0 : 1;
}
