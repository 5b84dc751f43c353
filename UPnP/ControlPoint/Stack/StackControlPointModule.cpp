#include "UPnP/ControlPoint/Stack/StackControlPointModule.h"

#include <cstdint>

#include "UPnP/ControlPoint/Stack/CmdDeviceAlive.h"
#include "UPnP/ControlPoint/Stack/CmdPostURL.h"
#include "UPnP/ControlPoint/Stack/CmdResolveHostName.h"
#include "UPnP/ControlPoint/Stack/CmdRetrieveURL.h"
#include "UPnP/ControlPoint/Stack/CmdSearcherInfo.h"
#include "UPnP/ControlPoint/Stack/CmdUserSpecific.h"
#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "UPnP/ControlPoint/Stack/DeviceMatcherEvaluator.h"
#include "UPnP/ControlPoint/Stack/DeviceMatcherParser.h"
#include "UPnP/ControlPoint/Stack/NameResolverModule.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/ILib/ILibUri.h"
#include "platform/zo/zoCustomHashTable.h"
#include "platform/zoLog/zoConfigFile.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"
#include "platform/zoOS/zoSocket.h"

enum { kLogModule = 5 };

static const char kDeviceMatchingRulesSection[] = "DeviceMatchingRules";

namespace {

void sDeleteDeviceMatcherParser(void* aValue)
{
    delete static_cast<UPnPDeviceMatcherParser*>(aValue);
}

// The state of one rule look-up.
struct ForEachDeviceMatchingRuleData {
    zoCString mResult;
    UPnPDeviceMatcherEvaluator* mEvaluator;
};

void sMatchDeviceMatchingRule(const char* aKey, void* aValue, void* aUser)
{
    ForEachDeviceMatchingRuleData* data = static_cast<ForEachDeviceMatchingRuleData*>(aUser);
    if (!data->mResult.IsEmpty())
        return;
    UPnPDeviceMatcherParser* parser = static_cast<UPnPDeviceMatcherParser*>(aValue);
    if (parser != nullptr && parser->Evaluate(data->mEvaluator))
        data->mResult = aKey;
}

} // namespace

UPnPStackControlPointModule::UPnPStackControlPointModule(UPnPStack* aStack, const zoCString& aConfigFile)
    : UPnPControlPointModule(aStack, kUPnPStackFirstCommandID, kUPnPStackLastCommandID, "Stack", aConfigFile),
      mRules(zoCustomHashTable_New_String_Other(sDeleteDeviceMatcherParser, nullptr))
{
    zoCustomHashTable_AllowDuplicates(mRules, true);
    AddModuleToStack(aStack);
}

UPnPStackControlPointModule::~UPnPStackControlPointModule()
{
    zoCustomHashTable_Delete(mRules);
}


void UPnPStackControlPointModule::Start(UPnPStack* aStack, ILibBaseChain_t*)
{
    LoadDeviceMatchingRules(aStack);
}

UPnPCommand* UPnPStackControlPointModule::NewCommand(UPnPStack* aStack, unsigned long aCommandID, void* aData,
                                                     bool* aHandled)
{
    *aHandled = true;
    switch (aCommandID) {
    case kCmdDeviceLost_ID:
        return new CmdDeviceLost(aStack, static_cast<UPnPDevice*>(aData));
    case kCmdDeviceFound_ID:
        return new CmdDeviceFound(aStack, static_cast<UPnPDevice*>(aData));
    case kCmdSearcherInfo_ID:
        return new CmdSearcherInfo(aStack);
    case kCmdDeviceAlive_ID:
        return new CmdDeviceAlive(aStack);
    default:
        *aHandled = false;
        return nullptr;
    }
}

bool UPnPStackControlPointModule::Perform(UPnPStack* aStack, UPnPCommand* aCommand)
{
    if (!IsModuleCommand(aCommand, false))
        return false;
    const char* name = GetCommandName(aCommand);
    if (name == nullptr)
        name = "Unknown";
    zoLog(kzoLog_Debug, kLogModule, "Performing stack command '%s' (uniqueID = %lu)\n", name,
          (unsigned long)aCommand->mUniqueID);
    OndexContext* context = aStack->GetOndexContext();
    switch (aCommand->mCommandID) {
    case kCmdRetrieveURL_ID:
    case kCmdRetrieveURLInBuffer_ID:
        RetrieveURL(aStack, static_cast<CmdRetrieveURL*>(aCommand));
        return true;
    case kCmdPostURL_ID:
        PostURL(aStack, static_cast<CmdPostURL*>(aCommand));
        return true;
    case kCmdManuallyAddDevice_ID:
    case kCmdManuallyRemoveDevice_ID:
    case kCmdSearchDevices_ID:
    case kEvtIPAddressChanged_ID:
        PerformOfferedCommand(aStack, aCommand, name);
        return true;
    case kCmdUserSpecific_ID: {
        int error = static_cast<CmdUserSpecific*>(aCommand)->Execute();
        context->SetCommandCompletedNoDevice(aCommand, error, false);
        return true;
    }
    default:
        zoLog(kzoLog_Error, kLogModule, "Unknown stack command to perform: command ID = %p\n",
              (void*)(uintptr_t)aCommand->mCommandID);
        context->SetCommandCompletedNoDevice(aCommand, kOndexStatus_NoSuchService, false);
        return true;
    }
}

