#include "UPnP/ControlPoint/X_GroupService/X_GroupServiceControlPointModule.h"

#include <cstdint>
#include <cstring>

#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/ControlPoint/X_GroupService/GroupBuilder.h"
#include "UPnP/ControlPoint/X_GroupService/Ondex_X_GroupService.h"
#include "UPnP/ControlPoint/X_GroupService/X_GroupServiceCommands.h"
#include "platform/zoLog/zoLog.h"

namespace {

enum { kLogModule = 5 };

void sUPnPGroupServiceManager_Free(void* aManager)
{
    delete static_cast<UPnPGroupServiceManager*>(aManager);
}

const char* CapabilityOf(const UPnPGroupInfo* anInfo)
{
    return anInfo->mCapability != nullptr ? anInfo->mCapability : "";
}

} // namespace

X_GroupServiceControlPointModule::X_GroupServiceControlPointModule(UPnPStack* aStack)
    : UPnPControlPointModule(aStack, kUPnPGroupServiceFirstCommandID, kUPnPGroupServiceLastCommandID,
                             "X_GroupService", zoCString()),
      mDevices(zoArray_New()),
      mGroupServiceManagerList(zoPtrList_New(&sUPnPGroupServiceManager_Free)),
      mfStopped(false)
{
    AddModuleToStack(aStack);
}

X_GroupServiceControlPointModule::~X_GroupServiceControlPointModule()
{
    zoPtrList_Delete(mGroupServiceManagerList);
    zoArray_Delete(mDevices);
}

void X_GroupServiceControlPointModule::Forget()
{
    zoPtrList_Clear(mGroupServiceManagerList);
    zoArray_Clear(mDevices);
}

void X_GroupServiceControlPointModule::Start(UPnPStack*, ILibBaseChain_t*)
{
    Forget();
    mfStopped = false;
}

void X_GroupServiceControlPointModule::Stop(UPnPStack*)
{
    // The stack deletes its renderers after this without removed commands;
    // renderers added while it drains its last completions are not kept.
    Forget();
    mfStopped = true;
}

bool X_GroupServiceControlPointModule::Perform(UPnPStack* aStack, UPnPCommand* aCommand)
{
    if (!IsModuleCommand(aCommand, true))
        return false;
    UPnPDevice* device = static_cast<UPnPDevice*>(aCommand->mDeviceHandle);
    const char* name = GetCommandName(aCommand);
    if (device != nullptr && name != nullptr && aCommand->mCommandID != kCmdXGroupServiceGroupInfoCommit_ID) {
        zoLog(kzoLog_Info, kLogModule, "Sending command '%s' to service X_GroupService of '%s' (UniqueID=%lu)\n", name,
              device->mFriendlyName != nullptr ? device->mFriendlyName : "", (unsigned long)aCommand->mUniqueID);
        switch (aCommand->mCommandID) {
        case kCmdXGroupServiceGetGroupInfo_ID:
            Ondex_X_GroupService_GetGroupInfo(device, static_cast<CmdXGroupServiceGetGroupInfo*>(aCommand));
            break;
        case kCmdXGroupServiceSetGroupInfo_ID:
            Ondex_X_GroupService_SetGroupInfo(device, static_cast<CmdXGroupServiceSetGroupInfo*>(aCommand));
            break;
        case kCmdXGroupServiceGetGroupCapabilities_ID:
            Ondex_X_GroupService_GetGroupCapabilities(device,
                                                      static_cast<CmdXGroupServiceGetGroupCapabilities*>(aCommand));
            break;
        default:
            Ondex_X_GroupService_SetGroupInfoCommit(device,
                                                    static_cast<CmdXGroupServiceSetGroupInfoCommit*>(aCommand));
            break;
        }
        return true;
    }
    if (device == nullptr && aCommand->mCommandID == kCmdXGroupServiceGroupInfoCommit_ID) {
        aStack->GetOndexContext()->SetCommandCompletedNoDevice(aCommand, aCommand->mError, false);
        return true;
    }
    zoLog(kzoLog_Error, kLogModule, "Unable to perform X_GroupService command '%s'(ID=%p) (Device=%p)\n",
          name != nullptr ? name : "", (void*)(uintptr_t)aCommand->mCommandID, (void*)device);
    aStack->GetOndexContext()->SetCommandCompletedNoDevice(aCommand, kOndexStatus_NoSuchService, false);
    return true;
}

