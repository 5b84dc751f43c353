#include "UPnP/ControlPoint/Stack/Ondex_EventSubscription.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/Ondex_EventUnSubscription.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/KindStack.h"
#include "support/StackTestSupport.h"

namespace {

const char* const kCDS = "urn:schemas-upnp-org:service:ContentDirectory";
const char* const kCM = "urn:schemas-upnp-org:service:ConnectionManager";
const char* const kMRR = "urn:microsoft.com:service:X_MS_MediaReceiverRegistrar";
const char* const kAVT = "urn:schemas-upnp-org:service:AVTransport";

std::string EventRoute(const std::string& aPath, const std::string& anAnswer)
{
    return "\"" + aPath + "\": " + anAnswer;
}

std::string Granted(const std::string& aSID, int aDelayMs = 0)
{
    return "{\"headers\": [[\"SID\", \"" + aSID + "\"], [\"TIMEOUT\", \"Second-1800\"]]" +
           (aDelayMs > 0 ? ", \"delay_ms\": " + std::to_string(aDelayMs) : std::string()) + "}";
}

std::vector<std::string> Routes(const std::string& aRegistrarAnswer, int aDelayMs = 0)
{
    return {EventRoute("/evt/ContentDir", Granted("uuid:cds", aDelayMs)),
            EventRoute("/evt/ConnectionMgr", Granted("uuid:cm", aDelayMs)),
            EventRoute("/evt/X_MS_MediaReceiverRegistrar", aRegistrarAnswer)};
}

class SubscriptionTest : public ::testing::Test {
protected:
    explicit SubscriptionTest(const std::vector<std::string>& aRoutes = Routes(Granted("uuid:mrr")))
        : mKind(KindStackConfig(), aRoutes)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(mKind.Ok()) << mKind.Error();
        ASSERT_TRUE(mKind.Stack().start());
        ASSERT_TRUE(mKind.Discover());
        mDevice = mKind.Device();
    }

    bool WaitFor(unsigned long aCommandID, size_t aCount)
    {
        return mKind.Pump([&] { return mKind.Count(aCommandID) >= aCount; });
    }

    UPnPService* Service(const char* aType)
    {
        UPnPDevice* engine = static_cast<UPnPDevice*>(mDevice->getEngineHandle());
        for (UPnPService* s = engine->mFirstService; s != nullptr; s = s->mNext) {
            if (strcmp(s->mServiceTypeNoVersion, aType) == 0)
                return s;
        }
        return nullptr;
    }

    KindStack mKind;
    UPnPDeviceBase* mDevice = nullptr;
};

TEST_F(SubscriptionTest, AllServicesAnsweringSuccessSubscribeTheDeviceAndUnsubscribeIt)
{
    mDevice->SubscribeToEvents();
    EXPECT_EQ(1, mDevice->mfSubscribing);
    ASSERT_TRUE(WaitFor(kTestKindSubscribeID, 1));
    EXPECT_EQ(kOndexStatus_OK, mKind.Last(kTestKindSubscribeID)->mError);
    EXPECT_EQ(1, mDevice->mfSubscribed);
    EXPECT_EQ(0, mDevice->mfSubscribing);
    EXPECT_STREQ("uuid:cds", Service("urn:schemas-upnp-org:service:ContentDirectory")->mSID);

    mDevice->UnSubscribeToEvents();
    EXPECT_EQ(1, mDevice->mfUnsubscribing);
    ASSERT_TRUE(WaitFor(kTestKindUnSubscribeID, 1));
    EXPECT_EQ(kOndexStatus_OK, mKind.Last(kTestKindUnSubscribeID)->mError);
    EXPECT_EQ(0, mDevice->mfSubscribed + mDevice->mfUnsubscribing);
}

