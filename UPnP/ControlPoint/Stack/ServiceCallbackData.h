#ifndef UPNP_CONTROLPOINT_STACK_SERVICECALLBACKDATA_H
#define UPNP_CONTROLPOINT_STACK_SERVICECALLBACKDATA_H

#include "platform/zoLog/zoExport.h"

#include <cstdint>

class UPnPCommand;
class OndexContext;
struct UPnPDevice;

// User data of one SOAP action or subscription: keeps the command's unique ID
// and command ID, never the pointer, and completes the command at most once.
// A command that is gone when the answer comes is never touched.
class ONDEX_API UPnPServiceCallbackData {
public:
    // The context is that of the device's control point.
    UPnPServiceCallbackData(UPnPDevice* aDevice, UPnPCommand* aCommand);
    // A record whose command was looked up must have been completed.
    ~UPnPServiceCallbackData();

    UPnPServiceCallbackData(const UPnPServiceCallbackData&) = delete;
    UPnPServiceCallbackData& operator=(const UPnPServiceCallbackData&) = delete;

    // Looks the command up (at most once, before any completion). Found: the
    // command-list lock is held until SetCompleted or
    // OndexContext::UnlockCommandList. NULL: no lock held.
    UPnPCommand* GetCommand();
    // Completes the command once (looking it up first when needed) and gives
    // the lock back; true when the command was found and completed.
    bool SetCompleted(int aError);

    unsigned long GetUniqueID() const { return mUniqueID; }
    UPnPDevice* GetDevice() const { return mDevice; }

    uint32_t _mMagicNumber;

private:
    uint32_t mUniqueID;
    uint32_t mCommandID;
    uint8_t mfCompleted;
    UPnPCommand* mCommand;
    OndexContext* mUPnPContext;
    UPnPDevice* mDevice;
};

#endif
