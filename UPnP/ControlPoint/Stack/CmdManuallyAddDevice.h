#ifndef UPNP_CONTROLPOINT_STACK_CMDMANUALLYADDDEVICE_H
#define UPNP_CONTROLPOINT_STACK_CMDMANUALLYADDDEVICE_H

#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

// Adds a device by hand to every device kind's manual-discovery client. The
// three texts reach the clients unchanged and in order (UDN, description URL,
// device type). Performs itself; never reaches the host (notify flag
// cleared). A stopped stack records -3 (-8 when the stack module sees it).
class ONDEX_API CmdManuallyAddDevice : public UPnPCommand {
public:
    CmdManuallyAddDevice(UPnPStack* aStack, const char* aFirst, const char* aSecond, const char* aThird);

    zoCString mFirst;
    zoCString mSecond;
    zoCString mThird;
};

#endif
