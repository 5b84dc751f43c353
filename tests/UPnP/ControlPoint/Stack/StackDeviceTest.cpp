/*
 * Checks how a UPnP stack keeps its device list: lookup by handle, kind and UDN, pairing, removal,
 * alive messages, and what a stop does to devices still listed. A device is heap-allocated, passed
 * to addDevice, and deleted by the stack through deviceRemoved or a stop, so tests follow it
 * through counters and a journal that outlive it. Helper modules and hosts look at the devices
 * from inside the stop or from the loop thread. Commands reach their host callback through
 * handleEvent or the stop, and the error they carry (0 or -7) tells which path they took.
 */
#include "UPnP/ControlPoint/Stack/Stack.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/StackTestSupport.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "platform/ILib/ILibChain.h"
#include "UPnP/Utilities/UPnPHook.h"
#include "platform/zoOS/zoSocket.h"
#include "platform/zo/zoTime.h"
#include "platform/zoLog/zoMemory.h"
#include "support/StackRoadFixture.h"

namespace {

// Devices on a stack road; each records its removal into the journal.
class StackDeviceTest : public StackRoadTest {
protected:
    // Devices still listed are removed while the counters exist.
    ~StackDeviceTest() override
    {
        // The stop comes first so that the loop thread no longer reads the device list during the
        // removals below. The base class owns mStack and is destroyed after this class, so a
        // device left to it would report to counters that are gone.
        mStack.stop();
        // Constructed before the loop, so the reports about pointers the stack no longer knows
        // stay in this capture.
        LogCapture quiet; // devices already gone are only reported
        // Many of these pointers dangle by now, because the stop or the test has already had the
        // devices deleted. They may be passed on as addresses but not dereferenced here.
        for (TestDevice* device : mAdded)
            mStack.deviceRemoved(device); // compares the pointer before using it
    }
    // Builds a device, wires its counters and journal before the stack can see it, then hands it
    // over. The stack deletes it on removal, so the returned pointer is good until deviceRemoved
    // or stop.
    TestDevice* Add(int aKind, void* aHandle, const char* aUDN,
                    const char* aLocation = "http://192.0.2.7:4004/description.xml", const char* aName = "")
    {
        TestDevice* device = new TestDevice(&mStack, aKind, aHandle, aUDN, aName, aLocation);
        device->mRemovedCount = &mRemoved;
        device->mDeletedCount = &mDeleted;
        device->mJournal = &mJournal;
        mStack.addDevice(device);
        mAdded.push_back(device);
        return device;
    }
    // Keeps each device ever added, including deleted ones; entries are not erased on removal.
    std::vector<TestDevice*> mAdded;
    // The elements serve as four distinct non-null addresses to use as engine handles; their int
    // values are not read.
    int mHandles[4] = {};
    std::atomic<int> mRemoved{0};
    std::atomic<int> mDeleted{0};
};

// Two devices share handle 0 and two share the UDN udn-a, so the results depend on list order and
// on the kind filter. Kind 0 matches any kind.
TEST_F(StackDeviceTest, DevicesAreFoundByHandleKindAndUDN)
{
    TestDevice* renderer = Add(kUPnPDevice_Renderer, &mHandles[0], "udn-a");
    TestDevice* server = Add(kUPnPDevice_ContentServer, &mHandles[0], "udn-b");
    TestDevice* secondA = Add(kUPnPDevice_ContentServer, &mHandles[1], "udn-a");
    TestDevice* removing = Add(kUPnPDevice_Printer, &mHandles[2], "udn-c");
    // Marking a device does not take it off the list: it still counts in the total of five, but a
    // UDN lookup skips it unless asked to include it.
    removing->setRemoveInProgress();
    Add(kUPnPDevice_Renderer, nullptr, "udn-detached");
    EXPECT_EQ(5u, mStack.getDeviceCount());

    // With handle 0 and kind 0 the renderer wins because it was added first; asking for a content
    // server on the same handle passes over it and finds the second device. Handle 1 has a device,
    // but not a renderer, so the kind filter gives null.
    struct HandleCase {
        void* handle;
        int kind;
        UPnPDeviceBase* found;
    } handleCases[] = {
        {&mHandles[0], 0, renderer},
        {&mHandles[0], kUPnPDevice_ContentServer, server},
        {&mHandles[1], kUPnPDevice_Renderer, nullptr},
        {&mHandles[3], 0, nullptr},
        {nullptr, 0, nullptr}, // not the detached device
        {nullptr, kUPnPDevice_Renderer, nullptr},
    };
    // The message prints whether the handle was null and the kind, which together with the
    // expected pointer identifies the failing row.
    for (const HandleCase& c : handleCases)
        EXPECT_EQ(c.found, mStack.getDevice(c.handle, c.kind)) << (c.handle == nullptr) << " " << c.kind;

    // The third field is passed on as the last argument of getDeviceByUDN. It makes the difference
    // for udn-c, whose one device is being removed: null without it, the device with it.
    struct UDNCase {
        const char* udn;
        int kind;
        bool evenIfRemoving;
        UPnPDeviceBase* found;
    } udnCases[] = {
        {"udn-a", 0, false, renderer},
        {"udn-a", kUPnPDevice_Renderer, false, renderer},
        // The first device of a UDN decides, even when a later one has the kind.
        {"udn-a", kUPnPDevice_ContentServer, false, nullptr},
        {"udn-c", 0, false, nullptr},
        {"udn-c", 0, true, removing},
        {"udn-c", kUPnPDevice_Printer, true, removing},
        {"udn-x", 0, true, nullptr},
    };
    for (const UDNCase& c : udnCases) {
        SCOPED_TRACE(std::string(c.udn) + " " + std::to_string(c.kind) + (c.evenIfRemoving ? " even" : ""));
        EXPECT_EQ(c.found, mStack.getDeviceByUDN(c.udn, c.kind, c.evenIfRemoving));
    }
    (void)secondA;
}

// getDevicePair returns true when both kinds were found, and writes both outputs even when it
// returns false. A caller can therefore get one device and one null.
TEST_F(StackDeviceTest, DevicePairPrefersLocalDevices)
{
    const char* remote = "http://192.0.2.7:4004/description.xml";
    const char* local = "http://127.0.0.1:4004/description.xml";
    TestDevice* a = Add(kUPnPDevice_Renderer, &mHandles[0], "a", remote);
    TestDevice* b = Add(kUPnPDevice_Renderer, &mHandles[1], "b", local);
    TestDevice* c = Add(kUPnPDevice_ContentServer, &mHandles[2], "c", remote);
    UPnPDeviceBase* first = nullptr;
    UPnPDeviceBase* second = nullptr;
    // Device a was added before b, yet b is chosen because its location is on the loopback
    // address. No local content server exists, so the remote c is accepted for the second place.
    EXPECT_TRUE(mStack.getDevicePair(kUPnPDevice_Renderer, kUPnPDevice_ContentServer, &first, &second, false));
    EXPECT_EQ(b, first);
    EXPECT_EQ(c, second);
    // With the last argument true a remote device no longer fills a place: b stays, c is turned
    // down, and the second output is overwritten with null rather than keeping its earlier value.
    EXPECT_FALSE(mStack.getDevicePair(kUPnPDevice_Renderer, kUPnPDevice_ContentServer, &first, &second, true));
    EXPECT_EQ(b, first);
    EXPECT_EQ(nullptr, second);
    // Once b is being removed it is not a candidate, so the remote a takes the first place despite
    // the preference for local devices. No printer is listed, hence false and a null second
    // output.
    b->setRemoveInProgress();
    EXPECT_FALSE(mStack.getDevicePair(kUPnPDevice_Renderer, kUPnPDevice_Printer, &first, &second, false));
    EXPECT_EQ(a, first);
    EXPECT_EQ(nullptr, second);
}

// Follows one removal through its effects: the journal entry, the deletion, the log line and the
// failed lookup, while the other device stays listed.
TEST_F(StackDeviceTest, DeviceRemovedClearsTheHandleCallsRemovedAndDeletesIt)
{
    TestDevice* kept = Add(kUPnPDevice_Renderer, &mHandles[0], "udn-kept");
    TestDevice* gone = Add(kUPnPDevice_Renderer, &mHandles[1], "udn-gone", "http://192.0.2.7/", "");
    LogCapture log;
    mStack.deviceRemoved(gone);
    EXPECT_EQ((std::vector<std::string>{"removed udn-gone"}), mJournal); // handle already cleared
    EXPECT_EQ(1, mDeleted.load());
    char expected[64];
    // The device is deleted by now, so its pointer is used just as a number to print. Its name is
    // empty, so the log line shows the UDN in its place.
    snprintf(expected, sizeof expected, "Device removed: udn-gone, (ID=%p)\n", (void*)gone);
    EXPECT_TRUE(log.Has(expected));
    EXPECT_EQ(nullptr, mStack.getDevice(&mHandles[1], 0));
    EXPECT_EQ(kept, mStack.getDevice(&mHandles[0], 0));
    // Not (or no longer) the stack's: left alone.
    mStack.deviceRemoved(nullptr);
    // This device is a local variable that was not added to the stack. deviceRemoved has to find a
    // pointer in its list before it deletes, or it would delete an object that did not come from
    // new.
    TestDevice stranger(&mStack, kUPnPDevice_Renderer, &mHandles[2], "udn-stranger");
    mStack.deviceRemoved(&stranger);
    EXPECT_EQ(1, mRemoved.load());
    EXPECT_EQ(1u, mStack.getDeviceCount());
}

// Last-seen times are read from a test clock, so the delays compared below are exact numbers and
// do not depend on how fast the test runs.
TEST_F(StackDeviceTest, AliveRefreshesTheLiveObjectOfItsUDNNotAnOlderOneBeingRemoved)
{
    // The destructor gives the real clock back on each way out of the test body, so later tests in
    // the process do not see the fixed time.
    struct TestClock {
        TestClock() { zoTime_SetTestClock(1000000); }
        ~TestClock() { zoTime_ClearTestClock(); }
    } clock;
    // The device came back while its old object waits for its release: the
    // old object is first in the list.
    TestDevice* old = Add(kUPnPDevice_Renderer, &mHandles[0], "udn-back");
    // Both objects now carry the same UDN. A search that stopped at the first match would refresh
    // this one and leave the live one looking stale.
    old->setRemoveInProgress();
    TestDevice* back = Add(kUPnPDevice_Renderer, &mHandles[1], "udn-back");
    TestDevice* other = Add(kUPnPDevice_Renderer, &mHandles[2], "udn-other");
    // All three devices were last seen at 1000000, so each delay is 4000 until the alive message
    // resets that of the live udn-back object to 0.
    zoTime_AdvanceTestClock(4000);
    mStack.HandleSSDPAlive("udn-back", "urn:schemas-upnp-org:device:MediaRenderer:1");
    EXPECT_EQ(0ul, back->GetDelaySinceLastSeen());
    EXPECT_EQ(4000ul, old->GetDelaySinceLastSeen());
    EXPECT_EQ(4000ul, other->GetDelaySinceLastSeen());
    // With only the object being removed, nothing is refreshed.
    mStack.deviceRemoved(back);
    // The old object was refreshed by neither message, so its delay adds up: 4000 + 1000 = 5000.
    zoTime_AdvanceTestClock(1000);
    mStack.HandleSSDPAlive("udn-back", "");
    EXPECT_EQ(5000ul, old->GetDelaySinceLastSeen());
}

// A full stop handles completed commands, removes the devices, cancels what is pending and handles
// those cancellations. The host's errors and the filtered log show this order.
TEST_F(StackDeviceTest, StopRemovesTheDevicesBetweenBothHandlingsWithoutReleases)
{
    ASSERT_TRUE(mStack.start());
    Add(kUPnPDevice_Renderer, mDevice->Get(), "udn-1", "http://192.0.2.7/", "One");
    Add(kUPnPDevice_ContentServer, mDevice->Get(), "udn-2");
    Perform(0);
    Perform(0, kTestPendingCommandID);
    // One wake-up is enough: the first command completes on the loop, while the pending one stays
    // open until the stop cancels it.
    ASSERT_TRUE(WaitForWakeUps(1));
    // Taken after both commands were performed, so a higher number after the stop would mean that
    // the removal of devices had performed further commands.
    int performed = mModule->mPerformed.load();
    LogCapture log;
    mStack.stop();
    EXPECT_EQ(2, mRemoved.load());
    EXPECT_EQ(2, mDeleted.load());
    EXPECT_EQ(0u, mStack.getDeviceCount());
    EXPECT_EQ(performed, mModule->mPerformed.load()); // no release performed
    EXPECT_EQ(2, mDevice->ReferenceCount());          // nor the engine's reference dropped
    // 0 was delivered by the handling before the devices were removed, -7 by the handling after
    // the cancellation.
    EXPECT_EQ((std::vector<int>{0, -7}), mHost.errors);
    std::vector<std::string> order;
    // Keeps the three kinds of line that show the order and cuts each to 20 characters, which
    // drops the varying pointer. The prefix "Device removed: " has 16 characters, so four of the
    // label remain: "One," for the named device and "udn-" for the one without a name.
    for (const LogCapture::Record& r : log.Records()) {
        if (r.text == "Removing remaining devices:\n" || r.text == "Cancelling remaining commands\n" ||
            r.text.compare(0, 16, "Device removed: ") == 0)
            order.push_back(r.text.substr(0, 20));
    }
    EXPECT_EQ((std::vector<std::string>{"Removing remaining d", "Device removed: One,", "Device removed: udn-",
                                        "Cancelling remaining"}),
              order);
}

// In the step-wise stop the caller handles the commands itself, so the removal falls between two
// calls of getCommandToHandleOnStop.
TEST_F(StackDeviceTest, StepWiseStopRemovesTheDevicesAfterTheCompletedCommands)
{
    ASSERT_TRUE(mStack.start());
    Add(kUPnPDevice_Renderer, mDevice->Get(), "udn-1");
    Perform(0);
    ASSERT_TRUE(WaitForWakeUps(1));
    UPnPCommand* command = mStack.getCommandToHandleOnStop();
    ASSERT_NE(nullptr, command);
    EXPECT_EQ(0, mRemoved.load());
    // Ends the handling of the returned command; it has to come before the next request for a
    // command.
    mStack.handledCommand(command);
    // No completed command is left, so this call goes on to remove the devices. Nothing is pending
    // either, so it returns null.
    EXPECT_EQ(nullptr, mStack.getCommandToHandleOnStop());
    EXPECT_EQ(1, mDeleted.load());
}

// Records what the stop's module step and the host see of the devices.
class DeviceWatchingModule : public TestModule {
public:
    // Takes the address of the caller's device variable, which has to stay valid until the stack
    // has stopped.
    DeviceWatchingModule(UPnPStack* aStack, UPnPDeviceBase** aDevice)
        : TestModule(aStack, "Watcher", 0x8000, 0x81FF),
          mWatched(aDevice)
    {
    }
    void Stop(UPnPStack* aStack) override
    {
        // The device is read while the module is stopped, before the stack deletes its devices, so
        // the pointer still refers to a live object.
        TestModule::Stop(aStack);
        mHandleAtStop = (*mWatched)->getEngineHandle();
        mRemovingAtStop = (*mWatched)->IsRemoveInProgress();
    }
    UPnPDeviceBase** mWatched;
    // Starts as its own address, which is not null, so finding null after the stop proves that
    // Stop ran and saw a cleared handle. The flag below starts as false for the same reason.
    void* mHandleAtStop = &mHandleAtStop;
    bool mRemovingAtStop = false;
};

// A command on a device object, handed over by the caller.
struct DeviceCommand : public UPnPCommand {
    DeviceCommand(UPnPDeviceBase* aDevice, unsigned long aCommandID)
        : UPnPCommand(aDevice, aCommandID, 0)
    {
    }
};

// A host that performs a command on the device for each test completion.
struct DeviceCommandingHost {
    UPnPDeviceBase* device = nullptr;
    std::vector<int> errors;
    std::vector<void*> handles;
    // Runs for the test command and again for the device command it creates. The test sets device
    // before the stack starts.
    static void Completion(UPnPCommand* aCommand, void* aUser)
    {
        DeviceCommandingHost* self = static_cast<DeviceCommandingHost*>(aUser);
        self->errors.push_back(aCommand->mError);
        // The follow-up carries a different ID, so its own completion ends here. Without this
        // check each completion would create another command and the handling would not come to an
        // end.
        if (aCommand->mCommandID != kTestCommandID)
            return;
        DeviceCommand* command = new DeviceCommand(self->device, kTestPendingCommandID);
        // Recorded straight after construction, which shows the handle the command was built with:
        // null, since the stop had already cleared the device's handle.
        self->handles.push_back(command->mDeviceHandle);
        command->performCommand();
    }
};

// Checks that handles are cleared before the modules stop and before the host handles its last
// completions, so a command made that late cannot carry an engine handle.
TEST(StackDeviceStopTest, EngineHandlesAreClearedRightAfterTheLoopStops)
{
    TestConfigFolder config;
    DeviceCommandingHost host;
    UPnPStack stack(nullptr, DeviceCommandingHost::Completion, &host, "Stack.ini");
    TestModule* module = new TestModule(&stack);
    FakeEngineDevice engine(stack.GetOndexContext());
    module->mDevice = engine.Get();
    UPnPDeviceBase* device = new TestDevice(&stack, kUPnPDevice_Renderer, engine.Get(), "udn-1");
    host.device = device;
    DeviceWatchingModule* watcher = new DeviceWatchingModule(&stack, &device);
    stack.addDevice(device);
    ASSERT_TRUE(stack.start());
    // Completed on the loop, handled by the stop.
    unsigned long id = (new TestCommand(&stack, kTestCommandID, nullptr))->mUniqueID;
    OndexContext* context = stack.GetOndexContext();
    // The stack has no wake-up callback here, so the test polls the command itself.
    // GetEntryByUniqueID returns a found entry with the list locked; the lock must be released in
    // that case and not when it returns null.
    ASSERT_TRUE(WaitFor([&] {
        UPnPCommand* command = context->GetEntryByUniqueID(id);
        bool completed = command != nullptr && command->mfCompleted;
        if (command != nullptr)
            context->Unlock();
        return completed;
    }));
    stack.stop();
    EXPECT_EQ(nullptr, watcher->mHandleAtStop);
    EXPECT_TRUE(watcher->mRemovingAtStop);
    // The host's command on the device during the stop's handling was
    // refused with -7 and reached it in the final handling.
    EXPECT_EQ((std::vector<void*>{nullptr}), host.handles);
    // 0 belongs to the test command, -7 to the device command that its completion made.
    EXPECT_EQ((std::vector<int>{0, -7}), host.errors);
}

// A host that adds a device for each completion (as a device-added command's
// completion does).
struct DeviceAddingHost {
    FakeEngineDevice* engine = nullptr;
    std::vector<std::string> journal;
    std::vector<bool> removingWhenAdded;
    static void Completion(UPnPCommand* aCommand, void* aUser)
    {
        DeviceAddingHost* self = static_cast<DeviceAddingHost*>(aUser);
        // The unique ID of the command goes into the UDN, so the journal can be matched to the
        // command that caused the device.
        TestDevice* device = new TestDevice(aCommand->getStack(), kUPnPDevice_Renderer, self->engine->Get(),
                                            ("udn-" + std::to_string(aCommand->mUniqueID)).c_str());
        device->mJournal = &self->journal;
        aCommand->getStack()->addDevice(device);
        // Read after addDevice, because it is the adding during a stop that marks the device as
        // being removed.
        self->removingWhenAdded.push_back(device->IsRemoveInProgress());
    }
};

// The device is created by a completion that the stop itself delivers, at a point where the
// devices listed earlier have already been removed.
TEST(StackDeviceStopTest, DeviceAddedDuringTheStopHasNoEngineHandleAndIsRemoved)
{
    TestConfigFolder config;
    // Declared before the stack and therefore destroyed after it, since the stack keeps a pointer
    // to the host for its callback.
    DeviceAddingHost host;
    UPnPStack stack(nullptr, DeviceAddingHost::Completion, &host, "Stack.ini");
    TestModule* module = new TestModule(&stack);
    FakeEngineDevice engine(stack.GetOndexContext());
    host.engine = &engine;
    module->mDevice = engine.Get();
    ASSERT_TRUE(stack.start());
    unsigned long id = (new TestCommand(&stack, kTestPendingCommandID, nullptr))->mUniqueID;
    stack.stop(); // the pending command reaches the host in the final handling
    EXPECT_EQ((std::vector<bool>{true}), host.removingWhenAdded);
    EXPECT_EQ((std::vector<std::string>{"removed udn-" + std::to_string(id)}), host.journal);
    EXPECT_EQ(0u, stack.getDeviceCount());
    // After the stop, devices keep their handles again.
    TestDevice* later = new TestDevice(&stack, kUPnPDevice_Renderer, engine.Get(), "udn-later");
    stack.addDevice(later);
    EXPECT_EQ(later, stack.getDevice(engine.Get(), 0));
}

// The refusal takes place inside performCommand, on the calling thread, and the module does not
// see the command. The host still learns of it later, through handleEvent.
TEST_F(StackDeviceTest, CommandsOnADeviceBeingRemovedCompleteWithMinus7WithoutAModule)
{
    ASSERT_TRUE(mStack.start());
    TestDevice* device = Add(kUPnPDevice_Renderer, mDevice->Get(), "udn-1");
    device->setRemoveInProgress();
    DeviceCommand* command = new DeviceCommand(device, kTestCommandID);
    command->performCommand();
    // The command may still be read here, because a completed command stays listed until
    // handleEvent has dealt with it.
    EXPECT_EQ(1, command->mfCompleted);
    EXPECT_EQ(-7, command->mError);
    EXPECT_TRUE(command->isFromDevice(device));
    EXPECT_EQ(0, mModule->mPerformed.load());
    mStack.handleEvent();
    EXPECT_EQ((std::vector<int>{-7}), mHost.errors);
}

// Lies in the range 0xA000 to 0xA1FF that DeviceReaderModule registers.
enum { kReaderCommandID = 0xA001 };

// Reads the device list from NewCommand, on the loop thread.
class DeviceReaderModule : public TestModule {
public:
    explicit DeviceReaderModule(UPnPStack* aStack)
        : TestModule(aStack, "Reader", 0xA000, 0xA1FF)
    {
    }
    // Claims its ID but makes no command, so GetNewCommand serves purely as a way to run this code
    // where modules normally read the list.
    UPnPCommand* NewCommand(UPnPStack* aStack, unsigned long aCommandID, void*, bool* aHandled) override
    {
        *aHandled = aCommandID == kReaderCommandID;
        if (!*aHandled)
            return nullptr;
        OndexContext* context = aStack->GetOndexContext();
        OndexContext::LockCommandList(context); // keeps a found device alive
        // The last argument also admits a device that is being removed, so the reader meets
        // devices in the middle of their removal.
        UPnPDeviceBase* device = aStack->getDeviceByUDN("udn-busy", 0, true);
        if (device != nullptr && device->toString() == "Busy" && aStack->getDevice(device->getEngineHandle(), 0))
            found.fetch_add(1);
        OndexContext::UnlockCommandList(context);
        reads.fetch_add(1);
        return nullptr;
    }
    std::atomic<int> reads{0};
    std::atomic<int> found{0};
};

struct ReaderLoop {
    UPnPStack* stack;
    std::atomic<bool>* done;
};

// Runs as a single callback and keeps the loop thread busy until the host is done. The limit of
// 100000 rounds lets the thread go on even if the flag is never set.
void sReadUntilDone(void* aUser, int aAborted)
{
    ReaderLoop* loop = static_cast<ReaderLoop*>(aUser);
    if (aAborted)
        return;
    OndexContext* context = loop->stack->GetOndexContext();
    for (int i = 0; i < 100000 && !loop->done->load(); ++i)
        context->GetNewCommand(kReaderCommandID, nullptr);
}

// Puts the reads of the loop thread against adds and removals on the host thread. It looks for
// crashes and races more than for particular results.
TEST_F(StackDeviceTest, ReadersOnTheLoopThreadWhileTheHostAddsAndRemovesDevices)
{
    DeviceReaderModule* reader = new DeviceReaderModule(&mStack);
    ASSERT_TRUE(mStack.start());
    std::atomic<bool> done{false};
    ReaderLoop loop{&mStack, &done};
    ILibBaseChain_t* chain = nullptr;
    mStack.getStackInternal(&chain, nullptr, nullptr);
    ILibChain_RunOnChain(chain, sReadUntilDone, &loop);
    // Waits until the reader has started, so that the 300 rounds really overlap with it.
    ASSERT_TRUE(WaitFor([&] { return reader->reads.load() > 0; }));
    const int rounds = 300;
    for (int i = 0; i < rounds; ++i) {
        // The two devices of a round never share a handle: round 3, for example, uses handles 3
        // and 0.
        TestDevice* device = Add(kUPnPDevice_Renderer, &mHandles[i % 4], "udn-busy", "http://192.0.2.7/", "Busy");
        Add(kUPnPDevice_ContentServer, &mHandles[(i + 1) % 4], "udn-other");
        mStack.deviceRemoved(device);
        // The pointer from Add was not kept, so the device is looked up again; at this point it is
        // the one device with that UDN.
        mStack.deviceRemoved(mStack.getDeviceByUDN("udn-other", 0, true));
    }
    // Set before the stop so that the callback returns and the loop can end; loop and done are
    // locals that the callback uses until then.
    done.store(true);
    mStack.stop();
    EXPECT_EQ(2 * rounds, mDeleted.load());
    EXPECT_GT(reader->reads.load(), 0);
    // A hit is counted before its read, so the two could be out of step during a call. After the
    // stop the reader is finished and found cannot exceed reads.
    EXPECT_LE(reader->found.load(), reader->reads.load());
}

} // namespace
