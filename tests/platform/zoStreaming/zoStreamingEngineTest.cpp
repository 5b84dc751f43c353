/*
 * Checks the engine that runs transfer agents on worker threads. For each pass a worker calls
 * PreProcess, whose answer says how long to wait, and then Process; WakeUp ends a wait early. The
 * engine owns an agent from SetStreamingEngine on and destroys it after removal, on Terminate or
 * when it refuses it, so the tests follow agents through counters that outlive them. Waits are
 * timed by a clock the tests can set, while the polling helper uses real time.
 */
#include "platform/zo/zoTime.h"
#include "platform/zoStreaming/zoStreamingEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Global because a destroyed agent can no longer be asked. It is set to 0 before each test that
// counts with it.
std::atomic<int> gDestroyed{0};

// Polls in real time, so a stopped test clock cannot hang it. The condition is tried at least
// once, and false means that time ran out.
bool WaitFor(const std::function<bool()>& aCondition, int aTimeoutMs = 5000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
    while (!aCondition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// An agent whose answers come from functions the test sets; it counts its
// calls and notices two threads inside it at once.
class ScriptedAgent : public zoStreamingAgent {
public:
    // The answer is a wait in milliseconds: -1 waits until WakeUp, 0 goes on to Process at once.
    // By default an agent just waits.
    std::function<int(ScriptedAgent*)> pre = [](ScriptedAgent*) { return -1; };
    std::function<void(ScriptedAgent*)> process = [](ScriptedAgent*) {};
    std::atomic<int> preCalls{0};
    std::atomic<int> processCalls{0};
    std::atomic<int> inside{0};
    // Results that must survive the agent are kept by the test and reached through pointers; null
    // means not recorded.
    std::atomic<bool>* overlap = nullptr;
    std::atomic<bool>* destroyedOnTestThread = nullptr;
    // Taken when the agent is constructed, so agents must be created on the test's own thread.
    std::thread::id testThread = std::this_thread::get_id();
    std::atomic<int>* removedCalls = nullptr;

    ~ScriptedAgent() override
    {
        // The flag is stored before the count goes up, so a test that has seen the count can rely
        // on the flag.
        if (destroyedOnTestThread != nullptr && std::this_thread::get_id() == testThread)
            destroyedOnTestThread->store(true);
        gDestroyed.fetch_add(1);
    }
    void RemovedFromStreamingEngine() override
    {
        if (removedCalls != nullptr)
            removedCalls->fetch_add(1);
        zoStreamingAgent::RemovedFromStreamingEngine();
    }
    int PreProcess() override
    {
        Enter();
        // Counted before pre runs, so the function sees 1 on its first call.
        preCalls.fetch_add(1);
        int t = pre(this);
        Leave();
        return t;
    }
    void Process() override
    {
        Enter();
        processCalls.fetch_add(1);
        process(this);
        // Touches the agent after process has returned. An agent that removes itself in process
        // must therefore stay alive until Process is over.
        Leave();
    }

private:
    void Enter()
    {
        // fetch_add returns the earlier value, so anything but 0 means another thread is already
        // inside this agent.
        if (inside.fetch_add(1) != 0 && overlap != nullptr)
            overlap->store(true);
    }
    void Leave() { inside.fetch_sub(1); }
};

class zoStreamingEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gDestroyed.store(0);
        ASSERT_EQ(0, mEngine.Setup());
    }
    void TearDown() override
    {
        // Destroys the agents that a test left waiting, also when an ASSERT ended it early. The
        // clock is reset last, so it still holds while the workers stop.
        mEngine.Terminate();
        zoTime_ClearTestClock();
    }
    zoStreamingEngine mEngine;
};

