/*
 * These tests run a control point's event subscriptions against a fake device that answers from a
 * script, covering SUBSCRIBE, renewal, UNSUBSCRIBE, NOTIFY and the removal of devices and
 * services. Event handlers and subscription callbacks append text to one shared list, and the
 * tests wait for the list to reach a length before comparing entries by position. The fixture
 * starts the device, advertises it and waits for discovery, so scripted answers are used up
 * strictly in the order in which a test causes event requests. Renewals come due when a test
 * advances the runner's clock. State of the control point, such as its SID table and early-event
 * queue, is read inside Run, on the loop thread.
 */
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibHashTree.h"
#include "platform/ILib/ILibLinkedList.h"
#include "support/FakeDevice.h"
#include "support/GenericCPTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// Advertising, looking up the record and saying goodbye all use this one UDN, so they address the
// same device.
const char* const kServerUDN = "4d696e69-444c-164e-9d41-b827eb000001";
const char* const kCDS = "urn:schemas-upnp-org:service:ContentDirectory:1";
const char* const kCM = "urn:schemas-upnp-org:service:ConnectionManager:1";

// What the handlers and callbacks saw, in order.
std::mutex gMutex;
std::vector<std::string> gSeen;

// Handlers and callbacks can run on the loop thread while the test thread polls the list, hence
// the lock.
void Note(const std::string& aText)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gSeen.push_back(aText);
}

// Returns a copy, so a caller can index the result after the lock is gone. Two calls may give
// lists of different length.
std::vector<std::string> Seen()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gSeen;
}

// Records the service type without its version, so the expected text ends in ContentDirectory with
// no ":1". The value must not be null, as it is appended to a string; an empty one shows as ''.
void OnSystemUpdateID(UPnPService* aService, const char* aValue)
{
    Note(std::string("event ") + aService->mServiceTypeNoVersion + " '" + aValue + "'");
}

void OnSourceProtocolInfo(UPnPService*, const char* aValue)
{
    Note(std::string("source '") + aValue + "'");
}

// Each number is the length of the name without its terminator, for example 14 for SystemUpdateID,
// and must change with the name. A null name ends the list. A null handler marks a variable whose
// events leave no entry in the list.
const GenericCP_EventVariable kCDSVariables[] = {
    {"SystemUpdateID", 14, &OnSystemUpdateID}, {"ContainerUpdateIDs", 18, nullptr}, {nullptr, 0, nullptr}};
const GenericCP_EventVariable kCMVariables[] = {{"SourceProtocolInfo", 18, &OnSourceProtocolInfo},
                                                {nullptr, 0, nullptr}};
// The types are prefixes up to and including the last colon, 46 and 47 characters long, so the
// version that follows is not part of the match text.
const GenericCP_EventTableEntry kEventTable[] = {
    {"urn:schemas-upnp-org:service:ContentDirectory:", 46, kCDSVariables},
    {"urn:schemas-upnp-org:service:ConnectionManager:", 47, kCMVariables},
    {nullptr, 0, nullptr}};

// Writes "user success SID", such as "s 1 uuid:t", with "-" when the service or its SID is null.
// The user pointer must be a C string, which is why callers cast literals.
void OnSubscribed(UPnPService* aService, void* aUser, int aSuccess)
{
    Note(std::string(static_cast<const char*>(aUser)) + " " + std::to_string(aSuccess) + " " +
         (aService != nullptr && aService->mSID != nullptr ? aService->mSID : "-"));
}

// Builds one scripted answer as JSON. "uuid:x" with "Second-3" gives {"headers": [["SID",
// "uuid:x"], ["TIMEOUT", "Second-3"]]}. An empty timeout leaves that header out. Extra text lands
// after the header array but inside the object, so it has to begin with a comma.
std::string SubscribeAnswer(const std::string& aSID, const std::string& aTimeout, const std::string& aMore = "")
{
    std::string headers = "[[\"SID\", \"" + aSID + "\"]";
    if (!aTimeout.empty())
        headers += ", [\"TIMEOUT\", \"" + aTimeout + "\"]";
    return "{\"headers\": " + headers + "]" + aMore + "}";
}

