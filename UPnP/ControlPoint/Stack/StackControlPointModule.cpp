#include "UPnP/ControlPoint/Stack/StackControlPointModule.h"

#include <cstdint>

#include "UPnP/ControlPoint/Stack/CmdPostURL.h"
#include "UPnP/ControlPoint/Stack/CmdResolveHostName.h"
#include "UPnP/ControlPoint/Stack/CmdRetrieveURL.h"
#include "UPnP/ControlPoint/Stack/CmdSearchDevices.h"
#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/EvtIPAddressChanged.h"
#include "UPnP/ControlPoint/Stack/NameResolverModule.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/ILib/ILibUri.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"
#include "platform/zoOS/zoSocket.h"

enum { kLogModule = 5 };

UPnPStackControlPointModule::UPnPStackControlPointModule(UPnPStack* aStack, const zoCString& aConfigFile)
    : UPnPControlPointModule(aStack, kUPnPStackFirstCommandID, kUPnPStackLastCommandID, "Stack", aConfigFile)
{
    AddModuleToStack(aStack);
}

UPnPStackControlPointModule::~UPnPStackControlPointModule()
{
}

UPnPCommand* UPnPStackControlPointModule::NewCommand(UPnPStack*, unsigned long, void*, bool* aHandled)
{
    // The stack's notification commands are not made here yet.
    *aHandled = false;
    return nullptr;
}

bool UPnPStackControlPointModule::Perform(UPnPStack* aStack, UPnPCommand* aCommand)
{
    if (!IsModuleCommand(aCommand, false))
        return false;
    switch (aCommand->mCommandID) {
    case 0x1005: // manual device addition
    case 0x1006: // manual device removal
    case 0x2000100A: // user-specific
        // Not served by this module yet: left to the modules after it.
        return false;
    default:
        break;
    }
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
    case kCmdSearchDevices_ID:
    case kEvtIPAddressChanged_ID:
        if (aStack->isRunning()) {
            PerformStackCommand(aStack, aCommand);
            context->SetCommandCompletedNoDevice(aCommand, kOndexStatus_OK, false);
        } else {
            zoLog(kzoLog_Error, kLogModule, "Cannot perform command '%s' (uniqueID = %lu) because the stack is not running\n",
                  name, (unsigned long)aCommand->mUniqueID);
            context->SetCommandCompletedNoDevice(aCommand, kOndexStatus_StackEventNotRunning, false);
        }
        return true;
    default:
        zoLog(kzoLog_Error, kLogModule, "Unknown stack command to perform: command ID = %p\n",
              (void*)(uintptr_t)aCommand->mCommandID);
        context->SetCommandCompletedNoDevice(aCommand, kOndexStatus_NoSuchService, false);
        return true;
    }
}

const char* UPnPStackControlPointModule::GetCommandName(UPnPCommand* aCommand)
{
    switch (aCommand->mCommandID) {
    case kCmdSearchDevices_ID:
        return "SearchDevices";
    case kEvtIPAddressChanged_ID:
        return "IPAddressChanged_Event";
    case kCmdRetrieveURL_ID:
        return "RetrieveURL";
    case kCmdPostURL_ID:
        return "PostURL";
    case kCmdRetrieveURLInBuffer_ID:
        return "RetrieveURLInBuffer";
    default:
        return nullptr;
    }
}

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
        return 0;
    UPnPStack* stack = aCommand->getStack();
    OndexContext* context = stack->GetOndexContext();
    UPnPCommand* transfer = context->GetEntryByUniqueID(aAction->GetID());
    if (transfer == nullptr)
        return 1;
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
        return 1;
    }
    if (transfer->mCommandID != kCmdRetrieveURL_ID && transfer->mCommandID != kCmdRetrieveURLInBuffer_ID) {
        OndexContext::UnlockCommandList(context);
        return 1;
    }
    if (aCommand->mError != kOndexStatus_OK) {
        context->SetCommandCompletedNoDevice(transfer, aCommand->mError, true);
        return 1;
    }
    CmdRetrieveURL* retrieval = static_cast<CmdRetrieveURL*>(transfer);
    retrieval->mIPAddress = resolution->GetIPAddress();
    Ondex_Stack_RetrieveURL(context, retrieval, client);
    OndexContext::UnlockCommandList(context);
    return 1;
}
