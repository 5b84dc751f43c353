// Refused actions, references, and every queued request reaching its
// callback once: device removal, time-outs, the loop's end, many threads.

#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_AVTransport.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ContentDirectory.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_PrintEnhanced.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_RemoteUIServer.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ScheduledRecording.h"
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "platform/ILib/ILibError.h"
#include "support/SoapTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kUpdateID[] = "{\"response\": {\"Id\": \"7\"}}";

std::string Delayed(int aMs)
{
    return "{\"delay_ms\": " + std::to_string(aMs) + ", \"response\": {\"Id\": \"7\"}}";
}

} // namespace

TEST(CPInvokeLifecycle, RefusedBeforeTheInvokerReturns)
{
    EveryServiceDevice device("{\"/ctl/ContentDirectory\": {\"*\": [{\"fault\": 401}]}}");
    ASSERT_TRUE(device.Ready());
    const int references = device.ReferenceCount();
    UPnPService* avt = CP_GetService_AVTransport(device.Record());
    UPnPService* cds = CP_GetService_ContentDirectory(device.Record());
    ASSERT_NE(nullptr, avt);
    {
        SCOPED_TRACE("the SCPD lacks X_DLNA_GetBytePositionInfo");
        SoapOutcome outcome;
        CPInvoke_AVTransport_X_DLNA_GetBytePositionInfo(avt, &SoapRecord, &outcome, 0);
        EXPECT_EQ(1, outcome.Calls());
        EXPECT_EQ(kOndexStatus_NoSuchService, outcome.mError);
        EXPECT_EQ("null|null|null", outcome.Joined());
        EXPECT_EQ(std::this_thread::get_id(), outcome.mThread);
        EXPECT_EQ(avt, outcome.mService);
    }
    {
        SCOPED_TRACE("the SCPD lacks UpdateObject");
        SoapOutcome outcome;
        CPInvoke_ContentDirectory_UpdateObject(cds, &SoapRecord, &outcome, "1", "<a/>", "<b/>");
        EXPECT_EQ(1, outcome.Calls());
        EXPECT_EQ(kOndexStatus_NoSuchService, outcome.mError);
    }
    {
        SCOPED_TRACE("no service");
        SoapOutcome outcome;
        CPInvoke_ScheduledRecording_BrowseRecordTasks(nullptr, &SoapRecord, &outcome, "s", "*", 0, 10, "");
        EXPECT_EQ(1, outcome.Calls());
        EXPECT_EQ(kOndexStatus_NoSuchService, outcome.mError);
        EXPECT_EQ("null|0|0|0", outcome.Joined());
        EXPECT_EQ(nullptr, outcome.mService);
        CPInvoke_RemoteUIServer_SetUILifetime(nullptr, nullptr, nullptr, "ui", 5);   // no callback: nothing at all
    }
    EXPECT_EQ(references, device.ReferenceCount());
    {
        SCOPED_TRACE("GetSortCapabilitiesSpec is sent although the SCPD lacks it");
        SoapOutcome outcome;
        CPInvoke_ContentDirectory_GetSortCapabilitiesSpec(cds, &SoapRecord, &outcome, "dc:title");
        ASSERT_TRUE(outcome.Wait());
        EXPECT_EQ(401, outcome.mError);
        EXPECT_EQ("null", outcome.Joined());
    }
    ASSERT_TRUE(device.WaitSoapRequests(1));
    EXPECT_EQ(1u, device.SoapRequests().size());
    EXPECT_NE(std::string::npos, device.SoapRequests()[0].find("#GetSortCapabilitiesSpec\""));
}

