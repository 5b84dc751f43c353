// SSDP datagram parser and target matching over arbitrary bytes.
#include "platform/ILib/ILibSSDPMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    ILibSSDPMessage message;
    if (ILibSSDPMessage_Parse(reinterpret_cast<const char*>(aData), aSize, &message) == 0) {
        // Every field of an accepted message is a terminated text within bounds.
        if (strlen(message.mUDN) >= ILibSSDP_MaxField || strlen(message.mLocation) >= ILibSSDP_MaxField)
            __builtin_trap();
        ILibSSDPMessage_MatchesTarget(message.mTarget, "urn:schemas-upnp-org:device:MediaServer:1");
        char buffer[ILibSSDP_MaxPacket];
        ILibSSDPMessage_BuildSearch(buffer, sizeof(buffer), message.mTarget, 3);
        ILibSSDPMessage_IsUsableLocation(message.mLocation);
    }
    return 0;
}
