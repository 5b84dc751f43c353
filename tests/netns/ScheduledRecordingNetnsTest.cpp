// The recording probe and commands against Debian's minidlna, which has no
// ScheduledRecording service, inside a network namespace made by
// run-in-netns.sh.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/ScheduledRecording/ScheduledRecordingControlPointModule.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "netns/NetnsPeers.h"
#include "support/MiniDlna.h"
#include "support/ServerStack.h"

namespace {

class ScheduledRecordingNetnsTest : public ::testing::Test {
protected:
    // A skip leaves SetUp early with mHost and mModule still null, and the test body does not run.
    // GoogleTest calls TearDown even then, which is why TearDown checks mHost first.
    void SetUp() override
    {
        if (!netns::InOwnNamespace())
            GTEST_SKIP() << "SKIPPED: not in a network namespace of its own (run through run-in-netns.sh)";
        MiniDlna::Options options;
        options.notifyInterval = 30;
        if (!mServer.Start(options))
            GTEST_SKIP() << "SKIPPED: " << mServer.Error();
        mHost.reset(new ServerStack("[upnp]\nallip=1\nInterfaces=lo\n"));
        mModule = new UPnPScheduledRecordingControlPointModule(&mHost->Stack(), "Stack.ini");
    }

    void TearDown() override
    {
        if (mHost)
            mHost->Stack().stop();
    }

    // Members are destroyed in reverse order, so the stack in mHost is gone before the minidlna it
    // talks to.
    MiniDlna mServer;
    std::unique_ptr<ServerStack> mHost;
    UPnPScheduledRecordingControlPointModule* mModule = nullptr;
};

TEST_F(ScheduledRecordingNetnsTest, MiniDlnaHasNoRecordingServiceAndIsStillAnnounced)
{
    UPnPContentServer* server = nullptr;
    // Set before the stack starts, so that no early completion is missed. It keeps the server
    // pointer that the calls below need.
    mHost->mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand->mCommandID == kCmdContentServerAdded_ID)
            server = static_cast<CmdContentServerAdded*>(aCommand)->mContentServer;
    };
    ASSERT_TRUE(mHost->Stack().start());
    bool added = false;
    // SSDP runs over UDP and a search or its answer can be lost, so up to ten searches go out,
    // each followed by its own wait.
    for (int i = 0; i < 10 && !added; ++i) {
        mHost->Stack().searchDevices();
        added = mHost->Pump([&] { return mHost->Count(kCmdContentServerAdded_ID) >= 1; }, 1000);
    }
    ASSERT_TRUE(added);
    const ServerSeen* seen = mHost->Last(kCmdContentServerAdded_ID);
    EXPECT_EQ(kOndexStatus_OK, seen->mError);
    EXPECT_FALSE(seen->mfSRS);
    ASSERT_NE(nullptr, server);
    EXPECT_FALSE(server->HasSRS());

    // Completed while it is made: nothing was sent.
    CmdSRSBrowseRecordSchedules* browse = mModule->BrowseRecordSchedules(server, "*", 0, 0, "");
    EXPECT_EQ(1, browse->mfCompleted);
    EXPECT_EQ(kOndexStatus_NoSuchService, browse->mError);
    // The id is read before pumping, because the refused command must still arrive as a completion
    // and is looked up by id from then on.
    unsigned long id = browse->mUniqueID;
    mHost->Pump([&] { return mHost->ByUniqueID(id) != nullptr; });
    ASSERT_NE(nullptr, mHost->ByUniqueID(id));
    EXPECT_EQ(kOndexStatus_NoSuchService, mHost->ByUniqueID(id)->mError);

    EXPECT_EQ(0ul, mModule->GetStateUpdateID(server));
    // Starts at 7 so that the 0 checked below proves the call wrote to it.
    unsigned long level = 7;
    EXPECT_STREQ("", mModule->GetSortCapabilities(server, &level).c_str());
    EXPECT_EQ(0ul, level);
}

} // namespace
