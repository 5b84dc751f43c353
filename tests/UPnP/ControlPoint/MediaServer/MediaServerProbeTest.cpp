// The media-server control point on a real stack against the scripted fake
// server: the discovery probes, the added command and the removal.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/LogCapture.h"
#include "support/FakeServerScript.h"

namespace {

class MediaServerProbeTest : public ::testing::Test {
protected:
    // Starts the fake server and the stack and adds the server by hand; true
    // when it was announced.
    bool Announce(int aTimeoutMs = 5000)
    {
        // The script is turned into the server's specification here, so a test has to make its
        // changes to mScript before calling Announce().
        if (!mDevice.Start(mScript.Spec()))
            return false;
        if (!mHost.Stack().start())
            return false;
        mHost.Add(kServerUDN, mDevice.Url("/rootDesc.xml"));
        return mHost.Pump([&] { return mHost.Count(kCmdContentServerAdded_ID) > 0; }, aTimeoutMs);
    }

    // Counts the recorded requests for one action. The "#" in front and the quote behind pin down
    // the whole name as it stands in the SOAP action header: asking for GetSortCapabilities does
    // not also count GetSortCapabilitiesSpec.
    size_t Requests(const std::string& anAction) const
    {
        size_t n = 0;
        for (const std::string& r : mDevice.Requests())
            n += r.find("#" + anAction + "\"") != std::string::npos ? 1 : 0;
        return n;
    }

    // The first recorded request for the action, or an empty string when there was none.
    std::string RequestOf(const std::string& anAction) const
    {
        for (const std::string& r : mDevice.Requests()) {
            if (r.find("#" + anAction + "\"") != std::string::npos)
                return r;
        }
        return "";
    }

