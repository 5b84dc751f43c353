// Printing photos on the fake printer: images of a job, the XHTML-print
// document that QueueJob writes into the print-file cache, the module's
// configuration, cache and refusal.
#include "UPnP/ControlPoint/Printer/PrinterControlPointModule.h"

#include "UPnP/ControlPoint/Printer/Printer.h"
#include "UPnP/ControlPoint/Printer/PrinterPushControllerModule.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/UPnPUtil/UPnPDIDL.h"
#include "platform/zo/zoFileCacheManager.h"
#include "platform/zo/zoPackedData.h"
#include "support/PrintRoad.h"
#include "support/PrinterHost.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kJpeg = "jpeg_640x480.jpg";

// Names of the files in a directory, sorted.
std::vector<std::string> Files(const std::string& aDir)
{
    // A directory that cannot be opened gives an empty list, the same as one without files, so an
    // expectation of emptiness also holds when the directory is absent.
    std::vector<std::string> names;
    if (DIR* dir = opendir(aDir.c_str())) {
        // Names beginning with a dot are skipped, which drops the "." and ".." entries along with
        // hidden files.
        while (struct dirent* e = readdir(dir))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(dir);
    }
    // readdir promises no order, so sorting makes indexing such as files[0] repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// Fixture around one PrinterHost. Nothing is started in a SetUp, because tests need different
// options: each one calls Start, or builds its host itself, before using the other helpers, which
// dereference mHost without a check.
class PrinterPrintingTest : public ::testing::Test {
protected:
    // Builds the host and waits for the printer to be discovered. A failed ASSERT returns from
    // this helper alone, so the calling test carries on unless it looks at HasFatalFailure.
    void Start(const FakePrinterOptions& anOptions = PrintRoadOptions())
    {
        mHost.reset(new PrinterHost(anOptions));
        ASSERT_TRUE(mHost->Ok()) << mHost->Error();
        ASSERT_TRUE(mHost->Discover());
    }
    // The printer must still be present, since its pointer is dereferenced here. Tests that need a
    // job of a removed printer therefore create it before the removal.
    zoRef<UPnPPrinterJob> NewJob() { return mHost->Printer()->NewJob(mHost->Module()); }
    // Returns a copy of the path, so a caller that stores it can still inspect the directory after
    // the host is destroyed.
    std::string CacheDir() { return mHost->Module()->GetFileCache()->GetDirectory().c_str(); }
    // Queues the job and waits for its command's completion; its error.
    int Queue(const zoRef<UPnPPrinterJob>& aJob)
    {
        // QueueJob hands back a command even when the job fails, and its mUniqueID is what ties
        // the later completion to this call.
        CmdPrinterCreateURIJob* command = mHost->Module()->QueueJob(aJob);
        const PrinterSeen* seen = mHost->WaitFor(command->mUniqueID);
        // If no completion was seen the result is 1, which is neither success (0) nor one of the
        // negative error codes the tests compare with.
        return seen != nullptr ? seen->mError : 1;
    }
    // The only document in the cache.
    std::string Document()
    {
        // EXPECT does not stop the function, so an empty cache has to be handled below; it yields
        // an empty string next to the recorded failure.
        std::vector<std::string> files = Files(CacheDir());
        EXPECT_EQ(1u, files.size());
        return files.empty() ? "" : PrintRoadRead(CacheDir() + "/" + files[0]);
    }
    void AddNetworkImages(const zoRef<UPnPPrinterJob>& aJob, unsigned aCount)
    {
        // The URIs are numbered from zero, p0.jpg, p1.jpg and so on, so that images can be told
        // apart in the markup. With a count of 0 the job is left without images.
        for (unsigned i = 0; i < aCount; ++i)
            ASSERT_FALSE(aJob->AddImage(zoCString(("http://10.0.0.1/p" + std::to_string(i) + ".jpg").c_str()),
                                        zoCString("http-get:*:image/jpeg:*"), zoCString())
                             .IsError());
    }

    // Null until a host is built. Resetting it destroys the module, which also empties the cache
    // directory.
    std::unique_ptr<PrinterHost> mHost;
};

// ---- images

TEST_F(PrinterPrintingTest, LocalImagesArePublishedOrRefused)
{
    // The printer is limited to JPEG here, so that a perfectly readable PNG is refused for its
    // type alone.
    FakePrinterOptions options = PrintRoadOptions();
    options.mVariables.push_back(
        {"XHTMLImageSupported", "<allowedValueList><allowedValue>image/jpeg</allowedValue></allowedValueList>"});
    Start(options);
    zoRef<UPnPPrinterJob> job = NewJob();

    zoError png = job->AddImage(zoCString(PrintRoadMedia("png_161x161.png").c_str()));
    EXPECT_EQ(-24, png.GetErrorCode());
    EXPECT_STREQ("File of mime type 'image/png' is not supported by the printer", png.GetErrorStr().c_str());

    // A path that does not exist has its own code, -19, and leaves the error text empty, unlike
    // the two -24 refusals around it.
    zoError missing = job->AddImage(zoCString("/nonexistent/photo.jpg"));
    EXPECT_EQ(-19, missing.GetErrorCode());
    EXPECT_STREQ("", missing.GetErrorStr().c_str());

    // The file exists and can be read, but its 64 identical bytes are no media format, which
    // separates a parse failure from a missing file.
    ScratchDir scratch;
    zoError garbage = job->AddImage(zoCString(scratch.Write("noise.bin", std::string(64, '\x01')).c_str()));
    EXPECT_EQ(-24, garbage.GetErrorCode());
    EXPECT_STREQ("Unable to parse the file", garbage.GetErrorStr().c_str());
    // The three refusals must leave the job untouched, so the image accepted next gets index 0.
    EXPECT_EQ(0u, job->GetImageCount());

    ASSERT_FALSE(job->AddImage(zoCString(PrintRoadMedia(kJpeg).c_str())).IsError());
    ASSERT_EQ(1u, job->GetImageCount());
    // The title of a local file is its name without directory and extension. Its URI is an HTTP
    // one on the loopback address, still carrying the .jpg extension, because the printer fetches
    // over HTTP and not by path.
    EXPECT_STREQ("jpeg_640x480", job->GetImageTitle(0).c_str());
    const std::string uri = job->GetImageURI(0).c_str();
    EXPECT_EQ(0u, uri.find("http://127.0.0.1:")) << uri;
    EXPECT_NE(std::string::npos, uri.find(".jpg")) << uri;
}

// Fills the push module's table and marks all its entries as used, so that publishing one more
// image has to fail without changing the job.
TEST_F(PrinterPrintingTest, AnImageThePushModuleCannotPublishGives18)
{
    Start();
    UPnPPrinterPushControllerModule* push = mHost->Module()->GetPrinterPushControllerModule();
    ASSERT_NE(nullptr, push);
    zoRef<UPnPPrinterJob> job = NewJob();
    ASSERT_FALSE(job->AddImage(zoCString(PrintRoadMedia(kJpeg).c_str())).IsError());
    // Every entry of the table in use: nothing can be evicted.
    ScratchDir scratch;
    // Starts from the current count because the job's first image already takes up an entry; each
    // added file has its own name so that it needs an entry of its own.
    for (unsigned i = push->GetURICount(); i < push->GetMaxURIs(); ++i)
        ASSERT_FALSE(push->GetURI(zoCString("127.0.0.1"), 0x0100007f,
                                  zoCString(scratch.Write("f" + std::to_string(i) + ".jpg",
                                                          PrintRoadRead(PrintRoadMedia(kJpeg)))
                                                .c_str()))
                         .IsEmpty());
    // The table stays locked while its entries are walked by index, and is unlocked before
    // AddImage needs it again.
    push->LockTable();
    for (unsigned i = 0; i < push->GetMaxURIs(); ++i)
        push->GetURI((unsigned long)i, true);
    push->UnlockTable();
    // Even the file that was published for this job a moment ago gets no URI now, and the count
    // stays at 1.
    zoError full = job->AddImage(zoCString(PrintRoadMedia(kJpeg).c_str()));
    EXPECT_EQ(-18, full.GetErrorCode());
    EXPECT_STREQ("Push controller failed generating an URI", full.GetErrorStr().c_str());
    EXPECT_EQ(1u, job->GetImageCount());
}

TEST_F(PrinterPrintingTest, NetworkImages)
{
    // The default options accept JPEG and PNG but not GIF. Network images are judged by the MIME
    // type in the protocol info passed with them.
    Start();
    zoRef<UPnPPrinterJob> job = NewJob();
    EXPECT_FALSE(job->AddImage(zoCString("http://10.0.0.1/a.jpg"), zoCString("http-get:*:image/jpeg:*"),
                               zoCString())
                     .IsError());
    // With an empty title the URI itself serves as the title; the second image shows that a given
    // title is kept.
    EXPECT_STREQ("http://10.0.0.1/a.jpg", job->GetImageTitle(0).c_str());
    EXPECT_FALSE(job->AddImage(zoCString("http://10.0.0.1/b.png"), zoCString("http-get:*:image/png:*"),
                               zoCString("Beach"))
                     .IsError());
    EXPECT_STREQ("Beach", job->GetImageTitle(1).c_str());
    zoError gif = job->AddImage(zoCString("http://10.0.0.1/c.gif"), zoCString("http-get:*:image/gif:*"), zoCString());
    EXPECT_EQ(-24, gif.GetErrorCode());
    EXPECT_STREQ("File of mime type 'image/gif' is not supported by the printer", gif.GetErrorStr().c_str());
    EXPECT_EQ(2u, job->GetImageCount());
}

// A resource list of (URI, protocolInfo) pairs.
CDSResourceInfo* Resources(const std::vector<std::pair<std::string, std::string>>& aResources)
{
    // Each pair becomes one entry with two values, and an empty list gives a resource object
    // without entries. The caller owns the returned object.
    zoPackedData_t* data = zoPackedData_New();
    for (const auto& r : aResources) {
        uint32_t e = zoPackedData_AddNewEntry(data);
        // The size includes the terminating zero, hence the + 1 on both values.
        zoPackedData_AddData(data, e, kUPnPDIDL_Res_URI, r.first.c_str(), (uint32_t)r.first.size() + 1);
        zoPackedData_AddData(data, e, kUPnPDIDL_Res_ProtocolInfo, r.second.c_str(), (uint32_t)r.second.size() + 1);
    }
    return new CDSResourceInfo(data, nullptr);
}

TEST_F(PrinterPrintingTest, MediaServerItems)
{
    // The engine keeps the allowed values last first.
    FakePrinterOptions options = PrintRoadOptions();
    // PNG is written first and JPEG second, so the engine's list comes out as JPEG, PNG. The sink
    // protocols below follow that list order, not the order in this text.
    options.mVariables.push_back({"XHTMLImageSupported", "<allowedValueList><allowedValue>image/png</allowedValue>"
                                                         "<allowedValue>image/jpeg</allowedValue></allowedValueList>"});
    Start(options);
    zoRef<UPnPPrinterJob> job = NewJob();
    const UPnPListVariable* formats = job->GetPrinterCapabilities().mXHTMLImageFormats;
    ASSERT_EQ(2u, formats->GetList().GetCount());
    ASSERT_STREQ("image/jpeg", formats->GetList().Get(0).c_str());
    EXPECT_STREQ("http-get:*:image/jpeg,http-get:*:image/png", job->GetSinkProtocols().c_str());

    CDSEntryInfo entry;
    uint32_t e = zoPackedData_AddNewEntry(entry.GetPackedData());
    // The length 8 is the seven letters of the title plus the terminating zero.
    zoPackedData_AddData(entry.GetPackedData(), e, kUPnPDIDL_Entry_Title, "Harbour", 8);
    // The unsuitable video comes first on purpose: the job must go on to the second resource
    // instead of giving up or taking the first.
    std::unique_ptr<CDSResourceInfo> fitting(Resources({{"http://10.0.0.2/v.mp4", "http-get:*:video/mp4:*"},
                                                        {"http://10.0.0.2/p.png", "http-get:*:image/png:*"}}));
    zoError added = job->AddImage(&entry, fitting.get());
    EXPECT_FALSE(added.IsError()) << added.GetErrorCode() << " " << added.GetErrorStr().c_str();
    ASSERT_EQ(1u, job->GetImageCount());
    EXPECT_STREQ("http://10.0.0.2/p.png", job->GetImageURI(0).c_str());
    EXPECT_STREQ("Harbour", job->GetImageTitle(0).c_str());

    // An item none of whose resources is in the printer's formats.
    std::unique_ptr<CDSResourceInfo> unfit(Resources({{"http://10.0.0.2/v.mp4", "http-get:*:video/mp4:*"},
                                                      {"http://10.0.0.2/p.gif", "http-get:*:image/gif:*"}}));
    zoError none = job->AddImage(&entry, unfit.get());
    EXPECT_EQ(-24, none.GetErrorCode());
    EXPECT_STREQ("Media has no resource that matches printer capability", none.GetErrorStr().c_str());
    EXPECT_EQ(1u, job->GetImageCount());
    // An item with an empty resource list is reported like one whose resources do not fit, while a
    // null resource pointer has a text of its own. All three cases share code -24 and add nothing.
    std::unique_ptr<CDSResourceInfo> empty(Resources({}));
    zoError nothing = job->AddImage(&entry, empty.get());
    EXPECT_EQ(-24, nothing.GetErrorCode());
    EXPECT_STREQ("Media has no resource that matches printer capability", nothing.GetErrorStr().c_str());
    zoError noResource = job->AddImage(&entry, nullptr);
    EXPECT_EQ(-24, noResource.GetErrorCode());
    EXPECT_STREQ("Media has no resource", noResource.GetErrorStr().c_str());

    // The job outlives its printer. Pumping until the printer is gone matters, because the removal
    // may not be visible at once; after that, the same item that was accepted above is refused
    // with -7.
    mHost->Stack().removeDevice(kFakePrinterUDN, mHost->Location().c_str());
    ASSERT_TRUE(mHost->Pump([&] { return mHost->Printer(true) == nullptr; }));
    zoError gone = job->AddImage(&entry, fitting.get());
    EXPECT_EQ(-7, gone.GetErrorCode());
    EXPECT_STREQ("Printer is no more available", gone.GetErrorStr().c_str());
    EXPECT_EQ(1u, job->GetImageCount());
}

// ---- the document

TEST_F(PrinterPrintingTest, MarkupOfFiveImagesAtTwoPerPage)
{
    // Five images at two per page give the pages 1-2, 3-4 and 5. The img number starts again at 1
    // on every page, and the final page has the class page_last even though it is only half full.
    Start();
    zoRef<UPnPPrinterJob> job = NewJob();
    job->SetImagePerPage(2);
    // The second URI contains an ampersand, which must appear as &amp; in the attribute for the
    // document to stay well-formed.
    const char* uris[] = {"http://h/1.jpg", "http://h/2.jpg?a=1&b=2", "http://h/3.jpg", "http://h/4.jpg",
                          "http://h/5.jpg"};
    for (const char* uri : uris)
        ASSERT_FALSE(job->AddImage(zoCString(uri), zoCString("http-get:*:image/jpeg:*"), zoCString()).IsError());
    // The part that follows every URI: it closes the src attribute, the image element and the
    // image's own div, so that only the URI and the position vary in the expected text.
    const std::string img = "\" class=\"img_23_0deg\" alt=\"photo\"/></div>";
    const std::string expected =
        "<div class=\"page\">"
        "<div class=\"img1\"><img src=\"http://h/1.jpg" + img +
        "<div class=\"img2\"><img src=\"http://h/2.jpg?a=1&amp;b=2" + img +
        "</div><div class=\"page\">"
        "<div class=\"img1\"><img src=\"http://h/3.jpg" + img +
        "<div class=\"img2\"><img src=\"http://h/4.jpg" + img +
        "</div><div class=\"page_last\">"
        "<div class=\"img1\"><img src=\"http://h/5.jpg" + img +
        "</div>";
    EXPECT_EQ(expected, job->GetImageMarkup().c_str());
}

TEST_F(PrinterPrintingTest, MarkupPagesTable)
{
    Start();
    // The edge cases are a last page that is exactly full and an empty job. Four images at two per
    // page give two pages and no empty third one, and zero images still give one page_last.
    const struct {
        unsigned mImages, mPerPage;
        const char* mPages; // the page classes in order
    } cases[] = {{4, 2, "page page_last"}, {1, 1, "page_last"}, {0, 1, "page_last"},
                 {3, 1, "page page page_last"}, {2, 4, "page_last"}, {4, 4, "page_last"}};
    for (const auto& c : cases) {
        // A new job for every row, so that images of earlier rows are not counted.
        zoRef<UPnPPrinterJob> job = NewJob();
        job->SetImagePerPage(c.mPerPage);
        AddNetworkImages(job, c.mImages);
        const std::string markup = job->GetImageMarkup().c_str();
        std::string pages;
        // Captures only class names beginning with "page", so the divs around single images are
        // left out.
        std::regex page("<div class=\"(page[a-z_]*)\">");
        for (auto it = std::sregex_iterator(markup.begin(), markup.end(), page); it != std::sregex_iterator(); ++it)
            pages += (pages.empty() ? "" : " ") + (*it)[1].str();
        EXPECT_EQ(c.mPages, pages) << c.mImages << " at " << c.mPerPage;
        size_t opened = 0, closed = 0;
        // Stepping one character past each hit keeps find from returning the same one again.
        // "<div" does not occur inside "</div>", so the two counts are independent.
        for (size_t at = 0; (at = markup.find("<div", at)) != std::string::npos; ++at)
            ++opened;
        for (size_t at = 0; (at = markup.find("</div>", at)) != std::string::npos; ++at)
            ++closed;
        EXPECT_EQ(opened, closed) << markup;
    }
}

TEST_F(PrinterPrintingTest, QueueJobWritesThePublishedDocument)
{
    // The template is declared for 3 images per page while the job asks for 2. The different
    // numbers show which of them ends up in the file name.
    Start(PrintRoadOptions(3, "<html>%<title>% %<imageList>% %<x>%</html>"));
    zoRef<UPnPPrinterJob> job = NewJob();
    job->SetImagePerPage(2);
    AddNetworkImages(job, 1);
    ASSERT_EQ(1u, job->GetTemplateCount());
    ASSERT_NE(nullptr, job->GetTemplate(0));
    EXPECT_STREQ("27", job->GetTemplate(0)->GetTemplateFileName().c_str());
    // An index equal to the count gives null instead of reading past the list.
    EXPECT_EQ(nullptr, job->GetTemplate(1));

    EXPECT_EQ(0, Queue(job));
    std::vector<std::string> files = Files(CacheDir());
    ASSERT_EQ(1u, files.size());
    // The name is a number, an underscore, 36 characters of lowercase hexadecimal digits and
    // dashes, and the .xhtml extension.
    EXPECT_TRUE(std::regex_match(files[0], std::regex("^[0-9]+_[0-9a-f-]{36}\\.xhtml$"))) << files[0];
    EXPECT_EQ(0u, files[0].find("3_")) << "the template's images per page, not the job's";
    // Only the imageList placeholder is replaced by markup. The other two stay in the text,
    // written back with the ending %> where the template had >%.
    EXPECT_EQ("<html>%<title%> <div class=\"page_last\"><div class=\"img1\"><img src=\"http://10.0.0.1/p0.jpg\" "
              "class=\"img_23_0deg\" alt=\"photo\"/></div></div> %<x%></html>",
              Document());
    const std::string uri = job->GetURI().c_str();
    EXPECT_EQ(0u, uri.find("http://127.0.0.1:")) << uri;
    EXPECT_NE(std::string::npos, uri.find(".xhtml")) << uri;
    // A completed CreateURIJob only means that the printer took the job: it has its id, 17, but is
    // still queuing and not printed.
    EXPECT_EQ(kUPnPPrinterJob_Queuing, job->GetState());
    EXPECT_EQ(17, job->GetJobState().mJobId);
    std::vector<std::string> actions = mHost->Actions();
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ("CreateURIJob", actions.back());
}

TEST_F(PrinterPrintingTest, QueueJobFailures)
{
    // No template for the job: the printer reports margins without units.
    FakePrinterOptions options = PrintRoadOptions();
    options.mPageMargins = "1,2,3,4";
    Start(options);
    zoRef<UPnPPrinterJob> job = NewJob();
    // The failure still arrives as the completion of a command, so a caller can wait for it in the
    // same way as for a success.
    EXPECT_EQ(-19, Queue(job));
    EXPECT_EQ(kUPnPPrinterJob_Error, job->GetState());
    EXPECT_TRUE(Files(CacheDir()).empty());
    EXPECT_EQ(0, job->GetTemplateCount());
    // The job failed before anything was sent, so no CreateURIJob may be among the actions the
    // printer received.
    for (const std::string& a : mHost->Actions())
        EXPECT_NE("CreateURIJob", a);

    // The printer is gone.
    zoRef<UPnPPrinterJob> orphan = NewJob();
    mHost->Stack().removeDevice(kFakePrinterUDN, mHost->Location().c_str());
    ASSERT_TRUE(mHost->Pump([&] { return mHost->Printer(true) == nullptr; }));
    EXPECT_EQ(-7, Queue(orphan));
    EXPECT_EQ(-7, orphan->GetError().GetErrorCode());
    EXPECT_EQ(kUPnPPrinterJob_Error, orphan->GetState());
    EXPECT_TRUE(Files(CacheDir()).empty());
}

TEST_F(PrinterPrintingTest, TheTemplateErrorTextIsKeptInTheJob)
{
    FakePrinterOptions options = PrintRoadOptions();
    options.mPageMargins = "1,2,3,4";
    Start(options);
    zoRef<UPnPPrinterJob> job = NewJob();
    // The completion is not awaited: the error is already stored in the job when QueueJob returns.
    mHost->Module()->QueueJob(job);
    EXPECT_EQ(-19, job->GetError().GetErrorCode());
    EXPECT_STREQ("Cannot open template file", job->GetError().GetErrorStr().c_str());
}

TEST_F(PrinterPrintingTest, BadTemplates)
{
    // The text is 2 MiB of plain characters, so its size is the reason for the refusal and not its
    // content.
    const std::string big(2 * 1024 * 1024, 'x');
    const struct {
        std::string mName;
        std::string mTemplate; // "" : a link to /dev/zero
        const char* mText;
    } cases[] = {{"2 MiB", big, "Template file is too large"},
                 {"device", "", "Cannot open template file"}};
    for (const auto& c : cases) {
        FakePrinterOptions options = PrintRoadOptions(4, c.mTemplate.empty() ? "-" : c.mTemplate);
        // Destroys the previous host first. The next line alone would construct the new host while
        // the old one was still alive, as reset evaluates its argument before deleting.
        mHost.reset();
        mHost.reset(new PrinterHost(options));
        if (c.mTemplate.empty()) {
            // Made a device file after the catalogue loaded: the open refuses it.
            std::string path = mHost->ConfigDir() + "/PrinterControllerTemplate/27.xhtml";
            // symlink fails when the name already exists, so the regular file has to go first.
            unlink(path.c_str());
            ASSERT_EQ(0, symlink("/dev/zero", path.c_str()));
        }
        ASSERT_TRUE(mHost->Discover()) << c.mName;
        zoRef<UPnPPrinterJob> job = NewJob();
        mHost->Module()->QueueJob(job);
        EXPECT_EQ(-19, job->GetError().GetErrorCode()) << c.mName;
        EXPECT_STREQ(c.mText, job->GetError().GetErrorStr().c_str()) << c.mName;
        EXPECT_TRUE(Files(CacheDir()).empty()) << c.mName;
    }
}

TEST_F(PrinterPrintingTest, ACacheThatRefusesEveryFile)
{
    // With a limit of 0 bytes no document can fit, which drives QueueJob through all its retries.
    FakePrinterOptions options = PrintRoadOptions();
    options.mConfig = "[PrinterController]\nCacheMaxSize=0\n";
    Start(options);
    EXPECT_EQ(0u, mHost->Module()->GetFileCache()->GetMaxBytes());
    zoRef<UPnPPrinterJob> job = NewJob();
    // Only QueueJob is timed, because it does the waiting itself before it returns: 20 waits of
    // 100 ms make at least 2000 ms. The upper bound leaves room for a slow machine but would catch
    // a doubled number of waits.
    const auto start = std::chrono::steady_clock::now();
    CmdPrinterCreateURIJob* command = mHost->Module()->QueueJob(job);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(-19, job->GetError().GetErrorCode());
    EXPECT_STREQ("Cannot create file to print in the cache", job->GetError().GetErrorStr().c_str());
    EXPECT_GE(took.count(), 2000) << "20 waits of 100 ms";
    EXPECT_LT(took.count(), 4000);
    // The command is completed with the same code that the job already holds, so somebody waiting
    // for it is not left hanging.
    const PrinterSeen* seen = mHost->WaitFor(command->mUniqueID);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(-19, seen->mError);
}

// ---- documents of ended jobs

// A template of about 6 KB (its size is padding inside a comment).
std::string SixKilobyteTemplate()
{
    // The comment marks take 5 characters in front and 5 behind, newline included; with the 10
    // subtracted, the result is exactly 6144 bytes. The base template has to be shorter than 6134
    // bytes for this to work.
    std::string text = kPrintRoadTemplate;
    const std::string padding = "<!-- " + std::string(6 * 1024 - text.size() - 10, 'p') + " -->\n";
    // Inserted right before the html element, so that whatever precedes it in the template stays
    // at the very beginning.
    return text.insert(text.find("<html"), padding);
}

// Each way a job's document stops being needed takes it out of the cache
// and the push module's table.
TEST_F(PrinterPrintingTest, ADocumentLeavesWhenItsJobEnds)
{
    enum { kEndState, kAbortState, kRefused, kPrinterRemoved, kDeleted, kQueuedAgain };
    // One way of ending a job. mText is the event's value and is used only by the two event kinds;
    // mState is not compared for the deleted job, as no reference to it is left.
    struct Case {
        const char* mName;
        int mHow;
        const char* mText;
        int mState; // of the job afterwards
    };
    // The 17 in the event texts is the id that the printer gave the job. Among the end states,
    // success gives Printed, "canceled" gives Canceled and another failure gives Error. The last
    // three rows stay in Queuing, because the document goes away without the job's state changing.
    const Case cases[] = {
        {"printed", kEndState, "17,n,u,1,successful", kUPnPPrinterJob_Printed},
        {"canceled", kEndState, "17,n,u,0,canceled", kUPnPPrinterJob_Canceled},
        {"ended otherwise", kEndState, "17,n,u,0,failed", kUPnPPrinterJob_Error},
        {"aborted", kAbortState, "17,n,u,0,aborted", kUPnPPrinterJob_Error},
        {"refused by the printer", kRefused, "", kUPnPPrinterJob_Error},
        {"printer removed", kPrinterRemoved, "", kUPnPPrinterJob_Queuing},
        {"deleted by the host", kDeleted, "", kUPnPPrinterJob_Queuing},
        {"queued again", kQueuedAgain, "", kUPnPPrinterJob_Queuing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        FakePrinterOptions options = PrintRoadOptions();
        options.mFetch = false;
        Start(options);
        // A failed ASSERT inside Start does not end this test, and the rest of the loop would then
        // use a host that did not start.
        if (HasFatalFailure())
            return;
        UPnPPrinterControlPointModule* module = mHost->Module();
        zoRef<UPnPPrinterJob> job = NewJob();
        AddNetworkImages(job, 1);
        ASSERT_EQ(0, Queue(job));
        const std::string uri = job->GetURI().c_str();
        ASSERT_EQ(1u, Files(CacheDir()).size());
        // "?" is the answer for a URI that the push module does not know. Checking that the
        // document is known now gives the same check after the job's end its meaning.
        ASSERT_NE("?", PrintRoadProfile(*mHost, uri));
        ASSERT_EQ(1u, module->GetDocumentCount());
        if (c.mHow == kEndState || c.mHow == kAbortState) {
            // The event is sent only after the subscription has completed, as the job learns of
            // its end through it.
            UPnPCommand* subscribe = mHost->Printer()->SubscribeToEvents();
            ASSERT_NE(nullptr, mHost->WaitFor(subscribe->mUniqueID));
            ASSERT_EQ(200, mHost->Notify({{c.mHow == kEndState ? "JobEndState" : "JobAbortState", c.mText}}));
            ASSERT_TRUE(mHost->Pump([&] { return job->GetState() == c.mState; }));
        } else if (c.mHow == kRefused) {
            // Reports the refusal directly to the job, with an error code in place of a printer's
            // answer.
            job->SetQueued(760, -1);
        } else if (c.mHow == kPrinterRemoved) {
            mHost->Stack().removeDevice(kFakePrinterUDN, mHost->Location().c_str());
            ASSERT_TRUE(mHost->Pump([&] { return mHost->Printer(true) == nullptr; }));
        } else if (c.mHow == kDeleted) {
            // Dropping the test's own reference as well makes sure that it does not keep the job
            // alive.
            mHost->Printer()->UnregisterJob(job);
            job = zoRef<UPnPPrinterJob>();
        } else {
            // The second run publishes a new document under a new URI, and the first one must be
            // gone: one document remains, not two.
            ASSERT_EQ(0, Queue(job));
            EXPECT_NE(uri, job->GetURI().c_str());
            EXPECT_EQ(1u, module->GetDocumentCount());
        }
        if (!job.IsNull()) {
            EXPECT_EQ(c.mState, job->GetState());
        }
        // The files on disk, the cache's own count and the push table are checked separately,
        // since a document could leave one of them and remain in another.
        EXPECT_EQ(c.mHow == kQueuedAgain ? 1u : 0u, Files(CacheDir()).size());
        EXPECT_EQ(c.mHow == kQueuedAgain ? 1u : 0u, module->GetFileCache()->GetFileCount());
        EXPECT_EQ("?", PrintRoadProfile(*mHost, uri));
        // Ends this host before the next round constructs its own.
        mHost.reset();
    }
}

// Only the documents of live jobs fill the cache: once they alone exceed it,
// queuing fails with -19, and an ended job makes room again.
TEST_F(PrinterPrintingTest, OnlyLiveJobsFillTheCache)
{
    // Each document is about 6 KB and the limit is 12 KB, so two of them fit and a third does not.
    FakePrinterOptions options = PrintRoadOptions(1, SixKilobyteTemplate());
    options.mFetch = false;
    options.mConfig = "[PrinterController]\nCacheMaxSize=12\n";
    Start(options);
    // Holding the references keeps the first jobs alive, so their documents may not be dropped to
    // make room for the third.
    std::vector<zoRef<UPnPPrinterJob>> jobs;
    for (int i = 0; i < 3; ++i) {
        jobs.push_back(NewJob());
        AddNetworkImages(jobs.back(), 1);
    }
    EXPECT_EQ(0, Queue(jobs[0]));
    EXPECT_EQ(0, Queue(jobs[1]));
    EXPECT_EQ(-19, Queue(jobs[2]));
    EXPECT_EQ(2u, Files(CacheDir()).size());
    // Ending the first job with an error releases its document; the next job then takes that
    // place, and the number of files is two again.
    jobs[0]->SetQueued(765, -1);
    zoRef<UPnPPrinterJob> next = NewJob();
    AddNetworkImages(next, 1);
    EXPECT_EQ(0, Queue(next));
    EXPECT_EQ(2u, Files(CacheDir()).size());
}

TEST_F(PrinterPrintingTest, ADocumentThatCannotBePublishedLeavesTheCache)
{
    Start();
    UPnPPrinterPushControllerModule* push = mHost->Module()->GetPrinterPushControllerModule();
    ScratchDir scratch;
    const std::string jpeg = PrintRoadRead(PrintRoadMedia(kJpeg));
    // The table is filled and marked as used before any job exists, so the first thing that fails
    // to get an entry is the document itself.
    for (unsigned i = push->GetURICount(); i < push->GetMaxURIs(); ++i)
        ASSERT_FALSE(push->GetURI(zoCString("127.0.0.1"), 0x0100007f,
                                  zoCString(scratch.Write("f" + std::to_string(i) + ".jpg", jpeg).c_str()))
                         .IsEmpty());
    push->LockTable();
    for (unsigned i = 0; i < push->GetMaxURIs(); ++i)
        push->GetURI((unsigned long)i, true);
    push->UnlockTable();
    // The job has no images, so the failure cannot come from publishing one of them.
    zoRef<UPnPPrinterJob> job = NewJob();
    CmdPrinterCreateURIJob* command = mHost->Module()->QueueJob(job);
    EXPECT_STREQ("Push controller failed generating an URI", job->GetError().GetErrorStr().c_str());
    const PrinterSeen* seen = mHost->WaitFor(command->mUniqueID);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(-19, seen->mError);
    // The document is written before it is published. When publishing fails, both the file and the
    // cache's record of it have to be removed, or it would take up space that no job could
    // release.
    EXPECT_TRUE(Files(CacheDir()).empty());
    EXPECT_EQ(0u, mHost->Module()->GetFileCache()->GetFileCount());
}

TEST_F(PrinterPrintingTest, AHostileImageURIIsEscapedInTheDocument)
{
    Start();
    zoRef<UPnPPrinterJob> job = NewJob();
    // The quote would end the src attribute and the rest would become an element of its own. Each
    // of the four special characters must come out as an entity.
    ASSERT_FALSE(job->AddImage(zoCString("http://10.0.0.1/a.jpg\"><x a='"), zoCString("http-get:*:image/jpeg:*"),
                               zoCString())
                     .IsError());
    ASSERT_EQ(0, Queue(job));
    const std::string document = Document();
    EXPECT_NE(std::string::npos, document.find("src=\"http://10.0.0.1/a.jpg&quot;&gt;&lt;x a=&apos;\""))
        << document;
    EXPECT_EQ(std::string::npos, document.find("<x"));
    // The text checks above have run by now, so without the tool only the parser's verdict is
    // skipped.
    if (system("command -v xmllint >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    const std::string file = CacheDir() + "/" + Files(CacheDir())[0];
    // xmllint exits with 0 only if the document is well-formed; --noout keeps it from printing the
    // document.
    EXPECT_EQ(0, system(("xmllint --noout '" + file + "'").c_str()));
}

// ---- the module

TEST_F(PrinterPrintingTest, DefaultsWithoutAPrinterControllerSection)
{
    // A local host with default options, without Start and discovery, as only the module's
    // configuration is examined.
    PrinterHost host;
    ASSERT_TRUE(host.Ok());
    UPnPPrinterControlPointModule* module = host.Module();
    EXPECT_EQ(std::string(host.Stack().getConfigReadOnlyPath().c_str()) + "/PrinterControllerTemplate",
              module->GetTemplateDirectory().c_str());
    EXPECT_EQ(100u, module->GetCacheSize());
    ASSERT_NE(nullptr, module->GetFileCache());
    // The setting counts kilobytes and the cache counts bytes: 100 << 10 is 102400.
    EXPECT_EQ(100u << 10, module->GetFileCache()->GetMaxBytes());
    EXPECT_EQ(0u, module->GetTemplateCatalogue().GetPaperCount());
    ASSERT_NE(nullptr, module->GetPrinterPushControllerModule());
    EXPECT_STREQ("PrinterPush", module->GetPrinterPushControllerModule()->GetName().c_str());
    EXPECT_NE(nullptr, module->GetMediaParserManager());
}

TEST_F(PrinterPrintingTest, SettingsAndTheCacheLifetime)
{
    FakePrinterOptions options = PrintRoadOptions();
    options.mConfig = "[PrinterController]\nTemplatePath=PrinterControllerTemplate\nCacheMaxSize=7\n";
    Start(options);
    EXPECT_EQ(7u << 10, mHost->Module()->GetFileCache()->GetMaxBytes());
    // Stored before the host is reset, because CacheDir asks the module for the path.
    const std::string dir = CacheDir();
    zoRef<UPnPPrinterJob> job = NewJob();
    ASSERT_EQ(0, Queue(job));
    ASSERT_EQ(1u, Files(dir).size());
    // Left over from an earlier run: gone when the next module is made.
    mHost.reset();
    EXPECT_TRUE(Files(dir).empty()) << "the module's destruction empties the cache";
}

TEST_F(PrinterPrintingTest, ConstructionEmptiesTheCache)
{
    ScratchDir runtime;
    const char* old = getenv("XDG_RUNTIME_DIR");
    // Copied into a string, since the pointer from getenv may become invalid with the setenv that
    // follows.
    const std::string saved = old != nullptr ? old : "";
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    // Uses the module's cache name to learn which directory the module will use, so that a stale
    // file can be placed there in advance.
    std::unique_ptr<zoFileCacheManager> earlier(
        zoFileCacheManager::New(1000, zoCString(), zoCString("PrinterController"), zoCString()));
    ASSERT_TRUE(earlier);
    const std::string dir = earlier->GetDirectory().c_str();
    // Write takes a name relative to the scratch directory, so that prefix and its slash are cut
    // off the cache path.
    runtime.Write(dir.substr(runtime.Path().size() + 1) + "/4_old.xhtml", "<html/>");
    {
        TestConfigFolder config;
        UPnPStack stack(zoCString("Stack.ini"));
        new UPnPPrinterControlPointModule(&stack, zoCString("tv"), nullptr, nullptr, zoCString("Stack.ini"));
        // Checked while the stack still exists, so it is the construction that emptied the
        // directory and not a later destruction.
        EXPECT_TRUE(Files(dir).empty());
    }
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST_F(PrinterPrintingTest, ARefusedSecondModuleLeavesTheFirstOnesFilesAlone)
{
    Start();
    zoRef<UPnPPrinterJob> job = NewJob();
    ASSERT_EQ(0, Queue(job));
    const std::string dir = CacheDir();
    ASSERT_EQ(1u, Files(dir).size());
    // A second module on the same stack is refused and gets neither a push module nor a cache. The
    // refusal has to come before the emptying that construction normally does, or the first
    // module's published document would be lost.
    auto* second = new UPnPPrinterControlPointModule(&mHost->Stack(), zoCString("tv"), nullptr, nullptr,
                                                     zoCString("Stack.ini"));
    EXPECT_EQ(nullptr, second->GetPrinterPushControllerModule());
    EXPECT_EQ(nullptr, second->GetFileCache());
    EXPECT_EQ(1u, Files(dir).size());
    EXPECT_EQ(0, Queue(NewJob())) << "the first module still prints";
}

} // namespace
