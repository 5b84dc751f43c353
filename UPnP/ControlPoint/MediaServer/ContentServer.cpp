#include "UPnP/ControlPoint/MediaServer/ContentServer.h"

#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zoLog/zoLog.h"

namespace {
enum { kLogModule = 73 };
}

// ---- UPnPContentServer ----

UPnPContentServer::UPnPContentServer(UPnPStack* aStack, void* aDevice, zoPackedData_t* anIconData,
                                     CmdContentServerAdded* anAdded)
    : UPnPDeviceBase(aStack, kUPnPDevice_ContentServer, aDevice, anAdded, anIconData),
      mfUpdating(false),
      mSinkProtocolInfo(zoDLNAProtocolInfoList_New("")),
      mSourceProtocolInfo(zoDLNAProtocolInfoList_New("")),
      mSystemUpdateID(anAdded->mSystemUpdateID),
      mAuthorizationGrantedUpdateID(0),
      mAuthorizationDeniedUpdateID(0),
      mValidationSucceededUpdateID(0),
      mValidationRevokedUpdateID(0),
      mSearchCaps(anAdded->mSearchCaps),
      mSortCaps(anAdded->mSortCaps),
      mSupportedUploadProfiles(anAdded->mSupportedUploadProfiles),
      mSRSStateUpdateID(anAdded->mSRSStateUpdateID),
      mSRSSortCaps(anAdded->mSRSSortCaps),
      mSRSSortLevelCap(anAdded->mSRSSortLevelCap),
      mfSRS(anAdded->mfSRS != 0)
{
    UpdateProtocolInfo(3, anAdded->mSinkProtocolInfo, anAdded->mSourceProtocolInfo);
}

UPnPContentServer::~UPnPContentServer()
{
    zoDLNAProtocolInfoList_Delete(mSinkProtocolInfo);
    zoDLNAProtocolInfoList_Delete(mSourceProtocolInfo);
}

UPnPCommand* UPnPContentServer::SubscribeToEvents()
{
    return new CmdContentServerSubscribe(this);
}

UPnPCommand* UPnPContentServer::UnSubscribeToEvents()
{
    return new CmdContentServerUnSubscribe(this);
}

void UPnPContentServer::UpdateProtocolInfo(unsigned long aMask, const zoCString& aSink, const zoCString& aSource)
{
    if ((aMask & 1) != 0)
        zoDLNAProtocolInfoList_Update(mSinkProtocolInfo, aSink.c_str());
    if ((aMask & 2) != 0)
        zoDLNAProtocolInfoList_Update(mSourceProtocolInfo, aSource.c_str());
}

void UPnPContentServer::UpdateSRSStateUpdateID(unsigned long aStateUpdateID)
{
    if ((uint32_t)aStateUpdateID > mSRSStateUpdateID)
        mSRSStateUpdateID = (uint32_t)aStateUpdateID;
}

zoCString UPnPContentServer::GetSRSSortCapabilities(unsigned long* aSortLevelCap) const
{
    if (aSortLevelCap != nullptr)
        *aSortLevelCap = mSRSSortLevelCap;
    return mSRSSortCaps;
}

// ---- CmdContentServerAdded ----

CmdContentServerAdded::CmdContentServerAdded(UPnPStack* aStack, void* aDevice)
    : CmdDeviceAdded(aStack, aDevice, kCmdContentServerAdded_ID),
      mSystemUpdateID(0),
      mContentServer(nullptr),
      mfSRS(0),
      mSRSStateUpdateID(0),
      mSRSSortLevelCap(0)
{
}

UPnPDeviceBase* CmdContentServerAdded::NewDevice(zoPackedData_t* anIconData)
{
    zoLog(kzoLog_Info, kLogModule, "ContentServerAdded '%s', '%s' (Ptr=%p)\n", mUDN.c_str(), mFriendlyName.c_str(),
          mDeviceHandle);
    mContentServer = new UPnPContentServer(mStack, mDeviceHandle, anIconData, this);
    return mContentServer;
}

void CmdContentServerAdded::SetSRSInfo(unsigned long aStateUpdateID, const zoCString& aSortCaps,
                                       unsigned long aSortLevelCap)
{
    mfSRS = 1;
    mSRSStateUpdateID = (uint32_t)aStateUpdateID;
    mSRSSortCaps = aSortCaps;
    mSRSSortLevelCap = (uint32_t)aSortLevelCap;
}

// ---- CmdContentServerRemoved ----

CmdContentServerRemoved::CmdContentServerRemoved(UPnPStack* aStack, void* aDevice)
    : CmdDeviceRemoved(aStack, aDevice, kCmdContentServerRemoved_ID, kUPnPDevice_ContentServer,
                       kCmdContentServerRelease_ID),
      mContentServer(nullptr)
{
}

