#ifndef TESTS_SUPPORT_STACKROADFIXTURE_H
#define TESTS_SUPPORT_STACKROADFIXTURE_H

#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/StackTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Spins (without sleeping) until aDone holds or two seconds pass.
template <class Predicate>
bool WaitFor(Predicate aDone)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!aDone()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A started stack with a test module that completes its commands on the loop
// thread; completions wake the recorder and reach it in handleEvent.
class StackRoadTest : public ::testing::Test {
protected:
    StackRoadTest()
    {
        mModule = new TestModule(&mStack);
        mModule->mJournal = &mJournal;
        mDevice.reset(new FakeEngineDevice(mStack.GetOndexContext()));
        mModule->mDevice = mDevice->Get();
    }
    ~StackRoadTest() override { mStack.stop(); }

    // Performs a command completed on the loop thread with aError.
    TestCommand* Perform(int aError, unsigned long aCommandID = kTestCommandID)
    {
        mModule->mError.store(aError);
        return new TestCommand(&mStack, aCommandID, &mJournal);
    }
    bool WaitForWakeUps(int aCount)
    {
        return WaitFor([&] { return mHost.wakeUps.load() >= aCount; });
    }

    TestConfigFolder mConfig;
    HostRecorder mHost;
    UPnPStack mStack{HostRecorder::WakeUp, HostRecorder::Completion, &mHost, "Stack.ini"};
    TestModule* mModule;
    std::unique_ptr<FakeEngineDevice> mDevice;
    std::vector<std::string> mJournal;
};

#endif
