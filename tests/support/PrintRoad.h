#ifndef TESTS_SUPPORT_PRINTROAD_H
#define TESTS_SUPPORT_PRINTROAD_H

// Printing photos on the fake printer of PrinterHost: a template catalogue
// for its default paper, margins with units, a fake printer that fetches
// what it is asked to print, and the whole road of one job (queued,
// fetched, events, "Printed").

#include <cstdint>
#include <string>
#include <vector>

#include "support/PrinterHost.h"
#include "zo/zo/Ref.h"

class UPnPPrinterJob;

// A fixture file under tests/fixtures/media.
std::string PrintRoadMedia(const std::string& aName);
// Whole file contents ("" when unreadable).
std::string PrintRoadRead(const std::string& aPath);

// The standard template (well-formed XHTML-print, one image tag).
extern const char* const kPrintRoadTemplate;

// Options of a PrinterHost whose catalogue holds template "27" (aPerPage
// images per page, aTemplate as its file) for the fake printer's default
// paper iso_a4_210x297mm, whose printer reports margins in millimetres,
// and that fetches every CreateURIJob into FetchDir().
FakePrinterOptions PrintRoadOptions(unsigned aPerPage = 4, const std::string& aTemplate = kPrintRoadTemplate,
                                    FakePrinterOptions aBase = FakePrinterOptions());

// What the road saw.
struct PrintRoadOutcome {
    std::string mFailure;                 // "" when every step went as expected
    int mCreateError = 1;                 // CreateURIJob's completion code
    int32_t mJobId = 0;                   // the printer's job ID
    std::string mDocumentURI;             // the job's published document
    std::string mDocumentProfile;         // its profile once fetched (PrintRoadProfile)
    long long mQueueJobMs = -1;           // how long QueueJob took
    std::string mDocumentHeaders;         // the document's GET answer head
    std::string mDocument;                // the document as the printer read it
    std::vector<std::string> mImages;     // each image as the printer read it
    std::vector<std::string> mStates;     // job states of the JobChanged notifications
};

// The DLNA profile the printer push module publishes a URI with ("" for
// none, "?" for a URI it does not hold).
std::string PrintRoadProfile(PrinterHost& aHost, const std::string& aURI);

// Queues aJob (its images added already) on the host's discovered printer,
// waits for CreateURIJob's completion and for the fake printer's fetching,
// then sends JobIdList and JobEndState ("successful") events and waits for
// the job to reach "Printed".
PrintRoadOutcome PrintRoadRun(PrinterHost& aHost, const zoRef<UPnPPrinterJob>& aJob, int aTimeoutMs = 10000);

// The whole road for one local JPEG: discovers the printer, makes a job,
// adds the file and runs PrintRoadRun. The host must be made with
// PrintRoadOptions().
PrintRoadOutcome PrintRoadOneJpeg(PrinterHost& aHost, const std::string& aJpegPath, int aTimeoutMs = 10000);

#endif
