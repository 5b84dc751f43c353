/*
 * Runs transfer agents on a pool of worker threads that share one queue. AddTransferAgent wraps an
 * agent in a Record and queues it; a worker calls PreProcess, then either calls Process at once or
 * parks the record until its timer or WakeUp makes it due, and afterwards queues it again at the
 * back. mMutex guards the containers, counters and records, and is released around calls into
 * agents. Terminate joins the workers before it destroys the agents that are left, and the engine
 * cannot be set up again after it.
 */
#include "platform/zoStreaming/zoStreamingEngine.h"

#include "platform/zo/zoTime.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoOS/zoThread.h"

#include <algorithm>
#include <chrono>

namespace {

const int kLogModule = 11;
// Longest real-time sleep of a worker with timers pending: with the test
// clock the library time does not follow real time, so workers look again.
const uint64_t kMaxRealWaitMs = 1000;

// The engine whose loop this thread runs, null on other threads; Terminate uses it to avoid
// waiting for its own thread.
thread_local zoStreamingEngine* tWorkerOf = nullptr;

} // namespace

// Scheduling state of one agent, read and changed under mMutex once it is published.
struct zoStreamingEngine::Record {
    enum State {
        kQueued,  // in mReady
        kRunning, // a worker calls into it
        kWaiting  // after PreProcess: in mTimers (timed) or nowhere (until WakeUp)
    };
    zoStreamingAgent* agent;
    State state;
    bool processNext; // queued for Process (a wait ended) rather than PreProcess
    bool wake;        // WakeUp while running
    // Set when the agent is due for destruction. A worker checks it after each call into the
    // agent, since it may change while the lock is released.
    bool removed;
    bool timed;
    // Valid only while timed is true; erasing the timer must clear timed, or the dead iterator
    // would be erased again.
    TimerMap::iterator timer;
};

zoStreamingEngine::zoStreamingEngine()
    : mSetUp(false),
      mStopping(false),
      mTerminated(false),
      mListening(false),
      mWanted(1),
      mActive(0),
      mRunning(0)
{
}

zoStreamingEngine::~zoStreamingEngine()
{
    Terminate();
}

int zoStreamingEngine::Setup()
{
    bool listen = false;
    int result;
    {
        std::unique_lock<std::mutex> lock(mMutex);
        if (mTerminated || mStopping)
            return kErrorTerminated;
        if (mSetUp)
            return kOK;
        result = StartWorkersLocked();
        if (result == kOK) {
            mSetUp = true;
            listen = !mListening;
            mListening = true;
            // Ready once a worker runs its loop.
            mCondition.wait(lock, [this] { return mRunning > 0 || mStopping; });
        }
    }
    // Done without mMutex, because sClockChanged locks it.
    if (listen)
        zoTime_AddClockListener(sClockChanged, this);
    return result;
}

int zoStreamingEngine::StartWorkersLocked()
{
    while (mActive < mWanted) {
        zoThreadDesc desc = {sWorker, this, "zoStreaming", 0};
        zoThread* thread = zoThread_New(&desc);
        if (thread == nullptr || zoThread_Run(thread) != 0) {
            zoThread_Delete(thread);
            zoLog(kzoLog_Error, kLogModule, "zoStreamingEngine: cannot start a worker thread\n");
            // Fewer workers than wanted still count as success: if 4 are wanted and the third
            // cannot start, mActive stays 2 and the result is kOK.
            return mActive > 0 ? kOK : kErrorNoThread;
        }
        mThreads.push_back(thread);
        // Counted by the starter rather than the new thread, so the loop does not depend on when
        // that thread gets to run.
        ++mActive;
    }
    return kOK;
}

int zoStreamingEngine::SetWorkerCount(unsigned aCount)
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (mTerminated || mStopping)
        return kErrorTerminated;
    // A count of 0 becomes 1, and anything above kMaxWorkers becomes kMaxWorkers.
    mWanted = std::max(1u, std::min<unsigned>(aCount, kMaxWorkers));
    if (!mSetUp)
        return kOK; // taken by Setup
    if (mActive > mWanted) {
        mCondition.notify_all(); // the extra ones end
        return kOK;
    }
    return StartWorkersLocked();
}

unsigned zoStreamingEngine::GetAgentCount()
{
    std::lock_guard<std::mutex> guard(mMutex);
    // Agents removed while queued or waiting still count until a worker takes them from mDoomed.
    return (unsigned)(mAgents.size() + mDoomed.size());
}

unsigned zoStreamingEngine::GetWorkerCount()
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mActive;
}