TEST_F(zoStreamingEngineTest, MinusOneWaitsForWakeUpAndZeroGoesAtOnce)
{
    ScriptedAgent* waiting = new ScriptedAgent;
    ASSERT_TRUE(waiting->SetStreamingEngine(&mEngine));
    EXPECT_EQ(&mEngine, waiting->GetStreamingEngine());
    ASSERT_TRUE(WaitFor([&] { return waiting->preCalls.load() == 1; }));
    // Gives an engine that ignores the -1 time to call Process by mistake.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(0, waiting->processCalls.load());
    waiting->WakeUp();
    ASSERT_TRUE(WaitFor([&] { return waiting->processCalls.load() == 1; }));
    // The next pass asks PreProcess again, which waits again.
    ASSERT_TRUE(WaitFor([&] { return waiting->preCalls.load() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(1, waiting->processCalls.load());

    ScriptedAgent* busy = new ScriptedAgent;
    busy->pre = [](ScriptedAgent*) { return 0; };
    ASSERT_TRUE(busy->SetStreamingEngine(&mEngine));
    ASSERT_TRUE(WaitFor([&] { return busy->processCalls.load() >= 100; }));
    EXPECT_GE(busy->preCalls.load(), busy->processCalls.load());
}

TEST_F(zoStreamingEngineTest, TimedWaitFollowsTheTestClock)
{
    zoTime_SetTestClock(100000);
    ScriptedAgent* agent = new ScriptedAgent;
    std::atomic<int> answer{500};
    // exchange hands out 500 once and -1 afterwards, so only the first wait is timed.
    agent->pre = [&](ScriptedAgent*) { return answer.exchange(-1); };
    ASSERT_TRUE(agent->SetStreamingEngine(&mEngine));
    ASSERT_TRUE(WaitFor([&] { return agent->preCalls.load() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(600)); // real time does not count
    EXPECT_EQ(0, agent->processCalls.load());
    zoTime_AdvanceTestClock(499);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(0, agent->processCalls.load());
    // The wait began at 100000 on the test clock. At 100499 it must still hold, and at exactly
    // 100500 it ends.
    zoTime_AdvanceTestClock(1);
    ASSERT_TRUE(WaitFor([&] { return agent->processCalls.load() == 1; }));

    // A WakeUp cuts a timed wait short.
    answer.store(100000);
    agent->WakeUp(); // now waiting at -1: runs Process, then waits 100 s
    ASSERT_TRUE(WaitFor([&] { return agent->preCalls.load() == 3; }));
    // The test clock stands still at 100500, so a wait of 100000 ms can end only through this
    // call.
    agent->WakeUp();
    ASSERT_TRUE(WaitFor([&] { return agent->processCalls.load() == 3; }));
}

TEST_F(zoStreamingEngineTest, WakeUpDuringPreProcessIsNotLost)
{
    for (int round = 0; round < 20; ++round) {
        ScriptedAgent* agent = new ScriptedAgent;
        agent->pre = [](ScriptedAgent* self) {
            // Only the first call wakes the agent. Doing so in each pass would keep Process
            // running without end and the count would not stay at 1.
            if (self->preCalls.load() == 1) {
                // Another thread wakes the agent after it decided to wait, before the wait.
                std::thread other([self] { self->WakeUp(); });
                // The join makes sure WakeUp is finished before -1 is returned, so the engine has
                // to remember a wake that came before the wait.
                other.join();
            }
            return -1;
        };
        ASSERT_TRUE(agent->SetStreamingEngine(&mEngine));
        ASSERT_TRUE(WaitFor([&] { return agent->processCalls.load() == 1; })) << "round " << round;
        mEngine.RemoveTransferAgent(agent);
    }
    ASSERT_TRUE(WaitFor([&] { return gDestroyed.load() == 20; }));
}

TEST_F(zoStreamingEngineTest, ThousandAgentsOnThreeWorkersNeverRunTwiceAtOnce)
{
    ASSERT_EQ(0, mEngine.SetWorkerCount(3));
    EXPECT_EQ(3u, mEngine.GetWorkerCount());
    std::atomic<bool> overlap{false};
    std::atomic<int> processes{0};
    const int kAgents = 1000;
    const int kPasses = 20;
    for (int i = 0; i < kAgents; ++i) {
        ScriptedAgent* agent = new ScriptedAgent;
        agent->overlap = &overlap;
        // Mixes short waits with immediate passes: agent 0 waits 1 ms on its calls 3, 6 and so on,
        // agent 1 on calls 2, 5 and so on.
        agent->pre = [i](ScriptedAgent* self) { return (i + self->preCalls.load()) % 3 == 0 ? 1 : 0; };
        agent->process = [&processes](ScriptedAgent* self) {
            processes.fetch_add(1);
            // Each agent leaves during its 20th pass. The total must be exactly 1000 * 20 = 20000,
            // so a pass after removal would show as well as a lost one.
            if (self->processCalls.load() == kPasses)
                self->GetStreamingEngine()->RemoveTransferAgent(self);
        };
        ASSERT_TRUE(agent->SetStreamingEngine(&mEngine));
    }
    ASSERT_TRUE(WaitFor([&] { return gDestroyed.load() == kAgents; }, 60000));
    EXPECT_FALSE(overlap.load());
    EXPECT_EQ(kAgents * kPasses, processes.load());
    EXPECT_EQ(0u, mEngine.GetAgentCount());
}

TEST_F(zoStreamingEngineTest, RemovalFromInsideProcessDestroysOnAnEngineThread)
{
    std::atomic<bool> onTestThread{false};
    std::atomic<int> removed{0};
    ScriptedAgent* agent = new ScriptedAgent;
    agent->destroyedOnTestThread = &onTestThread;
    agent->removedCalls = &removed;
    agent->pre = [](ScriptedAgent*) { return 0; };
    agent->process = [](ScriptedAgent* self) {
        self->GetStreamingEngine()->RemoveTransferAgent(self);
        self->TransferTerminated(kzoStreamingStatus_OK); // still alive until the call returns
    };
    ASSERT_TRUE(agent->SetStreamingEngine(&mEngine));
    ASSERT_TRUE(WaitFor([&] { return gDestroyed.load() == 1; }));
    // The agent cannot be destroyed inside its own Process, so this falls to a worker once the
    // call has returned.
    EXPECT_FALSE(onTestThread.load());
    EXPECT_EQ(1, removed.load());

    // From another thread while it waits, too.
    ScriptedAgent* other = new ScriptedAgent;
    other->destroyedOnTestThread = &onTestThread;
    ASSERT_TRUE(other->SetStreamingEngine(&mEngine));
    ASSERT_TRUE(WaitFor([&] { return other->preCalls.load() == 1; }));
    mEngine.RemoveTransferAgent(other);
    ASSERT_TRUE(WaitFor([&] { return gDestroyed.load() == 2; }));
    EXPECT_FALSE(onTestThread.load());
    EXPECT_EQ(0u, mEngine.GetAgentCount());
}

TEST_F(zoStreamingEngineTest, TerminateDestroysAgentsInEveryState)
{
    // The clock stays at 5000, so the agent waiting 60000 ms is still in its timed wait when
    // Terminate comes.
    zoTime_SetTestClock(5000);
    std::atomic<bool> release{false};
    std::atomic<int> removed{0};
    std::vector<ScriptedAgent*> agents;
    // Each agent made here is counted in agents. The pointers are not followed after Terminate,
    // only their number is used.
    auto make = [&](std::function<int(ScriptedAgent*)> pre, std::function<void(ScriptedAgent*)> process) {
        ScriptedAgent* agent = new ScriptedAgent;
        agent->removedCalls = &removed;
        agent->pre = pre;
        agent->process = process;
        agents.push_back(agent);
        EXPECT_TRUE(agent->SetStreamingEngine(&mEngine));
        return agent;
    };
    // Running: blocked inside Process until Terminate has started.
    ScriptedAgent* running = make([](ScriptedAgent*) { return 0; },
                                  [&](ScriptedAgent*) {
                                      while (!release.load())
                                          std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                  });
    ASSERT_TRUE(WaitFor([&] { return running->processCalls.load() == 1; }));
    // With the only worker blocked, these stay queued.
    make([](ScriptedAgent*) { return 0; }, [](ScriptedAgent*) {});
    make([](ScriptedAgent*) { return -1; }, [](ScriptedAgent*) {});
    // The first worker is stuck in running, so without a second one the agents added next would
    // never reach PreProcess.
    ASSERT_EQ(0, mEngine.SetWorkerCount(2));
    ScriptedAgent* forever = make([](ScriptedAgent*) { return -1; }, [](ScriptedAgent*) {});
    ScriptedAgent* timed = make([](ScriptedAgent*) { return 60000; }, [](ScriptedAgent*) {});
    ASSERT_TRUE(WaitFor([&] { return forever->preCalls.load() >= 1 && timed->preCalls.load() >= 1; }));
    // Removed from the test thread while the engine runs.
    ScriptedAgent* doomed = make([](ScriptedAgent*) { return -1; }, [](ScriptedAgent*) {});
    mEngine.RemoveTransferAgent(doomed);

    // Terminate has to wait for the Process that is still running and blocks this thread, so
    // another thread must let it go.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release.store(true);
    });
    mEngine.Terminate();
    releaser.join();
    // Six agents, including doomed: whether it was destroyed on removal or by Terminate, it counts
    // exactly once.
    EXPECT_EQ((int)agents.size(), gDestroyed.load());
    EXPECT_EQ((int)agents.size(), removed.load());
    EXPECT_EQ(0u, mEngine.GetAgentCount());
    EXPECT_EQ(0u, mEngine.GetWorkerCount());
    mEngine.Terminate(); // again: nothing

    // A terminated engine refuses agents and destroys them.
    ScriptedAgent* late = new ScriptedAgent;
    // False means the agent has already been destroyed, so late must not be used again. It was not
    // made through make, hence the + 1 below.
    EXPECT_FALSE(late->SetStreamingEngine(&mEngine));
    EXPECT_EQ((int)agents.size() + 1, gDestroyed.load());
    // A terminated engine cannot be set up a second time.
    EXPECT_NE(0, mEngine.Setup());
}

TEST(zoStreamingEngineLifeTest, AgentsNeedASetUpEngine)
{
    gDestroyed.store(0);
    zoStreamingEngine engine;
    ScriptedAgent* early = new ScriptedAgent;
    // An engine not yet set up refuses agents just as a terminated one does, and a null engine
    // below has the same effect: the agent is gone when the call returns.
    EXPECT_FALSE(early->SetStreamingEngine(&engine));
    EXPECT_EQ(1, gDestroyed.load());
    ScriptedAgent* none = new ScriptedAgent;
    EXPECT_FALSE(none->SetStreamingEngine(nullptr));
    EXPECT_EQ(2, gDestroyed.load());
    EXPECT_EQ(0, engine.Setup());
    // Setting up twice is allowed and reports success again.
    EXPECT_EQ(0, engine.Setup());
    EXPECT_EQ(0, engine.SetWorkerCount(3));
    EXPECT_EQ(3u, engine.GetWorkerCount());
    EXPECT_EQ(0, engine.SetWorkerCount(1));
    // Polled, because surplus workers may take a moment to finish after the count was lowered from
    // 3 to 1.
    EXPECT_TRUE(WaitFor([&] { return engine.GetWorkerCount() == 1; }));
    ScriptedAgent* agent = new ScriptedAgent;
    EXPECT_TRUE(agent->SetStreamingEngine(&engine));
    // The destructor terminates.
}

} // namespace
