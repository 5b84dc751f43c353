/*
 * Tests the chain, a loop that calls the hooks of the objects added to it, runs tasks posted from
 * other threads and watches sockets. Most tests let a ChainRunner run the loop, add small probe
 * objects and read what their hooks recorded. A probe begins with an ILibChain_Link and is
 * allocated zeroed, so hooks that are not set stay null. Hooks and tasks run on the loop while the
 * test body runs on its own thread, so what they share is atomic, locked, or read after the loop
 * has ended. At the end, stop hooks come before destroy hooks.
 */
#include "platform/ILib/ILibChain.h"
#include "platform/zoLog/zoMemory.h"

#include "support/ChainRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Records the hooks called on it into a shared journal.
struct Journal {
    // Guards entries while the loop runs. The tests read entries without it, but only after
    // runner.Stop.
    std::mutex mutex;
    std::vector<std::string> entries;
    void Add(const std::string& s)
    {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(s);
    }
};

// link must stay the first member: the chain is given the Probe's address and uses it as a link,
// and the hooks cast the same address back. The memory is zeroed and no constructor runs, so the
// members are plain data and the counter is only pointed to.
struct Probe {
    ILibChain_Link link;
    Journal* journal;
    // Room for seven characters and the terminating zero; snprintf cuts off a longer name.
    char name[8];
    // May be null, in which case passes are not counted.
    std::atomic<int>* passes;
};

void sProbePre(void* o, ILibChain_PollSet*, int*)
{
    Probe* p = static_cast<Probe*>(o);
    if (p->passes)
        p->passes->fetch_add(1);
}
void sProbeStop(void* o)
{
    Probe* p = static_cast<Probe*>(o);
    p->journal->Add(std::string("stop ") + p->name);
}
void sProbeDestroy(void* o)
{
    Probe* p = static_cast<Probe*>(o);
    p->journal->Add(std::string("destroy ") + p->name);
}

Probe* sNewProbe(Journal* j, const char* name, std::atomic<int>* passes = nullptr)
{
    Probe* p = static_cast<Probe*>(zoMallocZeroed(sizeof(Probe)));
    p->link.PreSelect = sProbePre;
    p->link.Stop = sProbeStop;
    p->link.Destroy = sProbeDestroy;
    p->journal = j;
    snprintf(p->name, sizeof p->name, "%s", name);
    p->passes = passes;
    return p;
}

} // namespace

TEST(ILibChainTest, StopHooksRunBeforeDestroyHooksForObjectsAddedBeforeAndDuringTheRun)
{
    Journal journal;
    ChainRunner runner;
    Probe* a = sNewProbe(&journal, "a");
    EXPECT_EQ(0, ILibAddToChain(runner.Chain(), a));
    // Adding an object fills in its link's Chain, which hooks can use later to reach the chain.
    EXPECT_EQ(runner.Chain(), a->link.Chain);
    runner.Start();
    std::atomic<int> passes{0};
    Probe* b = sNewProbe(&journal, "b", &passes); // from this thread, while running
    EXPECT_EQ(0, ILibAddToChain(runner.Chain(), b));
    // Once b's pass hook has run, b is known to be in the chain. Only then is c added, which makes
    // the expected order a, b, c certain.
    ASSERT_TRUE(runner.WaitFor([&] { return passes.load() > 0; }));
    // Adds c from inside a task, so on the loop's own thread, the third way an object can join.
    runner.Run([&] { ILibAddToChain(runner.Chain(), sNewProbe(&journal, "c")); });
    runner.Stop();
    std::vector<std::string> expected = {"stop a", "stop b", "stop c", "destroy a", "destroy b", "destroy c"};
    EXPECT_EQ(expected, journal.entries);
}

TEST(ILibChainTest, BeingDestroyedFromTheMomentStopIsCalled)
{
    ChainRunner runner;
    runner.Start();
    EXPECT_FALSE(ILibIsChainBeingDestroyed(runner.Chain()));
    ILibBaseChain_t* chain = runner.Chain();
    std::atomic<bool> seenInStop{false};
    struct StopProbe {
        ILibChain_Link link;
        std::atomic<bool>* seen;
    };
    StopProbe* p = static_cast<StopProbe*>(zoMallocZeroed(sizeof(StopProbe)));
    p->seen = &seenInStop;
    p->link.Stop = [](void* o) {
        StopProbe* s = static_cast<StopProbe*>(o);
        s->seen->store(ILibIsChainBeingDestroyed(s->link.Chain) != 0);
    };
    ILibAddToChain(chain, p);
    // Hold the loop inside a task so that it cannot notice the stop yet.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> entered;
    runner.Run([] {});
    // The task blocks until it is released, so it is run from a second thread. This thread stays
    // free to stop the chain meanwhile.
    std::thread holder([&] {
        runner.Run([&] {
            entered.set_value();
            released.wait();
        });
    });
    // Waits until the loop is really inside the task. Without this the stop could come first and
    // the check below would prove nothing.
    entered.get_future().wait();
    ILibStopChain(chain);
    EXPECT_TRUE(ILibIsChainBeingDestroyed(chain)); // before the loop has even noticed
    // Must come before the joins: the loop is held in the task and neither thread could end.
    release.set_value();
    holder.join();
    // The chain was stopped directly, so all that is left is to wait for the loop to end. After
    // that seenInStop has its final value.
    runner.Join();
    EXPECT_TRUE(seenInStop.load());
}