void UPnPStackControlPointModule::PerformOfferedCommand(UPnPStack* aStack, UPnPCommand* aCommand, const char* aName)
{
    OndexContext* context = aStack->GetOndexContext();
    if (!aStack->isRunning()) {
        zoLog(kzoLog_Error, kLogModule,
              "Cannot perform command '%s' (uniqueID = %lu) because the stack is not running\n", aName,
              (unsigned long)aCommand->mUniqueID);
        context->SetCommandCompletedNoDevice(aCommand, kOndexStatus_StackEventNotRunning, false);
        return;
    }
    PerformStackCommand(aStack, aCommand);
    context->SetCommandCompletedNoDevice(aCommand, kOndexStatus_OK, false);
}

const char* UPnPStackControlPointModule::GetCommandName(UPnPCommand* aCommand)
{
    switch (aCommand->mCommandID) {
    case kCmdRetrieveURL_ID:
        return "RetrieveURL";
    case kCmdPostURL_ID:
        return "PostURL";
    case kCmdManuallyAddDevice_ID:
        return "AddDevice";
    case kCmdManuallyRemoveDevice_ID:
        return "RemoveDevice";
    case kCmdRetrieveURLInBuffer_ID:
        return "RetrieveURLInBuffer";
    case kCmdDeviceFound_ID:
        return "DeviceFound";
    case kCmdDeviceLost_ID:
        return "DeviceLost";
    case kCmdUserSpecific_ID:
        return "UserSpecific";
    case kCmdSearchDevices_ID:
        return "SearchDevices";
    case kEvtIPAddressChanged_ID:
        return "IPAddressChanged_Event";
    case kCmdSearcherInfo_ID:
        return "SearcherInfo";
    case kCmdDeviceAlive_ID:
        return "DeviceAlive";
    default:
        return nullptr;
    }
}

// ---- Name resolution, URL retrieval and upload ----

void UPnPStackControlPointModule::AddDependenciesModules(UPnPStack* aStack)
{
    // Made once: a restart neither makes nor keeps aside a second one.
    if (!aStack->HasModule(kNameResolverModuleName))
        new NameResolverModule(aStack, "ControlPoint.ini");
}

bool UPnPStackControlPointModule::StartNameResolution(UPnPStack* aStack, UPnPCommand* aCommand, const char* aURL)
{
    if (aStack->GetModule(kNameResolverModuleName) == nullptr)
        return false;
    char* host = nullptr;
    bool resolving = false;
    if (ILibParseUri(aURL, &host, nullptr, nullptr) == 0 && host != nullptr && host[0] != '\0') {
        CmdResolveHostName* resolution = new CmdResolveHostName(aStack, host);
        resolution->AddCommandCompletedAction(new UPnPCommandCompletedAction(this, aCommand->mUniqueID));
        resolving = true;
    }
    zoFree(host);
    return resolving;
}

void UPnPStackControlPointModule::RetrieveURL(UPnPStack* aStack, CmdRetrieveURL* aCommand)
{
    if (aCommand->mIPAddress == 0 && StartNameResolution(aStack, aCommand, aCommand->mURL.c_str()))
        return;
    ILibWebClient_Module* client = nullptr;
    aStack->getStackInternal(nullptr, nullptr, &client);
    Ondex_Stack_RetrieveURL(aStack->GetOndexContext(), aCommand, client);
}

void UPnPStackControlPointModule::PostURL(UPnPStack* aStack, CmdPostURL* aCommand)
{
    if (aCommand->mIPAddress == 0) {
        char* host = nullptr;
        bool dotted = ILibParseUri(aCommand->mURL.c_str(), &host, nullptr, nullptr) == 0 &&
                      zoSocketGetAddressFromDotForm(host) != 0;
        zoFree(host);
        if (!dotted && StartNameResolution(aStack, aCommand, aCommand->mURL.c_str()))
            return;
    }
    ILibWebClient_Module* client = nullptr;
    aStack->getStackInternal(nullptr, nullptr, &client);
    Ondex_Stack_PostURL(aStack->GetOndexContext(), aCommand, client);
}

