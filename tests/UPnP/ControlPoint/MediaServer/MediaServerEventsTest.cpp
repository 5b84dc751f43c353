// Events, subscriptions, the service manager and the registrar of an
// announced server: real GENA notifications from the scripted fake server.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerCommands.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerControlPointModule.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/ControlPoint/X_ServiceManager/X_ServiceManagerCommands.h"
#include "support/FakeServerScript.h"

namespace {

// Builds one route entry of the fake server's JSON script: a granted subscription with its SID and
// a timeout of 1800 seconds. Path and SID are pasted in unescaped, so they must not contain quotes
// or backslashes.
std::string Granted(const std::string& aPath, const std::string& aSID)
{
    return "\"" + aPath + "\": {\"headers\": [[\"SID\", \"" + aSID + "\"], [\"TIMEOUT\", \"Second-1800\"]]}";
}

class MediaServerEventsTest : public ::testing::Test {
protected:
    // Runs until the server is announced. The script has to be filled before Spec() is taken, and
    // the device has to be started before its URL is handed to the host. The function returns void
    // because the ASSERT macros can only be used in void functions.
    void Start(const std::string& aRoot = "mediaserver/rootDescAll.xml")
    {
        mScript.mRoot = aRoot;
        // Each service grants a different SID. Event() depends on this, since the SID is what
        // tells the control point which service a notification belongs to.
        mScript.mExtraRoutes = {Granted("/evt/ContentDir", "uuid:cds"), Granted("/evt/ConnectionMgr", "uuid:cm"),
                                Granted("/evt/X_MS_MediaReceiverRegistrar", "uuid:mrr"),
                                Granted("/evt/X_ServiceManager", "uuid:sm"),
                                Granted("/evt/ScheduledRecording", "uuid:srs")};
        ASSERT_TRUE(mDevice.Start(mScript.Spec())) << mDevice.Error();
        ASSERT_TRUE(mHost.Stack().start());
        mHost.Add(kServerUDN, mDevice.Url("/rootDesc.xml"));
        ASSERT_TRUE(mHost.Pump([&] { return mHost.Count(kCmdContentServerAdded_ID) > 0; }));
        mServer = mHost.Server(kServerUDN);
        ASSERT_NE(nullptr, mServer);
    }

    // Subscribes and then learns where notifications must be sent, by reading the callback URL out
    // of the requests that the fake server recorded. Start() must have run, as mServer is used
    // unchecked. Event() needs the port and path found here.
    void Subscribe()
    {
        mServer->SubscribeToEvents();
        ASSERT_TRUE(mHost.Pump([&] { return mHost.Count(kCmdContentServerSubscribe_ID) > 0; }));
        ASSERT_EQ(kOndexStatus_OK, mHost.Last(kCmdContentServerSubscribe_ID)->mError);
        for (const std::string& r : mDevice.Requests()) {
            // Both spellings of the header are tried, because find() is case-sensitive. Each
            // pattern is 28 characters long, hence the offset below: from a header ending in
            // ":49200/ev/1>", stoi stops at the slash and gives 49200, and the path becomes
            // "/ev/1". The first match is enough, since one callback is used for all the services.
            size_t at = r.find("CALLBACK: <http://127.0.0.1:");
            if (at == std::string::npos)
                at = r.find("Callback: <http://127.0.0.1:");
            if (at != std::string::npos) {
                mGENAPort = (uint16_t)std::stoi(r.substr(at + 28));
                size_t path = r.find('/', at + 28);
                mCallbackPath = r.substr(path, r.find('>', path) - path);
                break;
            }
        }
        // The port stays 0 when no recorded request carried a callback.
        ASSERT_NE(0, mGENAPort);
    }

    // Sends one event and handles completions for a while; the number of
    // commands of aCommandID that it brought.
    size_t Event(const std::string& aSID, const std::string& aName, const std::string& aValue,
                 unsigned long aCommandID)
    {
        // Records pile up over the whole test, so the result is a difference between two counts
        // and not the count itself.
        size_t before = mHost.Count(aCommandID);
        EXPECT_EQ(200, mDevice.Notify(mGENAPort, mCallbackPath, aSID, FakeDevice::PropertySet(aName, aValue)));
        // The condition never holds, so this runs for the full 150 ms. No command at all is a
        // valid outcome, so there is nothing to wait for, and a surplus command gets time to show
        // up as well.
        mHost.Pump([&] { return false; }, 150);
        return mHost.Count(aCommandID) - before;
    }

