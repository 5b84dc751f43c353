#ifndef ZOSTREAMING_ZOSTREAMINGENGINE_H
#define ZOSTREAMING_ZOSTREAMINGENGINE_H

#include "platform/zoLog/zoExport.h"
#include "platform/zoStreaming/zoStreamingAgent.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

struct zoThread;

// Runs streaming agents (zoStreamingAgent.h) on worker threads of its own.
//
// Life: construct, Setup() (one worker), optionally SetWorkerCount(n), hand
// agents over with zoStreamingAgent::SetStreamingEngine, Terminate(), delete.
// Timed waits follow the library clock (zoTime), the test clock included.
class ONDEX_API zoStreamingEngine {
public:
    enum { kMaxWorkers = 64 };
    // Results of Setup, SetWorkerCount and AddTransferAgent.
    enum {
        kOK = 0,
        kErrorTerminated = -1, // Terminate was called
        kErrorNotSetUp = -2,
        kErrorNoThread = -3, // the system refused a thread
        kErrorBadAgent = -4  // none, or held already
    };

    zoStreamingEngine();

    // Starts the first worker; 0 once it runs its loop (and when called again).
    virtual int Setup();
    // Stops and joins every worker, then destroys every agent still held (on
    // the calling thread, which must not be a worker). Later calls do nothing.
    virtual void Terminate();
    // Runs aCount workers (1 to kMaxWorkers); extra ones end after their
    // current call. 0 on success.
    virtual int SetWorkerCount(unsigned aCount);
    // Takes the agent (use zoStreamingAgent::SetStreamingEngine); 0 when taken.
    virtual int AddTransferAgent(zoStreamingAgent* aAgent);
    // Detaches the agent; it is destroyed on a worker thread, after its current
    // PreProcess or Process when it runs (also when called from inside them).
    // The caller must not use the agent afterwards.
    virtual void RemoveTransferAgent(zoStreamingAgent* aAgent);
    // The agent's next pass at once (zoStreamingAgent::WakeUp).
    virtual void WakeUp(zoStreamingAgent* aAgent);

    // Terminates first.
    virtual ~zoStreamingEngine();
    zoStreamingEngine(const zoStreamingEngine&) = delete;
    zoStreamingEngine& operator=(const zoStreamingEngine&) = delete;

    unsigned GetAgentCount();
    unsigned GetWorkerCount();

private:
    struct Record;
    typedef std::multimap<uint64_t, Record*> TimerMap;

    static void sWorker(void* aSelf);
    static void sClockChanged(void* aSelf);
    void RunWorker();
    int StartWorkersLocked();
    void MakeDueLocked(Record* aRecord);
    void DoomLocked(Record* aRecord);
    static void Destroy(Record* aRecord);

    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mSetUp;
    bool mStopping;
    bool mTerminated;
    bool mListening;
    unsigned mWanted;
    unsigned mActive;  // workers started and not told to end
    unsigned mRunning; // workers inside their loop
    std::vector<zoThread*> mThreads;
    std::unordered_map<zoStreamingAgent*, Record*> mAgents;
    std::deque<Record*> mReady;
    TimerMap mTimers;
    std::vector<Record*> mDoomed;
};

#endif
