// The content-server object: navigation, shortcut lists from the container
// rules, features read at discovery and the ScheduledRecording update ID.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UPnP/ControlPoint/MediaServer/CDSFeature.h"
#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerControlPointModule.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zoLog/zoMemory.h"
#include "support/FakeServerScript.h"

namespace {

// The fake server's ModelName holds "MiniDLNA".
const char* const kRules =
    "[DeviceMatchingRules]\n"
    "Other=ModelName contains \"Nothing\"\n"
    "Mini=ModelName contains \"MiniDLNA\"\n"
    "Lonely=ModelName contains \"x\"\n"
    "[Other]\nmusic=o1\n"
    "[Mini]\nmusic=a,b\npicture=\nvideo=v\\,1\n";

// Fixture that brings one fake server through discovery. A test first adjusts mScript, then calls
// Start(), and after that works with mServer.
class ContentServerTest : public ::testing::Test {
protected:
    void Start(const std::string& aConfigMore = "")
    {
        // The extra configuration goes in when the stack is constructed, so rules can't be added
        // through this helper later. The script is likewise turned into a spec here, and changes
        // to mScript after this point don't reach the device.
        mHost.reset(new ServerStack(ServerStackConfig(aConfigMore)));
        ASSERT_TRUE(mDevice.Start(mScript.Spec())) << mDevice.Error();
        ASSERT_TRUE(mHost->Stack().start());
        mHost->Add(kServerUDN, mDevice.Url("/rootDesc.xml"));
        // Discovery finishes while the host is pumped; looking the server up before the added
        // notice would be too early.
        ASSERT_TRUE(mHost->Pump([&] { return mHost->Count(kCmdContentServerAdded_ID) > 0; }));
        mServer = mHost->Server(kServerUDN);
        ASSERT_NE(nullptr, mServer);
    }

