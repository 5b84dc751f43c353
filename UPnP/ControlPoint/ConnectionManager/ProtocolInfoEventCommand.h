#ifndef UPNP_CONTROLPOINT_CONNECTIONMANAGER_PROTOCOLINFOEVENTCOMMAND_H
#define UPNP_CONTROLPOINT_CONNECTIONMANAGER_PROTOCOLINFOEVENTCOMMAND_H

// The part of a protocol-information event command that the ConnectionManager
// event handlers write: the renderer's (0x2015) and the media server's
// (0x4008) commands both derive from it.

#include "UPnP/ControlPoint/Stack/Command.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

#include <cstdint>

enum : uint32_t {
    kProtocolInfoEvent_Sink = 1,     // the sink text is new
    kProtocolInfoEvent_Source = 2    // the source text is new
};

class ONDEX_API UPnPProtocolInfoEventCommand : public UPnPCommand {
public:
    // Mask 0, texts empty; the derived constructor hands the command over.
    UPnPProtocolInfoEventCommand(UPnPStack* aStack, void* anEngineHandle, unsigned long aCommandID)
        : UPnPCommand(aStack, anEngineHandle, aCommandID), mMask(0)
    {
    }

    uint32_t mMask;
    zoCString mSink;
    zoCString mSource;
};

#endif
