/*
 * Ties the lifetime of the URL cache manager to the stack's Start and Stop, and claims the cache's
 * commands. The manager exists only between those calls, so lookups outside them give an empty
 * reference or false. Perform accepts a retrieve command without completing it, because the
 * manager reports the end of the transfer.
 */
#include "UPnP/ControlPoint/URLCache/URLCacheModule.h"

#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/ControlPoint/URLCache/URLCacheManager.h"
#include "platform/zoLog/zoLog.h"

// Command-level lines go to the stack's module.
enum { kLogModule = 5 };

UPnPURLCacheModule::UPnPURLCacheModule(UPnPStack* aStack, unsigned int aCacheMaxSize, unsigned int anElementMaxSize,
                                       const zoCString& aConfigFile)
    : UPnPControlPointModule(aStack, kUPnPURLCacheFirstCommandID, kUPnPURLCacheLastCommandID, "URLCacheModule",
                             aConfigFile),
      mManager(nullptr),
      mCacheMaxSize(aCacheMaxSize),
      mElementMaxSize(anElementMaxSize)
{
    // The base class already holds the command ID range here, but no manager exists until Start.
    AddModuleToStack(aStack);
}

UPnPURLCacheModule::~UPnPURLCacheModule()
{
    // Covers a module destroyed without Stop; after Stop the pointer is null and the delete does
    // nothing.
    delete mManager;
    mManager = nullptr;
}

void UPnPURLCacheModule::Start(UPnPStack* aStack, ILibBaseChain_t*)
{
    // A repeated Start drops the previous manager, and its entries with it, before making a new
    // one.
    delete mManager;
    mManager = new UPnPURLCacheManager(aStack, mCacheMaxSize, mElementMaxSize);
}

void UPnPURLCacheModule::Stop(UPnPStack*)
{
    delete mManager;
    mManager = nullptr;
}

zoRef<UPnPCachedURL> UPnPURLCacheModule::GetFromURL(const zoCString& aURL)
{
    return mManager != nullptr ? mManager->GetFromURL(aURL) : zoRef<UPnPCachedURL>();
}

bool UPnPURLCacheModule::IsURLAvailable(const zoCString& aURL)
{
    return mManager != nullptr && mManager->IsURLAvailable(aURL);
}

const char* UPnPURLCacheModule::GetCommandName(UPnPCommand* aCommand)
{
    return aCommand->mCommandID == kCmdRetrieveURLToCache_ID ? "RetrieveURLIntoCache" : nullptr;
}

bool UPnPURLCacheModule::Perform(UPnPStack* aStack, UPnPCommand* aCommand)
{
    // False leaves the command to other modules. Past this point the answer is true, whether the
    // command stays pending or is completed with an error below.
    if (!IsModuleCommand(aCommand, true))
        return false;
    const char* name = aStack->GetCommandName(aCommand);
    zoLog(kzoLog_Debug, kLogModule, "Performing URLCache command '%s' (uniqueID = %lu)\n", name,
          (unsigned long)aCommand->mUniqueID);
    // Completed by the manager when its transfer ends.
    if (aCommand->mCommandID == kCmdRetrieveURLToCache_ID)
        return true;
    zoLog(kzoLog_Error, kLogModule, "Unable to perform URL cache command '%s' (commandID = %lu)\n", name,
          (unsigned long)aCommand->mCommandID);
    aStack->GetOndexContext()->SetCommandCompletedNoDevice(aCommand, kOndexStatus_NoSuchService, false);
    // Completed: no other module may take it.
    return true;
}