// Unusable control URLs: the reference comes back and the callback gets -1
// once; nothing is queued.
TEST(CPInvokeLifecycle, UnusableControlURL)
{
    EveryServiceDevice device("");
    ASSERT_TRUE(device.Ready());
    const int references = device.ReferenceCount();
    UPnPService* cds = CP_GetService_ContentDirectory(device.Record());
    const char* urls[] = {"not a url", "http://media-server.local:8200/ctl", "http://[::1]:8200/ctl",
                          "http://10.0.0.1:99999/ctl", "http://10.0.0.1/ctl\r\nX: y"};
    char* original = cds->mControlURL;
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        cds->mControlURL = const_cast<char*>(url);
        SoapOutcome outcome;
        CPInvoke_ContentDirectory_GetSystemUpdateID(cds, &SoapRecord, &outcome);
        EXPECT_EQ(1, outcome.Calls());
        EXPECT_EQ(kOndexStatus_NoAnswer, outcome.mError);
        EXPECT_EQ("0", outcome.Joined());
        EXPECT_EQ(references, device.ReferenceCount());
    }
    cds->mControlURL = original;
    EXPECT_TRUE(device.SoapRequests().empty());
}

TEST(CPInvokeLifecycle, NullCallbackOnlyGivesTheReferenceBack)
{
    EveryServiceDevice device(std::string("{\"/ctl/ContentDirectory\": {\"*\": [") + kUpdateID + "]}}");
    ASSERT_TRUE(device.Ready());
    const int references = device.ReferenceCount();
    CPInvoke_ContentDirectory_GetSystemUpdateID(CP_GetService_ContentDirectory(device.Record()), nullptr, nullptr);
    CPInvoke_ContentDirectory_DestroyObject(CP_GetService_ContentDirectory(device.Record()), nullptr, nullptr, "9");
    ASSERT_TRUE(device.WaitSoapRequests(2));
    EXPECT_TRUE(device.CP().Runner().WaitFor([&] { return device.ReferenceCount() == references; }));
}

