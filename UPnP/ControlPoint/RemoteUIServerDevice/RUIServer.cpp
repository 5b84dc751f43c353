/*
 * Turns calls on a remote-UI server into command objects, and ties a server's arrival and
 * departure to its device object. The device methods only allocate a command; the command's
 * constructor starts the work, so the caller gets back one that is already started.
 * CmdRUIServerAdded makes the device in NewDevice, and CmdRUIServerRemoved picks up the one its
 * base found. Requests start with performCommand, while the listing-update event is queued with
 * pushCommand.
 */
#include "UPnP/ControlPoint/RemoteUIServerDevice/RUIServer.h"

#include "UPnP/ControlPoint/RemoteUIServerDevice/RUIServerApplicationList.h"
#include "platform/zoLog/zoLog.h"

namespace {
enum { kRUIServer_LogModule = 95 };
}

// ---- Device ----

UPnPRUIServer::UPnPRUIServer(UPnPStack* aStack, void* aDeviceHandle, zoPackedData_t* aDescription,
                             CmdRUIServerAdded* aCommand)
    : UPnPDeviceBase(aStack, kUPnPDevice_RUIServer, aDeviceHandle, aCommand, aDescription)
{
}

UPnPCommand* UPnPRUIServer::SubscribeToEvents()
{
    return new CmdRUIServerSubscribe(this);
}

UPnPCommand* UPnPRUIServer::UnSubscribeToEvents()
{
    return new CmdRUIServerUnSubscribe(this);
}

CmdRUIServerGetCompatibleUIs* UPnPRUIServer::GetCompatibleUIs(const char* anInputDeviceProfile,
                                                              const char* aUIFilter)
{
    return new CmdRUIServerGetCompatibleUIs(this, anInputDeviceProfile, aUIFilter);
}

// ---- Commands ----

CmdRUIServerSubscribe::CmdRUIServerSubscribe(UPnPRUIServer* aServer)
    : CmdDeviceSubscribe(aServer, kCmdRUIServerSubscribe_ID, kUPnPDevice_RUIServer)
{
}

CmdRUIServerUnSubscribe::CmdRUIServerUnSubscribe(UPnPRUIServer* aServer)
    : CmdDeviceUnSubscribe(aServer, kCmdRUIServerUnSubscribe_ID, kUPnPDevice_RUIServer)
{
}

CmdRUIServerAdded::CmdRUIServerAdded(UPnPStack* aStack, void* aDeviceHandle)
    : CmdDeviceAdded(aStack, aDeviceHandle, kCmdRUIServerAdded_ID), mRUIServer(nullptr)
{
}

UPnPDeviceBase* CmdRUIServerAdded::NewDevice(zoPackedData_t* aDescription)
{
    zoLog(kzoLog_Info, kRUIServer_LogModule, "RUIServerAdded '%s', '%s' (Ptr=%p)\n", mUDN.c_str(),
          mFriendlyName.c_str(), mDeviceHandle);
    // Kept under its own type so that users of this command need no cast; it stays null until the
    // device is made.
    mRUIServer = new UPnPRUIServer(mStack, mDeviceHandle, aDescription, this);
    return mRUIServer;
}

CmdRUIServerRemoved::CmdRUIServerRemoved(UPnPStack* aStack, void* aDeviceHandle)
    : CmdDeviceRemoved(aStack, aDeviceHandle, kCmdRUIServerRemoved_ID, kUPnPDevice_RUIServer,
                       kCmdRUIServerRelease_ID),
      mRUIServer(nullptr)
{
}

void CmdRUIServerRemoved::completed()
{
    // The base goes first because it sets mDevice. The cast below fits because the constructor
    // gave the base kUPnPDevice_RUIServer as the kind to look for.
    CmdDeviceRemoved::completed();
    // The base found the kind-4 object of the handle (or its detached one).
    mRUIServer = static_cast<UPnPRUIServer*>(mDevice);
}

CmdRUIServerGetCompatibleUIs::CmdRUIServerGetCompatibleUIs(UPnPRUIServer* aServer,
                                                           const char* anInputDeviceProfile, const char* aUIFilter)
    : UPnPCommand(aServer, kCmdRUIServerGetCompatibleUIs_ID, 0),
      mInputDeviceProfile(anInputDeviceProfile),
      mUIFilter(aUIFilter),
      mApplicationList(nullptr)
{
    // Comes after both texts and the null list are set, since the command is handed on from here.
    performCommand();
}

CmdRUIServerGetCompatibleUIs::~CmdRUIServerGetCompatibleUIs()
{
    // Null unless a listing was parsed, and deleting null does nothing.
    delete mApplicationList;
}

CmdRUIServerSetUILifetime::CmdRUIServerSetUILifetime(UPnPRUIServer* aServer, const char* aUIID,
                                                     unsigned long aLifetime)
    : UPnPCommand(aServer, kCmdRUIServerSetUILifetime_ID, 0), mLifetime(aLifetime), mUI(aUIID)
{
    performCommand();
}

CmdRUIServerUIListingUpdate::CmdRUIServerUIListingUpdate(UPnPRUIServer* aServer)
    : UPnPCommand(aServer, kCmdRUIServerUIListingUpdate_ID, 0)
{
    // The value is no constructor argument, so mUIListingUpdate is still empty at this point.
    pushCommand();
}
