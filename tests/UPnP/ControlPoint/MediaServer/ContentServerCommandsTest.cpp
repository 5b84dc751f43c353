// The content-server commands other than browse and search, against the
// scripted fake server: the SOAP bodies they send, local refusals, and the
// subscription guard and device-wide set of the server's five services.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerCommands.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/FakeServerScript.h"

namespace {

// Runs content-server commands against a fake device and checks what goes over the wire, what is
// refused locally and how five event subscriptions act as one. A route ties an event path to its
// scripted answer; the fixture grants four of them and lets a test choose the fifth, which is how
// a slow or refusing service is made. Tests then make commands, wait for their records by unique
// ID and compare these with the requests the device logged and the flags on the server object.
// Script settings must be in place before the device starts.
std::string Route(const std::string& aPath, const std::string& anAnswer)
{
    return "\"" + aPath + "\": " + anAnswer;
}

// A granted subscription: the two headers a subscriber needs, its SID and a timeout of 1800
// seconds.
const char* const kGranted = "{\"headers\": [[\"SID\", \"uuid:s\"], [\"TIMEOUT\", \"Second-1800\"]]}";

class ContentServerCommandsTest : public ::testing::Test {
protected:
    // The first argument changes the ContentDirectory's event answer alone, so one service can be
    // late or refuse while the other four still grant.
    void Start(const std::string& aContentDirAnswer = kGranted, const std::string& aRoot = "mediaserver/rootDescAll.xml")
    {
        mScript.mRoot = aRoot;
        mScript.mContentDirectory = "mediaserver/ContentDirFull.xml";
        mScript.mExtraRoutes = {Route("/evt/ContentDir", aContentDirAnswer), Route("/evt/ConnectionMgr", kGranted),
                                Route("/evt/X_MS_MediaReceiverRegistrar", kGranted),
                                Route("/evt/X_ServiceManager", kGranted), Route("/evt/ScheduledRecording", kGranted)};
        ASSERT_TRUE(mDevice.Start(mScript.Spec())) << mDevice.Error();
        ASSERT_TRUE(mHost.Stack().start());
        mHost.Add(kServerUDN, mDevice.Url("/rootDesc.xml"));
        ASSERT_TRUE(mHost.Pump([&] { return mHost.Count(kCmdContentServerAdded_ID) > 0; }));
        mServer = mHost.Server(kServerUDN);
        ASSERT_NE(nullptr, mServer);
    }

    const ServerSeen* Wait(unsigned long aUniqueID)
    {
        mHost.Pump([&] { return mHost.ByUniqueID(aUniqueID) != nullptr; });
        return mHost.ByUniqueID(aUniqueID);
    }

    // The body of the last request of an action.
    std::string Body(const std::string& anAction) const
    {
        std::string last;
        for (const std::string& r : mDevice.Requests()) {
            if (r.find("#" + anAction + "\"") != std::string::npos)
                last = r;
        }
        // Cuts off the HTTP headers and the envelope's start. An action that was not sent gives an
        // empty string.
        size_t at = last.find("<u:" + anAction);
        return at == std::string::npos ? std::string() : last.substr(at);
    }

    // Compares at the very start of the request. With the trailing space in "SUBSCRIBE ", an
    // UNSUBSCRIBE request is not counted, since it begins differently.
    size_t Sent(const std::string& aPrefix) const
    {
        size_t count = 0;
        for (const std::string& r : mDevice.Requests())
            count += r.compare(0, aPrefix.size(), aPrefix) == 0 ? 1 : 0;
        return count;
    }

