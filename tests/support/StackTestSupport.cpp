#include "StackTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/ServiceCallbackData.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/ILib/ILibChain.h"
#include "platform/zoOS/zoSemaphore.h"

TestCommand::TestCommand(UPnPStack* aStack, unsigned long aCommandID, std::vector<std::string>* aJournal,
                         Handover aHandover, void* aDevice, unsigned long aUniqueID)
    : UPnPCommand(aStack, aDevice, aCommandID, aUniqueID), mJournal(aJournal)
{
    // The hand-over comes last because it may lead to hooks that use mJournal, which the
    // initialiser list has set by then. With any other Handover value the command is only built.
    if (aHandover == kPerform)
        performCommand();
    else if (aHandover == kPush)
        pushCommand();
}

TestCommand::~TestCommand()
{
    // The flag lives outside the command, so a test can still read it once the command is gone.
    if (mDeleted != nullptr)
        mDeleted->store(true);
}

void TestCommand::completed()
{
    if (mJournal != nullptr)
        mJournal->push_back("completed " + std::to_string(mUniqueID));
    if (mClearNotifyOnCompleted)
        mfNotify = 0;
}

void TestCommand::handled()
{
    if (mJournal != nullptr)
        mJournal->push_back("handled " + std::to_string(mUniqueID));
    // The journal entry is written before the base call, and nothing in this object is touched
    // after it.
    UPnPCommand::handled();
}

void TestCommand::beforeExecution()
{
    if (mJournal != nullptr)
        mJournal->push_back("beforeExecution");
}

TestModule::TestModule(UPnPStack* aStack, const char* aName, unsigned long aFirst, unsigned long aLast)
    : UPnPControlPointModule(aStack, aFirst, aLast, aName, "test.ini")
{
    mAddedToStack = AddModuleToStack(aStack);
}

namespace {
// Carries one completion to the loop thread. It and its callback data are allocated by Perform and
// freed by sCompleteOnLoop.
struct PendingCompletion {
    UPnPServiceCallbackData* data;
    int error;
};

void sCompleteOnLoop(void* aUser, int aAborted)
{
    PendingCompletion* pending = static_cast<PendingCompletion*>(aUser);
    // An aborted callback reports no completion, but the two objects below are freed either way.
    if (!aAborted)
        pending->data->SetCompleted(pending->error);
    delete pending->data;
    delete pending;
}
} // namespace

bool TestModule::Perform(UPnPStack*, UPnPCommand* aCommand)
{
    // False tells the caller that the command is not this module's. Every command that passes is
    // accepted with true, even when no completion gets queued for it.
    if (!IsModuleCommand(aCommand, true))
        return false;
    mPerformed.fetch_add(1);
    if (mJournal != nullptr)
        mJournal->push_back("perform " + std::to_string(aCommand->mUniqueID));
    // Leaves the command open on purpose: for the pending ID, when loop completion is switched
    // off, or when there is no chain or device. The mask makes bits outside the ID irrelevant to
    // the pending test.
    if ((aCommand->mCommandID & kUPnPCommandIDMask) == kTestPendingCommandID || !mCompleteOnLoop || mChain == nullptr ||
        mDevice == nullptr)
        return true;
    // The error is read now, not on the loop thread, so changing mError later does not affect a
    // command already performed.
    PendingCompletion* pending = new PendingCompletion{new UPnPServiceCallbackData(mDevice, aCommand), mError.load()};
    ILibChain_RunOnChain(mChain, sCompleteOnLoop, pending);
    return true;
}

const char* TestModule::GetCommandName(UPnPCommand* aCommand)
{
    if (aCommand->mCommandID == kTestCommandID)
        return "Test";
    if (aCommand->mCommandID == kTestPendingCommandID)
        return "TestPending";
    return nullptr;
}

void TestModule::Start(UPnPStack*, ILibBaseChain_t* aEventLoop)
{
    // Perform can queue completions only between Start and Stop, the time in which mChain is set.
    mChain = aEventLoop;
    mStarted.fetch_add(1);
    if (mJournal != nullptr)
        mJournal->push_back("start " + std::string(GetName().c_str()));
}

void TestModule::Stop(UPnPStack*)
{
    mChain = nullptr;
    mStopped.fetch_add(1);
}

void TestModule::CommandCompleted(UPnPCommand* aCommand)
{
    if (mJournal != nullptr)
        mJournal->push_back("module " + std::string(GetName().c_str()) + " " + std::to_string(aCommand->mUniqueID));
}

FakeEngineDevice::FakeEngineDevice(OndexContext* aContext)
{
    // calloc leaves every field not set below at zero or null. The memory is released with free,
    // so no constructor or destructor runs on these structs.
    mCP = static_cast<GenericCP_CP*>(calloc(1, sizeof(GenericCP_CP)));
    mCP->mOwner1 = aContext;
    mCP->mLock = zoSemaphore_New(1);
    mDevice = static_cast<UPnPDevice*>(calloc(1, sizeof(UPnPDevice)));
    mDevice->mCP = mCP;
    mDevice->_mMagicNumber = kGenericCP_DeviceMagic;
    // One reference held by the test, one to be dropped by a release.
    mDevice->mReferenceCount = 2;
}

FakeEngineDevice::~FakeEngineDevice()
{
    // The lock is reached through mCP, so it goes first. The device is freed here directly, so at
    // most one of its two references may have been released before.
    zoSemaphore_Delete(mCP->mLock);
    free(mDevice);
    free(mCP);
}