// A discovered media server from the minidlna fixtures; aEventAnswers are
// the ordered answers of event-URL requests (both services).
struct Subscribed {
    // Declared before the control point, so it is destroyed after it and can still answer while
    // the control point goes down.
    FakeDevice mDevice;
    RunningControlPoint mCP;
    // Holds a counted reference of the test's own, which the reference counts expected below
    // include. It keeps the record readable after the device has been removed.
    UPnPDevice* mRecord = nullptr;

    static RunningControlPoint::Options WithTable()
    {
        RunningControlPoint::Options o;
        o.mEventTable = kEventTable;
        return o;
    }

    // The device has to listen before it is advertised, since the advertisement makes the control
    // point fetch the description. Failures here only record an expectation, because a fatal
    // assertion cannot be used in a constructor; tests therefore assert that the record is not
    // null first.
    explicit Subscribed(const std::string& aEventAnswers) : mCP(WithTable())
    {
        {
            // The list outlives each test, so entries of an earlier one would shift the positions
            // compared here.
            std::lock_guard<std::mutex> lock(gMutex);
            gSeen.clear();
        }
        bool started = mDevice.Start(FakeDeviceSpec({{"/rootDesc.xml", "minidlna/rootDesc.xml"},
                                                     {"/ContentDir.xml", "minidlna/ContentDir.xml"},
                                                     {"/ConnectionMgr.xml", "minidlna/ConnectionMgr.xml"},
                                                     {"/X_MS_MediaReceiverRegistrar.xml",
                                                      "minidlna/X_MS_MediaReceiverRegistrar.xml"}},
                                                    {}, aEventAnswers));
        EXPECT_TRUE(started) << mDevice.Error();
        mCP.Advertise(kServerUDN, mDevice.Url("/rootDesc.xml"));
        EXPECT_TRUE(mCP.WaitAdded(1));
        mRecord = mCP.Device(kServerUDN);
    }
    ~Subscribed()
    {
        // The test's reference is given back while the control point still runs. The record is
        // null if discovery failed.
        if (mRecord != nullptr)
            GenericCP_Release(mRecord);
        mCP.Stop();
    }
    UPnPService* Service(const char* aType) { return GenericCP_GetService(mRecord, aType); }
    // Counts the discovery requests too, so expectations are written relative to
    // kDiscoveryRequests.
    size_t Requests() { return mDevice.Requests().size(); }
    std::string Request(size_t aIndex) { return mDevice.Requests().at(aIndex); }
    // Waits for at least this many entries, so a true result does not rule out further ones.
    bool WaitSeen(size_t aCount)
    {
        return mCP.Runner().WaitFor([&] { return Seen().size() >= aCount; });
    }
    // Returns the HTTP status of the answer. A 200 does not show that the event has been handled,
    // so tests wait for the list or for a loop pass afterwards.
    int Notify(const std::string& aSID, const std::string& aBody)
    {
        return mDevice.Notify(mCP.EventPort(), "/evt/ContentDir", aSID, aBody);
    }
};

// One request for each of the four documents the fixture serves. Index 4 is therefore the first
// event request.
const size_t kDiscoveryRequests = 4;

} // namespace