    FakeServerScript mScript;
    FakeDevice mDevice;
    ServerStack mHost;
};

TEST_F(MediaServerProbeTest, MinidlnaLikeServerIsAnnouncedWithItsCapabilitiesAndNothingElse)
{
    ASSERT_TRUE(Announce()) << mDevice.Error();
    const ServerSeen* added = mHost.Last(kCmdContentServerAdded_ID);
    EXPECT_EQ(kOndexStatus_OK, added->mError);
    EXPECT_EQ("dc:title,upnp:class", added->mSearchCaps);
    EXPECT_EQ("dc:title,dc:date", added->mSortCaps);
    EXPECT_EQ(7u, added->mSystemUpdateID);
    EXPECT_EQ("http-get:*:audio/mpeg:*", added->mSource);
    EXPECT_EQ("", added->mUploadProfiles);
    EXPECT_EQ("", added->mFeatureList);
    EXPECT_FALSE(added->mfSRS);
    EXPECT_EQ(0u, added->mSRSStateUpdateID);
    // An action the server does not offer must not be tried at all, so the sum of all three counts
    // has to be 0.
    EXPECT_EQ(0u, Requests("X_GetDLNAUploadProfiles") + Requests("GetFeatureList") + Requests("GetSortCapabilitiesSpec"));

    // The values are checked a second time on the server object, since the command that announced
    // it carries its own.
    UPnPContentServer* server = mHost.Server(kServerUDN);
    ASSERT_NE(nullptr, server);
    EXPECT_EQ(7u, server->mSystemUpdateID);
    EXPECT_STREQ("dc:title,upnp:class", server->mSearchCaps.c_str());
    EXPECT_FALSE(server->mfSRS);
    EXPECT_FALSE(server->mfUpdating);
    EXPECT_EQ(kUPnPDevice_ContentServer, server->getDeviceType());
}

// One row of the probe table: what the fake server offers and answers, then what the announcement
// must contain and which requests must have been sent. The keys of mAnswers are the control path
// and the action joined by "#"; actions without an entry keep the script's default answer.
struct ProbeCase {
    const char* mName;
    const char* mContentDirectory;
    std::vector<std::pair<std::string, std::string>> mAnswers;
    const char* mSearchCaps;
    const char* mSortCaps;
    const char* mUploadProfiles;
    // Only tells whether a feature list is expected; the text itself is the same for each row that
    // has one and is compared in the test.
    bool mFeatureList;
    const char* mSortAction;   // the sort action that was sent
    size_t mUploadRequests, mFeatureRequests;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ProbeCase. Without it, failures would show the struct as raw bytes.
void PrintTo(const ProbeCase& aCase, std::ostream* anOut)
{
    *anOut << aCase.mName;
}

// WithParamInterface adds GetParam() to the existing fixture, so the table test shares its helpers
// with the plain tests.
class MediaServerProbeTableTest : public MediaServerProbeTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(MediaServerProbeTableTest, ProbeOrderAndStoredValues)
{
    const ProbeCase& c = GetParam();
    // Description and answers go into the script before Announce() starts the fake server with it.
    mScript.mContentDirectory = c.mContentDirectory;
    for (const auto& a : c.mAnswers)
        mScript.mAnswers[a.first] = a.second;
    ASSERT_TRUE(Announce()) << mDevice.Error();
    const ServerSeen* added = mHost.Last(kCmdContentServerAdded_ID);
    // Holds for the rows with a fault or an unusable answer too: such a probe leaves its own value
    // empty, the following probes still run and the server is announced without an error.
    EXPECT_EQ(kOndexStatus_OK, added->mError);
    EXPECT_EQ(c.mSearchCaps, added->mSearchCaps);
    EXPECT_EQ(c.mSortCaps, added->mSortCaps);
    EXPECT_EQ(c.mUploadProfiles, added->mUploadProfiles);
    EXPECT_EQ(c.mFeatureList, !added->mFeatureList.empty());
    if (c.mFeatureList) {
        EXPECT_EQ("<Features><Feature name=\"EPG\" version=\"1\"/></Features>", added->mFeatureList);
    }
    // The expected sort action was sent once, and both sort actions together were sent once, so
    // the other one was not sent at all.
    EXPECT_EQ(1u, Requests(c.mSortAction));
    EXPECT_EQ(1u, Requests("GetSortCapabilities") + Requests("GetSortCapabilitiesSpec"));
    EXPECT_EQ(c.mUploadRequests, Requests("X_GetDLNAUploadProfiles"));
    EXPECT_EQ(c.mFeatureRequests, Requests("GetFeatureList"));
}

// What the rows expect of these descriptions: kFull leads to one upload profile request and one
// feature list request, while kMinidlna and kFeatureOnly lead to neither.
const char* const kMinidlna = "minidlna/ContentDir.xml";
const char* const kFull = "mediaserver/ContentDirFull.xml";
const char* const kFeatureOnly = "mediaserver/ContentDirFeatureOnly.xml";

// "zolt:sortspec" among the search capabilities selects GetSortCapabilitiesSpec in place of
// GetSortCapabilities. The match is case-sensitive, so the upper-case row gets the plain action.
// In the 602 row the upload profiles stay empty, yet the feature list is still requested and
// stored; in the 501 row it is the other way round. The row names become part of the test names,
// so they must be unique and made of letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Probes, MediaServerProbeTableTest,
    ::testing::Values(
        ProbeCase{"SortSpecMarker",
                  kMinidlna,
                  {{"/ctl/ContentDir#GetSearchCapabilities", Response({{"SearchCaps", "dc:title,zolt:sortspec"}})}},
                  "dc:title,zolt:sortspec", "dc:title,spec", "", false, "GetSortCapabilitiesSpec", 0, 0},
        ProbeCase{"SortSpecMarkerInOtherCase",
                  kMinidlna,
                  {{"/ctl/ContentDir#GetSearchCapabilities", Response({{"SearchCaps", "ZOLT:SORTSPEC"}})}},
                  "ZOLT:SORTSPEC", "dc:title,dc:date", "", false, "GetSortCapabilities", 0, 0},
        // The server answers the spec request with the plain response element:
        // the answer lacks its element (-2), the server is still announced.
        ProbeCase{"SortSpecAnsweredWithAnotherElement",
                  kMinidlna,
                  {{"/ctl/ContentDir#GetSearchCapabilities", Response({{"SearchCaps", "zolt:sortspec"}})},
                   {"/ctl/ContentDir#GetSortCapabilitiesSpec",
                    "{\"body\": \"<?xml version=\\\"1.0\\\"?><s:Envelope "
                    "xmlns:s=\\\"http://schemas.xmlsoap.org/soap/envelope/\\\"><s:Body><u:GetSortCapabilitiesResponse "
                    "xmlns:u=\\\"urn:schemas-upnp-org:service:ContentDirectory:1\\\"><SortCaps>x</SortCaps></"
                    "u:GetSortCapabilitiesResponse></s:Body></s:Envelope>\"}"}},
                  "zolt:sortspec", "", "", false, "GetSortCapabilitiesSpec", 0, 0},
        ProbeCase{"SearchCapsFault401",
                  kMinidlna,
                  {{"/ctl/ContentDir#GetSearchCapabilities", Fault(401)}},
                  "", "dc:title,dc:date", "", false, "GetSortCapabilities", 0, 0},
        ProbeCase{"UploadProfilesAndFeatureList", kFull, {}, "dc:title,upnp:class", "dc:title,dc:date",
                  "JPEG_LRG,MP3", true, "GetSortCapabilities", 1, 1},
        ProbeCase{"UploadProfilesFault602",
                  kFull,
                  {{"/ctl/ContentDir#X_GetDLNAUploadProfiles", Fault(602)}},
                  "dc:title,upnp:class", "dc:title,dc:date", "", true, "GetSortCapabilities", 1, 1},
        ProbeCase{"FeatureListFault501",
                  kFull,
                  {{"/ctl/ContentDir#GetFeatureList", Fault(501)}},
                  "dc:title,upnp:class", "dc:title,dc:date", "JPEG_LRG,MP3", false, "GetSortCapabilities", 1, 1},
        ProbeCase{"FeatureListWithoutUploadProfiles", kFeatureOnly, {}, "dc:title,upnp:class", "dc:title,dc:date", "",
                  false, "GetSortCapabilities", 0, 0}),
    [](const ::testing::TestParamInfo<ProbeCase>& anInfo) { return std::string(anInfo.param.mName); });

TEST_F(MediaServerProbeTest, SortSpecRequestCarriesTheClientHookText)
{
    // Without this marker in the search capabilities the request under test would not be sent.
    mScript.mAnswers["/ctl/ContentDir#GetSearchCapabilities"] = Response({{"SearchCaps", "zolt:sortspec"}});
    ASSERT_TRUE(Announce()) << mDevice.Error();
    std::string request = RequestOf("GetSortCapabilitiesSpec");
    // The hook's text is markup itself, so it has to arrive escaped inside the argument element.
    // The check ends before the value and does not depend on it.
    EXPECT_NE(std::string::npos, request.find("<SortCapsSpec>&lt;state value=")) << request;
}

TEST_F(MediaServerProbeTest, NoAnswerToTheSystemUpdateIDDropsTheServer)
{
    // The connection is reset instead of answered, which is not the same as a SOAP fault: faults
    // on later probes leave the server announced.
    mScript.mAnswers["/ctl/ContentDir#GetSystemUpdateID"] = "{\"reset\": true}";
    // Announce() is not used here, as it would spend its whole timeout waiting for an announcement
    // that must not come.
    ASSERT_TRUE(mDevice.Start(mScript.Spec())) << mDevice.Error();
    ASSERT_TRUE(mHost.Stack().start());
    mHost.Add(kServerUDN, mDevice.Url("/rootDesc.xml"));
    // Waits until the probe has really been sent. Otherwise the next check could pass just because
    // probing had not begun.
    ASSERT_TRUE(mHost.Pump([&] { return Requests("GetSystemUpdateID") > 0; }));
    EXPECT_FALSE(mHost.Pump([&] { return mHost.Count(kCmdContentServerAdded_ID) > 0; }, 700));
    // The system update ID is asked for before the search capabilities, and its failure ends the
    // sequence.
    EXPECT_EQ(0u, Requests("GetSearchCapabilities"));
    EXPECT_EQ(nullptr, mHost.Server(kServerUDN));
}

TEST_F(MediaServerProbeTest, ScheduledRecordingValuesReachTheServer)
{
    mScript.mRoot = "mediaserver/rootDescAll.xml";
    ASSERT_TRUE(Announce()) << mDevice.Error();
    const ServerSeen* added = mHost.Last(kCmdContentServerAdded_ID);
    EXPECT_TRUE(added->mfSRS);
    EXPECT_EQ(9u, added->mSRSStateUpdateID);
    EXPECT_EQ("srs:title", added->mSRSSortCaps);
    EXPECT_EQ(2u, added->mSRSSortLevelCap);
    UPnPContentServer* server = mHost.Server(kServerUDN);
    ASSERT_NE(nullptr, server);
    EXPECT_TRUE(server->mfSRS);
    // Starts at 0, so the 2 expected below can only have been written by the call.
    unsigned long level = 0;
    EXPECT_STREQ("srs:title", server->GetSRSSortCapabilities(&level).c_str());
    EXPECT_EQ(2ul, level);
    // A value below the stored one is ignored: 4 leaves the 9 in place. The largest 32-bit value
    // is above 9 and is taken over.
    server->UpdateSRSStateUpdateID(4);
    EXPECT_EQ(9ul, server->GetSRSStateUpdateID());
    server->UpdateSRSStateUpdateID(4294967295ul);
    EXPECT_EQ(4294967295ul, server->GetSRSStateUpdateID());
}

TEST_F(MediaServerProbeTest, RemovalPostsOneRemovedAndOneReleaseCommand)
{
    ASSERT_TRUE(Announce()) << mDevice.Error();
    mHost.Stack().removeDevice(kServerUDN, mDevice.Url("/rootDesc.xml").c_str());
    // The release command is the one to wait for: by the time it is recorded, the removed command
    // must have been recorded too, exactly once.
    ASSERT_TRUE(mHost.Pump([&] { return mHost.Count(kCmdContentServerRelease_ID) > 0; }));
    EXPECT_EQ(1u, mHost.Count(kCmdContentServerRemoved_ID));
    EXPECT_EQ(1u, mHost.Last(kCmdContentServerRemoved_ID)->mfRunning);
    EXPECT_EQ(1u, mHost.Count(kCmdContentServerRelease_ID));
    EXPECT_EQ(nullptr, mHost.Server(kServerUDN));
}

// Answers the server-added request first, with no command.
class NoAddedCommand : public UPnPControlPointModule {
public:
    explicit NoAddedCommand(UPnPStack* aStack)
        : UPnPControlPointModule(aStack, 0x7000, 0x70FF, "TestNoAddedCommand", aStack->getConfigFile())
    {
        // Joins the stack from the constructor, so creating the object is enough and the moment of
        // creation fixes its place in the order of modules.
        AddModuleToStack(aStack);
    }
    // Claims the server-added ID but returns no command, which ends the search before the server
    // module is asked. Any other ID is left to the modules behind it.
    UPnPCommand* NewCommand(UPnPStack*, unsigned long anID, void*, bool* aHandled) override
    {
        *aHandled = anID == kCmdContentServerAdded_ID;
        return nullptr;
    }
    // Takes no command, so each one is passed on to the other modules.
    bool Perform(UPnPStack*, UPnPCommand*) override { return false; }
    const char* GetCommandName(UPnPCommand*) override { return nullptr; }
};

TEST(MediaServerNoAddedCommandTest, WithoutAnAddedCommandTheServerIsNeverReportedRemoved)
{
    // No command reports the outcome in this test, so the log is the only witness. Being declared
    // first, the capture outlives the host and the fake server.
    LogCapture log;
    FakeServerScript script;
    FakeDevice device;
    ASSERT_TRUE(device.Start(script.Spec())) << device.Error();
    // Modules are asked in insertion order: this one before the server module.
    ServerStack host(ServerStackConfig(), [](UPnPStack* aStack) { new NoAddedCommand(aStack); });
    ASSERT_TRUE(host.Stack().start());
    host.Add(kServerUDN, device.Url("/rootDesc.xml"));
    // Removal may only start once the failed announcement has been logged; otherwise the server
    // could be gone before the case under test was reached.
    ASSERT_TRUE(host.Pump([&] { return log.Count("Cannot add server") == 1; }));
    host.Stack().removeDevice(kServerUDN, device.Url("/rootDesc.xml").c_str());
    // Its reference was given back: the record is destroyed, and no removal is posted.
    ASSERT_TRUE(host.Pump([&] { return log.Count("Server removed (destroying it)") == 1; }));
    // Runs for the full 200 ms, so that a command posted late would still be recorded before the
    // counts are compared with 0.
    host.Pump([] { return false; }, 200);
    EXPECT_EQ(0u, host.Count(kCmdContentServerAdded_ID));
    EXPECT_EQ(0u, host.Count(kCmdContentServerRemoved_ID));
    EXPECT_EQ(0u, log.Count("Media Server removed:"));
}

} // namespace
