// Feeds site answers to the video-site and photo-site answer parsers (the
// first byte chooses the parser) and checks that every resource they make
// has an acceptable media URL.
#include "UPnP/ControlPoint/InternetPush/CmdInternetPushInfo.h"
#include "UPnP/ControlPoint/InternetPush/InternetPushParserFlickr.h"
#include "UPnP/ControlPoint/InternetPush/InternetPushParserYoutube.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/zoLog/zoLog.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

struct Setup {
    Setup()
    {
        char pattern[] = "/tmp/ondex-fuzz-push-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (dir == nullptr)
            abort();
        std::string path(dir);
        std::ofstream(path + "/ConfigPath.ini") << "[ConfigPath]\nReadOnly=.\nReadWrite=.\n";
        std::ofstream(path + "/Stack.ini") << "[upnp]\nallip=1\n";
        setenv("ONDEX_CONFIG_PATH", path.c_str(), 1);
        zoLog_SetLevel(0);
        stack = new UPnPStack(nullptr, nullptr, nullptr, "Stack.ini");
        video = new InternetPushParserYoutube(stack, "InternetPush.ini");
        photo = new InternetPushParserFlickr(stack, "KEY", "SECRET", "", "InternetPush.ini");
        original = new CmdInternetPushInfo(stack);
        original->mURI = "http://www.youtube.com/watch?v=abc";
    }
    UPnPStack* stack;
    InternetPushParserYoutube* video;
    InternetPushParserFlickr* photo;
    CmdInternetPushInfo* original;
};

void CheckResources(CmdInternetPushInfo* aCommand)
{
    CDSResourceInfo* resources = aCommand->GetResourceInfo();
    if (resources == nullptr)
        return;
    if (resources->GetResourceCount() == 0)
        abort();
    for (unsigned long i = 0; i < resources->GetResourceCount(); i++)
        if (!InternetPushParserGeneric::IsAcceptableMediaURL(resources->GetInfoAsCString(i, 0)))
            abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static Setup setup;
    if (aSize < 1)
        return 0;
    std::string text(reinterpret_cast<const char*>(aData) + 1, aSize - 1);
    CmdInternetPushInfo* command = new CmdInternetPushInfo(setup.original);
    int result;
    if (aData[0] & 1) {
        result = setup.photo->ParsePhotoGetSizeXML(command, text.c_str());
        setup.photo->ParseFrobXML(command, text.c_str());
        setup.photo->ParseCheckTokenXML(command, text.c_str());
    } else {
        result = setup.video->ParseFromVideoInfoXML(command, text.c_str());
        InternetPushParserYoutube::HTMLToText(text.c_str());
    }
    if ((result == 0) != (command->GetResourceInfo() != nullptr))
        abort();
    CheckResources(command);
    delete command;
    return 0;
}
