/*
 * Claims the download range of command IDs on the stack and makes the commands that carry new
 * download items. CreateDownload returns such a command, and the item itself does the copying
 * later, driven by the host. The stack offers commands to Perform, which does no transfer work: it
 * only completes them, so that the host gets its callback.
 */
#include "UPnP/ControlPoint/MediaServer/DownloadControllerModule.h"

#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zo/zoPathName.h"
#include "platform/zoLog/zoLog.h"

enum { kLogModule = 106 };

UPnPDownloadControllerModule::UPnPDownloadControllerModule(UPnPStack* aStack, zoMediaParserManager* aManager,
                                                           const zoCString& aConfigFile)
    : UPnPControlPointModule(aStack, kUPnPDownloadFirstCommandID, kUPnPDownloadLastCommandID,
                             "DownloadControllerModule", aConfigFile),
      mMediaParserManager(aManager)
{
    // Registration comes last, when the ID range and the parser manager are already in place,
    // because from here on the stack knows the module.
    AddModuleToStack(aStack);
}

UPnPDownloadControllerModule::~UPnPDownloadControllerModule() {}

CmdDownloadControllerItemState* UPnPDownloadControllerModule::CreateDownload(UPnPStack* aStack, const zoCString& aURL,
                                                                             long long aSize,
                                                                             const zoCString& aDirectory,
                                                                             const zoCString& aTitle,
                                                                             const zoCString& aProtocolInfo)
{
    // The folder arrives as plain text and is put into directory form first, since the item takes
    // a path object.
    zoPathName directory;
    directory.MakeDirPath(aDirectory.c_str());
    return new CmdDownloadControllerItemState(aStack, mMediaParserManager, aURL, aSize, directory, aTitle,
                                              aProtocolInfo);
}

const char* UPnPDownloadControllerModule::GetCommandName(UPnPCommand* aCommand)
{
    return aCommand->mCommandID == kCmdDownloadControllerItemState_ID ? "DownloadControllerItemState" : nullptr;
}

bool UPnPDownloadControllerModule::Perform(UPnPStack* aStack, UPnPCommand* aCommand)
{
    // False leaves the command to the other modules; past this point the module has to complete
    // it.
    if (!IsModuleCommand(aCommand, true))
        return false;
    const char* name = GetCommandName(aCommand);
    zoLog(kzoLog_Debug, kLogModule, "Performing download controller command '%s' (uniqueID = %lu)\n",
          name != nullptr ? name : "(null)", (unsigned long)aCommand->mUniqueID);
    if (aCommand->mCommandID == kCmdDownloadControllerItemState_ID) {
        aStack->GetOndexContext()->SetCommandCompletedNoDevice(aCommand, kOndexStatus_OK, false);
        return true;
    }
    zoLog(kzoLog_Error, kLogModule, "Unable to perform download controller command '%s' (commandID = %lu)\n",
          name != nullptr ? name : "(null)", (unsigned long)aCommand->mCommandID);
    // An ID inside the range that has no handler is still completed, with an error, so that its
    // sender is not left waiting.
    aStack->GetOndexContext()->SetCommandCompletedNoDevice(aCommand, kOndexStatus_NoSuchService, false);
    // Completed: no other module may take it.
    return true;
}