namespace {
struct Posted {
    std::mutex mutex;
    // One list for each posting thread, since order is promised only among the tasks of one thread
    // and not between threads.
    std::vector<int> order[4];
    std::atomic<int> offThread{0};
    std::atomic<int> aborted{0};
    ILibBaseChain_t* chain;
};
struct PostedItem {
    Posted* posted;
    int thread;
    int value;
};
// Runs once for each posted item, whether it is carried out or aborted, and deletes the item in
// both cases. The poster must not touch an item after posting it.
void sPostedTask(void* user, int aborted)
{
    PostedItem* item = static_cast<PostedItem*>(user);
    if (aborted)
        item->posted->aborted.fetch_add(1);
    else {
        if (!ILibChain_IsOnChainThread(item->posted->chain))
            item->posted->offThread.fetch_add(1);
        std::lock_guard<std::mutex> lock(item->posted->mutex);
        item->posted->order[item->thread].push_back(item->value);
    }
    delete item;
}
} // namespace

TEST(ILibChainTest, TasksPostedFromManyThreadsRunOnTheLoopInPostingOrder)
{
    ChainRunner runner;
    runner.Start();
    Posted posted;
    posted.chain = runner.Chain();
    const int kPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                ILibChain_RunOnChain(runner.Chain(), sPostedTask, new PostedItem{&posted, t, i});
        });
    for (std::thread& t : threads)
        t.join();
    // The posting threads have ended, but their tasks may still be queued. All 4 * 200 = 800 must
    // be recorded before the chain is stopped, or some could be aborted instead.
    ASSERT_TRUE(runner.WaitFor([&] {
        std::lock_guard<std::mutex> lock(posted.mutex);
        size_t n = 0;
        for (auto& v : posted.order)
            n += v.size();
        return n == 4 * kPerThread;
    }));
    EXPECT_FALSE(ILibChain_IsOnChainThread(runner.Chain()));
    runner.Stop();
    EXPECT_EQ(0, posted.offThread.load());
    EXPECT_EQ(0, posted.aborted.load());
    // Value i at index i shows that nothing was lost, doubled or reordered within a thread.
    for (auto& v : posted.order)
        for (int i = 0; i < kPerThread; ++i)
            ASSERT_EQ(i, v[(size_t)i]);
}

TEST(ILibChainTest, TasksThatCanNoLongerRunAreReportedAborted)
{
    Posted posted;
    // Uses a bare chain, because the test needs an exact order: post, stop, then start.
    // ILibStartChain runs the loop on this thread and returns because the stop was already asked
    // for.
    ILibBaseChain_t* chain = ILibCreateChain();
    posted.chain = chain;
    ILibChain_RunOnChain(chain, sPostedTask, new PostedItem{&posted, 0, 1});
    ILibStopChain(chain);
    ILibStartChain(chain); // stopped before the first pass: the task is aborted
    EXPECT_EQ(1, posted.aborted.load());
    EXPECT_TRUE(posted.order[0].empty());
}

TEST(ILibChainTest, ForceUnBlockRunsThePassHooksAgain)
{
    // The journal and the counter are declared before runner and so outlive it. The probe's hooks
    // can still write to them when runner is destroyed, as this test does not call Stop.
    Journal journal;
    std::atomic<int> passes{0};
    ChainRunner runner;
    ILibAddToChain(runner.Chain(), sNewProbe(&journal, "p", &passes));
    runner.Start();
    ASSERT_TRUE(runner.WaitFor([&] { return passes.load() > 0; }));
    for (int i = 0; i < 3; ++i) {
        int before = passes.load();
        ILibForceUnBlockChain(runner.Chain());
        // Bounded by the real clock, so that a wake-up that does not come fails the check below
        // and does not hang the test.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (passes.load() == before && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_GT(passes.load(), before);
    }
}

