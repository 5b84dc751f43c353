#ifndef UPNP_CONTROLPOINT_REMOTEUISERVERDEVICE_RUISERVER_H
#define UPNP_CONTROLPOINT_REMOTEUISERVERDEVICE_RUISERVER_H

// A remote-UI server on the host's side (device kind 4) and its commands:
// discovery and removal notifications, event subscription, the compatible-UI
// listing, UI lifetimes and listing-update events. GetCompatibleUIs and
// SetUILifetime complete with the codes of a SOAP action (Command.h), the
// server's fault codes among them (such as 701 for an unknown profile or UI);
// -3 and -7 as for every command.

#include "UPnP/ControlPoint/Stack/Device.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

class RUIServerApplicationList;
class CmdRUIServerAdded;
class CmdRUIServerGetCompatibleUIs;

// Longest listing-update value a CmdRUIServerUIListingUpdate keeps.
enum : unsigned { kCmdRUIServerUIListingUpdate_MaxValue = 64 * 1024 };

class ONDEX_API UPnPRUIServer : public UPnPDeviceBase {
public:
    UPnPRUIServer(UPnPStack* aStack, void* aDeviceHandle, zoPackedData_t* aDescription, CmdRUIServerAdded* aCommand);

    // A new CmdRUIServerSubscribe (CmdRUIServerUnSubscribe), which performs
    // itself or completes at once when the subscription state forbids it.
    UPnPCommand* SubscribeToEvents() override;
    UPnPCommand* UnSubscribeToEvents() override;
    void removed() override {}

    // A new CmdRUIServerGetCompatibleUIs with the two texts, which performs
    // itself.
    CmdRUIServerGetCompatibleUIs* GetCompatibleUIs(const char* anInputDeviceProfile, const char* aUIFilter);
};

class ONDEX_API CmdRUIServerSubscribe : public CmdDeviceSubscribe {
public:
    explicit CmdRUIServerSubscribe(UPnPRUIServer* aServer);
};

class ONDEX_API CmdRUIServerUnSubscribe : public CmdDeviceUnSubscribe {
public:
    explicit CmdRUIServerUnSubscribe(UPnPRUIServer* aServer);
};

// Made by the module when the remote-UI layer announces a server; its
// completion makes the UPnPRUIServer.
class ONDEX_API CmdRUIServerAdded : public CmdDeviceAdded {
public:
    CmdRUIServerAdded(UPnPStack* aStack, void* aDeviceHandle);

    UPnPDeviceBase* NewDevice(zoPackedData_t* aDescription) override;

    UPnPRUIServer* mRUIServer;
};

// Made by the module when the remote-UI layer reports a server that went.
class ONDEX_API CmdRUIServerRemoved : public CmdDeviceRemoved {
public:
    CmdRUIServerRemoved(UPnPStack* aStack, void* aDeviceHandle);

    // Marks the server as being removed and keeps it in mRUIServer.
    void completed() override;

    UPnPRUIServer* mRUIServer;
};

// GetCompatibleUIs. On success mUIListing holds the listing as the server
// sent it and mApplicationList its parsed applications; on any error the
// listing stays empty and the list null. The list lives as long as the
// command.
class ONDEX_API CmdRUIServerGetCompatibleUIs : public UPnPCommand {
public:
    CmdRUIServerGetCompatibleUIs(UPnPRUIServer* aServer, const char* anInputDeviceProfile, const char* aUIFilter);
    ~CmdRUIServerGetCompatibleUIs() override;

    zoCString mInputDeviceProfile;
    zoCString mUIFilter;
    zoCString mUIListing;
    RUIServerApplicationList* mApplicationList;
};

// SetUILifetime of one UI (its uiID); 0xFFFFFFFF is sent as -1.
class ONDEX_API CmdRUIServerSetUILifetime : public UPnPCommand {
public:
    CmdRUIServerSetUILifetime(UPnPRUIServer* aServer, const char* aUIID, unsigned long aLifetime);

    unsigned long mLifetime;
    zoCString mUI;
};

// A UIListingUpdate event of a server the host holds; mUIListingUpdate is
// the event's value (at most kCmdRUIServerUIListingUpdate_MaxValue bytes).
class ONDEX_API CmdRUIServerUIListingUpdate : public UPnPCommand {
public:
    explicit CmdRUIServerUIListingUpdate(UPnPRUIServer* aServer);

    zoCString mUIListingUpdate;
};

#endif
