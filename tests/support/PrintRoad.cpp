/*
 * Drives a print job from an image to the printed state against a fake printer and collects what
 * happened in a PrintRoadOutcome. PrintRoadOptions prepares the printer and template settings,
 * PrintRoadOneJpeg makes a job with one picture, and PrintRoadRun queues it, waits for the fetch
 * and sends the printer's events. The fake printer leaves its results as files in the fetch
 * folder, with "done" as the signal that they can be read. The first failure is kept in mFailure
 * and skips the later stages.
 */
#include "support/PrintRoad.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "UPnP/ControlPoint/Printer/Printer.h"
#include "UPnP/ControlPoint/Printer/PrinterControlPointModule.h"
#include "UPnP/ControlPoint/Printer/PrinterPushControllerModule.h"
#include "platform/zo/zoDLNAProtocolInfo.h"
#include "UPnP/ControlPoint/Stack/Stack.h"

const char* const kPrintRoadTemplate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Photos</title>"
    "<style type=\"text/css\">.page{page-break-after:always}.img_23_0deg{width:100%}</style></head>"
    "<body>%<images>%</body></html>\n";

std::string PrintRoadMedia(const std::string& aName)
{
    return std::string(ONDEX_TESTS_DIR) + "/fixtures/media/" + aName;
}