// Checks the status for each combination of headers. A missing NT or NTS gives 400, while a wrong
// value or an unusable SID gives 412, and the values match regardless of case. No subscription
// exists here, so accepted events have no known SID.
TEST(GenericCPEvents, NotifyAnswers)
{
    FakeDevice sender;
    ASSERT_TRUE(sender.Start("{}")) << sender.Error();
    RunningControlPoint cp;
    const std::string body = FakeDevice::PropertySet("SystemUpdateID", "1");
    struct Case {
        const char* mName;
        std::string mSID, mNT, mNTS, mMethod;
        int mStatus;
    } cases[] = {
        {"complete", "uuid:abc", "upnp:event", "upnp:propchange", "NOTIFY", 200},
        {"values in another case", "UUID:abc", "UPnP:Event", "UPNP:PROPCHANGE", "NOTIFY", 200},
        {"no SID", "", "upnp:event", "upnp:propchange", "NOTIFY", 412},
        {"SID is only the prefix", "uuid:", "upnp:event", "upnp:propchange", "NOTIFY", 412},
        {"SID without prefix", "abc", "upnp:event", "upnp:propchange", "NOTIFY", 412},
        {"no NT", "uuid:abc", "", "upnp:propchange", "NOTIFY", 400},
        {"no NTS", "uuid:abc", "upnp:event", "", "NOTIFY", 400},
        {"wrong NT", "uuid:abc", "upnp:other", "upnp:propchange", "NOTIFY", 412},
        {"wrong NTS", "uuid:abc", "upnp:event", "ssdp:alive", "NOTIFY", 412},
        {"not a NOTIFY", "uuid:abc", "upnp:event", "upnp:propchange", "GET", 405},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sender.Notify(cp.EventPort(), "/evt", c.mSID, body, c.mNT, c.mNTS, c.mMethod), c.mStatus)
            << c.mName;
    // The value alone fills the limit, so the surrounding property set pushes the body over it.
    std::string huge = FakeDevice::PropertySet("SystemUpdateID", std::string(kGenericCP_MaxEventBody, '1'));
    EXPECT_EQ(sender.Notify(cp.EventPort(), "/evt", "uuid:abc", huge), 413); // refused at the head
    // The two accepted ones wait for their SID.
    long queued = 0;
    cp.Runner().Run([&] { queued = ILibLinkedList_GetCount(cp.CP()->mEarlyEvents); });
    EXPECT_EQ(queued, 2);
}

// Follows one subscription through its whole life and compares the requests byte for byte, so a
// change in header order or spelling fails here too.
TEST(GenericCPEvents, SubscribeRenewNotifyUnsubscribeWireForms)
{
    // Answers in order: the subscription, the renewal with a different SID, and the UNSUBSCRIBE.
    Subscribed s("[" + SubscribeAnswer("uuid:sub-1", "Second-1800") + ", " +
                 SubscribeAnswer("uuid:other", "Second-1800") + ", {\"status\": 200}]");
    ASSERT_NE(s.mRecord, nullptr);
    UPnPService* cds = s.Service(kCDS);
    const std::string device = "127.0.0.1:" + std::to_string(s.mDevice.Port());
    GenericCP_SubscribeForUPnPEvents(cds, &OnSubscribed, const_cast<char*>("subscribed"));
    ASSERT_TRUE(s.WaitSeen(1));
    EXPECT_EQ(Seen()[0], "subscribed 1 uuid:sub-1");
    EXPECT_EQ(s.Request(kDiscoveryRequests),
              "SUBSCRIBE /evt/ContentDir HTTP/1.1\r\nHOST: " + device +
                  "\r\nNT: upnp:event\r\nTIMEOUT: Second-180\r\nUser-Agent: OndexTest/1.0 UPnP/1.0\r\n"
                  "Content-Length: 0\r\nCALLBACK: <http://127.0.0.1:" +
                  std::to_string(s.mCP.EventPort()) + "/evt/ContentDir>\r\n\r\n");
    // A live subscription holds one reference on the device record.
    EXPECT_EQ(s.mRecord->mReferenceTiedToEvents, 1);

    // Events reach the table's handler, unescaped; an empty value is "".
    EXPECT_EQ(s.Notify("uuid:sub-1", FakeDevice::PropertySet("SystemUpdateID", "a&amp;b")), 200);
    EXPECT_EQ(s.Notify("uuid:sub-1", FakeDevice::PropertySet("SystemUpdateID", "")), 200);
    // This variable has no handler, so it is answered but adds nothing; the entry after the two
    // events is the unsubscribe callback.
    EXPECT_EQ(s.Notify("uuid:sub-1", FakeDevice::PropertySet("ContainerUpdateIDs", "x")), 200);
    ASSERT_TRUE(s.WaitSeen(3));
    EXPECT_EQ(Seen()[1], "event urn:schemas-upnp-org:service:ContentDirectory 'a&b'");
    EXPECT_EQ(Seen()[2], "event urn:schemas-upnp-org:service:ContentDirectory ''");

    // Renewal after half of the granted 1800 s, with the SID and no callback;
    // the answer's other SID is not taken.
    s.mCP.Runner().Advance(899 * 1000);
    // At 899 s nothing has been sent yet; the next second reaches 1800 / 2 = 900 s.
    EXPECT_EQ(s.Requests(), kDiscoveryRequests + 1);
    s.mCP.Runner().Advance(1000);
    ASSERT_TRUE(s.mDevice.WaitForRequests(kDiscoveryRequests + 2));
    EXPECT_EQ(s.Request(kDiscoveryRequests + 1),
              "SUBSCRIBE /evt/ContentDir HTTP/1.1\r\nHOST: " + device +
                  "\r\nSID: uuid:sub-1\r\nTIMEOUT: Second-180\r\nUser-Agent: OndexTest/1.0 UPnP/1.0\r\n"
                  "Content-Length: 0\r\n\r\n");
    // The request reaching the device does not mean its answer has been processed, so wait for the
    // state to leave renewing before looking at the SID.
    ASSERT_TRUE(s.mCP.Runner().WaitFor([&] { return cds->mSubscriptionState == kGenericCP_Subscription_Subscribed; }));
    EXPECT_STREQ(cds->mSID, "uuid:sub-1");
    // A renewal keeps the reference it has and takes no second one.
    EXPECT_EQ(s.mRecord->mReferenceTiedToEvents, 1);

    GenericCP_UnSubscribeUPnPEvents(cds, &OnSubscribed, const_cast<char*>("unsubscribed"));
    ASSERT_TRUE(s.WaitSeen(4));
    EXPECT_EQ(Seen()[3], "unsubscribed 1 -");
    EXPECT_EQ(s.Request(kDiscoveryRequests + 2), "UNSUBSCRIBE /evt/ContentDir HTTP/1.1\r\nHOST: " + device +
                                                     "\r\nUser-Agent: OndexTest/1.0 UPnP/1.0\r\nSID: uuid:sub-1\r\n\r\n");
    EXPECT_EQ(s.mRecord->mReferenceTiedToEvents, 0);
    // An event for a SID already given up still gets 200 but reaches no handler: the next entry in
    // the list is "again".
    EXPECT_EQ(s.Notify("uuid:sub-1", FakeDevice::PropertySet("SystemUpdateID", "late")), 200);
    // Unsubscribing again sends nothing.
    GenericCP_UnSubscribeUPnPEvents(cds, &OnSubscribed, const_cast<char*>("again"));
    ASSERT_TRUE(s.WaitSeen(5));
    EXPECT_EQ(Seen()[4], "again 1 -");
    EXPECT_EQ(s.Requests(), kDiscoveryRequests + 3);
}

