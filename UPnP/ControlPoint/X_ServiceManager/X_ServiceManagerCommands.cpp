/*
 * Builds the three service-manager commands, which start themselves on construction. Each
 * constructor hands its command ID to the base class, stores the texts and calls performCommand
 * last, so a caller only has to create the object.
 */
#include "UPnP/ControlPoint/X_ServiceManager/X_ServiceManagerCommands.h"

#include "UPnP/ControlPoint/Stack/Device.h"

CmdXServiceManagerSetProperty::CmdXServiceManagerSetProperty(UPnPDeviceBase* aDevice, const zoCString& aServiceID,
                                                             const zoCString& aPropertyID,
                                                             const zoCString& aParameter,
                                                             const zoCString& aPropertyValue)
    : UPnPCommand(aDevice, kCmdXServiceManagerSetProperty_ID, 0),
      mServiceID(aServiceID),
      mPropertyID(aPropertyID),
      mParameter(aParameter),
      mPropertyValue(aPropertyValue)
{
    // This must stay the last step, because the performing side reads the members set above. A
    // class derived from this one would be performed before its own constructor body had run.
    performCommand();
}

CmdXServiceManagerGetProperty::CmdXServiceManagerGetProperty(UPnPDeviceBase* aDevice, const zoCString& aServiceID,
                                                             const zoCString& aProperty,
                                                             const zoCString& aParameters)
    : UPnPCommand(aDevice, kCmdXServiceManagerGetProperty_ID, 0),
      mServiceID(aServiceID),
      mProperty(aProperty),
      mParameters(aParameters)
{
    performCommand();
}

CmdXServiceManagerPerformAction::CmdXServiceManagerPerformAction(UPnPDeviceBase* aDevice,
                                                                 const zoCString& aServiceID,
                                                                 const zoCString& anActionID,
                                                                 const zoCString& aParameter)
    : UPnPCommand(aDevice, kCmdXServiceManagerPerformAction_ID, 0),
      mServiceID(aServiceID),
      mActionID(anActionID),
      mParameter(aParameter)
{
    // As in the other two, mServiceID, mActionID and mParameter have to be complete before this
    // call.
    performCommand();
}