namespace {
struct SocketProbe {
    ILibChain_Link link;
    int fd;
    std::atomic<int>* readable;
};
// Adds the socket again on every pass, before the loop waits. sSocketPost then looks up the same
// descriptor in the set.
void sSocketPre(void* o, ILibChain_PollSet* set, int*)
{
    ILibChain_PollSet_Add(set, static_cast<SocketProbe*>(o)->fd, ILibChain_Readable);
}
void sSocketPost(void* o, int, ILibChain_PollSet* set)
{
    SocketProbe* p = static_cast<SocketProbe*>(o);
    if (ILibChain_PollSet_Ready(set, p->fd) & ILibChain_Readable) {
        // Reading takes the data out, so the socket stops being ready. Bytes are counted and not
        // events, because a stream may deliver "abc" in pieces.
        char buf[16];
        ssize_t n = read(p->fd, buf, sizeof buf);
        if (n > 0)
            p->readable->fetch_add((int)n);
    }
}
struct WatchState {
    ILibChain_Watch* watch = nullptr;
    int calls = 0;
};
} // namespace

TEST(ILibChainTest, PassHooksAndWatchesSeeReadableSockets)
{
    int pairA[2], pairB[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, pairA));
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, pairB));
    std::atomic<int> readable{0};
    ChainRunner runner;
    SocketProbe* probe = static_cast<SocketProbe*>(zoMallocZeroed(sizeof(SocketProbe)));
    probe->link.PreSelect = sSocketPre;
    probe->link.PostSelect = sSocketPost;
    probe->fd = pairA[0];
    probe->readable = &readable;
    ILibAddToChain(runner.Chain(), probe);
    WatchState state;
    // The watch is added and its handle stored before the loop starts, so the sink finds
    // state.watch set when it removes itself.
    state.watch = ILibChain_AddWatch(runner.Chain(), pairB[0], ILibChain_Readable,
                                     [](void* user, int, int ready) {
                                         WatchState* s = static_cast<WatchState*>(user);
                                         EXPECT_TRUE(ready & ILibChain_Readable);
                                         ++s->calls;
                                         ILibChain_RemoveWatch(s->watch); // from inside its own sink
                                     },
                                     &state);
    runner.Start();
    ASSERT_EQ(3, write(pairA[1], "abc", 3));
    ASSERT_EQ(1, write(pairB[1], "x", 1));
    EXPECT_TRUE(runner.WaitFor([&] { return readable.load() == 3 && state.calls == 1; }));
    // The sink does not read, so "x" is still waiting too. A watch that was still in place would
    // be called again on the next pass.
    ASSERT_EQ(1, write(pairB[1], "y", 1)); // still unread, but the watch is gone
    runner.Advance(0);
    // Checks the count in a task, on the thread where the sink would have changed it.
    runner.Run([&] { EXPECT_EQ(1, state.calls); });
    runner.Stop();
    // Closed only after the loop has ended, as it polls these sockets until then.
    for (int fd : {pairA[0], pairA[1], pairB[0], pairB[1]})
        close(fd);
}

TEST(ILibChainTest, AStoppedChainIsReplacedByANewOne)
{
    // Three rounds in one process show that a chain leaves nothing behind that keeps the next from
    // starting and ending in the same way.
    for (int round = 0; round < 3; ++round) {
        Journal journal;
        std::atomic<int> passes{0};
        ChainRunner runner;
        ILibAddToChain(runner.Chain(), sNewProbe(&journal, "p", &passes));
        runner.Start();
        ASSERT_TRUE(runner.WaitFor([&] { return passes.load() > 0; }));
        runner.Stop();
        EXPECT_EQ((std::vector<std::string>{"stop p", "destroy p"}), journal.entries);
    }
}

TEST(ILibChainTest, AnObjectAddedDuringTheDestroyHooksIsEndedAtOnce)
{
    Journal journal;
    ChainRunner runner;
    struct Adder {
        ILibChain_Link link;
        Journal* journal;
        int result;
        int* out;
    };
    // Starts at 99 so that the -1 checked below must come from ILibAddToChain.
    int result = 99;
    Adder* adder = static_cast<Adder*>(zoMallocZeroed(sizeof(Adder)));
    adder->journal = &journal;
    adder->out = &result;
    // The stop hooks are over by the time this runs. The late object is refused with -1, yet its
    // own stop and destroy hooks still run, in that order. The adder has no stop hook, so the
    // journal holds only the two "late" entries.
    adder->link.Destroy = [](void* o) {
        Adder* a = static_cast<Adder*>(o);
        *a->out = ILibAddToChain(a->link.Chain, sNewProbe(a->journal, "late"));
    };
    ILibAddToChain(runner.Chain(), adder);
    runner.Start();
    runner.Stop();
    EXPECT_EQ(-1, result);
    EXPECT_EQ((std::vector<std::string>{"stop late", "destroy late"}), journal.entries);
}

TEST(ILibChainTest, TheTestClockDrivesChainTime)
{
    ChainRunner runner;
    // Read before the loop starts. The exact match after Advance(1500) holds only if running the
    // loop does not move the time by itself.
    uint64_t start = ILibChain_NowMs(runner.Chain());
    runner.Start();
    runner.Advance(1500);
    EXPECT_EQ(start + 1500, ILibChain_NowMs(runner.Chain()));
}