    FakeServerScript mScript;
    // Members are destroyed in reverse order, so the stack goes before the fake device it talks
    // to. mServer is a plain pointer obtained from the stack and must not be used once mHost is
    // gone.
    FakeDevice mDevice;
    std::unique_ptr<ServerStack> mHost;
    UPnPContentServer* mServer = nullptr;
};

TEST_F(ContentServerTest, NavigationFollowsTheHostsSteps)
{
    Start();
    struct Step {
        const char* mPush;  // null: only read
        const char* mCurrent;
        const char* mParent;
    };
    // The rows run in order on one server and build on each other. From root, A, B, C the push of
    // A is not a step back to the parent B, so it counts as a jump and its parent becomes C,
    // although A was visited before.
    const Step steps[] = {
        {nullptr, "0", "0"},  // a new server
        {"A", "A", "0"},      // root into A
        {"B", "B", "A"},
        {"A", "A", "0"},      // back to the parent
        {"B", "B", "A"},
        {"C", "C", "B"},
        {"A", "A", "C"},      // a jump: the parent is where the host came from
        {"A", "A", "C"},      // the same ID again changes nothing
        {"0", "0", "0"},      // the root empties the stack
        {"D", "D", "0"},
    };
    for (const Step& step : steps) {
        if (step.mPush != nullptr)
            mServer->PushContainerID(step.mPush);
        SCOPED_TRACE(step.mPush != nullptr ? step.mPush : "(new)");
        // Both sides are compared as std::string, so the contents are checked and not the
        // pointers.
        EXPECT_EQ(std::string(step.mCurrent), mServer->GetCurrentContainerID().c_str());
        EXPECT_EQ(std::string(step.mParent), mServer->GetParentContainerID().c_str());
    }
}

TEST_F(ContentServerTest, ShortcutListsComeFromTheMatchingRule)
{
    Start(kRules);
    // The first rule doesn't fit the fake server's model name and is passed over, so the section
    // used is that of the second.
    EXPECT_EQ(std::string("Mini"), mServer->GetMatchingID().c_str());
    // The server appends the root container "0" to what the rule lists: "a,b" becomes "a,b,0". A
    // key without a value, or one the section lacks, therefore still gives "0".
    EXPECT_EQ(std::string("a,b,0"), mServer->GetShortcutList("music").c_str());
    EXPECT_EQ(std::string("v\\,1,0"), mServer->GetShortcutList("video").c_str()) << "escapes stay for the split";
    EXPECT_EQ(std::string("0"), mServer->GetShortcutList("picture").c_str()) << "an empty value stores nothing";
    EXPECT_EQ(std::string("0"), mServer->GetShortcutList("other").c_str());

    // The module returns the bare text of a section, without the root the server object adds: "o1"
    // here, not "o1,0". An unknown rule or key gives an empty string.
    UPnPContentServerControlPointModule& module = mHost->Module();
    EXPECT_EQ(std::string("o1"), module.GetShortcutList("Other", "music").c_str());
    EXPECT_TRUE(module.GetShortcutList("Lonely", "music").IsEmpty()) << "a rule without a section stores nothing";
    EXPECT_TRUE(module.GetShortcutList("", "music").IsEmpty());
    EXPECT_TRUE(module.GetShortcutList("Other", "video").IsEmpty());
}

TEST_F(ContentServerTest, NoMatchingRuleGivesTheRootOnly)
{
    // The section with a music list exists, but its rule doesn't match, so nothing from it may
    // reach the server.
    Start("[DeviceMatchingRules]\nOther=ModelName contains \"Nothing\"\n[Other]\nmusic=o1\n");
    EXPECT_TRUE(mServer->GetMatchingID().IsEmpty());
    EXPECT_EQ(std::string("0"), mServer->GetShortcutList("music").c_str());
}

TEST_F(ContentServerTest, ScheduledRecordingUpdateIDOnlyRisesUnsigned)
{
    Start();
    // The field is set directly to have a known start. A lower value, 4, and an equal one, 5, must
    // both leave it alone.
    mServer->mSRSStateUpdateID = 5;
    mServer->UpdateSRSStateUpdateID(4);
    EXPECT_EQ(5ul, mServer->GetSRSStateUpdateID());
    mServer->UpdateSRSStateUpdateID(5);
    EXPECT_EQ(5ul, mServer->GetSRSStateUpdateID());
    // This is the largest 32-bit value. Compared as a signed 32-bit number it would be -1, below
    // 5, and the update would be refused.
    mServer->UpdateSRSStateUpdateID(4294967295ul);
    EXPECT_EQ(4294967295ul, mServer->GetSRSStateUpdateID());
}

TEST_F(ContentServerTest, FeatureListReadAtDiscovery)
{
    // The service description and the answer to GetFeatureList are both set before Start(), since
    // the list is read during discovery. The list is XML carried as text inside another XML
    // document, hence XmlEscape.
    mScript.mContentDirectory = "mediaserver/ContentDirFull.xml";
    mScript.mAnswers["/ctl/ContentDir#GetFeatureList"] = Response(
        {{"FeatureList",
          XmlEscape("<?xml version=\"1.0\"?><Features xmlns=\"urn:schemas-upnp-org:av:avs\">"
                    "<Feature name=\"EPG\" version=\"2\"><objectIDs>e1,e\\,2</objectIDs></Feature>"
                    "<Feature name=\"FFQ\" version=\"1\"><objectID level=\"1\">q</objectID></Feature>"
                    "<Feature name=\"\" version=\"1\"/><Feature version=\"1\"/>"
                    "<Feature name=\"ACME\"><x/></Feature>"
                    "<Feature name=\"ACME\" version=\"7\"/>"
                    "<Other><Feature name=\"TUNER\"/></Other></Features>")}});
    Start();
    // EPG, FFQ and ACME remain. The features with an empty or absent name are dropped, the two
    // ACME entries count once, and TUNER sits inside another element instead of directly under the
    // root.
    EXPECT_EQ(3u, mServer->GetFeatureCount());
    CDSFeature* epg = mServer->GetFeature("EPG");
    ASSERT_NE(nullptr, epg);
    EXPECT_EQ(2ul, epg->GetVersion());
    // The cast is unchecked and relies on the name EPG having selected the class that holds an
    // object ID list.
    const zoCSVStringList& ids = static_cast<CDSObjectIDsFeature*>(epg)->GetObjectIDList();
    // The XML text is e1,e\,2: the first comma separates, the escaped one belongs to the second
    // ID, which gives "e1" and "e,2".
    ASSERT_EQ(2u, ids.GetCount());
    EXPECT_EQ(std::string("e,2"), ids[1].c_str());
    zoCString level, id;
    ASSERT_TRUE(static_cast<CDSFFQFeature*>(mServer->GetFeature("FFQ"))->Fetch(0, level, id));
    EXPECT_EQ(std::string("q"), id.c_str());
    ASSERT_NE(nullptr, mServer->GetFeature("ACME"));
    EXPECT_EQ(7ul, mServer->GetFeature("ACME")->GetVersion()) << "a second feature of the name replaces the first";
    EXPECT_EQ(nullptr, mServer->GetFeature("TUNER"));
    EXPECT_EQ(nullptr, mServer->GetFeature(nullptr));
    EXPECT_FALSE(mServer->SupportContainerUpdateIDs()) << "the SCPD declares no ContainerUpdateIDs";
}

TEST_F(ContentServerTest, MalformedFeatureListLeavesNoFeature)
{
    mScript.mContentDirectory = "mediaserver/ContentDirFull.xml";
    mScript.mAnswers["/ctl/ContentDir#GetFeatureList"] = Response(
        {{"FeatureList", XmlEscape("<Features><Feature name=\"EPG\"><objectIDs>1</Feature></Features>")}});
    // The objectIDs element is never closed, so the list is not well-formed XML. Start() still has
    // to see the server added: a bad list costs the features, not the server. EPG must not survive
    // even though it comes before the error.
    Start();
    EXPECT_EQ(0u, mServer->GetFeatureCount());
    EXPECT_EQ(nullptr, mServer->GetFeature("EPG"));
}

// Event commands filled as the AV access layer fills them, then completed
// through the stack so that their completion runs on the host's thread.
class ContentServerEventCompletionTest : public ContentServerTest {
protected:
    template <typename Command>
    void Complete(Command* aCommand, int anError = kOndexStatus_OK)
    {
        // The ID is read before the command is handed over; from then on the result is found by ID
        // alone, and the pointer isn't touched again.
        unsigned long id = aCommand->mUniqueID;
        mHost->Stack().GetOndexContext()->SetCommandCompletedNoDevice(aCommand, anError, false);
        ASSERT_TRUE(mHost->Pump([&] { return mHost->ByUniqueID(id) != nullptr; }));
    }