// A missing file gives an empty string, the same as an empty one; PrintRoadRun relies on this when
// it polls for "done".
std::string PrintRoadRead(const std::string& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// aBase is a copy, so the caller's options stay unchanged and configuration files already listed
// are kept. The key 27 in the ini text and the name 27.xhtml belong together. With aPerPage 4 the
// line reads "27=P,4,iso_a4_210x297mm,5mm".
FakePrinterOptions PrintRoadOptions(unsigned aPerPage, const std::string& aTemplate, FakePrinterOptions aBase)
{
    aBase.mPageMargins = "3mm,3mm,4mm,4mm";
    aBase.mFetch = true;
    aBase.mConfigFiles.push_back({"PrinterControllerTemplate/PrinterControllerTemplates.ini",
                                  "[templates]\niso_a4_210x297mm=1\n[iso_a4_210x297mm]\n27=P," +
                                      std::to_string(aPerPage) + ",iso_a4_210x297mm,5mm\n"});
    aBase.mConfigFiles.push_back({"PrinterControllerTemplate/27.xhtml", aTemplate});
    return aBase;
}

// "?" means that there is no push module or the URI is not in its table; an empty string means
// that the entry was found but names no profile.
std::string PrintRoadProfile(PrinterHost& aHost, const std::string& aURI)
{
    UPnPPrinterPushControllerModule* push = aHost.Module()->GetPrinterPushControllerModule();
    if (push == nullptr)
        return "?";
    // The index is used under the same lock that found it, and the profile is copied into a
    // std::string before the table is released.
    push->LockTable();
    unsigned long index = 0;
    std::string profile = "?";
    if (push->GetInfoForURIPath(zoCString(aURI.c_str()), &index)) {
        const char* p = zoDLNAProtocolInfo_GetProfile(push->GetProtocolInfo(index));
        profile = p != nullptr ? p : "";
    }
    push->UnlockTable();
    return profile;
}

PrintRoadOutcome PrintRoadRun(PrinterHost& aHost, const zoRef<UPnPPrinterJob>& aJob, int aTimeoutMs)
{
    PrintRoadOutcome out;
    UPnPPrinterControlPointModule* module = aHost.Module();
    // The host may have served earlier jobs, so only completions from this position on count for
    // this run.
    const size_t seenBefore = aHost.mSeen.size();
    auto states = [&] {
        out.mStates.clear();
        for (size_t i = seenBefore; i < aHost.mSeen.size(); ++i)
            if (aHost.mSeen[i].mCommandID == kCmdPrinterJobChanged_ID)
                out.mStates.push_back(aHost.mSeen[i].mText);
    };
    // The hook refers to local variables of this function, so every path must reach the line that
    // restores the previous one. This is why failures set mFailure instead of returning.
    auto previous = aHost.mOnCompletion;
    aHost.mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand->mCommandID == kCmdPrinterJobChanged_ID) {
            auto* changed = static_cast<CmdPrinterJobChanged*>(aCommand);
            // Relies on the host having appended its record for this command before calling the
            // hook. The state is noted now because the job moves on and would later show a newer
            // one.
            aHost.mSeen.back().mText = changed->mJob.IsNull() ? "" : changed->mJob->GetStateStr();
        }
        if (previous)
            previous(aCommand);
    };
    const std::string dir = aHost.FetchDir();
    // A "done" of an earlier job must not count for this one.
    std::remove((dir + "/done").c_str());
    const auto queued = std::chrono::steady_clock::now();
    CmdPrinterCreateURIJob* command = module->QueueJob(aJob);
    // Measures the QueueJob call alone, without the wait for its completion.
    out.mQueueJobMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - queued).count();
    // The ID is copied before events are handled; the command is not touched after that.
    const unsigned long id = command->mUniqueID;
    const PrinterSeen* created = aHost.WaitFor(id, aTimeoutMs);
    if (created == nullptr) {
        out.mFailure = "CreateURIJob did not complete";
    } else {
        out.mCreateError = created->mError;
        out.mJobId = created->mJobId;
        if (created->mError != 0)
            out.mFailure = "CreateURIJob completed with " + std::to_string(created->mError) + " (" +
                           aJob->GetError().GetErrorStr().c_str() + ")";
    }
    if (out.mFailure.empty()) {
        bool fetched = aHost.Pump([&] { return !PrintRoadRead(dir + "/done").empty(); }, aTimeoutMs);
        std::string done = PrintRoadRead(dir + "/done");
        // Anything but "ok" is the printer's own message. The document and images are still read
        // after a failure, so the outcome shows how far the fetch got.
        if (!fetched || done != "ok")
            out.mFailure = "the printer did not fetch the job: " + done;
        out.mDocumentURI = aJob->GetURI().c_str();
        out.mDocumentProfile = PrintRoadProfile(aHost, out.mDocumentURI);
        out.mDocumentHeaders = PrintRoadRead(dir + "/document.headers");
        out.mDocument = PrintRoadRead(dir + "/document.xhtml");
        // An image that was not fetched adds an empty string, so positions in mImages match those
        // in the job.
        for (unsigned i = 0; i < aJob->GetImageCount(); ++i)
            out.mImages.push_back(PrintRoadRead(dir + "/image-" + std::to_string(i) + ".bin"));
    }
    // A subscription from an earlier run on the same host is reused; events can reach the host
    // only once one exists.
    if (out.mFailure.empty() && aHost.Requests("SUBSCRIBE ").empty()) {
        UPnPCommand* subscribe = aHost.Printer() != nullptr ? aHost.Printer()->SubscribeToEvents() : nullptr;
        const PrinterSeen* subscribed = subscribe != nullptr ? aHost.WaitFor(subscribe->mUniqueID, aTimeoutMs) : nullptr;
        if (subscribed == nullptr || subscribed->mError != 0)
            out.mFailure = "the printer's events could not be subscribed";
    }
    if (out.mFailure.empty()) {
        const std::string jobId = std::to_string(out.mJobId);
        const std::string name = aJob->GetJobState().mJobName.c_str();
        const std::string user = aJob->GetJobState().mUserName.c_str();
        // Announces the job, then its end. Job 7 named "Photos" of user "me" gives
        // "7,Photos,me,1,successful". The second event is not sent when the first gets another
        // answer than 200.
        if (aHost.Notify({{"JobIdList", jobId}}) != 200 ||
            aHost.Notify({{"JobEndState", jobId + "," + name + "," + user + ",1,successful"}}) != 200)
            out.mFailure = "the printer's events were not accepted";
        else if (!aHost.Pump([&] { return aJob->GetState() == kUPnPPrinterJob_Printed; }, aTimeoutMs))
            out.mFailure = std::string("the job ended as ") + aJob->GetStateStr();
    }
    // The condition is never true, so this handles events for the full 50 ms and picks up late
    // state changes before states() collects them.
    aHost.Pump([] { return false; }, 50);
    states();
    aHost.mOnCompletion = previous;
    return out;
}

// The time-out applies to each wait separately, so a whole run can take several times aTimeoutMs.
// A printer that is already known is used without a new discovery.
PrintRoadOutcome PrintRoadOneJpeg(PrinterHost& aHost, const std::string& aJpegPath, int aTimeoutMs)
{
    PrintRoadOutcome out;
    if (!aHost.Ok()) {
        out.mFailure = "the host did not start: " + aHost.Error();
        return out;
    }
    if (aHost.Printer() == nullptr && !aHost.Discover(aTimeoutMs)) {
        out.mFailure = "the fake printer was not discovered";
        return out;
    }
    zoRef<UPnPPrinterJob> job = aHost.Printer()->NewJob(aHost.Module());
    zoError added = job->AddImage(zoCString(aJpegPath.c_str()));
    if (added.IsError()) {
        out.mFailure = "AddImage failed with " + std::to_string(added.GetErrorCode()) + " " +
                       added.GetErrorStr().c_str();
        return out;
    }
    return PrintRoadRun(aHost, job, aTimeoutMs);
}