// Checks when a renewal is due at the edges of the granted time. Half does not apply there: 0 and
// 3 seconds both renew after 2 s, infinite after 300 s, and 4000000000 after 86400 s instead of
// 2000000000 s. An answer without TIMEOUT fails the subscription even though it carries a SID.
TEST(GenericCPEvents, GrantedTimesAndRefusals)
{
    struct Case {
        std::string mAnswer;
        int mSuccess;
        uint64_t mRenewalSeconds;
    } cases[] = {
        {SubscribeAnswer("uuid:t", "Second-infinite"), 1, 300},
        {SubscribeAnswer("uuid:t", "Second-3"), 1, 2},
        {SubscribeAnswer("uuid:t", "Second-0"), 1, 2},
        {SubscribeAnswer("uuid:t", "Second-4000000000"), 1, 86400},
        {SubscribeAnswer("uuid:t", ""), 0, 0},
        {"{\"status\": 412, \"reason\": \"Precondition Failed\"}", 0, 0},
    };
    // One device answers every case in turn: SUBSCRIBE, then for a success
    // the renewal (granted again) and the UNSUBSCRIBE.
    std::string answers;
    for (const auto& c : cases) {
        answers += (answers.empty() ? "" : ", ") + c.mAnswer;
        // A success uses three answers and a failure one. Leaving one out would shift the answers
        // of all later cases.
        if (c.mSuccess != 0)
            answers += ", " + c.mAnswer + ", {\"status\": 200}";
    }
    Subscribed s("[" + answers + "]");
    ASSERT_NE(s.mRecord, nullptr);
    UPnPService* cds = s.Service(kCDS);
    size_t requests = kDiscoveryRequests;
    size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mAnswer);
        GenericCP_SubscribeForUPnPEvents(cds, &OnSubscribed, const_cast<char*>("s"));
        ASSERT_TRUE(s.WaitSeen(++seen));
        ++requests;
        EXPECT_EQ(Seen().back(), c.mSuccess ? "s 1 uuid:t" : "s 0 -");
        // Equals the success flag because the previous case gave its reference back before this
        // one began.
        EXPECT_EQ(s.mRecord->mReferenceTiedToEvents, c.mSuccess);
        if (c.mSuccess == 0)
            continue;
        // Advance to just before the renewal, re-advertising to keep the device.
        uint64_t left = c.mRenewalSeconds * 1000 - 1;
        while (left > 0) {
            // Steps of at most ten minutes let the advertisement be repeated in between. For 86400
            // s the 86399999 ms split into 143 full steps and one of 599999 ms.
            uint64_t step = left < 600000 ? left : 600000;
            s.mCP.Advertise(kServerUDN, s.mDevice.Url("/rootDesc.xml"));
            s.mCP.Runner().Advance(step);
            left -= step;
        }
        EXPECT_EQ(s.Requests(), requests);
        // The last millisecond makes the renewal due, which fixes the time exactly.
        s.mCP.Runner().Advance(1);
        ASSERT_TRUE(s.mDevice.WaitForRequests(++requests));
        ASSERT_TRUE(s.mCP.Runner().WaitFor([&] { return cds->mSubscriptionState == kGenericCP_Subscription_Subscribed; }));
        GenericCP_UnSubscribeUPnPEvents(cds, &OnSubscribed, const_cast<char*>("u"));
        ASSERT_TRUE(s.WaitSeen(++seen));
        ++requests;
        EXPECT_EQ(Seen().back(), "u 1 -");
    }
    // Neither the long waits nor the two refused subscriptions cost the device its place.
    EXPECT_TRUE(s.mCP.Removed().empty());
}

