#ifndef UPNP_CONTROLPOINT_STACK_DEVICE_H
#define UPNP_CONTROLPOINT_STACK_DEVICE_H

#include "platform/zoLog/zoExport.h"

#include <atomic>
#include <cstdint>

#include "platform/zo/zoCString.h"
#include "platform/zo/zoPackedData.h"

class UPnPStack;
class UPnPCommand;

// Device kinds.
enum {
    kUPnPDevice_Renderer = 1,
    kUPnPDevice_ContentServer = 2,
    kUPnPDevice_InternetGateway = 3,
    kUPnPDevice_RUIServer = 4,
    kUPnPDevice_Printer = 5
};

// The host's view of one discovered device. Created on the host's thread and
// handed to UPnPStack::addDevice; deleted by the stack (UPnPStack::deviceRemoved)
// when its release completes or the stack stops.
//
// The engine handle is the engine's device record (opaque here); commands
// built on the device copy it. The stack clears it when the object no longer
// stands for a live engine record. The handle, the remove-in-progress flag and
// the last-seen time may be read on any thread.
//
// Virtual operations are inline (see UPnPCommand).
class ONDEX_API UPnPDeviceBase {
public:
    // Copies the texts; takes ownership of aIconData (may be NULL). Flags 0,
    // IPv4 address from the location URL's host, last seen now.
    UPnPDeviceBase(UPnPStack* aStack, int aKind, void* aEngineHandle, const zoCString& aUDN,
                   const zoCString& aFriendlyName, const zoCString& aLocationURL,
                   zoPackedData_t* aIconData = nullptr);

    UPnPDeviceBase(const UPnPDeviceBase&) = delete;
    UPnPDeviceBase& operator=(const UPnPDeviceBase&) = delete;

    // Build the kind's subscribe (unsubscribe) command, which performs
    // itself, and return it.
    virtual UPnPCommand* SubscribeToEvents() = 0;
    virtual UPnPCommand* UnSubscribeToEvents() = 0;
    // Frees the icon data.
    virtual ~UPnPDeviceBase() { FreeOwned(); }
    // Host's thread, just before the stack deletes the object.
    virtual void removed() {}

    UPnPStack* getStack() const { return mStack; }
    int getDeviceType() const { return mKind; }
    // "Renderer", "ContentServer", "IGD", "RUIServer", "Printer" or "Unknown".
    const char* GetDeviceTypeName() const;
    static const char* GetDeviceTypeName(int aKind);

    void* getEngineHandle() const { return mEngineHandle.load(); }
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
    int32_t mKind;
    std::atomic<uint8_t> mfRemoveInProgress;
    zoPackedData_t* mIconData;
    uint32_t mIPAddress;
    std::atomic<uint64_t> mLastSeen;

private:
    void FreeOwned();
};

#endif
