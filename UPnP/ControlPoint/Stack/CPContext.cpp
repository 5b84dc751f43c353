#include "UPnP/ControlPoint/Stack/CPContext.h"

#include <atomic>
#include <thread>


#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/ILib/ILibChain.h"
#include "platform/zo/zoCondition.h"
#include "platform/zo/zoMutex.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoDebug.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoOS/zoThread.h"

enum { kLogModule = 5 };
static const uint32_t kContextMagic = 0xBEDADABE;

static bool sIsContext(const OndexContext* aContext)
{
    return aContext != nullptr && aContext->_mMagicNumber == kContextMagic;
}

#define CONTEXT_ASSERT(ctx)                                                                                    \
    zoAssertText(sIsContext(ctx), "((this) != NULL) && ((this)->_mMagicNumber == (0xBEDADABE))", __FILE__,    \
                 __LINE__)
#define STATIC_CONTEXT_ASSERT(ctx)                                                                             \
    zoAssertText(sIsContext(ctx), "((theContext) != NULL) && ((theContext)->_mMagicNumber == (0xBEDADABE))",  \
                 __FILE__, __LINE__)

// The platform objects behind the context: the command-list lock (recursive),
// the start hand-shake and the loop thread.
struct OndexContextSync {
    zoMutex mutex;
    zoCondition started;
    std::atomic<bool> fThreadStarted{false};
    zoThread* thread = nullptr;
    std::atomic<std::thread::id> loopThread{};   // while the loop thread runs
};

OndexContext::OndexContext(UPnPCommandList* aCommands, CompletionCallback aCompletion, NewCommandCallback aNewCommand,
                           void* aUser)
    : _mMagicNumber(0),
      mBaseChain(nullptr),
      mSync(new OndexContextSync),
      mState(0),
      mfCommandWaiting(0),
      mCommands(aCommands),
      mCompletion(aCompletion),
      mNewCommand(aNewCommand),
      mUser(aUser),
      mInMutex(0)
{
    _mMagicNumber = kContextMagic;
    zoLog(kzoLog_Info, kLogModule, "Control point initialized\n");
}

OndexContext::~OndexContext()
{
    CONTEXT_ASSERT(this);
    zoAssertText(GetLockDepth() == 0, "mInMutex == 0", __FILE__, __LINE__);
    _mMagicNumber = 0;
    delete mSync;
}

bool OndexContext::Start()
{
    CONTEXT_ASSERT(this);
    zoAssertText(mBaseChain == nullptr, "mBaseChain == NULL", __FILE__, __LINE__);
    mBaseChain = ILibCreateChain();
    return mBaseChain != nullptr;
}

ILibBaseChain_t* OndexContext::GetBaseChain()
{
    CONTEXT_ASSERT(this);
    return mBaseChain;
}

int OndexContext::GetState()
{
    CONTEXT_ASSERT(this);
    return mState.load();
}

void OndexContext::sOndexThreadFunc(void* aContext)
{
    OndexContext* context = static_cast<OndexContext*>(aContext);
    zoDebug_SetThreadName("OndexStack");
    zoLog(kzoLog_Info, kLogModule, "Control point started\n");
    context->mState.store(1);
    context->mSync->loopThread.store(std::this_thread::get_id());
    context->mSync->fThreadStarted.store(true);
    context->mSync->started.Signal();
    ILibStartChain(context->mBaseChain);
    zoLog(kzoLog_Info, kLogModule, "Control point stopped\n");
    context->mSync->loopThread.store(std::thread::id());
    context->mState.store(0);
}

bool OndexContext::IsOnLoopThread() const
{
    return mSync->loopThread.load() == std::this_thread::get_id();
}

bool OndexContext::StartStack()
{
    CONTEXT_ASSERT(this);
    zoAssertText(mSync->thread == nullptr, "mThread == NULL", __FILE__, __LINE__);
    zoAssert(mBaseChain != nullptr);
    zoLog(kzoLog_Info, kLogModule, "Control point starting\n");

    zoThreadDesc desc = {};
    desc.mFunction = sOndexThreadFunc;
    desc.mArgument = this;
    desc.mName = "OndexStack";
    zoThread* thread = zoThread_New(&desc);
    if (thread == nullptr)
        return false;
    mSync->fThreadStarted.store(false);
    mSync->started.Reset();
    if (zoThread_Run(thread) != 0) {
        zoThread_Delete(thread);
        return false;
    }
    mSync->thread = thread;
    // The signal is remembered by the condition, and the flag covers a thread
    // that has already started (and even ended) before the wait.
    while (!mSync->fThreadStarted.load())
        mSync->started.Wait(zoCondition::kInfinite);
    return true;
}

