/*
 * Checks reference counting, destruction, service unlinking, lookup by UDN and the device tracker
 * on devices built by hand instead of discovered. NewDevice registers a device with a count of
 * zero, so a test either takes references and releases the last one, or ends with
 * DestroyTestDevice. Most devices have to be gone before their BareControlPoint goes out of scope,
 * because its tracker reports those still registered.
 */
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibHashTree.h"
#include "platform/zoLog/zoMemory.h"
#include "support/GenericCPTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

UPnPDevice* NewDevice(GenericCP_CP* aCP, const char* aName)
{
    // Zeroed memory gives a reference count of 0, no services and no destroy hook. The magic
    // number has to be set, since GenericCP_AddRef asserts on it.
    UPnPDevice* d = static_cast<UPnPDevice*>(zoMallocZeroed(sizeof(UPnPDevice)));
    d->mTableTag = kGenericCP_Tag_Device;
    d->_mMagicNumber = kGenericCP_DeviceMagic;
    d->mCP = aCP;
    d->mFriendlyName = zoStrdup(aName);
    d->mUDN = zoStrdup(aName);
    GenericCP_DeviceTracker_Register(aCP->mTracker, d);
    return d;
}

UPnPService* AddService(UPnPDevice* aDevice, const char* aType)
{
    UPnPService* s = static_cast<UPnPService*>(zoMallocZeroed(sizeof(UPnPService)));
    s->mServiceType = zoStrdup(aType);
    s->mDevice = aDevice;
    // New services go to the front: adding a, b and c gives the list c, b, a.
    s->mNext = aDevice->mFirstService;
    aDevice->mFirstService = s;
    return s;
}

int gDestroyed = 0;
void CountDestroy(UPnPDevice* aDevice)
{
    ++gDestroyed;
    // Reading the name shows that the device's strings are still there when the hook runs.
    EXPECT_STREQ(aDevice->mFriendlyName, "hooked");
}

} // namespace

TEST(GenericCPDevice, ReleaseToZeroDestroysAndReportsIt)
{
    BareControlPoint cp;
    UPnPDevice* d = NewDevice(cp.Get(), "hooked");
    AddService(d, "urn:a:1");
    d->mDestroyHook = &CountDestroy;
    gDestroyed = 0;
    GenericCP_AddRef(d);
    GenericCP_AddRef(d);
    EXPECT_EQ(GenericCP_Release(d), 0);
    EXPECT_EQ(d->mReferenceCount, 1);
    EXPECT_EQ(cp.TrackedDevices(), 1);
    // The device is gone after this call, so what follows looks only at the hook's counter and the
    // tracker.
    EXPECT_EQ(GenericCP_Release(d), 1);
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(cp.TrackedDevices(), 0);
}

