// Feeds SUBSCRIBE answers (a byte stream of HTTP answers) to the engine's
// reading of their SID and TIMEOUT, as fresh subscriptions and as renewals.
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibGENAProtocol.h"
#include "platform/ILib/ILibHTTPParser.h"
#include "platform/zoLog/zoMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ILibHTTPParser_Limits limits{16384, 100, 65536};
    ILibHTTPParser* parser = ILibHTTPParser_Create(ILibHTTPParser_Response, &limits);
    size_t pos = 0;
    for (int messages = 0; pos < size && messages < 16; ++messages) {
        size_t used = 0;
        int r = ILibHTTPParser_Feed(parser, reinterpret_cast<const char*>(data) + pos, size - pos, &used);
        pos += used;
        if (r != ILibHTTPParser_Ok || !ILibHTTPParser_HeadReady(parser))
            break;
        packetheader* head = ILibHTTPParser_Head(parser);
        for (int renewal = 0; renewal < 2; ++renewal) {
            char* sid = nullptr;
            uint32_t seconds = 0;
            int timeout = GenericCP_ReadSubscribeAnswer(head, renewal, &sid, &seconds);
            if (seconds > ILibGENA_MaxRenewalSeconds || (timeout == 0 && seconds != 0))
                abort();
            if (sid != nullptr && (renewal != 0 || strlen(sid) == 0))
                abort(); // renewals keep their SID; an empty one is none
            zoFree(sid);
        }
        if (!ILibHTTPParser_Complete(parser))
            break;
        ILibHTTPParser_Next(parser);
    }
    ILibHTTPParser_Destroy(parser);
    return 0;
}
