// Downloads from Debian's minidlna on loopback, inside a network namespace
// made by run-in-netns.sh: a WAV copied byte for byte, and a download paused
// midway on a slowed loopback that resumes with a byte range.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "UPnP/ControlPoint/MediaServer/DownloadControllerItem.h"
#include "UPnP/ControlPoint/Stack/CmdRetrieveURLInBuffer.h"
#include "netns/NetnsPeers.h"
#include "support/DownloadHost.h"
#include "support/LogCapture.h"
#include "support/MiniDlna.h"
#include "support/ScratchDir.h"
#include "support/TcpClient.h"

namespace {

// A WAV of aSeconds of 44.1 kHz stereo 16-bit PCM.
std::string BigWav(int aSeconds)
{
    // Counts sample frames, each 4 bytes: two channels of 16 bits. Twelve seconds give 529200
    // frames and 2116800 bytes of data.
    const uint32_t rate = 44100, samples = rate * (uint32_t)aSeconds;
    std::string data;
    data.reserve(samples * 4);
    // A fixed seed makes the noise the same in each run, and as neighbouring stretches differ, a
    // misplaced or repeated block shows up in a comparison. The unsigned product wraps by
    // definition, and the upper half is used because the low bits of such a generator repeat
    // quickly. The first step gives x = 3429651764, whose upper half 52332 becomes the sample
    // -13204.
    uint32_t x = 7;
    for (uint32_t i = 0; i < samples * 2; ++i) {
        x = x * 1103515245u + 12345u;
        int16_t v = (int16_t)(x >> 16);
        data.append(reinterpret_cast<const char*>(&v), 2);
    }
    // Both helpers copy the value in host byte order, while WAV fields are little-endian, so the
    // header relies on a little-endian host.
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    // The first size field counts what follows its own 8 bytes: 36 bytes of header plus the data,
    // 2116836 for twelve seconds. With the 44-byte header the whole file has 2116844 bytes, the
    // number by which the tests find it on the server.
    return "RIFF" + u32(36 + (uint32_t)data.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(2) + u32(rate) +
           u32(rate * 4) + u16(4) + u16(16) + "data" + u32((uint32_t)data.size()) + data;
}

// Returns what lies between the first anOpen at or after aFrom and the next aClose: "x[12]" with
// "[" and "]" gives "12". A missing mark gives an empty string, which looks the same as empty
// content.
std::string Between(const std::string& aText, size_t aFrom, const std::string& anOpen, const std::string& aClose)
{
    size_t at = aText.find(anOpen, aFrom);
    if (at == std::string::npos)
        return std::string();
    at += anOpen.size();
    size_t end = aText.find(aClose, at);
    return end == std::string::npos ? std::string() : aText.substr(at, end - at);
}

// The URL of the server's audio item of aSize bytes, by a ContentDirectory search.
std::string FindItemOfSize(const MiniDlna& aServer, const std::string& aControlURL, size_t aSize)
{
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
        "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
        "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:Search "
        "xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\"><ContainerID>0</ContainerID>"
        "<SearchCriteria>upnp:class derivedfrom &quot;object.item.audioItem&quot;</SearchCriteria>"
        "<Filter>*</Filter><StartingIndex>0</StartingIndex><RequestedCount>20</RequestedCount>"
        "<SortCriteria></SortCriteria></u:Search></s:Body></s:Envelope>";
    TcpClient tcp;
    // A failed connection gives the same empty result as an item not found, so the caller simply
    // tries again.
    if (!tcp.Connect(aServer.Port()))
        return std::string();
    // Asking the server to close the connection lets ReadAll end with the answer instead of
    // waiting for more.
    tcp.Send("POST " + aControlURL + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(aServer.Port()) +
             "\r\nSOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:1#Search\"\r\n"
             "Content-Type: text/xml; charset=\"utf-8\"\r\nConnection: close\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\n\r\n" + body);
    std::string answer = tcp.ReadAll(5000);
    if (getenv("ONDEX_DEBUG_SEARCH") != nullptr)
        fprintf(stderr, "%s\n", answer.c_str());
    // The quotes are part of the search text, so 2116844 does not match inside a longer number.
    const std::string size = "size=\"" + std::to_string(aSize) + "\"";
    // The item list is XML escaped once more inside the SOAP answer, hence the search for escaped
    // brackets. The size is looked for only in the opening tag of each resource; the URL is the
    // text after that tag.
    for (size_t res = answer.find("&lt;res "); res != std::string::npos; res = answer.find("&lt;res ", res + 1)) {
        size_t close = answer.find("&gt;", res);
        if (close != std::string::npos && answer.substr(res, close - res).find(size) != std::string::npos)
            return Between(answer, res, "&gt;", "&lt;/res&gt;");
    }
    return std::string();
}

// Each test gets its own server, scanned media directory and download host. The steps of SetUp
// depend on each other: the file must exist before the scan, and the scan must have listed it
// before its URL can be found.
class DownloadMiniDlnaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!netns::InOwnNamespace())
            GTEST_SKIP() << "needs the namespace of run-in-netns.sh";
        mWav = BigWav(12); // about 2 MB
        MiniDlna::Options options;
        options.mediaFiles.push_back({"big/long.wav", mWav});
        if (!mServer.Start(options))
            GTEST_SKIP() << mServer.Error();
        ASSERT_TRUE(mServer.WaitForScan());
        ASSERT_TRUE(mHost.Stack().start());
        mURL = FindURL();
        ASSERT_FALSE(mURL.empty()) << "no item of the WAV's size";
    }
    std::string FindURL()
    {
        // Up to 50 searches with 200 ms between them, so about 10 seconds of waiting plus the
        // searches themselves.
        for (int attempt = 0; attempt < 50; ++attempt) {
            std::string url = FindItemOfSize(mServer, "/ctl/ContentDir", mWav.size());
            if (!url.empty())
                return url;
            usleep(200000); // the scan may still be running
        }
        return std::string();
    }

    // Declared before the download host, so it is destroyed after it and the host never outlives
    // its server.
    MiniDlna mServer;
    DownloadHost mHost;
    ScratchDir mDir;
    std::string mWav;
    std::string mURL;
};

