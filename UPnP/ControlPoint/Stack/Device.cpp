#include "UPnP/ControlPoint/Stack/Device.h"

#include "platform/zo/zoTime.h"
#include "platform/zo/zoURI.h"
#include "platform/zoOS/zoSocket.h"

UPnPDeviceBase::UPnPDeviceBase(UPnPStack* aStack, int aKind, void* aEngineHandle, const zoCString& aUDN,
                               const zoCString& aFriendlyName, const zoCString& aLocationURL,
                               zoPackedData_t* aIconData)
    : mFriendlyName(aFriendlyName),
      mUDN(aUDN),
      mLocationURL(aLocationURL),
      mfSubscribed(0),
      mfSubscribing(0),
      mfUnsubscribing(0),
      mStack(aStack),
      mEngineHandle(aEngineHandle),
      mKind((int32_t)aKind),
      mfRemoveInProgress(0),
      mIconData(aIconData),
      mIPAddress(0),
      mLastSeen(zoTime_GetLocalTimeMS())
{
    zoURI* uri = zoURI_NewFromStr(mLocationURL.c_str());
    if (uri != nullptr) {
        mIPAddress = zoURI_GetHostIP(uri);
        zoURI_Delete(uri);
    }
}

void UPnPDeviceBase::FreeOwned()
{
    if (mIconData != nullptr) {
        zoPackedData_Free(mIconData);
        mIconData = nullptr;
    }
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

void UPnPDeviceBase::UpdateLastSeenSSDPAlive()
{
    mLastSeen.store(zoTime_GetLocalTimeMS());
}

unsigned long UPnPDeviceBase::GetDelaySinceLastSeen() const
{
    uint64_t now = zoTime_GetLocalTimeMS();
    uint64_t seen = mLastSeen.load();
    if (now < seen || now - seen > 0xFFFFFFFFull)
        return 0xFFFFFFFFul;
    return (unsigned long)(now - seen);
}
