#ifndef ZOSTREAMING_ZOSTREAMINGAGENT_H
#define ZOSTREAMING_ZOSTREAMINGAGENT_H

#include "platform/zoLog/zoExport.h"

#include <atomic>

class zoStreamingEngine;

// How a transfer ended, as an agent reports it to its engine: the values
// below, or the error status of a stream operation (zoStream.h, 11 and up).
typedef int zoStreamingStatus;
enum {
    kzoStreamingStatus_OK = 0,
    kzoStreamingStatus_NotServed = 8,      // the stream did not open or the request was refused
    kzoStreamingStatus_ConnectionLost = 9, // peer gone, stalled or a send error
    kzoStreamingStatus_MethodNotServed = 10
};

// One transfer run by a streaming engine. The engine's threads repeat, for
// each agent it holds:
//     t = PreProcess();   // -1: wait for WakeUp(); 0: go on at once;
//                         // n > 0: wait at most n ms (library clock) or until WakeUp()
//     Process();
// No two threads run one agent at once, and every agent gets one Process per
// pass. The engine owns the agent from SetStreamingEngine on and destroys it
// (on one of its threads) after RemoveTransferAgent, or at Terminate.
class ONDEX_API zoStreamingAgent {
public:
    zoStreamingAgent();
    virtual ~zoStreamingAgent();
    zoStreamingAgent(const zoStreamingAgent&) = delete;
    zoStreamingAgent& operator=(const zoStreamingAgent&) = delete;

    // Called by the engine when it takes the agent (on the caller's thread of
    // SetStreamingEngine) and before it destroys it (on an engine thread, or on
    // the thread that terminates the engine). The base keeps the engine pointer
    // and clears it.
    virtual void AddedToStreamingEngine();
    virtual void RemovedFromStreamingEngine();

    virtual int PreProcess() = 0;
    virtual void Process() = 0;

    // Hands the agent over to aEngine, which owns it from now on. False when the
    // engine does not take it (not set up, terminated, or no engine): the agent
    // is then destroyed at once, before the call returns.
    bool SetStreamingEngine(zoStreamingEngine* aEngine);
    zoStreamingEngine* GetStreamingEngine() const { return mEngine.load(); }

    // Asks for the next pass at once; any thread. A wake-up that arrives while
    // PreProcess runs cuts the wait that follows it.
    void WakeUp();

    // Records how the transfer ended (logged); the agent then usually removes
    // itself from its engine.
    virtual void TransferTerminated(zoStreamingStatus aStatus);
    bool IsTransferTerminated() const { return mTerminated.load(); }
    zoStreamingStatus GetTransferStatus() const { return mStatus.load(); }

private:
    friend class zoStreamingEngine;
    std::atomic<zoStreamingEngine*> mEngine;
    std::atomic<bool> mTerminated;
    std::atomic<int> mStatus;
};

#endif
