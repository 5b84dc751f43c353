/*
 * Runs a UPnPStack with the content-server module for a test and keeps a plain copy of each
 * completion. Add hands a device to the stack, Pump runs until a condition holds, and sCompletion
 * turns each finished command into a ServerSeen appended to mSeen. Count, Last and ByUniqueID then
 * search mSeen, so tests never need a command after its deletion. Wake-ups take a separate path:
 * they only note the command's address in mWoken, under mWokenLock.
 */
#include "support/ServerStack.h"
#include "support/HostPump.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "UPnP/ControlPoint/MediaServer/CmdBrowseSearch.h"
#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerCommands.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/ControlPoint/X_ServiceManager/X_ServiceManagerCommands.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/UPnPUtil/UPnPDIDL.h"

std::string ServerStackConfig(const std::string& aMore)
{
    // The text ends inside [ControlPoint], so bare keys in aMore land in that section. A key for
    // another section needs its own header first, and aMore must bring its own line ends.
    return "[upnp]\nallip=1\nInterfaces=lo\n[ControlPoint]\nDisableSSDP=1\n" + aMore;
}

ServerStack::ServerStack(const std::string& aConfig, const std::function<void(UPnPStack*)>& aFirst)
    : mConfig(aConfig)
{
    // The stack reads its settings through the folder mConfig set up, so mConfig is declared
    // before mStack and initialised first. The callbacks get this as their user pointer.
    mStack.reset(new UPnPStack(&sWakeUp, &sCompletion, this, "Stack.ini"));
    if (aFirst)
        aFirst(mStack.get());
    mModule = new UPnPContentServerControlPointModule(mStack.get(), "Stack.ini");
}

ServerStack::~ServerStack()
{
    // Both callbacks write into this object. Members go in reverse order, which would destroy
    // mWoken and mWokenLock before mStack, so the stack is stopped and deleted here while they
    // still exist.
    mStack->stop();
    mStack.reset();
}

void ServerStack::sWakeUp(UPnPCommand* aCommand, void* aUser)
{
    // A signal only: the command may be handled and deleted already.
    ServerStack* self = static_cast<ServerStack*>(aUser);
    std::lock_guard<std::mutex> lock(self->mWokenLock);
    self->mWoken.push_back(aCommand);
}

bool ServerStack::WokenFor(const UPnPCommand* aCommand) const
{
    std::lock_guard<std::mutex> lock(mWokenLock);
    // Entries stay for the life of the ServerStack, so true means that this address was woken at
    // some time, not that a wake-up is still waiting.
    return std::find(mWoken.begin(), mWoken.end(), aCommand) != mWoken.end();
}

namespace {
// Fills parallel vectors: index i in each of them describes the same returned object. Every object
// therefore has to push exactly one value into every vector, even when it has no resource. The
// vectors are appended to, so aSeen must start out empty.
void CopyObjects(CmdBrowseSearch* aCommand, ServerSeen* aSeen)
{
    aSeen->mStartIndex = aCommand->mStartIndex;
    aSeen->mNumberReturned = aCommand->mNumberReturned;
    aSeen->mTotalMatches = aCommand->mTotalMatches;
    aSeen->mUpdateID = aCommand->mUpdateID;
    // A null list counts as no objects: the four numbers above are still copied and the vectors
    // stay empty.
    uint32_t count = aCommand->mData != nullptr ? zoPtrList_GetCount(aCommand->mData) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        CDSEntryInfo* entry = aCommand->NewEntryInfo(i);
        aSeen->mTitles.push_back(entry->GetInfoAsCString(kUPnPDIDL_Entry_Title).c_str());
        aSeen->mClasses.push_back(entry->GetInfoAsCString(kUPnPDIDL_Entry_Class).c_str());
        aSeen->mIDs.push_back(entry->GetInfoAsCString(kUPnPDIDL_Entry_ID).c_str());
        aSeen->mContainers.push_back(entry->IsContainer());
        delete entry;
        CDSResourceInfo* res = aCommand->NewResourceInfo(i);
        // Only resource 0 is recorded. Sizes and durations are kept as text so that a missing
        // resource, "", stays distinct from a real value of zero, "0".
        bool any = res->GetResourceCount() > 0;
        aSeen->mResURI.push_back(any ? res->GetInfoAsCString(0, kUPnPDIDL_Res_URI).c_str() : "");
        aSeen->mResProtocolInfo.push_back(any ? res->GetInfoAsCString(0, kUPnPDIDL_Res_ProtocolInfo).c_str() : "");
        aSeen->mResSize.push_back(any ? std::to_string(res->GetInfoAsUInt64(0, kUPnPDIDL_Res_Size)) : "");
        aSeen->mResDuration.push_back(any ? std::to_string(res->GetInfoAsULong(0, kUPnPDIDL_Res_Duration)) : "");
        delete res;
    }
}
} // namespace

