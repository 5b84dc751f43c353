/*
 * Sets up a host with a fake media server, a stack and a test device module. The stack reports
 * through two static callbacks: wake-ups are only counted, while completions are recorded in mSeen
 * during Pump, where Count and Last look them up.
 */
#include "support/KindStack.h"
#include "support/HostPump.h"

#include <chrono>
#include <thread>

#include "UPnP/ControlPoint/Stack/Device.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/GenericCPTestSupport.h"

const char* const kKindServerUDN = "4d696e69-444c-164e-9d41-b827eb000001";
const char* const kKindServerType = "urn:schemas-upnp-org:device:MediaServer:1";

std::string KindServerSpec(const std::vector<std::string>& anExtraRoutes)
{
    return FakeDeviceSpec({{"/rootDesc.xml", "minidlna/rootDesc.xml"},
                           {"/ContentDir.xml", "minidlna/ContentDir.xml"},
                           {"/ConnectionMgr.xml", "minidlna/ConnectionMgr.xml"},
                           {"/X_MS_MediaReceiverRegistrar.xml", "minidlna/X_MS_MediaReceiverRegistrar.xml"}},
                          anExtraRoutes);
}

std::string KindStackConfig(const std::string& aMore)
{
    // aMore lands inside the ControlPoint section, so plain keys belong to it and keys for another
    // section need their own header first.
    return "[upnp]\nallip=1\nInterfaces=lo\n[ControlPoint]\nDisableSSDP=1\n" + aMore;
}

KindStack::KindStack(const std::string& aConfig, const std::vector<std::string>& anExtraRoutes) : mConfig(aConfig)
{
    // These counters are static and would otherwise carry over from an earlier test.
    TestKindDevice::sRemoved.store(0);
    TestKindDevice::sDeleted.store(0);
    // A failed start does not stop construction; tests must check Ok() first.
    mStarted = mDevice.Start(KindServerSpec(anExtraRoutes));
    mStack.reset(new UPnPStack(&sWakeUp, &sCompletion, this, "Stack.ini"));
    mModule = new TestKindModule(mStack.get());
}

KindStack::~KindStack()
{
    mStack->stop();
    // Destroyed here, while mSeen and the fake server still exist.
    mStack.reset();
}

void KindStack::sWakeUp(UPnPCommand*, void* aUser)
{
    static_cast<KindStack*>(aUser)->mWakeUps.fetch_add(1);
}

void KindStack::sCompletion(UPnPCommand* aCommand, void* aUser)
{
    KindStack* self = static_cast<KindStack*>(aUser);
    KindSeen seen = {aCommand->mCommandID, aCommand->mError, 0, 0};
    // Only this ID allows the cast; for other commands the reason and running fields stay 0.
    if (aCommand->mCommandID == kTestKindRemovedID) {
        CmdDeviceRemoved* removed = static_cast<CmdDeviceRemoved*>(aCommand);
        seen.mReason = removed->mRemovalReason;
        seen.mfRunning = removed->mfRunning;
    }
    // Recorded before the hook runs, so the hook already finds this completion through Last().
    self->mSeen.push_back(seen);
    if (self->mOnCompletion)
        self->mOnCompletion(aCommand);
}

bool KindStack::Pump(const std::function<bool()>& aDone, int aTimeoutMs)
{
    return PumpStack(*mStack, aDone, aTimeoutMs);
}

bool KindStack::Discover()
{
    // Counting from the earlier adds lets a test call this again: with 2 seen, it waits for the
    // third.
    size_t before = Count(kTestKindAddedID);
    mStack->addDevice(kKindServerUDN, Location().c_str(), kKindServerType);
    return Pump([&] { return Count(kTestKindAddedID) == before + 1; }) && Device() != nullptr;
}

UPnPDeviceBase* KindStack::Device()
{
    return mStack->getDeviceByUDN(kKindServerUDN, 0, true);
}

size_t KindStack::Count(unsigned long aCommandID) const
{
    return CountSeen(mSeen, aCommandID);
}

// The pointer leads into mSeen, and the next recorded completion may move it.
const KindSeen* KindStack::Last(unsigned long aCommandID) const
{
    for (auto it = mSeen.rbegin(); it != mSeen.rend(); ++it) {
        if (it->mCommandID == aCommandID)
            return &*it;
    }
    return nullptr;
}
