/*
 * Keeps the host's object for a discovered device and the commands that create, release and
 * subscribe it. An added command gathers texts, icon data and group records from the engine's
 * record, and its completion hands them to a new device object. A removed command finds and marks
 * that object, and once handled issues a release, whose completion gives the object to the stack's
 * deviceRemoved. The subscribe and unsubscribe commands share three flags on the device, so that a
 * new one is performed only while no other is running.
 */
#include "UPnP/ControlPoint/Stack/Device.h"

#include <cstring>

#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/ControlPoint/Stack/StackControlPointModule.h"
#include "platform/zo/zoCStringParser.h"
#include "platform/zo/zoTime.h"
#include "platform/zo/zoURI.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoDebug.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"
#include "platform/zoOS/zoSocket.h"

enum { kLogModule = 5 };

namespace {

// Engine texts may be null; mapping them to an empty string lets each one be assigned to a
// zoCString without its own test.
const char* Text(const char* aText)
{
    return aText != nullptr ? aText : "";
}

} // namespace

// ---- UPnPDeviceBase ----

UPnPDeviceBase::UPnPDeviceBase(UPnPStack* aStack, int aKind, void* aEngineHandle, const CmdDeviceAdded* aAdded,
                               zoPackedData_t* aIconData)
    : mfSubscribed(0),
      mfSubscribing(0),
      mfUnsubscribing(0),
      mStack(aStack),
      mEngineHandle(aEngineHandle),
      mFormerEngineHandle(aEngineHandle),
      mKind((int32_t)aKind),
      mfRemoveInProgress(0),
      mIconData(aIconData),
      mIPAddress(0),
      mLastSeen(zoTime_GetLocalTimeMS()),
      mGroupCapabilities(nullptr),
      mGroupInfo(nullptr)
{
    // Without an added command the texts stay as default-constructed.
    if (aAdded != nullptr) {
        mFriendlyName = aAdded->mFriendlyName;
        mDLNACapabilities = aAdded->mDLNACapabilities;
        mDLNADocuments = aAdded->mDLNADocuments;
        mUDN = aAdded->mUDN;
        mLocationURL = aAdded->mLocationURL;
        mLocalInterface = aAdded->mLocalInterface;
        mManufacturerURL = aAdded->mManufacturerURL;
        mManufacturer = aAdded->mManufacturer;
        mSerialNumber = aAdded->mSerialNumber;
        mModelName = aAdded->mModelName;
        mModelDescription = aAdded->mModelDescription;
        mModelNumber = aAdded->mModelNumber;
        mModelURL = aAdded->mModelURL;
        mUPC = aAdded->mUPC;
        mServer = aAdded->mServer;
        mPresentationURL = aAdded->mPresentationURL;
        mDeviceType = aAdded->mDeviceType;
    }
    // Must follow the copying above, since it parses the copied mLocationURL. When the URL does
    // not parse, mIPAddress keeps its initial 0.
    zoURI* uri = zoURI_NewFromStr(mLocationURL.c_str());
    if (uri != nullptr) {
        mIPAddress = zoURI_GetHostIP(uri);
        zoURI_Delete(uri);
    }
}

// The pointers are set to null after freeing, so a second call finds nothing left to free. All
// three may already be null when this runs, as a device need not have icons or group records.
void UPnPDeviceBase::FreeOwned()
{
    zoPackedData_Free(mIconData);
    mIconData = nullptr;
    UPnPGroupCapabilities_Delete(mGroupCapabilities);
    mGroupCapabilities = nullptr;
    UPnPGroupInfo_Delete(mGroupInfo);
    mGroupInfo = nullptr;
}

const char* UPnPDeviceBase::GetDeviceTypeName(int aKind)
{
    switch (aKind) {
    case kUPnPDevice_Renderer:
        return "Renderer";
    case kUPnPDevice_ContentServer:
        return "ContentServer";
    case kUPnPDevice_InternetGateway:
        return "IGD";
    case kUPnPDevice_RUIServer:
        return "RUIServer";
    case kUPnPDevice_Printer:
        return "Printer";
    default:
        return "Unknown";
    }
}

const char* UPnPDeviceBase::GetDeviceTypeName() const
{
    return GetDeviceTypeName(mKind);
}

