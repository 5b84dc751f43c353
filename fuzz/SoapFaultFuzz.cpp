// Reads arbitrary bytes as the body of a failed action's answer, as the
// invokers do for every answer that is not 2xx: the result is the UPnP error
// code of a SOAP fault, or the default code.
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstdint>
#include <initializer_list>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static bool quiet = [] {
        zoLog_SetLevel(0);
        return true;
    }();
    (void)quiet;
    if (aSize > (1u << 20))
        return 0;
    // The client hands over its buffer: not terminated, and writable.
    char* body = static_cast<char*>(zoMalloc(aSize + 1));
    memcpy(body, aData, aSize);
    for (int defaultCode : {500, -1}) {
        int code = GenericCP_GetErrorCode(defaultCode, body, (int)aSize);
        if (code != defaultCode && code <= 0)
            __builtin_trap();
    }
    (void)GenericCP_GetErrorCode(500, nullptr, 0);
    zoFree(body);
    return 0;
}
