#ifndef UPNP_CONTROLPOINT_MEDIASERVER_UPLOADCONTROLLERCOMMANDS_H
#define UPNP_CONTROLPOINT_MEDIASERVER_UPLOADCONTROLLERCOMMANDS_H

#include <cstdint>

#include "UPnP/ControlPoint/Stack/Command.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoPackedData.h"
#include "platform/zoLog/zoExport.h"
#include "zo/zo/Ref.h"

class UPnPContentServer;
class UPnPUploadControllerItem;
class CDSEntryInfo;
class CDSResourceInfo;
class zoPathName;

// The commands of the upload module (0x4200 to 0x43FF). Each hands itself to
// the stack as the last step of its constructor.

// DestroyObject (0x4200): completes with the action's error code.
class ONDEX_API CmdUploadControllerDestroyObject : public UPnPCommand {
public:
    CmdUploadControllerDestroyObject(UPnPContentServer* aServer, const zoCString& anObjectID);

    zoCString mObjectID;
};

// CreateObject of a container (0x4201). On success the object ID, the
// parent ID the server reports (in mContainerID) and the new container's
// packed entry, freed with the command: a host that wants it copies it in
// its completion callback.
class ONDEX_API CmdUploadControllerCreateContainer : public UPnPCommand {
public:
    CmdUploadControllerCreateContainer(UPnPContentServer* aServer, const zoCString& aTitle, unsigned long aNumber,
                                       const zoCString& aContainerID, const zoCString& aCreateClassList);
    ~CmdUploadControllerCreateContainer() override;

    zoCString mContainerID;
    zoCString mTitle;
    zoCString mObjectID;
    zoPackedData_t* mEntryData;
    zoCString mCreateClassList;
    uint32_t mNumber;
};

// An upload item for the host (0x4202), completed with 0 at once: the new
// item in state Ready (creation form, on the server), or the item after a
// change of its state (notification form, no device). The host takes its
// own reference from mItem.
class ONDEX_API CmdUploadControllerItemState : public UPnPCommand {
public:
    CmdUploadControllerItemState(UPnPContentServer* aServer, const zoPathName& aFile, const zoCString& aContainerID,
                                 const zoCString& aTitle, unsigned long aNumber, const zoCString& anObjectClass,
                                 const zoCString& aProtocolInfo, const zoCString& aCreateClassList, long long aSize,
                                 unsigned long aSendBufferSize);
    CmdUploadControllerItemState(UPnPStack* aStack, const zoRef<UPnPUploadControllerItem>& anItem);
    ~CmdUploadControllerItemState() override;

    zoRef<UPnPUploadControllerItem> mItem;
};

// CreateObject of an item's object (0x4203), made by the item; its handler
// takes the entry and resource records over and consumes the completion.
class ONDEX_API CmdUploadControllerCreate1Item : public UPnPCommand {
public:
    CmdUploadControllerCreate1Item(UPnPContentServer* aServer, const zoRef<UPnPUploadControllerItem>& anItem);
    ~CmdUploadControllerCreate1Item() override;

    zoCString mParentID;
    zoCString mObjectID;
    CDSEntryInfo* mEntryInfo;
    CDSResourceInfo* mResourceInfo;
    zoRef<UPnPUploadControllerItem> mItem;
};

#endif