// Parses the location URL afresh on each call. The host text comes from the URI object, so the
// address test is finished before that object is deleted. A URL that does not parse, or one with
// no host, counts as not local.
bool UPnPDeviceBase::isOnLocalHost() const
{
    zoURI* uri = zoURI_NewFromStr(mLocationURL.c_str());
    if (uri == nullptr)
        return false;
    const char* host = zoURI_GetHostName(uri);
    bool local = host != nullptr && host[0] != '\0' && zoSocketIsLocalIPAddress(host) != 0;
    zoURI_Delete(uri);
    return local;
}

zoCString UPnPDeviceBase::toString() const
{
    return mFriendlyName.IsEmpty() ? mUDN : mFriendlyName;
}

bool UPnPDeviceBase::supportService(const zoCString& aType) const
{
    // The handle is loaded once into a local, so the null test and the look-up work on the same
    // value even when another thread clears it in between.
    UPnPDevice* device = static_cast<UPnPDevice*>(getEngineHandle());
    return device != nullptr && GenericCP_GetService(device, aType.c_str()) != nullptr;
}

bool UPnPDeviceBase::supportAction(const zoCString& aType, const zoCString& anAction) const
{
    UPnPDevice* device = static_cast<UPnPDevice*>(getEngineHandle());
    if (device == nullptr)
        return false;
    UPnPService* service = GenericCP_GetService(device, aType.c_str());
    return service != nullptr && GenericCP_HasAction(service, anAction.c_str()) != 0;
}

bool UPnPDeviceBase::supportStateVariable(const zoCString& aType, const zoCString& aVariable) const
{
    UPnPDevice* device = static_cast<UPnPDevice*>(getEngineHandle());
    if (device == nullptr)
        return false;
    UPnPService* service = GenericCP_GetService(device, aType.c_str());
    // Only a positive result counts as found; zero and negative results both answer false.
    return service != nullptr && GenericCP_HasStateVariable(service, aVariable.c_str()) > 0;
}

// This and supportDeviceInterop read the device's own copied texts, so unlike the three queries
// above they still answer after the engine handle has been cleared.
bool UPnPDeviceBase::supportCapability(const zoCString& aName) const
{
    return zoCStringParser_ListContains(mDLNACapabilities.c_str(), aName.c_str(), ',');
}

bool UPnPDeviceBase::supportDeviceInterop(const zoCString& aName) const
{
    return zoCStringParser_ListContains(mDLNADocuments.c_str(), aName.c_str(), ',');
}

zoCString UPnPDeviceBase::GetDeviceIconURL(unsigned long aPreferences, unsigned long* aWidth,
                                           unsigned long* aHeight) const
{
    uint32_t width = 0;
    uint32_t height = 0;
    zoCString url;
    if (mIconData != nullptr) {
        // Taking the data out empties the packed object it is taken from, so this is done on a
        // duplicate and mIconData stays usable for the next call. The emptied duplicate and the
        // flat buffer are then freed separately.
        zoPackedData_t* copy = zoPackedData_Duplicate(mIconData);
        char* flat = zoPackedData_TakeData(copy);
        zoPackedData_Free(copy);
        char* text = GenericCP_GetIconURL(flat, mLocationURL.c_str(), (uint32_t)aPreferences, &width, &height);
        if (text != nullptr)
            url = text;
        zoFree(text);
        zoFree(flat);
    }
    // The sizes are written even when no icon was found, in which case they are 0 unless
    // GenericCP_GetIconURL set them.
    if (aWidth != nullptr)
        *aWidth = width;
    if (aHeight != nullptr)
        *aHeight = height;
    return url;
}

bool UPnPDeviceBase::IsInGroup() const
{
    // "urn:domain:device:Name:version": the name part lies between the last
    // two colons.
    const char* type = mDeviceType.c_str();
    // For "urn:a:device:X-group:1" last stops at the colon before "1" and start walks back to the
    // "X", so the name part is the 7 characters "X-group".
    const char* last = strrchr(type, ':');
    if (last == nullptr)
        return false;
    const char* start = last;
    while (start > type && start[-1] != ':')
        --start;
    // Start gets back to the beginning of the text only when no colon precedes the last one, so
    // there is no name part to test.
    if (start == type)
        return false;
    static const char kSuffix[] = "-group";
    size_t length = (size_t)(last - start);
    // Sizeof counts the terminating zero, hence the 1 taken off: the suffix is 6 characters long.
    size_t suffix = sizeof(kSuffix) - 1;
    // The length test comes first so that last - suffix cannot reach back before the name part. A
    // name such as "group", with 5 characters, is rejected here.
    return length >= suffix && strncmp(last - suffix, kSuffix, suffix) == 0;
}

