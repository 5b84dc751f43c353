#ifndef TESTS_SUPPORT_STACKTESTSUPPORT_H
#define TESTS_SUPPORT_STACKTESTSUPPORT_H

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"

class UPnPStack;
class OndexContext;

// Test module range and name.
enum {
    kTestFirstCommandID = 0x7000,
    kTestLastCommandID = 0x71FF,
    kTestCommandID = 0x7001,
    kTestPendingCommandID = 0x7002 // taken, never completed by the module
};

// A plain command that hands itself to its stack; records what the stack
// calls on it into a shared journal.
class TestCommand : public UPnPCommand {
public:
    enum Handover { kPerform, kPush, kNone };
    TestCommand(UPnPStack* aStack, unsigned long aCommandID, std::vector<std::string>* aJournal = nullptr,
                Handover aHandover = kPerform, void* aDevice = nullptr, unsigned long aUniqueID = 0);
    ~TestCommand() override;

    void completed() override;
    void handled() override;
    void beforeExecution() override;

    std::vector<std::string>* mJournal;
    std::atomic<bool>* mDeleted = nullptr;
    bool mClearNotifyOnCompleted = false;
    bool mForceFlag = false;
};

// A module of the test range. Perform takes commands of its range; with a
// chain set it completes them on the loop thread through
// UPnPServiceCallbackData on the fake device, with the error mError (the
// pending command ID is taken and left uncompleted).
class TestModule : public UPnPControlPointModule {
public:
    TestModule(UPnPStack* aStack, const char* aName = "TestModule", unsigned long aFirst = kTestFirstCommandID,
               unsigned long aLast = kTestLastCommandID);

    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override;
    const char* GetCommandName(UPnPCommand* aCommand) override;
    void Start(UPnPStack* aStack, ILibBaseChain_t* aEventLoop) override;
    void Stop(UPnPStack* aStack) override;
    void CommandCompleted(UPnPCommand* aCommand) override;

    bool mAddedToStack;
    ILibBaseChain_t* mChain = nullptr;
    UPnPDevice* mDevice = nullptr;
    std::atomic<int> mError{0};
    std::atomic<int> mPerformed{0};
    std::atomic<int> mStarted{0};
    std::atomic<int> mStopped{0};
    std::vector<std::string>* mJournal = nullptr;
    bool mCompleteOnLoop = true;
};

// An engine device record that exists only for the framework: its control
// point carries the context as first owner value.
class FakeEngineDevice {
public:
    explicit FakeEngineDevice(OndexContext* aContext);
    ~FakeEngineDevice();
    FakeEngineDevice(const FakeEngineDevice&) = delete;
    FakeEngineDevice& operator=(const FakeEngineDevice&) = delete;

    UPnPDevice* Get() { return mDevice; }
    int ReferenceCount() const { return mDevice->mReferenceCount; }
    void SetRemoving(bool aRemoving);

private:
    GenericCP_CP* mCP;
    UPnPDevice* mDevice;
};

// Texts for a device object made without the engine; never handed to the
// stack.
class TestDeviceRecord : public CmdDeviceAdded {
public:
    enum : unsigned long { kTestDeviceRecordID = 0x7010, kTestDeviceRecordUniqueID = 0xFFFFFFF0ul };
    static std::unique_ptr<TestDeviceRecord> Make(UPnPStack* aStack, void* aHandle, const char* aUDN,
                                                  const char* aFriendlyName, const char* aLocationURL);
    // The texts of an engine record (no icons, no group records taken).
    static std::unique_ptr<TestDeviceRecord> FromEngine(UPnPStack* aStack, UPnPDevice* aDevice);
    UPnPDeviceBase* NewDevice(zoPackedData_t*) override { return nullptr; }

private:
    TestDeviceRecord(UPnPStack* aStack, void* aHandle);
};

// A device object of any kind; records removed() and its deletion, and the
// engine handle it had when removed() ran.
class TestDevice : public UPnPDeviceBase {
public:
    TestDevice(UPnPStack* aStack, int aKind, void* aHandle, const char* aUDN, const char* aFriendlyName = "",
               const char* aLocationURL = "http://192.0.2.7:4004/description.xml");
    // From an added command's texts, taking the icon data.
    TestDevice(UPnPStack* aStack, int aKind, void* aHandle, const CmdDeviceAdded* aAdded, zoPackedData_t* anIconData);
    ~TestDevice() override;

    UPnPCommand* SubscribeToEvents() override { return nullptr; }
    UPnPCommand* UnSubscribeToEvents() override { return nullptr; }
    void removed() override;

    std::atomic<int>* mRemovedCount = nullptr;
    std::atomic<int>* mDeletedCount = nullptr;
    std::vector<std::string>* mJournal = nullptr;
};

// Host side of a test: collects completions delivered by handleEvent.
struct HostRecorder {
    std::mutex mutex;
    std::vector<unsigned long> uniqueIDs;
    std::vector<int> errors;
    std::vector<unsigned long> commandIDs;
    std::atomic<int> wakeUps{0};

    static void WakeUp(UPnPCommand* aCommand, void* aUser);
    static void Completion(UPnPCommand* aCommand, void* aUser);
    size_t Count();
};

// Writes a configuration folder (ConfigPath.ini and the stack's file) in a
// fresh temporary directory and points ONDEX_CONFIG_PATH at it.
class TestConfigFolder {
public:
    explicit TestConfigFolder(const std::string& aStackFileContents = "[upnp]\nallip=1\n");
    ~TestConfigFolder();
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

#endif
