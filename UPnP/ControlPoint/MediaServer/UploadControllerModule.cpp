/*
 * Creates items and containers on a media server through ContentDirectory CreateObject and removes
 * objects through DestroyObject. Factory methods build the container and destroy commands and the
 * item's state command; Perform later takes a command, checks its ID and device, and sends the
 * request. The command's unique ID travels along as user data, and the answer callback uses it to
 * find the command again, store the result in it and complete it. A command that cannot be sent is
 * completed on the spot with an error. For an item, the file is parsed beforehand for class,
 * title, protocol info and size, and its class is checked against the create class list before a
 * request goes out.
 */
#include "UPnP/ControlPoint/MediaServer/UploadControllerModule.h"

#include <cstdlib>

#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/UploadControllerItem.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ContentDirectory.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/UPnPUtil/UPnPDIDL.h"
#include "platform/zo/zoCStringTokenizer.h"
#include "platform/zo/zoMediaInfo.h"
#include "platform/zo/zoPathName.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoConfig.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoMediaParser/zoMediaParserManager.h"
#include "platform/zoMediaParser/zoMediaParserStream.h"

// Applied by ApplyDefaults only when the caller names neither container nor list. The flag 1
// admits subclasses too, so object.item.videoItem.movie passes while object.item.textItem is
// turned down.
const char* const UPnPUploadControllerModule::kDefaultCreateClassList =
    "object.item.audioItem,1;object.item.imageItem,1;object.item.videoItem,1";
// The reserved DLNA container ID that leaves the choice of the real container to the server.
const char* const UPnPUploadControllerModule::kAnyContainer = "DLNA.ORG_AnyContainer";

