#ifndef UPNP_CONTROLPOINT_STACK_GENERICCP_DEVICEINFO_H
#define UPNP_CONTROLPOINT_STACK_GENERICCP_DEVICEINFO_H

// Service-information probes: a device kind's glue runs them one after another
// on a new device before announcing it. Event-loop thread only; no lock.

#include <cstdint>

struct UPnPDevice;

// The fixed head of every probe record; the probe's own state follows it.
struct UPnPServiceInfo {
    const char* mName;                               // never null
    void (*mFree)(UPnPServiceInfo* aInfo);           // frees the record
    void (*mStart)(UPnPDevice* aDevice);             // starts the probe's chain
};

typedef void (*UPnPDeviceInfo_EndCallback)(UPnPDevice* aDevice, int aError);

struct UPnPDeviceInfo {
    UPnPDevice* mDevice;                 // no reference held
    void* mProbes;                       // probe records in the order added
    UPnPDeviceInfo_EndCallback mEnd;
    uint32_t mNext;                      // index of the next probe to start
};

UPnPDeviceInfo* UPnPDeviceInfo_New(UPnPDevice* aDevice, UPnPDeviceInfo_EndCallback aEnd);
// Calls every probe's free hook in the order added; null accepted.
void UPnPDeviceInfo_Delete(UPnPDeviceInfo* aInfo);
// Takes ownership of the record.
void UPnPDeviceInfo_AddServiceInfo(UPnPDeviceInfo* aInfo, UPnPServiceInfo* aServiceInfo);
// The first record of that name; a missing name asserts "Cannot find UPnP service".
UPnPServiceInfo* UPnPDeviceInfo_GetServiceInfo(UPnPDeviceInfo* aInfo, const char* aName);
// Starts the next probe, or calls the end callback with 0 when there is none.
void UPnPDeviceInfo_StartDiscovery(UPnPDeviceInfo* aInfo);
// A probe is done. An error from 1 to 299 or below 0 ends the run at once;
// otherwise the next probe starts, or the end callback gets this error.
void UPnPDeviceInfo_EndOfDiscovery(UPnPDevice* aDevice, int aError);

#endif
