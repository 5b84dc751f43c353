#include "UPnP/ControlPoint/Stack/CmdPostURL.h"

CmdPostURL::CmdPostURL(UPnPStack* aStack, const zoCString& aURL, const zoCString& aContentType,
                       CmdPostURLCallback aCallback, void* aUser, CmdPostURLExtraInfo* aSettings)
    : UPnPCommand(aStack, nullptr, kCmdPostURL_ID),
      mURL(aURL),
      mCallback(aCallback),
      mUser(aUser),
      mContentType(aContentType.IsEmpty() ? zoCString("application/octet-stream") : aContentType),
      mfExpectContinue(1),
      mfTransmitMode0(1),
      mfResume(0),
      mStartOffset(0),
      mTotalSize(0),
      mSendBufferSize(0),
      mfSingleConnection(0),
      mIPAddress(0)
{
    if (aSettings != nullptr) {
        mStartOffset = aSettings->mStartOffset;
        mTotalSize = aSettings->mTotalSize;
        mfTransmitMode0 = aSettings->mfTransmitMode0;
        mfExpectContinue = aSettings->mfExpectContinue;
        mfResume = aSettings->mfResume;
        mDLNAInfo = aSettings->mDLNAInfo != nullptr ? aSettings->mDLNAInfo : "";
        mSendBufferSize = aSettings->mSendBufferSize;
        mfSingleConnection = aSettings->mfSingleConnection;
    }
    performCommand();
}

CmdPostURL::~CmdPostURL()
{
}