TEST_F(SubscriptionTest, RefusalsLeaveTheRunningRequestsFlagAlone)
{
    // Already subscribed: 0, nothing done; unsubscribing twice: -15.
    mDevice->SubscribeToEvents();
    ASSERT_TRUE(WaitFor(kTestKindSubscribeID, 1));
    mDevice->SubscribeToEvents();
    ASSERT_TRUE(WaitFor(kTestKindSubscribeID, 2));
    EXPECT_EQ(kOndexStatus_OK, mKind.Last(kTestKindSubscribeID)->mError);
    EXPECT_EQ(1, mDevice->mfSubscribed);

    mDevice->UnSubscribeToEvents();
    int wakeUps = mKind.mWakeUps.load();
    mDevice->UnSubscribeToEvents(); // refused: -15
    mDevice->SubscribeToEvents();   // refused: -16
    // Each refusal wakes the host (the running request may add its own).
    EXPECT_LE(wakeUps + 2, mKind.mWakeUps.load());
    EXPECT_EQ(1, mDevice->mfUnsubscribing);
    ASSERT_TRUE(WaitFor(kTestKindUnSubscribeID, 2));
    ASSERT_TRUE(WaitFor(kTestKindSubscribeID, 3));
    ASSERT_TRUE(WaitFor(kTestKindUnSubscribeID, 2));
    // The refused ones may be handled first; they did not clear the flag.
    ASSERT_TRUE(mKind.Pump([&] { return mDevice->mfUnsubscribing == 0; }));
    EXPECT_EQ(0, mDevice->mfSubscribed);
    int refusedUnsubscribe = 0, refusedSubscribe = 0;
    for (const KindSeen& s : mKind.mSeen) {
        if (s.mCommandID == kTestKindUnSubscribeID && s.mError == kOndexStatus_AlreadyRunning)
            ++refusedUnsubscribe;
        if (s.mCommandID == kTestKindSubscribeID && s.mError == kOndexStatus_UnsubscribeRunning)
            ++refusedSubscribe;
    }
    EXPECT_EQ(1, refusedUnsubscribe);
    EXPECT_EQ(1, refusedSubscribe);

    // Not subscribed: unsubscribing completes with 0 without doing anything.
    size_t before = mKind.Server().Requests().size();
    mDevice->UnSubscribeToEvents();
    ASSERT_TRUE(WaitFor(kTestKindUnSubscribeID, 3));
    EXPECT_EQ(kOndexStatus_OK, mKind.Last(kTestKindUnSubscribeID)->mError);
    EXPECT_EQ(before, mKind.Server().Requests().size());
}

class SlowSubscriptionTest : public SubscriptionTest {
protected:
    SlowSubscriptionTest() : SubscriptionTest(Routes(Granted("uuid:mrr", 300), 300)) {}
};

TEST_F(SlowSubscriptionTest, SubscribingTwiceGivesMinus15WithAWakeUpAndKeepsTheFlag)
{
    mDevice->SubscribeToEvents();
    int wakeUps = mKind.mWakeUps.load();
    mDevice->SubscribeToEvents();
    mDevice->UnSubscribeToEvents(); // while subscribing: -17
    EXPECT_LE(wakeUps + 2, mKind.mWakeUps.load());
    // The refusals reach the host at its next handleEvent, before the answers.
    mKind.Stack().handleEvent();
    ASSERT_EQ(1u, mKind.Count(kTestKindSubscribeID));
    EXPECT_EQ(kOndexStatus_AlreadyRunning, mKind.Last(kTestKindSubscribeID)->mError);
    ASSERT_EQ(1u, mKind.Count(kTestKindUnSubscribeID));
    EXPECT_EQ(kOndexStatus_SubscribeRunning, mKind.Last(kTestKindUnSubscribeID)->mError);
    EXPECT_EQ(1, mDevice->mfSubscribing);
    // A third one is still refused: the first request runs.
    mDevice->SubscribeToEvents();
    mKind.Stack().handleEvent();
    EXPECT_EQ(kOndexStatus_AlreadyRunning, mKind.Last(kTestKindSubscribeID)->mError);
    ASSERT_TRUE(WaitFor(kTestKindSubscribeID, 3));
    EXPECT_EQ(kOndexStatus_OK, mKind.Last(kTestKindSubscribeID)->mError);
    EXPECT_EQ(1, mDevice->mfSubscribed);
    EXPECT_EQ(0, mDevice->mfSubscribing);
}

class FailingSubscriptionTest : public SubscriptionTest {
protected:
    FailingSubscriptionTest() : SubscriptionTest(Routes("{\"status\": 412, \"reason\": \"Precondition Failed\"}")) {}
};

TEST_F(FailingSubscriptionTest, OneFailingServiceFailsTheSetWithMinus12)
{
    mDevice->SubscribeToEvents();
    ASSERT_TRUE(WaitFor(kTestKindSubscribeID, 1));
    EXPECT_EQ(kOndexStatus_SubscribeFailed, mKind.Last(kTestKindSubscribeID)->mError);
    EXPECT_EQ(0, mDevice->mfSubscribed + mDevice->mfSubscribing);
    // The services that succeeded stay subscribed in the engine.
    EXPECT_STREQ("uuid:cds", Service(kCDS)->mSID);
}

