/*
 * Wraps a download item in a host command and performs it as the last act of construction, so the
 * item must be in place by then. One constructor makes the item, the other shares an existing one
 * through its reference.
 */
#include "UPnP/ControlPoint/MediaServer/CmdDownloadControllerItemState.h"

#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"

CmdDownloadControllerItemState::CmdDownloadControllerItemState(UPnPStack* aStack, zoMediaParserManager* aManager,
                                                               const zoCString& aURL, long long aSize,
                                                               const zoPathName& aPath, const zoCString& aTitle,
                                                               const zoCString& aProtocolInfo)
    : UPnPCommand(aStack, nullptr, kCmdDownloadControllerItemState_ID),
      mItem(new UPnPDownloadControllerItem(aStack, aManager, aURL, aSize, aPath, aTitle, aProtocolInfo))
{
    performCommand();
}

CmdDownloadControllerItemState::CmdDownloadControllerItemState(UPnPStack* aStack,
                                                               const zoRef<UPnPDownloadControllerItem>& anItem)
    : UPnPCommand(aStack, nullptr, kCmdDownloadControllerItemState_ID), mItem(anItem)
{
    // Must be set before performCommand, or the notice goes out without the force mark.
    mfForce = 1;
    performCommand();
}

CmdDownloadControllerItemState::~CmdDownloadControllerItemState()
{
    mItem = 0;
}