int OndexContext::EndStack()
{
    CONTEXT_ASSERT(this);
    if (mSync->thread == nullptr && mState.load() == 0)
        return 0;
    if (mState.load() == 1) {
        zoLog(kzoLog_Info, kLogModule, "Asking control point to stop\n");
        mState.store(2);
        ILibStopChain(mBaseChain);
    }
    zoLog(kzoLog_Info, kLogModule, "%s command to handle\n", mfCommandWaiting.load() ? "More" : "No more");
    if (mSync->thread != nullptr) {
        zoThread_Wait(mSync->thread);
        zoThread_Delete(mSync->thread);
        mSync->thread = nullptr;
    }
    Lock();
    int pending = mfCommandWaiting.exchange(0) ? 1 : 0;
    Unlock();
    zoAssertText(GetLockDepth() == 0, "mInMutex == 0", __FILE__, __LINE__);
    zoLog(kzoLog_Info, kLogModule, "Control point stopped and ready to restart, command to handle = %d\n", pending);
    return pending;
}

void OndexContext::End()
{
    CONTEXT_ASSERT(this);
    zoAssertText(GetLockDepth() == 0, "mInMutex == 0", __FILE__, __LINE__);
    mBaseChain = nullptr;
}

void OndexContext::Lock()
{
    CONTEXT_ASSERT(this);
    mSync->mutex.Lock();
    mInMutex += 1;
}

void OndexContext::Unlock()
{
    CONTEXT_ASSERT(this);
    zoAssertText(mInMutex > 0, "mInMutex > 0", __FILE__, __LINE__);
    mInMutex -= 1;
    mSync->mutex.Unlock();
}

int OndexContext::GetLockDepth()
{
    // Waits for another holder: the answer is the calling thread's depth.
    CONTEXT_ASSERT(this);
    mSync->mutex.Lock();
    int depth = mInMutex;
    mSync->mutex.Unlock();
    return depth;
}

UPnPCommand* OndexContext::GetEntryByUniqueID(unsigned long aUniqueID, unsigned long aCommandID)
{
    CONTEXT_ASSERT(this);
    Lock();
    if (mCommands != nullptr) {
        UPnPCommand* command = mCommands->FindNewest((uint32_t)aUniqueID, (uint32_t)aCommandID);
        if (command != nullptr)
            return command;
    }
    Unlock();
    zoLog(kzoLog_Error, kLogModule,
          "Cannot find available entry for command with unique ID: %ld (an event will be lost)\n", (long)aUniqueID);
    return nullptr;
}

UPnPCommand* OndexContext::GetNewCommand(unsigned long aCommandID, UPnPDevice* aDevice)
{
    CONTEXT_ASSERT(this);
    if (mNewCommand == nullptr)
        return nullptr;
    unsigned long uniqueID = mNewCommand(mUser, (long)aCommandID, aDevice);
    if (uniqueID == 0)
        return nullptr;
    return GetEntryByUniqueID(uniqueID);
}

void OndexContext::SetCommandCompletedNoDevice(UPnPCommand* aCommand, int aError, bool aLocked)
{
    CONTEXT_ASSERT(this);
    if (!aLocked)
        Lock();
    aCommand->SetCompletionError(aError);
    SignalCommandCompleted(aCommand, true);
}

void OndexContext::SignalCommandCompleted(UPnPCommand* aCommand, bool aLocked)
{
    CONTEXT_ASSERT(this);
    mfCommandWaiting.store(1);
    if (aLocked)
        Unlock();
    if (mCompletion != nullptr)
        mCompletion(mUser, aCommand);
}

OndexContext* OndexContext::GetContext(UPnPDevice* aDevice)
{
    if (aDevice == nullptr || aDevice->mCP == nullptr)
        return nullptr;
    return static_cast<OndexContext*>(aDevice->mCP->mOwner1);
}

UPnPCommand* OndexContext::GetEntryByUniqueID(UPnPDevice* aDevice, unsigned long aUniqueID, unsigned long aCommandID)
{
    OndexContext* theContext = GetContext(aDevice);
    STATIC_CONTEXT_ASSERT(theContext);
    return theContext->GetEntryByUniqueID(aUniqueID, aCommandID);
}