namespace {
enum { kLogModule = 60, kDIDLKind_Item = 1, kDIDLKind_Container = 2 };

// Entries have the form "class,flag" and are split at semicolons; the first one that matches
// decides. With "object.item.audioItem,1" the class object.item.audioItem.musicTrack is admitted,
// with "object.item.audioItem,0" only object.item.audioItem itself is.
bool sIsClassInCreateClassList(const zoCString& aCreateClassList, const zoCString& anObjectClass)
{
    zoCStringTokenizer entries(aCreateClassList, ";");
    while (entries.HasMoreTokens()) {
        zoCString entry = entries.GetNextToken();
        zoCString flag = entry.AfterFirst(',');
        zoCString name = entry.BeforeFirst(',');
        // A missing flag counts like 0 and asks for an exact match; any other first character
        // turns on the prefix match.
        if (!flag.IsEmpty() && flag.First() != '0') {
            if (anObjectClass.Find(name, 0) == 0)
                return true;
        } else if (anObjectClass == name) {
            return true;
        }
    }
    return false;
}

// The ID is passed instead of the command's address, so an answer that arrives after the command
// is gone finds nothing in the lookup rather than a dangling pointer.
void* UserDataOf(UPnPCommand* aCommand)
{
    return (void*)(uintptr_t)aCommand->mUniqueID;
}

unsigned long UniqueIDOf(void* aUser)
{
    return (unsigned long)(uintptr_t)aUser;
}

// Folds a null service into a null device, so the callbacks need a single test.
UPnPDevice* DeviceOf(UPnPService* aService)
{
    return aService != nullptr ? aService->mDevice : nullptr;
}

// Result of a CreateObject answer: the parse's error, -2 when the answer is
// not one object of aKind. On success the caller owns both flat records.
int ParseCreateResult(const char* aResult, int aKind, char** anEntries, char** aResources)
{
    int kind = 0;
    *anEntries = nullptr;
    *aResources = nullptr;
    int error = UPnPDIDL_ParseElements(aResult, anEntries, aResources, &kind);
    if (error != kOndexStatus_OK)
        return error;
    // A well-formed answer of the wrong kind, such as a container where an item was asked for, is
    // refused. Both records are released and nulled here, so the caller must not use them and may
    // free them again without harm.
    if (kind != aKind) {
        free(*anEntries);
        free(*aResources);
        *anEntries = nullptr;
        *aResources = nullptr;
        return kOndexStatus_MissingArgument;
    }
    return kOndexStatus_OK;
}

// Completes the item's creation command with the server's error, the parse error or OK. Entry,
// resources and IDs are replaced only on full success; otherwise the command keeps what it held.
void Ondex_UploadController_CB_CreateItem(UPnPService* aService, int anError, void* aUser, const char* anObjectID,
                                          const char* aResult)
{
    UPnPDevice* device = DeviceOf(aService);
    if (device == nullptr)
        return;
    // The lookup takes the command ID as well as the unique ID, which is what the cast below
    // relies on. When nothing is found, the answer is dropped, as there is no command left to
    // complete.
    UPnPCommand* found = OndexContext::GetEntryByUniqueID(device, UniqueIDOf(aUser), kCmdUploadControllerCreate1Item_ID);
    if (found == nullptr)
        return;
    CmdUploadControllerCreate1Item* command = static_cast<CmdUploadControllerCreate1Item*>(found);
    int error = anError;
    if (error == kOndexStatus_OK) {
        char* entries = nullptr;
        char* resources = nullptr;
        error = ParseCreateResult(aResult, kDIDLKind_Item, &entries, &resources);
        if (error == kOndexStatus_OK) {
            delete command->mEntryInfo;
            delete command->mResourceInfo;
            // The entry must be built before the resource info, which takes the entry's packed
            // data. Neither flat record is freed here: both are handed on to the new objects.
            command->mEntryInfo = new CDSEntryInfo(zoPackedData_NewData(entries));
            command->mResourceInfo = new CDSResourceInfo(resources, command->mEntryInfo->GetPackedData());
            // The request may have named only DLNA.ORG_AnyContainer, so the parent is taken from
            // the answer, which tells where the server really put the item.
            command->mParentID = command->mEntryInfo->GetInfoAsCString(kUPnPDIDL_Entry_ParentID);
            command->mObjectID = anObjectID != nullptr ? anObjectID : "";
        }
    }
    zoLog(kzoLog_Debug, kLogModule, "CreateItem response came back for uniqueID %ld (error = %d)\n",
          (long)command->mUniqueID, error);
    // Completions made from an answer callback pass true as the last argument; those made while
    // the command is being performed pass false.
    OndexContext::SetCommandCompleted(device, command, error, true);
}

void Ondex_UploadController_CB_CreateContainer(UPnPService* aService, int anError, void* aUser,
                                               const char* anObjectID, const char* aResult)
{
    UPnPDevice* device = DeviceOf(aService);
    if (device == nullptr)
        return;
    UPnPCommand* found =
        OndexContext::GetEntryByUniqueID(device, UniqueIDOf(aUser), kCmdUploadControllerCreateContainer_ID);
    if (found == nullptr)
        return;
    CmdUploadControllerCreateContainer* command = static_cast<CmdUploadControllerCreateContainer*>(found);
    int error = anError;
    if (error == kOndexStatus_OK) {
        char* entries = nullptr;
        char* resources = nullptr;
        error = ParseCreateResult(aResult, kDIDLKind_Container, &entries, &resources);
        // Only the entry is kept for a container. This runs before the error test so that the
        // resources are released on success too; after a kind mismatch the pointer is already null
        // and the call does nothing.
        free(resources);
        if (error == kOndexStatus_OK) {
            // The earlier record is released first, then the new one installed, because the parent
            // ID below is read out of mEntryData.
            zoPackedData_Free(command->mEntryData);
            command->mEntryData = zoPackedData_NewData(entries);
            const char* parent = zoPackedData_GetData(command->mEntryData, 0, kUPnPDIDL_Entry_ParentID);
            // Overwrites the container ID of the request with the parent reported by the server. A
            // request for DLNA.ORG_AnyContainer thus ends with the ID of the container actually
            // chosen.
            command->mContainerID = parent != nullptr ? parent : "";
            command->mObjectID = anObjectID != nullptr ? anObjectID : "";
        }
    }
    zoLog(kzoLog_Debug, kLogModule, "CreateContainer response came back for uniqueID %lu (error = %d)\n",
          (unsigned long)command->mUniqueID, error);
    OndexContext::SetCommandCompleted(device, command, error, true);
}

// DestroyObject returns no data, so the server's error code becomes the command's result
// unchanged.
void Ondex_UploadController_CB_DestroyObject(UPnPService* aService, int anError, void* aUser)
{
    UPnPDevice* device = DeviceOf(aService);
    if (device == nullptr)
        return;
    UPnPCommand* command =
        OndexContext::GetEntryByUniqueID(device, UniqueIDOf(aUser), kCmdUploadControllerDestroyObject_ID);
    if (command == nullptr)
        return;
    zoLog(kzoLog_Debug, kLogModule, "DestroyObject response came back for uniqueID %lu (error = %d)\n",
          (unsigned long)command->mUniqueID, anError);
    OndexContext::SetCommandCompleted(device, command, anError, true);
}

// Unlike an item's request, this one carries the create class list, which goes into the new
// container's description. A null device and a device without ContentDirectory both end as
// kOndexStatus_NoSuchService.
void sPerformCreateContainer(UPnPDevice* aDevice, CmdUploadControllerCreateContainer* aCommand)
{
    UPnPService* service = aDevice != nullptr ? CP_GetService_ContentDirectory(aDevice) : nullptr;
    if (service == nullptr) {
        aCommand->getStack()->GetOndexContext()->SetCommandCompletedNoDevice(aCommand, kOndexStatus_NoSuchService,
                                                                            false);
        return;
    }
    char* elements =
        UPnPDIDL_GetForCreateContainerRequest(aCommand->mContainerID.c_str(), aCommand->mTitle.c_str(),
                                              aCommand->mNumber, "object.container", aCommand->mCreateClassList.c_str());
    zoLog(kzoLog_Debug, kLogModule, "Requesting CreateContainer in '%s' (uniqueID %lu)\n",
          aCommand->mContainerID.c_str(), (unsigned long)aCommand->mUniqueID);
    CPInvoke_ContentDirectory_CreateObject(service, &Ondex_UploadController_CB_CreateContainer, UserDataOf(aCommand),
                                           aCommand->mContainerID.c_str(), elements);
    // The request text belongs to this function and is released once the invoke call has returned,
    // without waiting for the answer.
    free(elements);
}

void sPerformDestroyObject(UPnPDevice* aDevice, CmdUploadControllerDestroyObject* aCommand)
{
    UPnPService* service = aDevice != nullptr ? CP_GetService_ContentDirectory(aDevice) : nullptr;
    if (service == nullptr) {
        aCommand->getStack()->GetOndexContext()->SetCommandCompletedNoDevice(aCommand, kOndexStatus_NoSuchService,
                                                                            false);
        return;
    }
    zoLog(kzoLog_Debug, kLogModule, "Requesting DestroyObject for '%s' (uniqueID %lu)\n",
          aCommand->mObjectID.c_str(), (unsigned long)aCommand->mUniqueID);
    CPInvoke_ContentDirectory_DestroyObject(service, &Ondex_UploadController_CB_DestroyObject, UserDataOf(aCommand),
                                            aCommand->mObjectID.c_str());
}

// The container and list defaults of a creation request.
void ApplyDefaults(zoCString& aContainerID, zoCString& aCreateClassList)
{
    // The list default depends on the container: with container "" and list "" both are filled in,
    // with "" and "object.item,1" only the container is, and with "5" and "" nothing changes. In
    // that last case the list stays empty, and Create1Item then skips its class check.
    if (!aContainerID.IsEmpty())
        return;
    aContainerID = UPnPUploadControllerModule::kAnyContainer;
    if (aCreateClassList.IsEmpty())
        aCreateClassList = UPnPUploadControllerModule::kDefaultCreateClassList;
}
} // namespace