void FakeEngineDevice::SetRemoving(bool aRemoving)
{
    // The release store lets another thread read the flag while the test sets it; a reader that
    // loads it with acquire also sees the writes made before.
    __atomic_store_n(&mDevice->mfRemoving, aRemoving ? 1 : 0, __ATOMIC_RELEASE);
}

TestDeviceRecord::TestDeviceRecord(UPnPStack* aStack, void* aHandle)
    : CmdDeviceAdded(aStack, aHandle, kTestDeviceRecordID, kTestDeviceRecordUniqueID, NoHandOver())
{
}

std::unique_ptr<TestDeviceRecord> TestDeviceRecord::Make(UPnPStack* aStack, void* aHandle, const char* aUDN,
                                                         const char* aFriendlyName, const char* aLocationURL)
{
    std::unique_ptr<TestDeviceRecord> record(new TestDeviceRecord(aStack, aHandle));
    record->mUDN = aUDN;
    record->mFriendlyName = aFriendlyName;
    record->mLocationURL = aLocationURL;
    return record;
}

std::unique_ptr<TestDeviceRecord> TestDeviceRecord::FromEngine(UPnPStack* aStack, UPnPDevice* aDevice)
{
    std::unique_ptr<TestDeviceRecord> record(new TestDeviceRecord(aStack, aDevice));
    void* capabilities = aDevice->mGroupCapabilities;
    void* info = aDevice->mGroupInfo;
    void* icons = aDevice->mIconData;
    // Hides the group data and icon while the record is filled, so it is built as if the device
    // had none. The pointers are put back afterwards, leaving aDevice as it was.
    aDevice->mGroupCapabilities = nullptr;
    aDevice->mGroupInfo = nullptr;
    aDevice->mIconData = nullptr;
    record->FillFromEngineDevice(aDevice);
    aDevice->mGroupCapabilities = capabilities;
    aDevice->mGroupInfo = info;
    aDevice->mIconData = icons;
    return record;
}

// The record made for the base constructor is a temporary, deleted as soon as that constructor
// returns, so the base may read it only during construction.
TestDevice::TestDevice(UPnPStack* aStack, int aKind, void* aHandle, const char* aUDN, const char* aFriendlyName,
                       const char* aLocationURL)
    : UPnPDeviceBase(aStack, aKind, aHandle,
                     TestDeviceRecord::Make(aStack, aHandle, aUDN, aFriendlyName, aLocationURL).get(), nullptr)
{
}

TestDevice::TestDevice(UPnPStack* aStack, int aKind, void* aHandle, const CmdDeviceAdded* aAdded,
                       zoPackedData_t* anIconData)
    : UPnPDeviceBase(aStack, aKind, aHandle, aAdded, anIconData)
{
}

TestDevice::~TestDevice()
{
    if (mDeletedCount != nullptr)
        mDeletedCount->fetch_add(1);
}

void TestDevice::removed()
{
    if (mRemovedCount != nullptr)
        mRemovedCount->fetch_add(1);
    // The suffix shows whether the engine handle was still set when the hook ran: "removed X
    // (handle)" if so, "removed X" if not.
    if (mJournal != nullptr)
        mJournal->push_back(std::string("removed ") + mUDN.c_str() + (getEngineHandle() == nullptr ? "" : " (handle)"));
}

void HostRecorder::WakeUp(UPnPCommand*, void* aUser)
{
    // Only counts. The command is not read, as it may be gone by the time the wake-up arrives.
    static_cast<HostRecorder*>(aUser)->wakeUps.fetch_add(1);
}

void HostRecorder::Completion(UPnPCommand* aCommand, void* aUser)
{
    HostRecorder* recorder = static_cast<HostRecorder*>(aUser);
    std::lock_guard<std::mutex> lock(recorder->mutex);
    // The three lists grow together under the lock, so one index describes one completion in all
    // of them.
    recorder->uniqueIDs.push_back(aCommand->mUniqueID);
    recorder->errors.push_back(aCommand->mError);
    recorder->commandIDs.push_back(aCommand->mCommandID);
}

size_t HostRecorder::Count()
{
    std::lock_guard<std::mutex> lock(mutex);
    return uniqueIDs.size();
}

TestConfigFolder::TestConfigFolder(const std::string& aStackFileContents)
{
    // An array rather than a pointer to a literal, because mkdtemp writes the final name into it.
    char pattern[] = "/tmp/ondex-stack-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr)
        abort();
    mPath = dir;
    // Each temporary stream closes at the end of its statement, so both files are complete before
    // the environment variable points to them.
    std::ofstream(mPath + "/ConfigPath.ini") << "[ConfigPath]\nReadOnly=.\nReadWrite=.\n";
    std::ofstream(mPath + "/Stack.ini") << aStackFileContents;
    // The variable is process-wide: a second folder would take over from the first, and destroying
    // either one unsets it. Keep one alive at a time, and create it before the stack that reads
    // it.
    setenv("ONDEX_CONFIG_PATH", mPath.c_str(), 1);
}

TestConfigFolder::~TestConfigFolder()
{
    unsetenv("ONDEX_CONFIG_PATH");
    // rmdir removes only an empty directory, so both files have to go first.
    unlink((mPath + "/ConfigPath.ini").c_str());
    unlink((mPath + "/Stack.ini").c_str());
    rmdir(mPath.c_str());
}