// A first SUBSCRIBE that is refused leaves the device in place, but a refused renewal removes it.
// With 180 s granted, the renewal is due after 90 s.
TEST(GenericCPEvents, RefusedRenewalRemovesTheDeviceWithReasonSix)
{
    Subscribed s("[" + SubscribeAnswer("uuid:r", "Second-180") + ", {\"status\": 412, \"reason\": \"Failed\"}]");
    ASSERT_NE(s.mRecord, nullptr);
    GenericCP_SubscribeForUPnPEvents(s.Service(kCDS), &OnSubscribed, const_cast<char*>("s"));
    ASSERT_TRUE(s.WaitSeen(1));
    s.mCP.Runner().Advance(90 * 1000);
    ASSERT_TRUE(s.mCP.WaitRemoved(1));
    EXPECT_EQ(s.mCP.Removed()[0].second, kGenericCP_Removal_RenewalFailed);
    // Read on the loop thread, once the removal has run to its end.
    int tied = -1;
    int sids = -1;
    s.mCP.Runner().Run([&] {
        tied = s.mRecord->mReferenceTiedToEvents;
        sids = ILibHashTree_GetCount(s.mCP.CP()->mSIDTable);
    });
    EXPECT_EQ(tied, 0);
    EXPECT_EQ(sids, 0);
}

TEST(GenericCPEvents, UnsubscribeDuringRenewalDropsTheLateRenewalAnswer)
{
    // The renewal answer is slow and refuses; the UNSUBSCRIBE sent meanwhile
    // succeeds. The late refusal must not remove the device.
    Subscribed s("[" + SubscribeAnswer("uuid:u", "Second-180") +
                 ", {\"status\": 412, \"reason\": \"Failed\", \"delay_ms\": 150}, {\"status\": 200}]");
    ASSERT_NE(s.mRecord, nullptr);
    UPnPService* cds = s.Service(kCDS);
    GenericCP_SubscribeForUPnPEvents(cds, &OnSubscribed, const_cast<char*>("s"));
    ASSERT_TRUE(s.WaitSeen(1));
    s.mCP.Runner().Advance(90 * 1000);
    // Unsubscribing before the renewal has reached the device could swap the two scripted answers.
    ASSERT_TRUE(s.mDevice.WaitForRequests(kDiscoveryRequests + 2));
    EXPECT_EQ(cds->mSubscriptionState, kGenericCP_Subscription_Renewing);
    GenericCP_UnSubscribeUPnPEvents(cds, &OnSubscribed, const_cast<char*>("u"));
    ASSERT_TRUE(s.WaitSeen(2));
    EXPECT_EQ(Seen()[1], "u 1 -");
    EXPECT_TRUE(s.mCP.Removed().empty());
    EXPECT_EQ(s.mRecord->mReferenceTiedToEvents, 0);
    // Table, upper layer and the test's own reference remain.
    EXPECT_EQ(s.mRecord->mReferenceCount, 3);
}

