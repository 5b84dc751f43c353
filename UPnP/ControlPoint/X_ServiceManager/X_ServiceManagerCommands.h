#ifndef UPNP_CONTROLPOINT_X_SERVICEMANAGER_X_SERVICEMANAGERCOMMANDS_H
#define UPNP_CONTROLPOINT_X_SERVICEMANAGER_X_SERVICEMANAGERCOMMANDS_H

#include "UPnP/ControlPoint/Stack/Command.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

class UPnPDeviceBase;

// The vendor service manager's three generic actions; the texts pass
// through unchanged. Each performs itself when made. Completion codes: those
// of a SOAP action (Command.h); -4 also for a server without the service;
// -3 and -7 as for every command.

// SetProperty (0x3000).
class ONDEX_API CmdXServiceManagerSetProperty : public UPnPCommand {
public:
    CmdXServiceManagerSetProperty(UPnPDeviceBase* aDevice, const zoCString& aServiceID, const zoCString& aPropertyID,
                                  const zoCString& aParameter, const zoCString& aPropertyValue);

    zoCString mServiceID;
    zoCString mPropertyID;
    zoCString mParameter;
    zoCString mPropertyValue;
};

// GetProperty (0x3001); Value is written when the answer has one.
class ONDEX_API CmdXServiceManagerGetProperty : public UPnPCommand {
public:
    CmdXServiceManagerGetProperty(UPnPDeviceBase* aDevice, const zoCString& aServiceID, const zoCString& aProperty,
                                  const zoCString& aParameters);

    // The property's value from the answer; empty until then.
    const zoCString& GetValue() const { return mValue; }

    zoCString mServiceID;
    zoCString mProperty;
    zoCString mParameters;
    zoCString mValue;
};

// PerformAction (0x3002).
class ONDEX_API CmdXServiceManagerPerformAction : public UPnPCommand {
public:
    CmdXServiceManagerPerformAction(UPnPDeviceBase* aDevice, const zoCString& aServiceID, const zoCString& anActionID,
                                    const zoCString& aParameter);

    zoCString mServiceID;
    zoCString mActionID;
    zoCString mParameter;
};

#endif