void ServerStack::sCompletion(UPnPCommand* aCommand, void* aUser)
{
    ServerStack* self = static_cast<ServerStack*>(aUser);
    ServerSeen seen;
    seen.mCommandID = aCommand->mCommandID;
    seen.mUniqueID = aCommand->mUniqueID;
    seen.mError = aCommand->mError;
    // The command ID decides which class the pointer is cast to, so each case must name the class
    // that really carries that ID. An ID without a case still gets a record, with just its two IDs
    // and its error.
    switch (aCommand->mCommandID) {
    case kCmdContentServerAdded_ID: {
        CmdContentServerAdded* c = static_cast<CmdContentServerAdded*>(aCommand);
        seen.mSearchCaps = c->mSearchCaps.c_str();
        seen.mSortCaps = c->mSortCaps.c_str();
        seen.mUploadProfiles = c->mSupportedUploadProfiles.c_str();
        seen.mFeatureList = c->mFeatureList.c_str();
        seen.mSink = c->mSinkProtocolInfo.c_str();
        seen.mSource = c->mSourceProtocolInfo.c_str();
        seen.mSystemUpdateID = c->mSystemUpdateID;
        seen.mfSRS = c->mfSRS != 0;
        seen.mSRSStateUpdateID = c->mSRSStateUpdateID;
        seen.mSRSSortCaps = c->mSRSSortCaps.c_str();
        seen.mSRSSortLevelCap = c->mSRSSortLevelCap;
        break;
    }
    case kCmdContentServerRemoved_ID: {
        CmdContentServerRemoved* c = static_cast<CmdContentServerRemoved*>(aCommand);
        seen.mfRunning = c->mfRunning;
        seen.mReason = c->mRemovalReason;
        break;
    }
    // Both commands share the CmdBrowseSearch base, which holds the result fields, so one copy
    // routine serves them.
    case kCmdBrowse2_ID:
    case kCmdSearch_ID:
        CopyObjects(static_cast<CmdBrowseSearch*>(aCommand), &seen);
        break;
    case kCmdContentServerUpdated_ID: {
        CmdContentServerUpdated* c = static_cast<CmdContentServerUpdated*>(aCommand);
        seen.mfHasSystemUpdateID = c->mfHasSystemUpdateID != 0;
        seen.mSystemUpdateID = c->mSystemUpdateID;
        seen.mText = c->mContainerUpdateIDs.c_str();
        seen.mfChanged = c->systemUpdateIDHasChanged();
        break;
    }
    case kCmdContentServerUpdating_ID:
        seen.mValue = static_cast<CmdContentServerUpdating*>(aCommand)->mUpdating;
        break;
    case kCmdContentServerMediaReceiverRegistrarUpdated_ID: {
        CmdContentServerMediaReceiverRegistrarUpdated* c =
            static_cast<CmdContentServerMediaReceiverRegistrarUpdated*>(aCommand);
        seen.mIDs4[0] = c->mAuthorizationGrantedUpdateID;
        seen.mIDs4[1] = c->mAuthorizationDeniedUpdateID;
        seen.mIDs4[2] = c->mValidationSucceededUpdateID;
        seen.mIDs4[3] = c->mValidationRevokedUpdateID;
        seen.mChanged4[0] = c->authorizationGrantedUpdateID();
        seen.mChanged4[1] = c->authorizationDeniedUpdateID();
        seen.mChanged4[2] = c->validationSucceededUpdateID();
        seen.mChanged4[3] = c->validationRevokedUpdateID();
        break;
    }
    case kCmdFreeFormQuery_ID: {
        CmdFreeFormQuery* c = static_cast<CmdFreeFormQuery*>(aCommand);
        seen.mText = c->mQueryResult.c_str();
        seen.mUpdateID = c->mUpdateID;
        break;
    }
    case kCmdGetSupportedDLNAUploadProfiles_ID:
        seen.mText = static_cast<CmdGetSupportedDLNAUploadProfiles*>(aCommand)->mSupportedUploadProfiles.c_str();
        break;
    case kCmdIsAuthorized_ID:
        // The cast to unsigned wraps a negative result modulo 2^32: -1 would be stored as
        // 4294967295.
        seen.mValue = (uint32_t) static_cast<CmdIsAuthorized*>(aCommand)->mResult;
        break;
    case kCmdIsValidated_ID:
        seen.mValue = (uint32_t) static_cast<CmdIsValidated*>(aCommand)->mResult;
        break;
    case kCmdXServiceManagerGetProperty_ID:
        seen.mText = static_cast<CmdXServiceManagerGetProperty*>(aCommand)->GetValue().c_str();
        break;
    default:
        break;
    }
    // The record goes in before the hook runs, so mOnCompletion can already find it through Last
    // or ByUniqueID. The push may move the vector's storage, which ends the life of pointers those
    // two returned earlier.
    self->mSeen.push_back(seen);
    if (self->mOnCompletion)
        self->mOnCompletion(aCommand);
}