UPnPCommand* OndexContext::GetNewCommand(UPnPDevice* aDevice, unsigned long aCommandID)
{
    OndexContext* theContext = GetContext(aDevice);
    STATIC_CONTEXT_ASSERT(theContext);
    return theContext->GetNewCommand(aCommandID, aDevice);
}

void OndexContext::SetCommandCompleted(UPnPDevice* aDevice, UPnPCommand* aCommand, int aError, bool aLocked)
{
    OndexContext* theContext = nullptr;
    if (aDevice == nullptr) {
        // No device to answer for: the request cannot have succeeded.
        aError = kOndexStatus_DeviceRemoved;
        theContext = aCommand->getStack()->GetOndexContext();
    } else {
        theContext = GetContext(aDevice);
        if (GenericCP_DeviceIsBeingRemoved(aDevice))
            aError = kOndexStatus_DeviceRemoved;
    }
    STATIC_CONTEXT_ASSERT(theContext);
    theContext->SetCommandCompletedNoDevice(aCommand, aError, aLocked);
}

void OndexContext::LockCommandList(OndexContext* aContext)
{
    if (aContext != nullptr)
        aContext->Lock();
}

void OndexContext::UnlockCommandList(OndexContext* aContext)
{
    if (aContext != nullptr)
        aContext->Unlock();
}

UPnPCommandList::iterator& UPnPCommandList::iterator::operator++()
{
    mCommand = mCommand->mListNext;
    return *this;
}

void UPnPCommandList::push_back(UPnPCommand* aCommand)
{
    zoAssertText(aCommand->mListPrevious == nullptr && aCommand->mListNext == nullptr && aCommand != mFirst,
                 "a command is listed once", __FILE__, __LINE__);
    aCommand->mListPrevious = mLast;
    aCommand->mListNext = nullptr;
    if (mLast != nullptr)
        mLast->mListNext = aCommand;
    else
        mFirst = aCommand;
    mLast = aCommand;
    ++mCount;
    // Chains of two on average; unique IDs are dealt in sequence, so the low
    // bits spread them.
    if (mCount > 2 * mBuckets.size())
        Rehash(mBuckets.empty() ? 16 : 2 * mBuckets.size());
    else
        Index(aCommand);
}

void UPnPCommandList::pop_front()
{
    Unlink(mFirst);
}

UPnPCommandList::iterator UPnPCommandList::erase(iterator aPosition)
{
    UPnPCommand* command = *aPosition;
    iterator next(command->mListNext);
    Unlink(command);
    return next;
}

void UPnPCommandList::Unlink(UPnPCommand* aCommand)
{
    Unindex(aCommand);
    if (aCommand->mListPrevious != nullptr)
        aCommand->mListPrevious->mListNext = aCommand->mListNext;
    else
        mFirst = aCommand->mListNext;
    if (aCommand->mListNext != nullptr)
        aCommand->mListNext->mListPrevious = aCommand->mListPrevious;
    else
        mLast = aCommand->mListPrevious;
    aCommand->mListPrevious = nullptr;
    aCommand->mListNext = nullptr;
    --mCount;
}

void UPnPCommandList::Index(UPnPCommand* aCommand)
{
    UPnPCommand*& head = mBuckets[aCommand->mUniqueID & (mBuckets.size() - 1)];
    aCommand->mIndexNext = head;
    head = aCommand;
}

void UPnPCommandList::Unindex(UPnPCommand* aCommand)
{
    UPnPCommand** link = &mBuckets[aCommand->mUniqueID & (mBuckets.size() - 1)];
    while (*link != nullptr && *link != aCommand)
        link = &(*link)->mIndexNext;
    if (*link != nullptr)
        *link = aCommand->mIndexNext;
    aCommand->mIndexNext = nullptr;
}

void UPnPCommandList::Rehash(size_t aBucketCount)
{
    mBuckets.assign(aBucketCount, nullptr);
    // Oldest first, each put at its chain's head: chains stay newer first.
    for (UPnPCommand* command = mFirst; command != nullptr; command = command->mListNext)
        Index(command);
}

UPnPCommand* UPnPCommandList::FindNewest(uint32_t aUniqueID, uint32_t aCommandID) const
{
    if (mBuckets.empty())
        return nullptr;
    for (UPnPCommand* command = mBuckets[aUniqueID & (mBuckets.size() - 1)]; command != nullptr;
         command = command->mIndexNext) {
        if (command->mUniqueID == aUniqueID && (aCommandID == 0 || command->mCommandID == aCommandID))
            return command;
    }
    return nullptr;
}