UPnPUploadControllerModule::UPnPUploadControllerModule(UPnPStack* aStack, zoMediaParserManager* aParserManager,
                                                       const zoCString& aConfigFile)
    : UPnPControlPointModule(aStack, kUPnPUploadFirstCommandID, kUPnPUploadLastCommandID,
                             "UPnPUploadControllerModule", aConfigFile),
      mMediaParserManager(aParserManager),
      mSocketSendBufferSize(kDefaultSocketSendBufferSize)
{
    // GetFileInfo calls through this pointer without testing it.
    zoAssertText(mMediaParserManager != nullptr, "mMediaParserManager != NULL", __FILE__, __LINE__);
    LoadConfig(aStack);
    // A second module of this name is deleted here: nothing may follow.
    AddModuleToStack(aStack);
}

UPnPUploadControllerModule::~UPnPUploadControllerModule()
{
}

// The buffer size read here is handed to items as CreateChildItem makes them, so a later change of
// the value would not reach items that exist already.
void UPnPUploadControllerModule::LoadConfig(UPnPStack* aStack)
{
    zoConfig config(aStack->getConfigReadOnlyPath(), aStack->getConfigReadWritePath(), GetConfigFile());
    mSocketSendBufferSize = config.GetUInt32("Upload", "SocketSendBufferSize", kDefaultSocketSendBufferSize);
}

