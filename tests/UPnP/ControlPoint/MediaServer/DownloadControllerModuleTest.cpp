/*
 * Checks a download controller module that is owned by a DownloadHost. One test hands commands
 * straight to the module's methods, with no running stack. The others let commands travel through
 * the host's stack, pump until a completion has been recorded and then read status, item and state
 * from that record. Creating a download has to give a ready item even while the stack is stopped;
 * only the completion's status differs.
 */
#include "UPnP/ControlPoint/MediaServer/DownloadControllerModule.h"

#include <string>

#include <gtest/gtest.h>

#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "platform/zoLog/zoLog.h"
#include "support/DownloadHost.h"
#include "support/LogCapture.h"
#include "support/ScratchDir.h"
#include "support/StackTestSupport.h"

namespace {

TEST(DownloadControllerModule, CommandNamesAndRefusedCommands)
{
    DownloadHost host;
    UPnPDownloadControllerModule& module = host.Module();
    EXPECT_STREQ("DownloadControllerModule", module.GetName().c_str());
    TestCommand own(&host.Stack(), kCmdDownloadControllerItemState_ID, nullptr, TestCommand::kNone);
    TestCommand other(&host.Stack(), 0x20009001, nullptr, TestCommand::kNone);
    TestCommand search(&host.Stack(), 0x30001000, nullptr, TestCommand::kNone);
    TestCommand stackRange(&host.Stack(), 0x1002, nullptr, TestCommand::kNone);
    EXPECT_STREQ("DownloadControllerItemState", module.GetCommandName(&own));
    EXPECT_EQ(nullptr, module.GetCommandName(&other));
    EXPECT_EQ(nullptr, module.GetCommandName(&search));
    EXPECT_FALSE(module.Perform(&host.Stack(), &search));
    EXPECT_FALSE(module.Perform(&host.Stack(), &stackRange));
    EXPECT_EQ(0, search.mfCompleted);
    EXPECT_EQ(0, stackRange.mfCompleted);
    // A command of its range that it cannot perform is completed with -4 and
    // taken: no other module may be offered it afterwards.
    {
        // Refusing the command writes an error line to the log, so the capture spans just this
        // call.
        LogCapture quiet;
        EXPECT_TRUE(module.Perform(&host.Stack(), &other));
    }
    EXPECT_EQ(1, other.mfCompleted);
    EXPECT_EQ(kOndexStatus_NoSuchService, other.mError);
    // Starts as true so that a module writing false into it would be noticed.
    bool handled = true;
    EXPECT_EQ(nullptr, module.NewCommand(&host.Stack(), 0, nullptr, &handled));
    EXPECT_TRUE(handled) << "left untouched";
}

TEST(DownloadControllerModule, OtherCommandOfTheRangeCompletesWithMinusFour)
{
    // Declared before the host and therefore destroyed after it, so the log is still captured
    // while the host shuts down.
    LogCapture log;
    DownloadHost host;
    ASSERT_TRUE(host.Stack().start());
    TestCommand* command = new TestCommand(&host.Stack(), 0x20009001);
    // Read before pumping, so that the comparison below does not go through the command pointer
    // after completion.
    unsigned long uniqueID = command->mUniqueID;
    ASSERT_TRUE(host.Pump([&] { return !host.Completions().empty(); }));
    EXPECT_EQ(uniqueID, host.Completions()[0].uniqueID);
    EXPECT_EQ(kOndexStatus_NoSuchService, host.Completions()[0].error);
    bool logged = false;
    for (const LogCapture::Record& r : log.Records())
        if (r.level == kzoLog_Error && r.module == 106 &&
            r.text.find("Unable to perform download controller command") == 0)
            logged = true;
    EXPECT_TRUE(logged);
}

TEST(DownloadControllerModule, CreateDownloadAnnouncesAReadyItem)
{
    ScratchDir dir;
    for (int running = 0; running < 2; ++running) {
        SCOPED_TRACE(running ? "running" : "stopped");
        DownloadHost host;
        if (running) {
            ASSERT_TRUE(host.Stack().start());
        }
        CmdDownloadControllerItemState* command = host.Module().CreateDownload(
            &host.Stack(), "http://127.0.0.1:9/media/clip.mp4", 1234, dir.Path().c_str(), "", "");
        ASSERT_FALSE(command->mItem.IsNull());
        // This reference of its own keeps the item usable for the checks below, whatever happens
        // to the command once it has completed.
        zoRef<UPnPDownloadControllerItem> item = command->mItem;
        ASSERT_TRUE(host.Pump([&] { return !host.Completions().empty(); }));
        DownloadHost::Completion c = host.Completions()[0];
        EXPECT_EQ(kCmdDownloadControllerItemState_ID, c.commandID);
        EXPECT_EQ(running ? kOndexStatus_OK : kOndexStatus_StackNotRunning, c.error);
        EXPECT_EQ(item.Get(), c.item.Get());
        EXPECT_EQ(UPnPDownloadState::kReady, c.state);
        // The name is the last segment of the URL's path. Both passes share one directory, and the
        // second still expects the plain name.
        EXPECT_STREQ("clip.mp4", item->GetFileName().c_str());
        EXPECT_EQ(dir.File("clip.mp4"), std::string(item->GetFilePathAsCString().c_str()));
        EXPECT_EQ(1234, item->GetSize());
        EXPECT_EQ(0, item->GetPercentage());
    }
}

} // namespace
