/*
 * Checks the stream that serves a local file, and briefly the redirect stream that only names a
 * target. A file stream is built on a fresh zoFile, must be opened before it can be read, and then
 * keeps a position that reads and seeks share. The tests use real files in a scratch directory,
 * and compare the result code and the size that Read writes back through its in-out argument.
 * Capabilities, media info and the raw descriptor are asked of the same stream object. Each stream
 * is given up with Release, not delete.
 */
#include "platform/zo/zoFile.h"
#include "platform/zo/zoMediaInfo.h"
#include "platform/zoStreaming/zoFileGetStream.h"
#include "platform/zoStreaming/zoHTTPRedirectStream.h"

#include "support/LogCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The text repeats every 26 bytes, so data read from a wrong offset shows up unless the error is a
// multiple of 26.
std::string Pattern(size_t aLength)
{
    std::string text(aLength, 0);
    for (size_t i = 0; i < aLength; ++i)
        text[i] = (char)('a' + i % 26);
    return text;
}

// The tests never free the zoFile made here; they hold and release only the stream.
zoFileGetStream* StreamOn(const std::string& aPath, const char* aMime = "audio/mpeg")
{
    return new zoFileGetStream(new zoFile(), aMime, aPath.c_str());
}

TEST(zoFileGetStreamTest, ReadAndSeekTable)
{
    ScratchDir dir;
    std::string content = Pattern(1000);
    std::string path = dir.Write("a.mp3", content);
    zoFileGetStream* stream = StreamOn(path);
    unsigned size = 10;
    unsigned char buffer[600];
    // A failed read also sets the size to 0, so a caller that looks only at the size does not take
    // the 10 it asked for as bytes received.
    EXPECT_EQ(kzoStream_NotOpen, stream->Read(buffer, &size, false));
    EXPECT_EQ(0u, size);
    EXPECT_EQ(kzoStream_NotOpen, stream->Seek(zouint64(0)));
    ASSERT_TRUE(stream->Open());
    EXPECT_EQ(1000u, stream->GetSize().GetValue());
    EXPECT_STREQ("file", stream->GetType());
    EXPECT_STREQ("audio/mpeg", stream->GetMimeType());
    EXPECT_STREQ(path.c_str(), stream->GetName());

    // The rows share one stream and depend on their order. The position runs 0, 100, 700, 1000
    // over the first three reads; the fourth finds the end. Seeking to 1000, exactly the size, is
    // allowed, while 1001 is refused and leaves the position alone.
    struct Case {
        long long seek; // -1: no seek
        int seekResult;
        unsigned ask;
        int result;
        unsigned got;
        size_t from; // expected first byte's offset
    } cases[] = {
        {-1, 0, 100, kzoStream_Data, 100, 0},
        {-1, 0, 600, kzoStream_Data, 600, 100},
        {-1, 0, 600, kzoStream_Data, 300, 700}, // cut at the end
        {-1, 0, 10, kzoStream_End, 0, 0},
        {990, kzoStream_Data, 100, kzoStream_Data, 10, 990},
        {1000, kzoStream_Data, 10, kzoStream_End, 0, 0},
        {1001, kzoStream_SeekError, 10, kzoStream_End, 0, 0}, // position unchanged (1000)
        {0, kzoStream_Data, 1, kzoStream_Data, 1, 0},
        {500, kzoStream_Data, 0, kzoStream_Data, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seek " << c.seek << " ask " << c.ask);
        if (c.seek >= 0) {
            EXPECT_EQ(c.seekResult, stream->Seek(zouint64((unsigned long long)c.seek)));
        }
        size = c.ask;
        EXPECT_EQ(c.result, stream->Read(buffer, &size, false));
        EXPECT_EQ(c.got, size);
        // With no bytes received the buffer still holds older data, so there is nothing to
        // compare.
        if (c.got > 0) {
            EXPECT_EQ(content.substr(c.from, c.got), std::string((char*)buffer, c.got));
        }
    }
    int fd = -1;
    zouint64 position;
    EXPECT_TRUE(stream->HasCapability(kzoStreamCapability_FileDescriptor));
    EXPECT_TRUE(stream->GetFileDescriptor(&fd, &position));
    EXPECT_GE(fd, 0);
    // The last row sought to 500 and read 0 bytes, which returns data and does not move the
    // position.
    EXPECT_EQ(500u, position.GetValue());
    // Close-on-exec keeps the descriptor from leaking into a program that the process starts.
    EXPECT_NE(0, fcntl(fd, F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(O_RDONLY, fcntl(fd, F_GETFL) & O_ACCMODE);
    stream->Abort();
    size = 10;
    // After Abort the answer is Aborted, not NotOpen, so a reader can tell a cancelled stream from
    // one never opened.
    EXPECT_EQ(kzoStream_Aborted, stream->Read(buffer, &size, false));
    EXPECT_FALSE(stream->GetFileDescriptor(&fd, &position));
    stream->Release();
}

TEST(zoFileGetStreamTest, CapabilitiesFromProtocolInfo)
{
    ScratchDir dir;
    std::string path = dir.Write("a.mp3", "x");
    // In DLNA.ORG_OP the first digit allows time seeks and the second byte seeks: 01 gives bytes
    // only, 10 time only. Stalling follows one bit of the first eight hex digits of
    // DLNA.ORG_FLAGS, 0x00200000: it is set in 01300000 and 00200000 but not in 01500000. Missing,
    // empty or unreadable fields allow nothing.
    struct Case {
        const char* info;
        bool byteSeek;
        bool timeSeek;
        bool stalling;
    } cases[] = {
        {"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01", true, false, false},
        {"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=10", false, true, false},
        {"http-get:*:audio/mpeg:DLNA.ORG_OP=11;DLNA.ORG_FLAGS=01500000000000000000000000000000", true, true, false},
        {"http-get:*:audio/mpeg:DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01300000000000000000000000000000", true, false, true},
        {"http-get:*:audio/mpeg:DLNA.ORG_FLAGS=00200000000000000000000000000000", false, false, true},
        {"http-get:*:audio/mpeg:DLNA.ORG_OP=00", false, false, false},
        {"http-get:*:audio/mpeg:*", false, false, false},
        {"http-get:*:audio/mpeg", false, false, false},
        {"", false, false, false},
        {"http-get:*:audio/mpeg:DLNA.ORG_OP=;DLNA.ORG_FLAGS=zz", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        zoFileGetStream* stream = StreamOn(path);
        stream->SetDLNAProtocolInfo(c.info);
        EXPECT_STREQ(c.info, stream->GetDLNAProtocolInfo());
        EXPECT_EQ(c.byteSeek, stream->HasCapability(kzoStreamCapability_ByteSeekAllowed));
        EXPECT_EQ(c.timeSeek, stream->HasCapability(kzoStreamCapability_TimeSeekAllowed));
        EXPECT_EQ(c.stalling, stream->HasCapability(kzoStreamCapability_Stalling));
        // What the stream can do by itself does not depend on the protocol info; only the
        // "Allowed" capabilities and stalling do.
        EXPECT_TRUE(stream->HasCapability(kzoStreamCapability_ByteSeek));
        EXPECT_FALSE(stream->HasCapability(kzoStreamCapability_DataPointer));
        EXPECT_FALSE(stream->HasCapability(kzoStreamCapability_NativeTimeSeek));
        stream->Release();
    }
}

TEST(zoFileGetStreamTest, SpecialFilesAreRefused)
{
    LogCapture log;
    ScratchDir dir;
    std::string fifo = dir.File("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // A directory, a FIFO, a character device and a missing path: only the last fails to exist, so
    // the others must be refused for not being regular files.
    for (const std::string& path : {dir.Path(), fifo, std::string("/dev/zero"), dir.File("missing")}) {
        SCOPED_TRACE(path);
        zoFileGetStream* stream = StreamOn(path);
        EXPECT_FALSE(stream->Open()); // a FIFO without a writer does not block
        unsigned size = 4;
        unsigned char buffer[4];
        EXPECT_EQ(kzoStream_NotOpen, stream->Read(buffer, &size, false));
        stream->Release();
    }
    // A caller's file already open on a device is refused as well.
    zoFile* device = new zoFile();
    zoFileGetStream* stream = new zoFileGetStream(device, "video/mpeg", "/dev/zero");
    EXPECT_FALSE(stream->Open());
    stream->Release();
}

TEST(zoFileGetStreamTest, SparseFileReadPastFourGiB)
{
    ScratchDir dir;
    std::string path = dir.File("big.mpg");
    int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    const unsigned long long kSize = 5ull << 30;
    // The mark is at 4294979641. Cut to 32 bits that would be 12345, which lies in the hole and
    // reads as zeros, so an offset truncated anywhere on the way cannot find the text.
    const unsigned long long kMark = (4ull << 30) + 12345;
    // ftruncate sets the length without writing data, so the file takes almost no disk space where
    // sparse files are supported.
    if (ftruncate(fd, (off_t)kSize) != 0) {
        close(fd);
        GTEST_SKIP() << "the file system here cannot hold a 5 GiB sparse file";
    }
    ASSERT_EQ(5, pwrite(fd, "MARK!", 5, (off_t)kMark));
    close(fd);
    zoFileGetStream* stream = StreamOn(path, "video/mpeg");
    ASSERT_TRUE(stream->Open());
    EXPECT_EQ(kSize, stream->GetSize().GetValue());
    EXPECT_EQ(kzoStream_Data, stream->Seek(zouint64(kMark)));
    unsigned char buffer[8];
    unsigned size = 5;
    EXPECT_EQ(kzoStream_Data, stream->Read(buffer, &size, false));
    EXPECT_EQ("MARK!", std::string((char*)buffer, size));
    zouint64 position;
    int descriptor;
    ASSERT_TRUE(stream->GetFileDescriptor(&descriptor, &position));
    EXPECT_EQ(kMark + 5, position.GetValue());
    // Three bytes before the end: a request for 8 is cut to 3, and the next read reports the end.
    EXPECT_EQ(kzoStream_Data, stream->Seek(zouint64(kSize - 3)));
    size = 8;
    EXPECT_EQ(kzoStream_Data, stream->Read(buffer, &size, false));
    EXPECT_EQ(3u, size);
    EXPECT_EQ(kzoStream_End, stream->Read(buffer, &size, false));
    stream->Release();
}

TEST(zoFileGetStreamTest, FileTruncatedWhileReadEndsWithReadError)
{
    LogCapture log;
    ScratchDir dir;
    std::string path = dir.Write("t.mp3", Pattern(1000));
    zoFileGetStream* stream = StreamOn(path);
    ASSERT_TRUE(stream->Open());
    unsigned char buffer[1000];
    unsigned size = 100;
    ASSERT_EQ(kzoStream_Data, stream->Read(buffer, &size, false));
    // The stream stands at 100 and took its size, 1000, at Open. Only 300 bytes remain on disk, so
    // the next read can get 300 - 100 = 200.
    ASSERT_EQ(0, truncate(path.c_str(), 300));
    size = 1000;
    EXPECT_EQ(kzoStream_Data, stream->Read(buffer, &size, false));
    EXPECT_EQ(200u, size); // what is there, nothing made up
    size = 1000;
    // The position is now 300, still below the 1000 promised at Open, so this is an error and not
    // a normal end. Reporting End would pass off a cut file as complete.
    EXPECT_EQ(kzoStream_ReadError, stream->Read(buffer, &size, false));
    EXPECT_EQ(0u, size);
    // Asks for at least one message; how often it is logged is left open.
    EXPECT_LE(1u, log.Count("became shorter while read"));
    stream->Release();
}

TEST(zoHTTPRedirectStreamTest, NamesItsTarget)
{
    zoHTTPRedirectStream* local = new zoHTTPRedirectStream("http://127.0.0.1:8080/x.mp3", true);
    EXPECT_STREQ("httpredirect", local->GetType());
    EXPECT_TRUE(local->IsRedirectLocal());
    EXPECT_STREQ("http://127.0.0.1:8080/x.mp3", local->GetURI());
    EXPECT_TRUE(local->Open());
    unsigned size = 4;
    unsigned char buffer[4];
    // A redirect opens without trouble but holds no bytes of its own, so the first read is already
    // the end.
    EXPECT_EQ(kzoStream_End, local->Read(buffer, &size, false));
    local->Release();
    zoHTTPRedirectStream* remote = new zoHTTPRedirectStream("http://example.invalid/y", false);
    EXPECT_FALSE(remote->IsRedirectLocal());
    remote->Release();
}

} // namespace

namespace {

TEST(zoFileGetStreamTest, MediaInfoIsParsedOnceOnFirstUse)
{
    // ONDEX_TESTS_DIR is a macro the build must define as the path of the tests directory.
    std::string wav = std::string(ONDEX_TESTS_DIR) + "/fixtures/media/wav_5s.wav";
    zoFileGetStream* stream = new zoFileGetStream(new zoFile(), "audio/wav", wav.c_str());
    ASSERT_TRUE(stream->Open());
    zoMediaInfo* info = stream->GetMediaInfo();
    ASSERT_TRUE(info != nullptr);
    EXPECT_EQ(stream->GetSize().GetValue(), info->GetUInt64("fs", 0));
    EXPECT_EQ(5u, info->GetUInt32("du", 0));
    EXPECT_EQ(5u, stream->GetDuration().GetValue());
    // The same pointer comes back, so the info is kept by the stream and not built anew. The test
    // does not free it.
    EXPECT_EQ(info, stream->GetMediaInfo());
    stream->Release();

    // A file no parser knows still gives its size.
    ScratchDir dir;
    std::string path = dir.Write("blob.bin", std::string(77, 'z'));
    stream = new zoFileGetStream(new zoFile(), "application/octet-stream", path.c_str());
    ASSERT_TRUE(stream->Open());
    info = stream->GetMediaInfo();
    ASSERT_TRUE(info != nullptr);
    EXPECT_EQ(77u, info->GetUInt64("fs", 0));
    EXPECT_FALSE(info->Has("du"));
    // Without "du" the duration is 0, so 0 stands for an unknown length here.
    EXPECT_EQ(0u, stream->GetDuration().GetValue());
    stream->Release();
}

} // namespace
