/*
 * Checks a stream that plays a file while it is still being downloaded. It wraps a file stream for
 * the bytes and asks a download manager how many of them may be read and how large the whole will
 * be. When a read runs dry, the stream asks the manager for data at its position and answers
 * NotYet; when progress is reported, the manager calls DataAvailable, which fires the threshold
 * callback. The fake manager's fields are set by hand, so each test picks the mix of bytes on
 * disk, bytes counted and interruption that it needs.
 */
#include "platform/zo/zoFile.h"
#include "platform/zoStreaming/zoFileGetStream.h"
#include "platform/zoStreaming/zoProgressiveStream.h"

#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A download manager over a file the test grows by hand.
class FakeDownloads : public zoProgressiveStreamDownloaderMgr {
public:
    long long total = 1000;
    long long downloaded = 0;
    bool interrupted = false;
    // Each position at which a stream asked for data, in order of the requests.
    std::vector<long long> needed;
    std::vector<zoStream*> streams;
    std::mutex mutex;

    // An unknown path gives -1 here and for the total, which is how the manager says it has no
    // such download.
    long long GetDownloadedSize(const zoCString& aPath) override { return Known(aPath) ? downloaded : -1; }
    long long GetTotalSize(const zoCString& aPath) override { return Known(aPath) ? total : -1; }
    void SignalDataNeeded(const zoCString&, long long aPosition) override { needed.push_back(aPosition); }
    bool IsDownloadInterrupted(const zoCString&) override { return interrupted; }
    void AddStream(const zoCString&, zoStream* aStream) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        streams.push_back(aStream);
    }
    void DeleteStream(const zoCString&, zoStream* aStream) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        for (size_t i = 0; i < streams.size(); ++i)
            if (streams[i] == aStream)
                streams.erase(streams.begin() + (long)i);
    }
    // The host reports progress: the streams hear of it under the manager's lock.
    void Update(long long aSize)
    {
        // Set before the streams are told, so that a stream asking for the size from DataAvailable
        // sees the new one. The mutex is not recursive: releasing a stream from inside its
        // callback would block forever in DeleteStream.
        downloaded = aSize;
        std::lock_guard<std::mutex> guard(mutex);
        for (zoStream* stream : streams)
            stream->DataAvailable();
    }
    bool Known(const zoCString& aPath) { return aPath.Compare("/_pc0/1.mp3") == 0; }
};

void sCountThreshold(void* aUser)
{
    ++*static_cast<int*>(aUser);
}

TEST(zoProgressiveStreamTest, WaitsForDataThenReadsTheNewBytes)
{
    ScratchDir dir;
    std::string path = dir.Write("part.mp3", "");
    FakeDownloads downloads;
    zoProgressiveStream* stream = new zoProgressiveStream(new zoFileGetStream(new zoFile(), "audio/mpeg", path.c_str()),
                                                          &downloads, zoCString("/_pc0/1.mp3"));
    // The constructor registers the stream with the manager; Open is not needed for that.
    ASSERT_EQ(1u, downloads.streams.size());
    int thresholds = 0;
    stream->SetThresholdCallback(sCountThreshold, &thresholds);
    ASSERT_TRUE(stream->Open());
    // The total comes from the manager; the file itself is still empty.
    EXPECT_EQ(1000u, stream->GetSize().GetValue());
    EXPECT_STREQ("audio/mpeg", stream->GetMimeType());
    // The wrapped file stream does offer a descriptor, but a reader using it directly would take
    // the end of the partial file for the end of the media.
    EXPECT_FALSE(stream->HasCapability(kzoStreamCapability_FileDescriptor));
    EXPECT_FALSE(stream->GetFileDescriptor(nullptr, nullptr));

    unsigned char buffer[1000];
    unsigned size = 100;
    EXPECT_EQ(kzoStream_NotYet, stream->Read(buffer, &size, false));
    EXPECT_EQ(0u, size);
    ASSERT_EQ(1u, downloads.needed.size());
    // The request names the stream's current position, 0 at first and 400 after the first part has
    // been read.
    EXPECT_EQ(0, downloads.needed[0]);

    // 400 bytes arrive.
    std::string first(400, 'A');
    int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_EQ(400, write(fd, first.data(), first.size()));
    // The bytes are written before they are announced. The other way round, a read could count on
    // data that is not on disk yet.
    downloads.Update(400);
    EXPECT_EQ(1, thresholds);
    EXPECT_TRUE(stream->IsDataAvailable());
    size = 1000;
    EXPECT_EQ(kzoStream_Data, stream->Read(buffer, &size, false));
    EXPECT_EQ(400u, size); // past the size the file had at Open
    EXPECT_EQ(first, std::string((char*)buffer, size));
    size = 10;
    EXPECT_EQ(kzoStream_NotYet, stream->Read(buffer, &size, false));
    EXPECT_EQ(400, downloads.needed.back());

    std::string second(600, 'B');
    ASSERT_EQ(600, write(fd, second.data(), second.size()));
    close(fd);
    downloads.Update(1000);
    EXPECT_EQ(2, thresholds); // one call each time
    size = 1000;
    EXPECT_EQ(kzoStream_Data, stream->Read(buffer, &size, false));
    EXPECT_EQ(600u, size);
    EXPECT_EQ(second, std::string((char*)buffer, size));
    // The position equals the total of 1000, so the answer is End. At 400 the same lack of data
    // meant NotYet.
    EXPECT_EQ(kzoStream_End, stream->Read(buffer, &size, false));

    // Seeks stay inside the total size.
    EXPECT_EQ(kzoStream_Data, stream->Seek(zouint64(990)));
    size = 100;
    EXPECT_EQ(kzoStream_Data, stream->Read(buffer, &size, false));
    EXPECT_EQ(10u, size);
    EXPECT_EQ(kzoStream_SeekError, stream->Seek(zouint64(1001)));

    stream->RemoveThresholdCallback(sCountThreshold);
    downloads.Update(1000);
    // The update still reaches the stream, but the removed callback is not called, so the count
    // stays at 2.
    EXPECT_EQ(2, thresholds);
    stream->Release();
    // Release takes the stream off the manager's list, so the manager must outlive its streams.
    EXPECT_TRUE(downloads.streams.empty());
}

