/*
 * Checks that the handler of a queued device request gets one final call, on the loop thread,
 * whether the peer answers or the device is removed first. The fixture lets a control point
 * discover a fake peer and holds one reference on the resulting device. Each request takes a
 * further reference, which OnAnswer gives back at the final call, so the device can only go away
 * once every request has finished. Outcomes pass from the loop thread to the test through
 * Recorder, under its mutex.
 */
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibError.h"
#include "platform/ILib/ILibHTTPPacket.h"
#include "platform/zoLog/zoMemory.h"
#include "support/FakeDevice.h"
#include "support/GenericCPTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::string Description(const std::string& aUDN)
{
    return "<root><device><UDN>uuid:" + aUDN + "</UDN><friendlyName>" + aUDN +
           "</friendlyName><serviceList>"
           "<service><serviceType>urn:schemas-upnp-org:service:ConnectionManager:1</serviceType>"
           "<SCPDURL>/cm.xml</SCPDURL><controlURL>/c</controlURL><eventSubURL>/e</eventSubURL></service>"
           "</serviceList></device></root>";
}

// aMore is pasted in as raw JSON after the body, so it has to start with a comma, as the delay for
// /slow does.
std::string Route(const std::string& aPath, const std::string& aBody, const std::string& aMore = "")
{
    return "\"" + aPath + "\": {\"body\": " + FakeDevice::Quote(aBody) + aMore + "}";
}

// What one request's handler saw at its final call.
struct Outcome {
    int mInterrupt;
    int mStatus;
    bool mOnLoop;
    bool mDuringRemoval;
};

struct Recorder {
    std::mutex mMutex;
    std::vector<Outcome> mFinals;
    std::atomic<bool> mInRemoval{false};
    ILibBaseChain_t* mChain = nullptr;

    // Returns a copy, so a test can walk the outcomes while the loop thread adds more.
    std::vector<Outcome> Finals()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mFinals;
    }
};

// The handler gives back the reference its caller took for it.
void OnAnswer(ILibWebClient_StateObject, int aInterrupt, packetheader* aHeader, char*, int* aBegin, int aEnd, int aDone,
              void* aDevice, void* aRecorder, int*)
{
    // Not the final call yet: mark the bytes so far as consumed and wait for the call with aDone
    // set.
    if (aDone == 0) {
        *aBegin = aEnd;
        return;
    }
    Recorder* r = static_cast<Recorder*>(aRecorder);
    {
        std::lock_guard<std::mutex> lock(r->mMutex);
        r->mFinals.push_back({aInterrupt, aHeader != nullptr ? aHeader->StatusCode : 0,
                              ILibChain_IsOnChainThread(r->mChain) != 0, r->mInRemoval.load()});
    }
    // Comes after the outcome is stored and the lock dropped, so a test that sees the outcome
    // cannot yet count on the reference being gone.
    GenericCP_Release(static_cast<UPnPDevice*>(aDevice));
}

bool QueueGet(UPnPDevice* aDevice, FakeDevice& aPeer, const std::string& aPath, Recorder* aRecorder)
{
    // Taken before queueing, since the handler may run on the loop thread before the queue call
    // returns.
    GenericCP_AddRef(aDevice);
    packetheader* packet = GenericCP_BuildGetPacket(aDevice->mCP, "127.0.0.1", aPeer.Port(), aPath.c_str(), "GET");
    bool queued =
        GenericCP_QueueDeviceRequest(aDevice, "127.0.0.1", aPeer.Port(), packet, &OnAnswer, aDevice, aRecorder);
    // A refused request never reaches the handler, so its reference is given back here.
    if (!queued)
        GenericCP_Release(aDevice);
    return queued;
}

class DeviceRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mPeer.Start("{\"routes\": {" + Route("/d.xml", Description("req-1")) + ", " +
                                Route("/cm.xml", "<scpd/>") + ", " + Route("/slow", "late", ", \"delay_ms\": 3000") +
                                ", " + Route("/fast", "soon") + "}}"))
            << mPeer.Error();
        // Set before any request is queued, because OnAnswer reads it without the lock.
        mRecorder.mChain = mCP.CP()->mChainLink.Chain;
        mCP.Advertise("req-1", mPeer.Url("/d.xml"));
        ASSERT_TRUE(mCP.WaitAdded(1));
        mDevice = mCP.Device("req-1");
        ASSERT_NE(mDevice, nullptr);
    }

    void TearDown() override
    {
        if (mDevice != nullptr)
            GenericCP_Release(mDevice);
    }

    void Remove()
    {
        mCP.Runner().Run([&] {
            // The flag is up only while GenericCP_RemoveDevice runs, so an outcome that carries it
            // came from a handler called inside the removal.
            mRecorder.mInRemoval = true;
            GenericCP_RemoveDevice(mCP.CP(), mDevice, 0, kGenericCP_Removal_ByeBye);
            mRecorder.mInRemoval = false;
        });
    }

    FakeDevice mPeer;
    RunningControlPoint mCP;
    Recorder mRecorder;
    UPnPDevice* mDevice = nullptr;
};

} // namespace

