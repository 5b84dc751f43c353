/*
 * Connects the command objects of media servers to the network layer beneath. Start reads the
 * shortcut rules and the object limit from the configuration, then creates the chain object whose
 * control point Perform uses. Requests go down through Perform, which passes them to the matching
 * Ondex function or completes them with an error. Reports come the other way: NewCommand makes the
 * command object for an ID and a device handle. GetShortcutList serves the loaded rules to
 * UPnPContentServer, so it finds nothing before Start has run.
 */
#include "UPnP/ControlPoint/MediaServer/ContentServerControlPointModule.h"

#include "UPnP/ControlPoint/ContentDirectory/Ondex_ContentDirectory.h"
#include "UPnP/ControlPoint/MediaServer/CmdBrowseSearch.h"
#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerCommands.h"
#include "UPnP/ControlPoint/MediaServer/Ondex_Server.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/CmdManuallyAddDevice.h"
#include "UPnP/ControlPoint/Stack/CmdManuallyRemoveDevice.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/ControlPoint/X_MS_MediaReceiverRegistrar/Ondex_X_MS_MediaReceiverRegistrar.h"
#include "UPnP/ControlPoint/X_ServiceManager/X_ServiceManagerControlPointModule.h"
#include "platform/ILib/ILibSSDPClient.h"
#include "platform/zoLog/zoConfig.h"
#include "platform/zoLog/zoConfigFile.h"
#include "platform/zoLog/zoLog.h"

namespace {
enum { kLogModule = 73 };
const char* const kShortcuts[] = {"music", "video", "picture"};

// Joins rule and shortcut into one table key, for example RuleA, a tab, then music. The tab keeps
// pairs apart that would otherwise run together, such as ab with c and a with bc. Storing and
// looking up must both go through this function.
zoCString RuleKey(const zoCString& aRule, const char* aShortcut)
{
    zoCString key(aRule);
    key += '\t';
    key += aShortcut;
    return key;
}
} // namespace

UPnPContentServerControlPointModule::UPnPContentServerControlPointModule(UPnPStack* aStack,
                                                                         const zoCString& aConfigFile)
    : UPnPControlPointModule(aStack, kUPnPContentServerFirstCommandID, kUPnPContentServerLastCommandID,
                             "ContentServer", aConfigFile),
      mChainObject(nullptr),
      mContainerRules(zoCustomHashTable_New_String_String()),
      mMaxObjectsPerCommand(kDefaultMaxObjectsPerCommand)
{
    // A second module of this name is deleted here: nothing may follow.
    AddModuleToStack(aStack);
}

UPnPContentServerControlPointModule::~UPnPContentServerControlPointModule()
{
    zoCustomHashTable_Delete(mContainerRules);
}

// The key names in the DeviceMatchingRules section are the rule names, and each rule has a section
// of its own name that holds the shortcut keys. A rule RuleA with music set to 12,34 is thus
// stored as RuleA, tab, music with the value 12,34. The table is cleared first, so another load
// leaves no rules from the one before.
void UPnPContentServerControlPointModule::LoadContainerRules(UPnPStack* aStack)
{
    zoConfig config(aStack->getConfigReadOnlyPath(), aStack->getConfigReadWritePath(), GetConfigFile());
    zoCustomHashTable_Clear(mContainerRules);
    zoLog(kzoLog_Info, kLogModule, "Loading container rules\n");
    uint32_t count = config.GetKeyCount("DeviceMatchingRules", true);
    for (uint32_t index = 0; index < count; ++index) {
        zoCString rule = config.GetKeyNameCString("DeviceMatchingRules", index, true);
        if (rule.IsEmpty())
            continue;
        for (const char* shortcut : kShortcuts) {
            zoCString value = config.GetCString(rule.c_str(), shortcut, "");
            // An absent or empty shortcut is not stored; the lookup then finds nothing and the
            // server answers with the root alone.
            if (!value.IsEmpty())
                zoCustomHashTable_Add(mContainerRules, RuleKey(rule, shortcut).c_str(), value.c_str());
        }
    }
}

zoCString UPnPContentServerControlPointModule::GetShortcutList(const zoCString& aMatchingRuleName,
                                                             const char* aShortcut)
{
    if (aMatchingRuleName.IsEmpty() || aShortcut == nullptr)
        return zoCString();
    const char* value =
        static_cast<const char*>(zoCustomHashTable_Get(mContainerRules, RuleKey(aMatchingRuleName, aShortcut).c_str()));
    return value != nullptr ? zoCString(value) : zoCString();
}

