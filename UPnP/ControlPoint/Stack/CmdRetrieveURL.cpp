#include "UPnP/ControlPoint/Stack/CmdRetrieveURL.h"

#include <cstring>

#include "platform/zo/zoURI.h"
#include "platform/zoLog/zoMemory.h"
#include "platform/zoOS/zoSocket.h"

CmdRetrieveURL::CmdRetrieveURL(UPnPStack* aStack, const zoCString& aURL, CmdRetrieveURLCallback aCallback,
                               void* aUser, CmdRetrieveURLExtraInfo* aSettings)
    : CmdRetrieveURL(aStack, aURL, aCallback, aUser, aSettings, false)
{
}

CmdRetrieveURL::CmdRetrieveURL(UPnPStack* aStack, const zoCString& aURL, CmdRetrieveURLCallback aCallback,
                               void* aUser, CmdRetrieveURLExtraInfo* aSettings, bool aDontPerform)
    : UPnPCommand(aStack, nullptr, kCmdRetrieveURL_ID),
      mURL(aURL),
      mCallback(aCallback),
      mUser(aUser),
      mProtocolInfo(nullptr),
      mRangeStart(0),
      mRangeEnd(0),
      mfSingleConnection(0),
      mfForceTransmitMode0(0),
      mfForceTransmitMode1(0),
      mIPAddress(0),
      mTotalSize(kzouint64_Max),
      mStatusCode(0),
      mContentRangeStart(-1)
{
    Setup(aSettings);
    if (!aDontPerform)
        performCommand();
}

CmdRetrieveURL::~CmdRetrieveURL()
{
    zoDLNAProtocolInfo_Delete(mProtocolInfo);
}

void CmdRetrieveURL::Setup(CmdRetrieveURLExtraInfo* aSettings)
{
    if (aSettings != nullptr) {
        if (aSettings->mProtocolInfo != nullptr) {
            char* text = zoDLNAProtocolInfo_GetStr(aSettings->mProtocolInfo);
            if (text != nullptr) {
                zoDLNAProtocolInfo_Delete(mProtocolInfo);
                mProtocolInfo = zoDLNAProtocolInfo_New(text);
                zoFree(text);
            }
        }
        mRangeStart = aSettings->mRangeStart;
        mRangeEnd = aSettings->mRangeEnd;
        mfSingleConnection = aSettings->mfSingleConnection;
        mfForceTransmitMode0 = aSettings->mfForceTransmitMode0;
        mfForceTransmitMode1 = aSettings->mfForceTransmitMode1;
    }
    if (mProtocolInfo == nullptr)
        mProtocolInfo = zoDLNAProtocolInfo_NewFromURI(mURL.c_str());

    zoURI* uri = zoURI_NewFromStr(mURL.c_str());
    if (uri != nullptr && zoURI_GetScheme(uri) == nullptr) {
        zoCString withScheme("http://");
        withScheme += mURL;
        mURL = withScheme;
        zoURI_Delete(uri);
        uri = zoURI_NewFromStr(mURL.c_str());
    }
    if (uri != nullptr && zoURI_GetPath(uri) == nullptr) {
        // The path goes before a query or fragment that follows the host.
        const char* text = mURL.c_str();
        const char* afterScheme = strstr(text, "://");
        unsigned at = mURL.length();
        if (afterScheme != nullptr) {
            const char* end = afterScheme + 3 + strcspn(afterScheme + 3, "?#");
            at = (unsigned)(end - text);
        }
        zoCString withPath = mURL.Left(at);
        withPath += "/";
        withPath += mURL.Mid(at, zoCString::kNotFound);
        mURL = withPath;
        zoURI_Delete(uri);
        uri = zoURI_NewFromStr(mURL.c_str());
    }
    const char* host = uri != nullptr ? zoURI_GetHostName(uri) : nullptr;
    if (host != nullptr)
        mIPAddress = zoSocketGetAddressFromDotForm(host);
    zoURI_Delete(uri);
}
