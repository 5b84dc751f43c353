/*
 * Checks how the stack's own events, a device search and a change of IP address, travel through
 * the modules. Such a command is offered to each registered module in turn, completes, and is
 * shown to each module again through CommandCompleted during handleEvent, without reaching the
 * host callback. Two recording modules with separate ID ranges note what they are offered, on
 * which thread, and with what error it completes. The remaining cases cover a stopped stack, where
 * events are answered without being offered.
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
#include "platform/zoLog/zoMemory.h"
#include "support/StackRoadFixture.h"

namespace {

// Records the stack events it is offered and the completions it sees.
class StackEventModule : public TestModule {
public:
    // The range spans 0x200 IDs: the module that starts at 0x8000 ends at 0x81FF.
    StackEventModule(UPnPStack* aStack, const char* aName, unsigned long aFirst)
        : TestModule(aStack, aName, aFirst, aFirst + 0x1FF)
    {
    }
    // Commands in the module's own range go to the normal test behaviour; any other ID counts as a
    // stack event. Returning true does not keep the event from the next module: both record both
    // events.
    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override
    {
        if (IsModuleCommand(aCommand, true))
            return TestModule::Perform(aStack, aCommand);
        // A search arrives on the host thread and an address change on the loop thread, while the
        // test polls OfferedCount, so the lists need the lock.
        std::lock_guard<std::mutex> lock(mutex);
        offered.push_back(aCommand->mCommandID);
        offeredOnHost.push_back(std::this_thread::get_id() == host);
        return true;
    }
    void CommandCompleted(UPnPCommand* aCommand) override
    {
        // Needs no lock, because completions are delivered by handleEvent, which these tests call
        // on the test thread.
        completed.push_back({aCommand->mCommandID, aCommand->mError});
    }
    size_t OfferedCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return offered.size();
    }
    std::mutex mutex;
    // Holds the ID of the thread that constructs the module, which is the test's own thread.
    std::thread::id host = std::this_thread::get_id();
    std::vector<unsigned long> offered;
    std::vector<bool> offeredOnHost;
    std::vector<std::pair<unsigned long, int>> completed;
};

class StackEventTest : public StackRoadTest {
protected:
    // The modules are created before any start, since a running stack refuses new ones. The stack
    // owns them, so the fixture keeps plain pointers.
    StackEventTest()
        : mA(new StackEventModule(&mStack, "A", 0x8000)),
          mB(new StackEventModule(&mStack, "B", 0x9000))
    {
    }
    StackEventModule* mA;
    StackEventModule* mB;
};

void sAddressChangedOnLoop(void* aStack, int aAborted)
{
    if (!aAborted)
        sUPnPStackIPAddressChanged(aStack);
}

// The search is performed on the calling thread and the address change on the loop, which is why
// offeredOnHost reads true, then false.
TEST_F(StackEventTest, SearchAndAddressChangeReachEveryModuleAndCompleteWith0WithoutTheHost)
{
    ASSERT_TRUE(mStack.start());
    LogCapture log;
    mStack.searchDevices();
    ILibBaseChain_t* chain = nullptr;
    mStack.getStackInternal(&chain, nullptr, nullptr);
    ILibChain_RunOnChain(chain, sAddressChangedOnLoop, &mStack);
    // Being offered is not yet being completed. The two wake-ups tell that both commands have
    // completed, so a single handleEvent delivers both.
    ASSERT_TRUE(WaitFor([&] { return mB->OfferedCount() == 2 && mHost.wakeUps.load() >= 2; }));
    mStack.handleEvent();
    std::vector<unsigned long> both = {0x30001000, 0x30001001};
    for (StackEventModule* module : {mA, mB}) {
        SCOPED_TRACE(module->GetName().c_str());
        EXPECT_EQ(both, module->offered);
        EXPECT_EQ((std::vector<bool>{true, false}), module->offeredOnHost);
        EXPECT_EQ((std::vector<std::pair<unsigned long, int>>{{0x30001000, 0}, {0x30001001, 0}}), module->completed);
    }
    EXPECT_EQ(0u, mHost.Count());
    // The lower bound lets the line appear more than once, as there is more than one module.
    EXPECT_LE(1u, log.Count("Executing command 'SearchDevices' (uniqueID = "));
    EXPECT_LE(1u, log.Count("Executing command 'IPAddressChanged_Event' (uniqueID = "));
}

// The two calls differ: the search is turned down with a log line and makes no command, while the
// address change does make one, which completes with 0 and is seen by the modules.
TEST_F(StackEventTest, WhileStoppedNoSearchIsMadeAndTheAddressChangeCompletesWith0Unperformed)
{
    LogCapture log;
    mStack.searchDevices();
    EXPECT_EQ(1u, log.Count("searchDevices cannot be called while the stack is not running\n"));
    sUPnPStackIPAddressChanged(&mStack);
    mStack.handleEvent();
    EXPECT_TRUE(mA->offered.empty());
    EXPECT_EQ((std::vector<std::pair<unsigned long, int>>{{0x30001001, 0}}), mA->completed);
    EXPECT_EQ(0u, mHost.Count());
}

// Performs stack commands directly to reach the answers that the stack gives by itself, with its
// event loop not running.
TEST_F(StackEventTest, StackModuleAnswersStackCommandsItCannotPerformNow)
{
    struct Case {
        unsigned long commandID;
        int error;
        const char* log;
    } cases[] = {
        // Forced onto a stopped stack: not offered to the others, 0 recorded.
        {0x30001000, 0, "Cannot perform command 'SearchDevices' (uniqueID = "},
        {0x30001001, 0, "Cannot perform command 'IPAddressChanged_Event' (uniqueID = "},
        // Notification commands are pushed, never performed.
        {0x100B, -4, "Unknown stack command to perform: command ID = "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        LogCapture log;
        TestCommand* command = new TestCommand(&mStack, c.commandID, nullptr, TestCommand::kNone);
        // Without the force flag a stopped stack would refuse the command with -3 before the
        // stack's own handling could answer.
        command->mfForce = 1;
        command->performCommand();
        EXPECT_EQ(1, command->mfCompleted);
        EXPECT_EQ(c.error, command->mError);
        EXPECT_EQ(1u, log.Count(c.log));
    }
    EXPECT_TRUE(mA->offered.empty());
    // The three commands are completed but still listed; this handles them.
    mStack.handleEvent();
}

} // namespace
