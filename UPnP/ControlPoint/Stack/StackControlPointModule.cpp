#include "UPnP/ControlPoint/Stack/StackControlPointModule.h"

#include <cstdint>

#include "UPnP/ControlPoint/Stack/CmdDeviceAlive.h"
#include "UPnP/ControlPoint/Stack/CmdSearcherInfo.h"
#include "UPnP/ControlPoint/Stack/CmdUserSpecific.h"
#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "UPnP/ControlPoint/Stack/DeviceMatcherEvaluator.h"
#include "UPnP/ControlPoint/Stack/DeviceMatcherParser.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zo/zoCustomHashTable.h"
#include "platform/zoLog/zoConfigFile.h"
#include "platform/zoLog/zoLog.h"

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

void UPnPStackControlPointModule::AddDependenciesModules(UPnPStack*)
{
    // The name resolver is added here.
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
        // URL retrieval: the module's RetrieveURL.
        return false;
    case kCmdPostURL_ID:
        // HTTP POST upload: Ondex_Stack_PostURL with the stack's HTTP client.
        return false;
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

int UPnPStackControlPointModule::HandleCompletedUPnPCommand(UPnPCommand*, UPnPCommandCompletedAction*)
{
    // Resumes a URL retrieval once its host name is resolved.
    return kUPnPCompletion_Passed;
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