TEST(GenericCPEvents, FailedUnsubscribeDuringRenewalLeavesNoStaleSID)
{
    // The renewal is overtaken by an UNSUBSCRIBE that the device refuses:
    // nothing holds the SID any more, so it must not stay in the SID table,
    // where a later SUBSCRIBE with a new SID would leave it behind.
    Subscribed s("[" + SubscribeAnswer("uuid:old", "Second-180") +
                 ", {\"status\": 412, \"reason\": \"Failed\", \"delay_ms\": 150}, {\"status\": 500}, " +
                 SubscribeAnswer("uuid:new", "Second-180") + "]");
    ASSERT_NE(s.mRecord, nullptr);
    UPnPService* cds = s.Service(kCDS);
    GenericCP_SubscribeForUPnPEvents(cds, &OnSubscribed, const_cast<char*>("s"));
    ASSERT_TRUE(s.WaitSeen(1));
    s.mCP.Runner().Advance(90 * 1000);
    ASSERT_TRUE(s.mDevice.WaitForRequests(kDiscoveryRequests + 2));
    GenericCP_UnSubscribeUPnPEvents(cds, &OnSubscribed, const_cast<char*>("u"));
    ASSERT_TRUE(s.WaitSeen(2));
    // Only the user text and the failure flag are compared; the SID part is left open.
    EXPECT_EQ(Seen()[1].substr(0, 3), "u 0");
    ASSERT_TRUE(s.mCP.Runner().WaitFor([&] { return cds->mSubscriptionState == kGenericCP_Subscription_None; }));
    // Counts on the loop thread, where the table is in use. A result of -1 would mean the count
    // never ran.
    auto sids = [&] {
        int count = -1;
        s.mCP.Runner().Run([&] { count = ILibHashTree_GetCount(s.mCP.CP()->mSIDTable); });
        return count;
    };
    EXPECT_EQ(sids(), 0);
    EXPECT_EQ(s.mRecord->mReferenceTiedToEvents, 0);
    GenericCP_SubscribeForUPnPEvents(cds, &OnSubscribed, const_cast<char*>("s"));
    ASSERT_TRUE(s.WaitSeen(3));
    EXPECT_EQ(Seen()[2], "s 1 uuid:new");
    // Exactly one entry shows that the new SID was stored and the old one did not linger.
    EXPECT_EQ(sids(), 1);
    EXPECT_TRUE(s.mCP.Removed().empty());
}

// A device may send its first event before its SUBSCRIBE answer arrives. The delayed answer
// creates that order, and the event must be held until the SID is known, then delivered after the
// callback.
TEST(GenericCPEvents, EarlyEventIsReplayedAfterTheSubscriptionCallback)
{
    Subscribed s("[" + SubscribeAnswer("uuid:early", "Second-180", ", \"delay_ms\": 300") + "]");
    ASSERT_NE(s.mRecord, nullptr);
    GenericCP_SubscribeForUPnPEvents(s.Service(kCDS), &OnSubscribed, const_cast<char*>("s"));
    // Makes sure the SUBSCRIBE is under way, so the event falls between request and answer.
    ASSERT_TRUE(s.mDevice.WaitForRequests(kDiscoveryRequests + 1));
    s.mCP.Runner().Advance(5000);
    EXPECT_EQ(s.Notify("uuid:early", FakeDevice::PropertySet("SystemUpdateID", "7")), 200);
    EXPECT_TRUE(Seen().empty());
    ASSERT_TRUE(s.WaitSeen(2));
    EXPECT_EQ(Seen()[0], "s 1 uuid:early");
    EXPECT_EQ(Seen()[1], "event urn:schemas-upnp-org:service:ContentDirectory '7'");
}