int UPnPStackControlPointModule::HandleCompletedUPnPCommand(UPnPCommand* aCommand, UPnPCommandCompletedAction* aAction)
{
    if (aCommand->mCommandID != kCmdResolveHostName_ID)
        return kUPnPCompletion_Passed;
    UPnPStack* stack = aCommand->getStack();
    OndexContext* context = stack->GetOndexContext();
    UPnPCommand* transfer = context->GetEntryByUniqueID(aAction->GetID());
    if (transfer == nullptr)
        return kUPnPCompletion_Consumed;
    if (transfer->mfCompleted) {
        // Ended meanwhile (cancelled): its callback has nothing to wait for.
        OndexContext::UnlockCommandList(context);
        return kUPnPCompletion_Consumed;
    }
    CmdResolveHostName* resolution = static_cast<CmdResolveHostName*>(aCommand);
    ILibWebClient_Module* client = nullptr;
    stack->getStackInternal(nullptr, nullptr, &client);
    if (transfer->mCommandID == kCmdPostURL_ID) {
        // An upload always ends through its data callback: one whose host
        // does not resolve goes without address and is refused.
        CmdPostURL* post = static_cast<CmdPostURL*>(transfer);
        post->mIPAddress = aCommand->mError == kOndexStatus_OK ? resolution->GetIPAddress() : 0;
        Ondex_Stack_PostURL(context, post, client);
        OndexContext::UnlockCommandList(context);
        return kUPnPCompletion_Consumed;
    }
    if (transfer->mCommandID != kCmdRetrieveURL_ID && transfer->mCommandID != kCmdRetrieveURLInBuffer_ID) {
        OndexContext::UnlockCommandList(context);
        return kUPnPCompletion_Consumed;
    }
    if (aCommand->mError != kOndexStatus_OK) {
        context->SetCommandCompletedNoDevice(transfer, aCommand->mError, true);
        return kUPnPCompletion_Consumed;
    }
    CmdRetrieveURL* retrieval = static_cast<CmdRetrieveURL*>(transfer);
    retrieval->mIPAddress = resolution->GetIPAddress();
    Ondex_Stack_RetrieveURL(context, retrieval, client);
    OndexContext::UnlockCommandList(context);
    return kUPnPCompletion_Consumed;
}

// ---- Device-matching rules ----

void UPnPStackControlPointModule::LoadDeviceMatchingRules(UPnPStack* aStack)
{
    zoConfigFile_t* config = zoConfigFile_Open(aStack->getConfigReadOnlyPath().c_str(),
                                               aStack->getConfigReadWritePath().c_str(), GetConfigFile().c_str());
    zoCustomHashTable_Clear(mRules);
    zoLog(kzoLog_Info, kLogModule, "Loading device matching rules\n");
    uint32_t count = zoConfigFile_GetKeyCount(config, kDeviceMatchingRulesSection, true);
    for (uint32_t i = 0; i < count; ++i) {
        const char* key = zoConfigFile_GetKeyName(config, kDeviceMatchingRulesSection, i, true);
        if (key == nullptr || key[0] == '\0')
            continue;
        zoCString name(key);
        zoCString value(zoConfigFile_GetString(config, kDeviceMatchingRulesSection, name.c_str(), ""));
        if (value.IsEmpty())
            continue;
        zoLog(kzoLog_Info, kLogModule, "Loading device matching rules for %s\n", name.c_str());
        UPnPDeviceMatcherParser* parser = new UPnPDeviceMatcherParser(value);
        if (parser->Parse()) {
            zoCustomHashTable_Add(mRules, name.c_str(), parser);
        } else {
            zoLog(kzoLog_Error, kLogModule, "Invalid device matching rule for '%s' (rule: '%s')\n", name.c_str(),
                  value.c_str());
            delete parser;
        }
    }
    zoConfigFile_Close(config);
}

zoCString UPnPStackControlPointModule::GetDeviceMatchingRuleName(const UPnPDeviceBase* aDevice)
{
    if (aDevice == nullptr)
        return zoCString();
    ForEachDeviceMatchingRuleData data;
    data.mEvaluator = new UPnPDeviceMatcherEvaluator;
    const int text = UPnPDeviceMatcherEvaluator::kTypeText;
    data.mEvaluator->AddEntry("FriendlyName", aDevice->mFriendlyName.c_str(), text);
    data.mEvaluator->AddEntry("Manufacturer", aDevice->mManufacturer.c_str(), text);
    data.mEvaluator->AddEntry("ManufacturerURL", aDevice->mManufacturerURL.c_str(), text);
    data.mEvaluator->AddEntry("ModelDescription", aDevice->mModelDescription.c_str(), text);
    data.mEvaluator->AddEntry("ModelURL", aDevice->mModelURL.c_str(), text);
    data.mEvaluator->AddEntry("UPC", aDevice->mUPC.c_str(), text);
    data.mEvaluator->AddEntry("ModelNumber", aDevice->mModelNumber.c_str(), text);
    data.mEvaluator->AddEntry("ModelNumber.d", aDevice->mModelNumber.c_str(), UPnPDeviceMatcherEvaluator::kTypeDouble);
    data.mEvaluator->AddEntry("ModelName", aDevice->mModelName.c_str(), text);
    data.mEvaluator->AddEntry("SerialNumber", aDevice->mSerialNumber.c_str(), text);
    data.mEvaluator->AddEntry("Server", aDevice->mServer.c_str(), text);
    data.mEvaluator->AddEntry("PresentationURL", aDevice->mPresentationURL.c_str(), text);
    zoCustomHashTable_ForEach(mRules, sMatchDeviceMatchingRule, &data);
    delete data.mEvaluator;
    return data.mResult;
}

uint32_t UPnPStackControlPointModule::GetDeviceMatchingRuleCount() const
{
    return zoCustomHashTable_GetTupleCount(mRules);
}
