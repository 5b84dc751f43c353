#include "platform/ILib/ILibNoSSDPClient.h"

#include "platform/ILib/ILibLifeTime.h"
#include "platform/ILib/ILibSSDPMessage.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

namespace {

const int kLogModule = 5;
const size_t kMaxDevices = 64;

struct NoSSDPClient;

struct ManualDevice {
    NoSSDPClient* mClient;
    std::string mUDN;
    std::string mLocation;
    bool mfRemoved;
};

const uint32_t kMagic = 0x4E535344; // "NSSD"

struct NoSSDPClient {
    ILibChain_Link mLink; // first: the chain's object header
    uint32_t mMagic;      // at the place of the SSDP client's own
    ILibBaseChain_t* mChain;
    ILibLifeTime_t* mLifeTime;
    uint32_t mMaxAge;
    std::string mTarget;
    std::string mID;
    ILibSSDPClientSink mSink;
    void* mUser;
    std::mutex mMutex; // guards mDevices and the removed flags
    std::vector<ManualDevice*> mDevices;
};

bool IsCleanToken(const char* aText)
{
    if (aText == nullptr || aText[0] == '\0' || strlen(aText) >= ILibSSDP_MaxField)
        return false;
    for (const char* p = aText; *p != '\0'; ++p)
        if ((unsigned char)*p <= 0x20 || *p == 0x7F)
            return false;
    return true;
}

const char* StripUUID(const char* aUDN)
{
    return aUDN != nullptr && strncasecmp(aUDN, "uuid:", 5) == 0 ? aUDN + 5 : aUDN;
}

void Refresh(void* aKey);

// Reports the device alive and arms its refresh after half its max-age.
void Announce(ManualDevice* aDevice)
{
    NoSSDPClient* client = aDevice->mClient;
    {
        std::lock_guard<std::mutex> lock(client->mMutex);
        if (aDevice->mfRemoved)
            return;
    }
    zoLog(kzoLog_Debug, kLogModule, "No-SSDP client %s: reporting %s at %s\n", client->mID.c_str(),
          aDevice->mUDN.c_str(), aDevice->mLocation.c_str());
    client->mSink(client, aDevice->mUDN.c_str(), 1, aDevice->mLocation.c_str(), (int)client->mMaxAge,
                  ILibSSDP_KindNotify, client->mUser);
    ILibLifeTime_Remove(client->mLifeTime, aDevice);
    ILibLifeTime_AddEx(client->mLifeTime, aDevice, (int64_t)client->mMaxAge * 500, Refresh, nullptr);
}

void Refresh(void* aKey)
{
    Announce(static_cast<ManualDevice*>(aKey));
}

void AnnounceTask(void* aUser, int aAborted)
{
    if (!aAborted)
        Announce(static_cast<ManualDevice*>(aUser));
}

// Runs after the device left the table: its timers go, a byebye is reported
// and the record is freed.
void RemoveTask(void* aUser, int aAborted)
{
    ManualDevice* device = static_cast<ManualDevice*>(aUser);
    NoSSDPClient* client = device->mClient;
    if (!aAborted) {
        ILibLifeTime_Remove(client->mLifeTime, device);
        zoLog(kzoLog_Debug, kLogModule, "No-SSDP client %s: removing %s\n", client->mID.c_str(), device->mUDN.c_str());
        client->mSink(client, device->mUDN.c_str(), 0, nullptr, 0, ILibSSDP_KindNotify, client->mUser);
    }
    delete device;
}

NoSSDPClient* FromHandle(void* aClient)
{
    NoSSDPClient* client = static_cast<NoSSDPClient*>(aClient);
    return client != nullptr && client->mMagic == kMagic ? client : nullptr;
}

void Destroy(void* aObject)
{
    NoSSDPClient* client = static_cast<NoSSDPClient*>(aObject);
    client->mMagic = 0;
    for (ManualDevice* device : client->mDevices)
        delete device;
    client->~NoSSDPClient();
}

} // namespace

