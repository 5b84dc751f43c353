// The download bridge: sizes and waiting streams of files that are still
// being downloaded, and serving such a file while it grows.
#include "UPnP/ControlPoint/MediaRenderer/PushControllerDownloaderManagerStream.h"

#include "UPnP/ControlPoint/MediaRenderer/PushControllerModule.h"
#include "platform/zo/zoMediaInfo.h"
#include "platform/zoStreaming/zoStream.h"
#include "support/LogCapture.h"
#include "support/PushControllerHost.h"
#include "support/TcpClient.h"
#include "support/TestTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = (char)('A' + (i * 13 + i / 31) % 26);
    return s;
}

// Counts the wake-ups it gets.
class CountingStream : public zoStream {
public:
    const char* GetType() override { return "counting"; }
    void DataAvailable() override { mWakeUps++; }
    std::atomic<int> mWakeUps{0};
    void Destroy() { Release(); }
};

class PushControllerBridgeTest : public ::testing::Test {
protected:
    std::string PublishGrowing(const std::string& aName, const std::string& aSoFar, long long aTotal)
    {
        mFile = mHost.Dir().Write(aName, aSoFar);
        zoMediaInfo info;
        info.Set("mt", "audio/mpeg");
        info.Set("fe", "mp3");
        return mHost.Publish(mFile, &info, aTotal);
    }
    PushControllerDownloaderManagerStream& Bridge() { return *mHost.Module().GetDownloaderManager(); }

    PushControllerHost mHost;
    std::string mFile;
};

TEST_F(PushControllerBridgeTest, SizesAndProgressOfAGrowingFile)
{
    std::string uri = PublishGrowing("g.mp3", "", 1000);
    zoCString path = PushControllerHost::PathOf(uri).c_str();
    EXPECT_EQ(1000, Bridge().GetTotalSize(path));
    EXPECT_EQ(0, Bridge().GetDownloadedSize(path));
    EXPECT_FALSE(Bridge().IsDownloadInterrupted(path));

    CountingStream* a = new CountingStream();
    CountingStream* b = new CountingStream();
    Bridge().AddStream(path, a);
    Bridge().AddStream(path, b);
    LogCapture log;
    EXPECT_TRUE(mHost.Module().UpdateDownloadedSize(mFile.c_str(), 400));
    EXPECT_EQ(400, Bridge().GetDownloadedSize(path));
    EXPECT_EQ(1, a->mWakeUps.load());
    EXPECT_EQ(1, b->mWakeUps.load());
    EXPECT_FALSE(mHost.Module().UpdateDownloadedSize(mFile.c_str(), 300));
    EXPECT_EQ(1u, log.Count("Previous downloaded size is bigger than the new one"));
    EXPECT_EQ(400, Bridge().GetDownloadedSize(path));
    Bridge().DeleteStream(path, b);
    EXPECT_TRUE(mHost.Module().UpdateDownloadedSize(mFile.c_str(), 400)); // equal sizes are taken
    EXPECT_EQ(2, a->mWakeUps.load());
    EXPECT_EQ(1, b->mWakeUps.load());
    Bridge().DeleteStream(path, a);
    Bridge().SignalDataNeeded(path, 400);
    EXPECT_EQ(1u, log.Count("SignalDataNeeded position: 400"));
    EXPECT_FALSE(Bridge().IsDownloadInterrupted(path));

    EXPECT_FALSE(mHost.Module().UpdateDownloadedSize("/never/published.mp3", 10));
    EXPECT_EQ(1u, log.Count("no entry found for path: '/never/published.mp3'"));
    // The request path is not the published path.
    EXPECT_FALSE(mHost.Module().UpdateDownloadedSize(path, 10));
    a->Destroy();
    b->Destroy();
}

TEST_F(PushControllerBridgeTest, EveryEntryOfOneFileIsUpdated)
{
    std::string first = PublishGrowing("twice.mp3", "", 500);
    zoMediaInfo info;
    info.Set("mt", "audio/mpeg");
    std::string second = mHost.Publish(mFile, &info, 500);
    ASSERT_NE(first, second);
    EXPECT_TRUE(mHost.Module().UpdateDownloadedSize(mFile.c_str(), 200));
    EXPECT_EQ(200, Bridge().GetDownloadedSize(PushControllerHost::PathOf(first).c_str()));
    EXPECT_EQ(200, Bridge().GetDownloadedSize(PushControllerHost::PathOf(second).c_str()));
}

