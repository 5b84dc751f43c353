// Feeds LastChange documents into the AVTransport and RenderingControl event
// handlers of a renderer with one connection (IDs 0, three channels): every
// InstanceID part is applied to the connection; no state-change command can
// be made here, so the changes stay in the connection.
#include "UPnP/ControlPoint/AVTransport/Ondex_AVTransport.h"
#include "UPnP/ControlPoint/ConnectionManager/Ondex_ConnectionManager_Renderer.h"
#include "UPnP/ControlPoint/RenderingControl/Ondex_RenderingControl.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/GenericCP_DeviceInfo.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

const char* const kChannels[] = {"Master", "LF", "RF"};

struct Renderer {
    GenericCP_CP mCP;
    UPnPDevice mDevice;
    UPnPService mService;
    OndexContext* mContext;
    MediaRendererConnection* mConnection;
};

Renderer* Setup()
{
    static Renderer* renderer = [] {
        zoLog_SetLevel(0);
        Renderer* r = static_cast<Renderer*>(zoMallocZeroed(sizeof(Renderer)));
        r->mContext = new OndexContext(nullptr, nullptr, nullptr, nullptr);
        r->mCP.mOwner1 = r->mContext;
        r->mDevice.mCP = &r->mCP;
        r->mDevice._mMagicNumber = kGenericCP_DeviceMagic;
        r->mService.mDevice = &r->mDevice;
        r->mDevice.mServiceInfo = UPnPDeviceInfo_New(&r->mDevice, nullptr);
        UPnPDeviceInfo_AddServiceInfo(r->mDevice.mServiceInfo, UPnPConnectionManagerInfo_Renderer_New());
        MediaRendererConnection* c = Ondex_ConnectionManager_NewConnection(&r->mDevice);
        c->mChannelCount = 3;
        c->mChannels = static_cast<const char**>(zoMallocZeroed(sizeof(const char*) * 3));
        c->mVolumes = static_cast<uint16_t*>(zoMallocZeroed(sizeof(uint16_t) * 3));
        c->mMutes = static_cast<uint32_t*>(zoMallocZeroed(sizeof(uint32_t) * 3));
        for (int i = 0; i < 3; ++i)
            c->mChannels[i] = kChannels[i];
        Ondex_ConnectionManager_GetRendererInfo(&r->mDevice)->mFirstConnection = c;
        r->mConnection = c;
        return r;
    }();
    return renderer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    Renderer* r = Setup();
    std::string value(reinterpret_cast<const char*>(aData), aSize);
    value.resize(strlen(value.c_str()));   // the engine hands over a C text
    Ondex_EventCB_AVTransport_LastChange(&r->mService, value.c_str());
    Ondex_EventCB_RenderingControl_LastChange(&r->mService, value.c_str());
    return 0;
}