// A device removed while its request waits for an answer: the callback comes
// once, with a failure, on the loop thread after the removal; the reference
// comes back, so the record goes once the test drops its own.
TEST(CPInvokeLifecycle, RemovalCancelsTheDevicesRequests)
{
    EveryServiceDevice device("{\"/ctl/ContentDirectory\": {\"*\": [" + Delayed(3000) + "]}}");
    ASSERT_TRUE(device.Ready());
    struct Seen : SoapOutcome {
        size_t mRemovedBefore = 0;
        RunningControlPoint* mCP = nullptr;
    } outcomes[3];
    auto record = [](UPnPService* aService, int aError, void* aUser, uint32_t aId) {
        Seen* seen = static_cast<Seen*>(aUser);
        seen->mRemovedBefore = seen->mCP->Removed().size();
        seen->Set(aService, aError, {std::to_string(aId)});
    };
    for (Seen& s : outcomes) {
        s.mCP = &device.CP();
        CPInvoke_ContentDirectory_GetSystemUpdateID(CP_GetService_ContentDirectory(device.Record()), record, &s);
    }
    ASSERT_TRUE(device.WaitSoapRequests(1));
    device.CP().ByeBye(EveryServiceDevice::kUDN);
    ASSERT_TRUE(device.CP().WaitRemoved(1));
    for (Seen& s : outcomes) {
        ASSERT_TRUE(s.Wait(2000));
        EXPECT_EQ(kILibError_Cancelled, s.mError);
        EXPECT_EQ("0", s.Joined());
        EXPECT_EQ(1u, s.mRemovedBefore);
        EXPECT_NE(std::this_thread::get_id(), s.mThread);
    }
    device.DropRecord();
    // The predicate runs on the loop thread.
    EXPECT_TRUE(device.CP().Runner().WaitFor(
        [&] { return GenericCP_DeviceTracker_Count(device.CP().CP()->mTracker) == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (Seen& s : outcomes)
        EXPECT_EQ(1, s.Calls());
}

TEST(CPInvokeLifecycle, TimeOutReachesTheCallbackOnce)
{
    RunningControlPoint::Options options;
    options.mAnswerTimeout = 2;
    EveryServiceDevice device("{\"/ctl/ContentDirectory\": {\"*\": [" + Delayed(4000) + "]}}", options);
    ASSERT_TRUE(device.Ready());
    const int references = device.ReferenceCount();
    SoapOutcome outcome;
    CPInvoke_ContentDirectory_GetSystemUpdateID(CP_GetService_ContentDirectory(device.Record()), &SoapRecord,
                                                &outcome);
    ASSERT_TRUE(device.WaitSoapRequests(1));
    device.CP().Runner().Advance(3000);
    ASSERT_TRUE(outcome.Wait(2000));
    EXPECT_EQ(kILibError_TimedOut, outcome.mError);
    EXPECT_EQ(references, device.ReferenceCount());
    EXPECT_EQ(1, outcome.Calls());
}

TEST(CPInvokeLifecycle, LoopEndReachesTheCallbackOnce)
{
    EveryServiceDevice device("{\"/ctl/ContentDirectory\": {\"*\": [" + Delayed(3000) + "]}}");
    ASSERT_TRUE(device.Ready());
    SoapOutcome withOut;
    SoapOutcome without;
    CPInvoke_ContentDirectory_GetSystemUpdateID(CP_GetService_ContentDirectory(device.Record()), &SoapRecord,
                                                &withOut);
    CPInvoke_ContentDirectory_DestroyObject(CP_GetService_ContentDirectory(device.Record()), &SoapRecord, &without,
                                            "1");
    ASSERT_TRUE(device.WaitSoapRequests(1));
    // The requests' references keep the record while the loop ends.
    device.DropRecord();
    device.CP().Stop();
    ASSERT_TRUE(withOut.Wait(2000));
    ASSERT_TRUE(without.Wait(2000));
    EXPECT_LT(withOut.mError, 0);
    EXPECT_NE(kOndexStatus_NoAnswer, withOut.mError);   // the client's code
    EXPECT_EQ(kOndexStatus_NoAnswer, without.mError);
    EXPECT_EQ(1, withOut.Calls());
    EXPECT_EQ(1, without.Calls());
}

// Invokers called from several threads at once: every callback once, every
// reference back.
TEST(CPInvokeLifecycle, ManyThreadsAtOnce)
{
    EveryServiceDevice device(std::string("{\"/ctl/ContentDirectory\": {\"*\": [") + kUpdateID +
                              "]}, \"/ctl/AVTransport\": {\"*\": [{}]}, \"/ctl/PrintEnhanced\": {\"*\": [" +
                              "{\"response\": {\"MediaList\": \"a,b\"}}]}}");
    ASSERT_TRUE(device.Ready());
    const int references = device.ReferenceCount();
    const int kThreads = 4;
    const int kEach = 15;
    std::vector<SoapOutcome> outcomes(kThreads * kEach * 3);
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            while (ready.load() < kThreads)
                std::this_thread::yield();
            for (int i = 0; i < kEach; ++i) {
                SoapOutcome* o = &outcomes[(size_t)((t * kEach + i) * 3)];
                CPInvoke_ContentDirectory_GetSystemUpdateID(CP_GetService_ContentDirectory(device.Record()),
                                                            &SoapRecord, o);
                CPInvoke_AVTransport_Play(CP_GetService_AVTransport(device.Record()), &SoapRecord, o + 1, 0, "1");
                CPInvoke_PrintEnhanced_GetMediaList(CP_GetService_PrintEnhanced(device.Record()), &SoapRecord, o + 2,
                                                    "a4", "");
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < outcomes.size(); ++i) {
        ASSERT_TRUE(outcomes[i].Wait(10000)) << i;
        EXPECT_EQ(0, outcomes[i].mError) << i;
        EXPECT_EQ(i % 3 == 0 ? "7" : i % 3 == 1 ? "" : "a,b", outcomes[i].Joined()) << i;
    }
    EXPECT_TRUE(device.CP().Runner().WaitFor([&] { return device.ReferenceCount() == references; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (SoapOutcome& o : outcomes)
        EXPECT_EQ(1, o.Calls());
}