void CmdContentServerRemoved::completed()
{
    CmdDeviceRemoved::completed();
    mContentServer = static_cast<UPnPContentServer*>(mDevice);
}

// ---- CmdContentServerUpdated ----

CmdContentServerUpdated::CmdContentServerUpdated(UPnPContentServer* aServer)
    : UPnPCommand(aServer, kCmdContentServerUpdated_ID, 0),
      mfHasSystemUpdateID(0),
      mSystemUpdateID(0),
      mfSystemUpdateIDChanged(0),
      mfCurrentContainerChanged(0)
{
    pushCommand();
}

void CmdContentServerUpdated::completed()
{
    if (mError != kOndexStatus_OK || !mfHasSystemUpdateID)
        return;
    UPnPContentServer* server = static_cast<UPnPContentServer*>(getDevice(kUPnPDevice_ContentServer));
    if (server == nullptr || server->mSystemUpdateID == mSystemUpdateID)
        return;
    mfSystemUpdateIDChanged = 1;
    server->mSystemUpdateID = mSystemUpdateID;
}

// ---- CmdContentServerUpdating ----

CmdContentServerUpdating::CmdContentServerUpdating(UPnPContentServer* aServer)
    : UPnPCommand(aServer, kCmdContentServerUpdating_ID, 0), mUpdating(0)
{
    pushCommand();
}

void CmdContentServerUpdating::completed()
{
    if (mError != kOndexStatus_OK)
        return;
    UPnPContentServer* server = static_cast<UPnPContentServer*>(getDevice(kUPnPDevice_ContentServer));
    if (server != nullptr)
        server->mfUpdating = mUpdating != 0;
}

// ---- CmdContentServerProtocolInfo ----

CmdContentServerProtocolInfo::CmdContentServerProtocolInfo(UPnPContentServer* aServer)
    : UPnPProtocolInfoEventCommand(aServer->getStack(), aServer->getEngineHandle(), kCmdContentServerProtocolInfo_ID),
      mContentServer(nullptr)
{
    mfRemoveInProgress = aServer->IsRemoveInProgress() ? 1 : 0;
    pushCommand();
}

void CmdContentServerProtocolInfo::completed()
{
    mContentServer = static_cast<UPnPContentServer*>(getDevice(kUPnPDevice_ContentServer));
    if (mContentServer != nullptr)
        mContentServer->UpdateProtocolInfo(mMask, mSink, mSource);
}

// ---- CmdContentServerMediaReceiverRegistrarUpdated ----

CmdContentServerMediaReceiverRegistrarUpdated::CmdContentServerMediaReceiverRegistrarUpdated(
    UPnPContentServer* aServer)
    : UPnPCommand(aServer, kCmdContentServerMediaReceiverRegistrarUpdated_ID, 0),
      mAuthorizationGrantedUpdateID(0),
      mAuthorizationDeniedUpdateID(0),
      mValidationSucceededUpdateID(0),
      mValidationRevokedUpdateID(0),
      mfGrantedChanged(0),
      mfDeniedChanged(0),
      mfSucceededChanged(0),
      mfRevokedChanged(0),
      mEventIDs(0)
{
    pushCommand();
}

namespace {
void CompareAndReplace(bool aCarried, uint32_t aValue, uint32_t* aStored, uint8_t* aChanged)
{
    if (aCarried && aValue != *aStored) {
        *aChanged = 1;
        *aStored = aValue;
    }
}
} // namespace

void CmdContentServerMediaReceiverRegistrarUpdated::completed()
{
    UPnPContentServer* server = static_cast<UPnPContentServer*>(getDevice(kUPnPDevice_ContentServer));
    if (server == nullptr)
        return;
    // Only the IDs the event carried: the others were never sent and stay.
    CompareAndReplace((mEventIDs & kGranted) != 0, mAuthorizationGrantedUpdateID,
                      &server->mAuthorizationGrantedUpdateID, &mfGrantedChanged);
    CompareAndReplace((mEventIDs & kDenied) != 0, mAuthorizationDeniedUpdateID, &server->mAuthorizationDeniedUpdateID,
                      &mfDeniedChanged);
    CompareAndReplace((mEventIDs & kSucceeded) != 0, mValidationSucceededUpdateID,
                      &server->mValidationSucceededUpdateID, &mfSucceededChanged);
    CompareAndReplace((mEventIDs & kRevoked) != 0, mValidationRevokedUpdateID, &server->mValidationRevokedUpdateID,
                      &mfRevokedChanged);
}
