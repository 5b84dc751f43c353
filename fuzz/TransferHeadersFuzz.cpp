// Reads arbitrary bytes as the head of an HTTP answer, as the client parses
// it, then reads it the way the stack's URL transfers do: the first byte and
// the total size of a ranged answer, the content features and Retry-After.
#include "UPnP/ControlPoint/Stack/Ondex_TransferHeaders.h"
#include "platform/ILib/ILibHTTPParser.h"
#include "platform/zo/zoDLNAProtocolInfo.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstdint>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static bool quiet = [] {
        zoLog_SetLevel(0);
        return true;
    }();
    (void)quiet;
    ILibHTTPParser_Limits limits{8192, 64, 1 << 16};
    ILibHTTPParser* parser = ILibHTTPParser_Create(ILibHTTPParser_Response, &limits);
    size_t used = 0;
    ILibHTTPParser_Feed(parser, reinterpret_cast<const char*>(aData), aSize, &used, 0);
    packetheader* head = ILibHTTPParser_Head(parser);
    if (head != nullptr) {
        int64_t start = Ondex_TransferHeaders_RangeStart(head);
        if (start < -1)
            __builtin_trap();
        for (bool ranged : {false, true}) {
            zouint64 size = kzouint64_Max;
            (void)Ondex_TransferHeaders_TotalSize(head, ranged, &size);
        }
        zoDLNAProtocolInfo* info = Ondex_TransferHeaders_ContentInfo(head);
        if (info != nullptr)
            zoFree(zoDLNAProtocolInfo_GetStr(info));
        zoDLNAProtocolInfo_Delete(info);
        uint32_t seconds = 0;
        (void)Ondex_TransferHeaders_RetryAfter(head, &seconds);
    }
    ILibHTTPParser_Destroy(parser);
    return 0;
}
