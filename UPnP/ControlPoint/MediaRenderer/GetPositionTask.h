#ifndef UPNP_CONTROLPOINT_MEDIARENDERER_GETPOSITIONTASK_H
#define UPNP_CONTROLPOINT_MEDIARENDERER_GETPOSITIONTASK_H

// A renderer's position poller: at most one GetPositionInfo and one
// X_DLNA_GetBytePositionInfo poll in flight, the next one the delay after the
// previous one completed (a timer on the stack's lifetime set). Reached from
// the host's thread (state changes, poll completions) and the event loop
// (timer triggers); its own mutex serialises them, and it is always taken
// before the stack's command-list lock.

#include "platform/ILib/ILibLifeTime.h"
#include "platform/zo/zoMutex.h"
#include "platform/zoLog/zoExport.h"

#include <cstdint>

class UPnPRenderer;
class UPnPStack;
class CmdGetPosition;
class CmdGetBytePosition;
struct GetPositionTask_TimeLife;

enum PositionTaskState {
    PositionTaskState_WaitTrigger = 0,
    PositionTaskState_WaitCommand = 1,
    PositionTaskState_Done = 2
};

class GetPositionTask {
public:
    GetPositionTask(UPnPStack* aStack, UPnPRenderer* aRenderer, long aDelaySeconds);
    virtual ~GetPositionTask();
    GetPositionTask(const GetPositionTask&) = delete;
    GetPositionTask& operator=(const GetPositionTask&) = delete;

    virtual void Start();
    virtual void Stop();
    virtual void setDelay(long aSeconds);
    // Milliseconds; -1 when polling is off.
    virtual long getDelay() const { return mDelay; }

    void CreateCmdGetPosition();
    void CreateCmdGetBytePosition();
    // A poll completed without error; only the poller's own pending poll counts.
    void GetPositionCompleted(CmdGetPosition* aPoll);
    void GetBytePositionCompleted(CmdGetBytePosition* aPoll);
    // A poll completed with an error: released when it is the pending one, no
    // new timer.
    void ReleaseCmdGetPosition(CmdGetPosition* aPoll);
    void ReleaseCmdGetBytePosition(CmdGetBytePosition* aPoll);

    static void sCmdGetPositionTrigger(void* aKey);
    static void sCmdGetBytePositionTrigger(void* aKey);

    PositionTaskState GetPositionState() const;
    PositionTaskState GetBytePositionState() const;
    bool IsStarted() const;
    bool IsBytePollingOffered() const { return mfBytePolling; }

private:
    void Log(const char* aFormat) const;
    void LogID(const char* aFormat, long aValue) const;
    void PositionDone(bool aRearm);
    void BytePositionDone(bool aRearm);

    UPnPRenderer* mRenderer;
    UPnPStack* mStack;
    mutable zoMutex mMutex;
    bool mfStarted;
    ILibLifeTime_t* mLifeTime;
    int32_t mDelay;
    PositionTaskState mCmdPositionState;
    CmdGetPosition* mCmdPosition;          // never dereferenced: compared by ID
    uint32_t mCmdPositionID;
    GetPositionTask_TimeLife* mPositionKey;
    PositionTaskState mCmdBytePositionState;
    CmdGetBytePosition* mCmdBytePosition;
    uint32_t mCmdBytePositionID;
    GetPositionTask_TimeLife* mBytePositionKey;
    bool mfBytePolling;
};

#endif