TEST(zoProgressiveStreamTest, InterruptedDownloadEndsWithItsStatus)
{
    ScratchDir dir;
    std::string path = dir.Write("part.mp3", std::string(100, 'x'));
    FakeDownloads downloads;
    downloads.downloaded = 100;
    zoProgressiveStream* stream = new zoProgressiveStream(new zoFileGetStream(new zoFile(), "audio/mpeg", path.c_str()),
                                                          &downloads, zoCString("/_pc0/1.mp3"));
    ASSERT_TRUE(stream->Open());
    downloads.interrupted = true;
    unsigned char buffer[200];
    unsigned size = 200;
    EXPECT_EQ(kzoStream_Data, stream->Read(buffer, &size, false)); // what exists comes first
    EXPECT_EQ(100u, size);
    size = 200;
    // The position is 100 of 1000 and nothing more will come, so neither End nor NotYet would be
    // true.
    EXPECT_EQ(kzoStream_DownloadInterrupted, stream->Read(buffer, &size, false));
    EXPECT_EQ(0u, size);
    // Asking an interrupted download for data would be pointless, so no request was sent.
    EXPECT_TRUE(downloads.needed.empty());
    stream->Release();

    // A path the manager does not know (an evicted entry) cannot grow either.
    zoProgressiveStream* lost = new zoProgressiveStream(new zoFileGetStream(new zoFile(), "audio/mpeg", path.c_str()),
                                                        &downloads, zoCString("/_pc0/2.mp3"));
    ASSERT_TRUE(lost->Open());
    // The manager's -1 is turned into a size of 0 and does not wrap to a huge unsigned number.
    EXPECT_EQ(0u, lost->GetSize().GetValue());
    size = 10;
    // The file has 100 bytes on disk, yet none are given: the manager's count decides what may be
    // read, not the file's length.
    EXPECT_EQ(kzoStream_DownloadInterrupted, lost->Read(buffer, &size, false));
    lost->Release();
}

TEST(zoProgressiveStreamTest, CountedBytesThatAreMissingAreAReadError)
{
    ScratchDir dir;
    std::string path = dir.Write("part.mp3", std::string(10, 'x'));
    FakeDownloads downloads;
    downloads.downloaded = 500; // the host reports more than is written
    zoProgressiveStream* stream = new zoProgressiveStream(new zoFileGetStream(new zoFile(), "audio/mpeg", path.c_str()),
                                                          &downloads, zoCString("/_pc0/1.mp3"));
    ASSERT_TRUE(stream->Open());
    unsigned char buffer[100];
    unsigned size = 100;
    EXPECT_EQ(kzoStream_Data, stream->Read(buffer, &size, false));
    EXPECT_EQ(10u, size);
    size = 100;
    // The position is 10 and 500 bytes are counted, so these bytes should exist. NotYet would
    // leave the reader waiting for data that the manager believes it has delivered.
    EXPECT_EQ(kzoStream_ReadError, stream->Read(buffer, &size, false));
    stream->Release();
}

} // namespace
