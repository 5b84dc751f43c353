// A host built against an installed Ondex that includes every installed
// header in one translation unit (OndexAllHeaders.h, generated from the
// installed tree), constructs every module on one stack, starts it, checks
// that each module is still there and stops it.
//
//   ondex_all_modules_host <configuration folder (tests/install/host/config)>

#include "OndexAllHeaders.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc > 1)
        setenv("ONDEX_CONFIG_PATH", argv[1], 1);
    const zoCString config("AllModulesHost.ini");
    // The engine and the parsers outlive the stack, whose modules use them.
    zoMediaParserManager parsers;
    parsers.AddStandardParsers(0);
    zoStreamingEngine engine;
    UPnPStack stack(nullptr, nullptr, nullptr, config);

    // Each constructor adds its module to the stack, which owns it from then on.
    std::vector<UPnPControlPointModule*> modules = {
        new UPnPRendererControlPointModule(&stack, config),
        new UPnPContentServerControlPointModule(&stack, config),
        new UPnPBrowseCacheModule(&stack, 1 << 20, 50, config, "AllModulesBrowseCache"),
        new UPnPURLCacheModule(&stack, 1 << 20, 1 << 16, config),
        new UPnPDownloadControllerModule(&stack, &parsers, config),
        new UPnPUploadControllerModule(&stack, &parsers, config),
        new PushControllerModule(&stack, &engine, &parsers, config, 16, "AllModulesPush"),
        new UPnPControllerPlaylistModule(&stack, config),
        new X_GroupServiceControlPointModule(&stack),
        new UPnPPrinterControlPointModule(&stack, "host", &engine, &parsers, config),
        new UPnPScheduledRecordingControlPointModule(&stack, config),
        new UPnPRUIServerControlPointModule(&stack, config),
        new X_ServiceManagerControlPointModule(&stack),
    };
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
    printf("all-modules host: %zu modules\n", names.size());
    return missing == 0 ? 0 : 1;
}