// Neither event belongs to a subscription. The answer for an unrelated SID prompts the clean-up,
// which drops the event that is 31 s old and keeps the one queued after the clock moved.
TEST(GenericCPEvents, OldEarlyEventsAreDroppedByAnyLaterAnswer)
{
    Subscribed s("[" + SubscribeAnswer("uuid:cm", "Second-180") + "]");
    ASSERT_NE(s.mRecord, nullptr);
    EXPECT_EQ(s.Notify("uuid:stray", FakeDevice::PropertySet("SystemUpdateID", "1")), 200);
    // The 200 goes out before the event is queued: let that pass end before the clock moves.
    s.mCP.Runner().Run([] {});
    s.mCP.Runner().Advance(31 * 1000);
    EXPECT_EQ(s.Notify("uuid:young", FakeDevice::PropertySet("SystemUpdateID", "2")), 200);
    GenericCP_SubscribeForUPnPEvents(s.Service(kCM), &OnSubscribed, const_cast<char*>("cm"));
    ASSERT_TRUE(s.WaitSeen(1));
    std::vector<std::string> left;
    s.mCP.Runner().Run([&] {
        ILibLinkedList* list = s.mCP.CP()->mEarlyEvents;
        for (ILibLinkedListNode* n = ILibLinkedList_GetNode_Head(list); n != nullptr; n = ILibLinkedList_GetNextNode(n))
            left.push_back(static_cast<CPEventData*>(ILibLinkedList_GetDataFromNode(n))->mSID);
    });
    EXPECT_EQ(left, std::vector<std::string>{"uuid:young"});
}

TEST(GenericCPEvents, EarlyEventQueueIsBounded)
{
    RunningControlPoint cp;
    std::vector<CPEventData*> none;
    long count = 0;
    cp.Runner().Run([&] {
        for (int i = 0; i < kGenericCP_MaxEarlyEvents + 10; ++i)
            GenericCP_QueueEarlyEvent(cp.CP(), CPEventData_New(cp.CP(), ("uuid:" + std::to_string(i)).c_str(), "x", 1));
        // Each body is just over half the byte limit, so the two together exceed it while one
        // alone fits.
        std::string big(kGenericCP_MaxEarlyEventBytes / 2 + 1, 'b');
        GenericCP_QueueEarlyEvent(cp.CP(), CPEventData_New(cp.CP(), "uuid:big1", big.data(), (unsigned)big.size()));
        GenericCP_QueueEarlyEvent(cp.CP(), CPEventData_New(cp.CP(), "uuid:big2", big.data(), (unsigned)big.size()));
        count = ILibLinkedList_GetCount(cp.CP()->mEarlyEvents);
    });
    EXPECT_LE(count, (long)kGenericCP_MaxEarlyEvents);
    // The bound must not be kept by emptying the queue altogether.
    EXPECT_GE(count, 1);
}

TEST(GenericCPEvents, RemovalDropsEveryEventReferenceOnceAndLaterUnsubscribeIsHarmless)
{
    Subscribed s("[" + SubscribeAnswer("uuid:a", "Second-180") + ", " + SubscribeAnswer("uuid:b", "Second-180") + "]");
    ASSERT_NE(s.mRecord, nullptr);
    UPnPService* cds = s.Service(kCDS);
    GenericCP_SubscribeForUPnPEvents(cds, &OnSubscribed, const_cast<char*>("a"));
    ASSERT_TRUE(s.WaitSeen(1));
    GenericCP_SubscribeForUPnPEvents(s.Service(kCM), &OnSubscribed, const_cast<char*>("b"));
    ASSERT_TRUE(s.WaitSeen(2));
    EXPECT_EQ(s.mRecord->mReferenceTiedToEvents, 2);
    // Table, upper layer, two subscriptions and the test's reference.
    EXPECT_EQ(s.mRecord->mReferenceCount, 5);
    s.mCP.ByeBye(kServerUDN);
    ASSERT_TRUE(s.mCP.WaitRemoved(1));
    // Only the test's reference is left: 5 minus the table, the upper layer and the two
    // subscriptions.
    EXPECT_EQ(s.mRecord->mReferenceCount, 1);
    EXPECT_EQ(s.mRecord->mReferenceTiedToEvents, 0);
    // The service keeps its SID text after the removal, which is why the later callback reports
    // "uuid:a" instead of "-".
    EXPECT_STREQ(cds->mSID, "uuid:a");
    int sids = -1;
    s.mCP.Runner().Run([&] { sids = ILibHashTree_GetCount(s.mCP.CP()->mSIDTable); });
    EXPECT_EQ(sids, 0);
    GenericCP_UnSubscribeUPnPEvents(cds, &OnSubscribed, const_cast<char*>("late"));
    ASSERT_TRUE(s.WaitSeen(3));
    EXPECT_EQ(Seen()[2], "late 1 uuid:a");
    EXPECT_EQ(s.mRecord->mReferenceCount, 1);
    // Only the two SUBSCRIBE requests went out; neither the removal nor the late call sent an
    // UNSUBSCRIBE.
    EXPECT_EQ(s.Requests(), kDiscoveryRequests + 2);
}