bool ServerStack::Pump(const std::function<bool()>& aDone, int aTimeoutMs)
{
    return PumpStack(*mStack, aDone, aTimeoutMs);
}

void ServerStack::Add(const std::string& aUDN, const std::string& aLocation)
{
    // The device type is fixed to MediaServer:1. The outcome is not returned; it appears in mSeen
    // as an added or removed record, so pump for one of those before calling Server.
    mStack->addDevice(aUDN.c_str(), aLocation.c_str(), "urn:schemas-upnp-org:device:MediaServer:1");
}

UPnPContentServer* ServerStack::Server(const std::string& aUDN)
{
    // The lookup asks for the content-server kind, which is what justifies the downcast. A null
    // result stays null through the cast.
    return static_cast<UPnPContentServer*>(mStack->getDeviceByUDN(aUDN.c_str(), kUPnPDevice_ContentServer, false));
}

size_t ServerStack::Count(unsigned long aCommandID) const
{
    return CountSeen(mSeen, aCommandID);
}

const ServerSeen* ServerStack::Last(unsigned long aCommandID) const
{
    // Searches from the newest record back, so with several records of one ID the latest wins. The
    // pointer refers into mSeen and holds only until the next completion is recorded.
    for (auto it = mSeen.rbegin(); it != mSeen.rend(); ++it) {
        if (it->mCommandID == aCommandID)
            return &*it;
    }
    return nullptr;
}

const ServerSeen* ServerStack::ByUniqueID(unsigned long aUniqueID) const
{
    // Also newest first: if a unique ID was completed more than once, the last completion is
    // returned.
    for (auto it = mSeen.rbegin(); it != mSeen.rend(); ++it) {
        if (it->mUniqueID == aUniqueID)
            return &*it;
    }
    return nullptr;
}
