#ifndef UPNP_CONTROLPOINT_STACK_DEVICE_H
#define UPNP_CONTROLPOINT_STACK_DEVICE_H

#include "platform/zoLog/zoExport.h"

#include <atomic>
#include <cstdint>

#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "platform/UPnPUtil/UPnPGroup.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoPackedData.h"
#include "platform/zoLog/zoExport.h"

class UPnPStack;
class CmdDeviceAdded;
struct UPnPDevice;

// Device kinds.
enum {
    kUPnPDevice_Renderer = 1,
    kUPnPDevice_ContentServer = 2,
    kUPnPDevice_InternetGateway = 3,
    kUPnPDevice_RUIServer = 4,
    kUPnPDevice_Printer = 5
};

// The host's view of one discovered device: a copy of its description texts,
// the engine's handle, its kind, its subscription state, its address, when it
// was last seen and its renderer-group records. Made on the host's thread
// when the kind's added command completes (CmdDeviceAdded::NewDevice) and
// deleted by the stack (UPnPStack::deviceRemoved) when its release completes
// or the stack stops.
//
// The engine handle is the engine's device record (opaque here); commands
// built on the device copy it. It is cleared when the object no longer
// stands for a live engine record: when its release is performed (which may
// free the record) or the stack detaches its devices. Without it the service
// queries answer false and commands made on the device complete with -7. The
// former handle stays for the look-up of the removed and release commands
// still on their way. The handle, the remove-in-progress flag and the
// last-seen time may be read on any thread.
//
// Virtual operations are inline (see UPnPCommand).
class ONDEX_API UPnPDeviceBase {
public:
    // Copies the seventeen texts of the added command; takes ownership of
    // aIconData (may be NULL). Flags 0, no group records, IPv4 address from
    // the location URL's host, last seen now.
    UPnPDeviceBase(UPnPStack* aStack, int aKind, void* aEngineHandle, const CmdDeviceAdded* aAdded,
                   zoPackedData_t* aIconData);

    UPnPDeviceBase(const UPnPDeviceBase&) = delete;
    UPnPDeviceBase& operator=(const UPnPDeviceBase&) = delete;

    // Build the kind's subscribe (unsubscribe) command, which performs
    // itself, and return it.
    virtual UPnPCommand* SubscribeToEvents() = 0;
    virtual UPnPCommand* UnSubscribeToEvents() = 0;
    // Frees the icon data and the group records.
    virtual ~UPnPDeviceBase() { FreeOwned(); }
    // Host's thread, just before the stack deletes the object.
    virtual void removed() {}

    UPnPStack* getStack() const { return mStack; }
    int getDeviceType() const { return mKind; }
    // "Renderer", "ContentServer", "IGD", "RUIServer", "Printer" or "Unknown".
    const char* GetDeviceTypeName() const;
    static const char* GetDeviceTypeName(int aKind);

    void* getEngineHandle() const { return mEngineHandle.load(); }
    // The handle the object had before the stack cleared it (the current one
    // while it is set).
    void* getFormerEngineHandle() const { return mFormerEngineHandle.load(); }
    // The object no longer refers to an engine record (the stack's removal).
    void clearEngineHandle() { mEngineHandle.store(nullptr); }

    bool IsRemoveInProgress() const { return mfRemoveInProgress.load() != 0; }
    // Never cleared once set.
    void setRemoveInProgress() { mfRemoveInProgress.store(1); }

    // Host address of the location URL, as zoURI_GetHostIP gives it.
    uint32_t GetIPAddress() const { return mIPAddress; }
    // The location URL's host is one of this machine's addresses.
    bool isOnLocalHost() const;

    // The friendly name, or the UDN when the friendly name is empty.
    zoCString toString() const;

    // The engine offers a service of the type (equal up to the version, at
    // least the version asked).
    bool supportService(const zoCString& aType) const;
    // That service's SCPD lists the action / the state variable.
    bool supportAction(const zoCString& aType, const zoCString& anAction) const;
    bool supportStateVariable(const zoCString& aType, const zoCString& aVariable) const;
    // The DLNA capabilities (document types), read as a comma-separated list,
    // contain the name.
    bool supportCapability(const zoCString& aName) const;
    bool supportDeviceInterop(const zoCString& aName) const;
    // The URL of the engine's preferred icon (preferences: 1 png, else 2
    // jpeg; 4 small, else 8 large) with the location URL as base; its size in
    // the outs (when given). Empty without icons.
    zoCString GetDeviceIconURL(unsigned long aPreferences, unsigned long* aWidth, unsigned long* aHeight) const;
    // The device type's name part ends with "-group".
    bool IsInGroup() const;
    // The name of the first device-matching rule the device satisfies; empty
    // without a "Stack" module or when no rule holds.
    zoCString GetMatchingID() const;

