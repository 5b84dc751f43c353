/*
 * Runs a download's transfer as a URL retrieval and, if it fails, moves the shared state record
 * out of Downloading.
 */
#include "UPnP/ControlPoint/MediaServer/CmdDownloadURL.h"

#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "platform/zoLog/zoLog.h"

enum { kLogModule = 106 };

CmdDownloadURL::CmdDownloadURL(UPnPStack* aStack, const zoCString& aURL, CmdRetrieveURLCallback aCallback,
                               const zoRef<UPnPDownloadState>& aState, CmdRetrieveURLExtraInfo* aSettings)
    : CmdRetrieveURL(aStack, aURL, aCallback, aState.Get(), aSettings, true), mState(aState)
{
    zoLog(kzoLog_Debug, kLogModule, "Starting to download '%s'\n", Ondex_Stack_URLForLog(mURL.c_str()).c_str());
    // Set before performCommand, so the command never starts with host notification on.
    mfNotify = 0;
    performCommand();
}

CmdDownloadURL::~CmdDownloadURL()
{
    mState = 0;
}

void CmdDownloadURL::completed()
{
    if (mError == kOndexStatus_OK || mState.IsNull())
        return;
    mState->Lock();
    // Tested under the lock, so an end state that was already recorded is kept.
    if (mState->GetState() == UPnPDownloadState::kDownloading)
        mState->ChangeState(UPnPDownloadState::kError, UPnPDownloadState::kError_Transfer);
    mState->UnlockAndNotify();
}
