// Reads arbitrary bytes as the request target (or the URL) a renderer asks
// the push server for, with the matcher that finds the published entry. An
// accepted path names an ID in its plain decimal form and a whole token, and
// the path made from them is accepted the same.
#include "UPnP/ControlPoint/MediaRenderer/PushControllerModule.h"
#include "platform/zoLog/zoLog.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static bool quiet = [] {
        zoLog_SetLevel(0);
        return true;
    }();
    (void)quiet;
    if (aSize > (1u << 16))
        return 0;
    std::string target(reinterpret_cast<const char*>(aData), aSize);
    target.resize(strlen(target.c_str()));
    const zoCString prefix("1234_567");
    unsigned long id = 0;
    zoCString token;
    if (!PushControllerModule::ParseURIPath(zoCString(target.c_str()), prefix, &id, &token))
        return 0;
    if (token.length() != kPushController_TokenLength)
        __builtin_trap();
    zoCString rebuilt = zoCString::FromFormat("/_pc%s/%lu/%s", prefix.c_str(), id, token.c_str());
    unsigned long idAgain = 0;
    zoCString tokenAgain;
    if (!PushControllerModule::ParseURIPath(rebuilt, prefix, &idAgain, &tokenAgain) || idAgain != id ||
        tokenAgain != token)
        __builtin_trap();
    return 0;
}
