#ifndef FUZZ_FUZZDEVICE_H
#define FUZZ_FUZZDEVICE_H

// One engine device record with a service, as event handlers see them: a
// control point whose context makes no command (handlers parse and stop
// there), a probe set with a renderer's ConnectionManager record and one
// connection 0. Made once per fuzz process.

#include "UPnP/ControlPoint/ConnectionManager/Ondex_ConnectionManager_Renderer.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/GenericCP_DeviceInfo.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

struct FuzzDevice {
    GenericCP_CP mCP;
    UPnPDevice mDevice;
    UPnPService mService;
    OndexContext* mContext;
};

inline FuzzDevice* FuzzDevice_Get()
{
    static FuzzDevice* device = [] {
        zoLog_SetLevel(0);
        FuzzDevice* d = static_cast<FuzzDevice*>(zoMallocZeroed(sizeof(FuzzDevice)));
        d->mContext = new OndexContext(nullptr, nullptr, nullptr, nullptr);
        d->mCP.mOwner1 = d->mContext;
        d->mDevice.mCP = &d->mCP;
        d->mDevice._mMagicNumber = kGenericCP_DeviceMagic;
        d->mDevice.mFriendlyName = zoStrdup("Fuzz");
        d->mDevice.mUDN = zoStrdup("fuzz-device");
        d->mService.mDevice = &d->mDevice;
        d->mDevice.mServiceInfo = UPnPDeviceInfo_New(&d->mDevice, nullptr);
        UPnPDeviceInfo_AddServiceInfo(d->mDevice.mServiceInfo, UPnPConnectionManagerInfo_Renderer_New());
        Ondex_ConnectionManager_GetRendererInfo(&d->mDevice)->mFirstConnection =
            Ondex_ConnectionManager_NewConnection(&d->mDevice);
        return d;
    }();
    return device;
}

#endif
