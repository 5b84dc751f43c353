#include "ChainRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

ChainRunner::ChainRunner(bool aTestClock) : mChain(ILibCreateChain())
{
    if (aTestClock)
        ILibChain_SetClock(mChain, sClock, this);
}

ChainRunner::~ChainRunner()
{
    if (mStarted)
        Stop();
    else if (mChain != nullptr) {
        // Never started: run it once so that it frees itself.
        ILibStopChain(mChain);
        ILibStartChain(mChain);
    }
}

uint64_t ChainRunner::sClock(void* aUser)
{
    return static_cast<ChainRunner*>(aUser)->mNow.load();
}

void ChainRunner::Start()
{
    mStarted = true;
    ILibBaseChain_t* chain = mChain;
    mThread = std::thread([chain] { ILibStartChain(chain); });
}

namespace {
struct Call {
    const std::function<void()>* fn;
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
};
void sRunCall(void* aUser, int aAborted)
{
    Call* call = static_cast<Call*>(aUser);
    if (!aAborted)
        (*call->fn)();
    std::lock_guard<std::mutex> lock(call->mutex);
    call->done = true;
    call->cv.notify_all();
}
} // namespace

void ChainRunner::Run(const std::function<void()>& fn)
{
    Call* call = new Call;
    call->fn = &fn;
    ILibChain_RunOnChain(mChain, sRunCall, call);
    std::unique_lock<std::mutex> lock(call->mutex);
    bool ok = call->cv.wait_for(lock, std::chrono::seconds(5), [call] { return call->done; });
    lock.unlock();
    if (ok)
        delete call;
    else
        ADD_FAILURE() << "ChainRunner::Run: loop did not run the call in time"; // leaked on purpose
}

void ChainRunner::Advance(uint64_t aMs)
{
    mNow.fetch_add(aMs);
    ILibForceUnBlockChain(mChain);
    // Two round trips: the first pass may have been in progress when the clock moved.
    Run([] {});
    Run([] {});
}

bool ChainRunner::WaitFor(const std::function<bool()>& pred, int aTimeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
    for (;;) {
        bool result = false;
        Run([&] { result = pred(); });
        if (result)
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void ChainRunner::Stop()
{
    if (!mStarted)
        return;
    ILibStopChain(mChain);
    mThread.join();
    mStarted = false;
    mChain = nullptr;
}

void ChainRunner::Join()
{
    if (!mStarted)
        return;
    mThread.join();
    mStarted = false;
    mChain = nullptr;
}
