// The printer module's command table, the printer object made from an added
// command, its jobs and the event updates that move them.
#include "UPnP/ControlPoint/Printer/PrinterControlPointModule.h"

#include "UPnP/ControlPoint/Printer/Ondex_Printer.h"
#include "UPnP/ControlPoint/Printer/Printer.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/ILib/ILibChain.h"
#include "support/LogCapture.h"
#include "support/PrinterHost.h"
#include "support/StackTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Holds a stack, the printer module and a fake engine device. The stack is not started here: tests
// that add a printer start it first. Completions reach mHost when the test thread calls
// handleEvent, so a test has to go through Pump or Drain before it reads Seen or LastError.
class PrinterModuleTest : public ::testing::Test {
protected:
    PrinterModuleTest()
    {
        mModule = new UPnPPrinterControlPointModule(&mStack, zoCString("tv"), nullptr, nullptr,
                                                    zoCString("Stack.ini"));
        // Made in the body because it needs the engine context of the finished stack.
        mEngineDevice.reset(new FakeEngineDevice(mStack.GetOndexContext()));
    }
    // Members are destroyed in reverse order, mEngineDevice first. Stopping here ends the stack's
    // work while the device still exists.
    ~PrinterModuleTest() override { mStack.stop(); }

    // Handles events until aDone holds or three seconds have passed. The condition is tested
    // first, so one that already holds returns true without handling any event. The steady clock
    // keeps the deadline independent of changes to the system time.
    bool Pump(const std::function<bool()>& aDone)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!aDone()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            mStack.handleEvent();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Counts completions since the fixture was built, matching the whole ID. Tests that care about
    // one step therefore store the count first and compare with, say, changed + 2. The lock is the
    // one the recorder keeps for its lists.
    size_t Seen(unsigned long aCommandID)
    {
        std::lock_guard<std::mutex> lock(mHost.mutex);
        return (size_t)std::count(mHost.commandIDs.begin(), mHost.commandIDs.end(), aCommandID);
    }
    // The error of the last completion of that command ID.
    int LastError(unsigned long aCommandID)
    {
        std::lock_guard<std::mutex> lock(mHost.mutex);
        // Runs backwards from size - 1 to 0. The decrement sits in the condition, so the unsigned
        // index does not wrap inside the loop. Entry i of errors belongs to entry i of commandIDs.
        for (size_t i = mHost.commandIDs.size(); i-- > 0;)
            if (mHost.commandIDs[i] == aCommandID)
                return mHost.errors[i];
        // Reached when that ID has not completed; 1 cannot be mistaken for the 0 of a success.
        return 1;
    }
    // Lets every pending completion reach the host.
    void Drain()
    {
        // Waits at least 100 ms (50 turns of 2 ms) with no condition to end it early, because
        // callers also use it to show that no further notification arrives.
        for (int i = 0; i < 50; ++i) {
            mStack.handleEvent();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Announces a printer as discovery would, and waits for its object.
    UPnPPrinter* AddPrinter(const std::function<void(CmdPrinterAdded*)>& aFill = nullptr)
    {
        // Nothing is sent to a device: the command is filled by hand and reported as completed
        // without error, and the module then makes the printer object from it.
        CmdPrinterAdded* added = new CmdPrinterAdded(&mStack, mEngineDevice->Get());
        added->mUDN = "printer-1";
        added->mFriendlyName = "Office printer";
        added->mLocalInterface = "127.0.0.1";
        added->mOrientationRequested = new UPnPListVariable("portrait,landscape", "portrait");
        // Both media lists hold "none" so that AddedPrinterTakesCapabilitiesAndState can see it
        // removed.
        added->mMediaSize = new UPnPListVariable("na_letter_8.5x11in,iso_a4_210x297mm,none", "na_letter_8.5x11in");
        added->mMediaType = new UPnPListVariable("stationery,photographic,none", "stationery");
        added->mDocumentFormat = new UPnPListVariable("application/xhtml-print", nullptr);
        added->mMediaTable = UPnPPrinterMediaTable_New();
        auto add = [&](const char* aSize, const char* aType) {
            UPnPPrinterMediaInfo* info = new UPnPPrinterMediaInfo();
            info->mMargins = "1,1,1,1";
            UPnPPrinterMediaTable_Add(added->mMediaTable, aSize, aType, info);
        };
        // Letter gets two types and A4 only stationery. NewJobSettings depends on the missing A4
        // and photographic pair.
        add("na_letter_8.5x11in", "stationery");
        add("na_letter_8.5x11in", "photographic");
        add("iso_a4_210x297mm", "stationery");
        added->mPrinterState = "idle";
        added->mJobIdList = "5,6";
        added->mJobId = 5;
        // Runs after the defaults, so a test can replace any of them. A list set above came from
        // new, so a test that replaces one deletes the old list first. An empty function is
        // skipped.
        if (aFill)
            aFill(added);
        // From here on the command belongs to the stack, so aFill has to be done with it by now.
        OndexContext::SetCommandCompleted(mEngineDevice->Get(), added, 0, false);
        UPnPPrinter* printer = nullptr;
        // The condition stores the pointer while it tests it. On a timeout the pointer stays null,
        // which is why Pump's result is not needed and callers assert on the printer.
        Pump([&] { return (printer = mModule->GetPrinter(zoCString("printer-1"))) != nullptr; });
        return printer;
    }

    // An event from the printer, completed as the control point would.
    void Event(uint32_t aMask, const std::function<void(CmdPrinterEvent*)>& aFill)
    {
        CmdPrinterEvent* event = new CmdPrinterEvent(&mStack, mEngineDevice->Get());
        // The mask names the fields the event carries. Each test sets the bits that match the
        // fields it fills.
        event->mMask = aMask;
        aFill(event);
        OndexContext::SetCommandCompleted(mEngineDevice->Get(), event, 0, false);
        // Lets the updates and their notifications arrive, so a test can check states and counts
        // straight after the call.
        Drain();
    }

    // The order of these members matters: mStack is given the address of mHost and reads the name
    // Stack.ini, so the folder and the recorder are built before it and destroyed after it.
    TestConfigFolder mConfig;
    HostRecorder mHost;
    UPnPStack mStack{HostRecorder::WakeUp, HostRecorder::Completion, &mHost, "Stack.ini"};
    UPnPPrinterControlPointModule* mModule;
    std::unique_ptr<FakeEngineDevice> mEngineDevice;
};

// The upper bits count too: 0x9000E203 has a name, while 0xE203, its lower 16 bits, has none.
// 0xE20C lies inside the module's range but has no entry, and 0x1000 lies outside the range.
TEST_F(PrinterModuleTest, CommandNamesOnTheWholeID)
{
    EXPECT_STREQ("Printer", mModule->GetName().c_str());
    EXPECT_EQ(0xE200ul, mModule->GetFirstID());
    EXPECT_EQ(0xE3FFul, mModule->GetLastID());
    const struct {
        unsigned long mID;
        const char* mName;
    } kCases[] = {
        {0xE200, "PrinterSubscribe"},      {0xE201, "PrinterUnSubscribe"},  {0xE202, "PrinterDeviceAdded"},
        {0x9000E203, "PrinterDeviceRemoved"}, {0x5000E204, "PrinterRelease"}, {0xE205, "PrinterEvent"},
        {0xE206, "PrinterCancelJob"},      {0xE207, "PrinterCreateURIJob"}, {0xE208, "PrinterGetAttributes"},
        {0x2000E209, "PrinterJobChanged"}, {0xE20A, "PrinterStateChanged"}, {0xE20B, "PrinterGetmargins"},
        {0xE203, nullptr},                 {0xE209, nullptr},               {0xE20C, nullptr},
        {0x1000, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mID);
        TestCommand command(&mStack, c.mID, nullptr, TestCommand::kNone);
        const char* name = mModule->GetCommandName(&command);
        if (c.mName == nullptr)
            EXPECT_EQ(nullptr, name);
        else
            EXPECT_STREQ(c.mName, name);
    }
}

// A null result has two meanings, told apart by the flag. For 0xE205 the module takes charge of
// the command and makes nothing; for 0xE206 it declines. The flag is still true from the first
// call, so the module must itself write false.
TEST_F(PrinterModuleTest, NewCommandMakesNoEventWithoutAPrinter)
{
    bool handled = false;
    EXPECT_EQ(nullptr, mModule->NewCommand(&mStack, 0xE205, mEngineDevice->Get(), &handled));
    EXPECT_TRUE(handled);
    EXPECT_EQ(nullptr, mModule->NewCommand(&mStack, 0xE206, mEngineDevice->Get(), &handled));
    EXPECT_FALSE(handled);
}

TEST_F(PrinterModuleTest, AddedPrinterTakesCapabilitiesAndState)
{
    ASSERT_TRUE(mStack.start());
    UPnPPrinter* printer = AddPrinter();
    ASSERT_NE(nullptr, printer);
    EXPECT_EQ(printer->mDisplayName, "Office printer");
    EXPECT_EQ(printer->mState.mJobId, 5);
    // The text "5,6" becomes a list of two IDs, while mJobId is a separate field holding the
    // current job.
    EXPECT_EQ(printer->mState.mJobIdList.GetCount(), 2u);
    EXPECT_EQ(printer->mState.mPrinterState, "idle");
    const UPnPPrinterCapabilities& caps = printer->mCapabilities;
    // Comes from the mLocalInterface of the added command.
    EXPECT_EQ(caps.mURIHost, "127.0.0.1");
    // "none" leaves both media lists; other values keep their order.
    ASSERT_EQ(caps.mMediaSizes->GetList().GetCount(), 2u);
    EXPECT_EQ(caps.mMediaTypes->GetList().Get(1), "photographic");
    EXPECT_FALSE(caps.mMediaTypes->GetList().Has("none"));
    // Fallbacks for what the printer does not describe.
    EXPECT_EQ(caps.mCopies->mMaximum, 2147483647);
    EXPECT_EQ(caps.mCopies->mStep, 1);
    EXPECT_EQ(caps.mSides->GetList().Get(0), "one-sided");
    EXPECT_EQ(caps.mXHTMLImageFormats->GetList().Get(0), "image/jpeg");
    // An undescribed list is an empty object and not null, so it can be read without a check.
    EXPECT_EQ(caps.mCharRepSupported->GetList().GetCount(), 0u);
    ASSERT_NE(nullptr, caps.mDeviceIDs);
    EXPECT_EQ(caps.mDeviceIDs->GetEntryCount(), 0u);
    EXPECT_NE(nullptr, caps.mMediaTable);
}

// Both names are set here, since AddPrinter always fills the friendly one. Removing the size list
// altogether must still leave an empty list object in the capabilities.
TEST_F(PrinterModuleTest, PrinterNameWinsOverFriendlyNameAndNoMediaListFallsBackEmpty)
{
    ASSERT_TRUE(mStack.start());
    UPnPPrinter* printer = AddPrinter([](CmdPrinterAdded* aAdded) {
        aAdded->mPrinterName = "Hall";
        delete aAdded->mMediaSize;
        aAdded->mMediaSize = nullptr;
    });
    ASSERT_NE(nullptr, printer);
    EXPECT_EQ(printer->mDisplayName, "Hall");
    EXPECT_EQ(printer->mCapabilities.mMediaSizes->GetList().GetCount(), 0u);
}

TEST_F(PrinterModuleTest, NewJobSettings)
{
    ASSERT_TRUE(mStack.start());
    UPnPPrinter* printer = AddPrinter();
    ASSERT_NE(nullptr, printer);
    zoRef<UPnPPrinterJob> job = printer->NewJob(mModule);
    // The name joins the module's "tv" with a running number. The second job below is a temporary
    // that no one keeps, and it still takes number 2.
    EXPECT_EQ(job->GetJobState().mJobName, "tv-JOB-1");
    EXPECT_EQ(job->GetJobState().mUserName, "tv");
    EXPECT_EQ(printer->NewJob(mModule)->GetJobState().mJobName, "tv-JOB-2");
    EXPECT_STREQ(job->GetStateStr(), "Created");
    EXPECT_EQ(job->GetDocumentFormat(), "application/xhtml-print");
    // Landscape preferred when listed.
    EXPECT_EQ(job->GetOrientation(), "landscape");
    // A refused value leaves the earlier one in place; "reverse-portrait" is not in this printer's
    // list.
    EXPECT_FALSE(job->SetOrientation(zoCString("reverse-portrait")));
    EXPECT_EQ(job->GetOrientation(), "landscape");
    EXPECT_EQ(job->GetSides(), "one-sided");
    EXPECT_EQ(job->GetMediaSize(), "na_letter_8.5x11in");
    EXPECT_EQ(job->GetMediaType(), "stationery");
    EXPECT_EQ(job->GetCriticalAttributesList(), "none");

    // A4 has no photographic type: the type turns into device-setting,
    // which the media-type list does not hold.
    EXPECT_TRUE(job->SetMediaType(zoCString("photographic")));
    EXPECT_TRUE(job->SetMediaSize(zoCString("iso_a4_210x297mm")));
    EXPECT_EQ(job->GetMediaType(), "device-setting");
    EXPECT_FALSE(job->SetMediaType(zoCString("photographic")));
    EXPECT_FALSE(job->SetMediaSize(zoCString("none")));

    // The two setters treat 0 differently: SetCopies refuses it and keeps the old count, while
    // SetImagePerPage turns it into 1.
    EXPECT_FALSE(job->SetCopies(0));
    EXPECT_EQ(job->GetCopies(), 1ul);
    EXPECT_TRUE(job->SetCopies(3));
    EXPECT_EQ(job->GetCopies(), 3ul);
    job->SetImagePerPage(0);
    EXPECT_EQ(job->GetImagePerPage(), 1u);

    zoCString margins;
    // Starts as true so that the false expected below must have been written by the call.
    bool bleed = true;
    // The size has to go back to letter first, since photographic is refused as long as the size
    // is A4.
    EXPECT_TRUE(job->SetMediaSize(zoCString("na_letter_8.5x11in")));
    EXPECT_TRUE(job->SetMediaType(zoCString("photographic")));
    EXPECT_TRUE(job->GetMarginsAndFullBleedSupport(margins, &bleed));
    EXPECT_EQ(margins, "1,1,1,1");
    EXPECT_FALSE(bleed);
    // The job's copy does not follow the printer's record.
    EXPECT_NE(&job->GetPrinterCapabilities(), &printer->mCapabilities);
}

// The plain format comes first in the list, so the choice of "application/xhtml-print-e" does not
// follow list order. With no landscape on offer, the job takes portrait, which is both the default
// and the first entry here.
TEST_F(PrinterModuleTest, XhtmlPrintEPreferredWhenListed)
{
    ASSERT_TRUE(mStack.start());
    UPnPPrinter* printer = AddPrinter([](CmdPrinterAdded* aAdded) {
        delete aAdded->mDocumentFormat;
        aAdded->mDocumentFormat = new UPnPListVariable("application/xhtml-print,application/xhtml-print-e", nullptr);
        delete aAdded->mOrientationRequested;
        aAdded->mOrientationRequested = new UPnPListVariable("portrait,reverse-portrait", "portrait");
    });
    ASSERT_NE(nullptr, printer);
    zoRef<UPnPPrinterJob> job = printer->NewJob(mModule);
    EXPECT_EQ(job->GetDocumentFormat(), "application/xhtml-print-e");
    EXPECT_EQ(job->GetOrientation(), "portrait");
}

TEST_F(PrinterModuleTest, JobListAndQueuedAnswers)
{
    ASSERT_TRUE(mStack.start());
    UPnPPrinter* printer = AddPrinter();
    ASSERT_NE(nullptr, printer);
    zoRef<UPnPPrinterJob> a = printer->NewJob(mModule);
    zoRef<UPnPPrinterJob> b = printer->NewJob(mModule);
    EXPECT_EQ(nullptr, printer->GetJob(40));
    // Both jobs get the same ID on purpose: the lookup returns the one registered first, and b
    // only after a has left the list.
    a->GetJobState().mJobId = 40;
    b->GetJobState().mJobId = 40;
    printer->RegisterJob(a);
    printer->RegisterJob(b);
    // A job registers once: a second registration adds no entry and no
    // reference.
    printer->RegisterJob(a);
    EXPECT_EQ(printer->GetJobCount(), 2u);
    // One reference is held by the test and one by the printer's list. A second entry for a would
    // make it 3.
    EXPECT_EQ(a->_GetRefCount(), 2);
    EXPECT_EQ(printer->GetJob(40), a.Get());
    printer->UnregisterJob(a);
    EXPECT_EQ(printer->GetJob(40), b.Get());
    // The job is already gone, so this call must change nothing: b stays listed and the reference
    // count of a does not drop again.
    printer->UnregisterJob(a);
    printer->UnregisterJob(b);
    EXPECT_EQ(a->_GetRefCount(), 1);
    EXPECT_EQ(printer->GetJobCount(), 0u);

    // Temporary error ends in Error, not in Temporary error.
    EXPECT_TRUE(a->Register());
    EXPECT_EQ(a->GetState(), kUPnPPrinterJob_Queuing);
    EXPECT_EQ(printer->GetJobCount(), 1u);
    // A nonzero first argument is the printer's refusal. The job keeps the code, ends in Error and
    // leaves the printer's list.
    a->SetQueued(765, -1);
    EXPECT_EQ(a->GetError().GetErrorCode(), 765);
    EXPECT_EQ(a->GetError().GetErrorStr(), "Temporary error, retry later");
    EXPECT_STREQ(a->GetStateStr(), "Error");
    EXPECT_EQ(printer->GetJobCount(), 0u);

    EXPECT_TRUE(b->Register());
    // Error 0 with an ID means accepted: the job takes the ID but stays in Queuing until an event
    // moves it.
    b->SetQueued(0, 17);
    EXPECT_EQ(b->GetJobState().mJobId, 17);
    EXPECT_EQ(b->GetState(), kUPnPPrinterJob_Queuing);
    Drain();
    // Created->Queuing twice, Error once, the accepted ID once.
    EXPECT_EQ(Seen(kCmdPrinterJobChanged_ID), 4u);
}

// The end event takes the job out of the list once. With two entries for the same job, one would
// be left, the count would be 1 and GetJob(17) would still find it.
TEST_F(PrinterModuleTest, QueuingARegisteredJobAgainKeepsOneRegistration)
{
    ASSERT_TRUE(mStack.start());
    UPnPPrinter* printer = AddPrinter();
    ASSERT_NE(nullptr, printer);
    zoRef<UPnPPrinterJob> job = printer->NewJob(mModule);
    ASSERT_TRUE(job->Register());
    ASSERT_TRUE(job->Register());
    EXPECT_EQ(printer->GetJobCount(), 1u);
    job->SetQueued(0, 17);
    Event(kPrinterEvent_JobEndState, [](CmdPrinterEvent* e) { e->mJobEndState = "17,j,tv,1,successful"; });
    EXPECT_EQ(job->GetState(), kUPnPPrinterJob_Printed);
    // The ended job receives nothing more.
    EXPECT_EQ(printer->GetJobCount(), 0u);
    EXPECT_EQ(nullptr, printer->GetJob(17));
}

// A job the printer has not accepted yet has ID 0; IDs that are 0, negative
// or not numbers in lists and job states name no job.
TEST_F(PrinterModuleTest, EventsWithoutARealJobIdLeaveAPendingJobAlone)
{
    ASSERT_TRUE(mStack.start());
    UPnPPrinter* printer = AddPrinter();
    ASSERT_NE(nullptr, printer);
    zoRef<UPnPPrinterJob> job = printer->NewJob(mModule);
    ASSERT_TRUE(job->Register());
    ASSERT_EQ(job->GetJobState().mJobId, 0);
    // Lets the notification from Register arrive first, so the count stored next is settled and
    // can be compared for equality at the end.
    Drain();
    const size_t changed = Seen(kCmdPrinterJobChanged_ID);
    // A registered job does hold ID 0 at this point, yet the lookup must not return it. Otherwise
    // text such as "abc", read as 0, would end a job that is still waiting.
    EXPECT_EQ(nullptr, printer->GetJob(0));
    EXPECT_EQ(nullptr, printer->GetJob(-3));

    Event(kPrinterEvent_ContentCompleteList, [](CmdPrinterEvent* e) { e->mContentCompleteList = "x"; });
    Event(kPrinterEvent_JobIdList, [](CmdPrinterEvent* e) { e->mJobIdList = "0,-1,abc"; });
    Event(kPrinterEvent_JobEndState, [](CmdPrinterEvent* e) { e->mJobEndState = "abc,other,tv,1,successful"; });
    Event(kPrinterEvent_JobAbortState, [](CmdPrinterEvent* e) { e->mJobAbortState = "0,other,tv,0,aborted"; });
    // A sheet count carries no job ID and goes to the printer's current job. Setting that to 0
    // aims the next event at the pending job, whose count must stay 0.
    printer->mState.mJobId = 0;
    Event(kPrinterEvent_JobMediaSheetsCompleted, [](CmdPrinterEvent* e) { e->mJobMediaSheetsCompleted = 2; });
    EXPECT_EQ(job->GetState(), kUPnPPrinterJob_Queuing);
    EXPECT_EQ(job->GetJobState().mMediaSheetsCompleted, 0);
    EXPECT_EQ(printer->GetJobCount(), 1u);
    EXPECT_EQ(Seen(kCmdPrinterJobChanged_ID), changed);

    // Once accepted, its own ID reaches it.
    job->SetQueued(0, 21);
    Event(kPrinterEvent_JobEndState, [](CmdPrinterEvent* e) { e->mJobEndState = "21,j,tv,1,successful"; });
    EXPECT_EQ(job->GetState(), kUPnPPrinterJob_Printed);
}

TEST_F(PrinterModuleTest, JobsMoveThroughEvents)
{
    ASSERT_TRUE(mStack.start());
    UPnPPrinter* printer = AddPrinter();
    ASSERT_NE(nullptr, printer);
    zoRef<UPnPPrinterJob> job = printer->NewJob(mModule);
    ASSERT_TRUE(job->Register());
    job->SetQueued(0, 17);
    Drain();
    // Baseline for the sums below; Drain has already delivered the notifications from Register and
    // SetQueued.
    size_t changed = Seen(kCmdPrinterJobChanged_ID);

    // Repeating the current state announces nothing.
    Event(kPrinterEvent_PrinterState, [](CmdPrinterEvent* e) { e->mPrinterState = "idle"; });
    EXPECT_EQ(Seen(kCmdPrinterStateChanged_ID), 0u);

    // Content complete: state 2, two job notifications, one state change.
    Event(kPrinterEvent_ContentCompleteList, [](CmdPrinterEvent* e) { e->mContentCompleteList = "16,17"; });
    // Of the IDs 16 and 17 only the second has a job here; the first is passed over.
    EXPECT_EQ(job->GetState(), kUPnPPrinterJob_Queued);
    EXPECT_EQ(Seen(kCmdPrinterJobChanged_ID), changed + 2);
    EXPECT_EQ(Seen(kCmdPrinterStateChanged_ID), 1u);
    // The same list again changes nothing, so neither the job nor the printer is announced a
    // second time.
    Event(kPrinterEvent_ContentCompleteList, [](CmdPrinterEvent* e) { e->mContentCompleteList = "16,17"; });
    EXPECT_EQ(Seen(kCmdPrinterJobChanged_ID), changed + 2);
    EXPECT_EQ(Seen(kCmdPrinterStateChanged_ID), 1u);

    // Sheets of the printer's current job (5): no job of that ID here.
    Event(kPrinterEvent_JobMediaSheetsCompleted, [](CmdPrinterEvent* e) { e->mJobMediaSheetsCompleted = 3; });
    EXPECT_EQ(Seen(kCmdPrinterJobChanged_ID), changed + 2);
    // Makes the job the printer's current one. The same event that was ignored while mJobId was 5
    // now reaches it.
    printer->mState.mJobId = 17;
    Event(kPrinterEvent_JobMediaSheetsCompleted, [](CmdPrinterEvent* e) { e->mJobMediaSheetsCompleted = 3; });
    EXPECT_EQ(job->GetJobState().mMediaSheetsCompleted, 3);
    EXPECT_EQ(Seen(kCmdPrinterJobChanged_ID), changed + 3);
    // Progress in sheets is announced for the job only; the printer's own count stays at 1.
    EXPECT_EQ(Seen(kCmdPrinterStateChanged_ID), 1u);

    // A name holding a comma comes escaped; successful ends the job.
    Event(kPrinterEvent_JobEndState,
          [](CmdPrinterEvent* e) { e->mJobEndState = "17,Smith\\, J.,tv,4,successful"; });
    EXPECT_EQ(job->GetState(), kUPnPPrinterJob_Printed);
    // The source text "Smith\\, J." is Smith\, J. at run time. The escaped comma does not split,
    // so the five fields are 17, "Smith, J.", tv, 4 and successful.
    EXPECT_EQ(printer->mState.mJobEndState.mJobName, "Smith, J.");
    // The end state brings its own sheet count, which replaces the 3 from the earlier event.
    EXPECT_EQ(job->GetJobState().mMediaSheetsCompleted, 4);
    EXPECT_EQ(printer->GetJobCount(), 0u);
    EXPECT_EQ(Seen(kCmdPrinterJobChanged_ID), changed + 4);
    EXPECT_EQ(Seen(kCmdPrinterStateChanged_ID), 2u);
    Event(kPrinterEvent_JobEndState,
          [](CmdPrinterEvent* e) { e->mJobEndState = "17,Smith\\, J.,tv,4,successful"; });
    EXPECT_EQ(Seen(kCmdPrinterJobChanged_ID), changed + 4);
    EXPECT_EQ(Seen(kCmdPrinterStateChanged_ID), 2u);
}

TEST_F(PrinterModuleTest, AbortStateAndUnknownIdsAreHandled)
{
    ASSERT_TRUE(mStack.start());
    UPnPPrinter* printer = AddPrinter();
    ASSERT_NE(nullptr, printer);
    zoRef<UPnPPrinterJob> job = printer->NewJob(mModule);
    ASSERT_TRUE(job->Register());
    job->SetQueued(0, 9);
    // Two bits in one mask, so a single event updates both fields. The abort state names job 99,
    // which has no job here, so job 9 stays in Queuing.
    Event(kPrinterEvent_JobIdList | kPrinterEvent_JobAbortState, [](CmdPrinterEvent* e) {
        e->mJobIdList = "x,1,2";
        e->mJobAbortState = "99,other,u,0,aborted";
    });
    EXPECT_EQ(job->GetState(), kUPnPPrinterJob_Queuing);
    // The stored list keeps all three entries, even "x", which names no job.
    EXPECT_EQ(printer->mState.mJobIdList.GetCount(), 3u);
    Event(kPrinterEvent_JobAbortState, [](CmdPrinterEvent* e) { e->mJobAbortState = "9,n,u,0,aborted"; });
    // An abort ends the job in Error and, as a successful end does, takes it off the printer's
    // list.
    EXPECT_EQ(job->GetState(), kUPnPPrinterJob_Error);
    EXPECT_EQ(printer->GetJobCount(), 0u);
}

TEST_F(PrinterModuleTest, PerformTable)
{
    ASSERT_TRUE(mStack.start());
    UPnPPrinter* printer = AddPrinter();
    ASSERT_NE(nullptr, printer);
    // Created before the first command, because the message counts below cover everything sent
    // from here on.
    LogCapture log;
    zoRef<UPnPPrinterJob> job = printer->NewJob(mModule);
    // Job changed completes with 0 at once.
    new CmdPrinterJobChanged(&mStack, job);
    // The new command is not kept or deleted by the test; creating it is enough to send it, and
    // the test follows it through its completion.
    ASSERT_TRUE(Pump([&] { return Seen(kCmdPrinterJobChanged_ID) == 1; }));
    EXPECT_EQ(LastError(kCmdPrinterJobChanged_ID), 0);

    // A job holding an error sends nothing and completes with its code.
    job->SetError(zoError(kOndexStatus_PrintDocumentFailed, zoCString("no template")));
    CmdPrinterCreateURIJob* create = new CmdPrinterCreateURIJob(printer, job);
    // The command takes the job's error when it is constructed, so SetError has to come before it.
    // The pointer is not used again after Pump.
    EXPECT_EQ(create->mJobError.GetErrorStr(), "no template");
    ASSERT_TRUE(Pump([&] { return Seen(kCmdPrinterCreateURIJob_ID) == 1; }));
    EXPECT_EQ(LastError(kCmdPrinterCreateURIJob_ID), kOndexStatus_PrintDocumentFailed);
    EXPECT_EQ(job->GetState(), kUPnPPrinterJob_Error);

    // Without a printer: -7 at once, without a device.
    zoRef<UPnPPrinterJob> orphan = printer->NewJob(mModule);
    new CmdPrinterCreateURIJob(&mStack, orphan);
    // The count is 2 because the failed command above has the same ID; LastError then reads the
    // newer of the two.
    ASSERT_TRUE(Pump([&] { return Seen(kCmdPrinterCreateURIJob_ID) == 2; }));
    EXPECT_EQ(LastError(kCmdPrinterCreateURIJob_ID), kOndexStatus_DeviceRemoved);
    EXPECT_EQ(orphan->GetError().GetErrorCode(), kOndexStatus_DeviceRemoved);
    // Only the command bound to the printer went through the dispatch.
    EXPECT_EQ(1u, log.Count("Sending command 'PrinterCreateURIJob'"));

    new CmdPrinterStateChanged(printer);
    ASSERT_TRUE(Pump([&] { return Seen(kCmdPrinterStateChanged_ID) == 1; }));
    EXPECT_EQ(LastError(kCmdPrinterStateChanged_ID), 0);

    // A printer without print service: the invoker answers -4 at once.
    mModule->CancelJob(printer, 3);
    ASSERT_TRUE(Pump([&] { return Seen(kCmdPrinterCancelJob_ID) == 1; }));
    EXPECT_EQ(LastError(kCmdPrinterCancelJob_ID), kOndexStatus_NoSuchService);
    EXPECT_EQ(0u, log.Count("Unable to perform Printer command"));
    // Offsets the table does not hold, on the printer and without a device.
    const unsigned long kUnknown[] = {0xE20C, 0xE2FF};
    for (unsigned long id : kUnknown) {
        new TestCommand(&mStack, id, nullptr, TestCommand::kPerform, mEngineDevice->Get());
        ASSERT_TRUE(Pump([&] { return Seen(id) == 1; }));
        EXPECT_EQ(LastError(id), kOndexStatus_NoSuchService);
    }
    new TestCommand(&mStack, kCmdPrinterGetAttributes_ID, nullptr, TestCommand::kPerform);
    ASSERT_TRUE(Pump([&] { return Seen(kCmdPrinterGetAttributes_ID) == 1; }));
    EXPECT_EQ(LastError(kCmdPrinterGetAttributes_ID), kOndexStatus_NoSuchService);
    // One message for each of the two unknown offsets and one for GetAttributes, which is in the
    // table but was sent without a device. CancelJob added none, as it failed later, in the
    // invoker.
    EXPECT_EQ(3u, log.Count("Unable to perform Printer command"));
    EXPECT_EQ(1u, log.Count("Unable to perform Printer command (ID=0xe20c) (Device=0x"));

    // Job changed is forced: on a stopped stack too it completes with 0 at
    // once.
    mStack.stop();
    size_t changed = Seen(kCmdPrinterJobChanged_ID);
    new CmdPrinterJobChanged(&mStack, job);
    // A single call is enough: the completion is already waiting, so neither Pump nor Drain is
    // needed.
    mStack.handleEvent();
    EXPECT_EQ(Seen(kCmdPrinterJobChanged_ID), changed + 1);
    EXPECT_EQ(LastError(kCmdPrinterJobChanged_ID), 0);
}

// Callback for ILibChain_RunOnChain, which passes the stack through as a plain pointer. When told
// that the call was aborted, it leaves the stack alone.
void sAddressChangedOnLoop(void* aStack, int anAborted)
{
    if (!anAborted)
        sUPnPStackIPAddressChanged(aStack);
}

// The table on a running printer control point: the stack commands reach it,
// and the commands that need no request send none.
TEST(PrinterModulePerform, StackCommandsAndCommandsWithoutRequest)
{
    PrinterHost host;
    ASSERT_TRUE(host.Ok()) << host.Error();
    ASSERT_NE(nullptr, host.Module()->GetPrinterControlPoint());
    GenericCP_CP* cp = host.Module()->GetPrinterControlPoint()->mControlPoint;
    ASSERT_NE(nullptr, cp);
    EXPECT_EQ(host.Module()->GetPrinterControlPoint(), cp->mUpperLayerObject);
    // Without an SSDP client the search below has nothing to send, and the printer has to be added
    // by hand.
    EXPECT_EQ(nullptr, cp->mSSDPClient);
    LogCapture log;
    // Manual add.
    ASSERT_TRUE(host.Discover());
    UPnPPrinter* printer = host.Printer();
    // Taken after the printer has been added, so requests made for adding it are not blamed on the
    // commands below.
    const size_t requests = host.Device().Requests().size();

    // Search (no SSDP client here) and address change: nothing fails.
    host.Stack().searchDevices();
    ILibBaseChain_t* chain = nullptr;
    host.Stack().getStackInternal(&chain, nullptr, nullptr);
    ILibChain_RunOnChain(chain, sAddressChangedOnLoop, &host.Stack());
    ASSERT_TRUE(host.Pump([&] { return log.Count("'IPAddressChanged_Event'") > 0 && log.Count("'SearchDevices'") > 0; }));
    // The condition never holds, so this always waits its full time, giving a late failure or the
    // loss of the printer a chance to show.
    host.Pump([] { return false; }, 100);
    EXPECT_EQ(printer, host.Printer());

    zoRef<UPnPPrinterJob> job = printer->NewJob(host.Module());
    // The ID is read in the same expression that creates the command. From then on the test waits
    // by ID and does not keep the pointer.
    const unsigned long changed = (new CmdPrinterJobChanged(&host.Stack(), job))->mUniqueID;
    ASSERT_NE(nullptr, host.WaitFor(changed));
    EXPECT_EQ(kOndexStatus_OK, host.WaitFor(changed)->mError);
    job->SetError(zoError(kOndexStatus_PrintDocumentFailed, zoCString("no template")));
    const unsigned long create = (new CmdPrinterCreateURIJob(printer, job))->mUniqueID;
    ASSERT_NE(nullptr, host.WaitFor(create));
    EXPECT_EQ(kOndexStatus_PrintDocumentFailed, host.WaitFor(create)->mError);
    host.Pump([] { return false; }, 100);
    // The count is unchanged, so neither command reached the device, though one succeeded and the
    // other failed. The wait before it gives a stray request time to arrive.
    EXPECT_EQ(requests, host.Device().Requests().size());
    EXPECT_EQ(0u, log.Count("Unable to perform Printer command"));

    // Manual remove.
    host.Stack().removeDevice(kFakePrinterUDN, "");
    // The removal has to be announced exactly once, and only then is the printer expected to be
    // gone.
    ASSERT_TRUE(host.Pump([&] { return host.Count(kCmdPrinterRemoved_ID) == 1; }));
    ASSERT_TRUE(host.Pump([&] { return host.Printer(true) == nullptr; }));
}

} // namespace