    // Turns a protocol info list into a string for comparing. The text belongs to the caller and
    // came from the zo allocator, so it goes back through zoFree after it has been copied; a null
    // text becomes "".
    std::string List(zoDLNAProtocolInfoList_t* aList)
    {
        char* text = zoDLNAProtocolInfoList_GetStr(aList);
        std::string out = text != nullptr ? text : "";
        zoFree(text);
        return out;
    }
};

TEST_F(ContentServerEventCompletionTest, EachEventChangesOnlyWhatItCarries)
{
    Start();
    // Discovery may already have stored a value, so the cases are written relative to it and not
    // to zero.
    const uint32_t initial = mServer->mSystemUpdateID;
    struct UpdateCase {
        bool mHas;
        uint32_t mValue;
        int mError;
        bool mChanged;
        uint32_t mStored;
    };
    // The rows share one server, so their order matters: the last two expect the value the second
    // one stored.
    const UpdateCase updates[] = {
        {true, initial, 0, false, initial},       // the same SystemUpdateID
        {true, initial + 5, 0, true, initial + 5},  // a different one
        {false, 99, 0, false, initial + 5},       // ContainerUpdateIDs only
        {true, 77, -1, false, initial + 5},        // a failed event changes nothing
    };
    for (const UpdateCase& c : updates) {
        CmdContentServerUpdated* updated = new CmdContentServerUpdated(mServer);
        // The flag and the value are set separately. In the third row the flag is 0, so the 99
        // beside it must be ignored.
        updated->mfHasSystemUpdateID = c.mHas ? 1 : 0;
        updated->mSystemUpdateID = c.mValue;
        updated->mContainerUpdateIDs = "5,3";
        Complete(updated, c.mError);
        EXPECT_EQ(c.mChanged, mHost->mSeen.back().mfChanged) << c.mValue;
        EXPECT_EQ(c.mStored, mServer->mSystemUpdateID) << c.mValue;
    }

    // The nonzero count comes first, so the 0 after it shows that the updating state is cleared
    // again and doesn't merely start out false.
    const uint32_t counts[] = {2, 0};
    for (uint32_t count : counts) {
        CmdContentServerUpdating* updating = new CmdContentServerUpdating(mServer);
        updating->mUpdating = count;
        Complete(updating);
        EXPECT_EQ(count != 0, mServer->IsUpdating()) << count;
    }

    // The sink list is saved first because the event carries text for both lists, while its mask
    // selects the source list alone.
    const std::string sink = List(mServer->GetSinkProtocolInfo());
    CmdContentServerProtocolInfo* info = new CmdContentServerProtocolInfo(mServer);
    info->mMask = 2;
    info->mSink = "http-get:*:video/mpeg:*";
    info->mSource = "http-get:*:audio/mpeg:*";
    Complete(info);
    EXPECT_EQ(sink, List(mServer->GetSinkProtocolInfo())) << "mask 2 leaves the sink list";
    EXPECT_EQ("http-get:*:audio/mpeg:*", List(mServer->GetSourceProtocolInfo()));

    // Three different values, so that an ID written to the wrong field would show up in the checks
    // below.
    mServer->mAuthorizationGrantedUpdateID = 3;
    mServer->mValidationSucceededUpdateID = 4;
    mServer->mValidationRevokedUpdateID = 5;
    CmdContentServerMediaReceiverRegistrarUpdated* registrar =
        new CmdContentServerMediaReceiverRegistrarUpdated(mServer);
    // The event marks the denied ID as the one it carries; the other three fields of the command
    // are left unset and must not overwrite the stored values.
    registrar->mEventIDs = CmdContentServerMediaReceiverRegistrarUpdated::kDenied;
    registrar->mAuthorizationDeniedUpdateID = 9;
    Complete(registrar);
    const ServerSeen& seen = mHost->mSeen.back();
    // Index 1 is the flag of the denied ID, and the other three flags must stay false.
    EXPECT_FALSE(seen.mChanged4[0]);
    EXPECT_TRUE(seen.mChanged4[1]);
    EXPECT_FALSE(seen.mChanged4[2]);
    EXPECT_FALSE(seen.mChanged4[3]);
    EXPECT_EQ(3ul, mServer->GetAuthorizationGrantedUpdateID());
    EXPECT_EQ(9ul, mServer->GetAuthorizationDeniedUpdateID());
    EXPECT_EQ(4ul, mServer->GetValidationSucceededUpdateID());
    EXPECT_EQ(5ul, mServer->GetValidationRevokedUpdateID());
}

} // namespace