void UPnPContentServerControlPointModule::AddDependenciesModules(UPnPStack* aStack)
{
    new X_ServiceManagerControlPointModule(aStack);
}

UPnPCommand* UPnPContentServerControlPointModule::NewCommand(UPnPStack* aStack, unsigned long aCommandID,
                                                             void* aDevice, bool* aHandled)
{
    // Null when no content server is known for the handle. Added and Removed do without it and
    // take the raw handle, as the server object is only made when the added command is processed.
    UPnPContentServer* server =
        static_cast<UPnPContentServer*>(aStack->getDevice(aDevice, kUPnPDevice_ContentServer));
    *aHandled = true;
    switch (aCommandID) {
    case kCmdContentServerAdded_ID:
        return new CmdContentServerAdded(aStack, aDevice);
    case kCmdContentServerRemoved_ID:
        return new CmdContentServerRemoved(aStack, aDevice);
    case kCmdContentServerUpdated_ID:
        // A known ID without a server gives null while aHandled stays true, which tells this case
        // apart from an ID the module does not make.
        return server != nullptr ? new CmdContentServerUpdated(server) : nullptr;
    case kCmdContentServerUpdating_ID:
        return server != nullptr ? new CmdContentServerUpdating(server) : nullptr;
    case kCmdContentServerMediaReceiverRegistrarUpdated_ID:
        return server != nullptr ? new CmdContentServerMediaReceiverRegistrarUpdated(server) : nullptr;
    case kCmdContentServerProtocolInfo_ID:
        return server != nullptr ? new CmdContentServerProtocolInfo(server) : nullptr;
    default:
        *aHandled = false;
        return nullptr;
    }
}

bool UPnPContentServerControlPointModule::Perform(UPnPStack* aStack, UPnPCommand* aCommand)
{
    // False means the command is not this module's; from here on it is, and each path returns
    // true.
    if (!IsModuleCommand(aCommand, false))
        return false;
    // Null until Start has set mChainObject.
    GenericCP_CP* cp = mChainObject != nullptr ? mChainObject->mControlPoint : nullptr;
    // Stack commands are tried before the device handle is looked at, so they do not fall into the
    // error path below for want of a device.
    if (OndexStack_PerformStackCommand(cp, aCommand))
        return true;
    UPnPDevice* device = static_cast<UPnPDevice*>(aCommand->mDeviceHandle);
    if (device != nullptr) {
        bool taken = true;
        // GetCommandName can return null, but the IDs logged below all have a name. An ID added to
        // that switch needs one too, since the name is printed with %s.
        const char* name = GetCommandName(aCommand);
        // This switch decides whether the command is taken and the next one sends it, so both must
        // list the same IDs. An ID listed only here would count as taken but never be sent or
        // completed; one listed only in the next would be sent and then also completed with an
        // error.
        switch (aCommand->mCommandID) {
        case kCmdContentServerSubscribe_ID:
        case kCmdContentServerUnSubscribe_ID:
        case kCmdBrowse2_ID:
        case kCmdSearch_ID:
        case kCmdFreeFormQuery_ID:
        case kCmdGetSupportedDLNAUploadProfiles_ID:
        case kCmdIsAuthorized_ID:
        case kCmdIsValidated_ID:
            zoLog(kzoLog_Info, kLogModule, "Sending command '%s' to server '%s' (UniqueID=%lu)\n", name,
                  device->mFriendlyName, (unsigned long)aCommand->mUniqueID);
            break;
        default:
            taken = false;
            break;
        }
        switch (aCommand->mCommandID) {
        case kCmdContentServerSubscribe_ID:
            Ondex_DMS_Subscribe(device, static_cast<CmdContentServerSubscribe*>(aCommand));
            break;
        case kCmdContentServerUnSubscribe_ID:
            Ondex_DMS_UnSubscribe(device, static_cast<CmdContentServerUnSubscribe*>(aCommand));
            break;
        case kCmdBrowse2_ID:
            Ondex_ContentDirectory_Browse(device, static_cast<CmdBrowse2*>(aCommand));
            break;
        case kCmdSearch_ID:
            Ondex_ContentDirectory_Search(device, static_cast<CmdSearch*>(aCommand));
            break;
        case kCmdFreeFormQuery_ID:
            Ondex_ContentDirectory_FreeFormQuery(device, static_cast<CmdFreeFormQuery*>(aCommand));
            break;
        case kCmdGetSupportedDLNAUploadProfiles_ID:
            Ondex_ContentDirectory_GetSupportedDLNAUploadProfiles(
                device, static_cast<CmdGetSupportedDLNAUploadProfiles*>(aCommand));
            break;
        case kCmdIsAuthorized_ID:
            Ondex_X_MS_MediaReceiverRegistrar_IsAuthorized(device, static_cast<CmdIsAuthorized*>(aCommand));
            break;
        case kCmdIsValidated_ID:
            Ondex_X_MS_MediaReceiverRegistrar_IsValidated(device, static_cast<CmdIsValidated*>(aCommand));
            break;
        default:
            break;
        }
        if (taken)
            return true;
    }
    zoLog(kzoLog_Error, kLogModule, "Unable to perform content server command (ID=%p) (Device=%p)\n",
          (void*)(uintptr_t)aCommand->mCommandID, (void*)device);
    // Reached with no device handle or with an ID not listed above. The command is completed with
    // an error here so that its issuer still gets an answer, and true is returned because no other
    // module should try it.
    aStack->GetOndexContext()->SetCommandCompletedNoDevice(aCommand, kOndexStatus_NoSuchService, false);
    return true;
}