const char* X_GroupServiceControlPointModule::GetCommandName(UPnPCommand* aCommand)
{
    switch (aCommand->mCommandID) {
    case kCmdXGroupServiceGetGroupInfo_ID:
        return "XGroupServiceGetGroupInfo";
    case kCmdXGroupServiceSetGroupInfo_ID:
        return "XGroupServiceSetGroupInfo";
    case kCmdXGroupServiceGetGroupCapabilities_ID:
        return "XGroupServiceGetGroupCapabilities";
    case kCmdXGroupServiceGroupInfoCommit_ID:
        return "XGroupServiceGroupInfoCommit";
    case kCmdXGroupServiceSetGroupInfoCommit_ID:
        return "XGroupServiceSetGroupInfoCommit";
    default:
        return nullptr;
    }
}

void X_GroupServiceControlPointModule::CommandCompleted(UPnPCommand* aCommand)
{
    switch (aCommand->mCommandID) {
    case kCmdRendererAdded_ID: {
        UPnPRenderer* renderer = static_cast<CmdRendererAdded*>(aCommand)->mRenderer;
        if (renderer != nullptr && !mfStopped)
            DeviceAdded(renderer);
        break;
    }
    case kCmdRendererRemoved_ID: {
        UPnPRenderer* renderer = static_cast<CmdRendererRemoved*>(aCommand)->mRenderer;
        if (renderer != nullptr)
            DeviceRemoved(renderer);
        break;
    }
    case kCmdXGroupServiceSetGroupInfoCommit_ID:
        MemberCompleted(static_cast<CmdXGroupServiceSetGroupInfoCommit*>(aCommand));
        break;
    default:
        break;
    }
}

// ---- Renderers and managers ----

unsigned int X_GroupServiceControlPointModule::GetDeviceCount() const
{
    return (unsigned int)zoArray_GetCount(mDevices);
}

UPnPDeviceBase* X_GroupServiceControlPointModule::GetDeviceAt(unsigned int anIndex) const
{
    return static_cast<UPnPDeviceBase*>(zoArray_At(mDevices, (uint32_t)anIndex));
}

UPnPGroupServiceManager* X_GroupServiceControlPointModule::GetGroupServiceManager(const zoCString& aCapability) const
{
    for (uint32_t i = 0; i < zoPtrList_GetCount(mGroupServiceManagerList); ++i) {
        UPnPGroupServiceManager* manager =
            static_cast<UPnPGroupServiceManager*>(zoPtrList_GetAt(mGroupServiceManagerList, i));
        if (manager->GetCapabilityName() == aCapability)
            return manager;
    }
    return nullptr;
}

UPnPDeviceBase* X_GroupServiceControlPointModule::GetDeviceByGroupedUDN(const zoCString& aUDN,
                                                                        const zoCString& aCapability) const
{
    if (aUDN.IsEmpty())
        return nullptr;
    for (unsigned int i = 0; i < GetDeviceCount(); ++i) {
        UPnPDeviceBase* device = GetDeviceAt(i);
        const UPnPGroupCapability* entry =
            UPnPGroupCapabilities_GetGroup(device->GetGroupCapabilities(), aCapability.c_str());
        if (entry != nullptr && strcmp(entry->mUDN, aUDN.c_str()) == 0)
            return device;
    }
    return nullptr;
}

void X_GroupServiceControlPointModule::DeviceAdded(UPnPDeviceBase* aDevice)
{
    if (aDevice == nullptr || zoArray_IndexOf(mDevices, aDevice) >= 0)
        return;
    zoArray_Append(mDevices, aDevice);
    AddDeviceToGroupService(aDevice);
}

void X_GroupServiceControlPointModule::DeviceRemoved(UPnPDeviceBase* aDevice)
{
    RemoveDeviceFromGroupService(aDevice);
    zoArray_Remove(mDevices, aDevice);
}

UPnPGroupServiceManager* X_GroupServiceControlPointModule::AddDeviceToGroupService(UPnPDeviceBase* aDevice)
{
    const UPnPGroupInfo* info = aDevice != nullptr ? aDevice->GetGroupInfo() : nullptr;
    if (info == nullptr)
        return nullptr;
    zoCString capability(CapabilityOf(info));
    UPnPGroupServiceManager* manager = GetGroupServiceManager(capability);
    if (manager == nullptr) {
        manager = new UPnPGroupServiceManager(capability);
        zoPtrList_Append(mGroupServiceManagerList, manager);
    }
    manager->AddDevice(aDevice);
    return manager;
}