    const UPnPGroupCapabilities* GetGroupCapabilities() const { return mGroupCapabilities; }
    const UPnPGroupInfo* GetGroupInfo() const { return mGroupInfo; }
    // Takes both records over (either may be NULL), deleting those held.
    void setGroupRecords(UPnPGroupCapabilities* aCapabilities, UPnPGroupInfo* anInfo);

    void UpdateLastSeenSSDPAlive();
    // Milliseconds since last seen; 0xFFFFFFFF when the difference does not
    // fit in 32 bits (also when the clock went back).
    unsigned long GetDelaySinceLastSeen() const;

    // Description texts.
    zoCString mFriendlyName;
    zoCString mDLNACapabilities;   // X_DLNACAP values, comma-separated
    zoCString mDLNADocuments;      // X_DLNADOC values, comma-separated
    zoCString mUDN;                // without "uuid:"
    zoCString mLocationURL;
    zoCString mLocalInterface;     // dotted IPv4 of the local address the device was reached on
    zoCString mManufacturerURL;
    zoCString mManufacturer;
    zoCString mSerialNumber;
    zoCString mModelName;
    zoCString mModelDescription;
    zoCString mModelNumber;
    zoCString mModelURL;
    zoCString mUPC;
    zoCString mServer;             // SERVER header of the description answer
    zoCString mPresentationURL;
    zoCString mDeviceType;         // a URN

    // Event subscription state; host's thread.
    uint8_t mfSubscribed;
    uint8_t mfSubscribing;
    uint8_t mfUnsubscribing;

protected:
    UPnPStack* mStack;
    std::atomic<void*> mEngineHandle;
    std::atomic<void*> mFormerEngineHandle;
    int32_t mKind;
    std::atomic<uint8_t> mfRemoveInProgress;
    zoPackedData_t* mIconData;
    uint32_t mIPAddress;
    std::atomic<uint64_t> mLastSeen;
    UPnPGroupCapabilities* mGroupCapabilities;
    UPnPGroupInfo* mGroupInfo;

private:
    void FreeOwned();
};

// ---- Life-cycle commands ----

// A device kind's glue reports a new device. Made by the kind's module in
// NewCommand (the glue asks OndexContext::GetNewCommand), filled by the glue
// under the command-list lock and completed with
// OndexContext::SetCommandCompleted(device, command, 0, true). Its completion
// (host's thread) makes the device object through NewDevice and lists it.
class ONDEX_API CmdDeviceAdded : public UPnPCommand {
public:
    // Texts empty, no icon data, no group records; pushes itself.
    CmdDeviceAdded(UPnPStack* aStack, void* anEngineHandle, unsigned long aCommandID);
    // Frees what no device took: icon data and group records.
    ~CmdDeviceAdded() override;

    // Error 0: the device object, which takes the icon data and the group
    // records, joins the stack's list. Otherwise no device is made.
    void completed() override;
    // The kind's device class, made from this command and the icon data.
    virtual UPnPDeviceBase* NewDevice(zoPackedData_t* anIconData) = 0;

    // The flat icon record (may be NULL) becomes the command's; the caller
    // forgets its pointer. Asserts that no icon data was set before.
    void SetIconData(char* aFlatData);

    zoCString mFriendlyName;
    zoCString mLocationURL;
    zoCString mManufacturerURL;
    zoCString mManufacturer;
    zoCString mSerialNumber;
    zoCString mModelName;
    zoCString mModelDescription;
    zoCString mModelNumber;
    zoCString mModelURL;
    zoCString mUPC;
    zoCString mUDN;
    zoCString mDLNACapabilities;
    zoCString mDLNADocuments;
    zoCString mLocalInterface;
    zoCString mServer;
    zoCString mPresentationURL;
    zoCString mDeviceType;
    zoPackedData_t* mIconDataInternal;
    UPnPGroupCapabilities* mGroupCapabilities;
    UPnPGroupInfo* mGroupInfo;