    FakeServerScript mScript;
    FakeDevice mDevice;
    ServerStack mHost;
    UPnPContentServer* mServer = nullptr;
};

TEST_F(ContentServerCommandsTest, WireFormsCarryTheArgumentsInOrderEscaped)
{
    Start();
    struct Case {
        const char* mAction;
        unsigned long mUniqueID;
        const char* mArguments;
    };
    // All four commands are made while the list is built, before the first wait, so they run side
    // by side. The order matters, because entries 0 and 2 are read again by index at the end.
    std::vector<Case> cases = {
        {"X_GetDLNAUploadProfiles", (new CmdGetSupportedDLNAUploadProfiles(mServer))->mUniqueID,
         "<UploadProfiles></UploadProfiles>"},
        {"FreeFormQuery", (new CmdFreeFormQuery(mServer, "c&1", "<q x=\"1\"/>", 3))->mUniqueID,
         "<ContainerID>c&amp;1</ContainerID><CDSView>3</CDSView><QueryRequest>&lt;q x=&quot;1&quot;/&gt;"
         "</QueryRequest>"},
        {"IsAuthorized", (new CmdIsAuthorized(mServer, "</DeviceID><x>"))->mUniqueID,
         "<DeviceID>&lt;/DeviceID&gt;&lt;x&gt;</DeviceID>"},
        {"IsValidated", (new CmdIsValidated(mServer, "d'1"))->mUniqueID, "<DeviceID>d&apos;1</DeviceID>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mAction);
        const ServerSeen* seen = Wait(c.mUniqueID);
        ASSERT_NE(nullptr, seen);
        EXPECT_EQ(kOndexStatus_OK, seen->mError);
        std::string body = Body(c.mAction);
        // End of the action's opening tag. The arguments must follow it directly: with the bracket
        // at 40 they have to be found at 41, and 41-41 gives the expected 0. A missing string
        // gives a huge number and fails as well.
        size_t open = body.find('>');
        ASSERT_NE(std::string::npos, open);
        EXPECT_EQ(0u, body.find(c.mArguments, open + 1) - (open + 1)) << body;
    }
    const ServerSeen* upload = mHost.ByUniqueID(cases[0].mUniqueID);
    EXPECT_EQ("JPEG_LRG,MP3", upload->mText);
    EXPECT_EQ(1u, mHost.ByUniqueID(cases[2].mUniqueID)->mValue);
}

TEST_F(ContentServerCommandsTest, RegistrarFaultLeavesResultZero)
{
    mScript.mAnswers["/ctl/X_MS_MediaReceiverRegistrar#IsAuthorized"] = Fault(501);
    Start();
    CmdIsAuthorized* command = new CmdIsAuthorized(mServer, "dev");
    const ServerSeen* seen = Wait(command->mUniqueID);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(501, seen->mError);
    // A fault leaves the value at 0, so a host that looks only at the value does not take an error
    // for an authorization.
    EXPECT_EQ(0u, seen->mValue);
}

TEST_F(ContentServerCommandsTest, SubscriptionGuard)
{
    // The ContentDirectory answers its SUBSCRIBE and UNSUBSCRIBE late, so
    // each one is still running when the next command is made.
    Start("{\"headers\": [[\"SID\", \"uuid:s\"], [\"TIMEOUT\", \"Second-1800\"]], \"delay_ms\": 300}");
    UPnPCommand* never = mServer->UnSubscribeToEvents();
    EXPECT_EQ(1, never->mfCompleted) << "unsubscribing a server never subscribed completes at once";
    EXPECT_EQ(kOndexStatus_OK, never->mError);

    struct Step {
        bool mSubscribe;
        int mExpected;  // 1: performed
    };
    // The ContentDirectory's 300 ms delay keeps this one running through the loop below, which
    // does not pump in between.
    unsigned long first = mServer->SubscribeToEvents()->mUniqueID;
    // The status tells which operation is in the way: the same kind again is AlreadyRunning, the
    // opposite kind names the one in progress.
    const Step whileSubscribing[] = {{true, kOndexStatus_AlreadyRunning}, {false, kOndexStatus_SubscribeRunning}};
    for (const Step& step : whileSubscribing) {
        UPnPCommand* c = step.mSubscribe ? mServer->SubscribeToEvents() : mServer->UnSubscribeToEvents();
        EXPECT_EQ(1, c->mfCompleted);
        EXPECT_EQ(step.mExpected, c->mError);
    }
    ASSERT_NE(nullptr, Wait(first));
    EXPECT_EQ(kOndexStatus_OK, mHost.ByUniqueID(first)->mError);
    EXPECT_EQ(1, mServer->mfSubscribed);
    size_t subscribes = Sent("SUBSCRIBE ");
    // One request for each of the five services, and none from the two refused commands.
    EXPECT_EQ(5u, subscribes);

    // Subscribing a subscribed server is a success without work. The count taken above is compared
    // again at the end to show that nothing was sent.
    UPnPCommand* again = mServer->SubscribeToEvents();
    EXPECT_EQ(1, again->mfCompleted);
    EXPECT_EQ(kOndexStatus_OK, again->mError);

    unsigned long off = mServer->UnSubscribeToEvents()->mUniqueID;
    // The mirror image of the table above, now with the unsubscription running.
    const Step whileUnsubscribing[] = {{true, kOndexStatus_UnsubscribeRunning}, {false, kOndexStatus_AlreadyRunning}};
    for (const Step& step : whileUnsubscribing) {
        UPnPCommand* c = step.mSubscribe ? mServer->SubscribeToEvents() : mServer->UnSubscribeToEvents();
        EXPECT_EQ(1, c->mfCompleted);
        EXPECT_EQ(step.mExpected, c->mError);
    }
    ASSERT_NE(nullptr, Wait(off));
    EXPECT_EQ(kOndexStatus_OK, mHost.ByUniqueID(off)->mError);
    EXPECT_EQ(0, mServer->mfSubscribed);
    EXPECT_EQ(subscribes, Sent("SUBSCRIBE ")) << "refused commands send nothing";
    EXPECT_EQ(5u, Sent("UNSUBSCRIBE "));
}

TEST_F(ContentServerCommandsTest, OneRefusedServiceFailsTheSubscriptionSet)
{
    // One service answers 412 while four grant, and the set as a whole counts as failed.
    Start("{\"status\": 412, \"reason\": \"Precondition Failed\"}");
    unsigned long id = mServer->SubscribeToEvents()->mUniqueID;
    ASSERT_NE(nullptr, Wait(id));
    EXPECT_EQ(kOndexStatus_SubscribeFailed, mHost.ByUniqueID(id)->mError);
    EXPECT_EQ(0, mServer->mfSubscribed);
    EXPECT_EQ(0, mServer->mfSubscribing) << "the running flag is cleared whatever the error";
}

TEST_F(ContentServerCommandsTest, UnsubscriptionThatFailsKeepsTheServerSubscribed)
{
    Start();
    unsigned long id = mServer->SubscribeToEvents()->mUniqueID;
    ASSERT_NE(nullptr, Wait(id));
    ASSERT_EQ(kOndexStatus_OK, mHost.ByUniqueID(id)->mError);
    // With the device gone the unsubscription cannot succeed, and the server must stay marked as
    // subscribed so that a later attempt is not skipped as needless.
    mDevice.Stop();
    id = mServer->UnSubscribeToEvents()->mUniqueID;
    ASSERT_NE(nullptr, Wait(id));
    EXPECT_EQ(kOndexStatus_UnsubscribeFailed, mHost.ByUniqueID(id)->mError);
    EXPECT_EQ(1, mServer->mfSubscribed);
    EXPECT_EQ(0, mServer->mfUnsubscribing);
}

TEST_F(ContentServerCommandsTest, AbsentServicesDoNotCountInTheSet)
{
    // A description with fewer services: the set is complete when those present have granted,
    // without waiting for the others.
    Start(kGranted, "mediaserver/rootDescTwo.xml");
    unsigned long id = mServer->SubscribeToEvents()->mUniqueID;
    ASSERT_NE(nullptr, Wait(id));
    EXPECT_EQ(kOndexStatus_OK, mHost.ByUniqueID(id)->mError);
    EXPECT_EQ(1, mServer->mfSubscribed);
}

TEST_F(ContentServerCommandsTest, MissingActionsAreRefusedLocally)
{
    // Start() is not used here, because it would put the full service description back in place.
    mScript.mContentDirectory = "minidlna/ContentDir.xml";
    mScript.mRoot = "minidlna/rootDesc.xml";
    ASSERT_TRUE(mDevice.Start(mScript.Spec())) << mDevice.Error();
    ASSERT_TRUE(mHost.Stack().start());
    mHost.Add(kServerUDN, mDevice.Url("/rootDesc.xml"));
    ASSERT_TRUE(mHost.Pump([&] { return mHost.Count(kCmdContentServerAdded_ID) > 0; }));
    mServer = mHost.Server(kServerUDN);
    ASSERT_NE(nullptr, mServer);
    // Taken after the server was added, so the fetches of its descriptions are already included.
    size_t before = mDevice.Requests().size();
    CmdFreeFormQuery* query = new CmdFreeFormQuery(mServer, "0", "q", 0);
    CmdGetSupportedDLNAUploadProfiles* profiles = new CmdGetSupportedDLNAUploadProfiles(mServer, "MP3");
    EXPECT_EQ(kOndexStatus_ActionNotInSCPD, query->mError);
    EXPECT_EQ(kOndexStatus_ActionNotInSCPD, profiles->mError);
    // A condition that is never met lets the stack run for a fixed while. Without it a request
    // sent late would be missed by the comparison.
    mHost.Pump([&] { return false; }, 100);
    EXPECT_EQ(before, mDevice.Requests().size()) << "nothing sent";
}

} // namespace