void* ILibCreateNoSSDPClientModule(ILibBaseChain_t* aChain, const UPnPNoSSDPConfig* aConfig,
                                   const char* aSearchTarget, ILibSSDPClientSink aSink, void* aUser)
{
    if (aChain == nullptr || aSearchTarget == nullptr || aSearchTarget[0] == '\0' || aSink == nullptr)
        return nullptr;
    NoSSDPClient* client = new (zoMallocZeroed(sizeof(NoSSDPClient))) NoSSDPClient();
    client->mMagic = kMagic;
    client->mLink.Destroy = Destroy;
    client->mChain = aChain;
    client->mLifeTime = ILibCreateLifeTime(aChain);
    client->mMaxAge = aConfig != nullptr && aConfig->mMaxAge >= 2 ? aConfig->mMaxAge : ILibSSDP_DefaultMaxAge;
    client->mTarget = aSearchTarget;
    client->mID = aSearchTarget;
    client->mSink = aSink;
    client->mUser = aUser;
    if (ILibAddToChain(aChain, client) != 0)
        return nullptr; // refused: already destroyed and freed
    return client;
}

void ILibNoSSDPClient_SetID(void* aClient, const char* aID)
{
    NoSSDPClient* client = FromHandle(aClient);
    if (client != nullptr && aID != nullptr)
        client->mID = aID;
}

int ILibNoSSDPClient_AddDevice(void* aClient, const char* aUDN, const char* aLocation, const char* aDeviceType)
{
    NoSSDPClient* client = FromHandle(aClient);
    if (client == nullptr)
        return -1;
    const char* udn = StripUUID(aUDN);
    if (!IsCleanToken(udn) || !ILibSSDPMessage_IsUsableLocation(aLocation) || !IsCleanToken(aDeviceType)) {
        zoLog(kzoLog_Warning, kLogModule, "No-SSDP client %s: refusing manual device '%s' at '%s'\n",
              client->mID.c_str(), aUDN != nullptr ? aUDN : "", aLocation != nullptr ? aLocation : "");
        return -1;
    }
    if (!ILibSSDPMessage_MatchesTarget(aDeviceType, client->mTarget.c_str()))
        return -1;
    ManualDevice* device = new ManualDevice{client, udn, aLocation, false};
    {
        std::lock_guard<std::mutex> lock(client->mMutex);
        for (ManualDevice* known : client->mDevices)
            if (known->mUDN == device->mUDN) {
                delete device;
                return -1;
            }
        if (client->mDevices.size() >= kMaxDevices) {
            zoLog(kzoLog_Warning, kLogModule, "No-SSDP client %s: %u manual devices already\n", client->mID.c_str(),
                  (unsigned)kMaxDevices);
            delete device;
            return -1;
        }
        client->mDevices.push_back(device);
        // Posted under the lock: a removal from another thread queues its
        // task (which frees the device) after this one.
        ILibChain_RunOnChain(client->mChain, AnnounceTask, device);
    }
    return 0;
}

int ILibNoSSDPClient_RemoveDevice(void* aClient, const char* aUDN, const char* aLocation)
{
    NoSSDPClient* client = FromHandle(aClient);
    const char* udn = StripUUID(aUDN);
    if (client == nullptr || udn == nullptr)
        return -1;
    ManualDevice* device = nullptr;
    {
        std::lock_guard<std::mutex> lock(client->mMutex);
        for (size_t i = 0; i < client->mDevices.size(); ++i) {
            ManualDevice* known = client->mDevices[i];
            if (known->mUDN == udn &&
                (aLocation == nullptr || aLocation[0] == '\0' || known->mLocation == aLocation)) {
                device = known;
                device->mfRemoved = true;
                client->mDevices.erase(client->mDevices.begin() + (long)i);
                ILibChain_RunOnChain(client->mChain, RemoveTask, device);
                break;
            }
        }
    }
    return device != nullptr ? 0 : -1;
}
