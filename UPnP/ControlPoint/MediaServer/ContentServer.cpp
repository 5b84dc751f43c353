/*
 * Keeps the host's picture of a media server and the commands that change it.
 * CmdContentServerAdded carries the probe results, and its NewDevice hands the command itself to
 * the UPnPContentServer constructor, which copies them. Later event commands are pushed when made;
 * their completed() looks the server up again, since it may be gone, and puts the carried values
 * into it. Change flags stay on the command, current values on the server. The server also keeps
 * the host's browse path and a feature table read from XML, and asks the ContentServer module for
 * shortcut containers.
 */
#include "UPnP/ControlPoint/MediaServer/ContentServer.h"

#include "UPnP/ControlPoint/MediaServer/CDSFeature.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/ILib/ILibXML.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstdlib>
#include <cstring>

namespace {
enum { kLogModule = 73 };
const int kBestResourceFlags = 8;

// The table holds void pointers; the cast gives delete the real type, so that the CDSFeature
// destructor runs.
void DeleteFeature(void* aFeature)
{
    delete static_cast<CDSFeature*>(aFeature);
}
} // namespace

// ---- UPnPContentServer ----

UPnPContentServer::UPnPContentServer(UPnPStack* aStack, void* aDevice, zoPackedData_t* anIconData,
                                     CmdContentServerAdded* anAdded)
    : UPnPDeviceBase(aStack, kUPnPDevice_ContentServer, aDevice, anAdded, anIconData),
      mNavigation(zoPtrList_New()),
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
      mFeatures(NewFeatureTable()),
      mSRSStateUpdateID(anAdded->mSRSStateUpdateID),
      mSRSSortCaps(anAdded->mSRSSortCaps),
      mSRSSortLevelCap(anAdded->mSRSSortLevelCap),
      mfSRS(anAdded->mfSRS != 0)
{
    // Mask 3 is bits 0 and 1 together, so both the sink and the source list take the text found at
    // discovery.
    UpdateProtocolInfo(3, anAdded->mSinkProtocolInfo, anAdded->mSourceProtocolInfo);
    if (!anAdded->mFeatureList.IsEmpty())
        BuildFeatureList(anAdded->mFeatureList);
}

// Deleting mFeatures also deletes its CDSFeature objects through DeleteFeature, so a pointer got
// from GetFeature must not be used after the server is gone.
UPnPContentServer::~UPnPContentServer()
{
    zoPtrList_Delete(mNavigation);
    zoDLNAProtocolInfoList_Delete(mSinkProtocolInfo);
    zoDLNAProtocolInfoList_Delete(mSourceProtocolInfo);
    zoCustomHashTable_Delete(mFeatures);
}

void UPnPContentServer::PushContainerID(const zoCString& aContainerID)
{
    // Trace from the root: pushing 5 only sets the current ID, as there is nothing to save;
    // pushing 9 then appends 5, which becomes the parent; pushing 5 again matches the last entry,
    // removes it and makes 5 current, so the list is empty and the parent is 0.
    if (aContainerID == "0") {
        zoPtrList_Clear(mNavigation);
        mCurrentContainerID = "";
        return;
    }
    uint32_t count = zoPtrList_GetCount(mNavigation);
    const char* last = count != 0 ? static_cast<const char*>(zoPtrList_GetLast(mNavigation)) : nullptr;
    // The parent test comes before the append, otherwise going back up would be recorded as a step
    // deeper.
    if (last != nullptr && aContainerID == last) {
        zoPtrList_RemoveAt(mNavigation, count - 1);
    } else if (!mCurrentContainerID.IsEmpty() && !(mCurrentContainerID == aContainerID)) {
        zoPtrList_Append(mNavigation, zoStrdup(mCurrentContainerID.c_str()));
    } else if (!mCurrentContainerID.IsEmpty()) {
        return;  // the current container again
    }
    mCurrentContainerID = aContainerID;
}

zoCString UPnPContentServer::GetCurrentContainerID() const
{
    return mCurrentContainerID.IsEmpty() ? zoCString("0") : mCurrentContainerID;
}

zoCString UPnPContentServer::GetParentContainerID() const
{
    if (zoPtrList_GetCount(mNavigation) == 0)
        return zoCString("0");
    return zoCString(static_cast<const char*>(zoPtrList_GetLast(mNavigation)));
}

int UPnPContentServer::GetBestResourceIndex(zoDLNAProtocolInfoList_t* aSinkList, zoPackedData_t* aResources,
                                            bool* aFirstPass, const zoCString& aProfile, int aLocalAddress)
{
    // The address is widened through unsigned int so that a negative int is not sign-extended
    // where unsigned long has 64 bits: -1 becomes 0xFFFFFFFF, not 0xFFFFFFFFFFFFFFFF.
    return CDSResourceInfo::GetBestResourceIndex(aSinkList, aResources, aFirstPass, aProfile,
                                                 (unsigned long)(unsigned int)aLocalAddress, kBestResourceFlags);
}

void UPnPContentServer::BuildFeatureList(const zoCString& aFeatureList)
{
    ReadFeatureList(aFeatureList, mFeatures);
}

// A table passed to ReadFeatureList must come from here, as the delete callback set here is what
// frees the features stored in it.
zoCustomHashTable_t* UPnPContentServer::NewFeatureTable()
{
    return zoCustomHashTable_New_String_Other(DeleteFeature, nullptr);
}