zoCString UPnPDeviceBase::GetMatchingID() const
{
    // The cast relies on the module registered under "Stack" being a UPnPStackControlPointModule.
    UPnPStackControlPointModule* module = static_cast<UPnPStackControlPointModule*>(mStack->GetModule("Stack"));
    if (module == nullptr)
        return zoCString();
    return module->GetDeviceMatchingRuleName(this);
}

void UPnPDeviceBase::setGroupRecords(UPnPGroupCapabilities* aCapabilities, UPnPGroupInfo* anInfo)
{
    // A record passed in again while already held must not be deleted, as it is stored again
    // below. Each of the two is compared on its own, so one can be replaced while the other is
    // kept.
    if (aCapabilities != mGroupCapabilities)
        UPnPGroupCapabilities_Delete(mGroupCapabilities);
    if (anInfo != mGroupInfo)
        UPnPGroupInfo_Delete(mGroupInfo);
    mGroupCapabilities = aCapabilities;
    mGroupInfo = anInfo;
}

void UPnPDeviceBase::UpdateLastSeenSSDPAlive()
{
    mLastSeen.store(zoTime_GetLocalTimeMS());
}

unsigned long UPnPDeviceBase::GetDelaySinceLastSeen() const
{
    uint64_t now = zoTime_GetLocalTimeMS();
    uint64_t seen = mLastSeen.load();
    // The order test comes first because the unsigned subtraction would wrap. With seen at 400, a
    // now of 1000 gives 600, while with seen at 1000 a now of 400 gives 0xFFFFFFFF.
    if (now < seen || now - seen > 0xFFFFFFFFull)
        return 0xFFFFFFFFul;
    return (unsigned long)(now - seen);
}

// ---- CmdDeviceAdded ----

CmdDeviceAdded::CmdDeviceAdded(UPnPStack* aStack, void* anEngineHandle, unsigned long aCommandID)
    : CmdDeviceAdded(aStack, anEngineHandle, aCommandID, 0, NoHandOver())
{
    // The delegated constructor has already set the owned pointers to null, so the command is
    // pushed only with its own members initialised. The protected constructor leaves this push
    // out.
    pushCommand();
}

CmdDeviceAdded::CmdDeviceAdded(UPnPStack* aStack, void* anEngineHandle, unsigned long aCommandID,
                               unsigned long aUniqueID, NoHandOver)
    : UPnPCommand(aStack, anEngineHandle, aCommandID, aUniqueID),
      mIconDataInternal(nullptr),
      mGroupCapabilities(nullptr),
      mGroupInfo(nullptr)
{
}

CmdDeviceAdded::~CmdDeviceAdded()
{
    // After a successful completed() these pointers are null, because the device object owns the
    // data. They still hold something when the command failed, never completed or produced no
    // device.
    zoPackedData_Free(mIconDataInternal);
    UPnPGroupCapabilities_Delete(mGroupCapabilities);
    UPnPGroupInfo_Delete(mGroupInfo);
}

void CmdDeviceAdded::SetIconData(char* aFlatData)
{
    // A second icon would overwrite the pointer and leak the first one.
    zoAssertText(mIconDataInternal == nullptr, "mIconDataInternal == NULL", __FILE__, __LINE__);
    if (aFlatData != nullptr)
        mIconDataInternal = zoPackedData_NewData(aFlatData);
}

// Needs a non-null record. Texts are copied, so they stay valid when the engine's record goes
// away.
void CmdDeviceAdded::FillFromEngineDevice(UPnPDevice* aDevice)
{
    mFriendlyName = Text(aDevice->mFriendlyName);
    mLocationURL = Text(aDevice->mLocationURL);
    mManufacturerURL = Text(aDevice->mManufacturerURL);
    mManufacturer = Text(aDevice->mManufacturer);
    mSerialNumber = Text(aDevice->mSerialNumber);
    mModelName = Text(aDevice->mModelName);
    mModelDescription = Text(aDevice->mModelDescription);
    mModelNumber = Text(aDevice->mModelNumber);
    mModelURL = Text(aDevice->mModelURL);
    mUPC = Text(aDevice->mUPC);
    mUDN = Text(aDevice->mUDN);
    mDLNACapabilities = Text(aDevice->mDLNACapabilities);
    mDLNADocuments = Text(aDevice->mDLNADocuments);
    mLocalInterface = Text(aDevice->mLocalInterfaceAddress);
    mServer = Text(aDevice->mServerText);
    mPresentationURL = Text(aDevice->mPresentationURL);
    mDeviceType = Text(aDevice->mDeviceType);
    // The icon data is duplicated, so the engine record keeps its own. Icon data given earlier
    // through SetIconData takes precedence and is not replaced.
    if (aDevice->mIconData != nullptr && mIconDataInternal == nullptr)
        mIconDataInternal = zoPackedData_NewDataDuplicate(static_cast<const char*>(aDevice->mIconData));
    // Group records are moved, not copied: clearing the pointer in the engine record leaves a
    // single owner. If the command already holds one, the engine record keeps its own.
    if (mGroupCapabilities == nullptr) {
        mGroupCapabilities = static_cast<UPnPGroupCapabilities*>(aDevice->mGroupCapabilities);
        aDevice->mGroupCapabilities = nullptr;
    }
    if (mGroupInfo == nullptr) {
        mGroupInfo = static_cast<UPnPGroupInfo*>(aDevice->mGroupInfo);
        aDevice->mGroupInfo = nullptr;
    }
}