int zoStreamingEngine::AddTransferAgent(zoStreamingAgent* aAgent)
{
    if (aAgent == nullptr)
        return kErrorBadAgent;
    int result = kOK;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // An agent already held is refused without being deleted, because its record is still in
        // use.
        if (mAgents.count(aAgent) != 0)
            return kErrorBadAgent;
        if (mTerminated || mStopping)
            result = kErrorTerminated;
        else if (!mSetUp)
            result = kErrorNotSetUp;
    }
    if (result != kOK) {
        zoLog(kzoLog_Error, kLogModule, "zoStreamingEngine: agent refused (TA = %p), engine not running\n",
              (void*)aAgent);
        aAgent->mEngine.store(nullptr);
        delete aAgent;
        return result;
    }
    aAgent->mEngine.store(this);
    // The hook runs unlocked and before the record is published, so it may call the engine, and no
    // worker can enter the agent until it has returned.
    aAgent->AddedToStreamingEngine();
    Record* record = new Record{aAgent, Record::kQueued, false, false, false, false, TimerMap::iterator()};
    std::unique_lock<std::mutex> lock(mMutex);
    // The state is checked again because the lock was free during the hook.
    if (mTerminated) {
        lock.unlock();
        Destroy(record); // Terminate ran meanwhile
        return kErrorTerminated;
    }
    if (mStopping) {
        // Terminate runs: it finds the agent among the doomed ones.
        record->removed = true;
        mDoomed.push_back(record);
        return kErrorTerminated;
    }
    mAgents.emplace(aAgent, record);
    mReady.push_back(record);
    mCondition.notify_one();
    return kOK;
}

// Takes the record out of whichever container its state implies, so that no worker can pick it up
// again. The caller has already removed it from mAgents.
void zoStreamingEngine::DoomLocked(Record* aRecord)
{
    aRecord->removed = true;
    if (aRecord->state == Record::kRunning)
        return; // its worker destroys it after the current call
    if (aRecord->state == Record::kQueued) {
        auto it = std::find(mReady.begin(), mReady.end(), aRecord);
        if (it != mReady.end())
            mReady.erase(it);
    } else if (aRecord->timed) {
        mTimers.erase(aRecord->timer);
        aRecord->timed = false;
    }
    mDoomed.push_back(aRecord);
    mCondition.notify_one();
}

void zoStreamingEngine::RemoveTransferAgent(zoStreamingAgent* aAgent)
{
    std::lock_guard<std::mutex> guard(mMutex);
    auto it = mAgents.find(aAgent);
    if (it == mAgents.end()) {
        zoLog(kzoLog_Warning, kLogModule, "zoStreamingEngine: remove of an unknown agent (TA = %p)\n", (void*)aAgent);
        return;
    }
    Record* record = it->second;
    mAgents.erase(it);
    DoomLocked(record);
}

// A waiting agent goes to the queue for its Process.
void zoStreamingEngine::MakeDueLocked(Record* aRecord)
{
    if (aRecord->timed) {
        mTimers.erase(aRecord->timer);
        aRecord->timed = false;
    }
    aRecord->state = Record::kQueued;
    // PreProcess has already run for this pass, so the next turn goes straight to Process.
    aRecord->processNext = true;
    mReady.push_back(aRecord);
    mCondition.notify_one();
}

void zoStreamingEngine::WakeUp(zoStreamingAgent* aAgent)
{
    std::lock_guard<std::mutex> guard(mMutex);
    auto it = mAgents.find(aAgent);
    if (it == mAgents.end())
        return;
    Record* record = it->second;
    // The flag matters only during PreProcess. After Process the record is queued again at once,
    // so a wake-up then needs no memory.
    if (record->state == Record::kRunning)
        record->wake = true;
    else if (record->state == Record::kWaiting)
        MakeDueLocked(record);
    // Queued: its pass comes anyway.
}

// Call without mMutex: the hook and the destructor are agent code that may call the engine, and
// the mutex is not recursive.
void zoStreamingEngine::Destroy(Record* aRecord)
{
    zoStreamingAgent* agent = aRecord->agent;
    delete aRecord;
    agent->RemovedFromStreamingEngine();
    // Repeated here because an override of the hook may not call the base, which clears the
    // pointer.
    agent->mEngine.store(nullptr);
    delete agent;
}

void zoStreamingEngine::sWorker(void* aSelf)
{
    static_cast<zoStreamingEngine*>(aSelf)->RunWorker();
}

void zoStreamingEngine::sClockChanged(void* aSelf)
{
    zoStreamingEngine* self = static_cast<zoStreamingEngine*>(aSelf);
    std::lock_guard<std::mutex> guard(self->mMutex);
    self->mCondition.notify_all();
}

