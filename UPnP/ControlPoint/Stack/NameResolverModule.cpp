#include "UPnP/ControlPoint/Stack/NameResolverModule.h"

#include "UPnP/ControlPoint/Stack/CmdResolveHostName.h"
#include "UPnP/ControlPoint/Stack/NameResolverThread.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zoLog/zoLog.h"

enum { kLogModule = 5, kResolverThreadPriority = 3 };

NameResolverModule::NameResolverModule(UPnPStack* aStack, const zoCString& aConfigFile)
    : UPnPControlPointModule(aStack, kUPnPNameResolverFirstCommandID, kUPnPNameResolverLastCommandID,
                             kNameResolverModuleName, aConfigFile),
      mThread(nullptr)
{
    AddModuleToStack(aStack);
}

NameResolverModule::~NameResolverModule()
{
    TerminateResolverThread();
}

UPnPCommand* NameResolverModule::NewCommand(UPnPStack*, unsigned long, void*, bool*)
{
    return nullptr;
}

void NameResolverModule::Start(UPnPStack*, ILibBaseChain_t*)
{
    if (mThread != nullptr)
        return;
    NameResolverThread* thread = new NameResolverThread();
    if (thread->Setup() == 0) {
        thread->Go(kResolverThreadPriority);
        mThread = thread;
    } else {
        zoLog(kzoLog_Error, kLogModule, "Cannot create the name resolver thread\n");
        delete thread;
    }
}

void NameResolverModule::Stop(UPnPStack*)
{
    TerminateResolverThread();
}

void NameResolverModule::TerminateResolverThread()
{
    if (mThread == nullptr)
        return;
    mThread->Terminate();
    delete mThread;
    mThread = nullptr;
}

const char* NameResolverModule::GetCommandName(UPnPCommand* aCommand)
{
    return aCommand->mCommandID == kCmdResolveHostName_ID ? "ResolveName" : nullptr;
}

bool NameResolverModule::Perform(UPnPStack* aStack, UPnPCommand* aCommand)
{
    if (!IsModuleCommand(aCommand, true))
        return false;
    const char* name = aStack->GetCommandName(aCommand);
    zoLog(kzoLog_Debug, kLogModule, "Performing name resolver command '%s' (uniqueID = %lu)\n", name,
          (unsigned long)aCommand->mUniqueID);
    if (aCommand->mCommandID == kCmdResolveHostName_ID && mThread != nullptr) {
        mThread->AddQuery(static_cast<CmdResolveHostName*>(aCommand));
        return true;
    }
    zoLog(kzoLog_Error, kLogModule, "Unable to perform name resolver command '%s' (commandID = %lu)\n", name,
          (unsigned long)aCommand->mCommandID);
    aStack->GetOndexContext()->SetCommandCompletedNoDevice(aCommand, kOndexStatus_NoSuchService, false);
    return false;
}
