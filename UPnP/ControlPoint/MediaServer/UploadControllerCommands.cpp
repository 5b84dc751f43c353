/*
 * Builds the commands with which the upload module deletes objects, creates containers, announces
 * upload items and creates an item's object on the server. A constructor stores the request and
 * hands the command to the stack as its last step; results are filled in later, and the
 * destructors free what nobody took over. The two forms of the item command differ in that one
 * makes a new item and the other shares an existing one.
 */
#include "UPnP/ControlPoint/MediaServer/UploadControllerCommands.h"

#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/UploadControllerItem.h"
#include "UPnP/Utilities/CDSResourceInfo.h"

CmdUploadControllerDestroyObject::CmdUploadControllerDestroyObject(UPnPContentServer* aServer,
                                                                   const zoCString& anObjectID)
    : UPnPCommand(aServer, kCmdUploadControllerDestroyObject_ID, 0), mObjectID(anObjectID)
{
    // Must stay last: once handed over, the command may be worked on, so its fields have to be
    // complete by now.
    performCommand();
}

CmdUploadControllerCreateContainer::CmdUploadControllerCreateContainer(UPnPContentServer* aServer,
                                                                       const zoCString& aTitle, unsigned long aNumber,
                                                                       const zoCString& aContainerID,
                                                                       const zoCString& aCreateClassList)
    : UPnPCommand(aServer, kCmdUploadControllerCreateContainer_ID, 0),
      mContainerID(aContainerID),
      mTitle(aTitle),
      mEntryData(nullptr),
      mCreateClassList(aCreateClassList),
      mNumber((uint32_t)aNumber)
{
    performCommand();
}

CmdUploadControllerCreateContainer::~CmdUploadControllerCreateContainer()
{
    // Still null when the request brought no entry; the command remains the owner even after the
    // host has seen it.
    zoPackedData_Free(mEntryData);
}

CmdUploadControllerItemState::CmdUploadControllerItemState(
    UPnPContentServer* aServer, const zoPathName& aFile, const zoCString& aContainerID, const zoCString& aTitle,
    unsigned long aNumber, const zoCString& anObjectClass, const zoCString& aProtocolInfo,
    const zoCString& aCreateClassList, long long aSize, unsigned long aSendBufferSize)
    : UPnPCommand(aServer, kCmdUploadControllerItemState_ID, 0),
      mItem(new UPnPUploadControllerItem(aServer, aFile, aContainerID, aTitle, aNumber, anObjectClass, aProtocolInfo,
                                         aCreateClassList, aSize, aSendBufferSize))
{
    // The new item is already held by mItem here, so it exists before the stack sees the command.
    performCommand();
}

// Used for state notices. It is addressed to the stack with a null device, so it needs no server,
// and its reference keeps the item alive while the notice is under way.
CmdUploadControllerItemState::CmdUploadControllerItemState(UPnPStack* aStack,
                                                           const zoRef<UPnPUploadControllerItem>& anItem)
    : UPnPCommand(aStack, nullptr, kCmdUploadControllerItemState_ID), mItem(anItem)
{
    performCommand();
}

CmdUploadControllerItemState::~CmdUploadControllerItemState()
{
}

CmdUploadControllerCreate1Item::CmdUploadControllerCreate1Item(UPnPContentServer* aServer,
                                                               const zoRef<UPnPUploadControllerItem>& anItem)
    : UPnPCommand(aServer, kCmdUploadControllerCreate1Item_ID, 0),
      mEntryInfo(nullptr),
      mResourceInfo(nullptr),
      mItem(anItem)
{
    performCommand();
}

CmdUploadControllerCreate1Item::~CmdUploadControllerCreate1Item()
{
    // A successful completion moves both records into the item and nulls these pointers, so the
    // deletes act only on records that were not taken.
    delete mEntryInfo;
    delete mResourceInfo;
}