void CmdDeviceAdded::completed()
{
    if (mError != kOndexStatus_OK) {
        zoDebug_Break("CmdDeviceAdded error");
        return;
    }
    // The command still owns the icon data during this call and gives it up only when a device
    // comes back. A NewDevice that returns null must therefore not free it, or the destructor
    // would free it again.
    UPnPDeviceBase* device = NewDevice(mIconDataInternal);
    if (device == nullptr) {
        // The kind made nothing: the records stay the command's.
        return;
    }
    // The device now holds this pointer; leaving it set would have both destructors free the same
    // data.
    mIconDataInternal = nullptr;
    device->setGroupRecords(mGroupCapabilities, mGroupInfo);
    mGroupCapabilities = nullptr;
    mGroupInfo = nullptr;
    // Listed last, so the device already has its group records when the stack gets it.
    addDevice(device);
}

// ---- CmdDeviceRemoved ----

CmdDeviceRemoved::CmdDeviceRemoved(UPnPStack* aStack, void* anEngineHandle, unsigned long aCommandID, int aKind,
                                   unsigned long aReleaseID)
    : UPnPCommand(aStack, anEngineHandle, aCommandID),
      mfRunning(0),
      mDevice(nullptr),
      mRemovalReason(0),
      mKind((int32_t)aKind),
      mReleaseID((uint32_t)aReleaseID)
{
    pushCommand();
}

void CmdDeviceRemoved::completed()
{
    // A device whose engine handle was already cleared may be missed by the first look-up, so the
    // stack's detached devices are tried next, by handle and kind.
    mDevice = getDevice(mKind);
    if (mDevice == nullptr)
        mDevice = mStack->getDetachedDevice(mDeviceHandle, mKind);
    if (mDevice == nullptr) {
        // Its added command failed (the device went meanwhile, for one): the
        // engine reference is still released once this is handled.
        zoLog(kzoLog_Error, kLogModule, "%s removed without device object (Ptr=%p)\n",
              UPnPDeviceBase::GetDeviceTypeName(mKind), mDeviceHandle);
        return;
    }
    // Set here, ahead of handled(), so the device already reports its removal before the release
    // is issued.
    mDevice->setRemoveInProgress();
    zoLog(kzoLog_Info, kLogModule, "%s removed '%s', '%s' (Ptr=%p)\n", mDevice->GetDeviceTypeName(),
          mDevice->mUDN.c_str(), mDevice->mFriendlyName.c_str(), mDeviceHandle);
}

// Relies on completed() having looked up mDevice, which selects the constructor. The new command's
// pointer is not kept, since both constructors perform the command themselves. The members are
// read before the base handled() is called.
void CmdDeviceRemoved::handled()
{
    if (mDevice != nullptr)
        new CmdDeviceRelease(mDevice, mDeviceHandle, mReleaseID, mfRunning != 0);
    else
        new CmdDeviceRelease(mStack, mDeviceHandle, mKind, mReleaseID, mfRunning != 0);
    UPnPCommand::handled();
}

// ---- CmdDeviceRelease ----