void UPnPContentServer::ReadFeatureList(const zoCString& aFeatureList, zoCustomHashTable_t* aFeatures)
{
    size_t length = aFeatureList.length();
    if (length == 0)
        return;
    char* buffer = static_cast<char*>(malloc(length + 1));
    if (buffer == nullptr)
        return;
    // The parser's nodes point into the text they were made from, so it gets a private copy;
    // length + 1 takes the final zero along.
    memcpy(buffer, aFeatureList.c_str(), length + 1);
    ILibXMLNode* list = ILibParseXML(buffer, 0, (int)length);
    // ILibProcessXMLNodeList links the nodes to their peers and returns 0 for a well-formed list,
    // so it has to run before the walk below.
    if (list != nullptr && ILibProcessXMLNodeList(list) == 0) {
        for (ILibXMLNode* top = list; top != nullptr; top = top->Peer) {
            // A result of 0 from ILibXMLNode_Is means a match, so nonzero skips an element of
            // another name.
            if (!top->StartTag || ILibXMLNode_Is(top, "Features") != 0)
                continue;
            for (ILibXMLNode* node = ILibXMLNode_FirstChild(top); node != nullptr; node = node->Peer) {
                if (!node->StartTag || ILibXMLNode_Is(node, "Feature") != 0)
                    continue;
                // Declared inside the loop, so no name or version carries over from the previous
                // Feature. An element without a name is skipped, as it would have no key.
                char* name = nullptr;
                uint32_t version = 0;
                ILibXMLNode_GetStringAttribute(node, "name", &name);
                ILibXMLNode_GetUInt32Attribute(node, "version", &version);
                if (name != nullptr && name[0] != '\0') {
                    CDSFeature* feature = CDSFeature::NewCDSFeature(zoCString(name), version);
                    feature->SetXMLContent(zoCString::FromAllocatedString(ILibXMLNode_GetString(node, 1, nullptr)));
                    // A later Feature of the same name replaces the earlier one.
                    zoCustomHashTable_Add(aFeatures, name, feature);
                }
                zoFree(name);
            }
        }
    }
    // The nodes go before the buffer, since they refer to its text.
    ILibDestructXMLNodeList(list);
    free(buffer);
}

CDSFeature* UPnPContentServer::GetFeature(const char* aName)
{
    if (aName == nullptr)
        return nullptr;
    return static_cast<CDSFeature*>(zoCustomHashTable_Get(mFeatures, aName));
}

uint32_t UPnPContentServer::GetFeatureCount() const
{
    return zoCustomHashTable_GetTupleCount(mFeatures);
}

bool UPnPContentServer::SupportContainerUpdateIDs() const
{
    return supportStateVariable(zoCString("urn:schemas-upnp-org:service:ContentDirectory:1"),
                                zoCString("ContainerUpdateIDs"));
}

// Candidates configured as 12,34 come back as 12,34,0. Without a stack, module, matching rule or
// entry the answer is just 0, so the caller can always end at the root.
zoCString UPnPContentServer::GetShortcutList(const char* aShortcut)
{
    zoCString rule = GetMatchingID();
    zoCString list;
    UPnPControlPointModule* module = getStack() != nullptr ? getStack()->GetModule("ContentServer") : nullptr;
    if (module != nullptr) {
        // The cast relies on the name: UPnPContentServerControlPointModule registers itself as
        // ContentServer.
        list = static_cast<UPnPContentServerControlPointModule*>(module)->GetShortcutList(rule, aShortcut);
        if (!list.IsEmpty())
            list += ",0";
    }
    return list.IsEmpty() ? zoCString("0") : list;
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
    // The bits are tested independently: mask 1 updates the sink list alone and ignores aSource,
    // mask 2 does the reverse, and 0 changes nothing.
    if ((aMask & 1) != 0)
        zoDLNAProtocolInfoList_Update(mSinkProtocolInfo, aSink.c_str());
    if ((aMask & 2) != 0)
        zoDLNAProtocolInfoList_Update(mSourceProtocolInfo, aSource.c_str());
}

void UPnPContentServer::UpdateSRSStateUpdateID(unsigned long aStateUpdateID)
{
    // Both sides are compared as 32-bit values. With 7 stored, 5 or 7 changes nothing and 9 is
    // kept, so a late report of an older state cannot move the ID back.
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
    // The constructor reads this command's fields at once, so the probe results and the SetSRSInfo
    // values must be in place before NewDevice runs; later writes do not reach the server.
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
    // The base completion runs first and mDevice is read as it leaves it. The cast relies on the
    // ContentServer kind passed to the base constructor.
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
    // A failed event, or one that carried only ContainerUpdateIDs, ends here, so the zero that
    // mSystemUpdateID starts with is not taken for a real ID.
    if (mError != kOndexStatus_OK || !mfHasSystemUpdateID)
        return;
    UPnPContentServer* server = static_cast<UPnPContentServer*>(getDevice(kUPnPDevice_ContentServer));
    if (server == nullptr || server->mSystemUpdateID == mSystemUpdateID)
        return;
    // With 41 stored, an event carrying 42 sets the flag and stores 42; a repeat of 42 has already
    // returned above with the flag still 0.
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
    // A failed report leaves mfUpdating as the last good one set it.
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
    // This base takes the stack and engine handle instead of the server object, so the removal
    // mark is copied by hand, before the command is pushed.
    mfRemoveInProgress = aServer->IsRemoveInProgress() ? 1 : 0;
    pushCommand();
}

void CmdContentServerProtocolInfo::completed()
{
    // Looked up only at completion, and null when the server is no longer found, so a reader must
    // test mContentServer before using it.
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
// aCarried decides, not the value, so a carried 0 counts as an ID. With 5 stored, a carried 5
// leaves the flag alone, a carried 6 sets it and is stored, and a 6 that was not carried does
// nothing.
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
