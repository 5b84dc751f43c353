/*
 * Tests a download item in two ways: what it derives from URL, title and protocol info (file name,
 * resumability, percentage), and how it moves through its states during real transfers. The naming
 * tests build items directly and start none of them. The transfer tests create them through a host
 * and fetch a known body from a scripted HTTP peer, then compare the file on disk with the source.
 * The end of a transfer reaches the host as a state notice while it is pumped, so tests start the
 * item, pump, and then read state, error and file.
 */
#include "UPnP/ControlPoint/MediaServer/DownloadControllerItem.h"

#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "UPnP/ControlPoint/MediaServer/CmdDownloadURL.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "platform/zo/zoPathName.h"
#include "platform/zoMediaParser/zoMediaParserManager.h"
#include "support/DownloadHost.h"
#include "support/HttpPeer.h"
#include "support/ScratchDir.h"

namespace {

typedef UPnPDownloadState S;

zoPathName Dir(const std::string& aPath)
{
    zoPathName path;
    path.MakeDirPath(aPath.c_str());
    return path;
}

// Builds an item with a null first argument and an unknown size of 0, which is enough for names
// and flags as long as the item isn't started. Without a manager the extension has to come from
// the protocol info's profile name or the URL.
zoRef<UPnPDownloadControllerItem> MakeItem(const std::string& aDir, const std::string& aURL, const std::string& aTitle,
                                           const std::string& aProtocolInfo, zoMediaParserManager* aManager = nullptr)
{
    return new UPnPDownloadControllerItem(nullptr, aManager, aURL.c_str(), 0, Dir(aDir), aTitle.c_str(),
                                          aProtocolInfo.c_str());
}

bool Exists(const std::string& aPath)
{
    struct stat info;
    // lstat doesn't follow links, so a dangling symbolic link also counts as existing.
    return lstat(aPath.c_str(), &info) == 0;
}

// Bytes that differ from one position to the next.
std::string Source(size_t aLength)
{
    std::string data(aLength, '\0');
    uint32_t x = 12345;
    for (size_t i = 0; i < aLength; ++i) {
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on every
        // run and platform.
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the lowest bits of such a generator repeat after a few
        // steps. With varied bytes, a block written at the wrong offset shows up in a comparison.
        data[i] = (char)(x >> 16);
    }
    return data;
}

TEST(DownloadControllerItemNames, FileNameAndExtensionTable)
{
    ScratchDir dir;
    zoMediaParserManager manager;
    const std::string mp3 = "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3";
    const std::string png = "http-get:*:image/png:*";
    // Each row gives the name with and without a media parser manager. For "a/b:c" with plain
    // audio/mpeg the manager supplies .mp3, and without it the name falls back to .dat; a DLNA
    // profile name such as MP3 is enough in both columns. An empty title takes the last part of
    // the URL path, or "Download" when the path ends in a slash.
    struct Case {
        const char* url;
        const char* title;
        std::string protocolInfo;
        const char* withManager;
        const char* withoutManager;
    } cases[] = {
        {"http://h/x/1.bin", "My Song", mp3, "My Song.mp3", "My Song.mp3"},
        {"http://h/x/1.bin", "My Song.MP3", mp3, "My Song.mp3", "My Song.mp3"},
        {"http://h/x/1.bin", "report.txt", "http-get:*:image/png:DLNA.ORG_PN=PNG_LRG", "report.txt.png",
         "report.txt.png"},
        {"http://h/x/1.bin", "a/b:c", "http-get:*:audio/mpeg:*", "a%2Fb%3Ac.mp3", "a%2Fb%3Ac.dat"},
        {"http://h/x/1.bin", "../../etc/passwd", "", "..%2F..%2Fetc%2Fpasswd.dat", "..%2F..%2Fetc%2Fpasswd.dat"},
        {"http://h/x/1.bin", "100% <\"x\">?*|~", "", "100%25 %3C%22x%22%3E%3F%2A%7C%7E.dat",
         "100%25 %3C%22x%22%3E%3F%2A%7C%7E.dat"},
        {"http://h/x/1.bin", "Caf\xC3\xA9", "", "Caf\xC3\xA9.dat", "Caf\xC3\xA9.dat"},
        {"http://h/x/1.bin", "dat", "", "dat.dat", "dat.dat"},
        {"http://h/dir/", "", "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_SM", "Download.jpg", "Download.jpg"},
        {"http://h/dir/", "", png, "Download.png", "Download.dat"},
        {"http://h/dir/", "", "", "Download.dat", "Download.dat"},
        {"http://h/x/track.flac", "", mp3, "track.mp3", "track.mp3"},
        {"http://h/x/track", "", "", "track.dat", "track.dat"},
        {"http://h/x/track", "", png, "track.png", "track.dat"},
        {"http://h/x/track.flac", "", png, "track.flac", "track.flac"},
        {"http://h/x/a%20b.mp3?x=1", "", "", "a%2520b.mp3", "a%2520b.mp3"},
    };
    for (const Case& c : cases) {
        for (int withManager = 0; withManager < 2; ++withManager) {
            SCOPED_TRACE(std::string(c.url) + " '" + c.title + "' " + c.protocolInfo + (withManager ? " manager" : ""));
            // The item is released at the end of each pass and no file is made, so rows that yield
            // the same name don't push one another to a numbered one.
            zoRef<UPnPDownloadControllerItem> item =
                MakeItem(dir.Path(), c.url, c.title, c.protocolInfo, withManager ? &manager : nullptr);
            EXPECT_EQ(withManager ? c.withManager : c.withoutManager, std::string(item->GetFileName().c_str()));
            EXPECT_EQ(dir.File(item->GetFileName().c_str()), std::string(item->GetFilePathAsCString().c_str()));
            EXPECT_EQ(S::kReady, item->GetState());
            EXPECT_EQ(0, item->GetError());
        }
    }
}

TEST(DownloadControllerItemNames, CollisionsTakeTheNextFreeNumber)
{
    ScratchDir dir;
    dir.Write("x.dat", "someone else's");
    // x.dat is taken on disk, so this item gets number 2. It writes nothing yet; the next item can
    // learn that number 2 is gone only from the live items.
    zoRef<UPnPDownloadControllerItem> first = MakeItem(dir.Path(), "http://h/1", "x", "");
    zoRef<UPnPDownloadControllerItem> second = MakeItem(dir.Path(), "http://h/2", "x", "");
    EXPECT_STREQ("x (2).dat", first->GetFileName().c_str());
    EXPECT_STREQ("x (3).dat", second->GetFileName().c_str()) << "another live item's target is taken";
    // Dropping the reference destroys the item and with it the claim on "x (2).dat". The second
    // item still holds number 3.
    first = 0;
    zoRef<UPnPDownloadControllerItem> third = MakeItem(dir.Path(), "http://h/3", "x", "");
    EXPECT_STREQ("x (2).dat", third->GetFileName().c_str()) << "freed when its item went";
    // A directory of that name counts as taken too.
    mkdir(dir.File("y.dat").c_str(), 0700);
    EXPECT_STREQ("y (2).dat", MakeItem(dir.Path(), "http://h/4", "y", "")->GetFileName().c_str());
}

TEST(DownloadControllerItemNames, LongTitlesAreCutToFitWithoutSplittingEscapesOrLetters)
{
    ScratchDir dir;
    // Every title exceeds 255 bytes once escaped: 300, 150 x 3 = 450, 150 x 2 = 300 and 100 x 3 =
    // 300 bytes.
    struct {
        std::string title;
        char unit; // the name is made of whole units of this many bytes
    } cases[] = {
        {std::string(300, 'a'), 1},
        {std::string(150, '/') , 3},  // "%2F" each
        {[] { std::string s; for (int i = 0; i < 150; ++i) s += "\xC3\xA9"; return s; }(), 2},
        {[] { std::string s; for (int i = 0; i < 100; ++i) s += "\xE6\x97\xA5"; return s; }(), 3},
    };
    for (const auto& c : cases) {
        zoRef<UPnPDownloadControllerItem> item = MakeItem(dir.Path(), "http://h/1", c.title, "");
        std::string name = item->GetFileName().c_str();
        SCOPED_TRACE(name);
        // 255 bytes is the usual limit for one file name on Linux. The lower bound leaves a little
        // room for rounding down to whole units, yet catches a name cut far shorter than needed.
        ASSERT_LE(name.size(), 255u);
        EXPECT_GT(name.size(), 245u);
        ASSERT_EQ(".dat", name.substr(name.size() - 4));
        // A remainder would mean that the cut fell inside an escape or a UTF-8 sequence, for
        // example after "%2" of "%2F".
        EXPECT_EQ(0u, (name.size() - 4) % c.unit);
        std::string escaped = UPnPDownloadControllerItem::EscapeFileName(c.title.c_str()).c_str();
        EXPECT_EQ(escaped.substr(0, name.size() - 4), name.substr(0, name.size() - 4)) << "a start of the name";
        // The file can be made under that name, and so can the next one.
        ASSERT_TRUE(ScratchDir::Read(dir.Write(name, "x")) == "x");
        // The first name now exists on disk, so the same title has to be cut further to make room
        // for the four bytes of " (2)" and still fit.
        zoRef<UPnPDownloadControllerItem> next = MakeItem(dir.Path(), "http://h/1", c.title, "");
        std::string second = next->GetFileName().c_str();
        EXPECT_LE(second.size(), 255u);
        EXPECT_NE(std::string::npos, second.find(" (2).dat"));
    }
}

TEST(DownloadControllerItemNames, ResumableFollowsByteSeekAndTransferModes)
{
    // The second digit of DLNA.ORG_OP states byte ranges, the first time seek, so 01 and 11 can
    // resume while 10 can't. Byte ranges aren't enough when flags are given: the rows starting
    // 0110 and 0150 differ in a single bit, the one for background transfer, and only the latter
    // is resumable.
    struct {
        const char* protocolInfo;
        bool resumable;
    } cases[] = {
        {"http-get:*:audio/mpeg:DLNA.ORG_OP=01", true}, // no flags: streaming and background
        {"http-get:*:audio/mpeg:DLNA.ORG_OP=11", true},
        {"http-get:*:audio/mpeg:DLNA.ORG_OP=00", false},
        {"http-get:*:audio/mpeg:DLNA.ORG_OP=10", false},
        {"http-get:*:audio/mpeg:DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01100000000000000000000000000000", false},
        {"http-get:*:audio/mpeg:DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01500000000000000000000000000000", true},
        {"http-get:*:video/mp4:DLNA.ORG_OP=01;DLNA.ORG_FLAGS=00900000000000000000000000000000", true},
        {"http-get:*:image/jpeg:DLNA.ORG_OP=01", true},
        {"http-get:*:audio/mpeg:*", false},
        {"", false},
        {"not a protocolInfo", false},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        zoRef<UPnPDownloadControllerItem> item = MakeItem(dir.Path(), "http://h/1", "t", c.protocolInfo);
        // CanPause tells whether the resource allows pausing at all, so it may be true while the
        // item is Ready and Pause() itself is refused.
        EXPECT_EQ(c.resumable, item->CanPause()) << c.protocolInfo;
        EXPECT_FALSE(item->CanResume()) << "nothing downloaded yet";
        EXPECT_FALSE(item->Pause()) << "not downloading";
    }
}

TEST(DownloadControllerItemNames, PercentageAndCallsRefusedWhenReady)
{
    ScratchDir dir;
    zoRef<UPnPDownloadControllerItem> item = MakeItem(dir.Path(), "http://h/1", "t", "");
    // With a size of 0, meaning unknown, there is nothing to divide by and the percentage is -1.
    // Once the size is 200, no bytes received gives 0.
    EXPECT_EQ(-1, item->GetPercentage());
    item->SetSize(200);
    EXPECT_EQ(0, item->GetPercentage());
    EXPECT_EQ(0, item->GetDownloadedSize());
    // A file that appeared at the path is not this item's: an abort keeps it.
    dir.Write(item->GetFileName().c_str(), "someone else's");
    EXPECT_TRUE(item->Abort()) << "a Ready item can be aborted";
    EXPECT_EQ("someone else's", ScratchDir::Read(item->GetFilePathAsCString().c_str()));
    EXPECT_EQ(S::kAborted, item->GetState());
    // Aborted is not aborted a second time, so this call returns false, as does a pause.
    EXPECT_FALSE(item->Abort());
    EXPECT_FALSE(item->Pause());
}

class DownloadTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 20000 bytes leave a long rest after the 6000 that most of the stalled answers send, so a
        // pause falls in the middle of the body.
        mSource = Source(20000);
        mSourcePath = mSourceDir.Write("source.bin", mSource);
    }
    // The peer has to listen before items are created, since their URLs come from it. ADD_FAILURE
    // doesn't end the test, which is why callers wrap this in ASSERT_TRUE.
    bool StartAll(const std::string& aScript)
    {
        if (!mPeer.Start(aScript)) {
            ADD_FAILURE() << mPeer.Error();
            return false;
        }
        return mHost.Stack().start();
    }
    // Builds a peer answer that sends the source file. anExtra is pasted in behind the body path,
    // so it must begin with a comma.
    std::string Whole(const std::string& anExtra = "") const
    {
        return "{\"body_path\": " + HttpPeer::Quote(mSourcePath) + anExtra + "}";
    }
    // An answer that stops after aBytes for aMs milliseconds, which gives the host time to act in
    // mid-transfer.
    std::string Stalled(int aBytes, int aMs = 600) const
    {
        return Whole(", \"stall_after\": " + std::to_string(aBytes) + ", \"stall_ms\": " + std::to_string(aMs));
    }
    // The title is left empty, so the file name follows from the URL path: /music/song.mp3 is
    // saved as song.mp3.
    zoRef<UPnPDownloadControllerItem> Create(const std::string& aPath, const std::string& aProtocolInfo,
                                             long long aSize = 0)
    {
        zoRef<UPnPDownloadControllerItem> item =
            mHost.Create(mPeer.Url(aPath), aSize, mDir.Path(), "", aProtocolInfo);
        EXPECT_FALSE(item.IsNull());
        return item;
    }
    // Data comes in blocks, so a wait for 1 byte may return with thousands. Tests therefore read
    // the exact count after Pause().
    bool WaitDownloaded(UPnPDownloadControllerItem* anItem, long long aBytes)
    {
        return mHost.Pump([&] { return anItem->GetDownloadedSize() >= aBytes; });
    }
    std::string File(UPnPDownloadControllerItem* anItem) const
    {
        return ScratchDir::Read(anItem->GetFilePathAsCString().c_str());
    }
    // Returns the Range header line of one request without its line end, such as "Range:
    // bytes=6000-", or "" if it had none. The request must have arrived already, so callers wait
    // for it before indexing.
    std::string RangeOf(size_t anIndex) const
    {
        std::string raw = mPeer.Requests()[anIndex].raw;
        size_t at = raw.find("Range: ");
        return at == std::string::npos ? "" : raw.substr(at, raw.find("\r\n", at) - at);
    }
    // No completion of a transfer command ever reaches the host.
    void ExpectNoRetrievalCompletions()
    {
        for (const DownloadHost::Completion& c : mHost.Completions())
            EXPECT_EQ(kCmdDownloadControllerItemState_ID, c.commandID);
    }

    // Members are destroyed from the bottom up: the host with its downloads goes first, then the
    // peer, and the folders they used last.
    ScratchDir mSourceDir;
    ScratchDir mDir;
    std::string mSource;
    std::string mSourcePath;
    HttpPeer mPeer;
    DownloadHost mHost;
};