CmdDeviceRelease::CmdDeviceRelease(UPnPDeviceBase* aDevice, void* anEngineHandle, unsigned long aReleaseID,
                                   bool aForce)
    : UPnPCommand(aDevice->getStack(), anEngineHandle, aReleaseID), mKind((int32_t)aDevice->getDeviceType())
{
    // This is the command's own flag, not the device's. It is cleared because the release has to
    // be performed although the device is marked as being removed. It and the force flag must be
    // set before performCommand().
    mfRemoveInProgress = 0;
    mfForce = aForce ? 1 : 0;
    zoLog(kzoLog_Info, kLogModule, "Releasing %s '%s', '%s' (Ptr=%p)\n", aDevice->GetDeviceTypeName(),
          aDevice->mUDN.c_str(), aDevice->mFriendlyName.c_str(), anEngineHandle);
    // Performing may free the engine record: from here on the object answers
    // as a device without one, and this command finds it by its former handle.
    aDevice->setRemoveInProgress();
    aDevice->clearEngineHandle();
    performCommand();
}

CmdDeviceRelease::CmdDeviceRelease(UPnPStack* aStack, void* anEngineHandle, int aKind, unsigned long aReleaseID,
                                   bool aForce)
    : UPnPCommand(aStack, anEngineHandle, aReleaseID), mKind((int32_t)aKind)
{
    mfRemoveInProgress = 0;
    mfForce = aForce ? 1 : 0;
    zoLog(kzoLog_Info, kLogModule, "Releasing %s without device object (Ptr=%p)\n",
          UPnPDeviceBase::GetDeviceTypeName(aKind), anEngineHandle);
    // With no device object there is nothing to mark or clear, so the engine's reference is simply
    // released.
    performCommand();
}

void CmdDeviceRelease::completed()
{
    // The constructor cleared the device's engine handle, so the object may only be found through
    // the second look-up. When neither finds one, as for a release issued without a device object,
    // there is nothing to remove. The command's mError is not consulted.
    UPnPDeviceBase* device = getDevice(mKind);
    if (device == nullptr)
        device = mStack->getDetachedDevice(mDeviceHandle, mKind);
    if (device == nullptr)
        return;
    // Logged before the removal, since deviceRemoved deletes the object whose texts are printed.
    zoLog(kzoLog_Info, kLogModule, "Released %s '%s', '%s' (Ptr=%p)\n", device->GetDeviceTypeName(),
          device->mUDN.c_str(), device->mFriendlyName.c_str(), mDeviceHandle);
    deviceRemoved(device);
}

// ---- CmdDeviceFound and CmdDeviceLost ----

CmdDeviceFound::CmdDeviceFound(UPnPStack* aStack, UPnPDevice* anEngineDevice)
    : UPnPCommand(aStack, anEngineDevice, kCmdDeviceFound_ID), mIconDataInternal(nullptr)
{
    // A null record leaves the texts and icon data empty, but the command is still pushed.
    if (anEngineDevice != nullptr) {
        mFriendlyName = Text(anEngineDevice->mFriendlyName);
        mLocationURL = Text(anEngineDevice->mLocationURL);
        mManufacturerURL = Text(anEngineDevice->mManufacturerURL);
        mManufacturer = Text(anEngineDevice->mManufacturer);
        mSerialNumber = Text(anEngineDevice->mSerialNumber);
        mModelName = Text(anEngineDevice->mModelName);
        mModelDescription = Text(anEngineDevice->mModelDescription);
        mModelNumber = Text(anEngineDevice->mModelNumber);
        mModelURL = Text(anEngineDevice->mModelURL);
        mUPC = Text(anEngineDevice->mUPC);
        mUDN = Text(anEngineDevice->mUDN);
        mLocalInterface = Text(anEngineDevice->mLocalInterfaceAddress);
        mServer = Text(anEngineDevice->mServerText);
        mPresentationURL = Text(anEngineDevice->mPresentationURL);
        mDeviceType = Text(anEngineDevice->mDeviceType);
        SetIconData(static_cast<const char*>(anEngineDevice->mIconData));
    }
    pushCommand();
}

CmdDeviceFound::~CmdDeviceFound()
{
    zoPackedData_Free(mIconDataInternal);
}

// Duplicates the data, unlike the added command's SetIconData, which takes the buffer over. The
// caller's buffer, here the engine record's, remains its own.
void CmdDeviceFound::SetIconData(const char* aFlatData)
{
    zoAssertText(mIconDataInternal == nullptr, "mIconDataInternal == NULL", __FILE__, __LINE__);
    if (aFlatData != nullptr)
        mIconDataInternal = zoPackedData_NewDataDuplicate(aFlatData);
}