TEST_F(DeviceRequestTest, AnAnswerReachesTheHandlerOnceFromAnyThread)
{
    // From the loop thread and from the test's thread.
    mCP.Runner().Run([&] { EXPECT_TRUE(QueueGet(mDevice, mPeer, "/fast", &mRecorder)); });
    EXPECT_TRUE(QueueGet(mDevice, mPeer, "/fast", &mRecorder));
    ASSERT_TRUE(mCP.Runner().WaitFor([&] { return mRecorder.Finals().size() == 2; }));
    for (const Outcome& o : mRecorder.Finals()) {
        EXPECT_EQ(o.mInterrupt, 0);
        EXPECT_EQ(o.mStatus, 200);
        EXPECT_TRUE(o.mOnLoop);
    }
    // -1 cannot pass for a count, so the 0 expected below also proves that the query ran.
    int left = -1;
    mCP.Runner().Run([&] { left = GenericCP_CountDeviceRequests(mDevice); });
    EXPECT_EQ(left, 0);
}

TEST_F(DeviceRequestTest, RemovalFailsEachRequestOnceAfterItHasFinished)
{
    // A raw head and body, as the SOAP engine queues them, on queue class 4.
    const std::string head =
        "POST /slow HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(mPeer.Port()) + "\r\nContent-Length: 2\r\n\r\n";
    GenericCP_AddRef(mDevice);
    // The Content-Length in the head, the body "{}" and the length 2 passed here have to agree.
    ASSERT_TRUE(GenericCP_QueueDeviceRequestEx(mDevice, "127.0.0.1", mPeer.Port(), zoStrdup(head.c_str()),
                                               (int)head.size(), zoStrdup("{}"), 2, 4, &OnAnswer, mDevice, &mRecorder));
    mCP.Runner().Run([&] { EXPECT_TRUE(QueueGet(mDevice, mPeer, "/slow", &mRecorder)); });
    // Both slow requests must have reached the peer, which holds their answers for 3 seconds;
    // otherwise the removal would not meet them in flight.
    ASSERT_TRUE(mPeer.WaitForRequests(4)); // description, SCPD, the two above
    Remove();
    ASSERT_TRUE(mCP.Runner().WaitFor([&] { return mRecorder.Finals().size() == 2; }));
    for (const Outcome& o : mRecorder.Finals()) {
        EXPECT_EQ(o.mInterrupt, kILibError_Cancelled);
        EXPECT_EQ(o.mStatus, 0);
        EXPECT_TRUE(o.mOnLoop);
        EXPECT_FALSE(o.mDuringRemoval);
    }
    // A request made once the removal has begun is not sent and fails the
    // same way, from the loop thread and from another one.
    mCP.Runner().Run([&] { EXPECT_TRUE(QueueGet(mDevice, mPeer, "/fast", &mRecorder)); });
    EXPECT_TRUE(QueueGet(mDevice, mPeer, "/fast", &mRecorder));
    ASSERT_TRUE(mCP.Runner().WaitFor([&] { return mRecorder.Finals().size() == 4; }));
    EXPECT_EQ(mRecorder.Finals()[2].mInterrupt, kILibError_Cancelled);
    EXPECT_EQ(mRecorder.Finals()[3].mInterrupt, kILibError_Cancelled);
    // Still the four from before the removal: neither /fast request reached the peer.
    EXPECT_EQ(mPeer.Requests().size(), 4u);
    // The slow answer comes later and changes nothing.
    mCP.Runner().Advance(0);
    EXPECT_EQ(mRecorder.Finals().size(), 4u);
    // Every reference came back: the test's is the last one.
    GenericCP_Release(mDevice);
    // Keeps TearDown from releasing the same reference again.
    mDevice = nullptr;
    EXPECT_TRUE(mCP.Runner().WaitFor([&] { return GenericCP_DeviceTracker_Count(mCP.CP()->mTracker) == 0; }));
}

TEST_F(DeviceRequestTest, AnUnusableHostQueuesNothing)
{
    GenericCP_AddRef(mDevice);
    packetheader* packet = GenericCP_BuildGetPacket(mCP.CP(), "name.invalid", 80, "/", "GET");
    EXPECT_FALSE(GenericCP_QueueDeviceRequest(mDevice, "name.invalid", 80, packet, &OnAnswer, mDevice, &mRecorder));
    // The refused request left this reference with its caller; the pass of the loop that follows
    // would bring out a late handler call.
    GenericCP_Release(mDevice);
    mCP.Runner().Advance(0);
    EXPECT_TRUE(mRecorder.Finals().empty());
}
