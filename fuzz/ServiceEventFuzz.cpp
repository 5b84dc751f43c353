// Feeds arbitrary bytes as the values of evented variables that the AV layers
// read by themselves: a renderer's CurrentConnectionIDs (new IDs are queried
// on a device without a ConnectionManager service, so each query fails at
// once), a remote-UI server's UIListingUpdate and the four registrar update
// IDs. The first byte picks the variable; the rest is its value.
#include "FuzzDevice.h"
#include "UPnP/ControlPoint/RemoteUIServer/Ondex_RUIServer.h"
#include "UPnP/ControlPoint/X_MS_MediaReceiverRegistrar/Ondex_X_MS_MediaReceiverRegistrar.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

typedef void (*Handler)(UPnPService* aService, const char* aValue);

const Handler kHandlers[] = {
    &Ondex_EventCB_ConnectionManager_CurrentConnectionIDs_Renderer,
    &Ondex_RemoteUIServer_CB_Event_UIListingUpdate,
    &Ondex_EventCB_X_MS_MediaReceiverRegistrar_AuthorizationGrantedUpdateID,
    &Ondex_EventCB_X_MS_MediaReceiverRegistrar_AuthorizationDeniedUpdateID,
    &Ondex_EventCB_X_MS_MediaReceiverRegistrar_ValidationSucceededUpdateID,
    &Ondex_EventCB_X_MS_MediaReceiverRegistrar_ValidationRevokedUpdateID,
};
const size_t kHandlerCount = sizeof kHandlers / sizeof kHandlers[0];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    FuzzDevice* device = FuzzDevice_Get();
    if (aSize == 0 || aSize > (1u << 20))
        return 0;
    std::string value(reinterpret_cast<const char*>(aData) + 1, aSize - 1);
    value.resize(strlen(value.c_str()));
    kHandlers[aData[0] % kHandlerCount](&device->mService, value.c_str());
    // The connection the device was found with stays; it is never one an
    // event names.
    MediaRendererConnection* first = Ondex_ConnectionManager_GetFirstConnection(&device->mDevice);
    if (first == nullptr || first->mConnectionID != 0 || first->mNext != nullptr)
        __builtin_trap();
    return 0;
}