CmdDeviceLost::CmdDeviceLost(UPnPStack* aStack, UPnPDevice* anEngineDevice)
    : UPnPCommand(aStack, anEngineDevice, kCmdDeviceLost_ID), mRemovalReason(0)
{
    // Copies only what identifies the device, plus the removal reason. With a null record the
    // reason stays 0.
    if (anEngineDevice != nullptr) {
        mFriendlyName = Text(anEngineDevice->mFriendlyName);
        mLocationURL = Text(anEngineDevice->mLocationURL);
        mUDN = Text(anEngineDevice->mUDN);
        mDeviceType = Text(anEngineDevice->mDeviceType);
        mRemovalReason = (uint32_t)anEngineDevice->mRemovalReason;
    }
    pushCommand();
}

// ---- Subscription commands ----

namespace {

// A subscription or unsubscription that is not performed: listed completed
// with its error, set directly, and signalled so that a waiting host wakes.
void Refuse(UPnPCommand* aCommand, int anError)
{
    // Error and completed flag are set before the push, so the command is already finished when it
    // enters the list. Without an Ondex context the signal is skipped.
    aCommand->mError = anError;
    aCommand->mfCompleted = 1;
    aCommand->pushCommand();
    OndexContext* context = aCommand->mStack->GetOndexContext();
    if (context != nullptr)
        context->SignalCommandCompleted(aCommand, false);
}

} // namespace

CmdDeviceSubscribe::CmdDeviceSubscribe(UPnPDeviceBase* aDevice, unsigned long aCommandID, int aKind)
    : UPnPCommand(aDevice, aCommandID, 0), mKind((int32_t)aKind), mfStarted(0)
{
    if (!aDevice->mfSubscribed && !aDevice->mfSubscribing && !aDevice->mfUnsubscribing) {
        // Set before performing, so that another subscribe or unsubscribe made from then on is
        // refused. mfStarted records that this command owns the flag and has to clear it.
        aDevice->mfSubscribing = 1;
        mfStarted = 1;
        performCommand();
        return;
    }
    // The running states are tested first: a device that is subscribed but now unsubscribing gets
    // UnsubscribeRunning, not OK. The last branch is reached only when the device is subscribed
    // and idle, so there is nothing to do.
    if (aDevice->mfSubscribing)
        Refuse(this, kOndexStatus_AlreadyRunning);
    else if (aDevice->mfUnsubscribing)
        Refuse(this, kOndexStatus_UnsubscribeRunning);
    else
        Refuse(this, kOndexStatus_OK);
}

void CmdDeviceSubscribe::completed()
{
    // A refused command did not set the subscribing flag. Clearing it here would make the device
    // look idle while another command's subscription is still running.
    if (!mfStarted)
        return;
    // The device is looked up again instead of being kept as a pointer, because it may have been
    // removed since the command was performed.
    UPnPDeviceBase* device = getDevice(mKind);
    if (device == nullptr)
        return;
    if (mError == kOndexStatus_OK)
        device->mfSubscribed = 1;
    // Cleared on failure too, or the device would refuse every later subscription. After a failure
    // mfSubscribed stays 0, so a new attempt is performed.
    device->mfSubscribing = 0;
}

CmdDeviceUnSubscribe::CmdDeviceUnSubscribe(UPnPDeviceBase* aDevice, unsigned long aCommandID, int aKind)
    : UPnPCommand(aDevice, aCommandID, 0), mKind((int32_t)aKind), mfStarted(0)
{
    if (aDevice->mfSubscribed && !aDevice->mfUnsubscribing && !aDevice->mfSubscribing) {
        aDevice->mfUnsubscribing = 1;
        mfStarted = 1;
        performCommand();
        return;
    }
    // Reached with mfSubscribed 0 or an operation running. A device still subscribing gets
    // SubscribeRunning, and one that is idle and not subscribed gets OK, as it already is in the
    // wanted state.
    if (aDevice->mfUnsubscribing)
        Refuse(this, kOndexStatus_AlreadyRunning);
    else if (aDevice->mfSubscribing)
        Refuse(this, kOndexStatus_SubscribeRunning);
    else
        Refuse(this, kOndexStatus_OK);
}

void CmdDeviceUnSubscribe::completed()
{
    if (!mfStarted)
        return;
    UPnPDeviceBase* device = getDevice(mKind);
    if (device == nullptr)
        return;
    // On failure the device stays subscribed, and with the unsubscribing flag cleared below the
    // unsubscription can be tried again.
    if (mError == kOndexStatus_OK)
        device->mfSubscribed = 0;
    device->mfUnsubscribing = 0;
}
