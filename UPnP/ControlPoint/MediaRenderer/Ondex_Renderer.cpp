#include "UPnP/ControlPoint/MediaRenderer/Ondex_Renderer.h"

const char* const kOndex_DMR_DeviceType = "urn:schemas-upnp-org:device:MediaRenderer:1";
const char* const kOndex_DMR_GroupDeviceType = "urn:schemas-zolt-com:device:MediaRenderer-group:1";

Ondex_DMR_ChainObject* Ondex_DMR_GetChainObject(UPnPDevice* aDevice)
{
    if (aDevice == nullptr || aDevice->mCP == nullptr)
        return nullptr;
    return static_cast<Ondex_DMR_ChainObject*>(aDevice->mCP->mUpperLayerObject);
}