TEST_F(PushControllerBridgeTest, UnknownAndEvictedPathsAnswerMinusOne)
{
    PushControllerHost small("", 1);
    zoMediaInfo info;
    info.Set("mt", "audio/mpeg");
    std::string file = small.Dir().Write("e.mp3", "x");
    std::string old = small.Publish(file, &info, 100);
    zoCString path = PushControllerHost::PathOf(old).c_str();
    PushControllerDownloaderManagerStream& bridge = *small.Module().GetDownloaderManager();
    EXPECT_EQ(100, bridge.GetTotalSize(path));
    ASSERT_NE("", small.Publish(file, &info, 200)); // evicts the first
    EXPECT_EQ(-1, bridge.GetTotalSize(path));
    EXPECT_EQ(-1, bridge.GetDownloadedSize(path));
    EXPECT_EQ(-1, bridge.GetTotalSize("/_pc1_1/0/0000000000000000.mp3"));
    CountingStream* s = new CountingStream();
    bridge.AddStream(path, s);
    bridge.DeleteStream(path, s);
    EXPECT_TRUE(small.Module().UpdateDownloadedSize(file.c_str(), 50));
    EXPECT_EQ(0, s->mWakeUps.load());
    s->Destroy();
}

// Writes the file in steps and reports each step, as a downloader would.
void Grow(PushControllerModule& aModule, const std::string& aFile, const std::string& aData, size_t aStep,
          int aPauseMs)
{
    std::ofstream out(aFile, std::ios::binary | std::ios::app);
    for (size_t done = 0; done < aData.size();) {
        size_t n = std::min(aStep, aData.size() - done);
        out.write(aData.data() + done, (std::streamsize)n);
        out.flush();
        done += n;
        aModule.UpdateDownloadedSize(aFile.c_str(), (long long)done);
        std::this_thread::sleep_for(std::chrono::milliseconds(aPauseMs));
    }
}

TEST_F(PushControllerBridgeTest, CurlReceivesAFileWhileItIsWritten)
{
    const std::string data = Pattern(200000);
    std::string uri = PublishGrowing("growing.mp3", "", (long long)data.size());
    std::string out = mHost.Dir().File("growing.out");
    int status = -1;
    std::thread reader([&] { RunCommand("curl -s --max-time 30 -o '" + out + "' '" + uri + "'", &status); });
    ASSERT_TRUE(mHost.WaitUseCount(uri, 1, 5000));
    Grow(mHost.Module(), mFile, data, 16384, 20);
    reader.join();
    EXPECT_EQ(0, status);
    EXPECT_EQ(data, ScratchDir::Read(out));
    EXPECT_TRUE(mHost.WaitUseCount(uri, 0));
}

TEST_F(PushControllerBridgeTest, ACompleteDownloadIsServedWithoutWaiting)
{
    const std::string data = Pattern(4 * 1024 * 1024);
    std::string uri = PublishGrowing("done.mp3", data, (long long)data.size());
    ASSERT_TRUE(mHost.Module().UpdateDownloadedSize(mFile.c_str(), (long long)data.size()));
    TcpClient client;
    ASSERT_TRUE(client.Connect(mHost.Port(), 4096));
    client.Send("GET " + PushControllerHost::PathOf(uri) + " HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(mHost.WaitUseCount(uri, 1, 5000));
    // The slow reader keeps the transfer open: no progressive stream waits on the entry.
    mHost.Module().LockTable();
    unsigned long index;
    ASSERT_TRUE(mHost.Module().GetInfoForURIPath(uri.c_str(), &index));
    EXPECT_EQ(0u, zoArray_GetCount(mHost.Module().GetEntryAt(index)->mStreams));
    mHost.Module().UnlockTable();
    std::string r = client.ReadAll(20000);
    EXPECT_EQ(data, r.substr(r.find("\r\n\r\n") + 4));
}

TEST_F(PushControllerBridgeTest, PublishingWhileGrowingFilesAreServed)
{
    const std::string data = Pattern(120000);
    std::vector<std::string> uris, files;
    for (int i = 0; i < 3; ++i) {
        uris.push_back(PublishGrowing("p" + std::to_string(i) + ".mp3", "", (long long)data.size()));
        files.push_back(mFile);
    }
    std::vector<std::thread> readers;
    std::vector<int> statuses(uris.size(), -1);
    for (size_t i = 0; i < uris.size(); ++i)
        readers.emplace_back([&, i] {
            RunCommand("curl -s --max-time 30 -o '" + mHost.Dir().File("out" + std::to_string(i)) + "' '" + uris[i] +
                           "'",
                       &statuses[i]);
        });
    for (const std::string& u : uris)
        ASSERT_TRUE(mHost.WaitUseCount(u, 1, 5000));
    std::atomic<bool> stop{false};
    std::thread publisher([&] {
        zoMediaInfo info;
        info.Set("mt", "audio/mpeg");
        std::string extra = mHost.Dir().Write("extra.mp3", "abc");
        while (!stop.load()) {
            mHost.Publish(extra, &info);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::vector<std::thread> writers;
    for (const std::string& f : files)
        writers.emplace_back([&, f] { Grow(mHost.Module(), f, data, 8192, 5); });
    for (std::thread& w : writers)
        w.join();
    for (std::thread& r : readers)
        r.join();
    stop = true;
    publisher.join();
    for (size_t i = 0; i < uris.size(); ++i) {
        EXPECT_EQ(0, statuses[i]);
        EXPECT_EQ(data, ScratchDir::Read(mHost.Dir().File("out" + std::to_string(i)))) << i;
    }
}

} // namespace
