// Uploads against Debian's minidlna on loopback, inside a network namespace
// made by run-in-netns.sh: its ContentDirectory has no CreateObject, so an
// upload item ends Failed with -4 and nothing is sent.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerCommands.h"
#include "UPnP/ControlPoint/MediaServer/UploadControllerCommands.h"
#include "UPnP/ControlPoint/MediaServer/UploadControllerItem.h"
#include "UPnP/ControlPoint/MediaServer/UploadControllerModule.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "netns/NetnsPeers.h"
#include "platform/zoMediaParser/zoMediaParserManager.h"
#include "support/MiniDlna.h"
#include "support/ServerStack.h"

namespace {

class UploadNetnsTest : public ::testing::Test {
protected:
    // After a skip mHost and mModule stay null and the test body does not run, but GoogleTest
    // still calls TearDown, so TearDown must cope with a null mHost.
    void SetUp() override
    {
        if (!netns::InOwnNamespace())
            GTEST_SKIP() << "SKIPPED: not in a network namespace of its own (run through run-in-netns.sh)";
        MiniDlna::Options options;
        options.notifyInterval = 30;
        if (!mServer.Start(options))
            GTEST_SKIP() << "SKIPPED: " << mServer.Error();
        // The standard parsers are added before the module is given the manager, so it has them
        // from the start.
        mParsers.AddStandardParsers(0);
        mHost.reset(new ServerStack("[upnp]\nallip=1\nInterfaces=lo\n"));
        mModule = new UPnPUploadControllerModule(&mHost->Stack(), &mParsers, "Stack.ini");
    }

    void TearDown() override
    {
        if (mHost)
            mHost->Stack().stop();
    }

    MiniDlna mServer;
    // The module holds on to work that involves this manager, so it is declared before mHost and
    // is destroyed after the stack.
    zoMediaParserManager mParsers;
    std::unique_ptr<ServerStack> mHost;
    UPnPUploadControllerModule* mModule = nullptr;
};

TEST_F(UploadNetnsTest, MiniDlnaLacksCreateObject)
{
    UPnPContentServer* added = nullptr;
    // Held in a zoRef so that the item can still be used after the command that brought it.
    zoRef<UPnPUploadControllerItem> item;
    mHost->mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand->mCommandID == kCmdContentServerAdded_ID)
            added = static_cast<CmdContentServerAdded*>(aCommand)->mContentServer;
        // Takes the item from its state commands, skipping those with a null device handle.
        if (aCommand->mCommandID == kCmdUploadControllerItemState_ID && aCommand->mDeviceHandle != nullptr)
            item = static_cast<CmdUploadControllerItemState*>(aCommand)->mItem;
    };
    ASSERT_TRUE(mHost->Stack().start());
    // Up to ten searches, because a single SSDP message can be lost. The loop ends as soon as the
    // callback has set added.
    for (int i = 0; i < 10 && added == nullptr; ++i) {
        mHost->Stack().searchDevices();
        mHost->Pump([&] { return added != nullptr; }, 1000);
    }
    ASSERT_NE(nullptr, added);
    // Built from the source directory, so the test does not depend on the directory it is run
    // from.
    std::string wav = std::string(ONDEX_SOURCE_DIR) + "/tests/fixtures/media/wav_5s.wav";
    mModule->CreateChildItem(added, wav.c_str(), 0, "", "");
    // CreateChildItem's result is not used: the item arrives through the completion callback, so
    // the stack has to be pumped before Start can be called on it.
    ASSERT_TRUE(mHost->Pump([&] { return item.Get() != nullptr; }));
    ASSERT_TRUE(item->Start());
    ASSERT_TRUE(mHost->Pump([&] { return item->GetState() == UPnPUploadControllerItem::kState_Failed; }));
    // The error, the empty import URI and the size of 0 together show that the upload ended before
    // there was any place to send the file.
    EXPECT_EQ(kOndexStatus_NoSuchService, item->GetLastError().GetErrorCode());
    EXPECT_TRUE(item->GetImportURI().IsEmpty());
    EXPECT_EQ(0, item->GetUploadedSize());

    // Containers and removals are refused the same way.
    unsigned long container = mModule->CreateChildContainer(added, "Box", 0, "0", "")->mUniqueID;
    unsigned long destroy = mModule->DestroyObject(added, "64")->mUniqueID;
    // The result of the wait is not checked here, because the two assertions below tell which
    // command is missing.
    mHost->Pump([&] { return mHost->ByUniqueID(container) != nullptr && mHost->ByUniqueID(destroy) != nullptr; });
    ASSERT_NE(nullptr, mHost->ByUniqueID(container));
    ASSERT_NE(nullptr, mHost->ByUniqueID(destroy));
    EXPECT_EQ(kOndexStatus_NoSuchService, mHost->ByUniqueID(container)->mError);
    EXPECT_EQ(kOndexStatus_NoSuchService, mHost->ByUniqueID(destroy)->mError);
}

} // namespace