    // The seventeen texts, the icon data (a copy) and the group records (taken
    // over from the record, which keeps none) from an engine device record.
    void FillFromEngineDevice(UPnPDevice* aDevice);

protected:
    struct NoHandOver {};
    // A record that never reaches the stack: for device objects made outside
    // the engine (tests, hosts with devices of their own). aUniqueID 0 takes
    // a fresh one.
    CmdDeviceAdded(UPnPStack* aStack, void* anEngineHandle, unsigned long aCommandID, unsigned long aUniqueID,
                   NoHandOver);
};

// A device kind's glue reports a device that went. Made and completed like
// the added command. Its completion marks the device object as being
// removed; once handled it issues the release of the engine's reference.
class ONDEX_API CmdDeviceRemoved : public UPnPCommand {
public:
    CmdDeviceRemoved(UPnPStack* aStack, void* anEngineHandle, unsigned long aCommandID, int aKind,
                     unsigned long aReleaseID);

    void completed() override;
    void handled() override;

    // 1 when the event loop was not being destroyed; the release's force flag.
    uint8_t mfRunning;
    UPnPDeviceBase* mDevice;
    uint32_t mRemovalReason;
    int32_t mKind;
    uint32_t mReleaseID;
};

// Drops the engine's reference of a device (the module framework performs it
// from the release flag of its ID) and, once completed, removes and deletes
// the device object.
class ONDEX_API CmdDeviceRelease : public UPnPCommand {
public:
    // On the device, with the engine handle the removal reported; performs
    // itself, also while the device's removal is in progress.
    CmdDeviceRelease(UPnPDeviceBase* aDevice, void* anEngineHandle, unsigned long aReleaseID, bool aForce);
    // For an engine handle without device object.
    CmdDeviceRelease(UPnPStack* aStack, void* anEngineHandle, int aKind, unsigned long aReleaseID, bool aForce);

    void completed() override;

    int32_t mKind;
};

// The stack owns discovery: a device the engine found, with its texts and a
// copy of its icon data. Made by the stack module, pushed, completed by the
// glue.
class ONDEX_API CmdDeviceFound : public UPnPCommand {
public:
    CmdDeviceFound(UPnPStack* aStack, UPnPDevice* anEngineDevice);
    ~CmdDeviceFound() override;

    // Keeps a copy of the flat icon record (may be NULL).
    void SetIconData(const char* aFlatData);

    zoCString mFriendlyName;
    zoCString mLocationURL;
    zoCString mManufacturerURL;
    zoCString mManufacturer;
    zoCString mSerialNumber;
    zoCString mModelName;
    zoCString mModelDescription;
    zoCString mModelNumber;
    zoCString mModelURL;
    zoCString mUPC;
    zoCString mUDN;
    zoCString mLocalInterface;
    zoCString mServer;
    zoCString mPresentationURL;
    zoCString mDeviceType;
    zoPackedData_t* mIconDataInternal;
};

// The stack owns discovery: a device the engine lost.
class ONDEX_API CmdDeviceLost : public UPnPCommand {
public:
    CmdDeviceLost(UPnPStack* aStack, UPnPDevice* anEngineDevice);

    zoCString mFriendlyName;
    zoCString mLocationURL;
    zoCString mUDN;
    zoCString mDeviceType;
    uint32_t mRemovalReason;
};

// ---- Subscription commands ----

// Subscribes to every service of a device at once; the kind's command derives
// from it and its module opens a subscription set. Performed only when the
// device is idle (neither subscribed nor subscribing nor unsubscribing);
// otherwise completed at once, waking the host: -15 while a subscription
// runs, -16 while an unsubscription runs, 0 when already subscribed.
class ONDEX_API CmdDeviceSubscribe : public UPnPCommand {
public:
    CmdDeviceSubscribe(UPnPDeviceBase* aDevice, unsigned long aCommandID, int aKind);

    // The command that set the subscribing flag clears it; subscribed on 0.
    void completed() override;

    int32_t mKind;
    uint8_t mfStarted;  // this command set the device's subscribing flag
};

// The mirror: performed only when subscribed and idle; otherwise -15 while an
// unsubscription runs, -17 while a subscription runs, 0 when not subscribed.
class ONDEX_API CmdDeviceUnSubscribe : public UPnPCommand {
public:
    CmdDeviceUnSubscribe(UPnPDeviceBase* aDevice, unsigned long aCommandID, int aKind);

    void completed() override;

    int32_t mKind;
    uint8_t mfStarted;
};

#endif