void X_GroupServiceControlPointModule::RemoveDeviceFromGroupService(UPnPDeviceBase* aDevice)
{
    const UPnPGroupInfo* info = aDevice != nullptr ? aDevice->GetGroupInfo() : nullptr;
    if (info == nullptr)
        return;
    UPnPGroupServiceManager* manager = GetGroupServiceManager(zoCString(CapabilityOf(info)));
    if (manager == nullptr)
        return;
    manager->RemoveDevice(aDevice);
    if (manager->GetGroupViewCount() == 0)
        zoPtrList_Remove(mGroupServiceManagerList, manager);
}

// ---- Commit ----

CmdXGroupServiceGroupInfoCommit* X_GroupServiceControlPointModule::Commit(UPnPStack* aStack,
                                                                          UPnPGroupBuilder* aBuilder)
{
    zoCString capability = aBuilder != nullptr ? aBuilder->GetCapability() : zoCString();
    UPnPGroupBuilder* clone = aBuilder != nullptr ? aBuilder->Clone() : new UPnPGroupBuilder();
    zoCString document = clone->GetXML();
    CmdXGroupServiceGroupInfoCommit* parent = new CmdXGroupServiceGroupInfoCommit(aStack, clone);
    const unsigned long parentID = parent->mUniqueID;
    OndexContext* context = aStack->GetOndexContext();
    if (context->GetEntryByUniqueID(parentID, kCmdXGroupServiceGroupInfoCommit_ID) == nullptr)
        return parent;
    if (document.IsEmpty()) {
        parent->CommitCompleted(kOndexStatus_EmptyGroupDocument);
        return parent;
    }
    zoCString masterName;
    zoCString masterUDN;
    clone->FetchMasterInfo(masterName, masterUDN);
    UPnPDeviceBase* master = GetDeviceByGroupedUDN(masterUDN, capability);
    if (master == nullptr) {
        parent->CommitCompleted(kOndexStatus_GroupMasterNotFound);
        return parent;
    }
    context->Unlock();
    new CmdXGroupServiceSetGroupInfoCommit(master, clone, document, true, parentID);
    return parent;
}

void X_GroupServiceControlPointModule::MemberCompleted(CmdXGroupServiceSetGroupInfoCommit* aMember)
{
    OndexContext* context = aMember->getStack()->GetOndexContext();
    const unsigned long parentID = aMember->mParentUniqueID;
    CmdXGroupServiceGroupInfoCommit* parent = static_cast<CmdXGroupServiceGroupInfoCommit*>(
        context->GetEntryByUniqueID(parentID, kCmdXGroupServiceGroupInfoCommit_ID));
    if (parent == nullptr)
        return;
    if (parent->mfCompleted) {
        // Already ended (a stop cancelled it): nothing more to count.
        context->Unlock();
        return;
    }
    if (!aMember->mfMaster) {
        parent->SlaveCompleted(aMember->mError);
        return;
    }
    UPnPGroupBuilder* builder = parent->mBuilder;
    const unsigned int slaves = builder != nullptr ? builder->GetSlaveCount() : 0;
    if (aMember->mError != kOndexStatus_OK || slaves == 0) {
        parent->CommitCompleted(aMember->mError);
        return;
    }
    // The parent and its builder live until the host handles the parent, which
    // cannot happen while this runs on the host's thread.
    const zoCString capability = builder->GetCapability();
    context->Unlock();
    for (unsigned int i = 0; i < slaves; ++i) {
        zoCString name;
        zoCString udn;
        builder->FetchSlaveInfo(i, name, udn);
        UPnPDeviceBase* slave = GetDeviceByGroupedUDN(udn, capability);
        if (slave != nullptr) {
            new CmdXGroupServiceSetGroupInfoCommit(slave, builder, aMember->mGroupInfo, false, parentID);
            continue;
        }
        zoLog(kzoLog_Warning, kLogModule, "Group commit (uniqueID = %lu): no renderer for slave '%s'\n", parentID,
              udn.c_str());
        CmdXGroupServiceGroupInfoCommit* found = static_cast<CmdXGroupServiceGroupInfoCommit*>(
            context->GetEntryByUniqueID(parentID, kCmdXGroupServiceGroupInfoCommit_ID));
        if (found != nullptr)
            found->SlaveCompleted(kOndexStatus_GroupSlaveNotFound);
    }
}