// With a null service both calls run the callback before they return, so the list is read without
// waiting. Subscribing reports failure, while unsubscribing reports success because nothing is
// left to end.
TEST(GenericCPEvents, NullServices)
{
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gSeen.clear();
    }
    GenericCP_SubscribeForUPnPEvents(nullptr, &OnSubscribed, const_cast<char*>("s"));
    GenericCP_UnSubscribeUPnPEvents(nullptr, &OnSubscribed, const_cast<char*>("u"));
    EXPECT_EQ(Seen(), (std::vector<std::string>{"s 0 -", "u 1 -"}));
}

TEST(GenericCPEvents, RemovingASubscribedServiceLeavesNoSIDOrRenewalBehind)
{
    Subscribed s("[" + SubscribeAnswer("uuid:gone", "Second-180") + "]");
    ASSERT_NE(s.mRecord, nullptr);
    UPnPService* cds = s.Service(kCDS);
    GenericCP_SubscribeForUPnPEvents(cds, &OnSubscribed, const_cast<char*>("s"));
    ASSERT_TRUE(s.WaitSeen(1));
    int sids = -1;
    s.mCP.Runner().Run([&] {
        // Runs on the loop thread so that no timer or event handling uses the service while it is
        // freed. The pointer must not be used afterwards.
        GenericCP_RemoveServiceFromDevice(s.mRecord, cds);
        sids = ILibHashTree_GetCount(s.mCP.CP()->mSIDTable);
    });
    EXPECT_EQ(sids, 0);
    // Neither the renewal time nor a notification reaches the freed service.
    s.mCP.Runner().Advance(90 * 1000);
    EXPECT_EQ(s.Notify("uuid:gone", FakeDevice::PropertySet("SystemUpdateID", "1")), 200);
    // The one entry is the subscription callback, so the event reached no handler.
    EXPECT_EQ(Seen().size(), 1u);
    EXPECT_EQ(s.Requests(), kDiscoveryRequests + 1);
    // The reference of the stored SID goes with the device's removal.
    s.mCP.ByeBye(kServerUDN);
    ASSERT_TRUE(s.mCP.WaitRemoved(1));
    EXPECT_EQ(s.mRecord->mReferenceCount, 1);
}

// Removal takes the SID out of the table, so a later event looks like one that came before its
// SUBSCRIBE answer: it gets 200 and waits in the early-event queue.
TEST(GenericCPEvents, NotifyForARemovedDeviceIsAnsweredButNotDispatched)
{
    Subscribed s("[" + SubscribeAnswer("uuid:removed", "Second-180") + "]");
    ASSERT_NE(s.mRecord, nullptr);
    GenericCP_SubscribeForUPnPEvents(s.Service(kCDS), &OnSubscribed, const_cast<char*>("s"));
    ASSERT_TRUE(s.WaitSeen(1));
    s.mCP.ByeBye(kServerUDN);
    ASSERT_TRUE(s.mCP.WaitRemoved(1));
    EXPECT_EQ(s.Notify("uuid:removed", FakeDevice::PropertySet("SystemUpdateID", "9")), 200);
    long queued = 0;
    // Running on the loop also lets the pass that queues the event finish before the count is
    // taken.
    s.mCP.Runner().Run([&] { queued = ILibLinkedList_GetCount(s.mCP.CP()->mEarlyEvents); });
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(Seen().size(), 1u);
}