// Describes a local file for a creation request. If the parser does not recognise the file, the
// result is false, the strings are emptied and the size is 0, so no old values remain in the
// caller's variables.
bool UPnPUploadControllerModule::GetFileInfo(const zoPathName& aFile, zoCString& anObjectClass, zoCString& aTitle,
                                             zoCString& aProtocolInfo, long long* aSize)
{
    zoFileMediaParserStream stream(aFile);
    zoMediaInfo* info = mMediaParserManager->Parse(&stream);
    if (info == nullptr) {
        *aSize = 0;
        aProtocolInfo = "";
        aTitle = "";
        anObjectClass = "";
        return false;
    }
    anObjectClass = "object.";
    anObjectClass += info->GetCString("cn", "");
    zoCString mimeType = info->GetCString("mt", "application/octet-stream");
    zoCString profile = info->GetCString("dl", "");
    if (profile.IsEmpty())
        profile = "*";
    // Builds the four protocolInfo fields with protocol and network as wildcards. A JPEG file
    // without a "dl" value gives "*:*:image/jpeg:*".
    aProtocolInfo = "*:*:";
    aProtocolInfo += mimeType;
    aProtocolInfo += ":";
    aProtocolInfo += profile;
    aTitle = aFile.GetFileName();
    *aSize = (long long)info->GetUInt64("fs", 0);
    // Parse hands over ownership of the info, so it is deleted once its values have been copied
    // out.
    delete info;
    return true;
}

// The caller waits while the file is parsed. A file that cannot be parsed still yields a command,
// with empty class, title and protocol info and size 0; under the default list such a class is not
// admitted when the item is to be created.
CmdUploadControllerItemState* UPnPUploadControllerModule::CreateChildItem(UPnPContentServer* aServer,
                                                                          const zoCString& aFilePath,
                                                                          unsigned long aNumber,
                                                                          const zoCString& aContainerID,
                                                                          const zoCString& aCreateClassList)
{
    zoCString containerID(aContainerID);
    zoCString list(aCreateClassList);
    zoPathName path;
    path.MakeFilePath(aFilePath.c_str());
    zoCString objectClass, title, protocolInfo;
    long long size = 0;
    GetFileInfo(path, objectClass, title, protocolInfo, &size);
    ApplyDefaults(containerID, list);
    return new CmdUploadControllerItemState(aServer, path, containerID, title, aNumber, objectClass, protocolInfo,
                                            list, size, mSocketSendBufferSize);
}

// Nothing is sent here: the request goes out when the stack passes the returned command to
// Perform.
CmdUploadControllerCreateContainer* UPnPUploadControllerModule::CreateChildContainer(
    UPnPContentServer* aServer, const zoCString& aTitle, unsigned long aNumber, const zoCString& aContainerID,
    const zoCString& aCreateClassList)
{
    zoCString containerID(aContainerID);
    zoCString list(aCreateClassList);
    ApplyDefaults(containerID, list);
    return new CmdUploadControllerCreateContainer(aServer, aTitle, aNumber, containerID, list);
}

CmdUploadControllerDestroyObject* UPnPUploadControllerModule::DestroyObject(UPnPContentServer* aServer,
                                                                            const zoCString& anObjectID)
{
    return new CmdUploadControllerDestroyObject(aServer, anObjectID);
}

bool UPnPUploadControllerModule::IsClassInCreateClassList(const zoCString& aCreateClassList,
                                                          const zoCString& anObjectClass)
{
    return sIsClassInCreateClassList(aCreateClassList, anObjectClass);
}