// The sets driven directly, on the device's engine record and a command of
// the test's own.
class SubscriptionSetTest : public SubscriptionTest {
protected:
    UPnPCommand* Pending()
    {
        return new TestCommand(&mKind.Stack(), kTestCommandID, nullptr, TestCommand::kPush,
                               mDevice->getEngineHandle());
    }
    UPnPDevice* Engine() { return static_cast<UPnPDevice*>(mDevice->getEngineHandle()); }
    bool Completed(UPnPCommand* aCommand)
    {
        OndexContext* context = mKind.Stack().GetOndexContext();
        context->Lock();
        bool done = aCommand->mfCompleted != 0;
        context->Unlock();
        return done;
    }
    bool WaitCompleted(UPnPCommand* aCommand)
    {
        for (int i = 0; i < 5000; ++i) {
            if (Completed(aCommand))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

TEST_F(SubscriptionSetTest, ServicesTheDeviceLacksCompleteInsideFinishedSetup)
{
    UPnPCommand* command = Pending();
    CPSubscribeEventInfo_t* info = CPSubscribeEventInfo_New(2, Engine(), command);
    CPSubscribeEventInfo_Setup(info, 0, nullptr, kAVT);
    CPSubscribeEventInfo_Setup(info, 1, nullptr, "urn:schemas-upnp-org:service:RenderingControl");
    EXPECT_EQ(0, CPSubscribeEventInfo_CheckCompleted(info)); // setup not finished
    EXPECT_EQ(1, CPSubscribeEventInfo_FinishedSetup(info));
    EXPECT_TRUE(Completed(command));
    EXPECT_EQ(kOndexStatus_OK, command->mError);

    UPnPCommand* none = Pending();
    CPUnSubscribeEventInfo_t* empty = CPUnSubscribeEventInfo_New(0, Engine(), none);
    EXPECT_EQ(1, CPUnSubscribeEventInfo_FinishedSetup(empty));
    EXPECT_EQ(kOndexStatus_OK, none->mError);
    CPSubscribeEventInfo_Delete(nullptr);
}

TEST_F(SubscriptionSetTest, ALackingServiceCountsAsFineBesideAnAnsweredOne)
{
    UPnPCommand* command = Pending();
    CPSubscribeEventInfo_t* info = CPSubscribeEventInfo_New(2, Engine(), command);
    CPSubscribeEventInfo_Setup(info, 0, Service(kCDS), kCDS);
    CPSubscribeEventInfo_Setup(info, 1, nullptr, kAVT);
    CPSubscribeEventInfo_FinishedSetup(info);
    ASSERT_TRUE(WaitCompleted(command));
    EXPECT_EQ(kOndexStatus_OK, command->mError);
}

TEST_F(SubscriptionSetTest, TwoEntriesOfOneNameBothComplete)
{
    UPnPCommand* command = Pending();
    CPSubscribeEventInfo_t* info = CPSubscribeEventInfo_New(3, Engine(), command);
    CPSubscribeEventInfo_Setup(info, 0, Service(kCM), kCM);
    CPSubscribeEventInfo_Setup(info, 1, Service(kCM), kCM);
    CPSubscribeEventInfo_Setup(info, 2, Service(kMRR), kMRR);
    CPSubscribeEventInfo_FinishedSetup(info);
    ASSERT_TRUE(WaitCompleted(command));
}

TEST_F(SubscriptionSetTest, ACommandGoneBeforeTheAnswersIsNotTouched)
{
    UPnPCommand* command = Pending();
    CPUnSubscribeEventInfo_t* info = CPUnSubscribeEventInfo_New(1, Engine(), command);
    // The command is cancelled and handled before the set completes.
    OndexContext* context = mKind.Stack().GetOndexContext();
    context->SetCommandCompletedNoDevice(command, kOndexStatus_DeviceRemoved, false);
    mKind.Stack().handleEvent();
    CPUnSubscribeEventInfo_Setup(info, 0, nullptr, kCDS);
    EXPECT_EQ(1, CPUnSubscribeEventInfo_FinishedSetup(info));
}

// Answers arriving before, during and after FinishedSetup on the event-loop
// thread while the host's thread sets up: every set completes its command
// exactly once (clean under ThreadSanitizer).
TEST_F(SubscriptionSetTest, AnswersRacingTheSetupCompleteEachSetOnce)
{
    const char* roundsText = getenv("ONDEX_SUBSCRIPTION_RACE_ROUNDS");
    int rounds = roundsText != nullptr ? atoi(roundsText) : 2000;
    std::mt19937 random(1234);
    const char* names[] = {kCDS, kCM, kMRR};
    for (int round = 0; round < rounds; ++round) {
        bool subscribe = (round % 2) == 0;
        UPnPCommand* command = Pending();
        CPEventInfo* info = subscribe ? CPSubscribeEventInfo_New(4, Engine(), command)
                                      : CPUnSubscribeEventInfo_New(4, Engine(), command);
        int pause = (int)(random() % 4); // 0: none, else a pause at that point
        for (unsigned i = 0; i < 3; ++i) {
            if (subscribe)
                CPSubscribeEventInfo_Setup(info, i, Service(names[i]), names[i]);
            else
                CPUnSubscribeEventInfo_Setup(info, i, Service(names[i]), names[i]);
            if (pause == (int)i + 1)
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 400));
        }
        if (subscribe)
            CPSubscribeEventInfo_Setup(info, 3, nullptr, kAVT);
        else
            CPUnSubscribeEventInfo_Setup(info, 3, nullptr, kAVT);
        if (subscribe)
            CPSubscribeEventInfo_FinishedSetup(info);
        else
            CPUnSubscribeEventInfo_FinishedSetup(info);
        ASSERT_TRUE(WaitCompleted(command)) << "round " << round;
        EXPECT_EQ(kOndexStatus_OK, command->mError) << "round " << round;
        mKind.Stack().handleEvent();
    }
}

} // namespace