TEST_F(DownloadTransferTest, WholeBodyIsDownloadedAndAnnounced)
{
    ASSERT_TRUE(StartAll("{\"default\": " + Whole() + "}"));
    zoRef<UPnPDownloadControllerItem> item = Create("/music/song.mp3", "http-get:*:audio/mpeg:*");
    EXPECT_STREQ("song.mp3", item->GetFileName().c_str());
    ASSERT_TRUE(item->Start(false));
    EXPECT_EQ(S::kDownloading, item->GetState());
    EXPECT_FALSE(item->Start(false)) << "already downloading";
    ASSERT_TRUE(mHost.WaitForNotices(item.Get(), 1));
    std::vector<DownloadHost::Completion> notices = mHost.Notices(item.Get());
    // A notice carries two errors: error is the status of the notice command itself, itemError
    // says how the download ended.
    EXPECT_EQ(0, notices[0].error);
    EXPECT_EQ(S::kDownloaded, notices[0].state);
    EXPECT_EQ(0, notices[0].itemError);
    EXPECT_EQ(mSource, File(item.Get()));
    // The item was created with an unknown size, so 20000 was learned from the answer, and the
    // percentage can reach 100.
    EXPECT_EQ(20000, item->GetSize());
    EXPECT_EQ(100, item->GetPercentage());
    ASSERT_TRUE(mPeer.WaitForRequests(1));
    EXPECT_EQ("", RangeOf(0)) << "a fresh start sends no Range";
    // A resource that allows background transfers is asked with mode 0
    // forced, which is then the background mode.
    EXPECT_NE(std::string::npos, mPeer.Requests()[0].raw.find("transferMode.dlna.org: Background\r\n"));
    EXPECT_FALSE(item->Start(false)) << "Downloaded is final";
    EXPECT_FALSE(item->Abort());
    // Time for a stray completion to come in; without it the next check would pass simply by
    // looking too early.
    mHost.Pump([] { return false; }, 100);
    ExpectNoRetrievalCompletions();
    item = 0;
    EXPECT_EQ(mSource, ScratchDir::Read(mDir.File("song.mp3"))) << "the file of a finished download stays";
}

