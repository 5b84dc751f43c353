#ifndef TESTS_SUPPORT_CHAINRUNNER_H
#define TESTS_SUPPORT_CHAINRUNNER_H

#include "platform/ILib/ILibChain.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

// Runs a fresh chain on its own thread for a test, with a test clock that only
// moves when the test advances it. The chain frees itself when stopped.
class ChainRunner {
public:
    explicit ChainRunner(bool aTestClock = true);
    ~ChainRunner(); // stops and joins when still running

    ILibBaseChain_t* Chain() const { return mChain; }

    // Starts the loop thread (objects may be added to Chain() before).
    void Start();
    // Runs fn on the loop thread and waits for it (bounded: fails the test after 5 s).
    void Run(const std::function<void()>& fn);
    // Moves the test clock forward and wakes the loop; then waits for one full pass.
    void Advance(uint64_t aMs);
    // Waits until pred holds (polled on the loop thread between passes), at most aTimeoutMs.
    bool WaitFor(const std::function<bool()>& pred, int aTimeoutMs = 5000);
    // Stops the chain and joins the thread.
    void Stop();
    // Joins the thread of a chain that the test stopped itself.
    void Join();

    uint64_t Now() const { return mNow.load(); }

private:
    static uint64_t sClock(void* aUser);

    ILibBaseChain_t* mChain;
    std::atomic<uint64_t> mNow{1000000};
    std::thread mThread;
    bool mStarted = false;
};

#endif
