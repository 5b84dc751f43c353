#ifndef UPNP_CONTROLPOINT_STACK_CPCONTEXT_H
#define UPNP_CONTROLPOINT_STACK_CPCONTEXT_H

#include "platform/zoLog/zoExport.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>


typedef struct ILibBaseChain ILibBaseChain_t;
class UPnPCommand;
struct UPnPDevice;
struct OndexContextSync;

// The stack's command list, oldest command first, with an index by unique ID
// (several commands may share one while a follow-up takes a request over).
// Guarded by the context's command-list lock. The links live in the commands:
// a command is in at most one list, and listing it allocates nothing (the
// index's buckets grow with the list and stay).
class ONDEX_API UPnPCommandList {
public:
    class iterator {
    public:
        iterator() : mCommand(nullptr) {}
        explicit iterator(UPnPCommand* aCommand) : mCommand(aCommand) {}
        UPnPCommand* operator*() const { return mCommand; }
        iterator& operator++();
        bool operator==(const iterator& aOther) const { return mCommand == aOther.mCommand; }
        bool operator!=(const iterator& aOther) const { return mCommand != aOther.mCommand; }

    private:
        UPnPCommand* mCommand;
    };

    UPnPCommandList() = default;
    UPnPCommandList(const UPnPCommandList&) = delete;
    UPnPCommandList& operator=(const UPnPCommandList&) = delete;

    bool empty() const { return mFirst == nullptr; }
    UPnPCommand* front() const { return mFirst; }
    iterator begin() { return iterator(mFirst); }
    iterator end() { return iterator(); }
    void push_back(UPnPCommand* aCommand);
    void pop_front();
    // The iterator after the erased command.
    iterator erase(iterator aPosition);
    // The newest command of the unique ID (and of the command ID when it is
    // not 0), or null.
    UPnPCommand* FindNewest(uint32_t aUniqueID, uint32_t aCommandID) const;

private:
    void Index(UPnPCommand* aCommand);
    void Unindex(UPnPCommand* aCommand);
    void Unlink(UPnPCommand* aCommand);
    void Rehash(size_t aBucketCount);

    UPnPCommand* mFirst = nullptr;
    UPnPCommand* mLast = nullptr;
    size_t mCount = 0;
    std::vector<UPnPCommand*> mBuckets;  // a power of two; each chain newer first
};

// Joins the stack to the event loop: owns the loop and its thread
// ("OndexStack"), guards the command list and is how code on the loop thread
// finds and completes commands.
//
// Lock protocol: a look-up that finds a command returns with the command-list
// lock held; the caller gives it back by completing the command with aLocked
// true or by UnlockCommandList. A look-up that finds nothing has already
// given it back. The lock is recursive.
class ONDEX_API OndexContext {
public:
    typedef void (*CompletionCallback)(void* aUser, void* aCommand);
    typedef unsigned long (*NewCommandCallback)(void* aUser, long aCommandID, void* aDevice);

    OndexContext(UPnPCommandList* aCommands, CompletionCallback aCompletion,
                 NewCommandCallback aNewCommand, void* aUser);
    // Neither stops the thread nor touches the list.
    ~OndexContext();

    OndexContext(const OndexContext&) = delete;
    OndexContext& operator=(const OndexContext&) = delete;

    // Creates the event loop; false when it cannot be made.
    bool Start();
    ILibBaseChain_t* GetBaseChain();
    // Starts the loop thread and returns once it runs; false when the thread
    // cannot be made.
    bool StartStack();
    // Stops the loop and joins its thread. 1 when a completion was signalled
    // since the previous stop, else 0.
    int EndStack();
    // Forgets the event loop (the context does not destroy it).
    void End();
    // 0 stopped, 1 running, 2 stopping.
    int GetState();

    void Lock();
    void Unlock();
    // True on the loop thread while it runs.
    bool IsOnLoopThread() const;
    // Lock depth held by the calling thread (for checks).
    int GetLockDepth();

    // Newest command with this unique ID (and, when aCommandID is not 0,
    // exactly that command ID), returned with the lock held; NULL and the
    // lock given back when none.
    UPnPCommand* GetEntryByUniqueID(unsigned long aUniqueID, unsigned long aCommandID = 0);
    // Asks the stack's modules for an event command and returns it with the
    // lock held; NULL (no lock held) when none was made.
    UPnPCommand* GetNewCommand(unsigned long aCommandID, UPnPDevice* aDevice);
    // Records the completion under the lock, then signals it. aLocked: the
    // caller holds the lock once, which is given back. The command must not
    // be touched afterwards.
    void SetCommandCompletedNoDevice(UPnPCommand* aCommand, int aError, bool aLocked);
    // Marks that a completion waits, gives back the lock when aLocked and
    // calls the completion callback.
    void SignalCommandCompleted(UPnPCommand* aCommand, bool aLocked);

    // Through the context of the device's control point (its first owner
    // value).
    static OndexContext* GetContext(UPnPDevice* aDevice);
    static UPnPCommand* GetEntryByUniqueID(UPnPDevice* aDevice, unsigned long aUniqueID,
                                           unsigned long aCommandID = 0);
    static UPnPCommand* GetNewCommand(UPnPDevice* aDevice, unsigned long aCommandID);
    // The error becomes -7 when the device is NULL or being removed. With no
    // device the command is completed through its stack's context.
    static void SetCommandCompleted(UPnPDevice* aDevice, UPnPCommand* aCommand, int aError, bool aLocked);
    // Nothing for a NULL context.
    static void LockCommandList(OndexContext* aContext);
    static void UnlockCommandList(OndexContext* aContext);

    uint32_t _mMagicNumber;

private:
    static void sOndexThreadFunc(void* aContext);

    ILibBaseChain_t* mBaseChain;
    OndexContextSync* mSync;
    std::atomic<int> mState;
    std::atomic<uint8_t> mfCommandWaiting;
    UPnPCommandList* mCommands;
    CompletionCallback mCompletion;
    NewCommandCallback mNewCommand;
    void* mUser;
    int mInMutex;
};

#endif
