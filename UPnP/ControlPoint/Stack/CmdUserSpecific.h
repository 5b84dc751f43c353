#ifndef UPNP_CONTROLPOINT_STACK_CMDUSERSPECIFIC_H
#define UPNP_CONTROLPOINT_STACK_CMDUSERSPECIFIC_H

#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

// A command of the host's own: the host derives from it, constructs it (it
// does not perform itself) and calls performCommand. The stack module calls
// Execute on the performing thread and completes the command with its
// answer. Forced: performed on a stopped stack too.
class ONDEX_API CmdUserSpecific : public UPnPCommand {
public:
    CmdUserSpecific(UPnPStack* aStack, const char* aText);

    // The completion error; 0 here.
    virtual int Execute() { return 0; }

    zoCString mText;
};

#endif