TEST(GenericCPDevice, ReferenceCountsFromManyThreads)
{
    BareControlPoint cp;
    UPnPDevice* d = NewDevice(cp.Get(), "busy");
    // This reference keeps the count at 1 or more while the threads work, so none of their
    // releases may report a destruction. A lost update among the 4000 pairs would leave the count
    // off 1 at the end.
    GenericCP_AddRef(d);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([d] {
            for (int i = 0; i < 1000; ++i) {
                GenericCP_AddRef(d);
                EXPECT_EQ(GenericCP_Release(d), 0);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(d->mReferenceCount, 1);
    EXPECT_EQ(GenericCP_Release(d), 1);
}

// A destroy hook may drop a reference on another device of the same control
// point: the lock is not held while a device is destroyed.
UPnPDevice* gOther = nullptr;
void ReleaseOther(UPnPDevice*)
{
    GenericCP_Release(gOther);
}

TEST(GenericCPDevice, DestroyHookMayReleaseAnotherDevice)
{
    BareControlPoint cp;
    UPnPDevice* a = NewDevice(cp.Get(), "a");
    gOther = NewDevice(cp.Get(), "b");
    // The hook drops this only reference, so the second device is destroyed while the first one's
    // destruction is still under way.
    GenericCP_AddRef(gOther);
    a->mDestroyHook = &ReleaseOther;
    GenericCP_AddRef(a);
    EXPECT_EQ(GenericCP_Release(a), 1);
    EXPECT_EQ(cp.TrackedDevices(), 0);
}

TEST(GenericCPDevice, RemoveServiceFromDevice)
{
    BareControlPoint cp;
    UPnPDevice* d = NewDevice(cp.Get(), "d");
    UPnPService* first = AddService(d, "urn:a:1");
    UPnPService* second = AddService(d, "urn:b:1");
    UPnPService* third = AddService(d, "urn:c:1");
    UPnPDevice* other = NewDevice(cp.Get(), "o");
    UPnPService* foreign = AddService(other, "urn:x:1");
    // A service of another device must leave both lists as they are. The two removals after it
    // cover the middle and the head of the list c, b, a.
    GenericCP_RemoveServiceFromDevice(d, foreign);
    GenericCP_RemoveServiceFromDevice(d, second);
    ASSERT_EQ(d->mFirstService, third);
    EXPECT_EQ(third->mNext, first);
    GenericCP_RemoveServiceFromDevice(d, third);
    EXPECT_EQ(d->mFirstService, first);
    EXPECT_EQ(other->mFirstService, foreign);
    DestroyTestDevice(d);
    DestroyTestDevice(other);
}

TEST(GenericCPDevice, GetDeviceAtUDNAnswersOnlyPublishedDevicesWithAReference)
{
    BareControlPoint cp;
    ILibHashTree* table = cp.Get()->mDeviceTable;
    UPnPDevice* d = NewDevice(cp.Get(), "udn-1");
    GenericCP_AddRef(d);
    ILibAddEntry(table, "udn-1", 5, d);
    GenericCP_ProbingState pending = {};
    pending.mRequestTag = kGenericCP_Tag_Request;
    // An entry for a device still being probed points at a request tag where a published one
    // points at the device, so the lookup has to tell them apart by tag. The length 5 leaves out
    // the terminating zero.
    ILibAddEntry(table, "udn-2", 5, &pending.mRequestTag);
    ILibAddEntry(table, "udn-3", 5, nullptr);

    EXPECT_EQ(GenericCP_GetDeviceAtUDN(cp.Get(), "udn-2"), nullptr);
    EXPECT_EQ(GenericCP_GetDeviceAtUDN(cp.Get(), "udn-3"), nullptr);
    EXPECT_EQ(GenericCP_GetDeviceAtUDN(cp.Get(), "udn-4"), nullptr);
    EXPECT_EQ(GenericCP_GetDeviceAtUDN(cp.Get(), "udn-1"), d);
    EXPECT_EQ(d->mReferenceCount, 2);
    // Gives back the lookup's reference, so that the dump below shows rc=1.
    GenericCP_Release(d);
    {
        LogCapture capture;
        GenericCP_DumpDeviceList(cp.Get());
        EXPECT_EQ(capture.Count("  |-- Starting with UDN=udn-2"), 1u);
        EXPECT_TRUE(capture.Has("  |-- In progress with UDN=udn-3\n"));
        EXPECT_EQ(capture.Count("  |-- Device 'udn-1' (rc=1)"), 1u);
        EXPECT_TRUE(capture.Has("  |---- 3 entries remaining\n"));
    }
    // The entry goes first, or the table would keep a pointer to a destroyed device.
    ILibDeleteEntry(table, "udn-1", 5);
    DestroyTestDevice(d);
}

TEST(GenericCPDevice, DumpCutsLongKeys)
{
    BareControlPoint cp;
    ILibHashTree* table = cp.Get()->mDeviceTable;
    std::string key = "http://" + std::string(150, 'k');
    ILibAddEntry(table, key.data(), (int)key.size(), nullptr);
    LogCapture capture;
    GenericCP_DumpDeviceList(cp.Get());
    EXPECT_TRUE(capture.Has("  |-- Device at URL=" + key.substr(0, 99) + "\n"));
}

TEST(GenericCPDevice, TrackerRefusesTheHundredAndFirstAndStaysConsistent)
{
    BareControlPoint cp;
    std::vector<UPnPDevice*> devices;
    LogCapture capture;
    for (int i = 0; i < 101; ++i)
        devices.push_back(NewDevice(cp.Get(), "many"));
    EXPECT_EQ(cp.TrackedDevices(), 100);
    EXPECT_TRUE(capture.Has("DEVICE_TRACKER: Too Many Devices\n"));
    EXPECT_EQ(devices.back()->mfRegistered, 0);
    // The refused one is destroyed without the unknown-device stop.
    DestroyTestDevice(devices.back());
    devices.pop_back();
    for (UPnPDevice* d : devices)
        DestroyTestDevice(d);
    EXPECT_EQ(cp.TrackedDevices(), 0);
}

TEST(GenericCPDevice, AFullTrackerReportsEachDeviceOnce)
{
    BareControlPoint cp;
    std::vector<UPnPDevice*> devices;
    for (int i = 0; i < kGenericCP_TrackerSlots; ++i)
        devices.push_back(NewDevice(cp.Get(), ("held-" + std::to_string(i)).c_str()));
    LogCapture capture;
    // The same device fetched again (a new record of its UDN) is not reported
    // again; another device is.
    for (const char* udn : {"over-1", "over-1", "over-2", "over-1"}) {
        // "over-1" comes back after "over-2" and must still be known, so remembering just the last
        // refused UDN would not do: four refusals, two messages.
        UPnPDevice* d = NewDevice(cp.Get(), udn);
        EXPECT_EQ(d->mfRegistered, 0);
        DestroyTestDevice(d);
    }
    EXPECT_EQ(capture.Count("DEVICE_TRACKER: Too Many Devices"), 2u);
    for (UPnPDevice* d : devices)
        DestroyTestDevice(d);
}

TEST(GenericCPDevice, TrackerCheckLogsDevicesStillRegistered)
{
    LogCapture capture;
    // Declared outside the block because the device has to outlive its control point, whose end
    // triggers the tracker's check.
    UPnPDevice* d = nullptr;
    {
        BareControlPoint cp;
        d = NewDevice(cp.Get(), "left over");
    }
    EXPECT_EQ(capture.Count("Device may be lost 'left over'"), 1u);
    EXPECT_TRUE(capture.Has("DEVICE_TRACKER: Check successful\n"));
    // GenericCP_ReleaseWhenStackStopped asserts a count of exactly 1, and NewDevice left it at 0.
    d->mReferenceCount = 1;
    GenericCP_ReleaseWhenStackStopped(d);
}

TEST(GenericCPDeviceDeathTest, StalePointersAndUnknownDevicesStop)
{
    BareControlPoint cp;
    UPnPDevice fake = {};
    EXPECT_DEATH(GenericCP_AddRef(&fake), "\\(\\(aDevice\\) != NULL\\) && \\(\\(aDevice\\)->_mMagicNumber == \\(0xCAFECAFE\\)\\)");
    EXPECT_DEATH(GenericCP_DeviceIsBeingRemoved(nullptr), "_mMagicNumber");
    UPnPDevice* d = NewDevice(cp.Get(), "d");
    d->mReferenceCount = 2;
    EXPECT_DEATH(GenericCP_ReleaseWhenStackStopped(d), "aDevice->mReferenceCount == 1");
    d->mfRegistered = 1;
    // The copy has a valid magic number and the registered flag, but its address is not one the
    // tracker knows. EXPECT_DEATH runs the call in a child process, so the device here stays
    // usable.
    UPnPDevice copy = *d;
    copy.mfRegistered = 1;
    EXPECT_DEATH(GenericCP_DeviceTracker_Unregister(cp.Get()->mTracker, &copy), "DEVICE_TRACKER: Unknown Device");
    d->mReferenceCount = 1;
    DestroyTestDevice(d);
}