// Sends an item's CreateObject request, or completes the command with an error when device,
// service or item is lacking. Perform filters out a null device itself, so that test matters to
// other callers.
void UPnPUploadControllerModule::Create1Item(UPnPStack* aStack, UPnPDevice* aDevice,
                                             CmdUploadControllerCreate1Item* aCommand)
{
    OndexContext* context = aStack->GetOndexContext();
    if (aDevice == nullptr) {
        context->SetCommandCompletedNoDevice(aCommand, kOndexStatus_DeviceRemoved, false);
        return;
    }
    UPnPService* service = CP_GetService_ContentDirectory(aDevice);
    if (service == nullptr || aCommand->mItem.Get() == nullptr) {
        context->SetCommandCompletedNoDevice(aCommand, kOndexStatus_NoSuchService, false);
        return;
    }
    zoCString containerID, title, objectClass, protocolInfo, list;
    unsigned long number = 0;
    long long size = 0;
    // Title, class, size and the rest are fetched from the item when the command is performed; the
    // command itself only refers to the item.
    aCommand->mItem->GetCreateRequest(containerID, title, number, objectClass, protocolInfo, list, size);
    // An empty list leaves the class to the server.
    if (!list.IsEmpty() && !sIsClassInCreateClassList(list, objectClass)) {
        // Refused locally, with no request sent. For items the list serves just this check and is
        // not passed to the server.
        OndexContext::SetCommandCompleted(aDevice, aCommand, kOndexStatus_ClassNotAdmitted, false);
        return;
    }
    char* elements = UPnPDIDL_GetForCreateItemRequest(containerID.c_str(), title.c_str(), number, objectClass.c_str(),
                                                      protocolInfo.c_str(), size);
    CPInvoke_ContentDirectory_CreateObject(service, &Ondex_UploadController_CB_CreateItem, UserDataOf(aCommand),
                                           containerID.c_str(), elements);
    free(elements);
}

// Creates nothing, whatever the ID: this module's commands need arguments that their factory
// methods and the upload item supply.
UPnPCommand* UPnPUploadControllerModule::NewCommand(UPnPStack*, unsigned long, void*, bool*)
{
    return nullptr;
}

// False means the command belongs to another module. True means it was taken, not that it
// succeeded; failures are reported through the command's completion.
bool UPnPUploadControllerModule::Perform(UPnPStack* aStack, UPnPCommand* aCommand)
{
    if (!IsModuleCommand(aCommand, true))
        return false;
    OndexContext* context = aStack->GetOndexContext();
    // A state notice involves no network traffic: completing it is what carries the item's state
    // to the host. It is handled before the device test because it needs no device.
    if (aCommand->mCommandID == kCmdUploadControllerItemState_ID) {
        context->SetCommandCompletedNoDevice(aCommand, kOndexStatus_OK, false);
        return true;
    }
    UPnPDevice* device = static_cast<UPnPDevice*>(aCommand->mDeviceHandle);
    const char* name = GetCommandName(aCommand);
    // A null name marks an ID this module does not know. A new command therefore needs both a name
    // in GetCommandName and a case in the switch; lacking either, it ends below as
    // kOndexStatus_NoSuchService.
    if (device != nullptr && name != nullptr) {
        zoLog(kzoLog_Info, kLogModule, "Sending command '%s' to server '%s' (UniqueID=%lu)\n", name,
              device->mFriendlyName, (unsigned long)aCommand->mUniqueID);
        switch (aCommand->mCommandID) {
        case kCmdUploadControllerCreateContainer_ID:
            sPerformCreateContainer(device, static_cast<CmdUploadControllerCreateContainer*>(aCommand));
            return true;
        case kCmdUploadControllerCreate1Item_ID:
            Create1Item(aStack, device, static_cast<CmdUploadControllerCreate1Item*>(aCommand));
            return true;
        case kCmdUploadControllerDestroyObject_ID:
            sPerformDestroyObject(device, static_cast<CmdUploadControllerDestroyObject*>(aCommand));
            return true;
        default:
            break;
        }
    }
    zoLog(kzoLog_Error, kLogModule, "Unable to perform upload controller command (ID=%p) (Device=%p)\n",
          (void*)(uintptr_t)aCommand->mCommandID, (void*)device);
    context->SetCommandCompletedNoDevice(aCommand, kOndexStatus_NoSuchService, false);
    return true;
}

void UPnPUploadControllerModule::Start(UPnPStack*, ILibBaseChain_t*)
{
}

// The names are not just for the log: Perform refuses a command for which this returns null.
const char* UPnPUploadControllerModule::GetCommandName(UPnPCommand* aCommand)
{
    switch (aCommand->mCommandID) {
    case kCmdUploadControllerDestroyObject_ID:
        return "DestroyObject";
    case kCmdUploadControllerCreateContainer_ID:
        return "CreateContainer";
    case kCmdUploadControllerItemState_ID:
        return "UploadControllerItemState";
    case kCmdUploadControllerCreate1Item_ID:
        return "UploadCreate1Item";
    default:
        return nullptr;
    }
}
