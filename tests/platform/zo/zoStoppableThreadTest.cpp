/*
 * Runs small worker classes against zoStoppableThread, zoQueryManager and zoQuery and checks how
 * they start, serve and stop. A thread is created first and enters OnRun after Go. Queries pass
 * from AddQuery through WaitForQuery and GetQuery to Done, which ends the query object. Shutdown
 * sets the cancel flag, wakes the queue and then waits for the thread, in that order. The order of
 * served queries is recorded in one shared vector behind a mutex, so the tests that use it clear
 * it first.
 */
#include "platform/zo/zoQueryManager.h"
#include "platform/zo/zoStoppableThread.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// The shape of a resolver: a stoppable thread serving a query queue, one
// query at a time, in arrival order.
struct Worker : zoStoppableThread, zoQueryManager {
    Worker() : zoStoppableThread("WorkerThread", 0) {}
    // Waits for the thread while handled and threadName still exist; both are destroyed after this
    // body, and OnRun uses them.
    ~Worker() override { Terminate(); }

    void OnRun() override
    {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        threadName = name;
        while (!TestExit()) {
            WaitForQuery(kInfinite);
            zoQuery* query = GetQuery();
            // A wake-up need not bring a query: Stop also ends the wait, with the queue possibly
            // empty. Going back to the loop condition lets the cancel flag decide.
            if (query == nullptr)
                continue;
            if (!TestExit())
                handled++;
            // Done is called even for a query taken after the cancel, which is just not counted;
            // otherwise nobody would end it.
            query->Done();
        }
    }
    void Terminate()
    {
        // The flag has to be set before Stop wakes the worker. Woken first, the worker could test
        // the flag too early and go round the loop again.
        ThreadCancel();
        Stop();
        ThreadWaitTerminate();
    }

    std::atomic<int> handled{0};
    std::string threadName;
};

std::mutex gOrderMutex;
std::vector<int> gOrder;

struct Numbered : zoQuery {
    explicit Numbered(int aNumber) : number(aNumber) {}
    void Done() override
    {
        {
            std::lock_guard<std::mutex> lock(gOrderMutex);
            gOrder.push_back(number);
        }
        // The number is recorded first because the base Done ends the object, after which the
        // member can no longer be read. The inner block has already released the mutex by then.
        zoQuery::Done();
    }
    int number;
};

TEST(zoStoppableThread, ServesQueriesInArrivalOrderUntilTerminated)
{
    gOrder.clear();
    Worker worker;
    ASSERT_EQ(worker.ThreadCreate(), 0);
    EXPECT_NE(worker.ThreadCreate(), 0) << "one system thread per object";
    worker.Go(3);
    for (int i = 1; i <= 5; ++i)
        worker.AddQuery(new Numbered(i));
    // Polls for at most 5000 rounds of about 1 ms, so a worker that never serves all five makes
    // the count check fail instead of hanging the test.
    for (int i = 0; i < 5000 && worker.handled.load() < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The wait inside Terminate also makes it possible to read threadName, a plain string written
    // by the other thread. The destructor calls Terminate a second time, so it has to bear
    // repetition.
    worker.Terminate();
    EXPECT_EQ(worker.handled.load(), 5);
    EXPECT_EQ(worker.threadName, "WorkerThread");
    std::lock_guard<std::mutex> lock(gOrderMutex);
    EXPECT_EQ(gOrder, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(zoStoppableThread, CancelledBeforeGoNeverRuns)
{
    Worker worker;
    ASSERT_EQ(worker.ThreadCreate(), 0);
    worker.Terminate();
    EXPECT_EQ(worker.threadName, "") << "OnRun must not run";
}

TEST(zoStoppableThread, CanRunAgainAfterTermination)
{
    Worker worker;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(worker.ThreadCreate(), 0);
        worker.Go(3);
        // Terminate may overtake the new thread, so whether OnRun ran is left open. What counts is
        // that ThreadCreate succeeds again in round two.
        worker.Terminate();
    }
}

TEST(zoStoppableThread, SleepIsCutShortByCancel)
{
    struct Sleeper : zoStoppableThread {
        Sleeper() : zoStoppableThread("Sleeper", 0) {}
        ~Sleeper() override
        {
            ThreadCancel();
            ThreadWaitTerminate();
        }
        void OnRun() override
        {
            running = true;
            fullSleep = ThreadSleep(60000);
        }
        std::atomic<bool> running{false};
        // Starts as true, so a false at the end can only come from the interrupted ThreadSleep.
        std::atomic<bool> fullSleep{true};
    } sleeper;
    EXPECT_TRUE(sleeper.ThreadSleep(1)) << "a short sleep without cancel runs its full time";
    ASSERT_EQ(sleeper.ThreadCreate(), 0);
    sleeper.Go(3);
    // A cancel before the thread runs would skip its body altogether.
    while (!sleeper.running.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto before = std::chrono::steady_clock::now();
    sleeper.ThreadCancel();
    sleeper.ThreadWaitTerminate();
    // The full sleep would last 60 seconds; the limit of 5 leaves room for a slow machine and
    // still proves the cut.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_FALSE(sleeper.fullSleep.load());
    EXPECT_TRUE(sleeper.TestExit());
}

TEST(zoStoppableThread, UnknownPriorityClassIsReported)
{
    LogCapture capture;
    Worker worker;
    ASSERT_EQ(worker.ThreadCreate(), 0);
    worker.Go(7);
    worker.Terminate();
    EXPECT_EQ(capture.Count("priority class 7 not offered"), 1u);
}

TEST(zoQueryManager, WaitTimesOutStopWakesAndLeftoversAreEnded)
{
    gOrder.clear();
    {
        zoQueryManager manager;
        EXPECT_FALSE(manager.WaitForQuery(10));
        EXPECT_EQ(manager.GetQuery(), nullptr);
        manager.AddQuery(new Numbered(1));
        EXPECT_TRUE(manager.WaitForQuery(0));
        zoQuery* query = manager.GetQuery();
        ASSERT_NE(query, nullptr);
        EXPECT_FALSE(query->HasBeenExecuted());
        query->Done();

        std::atomic<bool> woke{false};
        std::thread waiter([&] {
            manager.WaitForQuery(zoQueryManager::kInfinite);
            woke = true;
        });
        // The waiter may or may not be blocked yet. Both orders must end its infinite wait, since
        // a stopped queue does not block.
        manager.Stop();
        waiter.join();
        EXPECT_TRUE(woke.load());
        EXPECT_TRUE(manager.IsStopped());
        EXPECT_FALSE(manager.WaitForQuery(zoQueryManager::kInfinite)) << "a stopped queue does not block";
        manager.AddQuery(new Numbered(2));
        manager.AddQuery(new Numbered(3));
    }
    std::lock_guard<std::mutex> lock(gOrderMutex);
    EXPECT_EQ(gOrder, (std::vector<int>{1, 2, 3})) << "queries never taken end with the queue";
}

TEST(zoQuery, DoneMarksExecutedBeforeTheQueryEnds)
{
    // Static, because the local struct cannot reach automatic variables and the probe is gone by
    // the time the result is read.
    static bool executedAtDestruction;
    executedAtDestruction = false;
    struct Probe : zoQuery {
        ~Probe() override { executedAtDestruction = HasBeenExecuted(); }
    };
    (new Probe)->Done();
    EXPECT_TRUE(executedAtDestruction);
}

} // namespace