    FakeServerScript mScript;
    // Members are destroyed in reverse order, so the host with its stack goes before the fake
    // server it talks to.
    FakeDevice mDevice;
    ServerStack mHost;
    // Borrowed from mHost, set by Start() and not deleted here.
    UPnPContentServer* mServer = nullptr;
    uint16_t mGENAPort = 0;
    std::string mCallbackPath;
};

TEST_F(MediaServerEventsTest, SystemUpdateIDAndContainerUpdateIDs)
{
    Start();
    Subscribe();
    ASSERT_EQ(1u, Event("uuid:cds", "SystemUpdateID", "42", kCmdContentServerUpdated_ID));
    const ServerSeen* seen = mHost.Last(kCmdContentServerUpdated_ID);
    EXPECT_TRUE(seen->mfHasSystemUpdateID);
    EXPECT_EQ(42u, seen->mSystemUpdateID);
    EXPECT_TRUE(seen->mfChanged);
    EXPECT_EQ(42u, mServer->mSystemUpdateID);

    // The same value again: not changed.
    ASSERT_EQ(1u, Event("uuid:cds", "SystemUpdateID", "42", kCmdContentServerUpdated_ID));
    EXPECT_FALSE(mHost.Last(kCmdContentServerUpdated_ID)->mfChanged);

    // Not a number, and TransferIDs: nothing posted.
    EXPECT_EQ(0u, Event("uuid:cds", "SystemUpdateID", "x", kCmdContentServerUpdated_ID));
    // 4294967296 is 2^32, one more than 32 bits can hold. It has to be refused, not wrapped round
    // to 0.
    EXPECT_EQ(0u, Event("uuid:cds", "SystemUpdateID", "4294967296", kCmdContentServerUpdated_ID));
    EXPECT_EQ(0u, Event("uuid:cds", "TransferIDs", "1,2", kCmdContentServerUpdated_ID));

    // The container list is passed on as text. It must not touch the stored system ID, which stays
    // at 42, nor count as a change of it.
    ASSERT_EQ(1u, Event("uuid:cds", "ContainerUpdateIDs", "5,3,12,8", kCmdContentServerUpdated_ID));
    seen = mHost.Last(kCmdContentServerUpdated_ID);
    EXPECT_FALSE(seen->mfHasSystemUpdateID);
    EXPECT_EQ("5,3,12,8", seen->mText);
    EXPECT_FALSE(seen->mfChanged);
    EXPECT_EQ(42u, mServer->mSystemUpdateID);
}

TEST_F(MediaServerEventsTest, ServiceManagerInfoPieces)
{
    Start();
    Subscribe();
    // The value is split at commas, and each piece named exactly "updating" posts one command: 0
    // for "0", 1 for other values such as "2" or "busy". The name is compared with its case and
    // without trimming, so " updating" after a comma and "Updating" post nothing, and neither does
    // a piece with a second equals sign. "updating=0,updating=7" posts 0 and then 1, in that
    // order.
    struct Case {
        const char* mValue;
        std::vector<uint32_t> mPosted;
    } cases[] = {
        {"updating=1", {1}},
        {"updating=0", {0}},
        {"updating=busy", {1}},
        {"a=1,updating=2,b=3", {1}},
        {"a=1, updating=1", {}},
        {"Updating=1", {}},
        {"updating=1=2", {}},
        {"updating=", {1}},
        {"updating=0,updating=7", {0, 1}},
    };
    for (const Case& c : cases) {
        // Marks where this event's records begin, so the loop below collects only its own values
        // and keeps their order.
        size_t before = mHost.mSeen.size();
        size_t posted = Event("uuid:sm", "ServiceManagerInfo", c.mValue, kCmdContentServerUpdating_ID);
        ASSERT_EQ(c.mPosted.size(), posted) << c.mValue;
        std::vector<uint32_t> values;
        for (size_t i = before; i < mHost.mSeen.size(); ++i) {
            if (mHost.mSeen[i].mCommandID == kCmdContentServerUpdating_ID)
                values.push_back(mHost.mSeen[i].mValue);
        }
        EXPECT_EQ(c.mPosted, values) << c.mValue;
        // The last posted value decides the flag. A case that posts nothing leaves the flag as an
        // earlier case set it, so there is nothing to compare.
        if (!c.mPosted.empty()) {
            EXPECT_EQ(c.mPosted.back() != 0, mServer->mfUpdating) << c.mValue;
        }
    }
    // Thousands of pieces: linear work, one command per updating piece.
    std::string many;
    for (int i = 0; i < 5000; ++i)
        many += "k" + std::to_string(i) + "=" + std::to_string(i) + ",";
    many += "updating=1";
    EXPECT_EQ(1u, Event("uuid:sm", "ServiceManagerInfo", many, kCmdContentServerUpdating_ID));
}

TEST_F(MediaServerEventsTest, RegistrarUpdateIDsCompareOnlyTheIDTheEventCarried)
{
    Start();
    Subscribe();
    const char* names[] = {"AuthorizationGrantedUpdateID", "AuthorizationDeniedUpdateID",
                           "ValidationSucceededUpdateID", "ValidationRevokedUpdateID"};
    // Event i carries the value 5 + i. For i = 2 the command must hold the IDs 0, 0, 7, 0 with
    // only the third marked as changed, although the server already stores 5 and 6 from the rounds
    // before.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(1u, Event("uuid:mrr", names[i], std::to_string(5 + i), kCmdContentServerMediaReceiverRegistrarUpdated_ID))
            << names[i];
        const ServerSeen* seen = mHost.Last(kCmdContentServerMediaReceiverRegistrarUpdated_ID);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(k == i ? (uint32_t)(5 + i) : 0u, seen->mIDs4[k]) << names[i] << " " << k;
            EXPECT_EQ(k == i, seen->mChanged4[k]) << names[i] << " " << k;
        }
    }
    // Every stored ID stays: one event no longer resets the three others.
    EXPECT_EQ(5u, mServer->mAuthorizationGrantedUpdateID);
    EXPECT_EQ(6u, mServer->mAuthorizationDeniedUpdateID);
    EXPECT_EQ(7u, mServer->mValidationSucceededUpdateID);
    EXPECT_EQ(8u, mServer->mValidationRevokedUpdateID);
    // The same value again changes nothing; a value that is not a number posts nothing.
    ASSERT_EQ(1u, Event("uuid:mrr", names[0], "5", kCmdContentServerMediaReceiverRegistrarUpdated_ID));
    EXPECT_FALSE(mHost.Last(kCmdContentServerMediaReceiverRegistrarUpdated_ID)->mChanged4[0]);
    EXPECT_EQ(0u, Event("uuid:mrr", names[3], "seven", kCmdContentServerMediaReceiverRegistrarUpdated_ID));
}