void UPnPContentServerControlPointModule::Start(UPnPStack* aStack, ILibBaseChain_t* aChain)
{
    zoLog(kzoLog_Info, kLogModule, "Starting Content Server control point module\n");
    LoadContainerRules(aStack);
    zoConfigFile_t* config = zoConfigFile_Open(aStack->getConfigReadOnlyPath().c_str(),
                                               aStack->getConfigReadWritePath().c_str(), GetConfigFile().c_str());
    mMaxObjectsPerCommand =
        zoConfigFile_GetUInt32(config, "ContentServer", "MaxObjectsPerCommand", kDefaultMaxObjectsPerCommand);
    // A configured 0 is raised to 1, so after Start the limit is at least one object; other values
    // are kept as they are.
    if (mMaxObjectsPerCommand == 0)
        mMaxObjectsPerCommand = 1;
    Ondex_DMS_Info info;
    info.mConfigFile = config;
    info.mSocketPolicy = aStack->getSocketPolicy();
    info.mHook = aStack->getUPnPHook();
    info.mContext = aStack->GetOndexContext();
    // info only lends the open configuration, so it is closed after Ondex_DMS_Init has returned,
    // not before.
    mChainObject = Ondex_DMS_Init(aChain, &info);
    zoConfigFile_Close(config);
}

// Gives fixed texts for the log, which the caller must not free. An ID without a name yields null,
// so test the result before printing it.
const char* UPnPContentServerControlPointModule::GetCommandName(UPnPCommand* aCommand)
{
    switch (aCommand->mCommandID) {
    case kCmdContentServerSubscribe_ID:
        return "ServerSubscribe";
    case kCmdContentServerUpdated_ID:
        return "UpdateID";
    case kCmdContentServerUpdating_ID:
        return "Updating";
    case kCmdBrowse2_ID:
        return "Browse";
    case kCmdContentServerAdded_ID:
        return "ContentServerAdded";
    case kCmdContentServerProtocolInfo_ID:
        return "ProtocolInfo";
    case kCmdContentServerMediaReceiverRegistrarUpdated_ID:
        return "MediaReceiverRegistrarUpdate";
    case kCmdIsAuthorized_ID:
        return "IsAuthorized";
    case kCmdIsValidated_ID:
        return "IsValidated";
    case kCmdSearch_ID:
        return "Search";
    case kCmdGetSupportedDLNAUploadProfiles_ID:
        return "X_GetDLNAUploadProfiles";
    case kCmdContentServerUnSubscribe_ID:
        return "ServerUnSubscribe";
    case kCmdFreeFormQuery_ID:
        return "FreeFormQuery";
    case kCmdContentServerRelease_ID:
        return "ServerRelease";
    case kCmdContentServerRemoved_ID:
        return "ContentServerRemoved";
    default:
        return nullptr;
    }
}