void zoStreamingEngine::RunWorker()
{
    tWorkerOf = this;
    std::unique_lock<std::mutex> lock(mMutex);
    ++mRunning;
    mCondition.notify_all();
    for (;;) {
        if (mStopping)
            break;
        if (mActive > mWanted) {
            // A surplus worker lowers the count itself under the lock, so exactly the excess
            // leaves. Its thread object stays in mThreads until Terminate joins it.
            --mActive;
            break;
        }
        if (!mDoomed.empty()) {
            Record* record = mDoomed.back();
            mDoomed.pop_back();
            // One agent is destroyed per turn, then the loop starts over because the state may
            // have changed while unlocked.
            lock.unlock();
            Destroy(record);
            lock.lock();
            continue;
        }
        uint64_t now = zoTime_GetLocalTimeMS();
        while (!mTimers.empty() && mTimers.begin()->first <= now)
            MakeDueLocked(mTimers.begin()->second);
        if (mReady.empty()) {
            if (mTimers.empty()) {
                mCondition.wait(lock);
            } else {
                // The loop above removed timers already due, so the subtraction cannot wrap. A
                // timer due at 1050 gives 30 ms at time 1020; one due 4000 ms ahead gives 1000 ms
                // and another look.
                uint64_t left = std::min(mTimers.begin()->first - now, kMaxRealWaitMs);
                mCondition.wait_for(lock, std::chrono::milliseconds(left));
            }
            continue;
        }
        Record* record = mReady.front();
        mReady.pop_front();
        record->state = Record::kRunning;
        bool process = record->processNext;
        record->processNext = false;
        if (!process) {
            // Cleared under the lock before the call, so that a WakeUp during PreProcess survives
            // to cancel the wait.
            record->wake = false;
            lock.unlock();
            int wait = record->agent->PreProcess();
            lock.lock();
            // The record is parked only if the agent asked to wait and was neither removed nor
            // woken meanwhile. Otherwise Process follows in this same turn, unless it was removed.
            if (!record->removed && wait != 0 && !record->wake) {
                record->state = Record::kWaiting;
                if (wait > 0) {
                    // The due time counts from after PreProcess returned: 50 returned at library
                    // time 1000 gives 1050.
                    uint64_t due = zoTime_GetLocalTimeMS() + (uint64_t)wait;
                    bool first = mTimers.empty() || due < mTimers.begin()->first;
                    record->timer = mTimers.emplace(due, record);
                    record->timed = true;
                    if (first)
                        mCondition.notify_one(); // a sleeping worker may need to wake sooner
                }
                continue;
            }
            if (!record->removed) {
                lock.unlock();
                record->agent->Process();
                lock.lock();
            }
        } else {
            lock.unlock();
            record->agent->Process();
            lock.lock();
        }
        if (record->removed) {
            lock.unlock();
            Destroy(record);
            lock.lock();
            continue;
        }
        record->state = Record::kQueued;
        // Going to the back of the queue gives the other ready agents their turn first.
        mReady.push_back(record);
    }
    --mRunning;
    lock.unlock();
    tWorkerOf = nullptr;
}

void zoStreamingEngine::Terminate()
{
    std::vector<zoThread*> threads;
    bool listening;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (mTerminated)
            return;
        // A worker joining its own thread would wait forever.
        if (tWorkerOf == this) {
            zoLog(kzoLog_Error, kLogModule, "zoStreamingEngine: Terminate called from a worker thread (ignored)\n");
            return;
        }
        mStopping = true;
        mCondition.notify_all();
        // The threads are moved out so they can be joined without mMutex, which each worker needs
        // to see mStopping and leave.
        threads.swap(mThreads);
        listening = mListening;
        mListening = false;
    }
    if (listening)
        zoTime_RemoveClockListener(sClockChanged, this);
    for (zoThread* thread : threads) {
        zoThread_Wait(thread);
        zoThread_Delete(thread);
    }
    std::vector<Record*> left;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // No worker is left by now. mAgents and mDoomed share no record, since removal erases from
        // the map first, so each one is destroyed once.
        for (auto& entry : mAgents)
            left.push_back(entry.second);
        mAgents.clear();
        left.insert(left.end(), mDoomed.begin(), mDoomed.end());
        mDoomed.clear();
        mReady.clear();
        mTimers.clear();
        mActive = 0;
        // Set in the same locked step that empties mDoomed: an AddTransferAgent before it leaves
        // its record there to be collected, one after it destroys its own.
        mTerminated = true;
        mSetUp = false;
    }
    for (Record* record : left)
        Destroy(record);
}