TEST_F(MediaServerEventsTest, ProtocolInfoEventReplacesOnlyItsList)
{
    Start();
    Subscribe();
    ASSERT_EQ(1u, Event("uuid:cm", "SourceProtocolInfo", "http-get:*:video/mp4:*", kCmdContentServerProtocolInfo_ID));
    // Exactly one entry afterwards: the event's list takes the place of the old one and is not
    // appended to it.
    EXPECT_EQ(1u, zoDLNAProtocolInfoList_GetCount(mServer->mSourceProtocolInfo));
}

TEST_F(MediaServerEventsTest, EventsOfAServerTheHostDoesNotHoldPostNothing)
{
    Start();
    bool handled = false;
    // Its address serves as a server pointer that matches no server of the host. The module has to
    // look it up before using it as a server.
    int unknown = 0;
    for (unsigned long id : {kCmdContentServerUpdated_ID, kCmdContentServerUpdating_ID,
                             kCmdContentServerMediaReceiverRegistrarUpdated_ID, kCmdContentServerProtocolInfo_ID}) {
        // Reset in each round, so that true from the previous ID cannot pass for an answer to this
        // one. True together with a null command means that the module claims the ID but has
        // nothing to post.
        handled = false;
        EXPECT_EQ(nullptr, mHost.Module().NewCommand(&mHost.Stack(), id, &unknown, &handled));
        EXPECT_TRUE(handled);
    }
    // handled is still true from the loop, so false here shows that the module itself writes it
    // for an ID it does not claim.
    EXPECT_EQ(nullptr, mHost.Module().NewCommand(&mHost.Stack(), 0x4003, &unknown, &handled));
    EXPECT_FALSE(handled);
}

TEST_F(MediaServerEventsTest, SubscriptionOfTwoServicesUsesFiveSlots)
{
    Start("mediaserver/rootDescTwo.xml");
    Subscribe();
    size_t subscribes = 0;
    // Compares only the start of the request, so an UNSUBSCRIBE request would not be counted.
    for (const std::string& r : mDevice.Requests())
        subscribes += r.compare(0, 10, "SUBSCRIBE ") == 0 ? 1 : 0;
    EXPECT_EQ(2u, subscribes);
    EXPECT_EQ(1, mServer->mfSubscribed);
    mServer->UnSubscribeToEvents();
    ASSERT_TRUE(mHost.Pump([&] { return mHost.Count(kCmdContentServerUnSubscribe_ID) > 0; }));
    EXPECT_EQ(kOndexStatus_OK, mHost.Last(kCmdContentServerUnSubscribe_ID)->mError);
    EXPECT_EQ(0, mServer->mfSubscribed);
}