TEST_F(DownloadMiniDlnaTest, WavIsCopiedByteForByteUnderItsURLName)
{
    // With an empty title the file name comes from the last part of the URL, which the next check
    // confirms.
    zoRef<UPnPDownloadControllerItem> item = mHost.Create(mURL, 0, mDir.Path(), "", "");
    ASSERT_FALSE(item.IsNull());
    std::string urlName = mURL.substr(mURL.rfind('/') + 1);
    EXPECT_EQ(urlName, std::string(item->GetFileName().c_str()));
    ASSERT_TRUE(item->Start(false));
    ASSERT_TRUE(mHost.WaitForNotices(item.Get(), 1, 20000));
    EXPECT_EQ(UPnPDownloadState::kDownloaded, item->GetState());
    EXPECT_EQ((long long)mWav.size(), item->GetSize());
    std::string source = mServer.MediaDir() + "/big/long.wav";
    // cmp returns 0 only if both files have the same length and the same bytes.
    EXPECT_EQ(0, netns::Shell("cmp '" + source + "' '" + std::string(item->GetFilePathAsCString().c_str()) + "'"));
}

TEST_F(DownloadMiniDlnaTest, PausedMidwayResumesWithARangeOnASlowLink)
{
    // Segments larger than the burst would never pass the filter: loopback
    // takes an Ethernet-sized MTU meanwhile.
    if (netns::Shell("ip link set lo mtu 1500 && tc qdisc add dev lo root tbf rate 8mbit burst 32k latency 400ms") != 0)
        GTEST_SKIP() << "tc could not slow loopback";
    // Declared right after the link is slowed, so that loopback gets its normal speed and MTU back
    // however the test ends.
    netns::ShellAtEnd restore("tc qdisc del dev lo root; ip link set lo mtu 65536");
    LogCapture log;
    zoRef<UPnPDownloadControllerItem> item = mHost.Create(
        mURL, 0, mDir.Path(), "Long take",
        "http-get:*:audio/x-wav:DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000");
    // Pausing needs a server that can continue from a byte offset; DLNA.ORG_OP=01 in the protocol
    // info given above announces that.
    ASSERT_TRUE(item->CanPause());
    ASSERT_TRUE(item->Start(false));
    // At 8 Mbit/s, about 1 MB per second, the 2116844 bytes take around two seconds. Stopping
    // shortly after 200000 bytes therefore leaves most of the file to fetch.
    ASSERT_TRUE(mHost.Pump([&] { return item->GetDownloadedSize() > 200000; }, 20000))
        << "state " << item->GetState() << " error " << item->GetError();
    ASSERT_TRUE(item->Pause());
    // Read after Pause and not before, since bytes may still arrive until then. The resumed
    // request must start at exactly this offset.
    long long offset = item->GetDownloadedSize();
    ASSERT_LT(offset, (long long)mWav.size()) << "paused midway";
    ASSERT_TRUE(item->Start(true));
    // Resuming keeps the bytes already there; a fresh start would count from 0 again.
    EXPECT_EQ(offset, item->GetDownloadedSize());
    ASSERT_TRUE(mHost.WaitForNotices(item.Get(), 1, 30000));
    EXPECT_EQ(UPnPDownloadState::kDownloaded, item->GetState());
    std::string source = mServer.MediaDir() + "/big/long.wav";
    EXPECT_EQ(0, netns::Shell("cmp '" + source + "' '" + std::string(item->GetFilePathAsCString().c_str()) + "'"));
    // The file comparison would also pass if the whole file had been sent again, so the log has to
    // show a single partial answer that begins at the paused offset.
    EXPECT_EQ(1u, log.Count("Download answer 206 from byte " + std::to_string(offset) + " (range from " +
                            std::to_string(offset) + ")"))
        << "minidlna answered the Range with 206";
}

} // namespace
