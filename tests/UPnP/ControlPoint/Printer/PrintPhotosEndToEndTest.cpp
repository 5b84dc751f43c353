// Printing photos end to end on the fake printer: the printer receives
// CreateURIJob, fetches the document and every image over HTTP from the
// printer push module, and its events bring the job to "Printed".
#include "UPnP/ControlPoint/Printer/PrinterControlPointModule.h"

#include "UPnP/ControlPoint/Printer/Printer.h"
#include "platform/zo/zoFileCacheManager.h"
#include "support/PrintRoad.h"
#include "support/PrinterHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>

namespace {

// The shell's "command -v" returns 0 only when it finds the program, and its output is discarded.
// A shell that cannot be run also counts as not installed, because system then returns something
// other than 0.
bool HaveXmllint()
{
    return system("command -v xmllint >/dev/null 2>&1") == 0;
}

TEST(PrintPhotosEndToEndTest, ThreeLocalJpegsAndANetworkImage)
{
    FakePrinterOptions options = PrintRoadOptions(4);
    // The job ID and the served photo have to be in the options before the host is built from
    // them. The ID is given as text and comes back below as the number 5.
    options.mCreateURIJobId = "5";
    options.mServedFiles.push_back({"/photos/net.jpg", PrintRoadMedia("jpeg_160x160.jpg")});
    PrinterHost host(options);
    ASSERT_TRUE(host.Ok()) << host.Error();
    ASSERT_TRUE(host.Discover());

    zoRef<UPnPPrinterJob> job = host.Printer()->NewJob(host.Module());
    // Two images on a page and four images in the job give the two page elements counted below.
    job->SetImagePerPage(2);
    const std::vector<std::string> files = {PrintRoadMedia("jpeg_640x480.jpg"), PrintRoadMedia("jpeg_1024x768.jpg"),
                                            PrintRoadMedia("jpeg_161x100.jpg")};
    // The order of adding fixes the order of out.mImages: the local files take indexes 0 to 2 and
    // the network image index 3.
    for (const std::string& file : files)
        ASSERT_FALSE(job->AddImage(zoCString(file.c_str())).IsError()) << file;
    // The fake printer also serves this photo, so the address can be asked for only once the host
    // is running.
    const std::string network = host.Device().Url("/photos/net.jpg");
    ASSERT_FALSE(job->AddImage(zoCString(network.c_str()), zoCString("http-get:*:image/jpeg:*"), zoCString("Net"))
                     .IsError());

    PrintRoadOutcome out = PrintRoadRun(host, job);
    // The checks below read what the run collected, so a failed run stops here and shows its own
    // message.
    ASSERT_EQ("", out.mFailure);
    EXPECT_EQ(0, out.mCreateError);
    EXPECT_EQ(5, out.mJobId);

    // The document: published as XHTML_PT (4 images per page in its name),
    // and served with that profile's features.
    EXPECT_NE(std::string::npos, out.mDocumentHeaders.find("HTTP 200")) << out.mDocumentHeaders;
    EXPECT_NE(std::string::npos, out.mDocumentHeaders.find("Content-Type: application/vnd.pwg-xhtml-print+xml"));
    EXPECT_EQ("XHTML_PT", out.mDocumentProfile);
    std::smatch features;
    // The match keeps iterators into out.mDocumentHeaders, so that string must stay unchanged
    // while features is read. The capture stops at the line end, and icase is needed because HTTP
    // header names have no fixed case.
    ASSERT_TRUE(std::regex_search(out.mDocumentHeaders, features,
                                  std::regex("contentFeatures\\.dlna\\.org: ([^\\r\\n]*)", std::regex::icase)))
        << out.mDocumentHeaders;
    EXPECT_NE(std::string::npos, features[1].str().find("DLNA.ORG_PN=XHTML_PT")) << features[1];
    EXPECT_TRUE(std::regex_search(out.mDocumentHeaders,
                                  std::regex("transferMode\\.dlna\\.org: Interactive\r?\n", std::regex::icase)))
        << out.mDocumentHeaders;
    const std::vector<std::string> creates = host.Requests("POST /ctl/PrintEnhanced");
    // Must come before back(), which is undefined on an empty vector.
    ASSERT_FALSE(creates.empty());
    EXPECT_NE(std::string::npos, creates.back().find(std::string("<SourceURI>") + job->GetURI().c_str()));
    EXPECT_TRUE(std::regex_search(std::string(job->GetURI().c_str()),
                                  std::regex("^http://127\\.0\\.0\\.1:[0-9]+/_pc.*\\.xhtml$")))
        << job->GetURI().c_str();
    // The optional group matches both "page" and "page_last", so the last page is counted along
    // with the others.
    const std::regex page("class=\"page(_last)?\"");
    EXPECT_EQ(2, std::distance(std::sregex_iterator(out.mDocument.begin(), out.mDocument.end(), page),
                               std::sregex_iterator()));

    // Every image, byte for byte.
    ASSERT_EQ(4u, out.mImages.size());
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(PrintRoadRead(files[i]), out.mImages[i]) << files[i];
    EXPECT_EQ(PrintRoadRead(PrintRoadMedia("jpeg_160x160.jpg")), out.mImages[3]);

    // Queuing at registration, again when the printer's job ID came, then
    // Printed.
    EXPECT_EQ((std::vector<std::string>{"Queuing", "Queuing", "Printed"}), out.mStates);
    EXPECT_EQ(kUPnPPrinterJob_Printed, job->GetState());
    EXPECT_EQ(0u, host.Printer()->GetJobCount());
    // Printed: the document has left the print-file cache.
    EXPECT_EQ(0u, host.Module()->GetFileCache()->GetFileCount());

    // Stands last because GTEST_SKIP leaves the test: without xmllint, all the checks above have
    // still run.
    if (!HaveXmllint())
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    EXPECT_EQ(0, system(("xmllint --noout '" + host.FetchDir() + "/document.xhtml'").c_str()));
}

// With a single image the only page is also the last one, hence "page_last", and the profile is
// XHTML_Baseline where the four-image job had XHTML_PT.
TEST(PrintPhotosEndToEndTest, OneJpegRoad)
{
    PrinterHost host(PrintRoadOptions(1));
    PrintRoadOutcome out = PrintRoadOneJpeg(host, PrintRoadMedia("jpeg_640x480.jpg"));
    ASSERT_EQ("", out.mFailure);
    EXPECT_EQ(17, out.mJobId);
    ASSERT_EQ(1u, out.mImages.size());
    EXPECT_EQ(PrintRoadRead(PrintRoadMedia("jpeg_640x480.jpg")), out.mImages[0]);
    EXPECT_EQ("XHTML_Baseline", out.mDocumentProfile);
    EXPECT_NE(std::string::npos, out.mDocument.find("class=\"page_last\""));
    EXPECT_EQ("Printed", out.mStates.back());
}

// At the default cache limit of 100 KB, documents of about 6 KB keep
// printing: each leaves the cache when its job is printed.
TEST(PrintPhotosEndToEndTest, TwoHundredJobsAtTheDefaultCacheLimit)
{
    std::string text = kPrintRoadTemplate;
    // Pads the template to exactly 6,144 bytes: the comment marks, spaces and line break take the
    // 10 bytes subtracted. A template of 1,000 bytes gets 5,134 letters. The template must be
    // shorter than 6,134 bytes, or the unsigned subtraction wraps.
    text.insert(text.find("<html"), "<!-- " + std::string(6 * 1024 - text.size() - 10, 'p') + " -->\n");
    PrinterHost host(PrintRoadOptions(1, text));
    ASSERT_TRUE(host.Ok()) << host.Error();
    ASSERT_TRUE(host.Discover());
    // 102,400 bytes hold at most 16 documents of 6,144 bytes, so 200 jobs can pass only if printed
    // documents leave the cache.
    ASSERT_EQ(100u * 1024, host.Module()->GetFileCache()->GetMaxBytes());
    const std::string jpeg = PrintRoadMedia("jpeg_160x160.jpg");
    long long slowest = 0;
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        zoRef<UPnPPrinterJob> job = host.Printer()->NewJob(host.Module());
        ASSERT_FALSE(job->AddImage(zoCString(jpeg.c_str())).IsError());
        PrintRoadOutcome out = PrintRoadRun(host, job);
        ASSERT_EQ("", out.mFailure);
        // Proves that the padding reached the served document; with a smaller one the cache limit
        // would hardly be tested.
        ASSERT_GE(out.mDocument.size(), 6u * 1024);
        ASSERT_EQ(PrintRoadRead(jpeg), out.mImages.at(0));
        slowest = std::max(slowest, out.mQueueJobMs);
        ASSERT_LT(out.mQueueJobMs, 1000);
        ASSERT_LE(host.Module()->GetFileCache()->GetFileCount(), 1u);
    }
    // Goes into the test report, so a slowdown can be seen while each job still stays below the
    // 1,000 ms bound.
    RecordProperty("SlowestQueueJobMs", std::to_string(slowest));
    EXPECT_LE(host.Module()->GetDocumentCount(), 1u);
}

} // namespace