TEST_F(MediaServerEventsTest, ServiceManagerCommands)
{
    Start();
    // All three commands are under way at once, so each result is looked up by its unique ID and
    // not by the order of completion. The IDs are read right after construction, before anything
    // is pumped.
    unsigned long get = (new CmdXServiceManagerGetProperty(mServer, "svc", "prop", "p&q"))->mUniqueID;
    unsigned long set = (new CmdXServiceManagerSetProperty(mServer, "svc", "id", "p", "v"))->mUniqueID;
    unsigned long act = (new CmdXServiceManagerPerformAction(mServer, "svc", "go", "x"))->mUniqueID;
    ASSERT_TRUE(mHost.Pump([&] {
        return mHost.ByUniqueID(get) && mHost.ByUniqueID(set) && mHost.ByUniqueID(act);
    }));
    EXPECT_EQ(kOndexStatus_OK, mHost.ByUniqueID(get)->mError);
    EXPECT_EQ("v1", mHost.ByUniqueID(get)->mText);
    EXPECT_EQ(kOndexStatus_OK, mHost.ByUniqueID(set)->mError);
    EXPECT_EQ(kOndexStatus_OK, mHost.ByUniqueID(act)->mError);
    bool sent = false;
    // The parameter was given as "p&q" and has to arrive escaped as "p&amp;q", directly after the
    // service ID and the property.
    for (const std::string& r : mDevice.Requests())
        sent = sent || r.find("<ServiceID>svc</ServiceID><Property>prop</Property><Parameters>p&amp;q") !=
                           std::string::npos;
    EXPECT_TRUE(sent);
}

TEST_F(MediaServerEventsTest, ServiceManagerEmptyValueKeepsTheCommandsValue)
{
    mScript.mAnswers["/ctl/X_ServiceManager#GetProperty"] = Response({{"Value", ""}});
    Start();
    CmdXServiceManagerGetProperty* get = new CmdXServiceManagerGetProperty(mServer, "s", "p", "");
    // A marker that the scripted answer does not contain. Finding it in the completed command
    // shows that handling the answer left mValue alone.
    get->mValue = "before";
    unsigned long id = get->mUniqueID;
    ASSERT_TRUE(mHost.Pump([&] { return mHost.ByUniqueID(id) != nullptr; }));
    EXPECT_EQ(kOndexStatus_OK, mHost.ByUniqueID(id)->mError);
    EXPECT_EQ("before", mHost.ByUniqueID(id)->mText);
}

TEST_F(MediaServerEventsTest, ServiceManagerAndRegistrarCommandsWithoutTheirServices)
{
    Start("mediaserver/rootDescTwo.xml");
    CmdXServiceManagerPerformAction* act = new CmdXServiceManagerPerformAction(mServer, "s", "a", "p");
    // Read before any pumping: the constructor itself finds that the service is absent and sets
    // the error.
    EXPECT_EQ(kOndexStatus_NoSuchService, act->mError);
    CmdIsAuthorized* authorized = new CmdIsAuthorized(mServer, "dev");
    EXPECT_EQ(kOndexStatus_NoSuchService, authorized->mError);
    EXPECT_EQ(0, authorized->mResult);
    // A command that failed in its constructor is still completed through the host like any other.
    ASSERT_TRUE(mHost.Pump([&] { return mHost.Count(kCmdIsAuthorized_ID) > 0; }));
}

TEST_F(MediaServerEventsTest, RegistrarQuestions)
{
    Start();
    // The angle brackets would break the request's XML if they were sent unescaped.
    unsigned long a = (new CmdIsAuthorized(mServer, "dev<1>"))->mUniqueID;
    unsigned long v = (new CmdIsValidated(mServer, "dev"))->mUniqueID;
    ASSERT_TRUE(mHost.Pump([&] { return mHost.ByUniqueID(a) && mHost.ByUniqueID(v); }));
    EXPECT_EQ(1u, mHost.ByUniqueID(a)->mValue);
    EXPECT_EQ(1u, mHost.ByUniqueID(v)->mValue);
}

} // namespace