TEST_F(DownloadTransferTest, EndsOfTransfersTable)
{
    // In the rows that fail, the end is kError with error 4 and the file stays. Expected sizes of
    // 1000 show the cap: of 20000 bytes sent, the first 1000 are stored and the transfer then ends
    // in error.
    struct Case {
        const char* name;
        std::string answer;
        long long size;
        int state;
        int error;
        bool fileRemains;
        size_t fileBytes;
    } cases[] = {
        {"not found", R"({"status": 404, "reason": "Not Found", "body": "nope"})", 0, S::kError, 4, true, 0},
        {"empty 200 without length", R"({"framing": "close", "body": ""})", 0, S::kDownloaded, 0, true, 0},
        {"body shorter than the stated length", Stalled(3000, 50), 0, S::kError, 4, true, 0},
        {"body shorter than the known size", Whole(R"(, "framing": "chunked")"), 30000, S::kError, 4, true, 20000},
        {"size known and reached", Whole(R"(, "framing": "chunked")"), 20000, S::kDownloaded, 0, true, 20000},
        // Longer than stated: nothing past the stated length reaches the disk.
        {"close-delimited body longer than the known size", Whole(R"(, "framing": "close")"), 1000, S::kError, 4,
         true, 1000},
        {"chunked body longer than the known size", Whole(R"(, "framing": "chunked")"), 1000, S::kError, 4, true,
         1000},
    };
    // The answers are listed in the order of the cases and used up one by one, so a case has to
    // make exactly one request; a second would take the next case's answer.
    std::string script = "{\"answers\": [";
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        script += std::string(i ? "," : "") + cases[i].answer;
    ASSERT_TRUE(StartAll(script + "]}"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases ask for the same path and their files stay, so later items get numbered names.
        // That is why the path is read from the item below.
        zoRef<UPnPDownloadControllerItem> item = Create("/a.bin", "", c.size);
        ASSERT_TRUE(item->Start(false));
        ASSERT_TRUE(mHost.WaitForNotices(item.Get(), 1));
        // A short extra pump, so that a second notice for the same download would be counted by
        // the check that follows.
        mHost.Pump([] { return false; }, 30);
        std::vector<DownloadHost::Completion> notices = mHost.Notices(item.Get());
        ASSERT_EQ(1u, notices.size());
        EXPECT_EQ(c.state, notices[0].state);
        EXPECT_EQ(c.error, notices[0].itemError);
        EXPECT_EQ(c.fileRemains, Exists(item->GetFilePathAsCString().c_str()));
        // A 0 in the table means that the size isn't compared, not that the file was found to be
        // empty.
        if (c.fileBytes != 0) {
            EXPECT_EQ(c.fileBytes, File(item.Get()).size());
        }
        if (c.state == S::kError) {
            EXPECT_EQ((long long)File(item.Get()).size(), item->GetDownloadedSize()) << "kept for a resume";
        }
        EXPECT_FALSE(item->Abort()) << "Error, Downloaded and Failed are not aborted";
    }
    ExpectNoRetrievalCompletions();
}

TEST_F(DownloadTransferTest, PauseThenResumeAsksForTheRestWithRange)
{
    // The first connection stalls after 6000 bytes; the one made for the resume falls to the
    // default answer, which honours ranges.
    ASSERT_TRUE(StartAll("{\"connections\": [[" + Stalled(6000) + "]], \"default\": " +
                         Whole(", \"ranges\": true") + "}"));
    zoRef<UPnPDownloadControllerItem> item = Create("/r.mp3", kResumableProtocolInfo);
    ASSERT_TRUE(item->CanPause());
    ASSERT_TRUE(item->Start(false));
    ASSERT_TRUE(WaitDownloaded(item.Get(), 1));
    ASSERT_TRUE(item->Pause());
    EXPECT_EQ(S::kPaused, item->GetState());
    EXPECT_FALSE(item->Pause());
    // Read after the pause, because bytes may still arrive until then. From here on the count and
    // the file size have to agree, as the resume appends at this offset.
    long long offset = item->GetDownloadedSize();
    ASSERT_GT(offset, 0);
    EXPECT_TRUE(item->CanResume());
    EXPECT_EQ((size_t)offset, File(item.Get()).size()) << "the partial file stays";
    ASSERT_TRUE(item->Start(true));
    // Checked before pumping: a resume keeps the count, where a fresh start sets it back to 0.
    EXPECT_EQ(offset, item->GetDownloadedSize()) << "the record starts at the bytes kept";
    ASSERT_TRUE(mHost.WaitForNotices(item.Get(), 1, 8000));
    EXPECT_EQ(S::kDownloaded, mHost.Notices(item.Get())[0].state);
    EXPECT_EQ(mSource, File(item.Get()));
    ASSERT_TRUE(mPeer.WaitForRequests(2));
    EXPECT_EQ("", RangeOf(0));
    // The range is open-ended. If the pause came at 6000, the header reads "bytes=6000-" and 14000
    // bytes are still to come.
    EXPECT_EQ("Range: bytes=" + std::to_string(offset) + "-", RangeOf(1));
    EXPECT_EQ(20000, item->GetSize());
}

TEST_F(DownloadTransferTest, ResumedBodyLongerThanItsContentRangeTotalStopsThere)
{
    // The 206 states a total of 10000 but sends the other 14000 bytes.
    ASSERT_TRUE(StartAll("{\"connections\": [[" + Stalled(6000) + "]], \"default\": " +
                         Whole(", \"ranges\": true, \"range_total\": 10000") + "}"));
    zoRef<UPnPDownloadControllerItem> item = Create("/r.mp3", kResumableProtocolInfo);
    ASSERT_TRUE(item->Start(false));
    ASSERT_TRUE(WaitDownloaded(item.Get(), 1));
    ASSERT_TRUE(item->Pause());
    long long offset = item->GetDownloadedSize();
    ASSERT_GT(offset, 0);
    // The pause must lie below the false total, or there would be nothing left to accept before
    // the limit. From 6000, another 4000 bytes may be written and the remaining 10000 may not.
    ASSERT_LT(offset, 10000);
    ASSERT_TRUE(item->Start(true));
    ASSERT_TRUE(mHost.WaitForNotices(item.Get(), 1, 5000));
    // The surplus makes this an error and not a finished download, even though the file has
    // reached the stated total.
    EXPECT_EQ(S::kError, mHost.Notices(item.Get())[0].state);
    EXPECT_EQ(4, mHost.Notices(item.Get())[0].itemError);
    EXPECT_EQ(mSource.substr(0, 10000), File(item.Get())) << "nothing past the stated total on disk";
}

TEST_F(DownloadTransferTest, AResumeAfterEveryByteCameEndsDownloaded)
{
    // Every body byte arrives, the end of the chunked body does not; the host
    // pauses then. The resume asks for nothing the file lacks: the server's
    // 416 for a range starting at its length says the file is whole.
    ASSERT_TRUE(StartAll("{\"connections\": [[" +
                         Whole(", \"framing\": \"chunked\", \"stall_after\": -5, \"stall_ms\": 3000") +
                         "]], \"default\": " + Whole(", \"ranges\": true") + "}"));
    zoRef<UPnPDownloadControllerItem> item = Create("/r.mp3", kResumableProtocolInfo);
    ASSERT_TRUE(item->Start(false));
    // The 5 bytes held back are the closing chunk, a zero and two line ends. The count thus
    // reaches 20000 while the item is still Downloading, which is what allows the pause.
    ASSERT_TRUE(WaitDownloaded(item.Get(), (long long)mSource.size()));
    ASSERT_TRUE(item->Pause());
    ASSERT_TRUE(item->Start(true));
    ASSERT_TRUE(mHost.WaitForNotices(item.Get(), 1, 8000));
    EXPECT_EQ(S::kDownloaded, mHost.Notices(item.Get())[0].state);
    EXPECT_EQ(S::kDownloaded, item->GetState());
    EXPECT_EQ(mSource, File(item.Get()));
    ASSERT_TRUE(mPeer.WaitForRequests(2));
    // The resume does go out, with "bytes=20000-", one past the last byte. The item can't know
    // beforehand that nothing is missing.
    EXPECT_EQ("Range: bytes=" + std::to_string(mSource.size()) + "-", RangeOf(1));
}

TEST_F(DownloadTransferTest, PauseThenFreshStartRemovesAndRestarts)
{
    ASSERT_TRUE(StartAll("{\"connections\": [[" + Stalled(6000) + "]], \"default\": " + Whole() + "}"));
    zoRef<UPnPDownloadControllerItem> item = Create("/r.mp3", kResumableProtocolInfo);
    ASSERT_TRUE(item->Start(false));
    ASSERT_TRUE(WaitDownloaded(item.Get(), 1));
    ASSERT_TRUE(item->Pause());
    // Start(false) on a paused item discards the partial file and the count, even though the item
    // could resume.
    ASSERT_TRUE(item->Start(false));
    EXPECT_EQ(0, item->GetDownloadedSize());
    ASSERT_TRUE(mHost.WaitForNotices(item.Get(), 1, 8000));
    EXPECT_EQ(S::kDownloaded, mHost.Notices(item.Get())[0].state);
    EXPECT_EQ(mSource, File(item.Get()));
    EXPECT_STREQ("r.mp3", item->GetFileName().c_str()) << "its own file was replaced, no new name";
    ASSERT_TRUE(mPeer.WaitForRequests(2));
    // The second request must not ask for a range, as its body is written from byte 0.
    EXPECT_EQ("", RangeOf(1));
}

TEST_F(DownloadTransferTest, ResumeAnsweredWithTheWholeBodyRewritesTheFile)
{
    ASSERT_TRUE(StartAll("{\"connections\": [[" + Stalled(6000) + "]], \"default\": " + Whole() + "}"));
    zoRef<UPnPDownloadControllerItem> item = Create("/r.mp3", kResumableProtocolInfo);
    ASSERT_TRUE(item->Start(false));
    ASSERT_TRUE(WaitDownloaded(item.Get(), 1));
    ASSERT_TRUE(item->Pause());
    // Kept for the last check: the request did ask for a range, and it was the server that ignored
    // it.
    long long offset = item->GetDownloadedSize();
    ASSERT_TRUE(item->Start(true));
    ASSERT_TRUE(mHost.WaitForNotices(item.Get(), 1, 8000));
    EXPECT_EQ(S::kDownloaded, mHost.Notices(item.Get())[0].state);
    EXPECT_EQ(mSource, File(item.Get())) << "a 200 to a ranged request is the whole body from byte 0";
    // The count starts over along with the file. Adding the new body to the kept bytes would give,
    // from a pause at 6000, 26000 instead of 20000.
    EXPECT_EQ(20000, item->GetDownloadedSize());
    ASSERT_TRUE(mPeer.WaitForRequests(2));
    EXPECT_EQ("Range: bytes=" + std::to_string(offset) + "-", RangeOf(1));
}

TEST_F(DownloadTransferTest, RangeStartingElsewhereEndsInErrorAndKeepsThePartialFile)
{
    ASSERT_TRUE(StartAll("{\"connections\": [[" + Stalled(6000) + "]], \"default\": " +
                         Whole(", \"ranges\": true, \"range_shift\": -100") + "}"));
    // The answer starts 100 bytes before the offset asked for, for instance at 5900 instead of
    // 6000. Appending it would repeat 100 bytes in the middle of the file.
    zoRef<UPnPDownloadControllerItem> item = Create("/r.mp3", kResumableProtocolInfo);
    ASSERT_TRUE(item->Start(false));
    ASSERT_TRUE(WaitDownloaded(item.Get(), 1));
    ASSERT_TRUE(item->Pause());
    std::string partial = File(item.Get());
    ASSERT_TRUE(item->Start(true));
    ASSERT_TRUE(mHost.WaitForNotices(item.Get(), 1, 8000));
    EXPECT_EQ(S::kError, mHost.Notices(item.Get())[0].state);
    EXPECT_EQ(4, mHost.Notices(item.Get())[0].itemError);
    // The partial file was saved before the resume and is compared whole, so neither an append nor
    // a truncation goes unnoticed.
    EXPECT_EQ(partial, File(item.Get())) << "left as it was";
    EXPECT_EQ(mSource.substr(0, partial.size()), partial);
}

TEST_F(DownloadTransferTest, AbortDuringAStallRemovesTheFileAndCancels)
{
    ASSERT_TRUE(StartAll("{\"default\": " + Stalled(6000, 1500) + "}"));
    zoRef<UPnPDownloadControllerItem> item = Create("/r.mp3", "");
    ASSERT_TRUE(item->Start(false));
    ASSERT_TRUE(WaitDownloaded(item.Get(), 1));
    EXPECT_FALSE(item->Pause()) << "not resumable";
    // The abort comes while the peer is stalling, and the file is gone as soon as the call
    // returns, without any pumping.
    ASSERT_TRUE(item->Abort());
    EXPECT_EQ(S::kAborted, item->GetState());
    EXPECT_FALSE(Exists(item->GetFilePathAsCString().c_str()));
    EXPECT_FALSE(item->Abort());
    // 1800 ms outlasts the stall of 1500, so a late block or end of transfer would have shown
    // itself by recreating the file or sending a notice.
    mHost.Pump([] { return false; }, 1800);
    EXPECT_TRUE(mHost.Notices(item.Get()).empty()) << "an abort is never announced";
    EXPECT_FALSE(Exists(item->GetFilePathAsCString().c_str()));
    ExpectNoRetrievalCompletions();
}

TEST_F(DownloadTransferTest, AbortOfAPausedItemThenResumeStartsFromZero)
{
    ASSERT_TRUE(StartAll("{\"connections\": [[" + Stalled(6000) + "]], \"default\": " +
                         Whole(", \"ranges\": true") + "}"));
    zoRef<UPnPDownloadControllerItem> item = Create("/r.mp3", kResumableProtocolInfo);
    ASSERT_TRUE(item->Start(false));
    ASSERT_TRUE(WaitDownloaded(item.Get(), 1));
    ASSERT_TRUE(item->Pause());
    // A paused item can be aborted too; its partial file goes even though no transfer is running.
    ASSERT_TRUE(item->Abort());
    EXPECT_FALSE(Exists(item->GetFilePathAsCString().c_str()));
    EXPECT_FALSE(item->Abort());
    // A resume is requested, but there are no bytes left to continue from, so the item does a full
    // download instead of refusing.
    ASSERT_TRUE(item->Start(true));
    ASSERT_TRUE(mHost.WaitForNotices(item.Get(), 1, 8000));
    EXPECT_EQ(mSource, File(item.Get()));
    ASSERT_TRUE(mPeer.WaitForRequests(2));
    EXPECT_EQ("", RangeOf(1)) << "the file is gone: no resume";
}

TEST_F(DownloadTransferTest, DroppingTheLastReferenceAbortsTheDownload)
{
    ASSERT_TRUE(StartAll("{\"default\": " + Stalled(6000, 800) + "}"));
    zoRef<UPnPDownloadControllerItem> item = Create("/r.mp3", "");
    ASSERT_TRUE(item->Start(false));
    ASSERT_TRUE(WaitDownloaded(item.Get(), 1));
    // The path is copied because the item won't be there to ask after its last reference is
    // dropped.
    std::string path = item->GetFilePathAsCString().c_str();
    ASSERT_TRUE(Exists(path));
    // Serves below as a key for looking up notices; the test doesn't dereference it once the item
    // is gone.
    UPnPDownloadControllerItem* raw = item.Get();
    // The host holds references to the items it created. Unless they are dropped as well, clearing
    // the local one wouldn't destroy the item.
    mHost.ForgetItems();
    item = 0;
    EXPECT_FALSE(Exists(path));
    // Longer than the 800 ms stall, so the transfer had its chance to write or report after the
    // item's end.
    mHost.Pump([] { return false; }, 1000);
    EXPECT_TRUE(mHost.Notices(raw).empty());
    EXPECT_FALSE(Exists(path));
}

TEST_F(DownloadTransferTest, AFileThatAppearedAtThePathIsKept)
{
    ASSERT_TRUE(StartAll("{\"default\": " + Whole() + "}"));
    zoRef<UPnPDownloadControllerItem> item = Create("/song.mp3", "");
    // The name was chosen at creation and the file turns up before the start. Start() has to look
    // again and move on to number 2, rather than overwrite.
    mDir.Write("song.mp3", "not yours");
    ASSERT_TRUE(item->Start(false));
    EXPECT_STREQ("song (2).mp3", item->GetFileName().c_str());
    ASSERT_TRUE(mHost.WaitForNotices(item.Get(), 1));
    EXPECT_EQ("not yours", ScratchDir::Read(mDir.File("song.mp3")));
    EXPECT_EQ(mSource, File(item.Get()));
}

TEST_F(DownloadTransferTest, StartWhileTheStackIsStoppedEndsInError)
{
    ASSERT_TRUE(mPeer.Start("{}"));
    // Created without the stack running. The command completes with StackNotRunning, yet an item
    // in state Ready is handed out.
    zoRef<UPnPDownloadControllerItem> item = mHost.Create(mPeer.Url("/a.mp3"), 0, mDir.Path(), "", "");
    ASSERT_FALSE(item.IsNull());
    EXPECT_EQ(S::kReady, item->GetState());
    EXPECT_EQ(kOndexStatus_StackNotRunning, mHost.Completions()[0].error);
    // Start() reports success and the item shows Downloading; the failure arrives later through a
    // notice, as it does for a transfer that breaks off. A caller therefore can't rely on the
    // return value alone.
    ASSERT_TRUE(item->Start(false));
    EXPECT_EQ(S::kDownloading, item->GetState());
    ASSERT_TRUE(mHost.WaitForNotices(item.Get(), 1));
    EXPECT_EQ(S::kError, item->GetState());
    EXPECT_EQ(4, item->GetError());
    EXPECT_EQ(0, mHost.Notices(item.Get())[0].error) << "the end notice is performed while stopped";
    ExpectNoRetrievalCompletions();
    // The transfer ended before anything was sent to the peer.
    EXPECT_EQ(0u, mPeer.Requests().size());
}

TEST_F(DownloadTransferTest, FolderThatCannotBeWrittenFails)
{
    ASSERT_TRUE(StartAll("{}"));
    // The parent folder "missing" doesn't exist, so the target file can't be created.
    zoRef<UPnPDownloadControllerItem> item =
        mHost.Create(mPeer.Url("/a.mp3"), 0, mDir.File("missing/folder"), "", "");
    // This failure is known at once: Start() returns false and the state is Failed with error 1,
    // not Error with 4 as for a broken transfer. The notice still comes, so a host that listens to
    // notices alone learns of it too.
    EXPECT_FALSE(item->Start(false));
    EXPECT_EQ(S::kFailed, item->GetState());
    EXPECT_EQ(1, item->GetError());
    ASSERT_TRUE(mHost.WaitForNotices(item.Get(), 1));
    EXPECT_EQ(S::kFailed, mHost.Notices(item.Get())[0].state);
    EXPECT_FALSE(item->Start(false)) << "Failed is final";
}

// 0 when the download fails with error 3 and its file is gone.
int DownloadUnderFileSizeLimit(const std::string& anURL, const std::string& aFolder)
{
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error that the download can handle.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    // 4096 bytes is less than the 20000-byte body, so the write fails partway, after the file has
    // been created. The limit applies to the whole process and the hard limit is lowered with it,
    // so this must run in a process of its own.
    limit.rlim_cur = limit.rlim_max = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    // The exit code tells the failures apart: 10 if the stack or the download didn't start or no
    // notice came, 11 if the end was not the expected one.
    int code = 10;
    DownloadHost host;
    if (!host.Stack().start())
        return code;
    zoRef<UPnPDownloadControllerItem> item = host.Create(anURL, 0, aFolder, "", "");
    std::string path = item->GetFilePathAsCString().c_str();
    if (item->Start(false) && host.WaitForNotices(item.Get(), 1)) {
        DownloadHost::Completion notice = host.Notices(item.Get())[0];
        // Besides state, error and the removed file, this checks that Failed refuses another
        // start.
        code = notice.state == S::kFailed && notice.itemError == 3 && !Exists(path) && !item->Start(false) ? 0 : 11;
    }
    return code;
}

TEST_F(DownloadTransferTest, WriteFailureFailsAndRemovesTheFile)
{
    // Just the peer is started here; the child brings up its own host, and the fixture's stack
    // stays stopped. _exit ends the child without running the exit handlers and static destructors
    // it shares with the parent.
    ASSERT_TRUE(mPeer.Start("{\"default\": " + Whole() + "}"));
    std::string url = mPeer.Url("/big.bin");
    std::string folder = mDir.Path();
    // In a child: a file-size limit makes the writes fail there only.
    EXPECT_EXIT(_exit(DownloadUnderFileSizeLimit(url, folder)), ::testing::ExitedWithCode(0), "");
}

TEST_F(DownloadTransferTest, ConcurrentPausesAndAbortsWhileDataArrives)
{
    // Many small blocks while the host pauses, resumes and aborts: the
    // record locks keep the two threads apart (run under ThreadSanitizer).
    ASSERT_TRUE(StartAll("{\"default\": " + Whole(", \"ranges\": true, \"framing\": \"chunked\", \"chunk_size\": 64") +
                         "}"));
    for (int round = 0; round < 3; ++round) {
        zoRef<UPnPDownloadControllerItem> item = Create("/r.mp3", kResumableProtocolInfo);
        ASSERT_TRUE(item->Start(false));
        // The download may finish during any pass, so the state is looked at again before the next
        // pause.
        for (int i = 0; i < 5 && item->GetState() == S::kDownloading; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Pause() may still return false if the transfer ended since that look. Restarting
            // only after a successful pause keeps the loop from calling Start() on a finished
            // item.
            if (item->Pause())
                item->Start(true);
            // The condition holds at once, so this lets the host work briefly without waiting.
            mHost.Pump([] { return true; });
        }
        // The middle round alone aborts. If the download has already finished, the abort is
        // refused and the state stays Downloaded, so both ends are accepted below.
        if (round == 1)
            item->Abort();
        mHost.Pump([&] { return item->GetState() != S::kDownloading; }, 8000);
        int state = item->GetState();
        EXPECT_TRUE(state == S::kDownloaded || state == S::kAborted) << state;
        // However often it was paused and resumed, a finished file must equal the source, with no
        // block lost or written twice.
        if (state == S::kDownloaded) {
            EXPECT_EQ(mSource, File(item.Get()));
        }
    }
}

} // namespace
