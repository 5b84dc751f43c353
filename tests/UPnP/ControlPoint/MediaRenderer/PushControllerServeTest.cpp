// Serving published files over loopback with curl, wget, ffprobe and raw
// requests: ranges, DLNA headers, the IFO answer, use counts and refusals.
#include "UPnP/ControlPoint/MediaRenderer/PushControllerModule.h"

#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/Utilities/UPnPHook.h"
#include "platform/zo/zoMediaInfo.h"
#include "platform/zoLog/zoMemory.h"
#include "platform/zo/zoURI.h"
#include "platform/zoStreaming/zoFileGetStream.h"
#include "platform/zoStreaming/zoStreamingEngine.h"
#include "platform/zo/zoFile.h"
#include "support/LogCapture.h"
#include "support/PushControllerHost.h"
#include "support/TcpClient.h"
#include "support/TestTime.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Each row of 26 bytes holds every letter once, as 7 and 26 share no factor, and each row starts
// one letter later: byte 0 is 'a', byte 1 is 'h', byte 26 is 'b'. The pattern repeats after 676
// bytes, so a range served from a slightly wrong offset does not compare equal.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = (char)('a' + (i * 7 + i / 26) % 26);
    return s;
}

// The defaults stand for "nothing happened": exit stays -1 until curl has run, and status stays 0
// when no status line was received.
struct CurlResult {
    int exit = -1;
    int status = 0;
    std::string headers; // of the last answer
    std::string body;
};

// Asks the shell whether the tool can be found. Tests use it to skip instead of failing on a
// machine without the tool.
bool HasTool(const char* aName)
{
    int status = 0;
    RunCommand(std::string("command -v ") + aName + " >/dev/null 2>&1", &status);
    return status == 0;
}

class PushControllerServeTest : public ::testing::Test {
protected:
    // The small send buffer keeps a large file from disappearing into the socket at once, so a
    // slow reader really holds its transfer open while the tests look at use counts.
    PushControllerServeTest() : mHost("[Streaming]\nPreferredReadSize=4096\nSendBufferSize=16384\n") {}

    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests of this fixture need
        // no curl check of their own.
        if (!HasTool("curl"))
            GTEST_SKIP() << "curl is not installed";
        ASSERT_NE(0, mHost.Port());
    }

    // Publishes aData as an MP3 file named aName.
    std::string PublishBytes(const std::string& aName, const std::string& aData, long long aTotalSize = 0,
                             const std::string& anIFO = "")
    {
        std::string path = mHost.Dir().Write(aName, aData);
        // Because the description is given, the bytes need not be real MP3 data. "fe" supplies the
        // extension used in the URI.
        zoMediaInfo info;
        info.Set("mt", "audio/mpeg");
        info.Set("dl", "DLNA.ORG_PN=MP3");
        info.Set("fe", "mp3");
        return mHost.Publish(path, &info, aTotalSize, anIFO);
    }

    // Runs curl through the shell and collects the exit code, headers and body by way of two
    // scratch files. The arguments are pasted into the command as they are, so values with spaces
    // need single quotes of their own.
    CurlResult Curl(const std::string& anArgs, const std::string& aURL)
    {
        CurlResult r;
        std::string h = mHost.Dir().File("curl.h"), b = mHost.Dir().File("curl.b");
        // Both files have fixed names and are reused by each call. Without the removal, a request
        // that got no answer would show the result of the one before.
        unlink(h.c_str());
        unlink(b.c_str());
        RunCommand("curl -s --max-time 30 -D '" + h + "' -o '" + b + "' " + anArgs + " '" + aURL + "'", &r.exit);
        std::string all = ScratchDir::Read(h);
        // curl writes the headers of each answer it receives, interim ones included, so the last
        // status line marks the final answer.
        size_t last = all.rfind("HTTP/");
        r.headers = last == std::string::npos ? "" : all.substr(last);
        // "HTTP/1.1 " is 9 characters long, so the code starts at offset 9 and needs at least 12
        // characters to be whole.
        if (r.headers.size() > 12)
            r.status = atoi(r.headers.c_str() + 9);
        r.body = ScratchDir::Read(b);
        return r;
    }

    // Sends the bytes exactly as given, for requests that curl would tidy up or could not express.
    // The connection check is an EXPECT because an ASSERT can't be used in a function that returns
    // a value.
    std::string Raw(const std::string& aRequest)
    {
        TcpClient client;
        EXPECT_TRUE(client.Connect(mHost.Port()));
        client.Send(aRequest);
        return client.ReadAll(3000);
    }

    static std::string Header(const std::string& aHeaders, const std::string& aName)
    {
        return PushControllerHost::Header(aHeaders, aName);
    }

    PushControllerHost mHost;
};

TEST_F(PushControllerServeTest, HeadAndFullGetCarryTheDLNAHeaders)
{
    const std::string data = Pattern(1000);
    std::string uri = PublishBytes("a.mp3", data);
    CurlResult head = Curl("-I --http1.0", uri);
    EXPECT_EQ(200, head.status) << head.headers;
    EXPECT_EQ("1000", Header(head.headers, "Content-Length"));
    // The header carries the fourth field of the protocol information, the part after
    // "http-get:*:audio/mpeg:".
    EXPECT_EQ("DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000",
              Header(head.headers, "contentFeatures.dlna.org"));
    EXPECT_EQ("audio/mpeg", Header(head.headers, "Content-Type"));
    EXPECT_EQ("bytes", Header(head.headers, "Accept-Ranges"));
    // The client may finish before the server has released the entry, so the count is waited for
    // and not read once.
    EXPECT_TRUE(mHost.WaitUseCount(uri, 0));
    CurlResult get = Curl("-H 'transferMode.dlna.org: Streaming'", uri);
    EXPECT_EQ(200, get.status);
    EXPECT_EQ(data, get.body);
    EXPECT_EQ("Streaming", Header(get.headers, "transferMode.dlna.org"));
    EXPECT_TRUE(mHost.WaitUseCount(uri, 0));
}

TEST_F(PushControllerServeTest, ByteRanges)
{
    const std::string data = Pattern(1000);
    std::string uri = PublishBytes("r.mp3", data);
    // from and count name the slice of the data that must come back. They are not used for the 416
    // case, which has no body to compare.
    struct Case {
        const char* args;
        int status;
        size_t from, count;
    } cases[] = {
        {"-r 0-499", 206, 0, 500},
        {"-r 500-", 206, 500, 500},
        {"-r 999-999", 206, 999, 1},
        {"-r -500", 206, 500, 500}, // the last 500 bytes
        {"-H 'Range: bytes=1000-'", 416, 0, 0},
        {"--http1.0", 200, 0, 1000},
        {"--http1.0 -r 10-19", 206, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        CurlResult r = Curl(c.args, uri);
        EXPECT_EQ(c.status, r.status) << r.headers;
        // The integer division groups 200 and 206, so both whole and partial answers are checked
        // for content and exact length.
        if (c.status / 100 == 2) {
            EXPECT_EQ(data.substr(c.from, c.count), r.body);
            // A complete file's answers carry their exact length, HTTP/1.1 or 1.0.
            EXPECT_EQ(std::to_string(c.count), Header(r.headers, "Content-Length"));
            EXPECT_EQ("<absent>", Header(r.headers, "Transfer-Encoding"));
        }
        if (c.status == 206) {
            // The end of a range is inclusive. For "-r 500-" this gives 500 + 500 - 1 = 999, so
            // the header must read "bytes 500-999/1000".
            EXPECT_EQ("bytes " + std::to_string(c.from) + "-" + std::to_string(c.from + c.count - 1) + "/1000",
                      Header(r.headers, "Content-Range"));
        }
    }
    EXPECT_TRUE(mHost.WaitUseCount(uri, 0));
}

TEST_F(PushControllerServeTest, MultipleRangesComeBackAsMultipart)
{
    const std::string data = Pattern(1000);
    std::string uri = PublishBytes("m.mp3", data);
    CurlResult r = Curl("-r 0-9,20-29", uri);
    ASSERT_EQ(206, r.status) << r.headers;
    std::string type = Header(r.headers, "Content-Type");
    size_t at = type.find("boundary=");
    ASSERT_EQ(0u, type.find("multipart/byteranges")) << type;
    ASSERT_NE(std::string::npos, at) << type;
    // The value starts 9 characters after the find position, the length of "boundary=", and runs
    // to the next semicolon or the end. In the body each delimiter line has two extra dashes in
    // front, which are added here.
    std::string boundary = "--" + type.substr(at + 9, type.find(';', at) == std::string::npos ? std::string::npos
                                                                                              : type.find(';', at) - at - 9);
    std::vector<std::pair<std::string, std::string>> parts; // range, bytes
    size_t p = r.body.find(boundary);
    // Each round handles one part: its headers run from the delimiter to the blank line, its bytes
    // from there to the next line break and delimiter. The closing delimiter has no blank line
    // after it, so the search fails there and ends the loop.
    while (p != std::string::npos) {
        size_t headEnd = r.body.find("\r\n\r\n", p);
        if (headEnd == std::string::npos)
            break;
        std::string head = r.body.substr(p, headEnd - p);
        size_t next = r.body.find("\r\n" + boundary, headEnd + 4);
        if (next == std::string::npos)
            break;
        parts.emplace_back(Header(head, "Content-Range"), r.body.substr(headEnd + 4, next - headEnd - 4));
        // Skips the line break that belongs to the delimiter, so the next round starts on the
        // delimiter itself.
        p = next + 2;
    }
    ASSERT_EQ(2u, parts.size()) << r.body;
    EXPECT_EQ("bytes 0-9/1000", parts[0].first);
    EXPECT_EQ(data.substr(0, 10), parts[0].second);
    EXPECT_EQ("bytes 20-29/1000", parts[1].first);
    EXPECT_EQ(data.substr(20, 10), parts[1].second);
}

TEST_F(PushControllerServeTest, IFOPragmaAndTimeSeekRefusals)
{
    std::string ifo = mHost.Dir().Write("v.ifo", "IFO");
    std::string uri = PublishBytes("v.mp3", Pattern(1000), 0, ifo);
    std::string ifoURI = zoPackedData_GetData(mHost.Resources(), 0, 8);
    ASSERT_NE("", ifoURI);
    char* encoded = zoURI_S_Encode(ifoURI.c_str());
    std::string pragma = std::string("PRAGMA: ifoFileURI.dlna.org=\"") + encoded + "\"\r\n";
    zoFree(encoded);
    CurlResult r = Curl("-I -H 'Pragma: getIfoFileURI.dlna.org'", uri);
    EXPECT_EQ(200, r.status);
    EXPECT_NE(std::string::npos, r.headers.find(pragma)) << r.headers;
    r = Curl("-I", uri);
    EXPECT_EQ(std::string::npos, r.headers.find("ifoFileURI")) << r.headers;
    r = Curl("-I -H 'Pragma: getIfoFileURI.dlna.org'", ifoURI);
    EXPECT_EQ(200, r.status);
    EXPECT_EQ(std::string::npos, r.headers.find("ifoFileURI")) << "the IFO entry has no IFO of its own";
    EXPECT_EQ("IFO", Curl("", ifoURI).body);

    // Time seek is never offered for a file.
    EXPECT_EQ(406, Curl("-H 'TimeSeekRange.dlna.org: npt=0-'", uri).status);
    // The Interactive mode does not change the answer: a stream without time seek gives 406 before
    // the mix of mode and time range matters. InteractiveWithATimeRangeIsABadRequest has the case
    // where it does matter.
    EXPECT_EQ(406, Curl("-H 'TimeSeekRange.dlna.org: npt=0-' -H 'transferMode.dlna.org: Interactive'", uri).status);
    EXPECT_TRUE(mHost.WaitUseCount(uri, 0));
}

TEST_F(PushControllerServeTest, XbmcUserAgentGetsCloseFraming)
{
    const std::string data = Pattern(3000);
    std::string uri = PublishBytes("x.mp3", data);
    // The XBMC treatment depends on this stack feature, so it is switched on before the request is
    // sent.
    UPnPHook_SetSupportFeature(mHost.Stack().getUPnPHook(), 11, 1);
    std::string path = PushControllerHost::PathOf(uri);
    std::string r = Raw("GET " + path + " HTTP/1.1\r\nHost: x\r\nUser-Agent: XBMC/12.0 (Linux)\r\n\r\n");
    // Keeps the first line break of the blank line, so that the last header still ends like the
    // others when it is looked up.
    std::string head = r.substr(0, r.find("\r\n\r\n") + 2);
    EXPECT_EQ(0u, r.find("HTTP/1.1 200 "));
    // With neither chunks nor a length, the closing of the connection is the sole mark of the end.
    // That is why everything after the blank line can be compared with the data.
    EXPECT_EQ(std::string::npos, head.find("chunked"));
    EXPECT_EQ("<absent>", Header(head, "Content-Length"));
    EXPECT_EQ("close", Header(head, "Connection"));
    EXPECT_EQ(data, r.substr(r.find("\r\n\r\n") + 4));
}

TEST_F(PushControllerServeTest, RefusedRequestsLeaveTheUseCountAlone)
{
    LogCapture log;
    std::string uri = PublishBytes("p.mp3", Pattern(1000));
    std::string path = PushControllerHost::PathOf(uri);
    size_t slash = path.rfind('/');
    std::string token = path.substr(slash + 1, 16);
    // Changes just the first character of the token: '0' becomes '1' and anything else becomes
    // '0', so the result differs whatever the token was. The rest of the path is taken up again
    // one character later, at slash + 2.
    std::string wrong = path.substr(0, slash + 1) + (token[0] == '0' ? "1" : "0") + path.substr(slash + 2);
    std::string base = "http://127.0.0.1:" + std::to_string(mHost.Port());
    // The cases cover methods other than GET and HEAD, a wrong token, a missing token, a wrong
    // path prefix, dot segments in plain and encoded form, an overlong path and a path outside the
    // module. Each must give 404 and take no use of the entry. --path-as-is is needed because curl
    // otherwise resolves dot segments before sending.
    struct Case {
        std::string args, url;
    } cases[] = {
        {"-X POST -d x=1", uri},
        {"-X PUT -d x=1", uri},
        {"", base + wrong},
        {"", base + path.substr(0, slash)},
        {"", base + "/_pc1_1" + path.substr(path.find('/', 1))},
        {"--path-as-is", base + path.substr(0, slash) + "/../" + path.substr(slash + 1)},
        {"--path-as-is", base + path.substr(0, slash) + "/%2e%2e/" + path.substr(slash + 1)},
        {"", base + path + std::string(3000, 'a')},
        {"", base + "/etc/passwd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(404, Curl(c.args, c.url).status);
        EXPECT_EQ(0, mHost.UseCount(uri));
    }
    // The length is passed explicitly because a zero byte would end an ordinary C string and
    // vanish from the request.
    std::string nul = Raw("GET " + path + std::string("\0", 1) + " HTTP/1.1\r\nHost: x\r\n\r\n");
    // The answer may be any error or nothing at all; it just must not be a 200.
    EXPECT_EQ(std::string::npos, nul.find(" 200 ")) << nul;
    EXPECT_EQ(0, mHost.UseCount(uri));
    // A query after a valid path is ignored.
    EXPECT_EQ(200, Curl("", uri + "?a=1&b=../../x").status);
    EXPECT_TRUE(mHost.WaitUseCount(uri, 0));
}

TEST_F(PushControllerServeTest, EvictedEntriesAreGone)
{
    // With room for a single entry, publishing the second file has to push out the first. The
    // fixture's Curl works for this host as well, since it takes a whole URL.
    PushControllerHost small("", 1);
    ASSERT_NE(0, small.Port());
    std::string a = small.Publish(std::string(ONDEX_TESTS_DIR) + "/fixtures/media/mp3_5s.mp3");
    ASSERT_EQ(200, Curl("-I", a).status);
    ASSERT_TRUE(small.WaitUseCount(a, 0)); // an entry in use is not evicted
    std::string b = small.Publish(std::string(ONDEX_TESTS_DIR) + "/fixtures/media/song.mp3");
    ASSERT_NE("", b);
    EXPECT_EQ(404, Curl("-I", a).status);
    EXPECT_EQ(200, Curl("-I", b).status);
}

// Hands out a stream over one file for one stream ID.
class OneFileProvider : public PushControllerCustomStreamProvider {
public:
    explicit OneFileProvider(const std::string& aFile) : mFile(aFile) {}
    // Returning null means that this provider does not know the ID. Otherwise each call opens the
    // file anew and gives the stream to the caller, so two requests never share a read position.
    zoStream* CreateStream(const zoCString& aStreamID, const zoCString&, const zoCString& aMimeType) override
    {
        if (aStreamID != "live-1")
            return nullptr;
        mCalls++;
        return new zoFileGetStream(new zoFile(mFile.c_str(), zoFile::kAccessRead), aMimeType.c_str(), "live.mp3");
    }
    std::string mFile;
    // Atomic because streams are created while a request is served, which need not be on the
    // test's thread.
    std::atomic<int> mCalls{0};
};

TEST_F(PushControllerServeTest, StreamIDsNeedAProvider)
{
    const std::string data = Pattern(700);
    std::string file = mHost.Dir().Write("live.bin", data);
    zoMediaInfo info;
    info.Set("mt", "audio/mpeg");
    info.Set("fe", "mp3");
    // "live-path" is no real file. The stream ID at the end makes the module ask a provider for
    // the content when a request arrives.
    std::string uri = mHost.Publish("live-path", &info, 0, "", nullptr, nullptr,
                                    PushControllerModule::resource_item, "live-1");
    ASSERT_NE("", uri);
    LogCapture log;
    EXPECT_EQ(404, Curl("", uri).status);
    EXPECT_EQ(1u, log.Count("Unable to find a provider for StreamID: live-1"));
    // The failed request must give back whatever use it took, or the entry could no longer be
    // evicted.
    EXPECT_EQ(0, mHost.UseCount(uri));
    OneFileProvider provider(file);
    // The provider is looked up per request, so the URI published before it was added starts to
    // work without being published again.
    mHost.Module().AddCustomStreamProvider(&provider);
    CurlResult r = Curl("", uri);
    EXPECT_EQ(200, r.status);
    EXPECT_EQ(data, r.body);
    EXPECT_EQ(1, provider.mCalls.load());
    EXPECT_TRUE(mHost.WaitUseCount(uri, 0));
    mHost.Stop(); // no request may reach the provider after it is gone
}

// A stream that seeks in time by itself and allows it whatever its protocol
// information says.
class TimeSeekingStream : public zoFileGetStream {
public:
    TimeSeekingStream(const std::string& aFile, const char* aMimeType)
        : zoFileGetStream(new zoFile(aFile.c_str(), zoFile::kAccessRead), aMimeType, "timed.jpg")
    {
    }
    // Claims two time seek abilities on top of those of the base class. Together they carry a
    // request past the check that answers 406 for a plain file.
    bool HasCapability(int aCapability) override
    {
        return aCapability == kzoStreamCapability_NativeTimeSeek || aCapability == kzoStreamCapability_TimeSeekAllowed ||
               zoFileGetStream::HasCapability(aCapability);
    }
    // Accepts any time without moving the read position, which is enough for tests that look at
    // status codes.
    int SeekTime(uint32_t) override { return kzoStream_Data; }
};

// Unlike OneFileProvider it accepts any stream ID.
class TimeSeekProvider : public PushControllerCustomStreamProvider {
public:
    explicit TimeSeekProvider(const std::string& aFile) : mFile(aFile) {}
    zoStream* CreateStream(const zoCString&, const zoCString&, const zoCString& aMimeType) override
    {
        return new TimeSeekingStream(mFile, aMimeType.c_str());
    }
    std::string mFile;
};

TEST_F(PushControllerServeTest, InteractiveWithATimeRangeIsABadRequest)
{
    std::string file = mHost.Dir().Write("timed.bin", Pattern(500));
    zoMediaInfo info;
    info.Set("mt", "image/jpeg");
    info.Set("fe", "jpg");
    std::string uri = mHost.Publish("timed", &info, 0, "", nullptr, nullptr, PushControllerModule::resource_item,
                                    "timed-1");
    TimeSeekProvider provider(file);
    mHost.Module().AddCustomStreamProvider(&provider);
    // The stream permits time seek, so the request gets past the 406 check and fails on the
    // combination itself: a time range together with the Interactive mode gives 400. Interactive
    // alone, on the next line, is served.
    EXPECT_EQ(400, Curl("-H 'TimeSeekRange.dlna.org: npt=0-' -H 'transferMode.dlna.org: Interactive'", uri).status);
    EXPECT_EQ(200, Curl("-H 'transferMode.dlna.org: Interactive'", uri).status);
    EXPECT_TRUE(mHost.WaitUseCount(uri, 0));
    // The provider is a local that is destroyed before the fixture's host, so serving must end
    // while the provider still exists.
    mHost.Stop();
}

TEST_F(PushControllerServeTest, UseCountsFollowTheTransfers)
{
    const std::string data = Pattern(2 * 1024 * 1024);
    std::string uri = PublishBytes("slow.mp3", data);
    std::string out1 = mHost.Dir().File("o1"), out2 = mHost.Dir().File("o2");
    auto start = std::chrono::steady_clock::now();
    // 2 MiB at 500 KiB per second takes about 4 seconds, long enough for both transfers to overlap
    // and for the count to reach 2.
    std::thread a([&] { RunCommand("curl -s --max-time 30 --limit-rate 500k -o '" + out1 + "' '" + uri + "'"); });
    std::thread b([&] { RunCommand("curl -s --max-time 30 --limit-rate 500k -o '" + out2 + "' '" + uri + "'"); });
    EXPECT_TRUE(mHost.WaitUseCount(uri, 2, 4000 * TestTimeScale()));
    a.join();
    b.join();
    // If the transfers had ended much faster, the rate limit would not have worked and the count
    // of 2 would have been a matter of luck.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(data, ScratchDir::Read(out1));
    EXPECT_EQ(data, ScratchDir::Read(out2));
    EXPECT_TRUE(mHost.WaitUseCount(uri, 0));
}

TEST_F(PushControllerServeTest, AKilledReaderGivesItsUseBack)
{
    std::string uri = PublishBytes("big.mp3", Pattern(8 * 1024 * 1024));
    // A direct fork gives the process ID of curl itself. Through RunCommand the signal could hit a
    // shell and leave curl running.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execlp("curl", "curl", "-s", "--limit-rate", "20k", "-o", "/dev/null", uri.c_str(), (char*)nullptr);
        // Reached when exec fails. _exit leaves the child at once, so it neither runs the rest of
        // the test nor flushes the parent's buffered output a second time.
        _exit(127);
    }
    // At 20 KiB per second the 8 MiB would take almost 7 minutes, so the transfer is certain to be
    // under way when the signal comes.
    EXPECT_TRUE(mHost.WaitUseCount(uri, 1, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // SIGKILL gives curl no chance to finish in order. The server learns of it from the closed
    // connection alone and must release the entry then.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(mHost.WaitUseCount(uri, 0, 5000 * TestTimeScale()));
}

TEST_F(PushControllerServeTest, WgetResumesAHalfCopy)
{
    if (!HasTool("wget"))
        GTEST_SKIP() << "wget is not installed";
    const std::string data = Pattern(300000);
    std::string uri = PublishBytes("resume.mp3", data);
    // The copy holds the first 120000 of 300000 bytes, so wget has to ask for the remaining 180000
    // and append them. Equality at the end shows that the range started at exactly the right byte.
    std::string copy = mHost.Dir().Write("copy.mp3", data.substr(0, 120000));
    int status = -1;
    RunCommand("wget -q -c -T 20 -O '" + copy + "' '" + uri + "'", &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(data, ScratchDir::Read(copy));
}

TEST_F(PushControllerServeTest, FfprobeSeeksToAnIndexAtTheEnd)
{
    if (!HasTool("ffmpeg") || !HasTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg is not installed";
    std::string mp4 = mHost.Dir().File("late-index.mp4");
    int status = -1;
    // Without faststart the index of the MP4 is written after the media data. ffprobe must jump to
    // the end of the file and back, which over HTTP means range requests.
    RunCommand("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=3 -f lavfi -i testsrc=size=64x48:rate=10 "
               "-t 3 -c:v mpeg4 -c:a aac -movflags -faststart '" + mp4 + "'",
               &status);
    ASSERT_EQ(0, status) << "ffmpeg could not make the file";
    // No description is passed, so the module has to parse this file itself.
    std::string uri = mHost.Publish(mp4);
    ASSERT_NE("", uri);
    std::string out = RunCommand("ffprobe -v error -show_entries format=duration:stream=codec_type -of csv=p=0 '" +
                                     uri + "'",
                                 &status);
    EXPECT_EQ(0, status) << out;
    EXPECT_NE(std::string::npos, out.find("audio")) << out;
    EXPECT_NE(std::string::npos, out.find("video")) << out;
    EXPECT_NE(std::string::npos, out.find("3.0")) << out;
    EXPECT_TRUE(mHost.WaitUseCount(uri, 0));
}

// HTTP/1.1 clients get the exact length of a complete file, so they can
// tell its duration and seek: curl sees the length, ffprobe the duration.
TEST_F(PushControllerServeTest, CompleteFilesCarryTheirLengthForHTTP11Clients)
{
    const std::string data = Pattern(1000);
    std::string uri = PublishBytes("len.mp3", data);
    CurlResult head = Curl("-I", uri);
    EXPECT_EQ(200, head.status);
    EXPECT_EQ("1000", Header(head.headers, "Content-Length"));
    CurlResult parts = Curl("-r 0-9,20-29", uri);
    EXPECT_EQ(206, parts.status);
    // A multipart body also contains delimiters and part headers, so its length is compared with
    // what curl received and not with the 20 bytes requested.
    EXPECT_EQ(std::to_string(parts.body.size()), Header(parts.headers, "Content-Length"));
    EXPECT_EQ("<absent>", Header(parts.headers, "Transfer-Encoding"));
    EXPECT_TRUE(mHost.WaitUseCount(uri, 0));
    if (!HasTool("ffprobe"))
        GTEST_SKIP() << "ffprobe is not installed";
    std::string mp3 = mHost.Publish(std::string(ONDEX_TESTS_DIR) + "/fixtures/media/mp3_5s.mp3");
    int status = -1;
    std::string out = RunCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + mp3 + "'", &status);
    EXPECT_EQ(0, status) << out;
    double seconds = atof(out.c_str());
    // The window of half a second each way allows for a duration that ffprobe estimates and for
    // padding in the MP3.
    EXPECT_GT(seconds, 4.5) << out;
    EXPECT_LT(seconds, 5.5) << out;
    EXPECT_TRUE(mHost.WaitUseCount(mp3, 0));
}

// The published path is opened and parsed, whatever the host's working
// directory holds under the same name.
TEST_F(PushControllerServeTest, PublishedPathIsServedFromAnyWorkingDirectory)
{
    ScratchDir decoys;
    char previous[4096];
    ASSERT_NE(nullptr, getcwd(previous, sizeof previous));
    // The working directory belongs to the whole process, so it is put back at the end for the
    // tests that follow.
    ASSERT_EQ(0, chdir(decoys.Path().c_str()));
    for (const char* name : {"mp3_5s.mp3", "mp4_3s.mp4"}) {
        SCOPED_TRACE(name);
        std::string real = ScratchDir::Read(std::string(ONDEX_TESTS_DIR) + "/fixtures/media/" + name);
        ASSERT_FALSE(real.empty());
        std::string path = mHost.Dir().Write(name, real);
        // The decoy has the same bare name in the current directory. If any step dropped the
        // folder from the path, it would open these bytes and either the parse or the comparison
        // would fail.
        decoys.Write(name, "decoy bytes of the same name");
        // Publishing without a description covers the parser's way of opening the path, and the
        // download after it covers the stream's.
        std::string uri = mHost.Publish(path);
        ASSERT_NE("", uri);
        EXPECT_EQ(real, Curl("", uri).body);
        // The duration reaches the stream: a time seek inside it is refused as
        // not offered (406), not as outside the media (400).
        EXPECT_EQ(406, Curl("-H 'TimeSeekRange.dlna.org: npt=1-'", uri).status);
        EXPECT_TRUE(mHost.WaitUseCount(uri, 0));
    }
    ASSERT_EQ(0, chdir(previous));
}

// A file that shrinks during the transfer cuts the answer at once: curl sees
// a partial transfer (18), and the entry's use comes back within a second.
TEST_F(PushControllerServeTest, AFileThatShrinksCutsTheAnswer)
{
    const size_t size = 4 * 1024 * 1024;
    std::string uri = PublishBytes("shrink.mp3", Pattern(size));
    std::string path = mHost.Dir().File("shrink.mp3");
    std::atomic<int> exit{-1};
    std::atomic<long long> endedMs{0};
    auto start = std::chrono::steady_clock::now();
    std::thread reader([&] {
        int status = -1;
        // At 1 MiB per second the 4 MiB need about 4 seconds, so the file can be cut while the
        // answer is still running.
        RunCommand("curl -s --max-time 30 --limit-rate 1M -o /dev/null '" + uri + "'", &status);
        exit = status;
        endedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                      .count();
    });
    EXPECT_TRUE(mHost.WaitUseCount(uri, 1, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The file now ends at 1060921 bytes while the answer has already promised 4194304. The server
    // can't keep that promise and has to close the connection.
    ASSERT_EQ(0, truncate(path.c_str(), 1024 * 1024 + 12345));
    auto cut = std::chrono::steady_clock::now();
    // The use must come back soon after the cut. A server that kept waiting for the missing bytes
    // would hold the entry and fail here.
    EXPECT_TRUE(mHost.WaitUseCount(uri, 0, 1000 * TestTimeScale()));
    EXPECT_LT(std::chrono::steady_clock::now() - cut, ScaledMs(1000));
    reader.join();
    // 18 is curl's code for a transfer that ended short of its announced length; its own time
    // limit would give 28.
    EXPECT_EQ(18, exit.load());
    EXPECT_LT(endedMs.load(), 20000);
}

TEST(PushControllerServeLimits, StreamingKeysAreHeldToTheirBounds)
{
    // The capture starts before the host is created, so lines logged while the settings are read
    // are counted as well.
    LogCapture log;
    // The values are far too small or far too large on purpose. The transfer must still deliver
    // the file unchanged, which it could not do reliably with sizes taken as written.
    PushControllerHost host("[Streaming]\nPreferredReadSize=1\nSendBufferSize=999999999\nStallingLimit=5\n");
    ASSERT_NE(0, host.Port());
    zoMediaInfo info;
    info.Set("mt", "audio/mpeg");
    const std::string data = Pattern(50000);
    std::string uri = host.Publish(host.Dir().Write("k.mp3", data), &info);
    std::string out = host.Dir().File("k.out");
    int status = -1;
    RunCommand("curl -s --max-time 20 -o '" + out + "' '" + uri + "'", &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(data, ScratchDir::Read(out));
    EXPECT_EQ(1u, log.Count("is held to"));
}

TEST(PushControllerServeLimits, AnEngineThatTakesNoAgentAnswers404)
{
    TestConfigFolder folder;
    UPnPStack stack("Stack.ini");
    zoStreamingEngine idle; // never set up: it takes no agent
    auto* module = new PushControllerModule(&stack, &idle, nullptr, "Push.ini", 4, "PushController");
    // Starting the stack also starts the module's server, so the port is known from here on.
    ASSERT_TRUE(stack.start());
    ASSERT_NE(0, module->GetPort());
    zoMediaInfo info;
    info.Set("mt", "audio/mpeg");
    // resource_uri with null records makes a bare URI: nothing is written apart from the table
    // entry that the request below looks up.
    zoCString uri = module->CreateResourceURI(PushControllerModule::resource_uri, "127.0.0.1", 0, nullptr,
                                              std::string(ONDEX_TESTS_DIR "/fixtures/media/mp3_5s.mp3").c_str(), "",
                                              "", nullptr, nullptr, nullptr, &info, 0);
    ASSERT_FALSE(uri.IsEmpty());
    int status = -1;
    // The body is thrown away and -w prints the status code, so the command's output is exactly
    // that number.
    std::string code = RunCommand(std::string("curl -s --max-time 5 -o /dev/null -w '%{http_code}' '") + uri.c_str() + "'",
                                  &status);
    EXPECT_EQ("404", code);
    module->LockTable();
    unsigned long index;
    ASSERT_TRUE(module->GetInfoForURIPath(uri, &index));
    // The request had already found the entry when the engine turned its agent down. The use taken
    // for it must be returned on this path too.
    EXPECT_EQ(0, module->GetEntryAt(index)->mUseCount);
    module->UnlockTable();
    stack.stop();
}

} // namespace

namespace {

TEST(PushControllerLife, StopWithSlowReadersLeavesNoAgentAndARestartServesOnANewPort)
{
    PushControllerHost host("[Streaming]\nSendBufferSize=8192\n");
    ASSERT_NE(0, host.Port());
    zoMediaInfo info;
    info.Set("mt", "audio/mpeg");
    std::string uri = host.Publish(host.Dir().Write("long.mp3", Pattern(16 * 1024 * 1024)), &info);
    // The readers are separate processes, so they can be killed one by one later on. At 20 KiB per
    // second none of them gets near the end of the 16 MiB.
    std::vector<pid_t> readers;
    for (int i = 0; i < 3; ++i) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            execlp("curl", "curl", "-s", "--max-time", "60", "--limit-rate", "20k", "-o", "/dev/null", uri.c_str(),
                   (char*)nullptr);
            _exit(127);
        }
        readers.push_back(pid);
    }
    // Stopping makes sense as a test only once the three transfers are running, each with an agent
    // of its own.
    EXPECT_TRUE(host.WaitUseCount(uri, 3, 5000));
    EXPECT_EQ(3u, host.Module().GetAgentCount());
    uint16_t oldPort = host.Port();
    auto start = std::chrono::steady_clock::now();
    host.Stop();
    // Waiting for the readers to finish would take until their 60 second limit, so this bound
    // shows that the stop cuts them off.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5 * TestTimeScale()));
    EXPECT_EQ(0u, host.Module().GetAgentCount());
    EXPECT_EQ(0, host.Port());
    // The entry itself survives the stop, but the uses held by the ended transfers must be gone.
    EXPECT_EQ(0, host.UseCount(uri));
    for (pid_t pid : readers) {
        // A reader may have ended already when the server closed. Its process ID stays reserved
        // until waitpid, so the signal can't reach another process.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }

    ASSERT_TRUE(host.Start());
    ASSERT_NE(0, host.Port());
    EXPECT_NE(oldPort, host.Port());
    std::string again = host.Publish(host.Dir().Write("short.mp3", Pattern(1000)), &info);
    int status = -1;
    std::string body = RunCommand("curl -s --max-time 10 '" + again + "'", &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(Pattern(1000), body);
    // An entry published before the stop is still there, reachable on the new port.
    std::string old = uri;
    // The port is the first place in the URI where these digits can occur, as the host part before
    // it is the dotted loopback address. The rest, ID and token included, stays the same and must
    // still be accepted.
    old.replace(old.find(std::to_string(oldPort)), std::to_string(oldPort).size(), std::to_string(host.Port()));
    EXPECT_EQ("200", RunCommand("curl -s -I --max-time 10 -o /dev/null -w '%{http_code}' '" + old + "'"));
}

} // namespace

namespace {

TEST(PushControllerLife, OnePeerCannotHoldMoreSessionsThanItsBound)
{
    // Two sessions are allowed per peer and three clients connect from the same address, so one
    // has to be left out.
    PushControllerHost host("[WebServer]\nMaxSessionsPerPeer=2\n[Streaming]\nSendBufferSize=4096\n");
    ASSERT_NE(0, host.Port());
    zoMediaInfo info;
    info.Set("mt", "audio/mpeg");
    std::string uri = host.Publish(host.Dir().Write("held.mp3", Pattern(8 * 1024 * 1024)), &info);
    std::string request = "GET " + PushControllerHost::PathOf(uri) + " HTTP/1.1\r\nHost: x\r\n\r\n";
    TcpClient clients[3];
    for (TcpClient& c : clients) {
        ASSERT_TRUE(c.Connect(host.Port(), 4096));
        // The clients send a request and never read. The 8 MiB answers can't fit into the buffers,
        // so accepted sessions stay open until the clients close.
        c.Send(request);
    }
    EXPECT_TRUE(host.WaitUseCount(uri, 2, 5000));
    // Reaching 2 is not enough: the pause gives the third request time to be served by mistake
    // before the count is read again.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(2, host.UseCount(uri));
    for (TcpClient& c : clients)
        c.Close();
    EXPECT_TRUE(host.WaitUseCount(uri, 0, 5000 * TestTimeScale()));
}

// Readers that read nothing fill the session table; once their answers have
// stalled 10 s, their address keeps 4 of them and a new reader is served,
// while a kept reader (a renderer that paused) goes on where it stopped.
TEST(PushControllerLife, ReadersThatReadNothingGiveWayOnceStalled)
{
    PushControllerHost host("[WebServer]\nMaxSessions=8\n[Streaming]\nSendBufferSize=4096\n");
    ASSERT_NE(0, host.Port());
    zoMediaInfo info;
    info.Set("mt", "audio/mpeg");
    std::string uri = host.Publish(host.Dir().Write("held.mp3", Pattern(4 * 1024 * 1024)), &info);
    std::string request = "GET " + PushControllerHost::PathOf(uri) + " HTTP/1.1\r\nHost: x\r\n\r\n";
    // Opens a connection from a chosen loopback address, so that the server sees different peers
    // although they all run on this machine. The caller owns the returned descriptor and closes
    // it.
    auto connectFrom = [&](const char* aSource) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int small = 4096;
        // The receive buffer is set before connecting because it influences the window offered
        // during the handshake. A small one makes an unread answer stall early.
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, aSource, &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(host.Port());
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The local port is left at 0, so the system picks a free one and the eight connections
        // from one address don't collide.
        EXPECT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local));
        EXPECT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote));
        EXPECT_EQ((ssize_t)request.size(), send(fd, request.data(), request.size(), MSG_NOSIGNAL));
        return fd;
    };
    // Reads until the time is up, the peer closes or more than 100000 bytes have arrived. aClosed
    // tells the last two apart from a close: it becomes true on an end of stream or an error.
    auto readFor = [](int aFd, int aMs, bool* aClosed) {
        std::string got;
        *aClosed = false;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aMs);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{aFd, POLLIN, 0};
            // Waits in steps of 50 ms, so a silent connection still reaches the check of the
            // deadline.
            if (poll(&p, 1, 50) <= 0)
                continue;
            char buffer[65536];
            ssize_t n = recv(aFd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                *aClosed = true;
                break;
            }
            got.append(buffer, (size_t)n);
            if (got.size() > 100000)
                break;
        }
        return got;
    };
    std::vector<int> deaf;
    // Eight readers from one address fill the table of MaxSessions=8 completely.
    for (int k = 0; k < 8; ++k)
        deaf.push_back(connectFrom("127.0.0.2"));
    ASSERT_TRUE(host.WaitUseCount(uri, 8, 5000));
    bool closed = false;
    int early = connectFrom("127.0.0.9");
    // A ninth connection from another address is turned away, because a session may give way only
    // after its answer has stalled for the full time.
    EXPECT_EQ(0u, readFor(early, 2000, &closed).find("HTTP/1.1 503 ")) << "nothing has stalled 10 s yet";
    close(early);
    // Half a second more than the 10 second limit, so that each of the eight answers has passed
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(10500));
    EXPECT_TRUE(host.WaitUseCount(uri, 4, 3000 * TestTimeScale())) << "4 stalled answers stay for the address " << host.UseCount(uri);
    auto started = std::chrono::steady_clock::now();
    // Four places are free now, so the same address that got a 503 before must be served promptly.
    int honest = connectFrom("127.0.0.9");
    std::string got = readFor(honest, 5000, &closed);
    EXPECT_EQ(0u, got.find("HTTP/1.1 200 ")) << got.substr(0, 200);
    EXPECT_GT(got.size(), 10000u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    close(honest);
    size_t goingOn = 0;
    for (int fd : deaf) {
        std::string more = readFor(fd, 300, &closed);
        // A dropped connection can still hand over bytes that were buffered before the close. A
        // reader counts as kept when no close was seen and more than 10000 bytes arrived.
        if (!closed && more.size() > 10000)
            ++goingOn;
        close(fd);
    }
    EXPECT_EQ(4u, goingOn) << "the kept readers go on where they stopped";
    EXPECT_TRUE(host.WaitUseCount(uri, 0, 5000 * TestTimeScale()));
}

} // namespace

#include "platform/zoMediaParser/zoMediaParserManager.h"

#include <condition_variable>
#include <mutex>

namespace {

// Parsers that hold every parse until released.
class HeldParsers : public zoMediaParserManager {
public:
    HeldParsers() { AddStandardParsers(0); }
    // Reports its arrival, then blocks until Release, and only then does the real parse. This
    // keeps a publication inside the parser for as long as the test wants.
    zoMediaInfo* Parse(zoMediaParserStream* aStream) override
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mEntered = true;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return mReleased; });
        // The mutex guards the two flags and nothing else, so it is given up before the real parse
        // begins.
        lock.unlock();
        return zoMediaParserManager::Parse(aStream);
    }
    void WaitEntered()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // The wait ends after 5 seconds even if no parse has begun, and the caller is not told
        // which of the two happened.
        mChanged.wait_for(lock, std::chrono::seconds(5), [this] { return mEntered; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The flag stays set, so a parse that arrives later passes without waiting.
        mReleased = true;
        mChanged.notify_all();
    }
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mEntered = false;
    bool mReleased = false;
};

TEST(PushControllerLife, ASlowParseNeverHoldsUpServing)
{
    TestConfigFolder folder;
    // Declared before the stack and so destroyed after it, which keeps the parsers alive for as
    // long as the module may use them.
    HeldParsers parsers;
    UPnPStack stack("Stack.ini");
    auto* module = new PushControllerModule(&stack, nullptr, &parsers, "Push.ini", 8, "PushController");
    ASSERT_TRUE(stack.start());
    zoMediaInfo info;
    info.Set("mt", "audio/mpeg");
    // The description is given, so this publication does not go through the held parsers and
    // returns at once.
    zoCString served = module->CreateResourceURI(PushControllerModule::resource_uri, "127.0.0.1", 0, nullptr,
                                                 ONDEX_TESTS_DIR "/fixtures/media/song.mp3", "", "", nullptr, nullptr,
                                                 nullptr, &info, 0);
    ASSERT_FALSE(served.IsEmpty());
    std::string parsed;
    // Without a description this publication enters Parse and blocks there. It needs its own
    // thread, as the test must go on to make a request meanwhile.
    std::thread publisher([&] {
        zoCString uri = module->CreateResourceURI(PushControllerModule::resource_uri, "127.0.0.1", 0, nullptr,
                                                  ONDEX_TESTS_DIR "/fixtures/media/mp3_5s.mp3", "", "", nullptr,
                                                  nullptr, nullptr, nullptr, 0);
        parsed = uri.c_str();
    });
    parsers.WaitEntered();
    // The request has to look up its entry while the other publication is still parsing. A table
    // lock held during the parse would keep it waiting until curl gives up after 5 seconds.
    std::string code = RunCommand(std::string("curl -s -I --max-time 5 -o /dev/null -w '%{http_code}' '") +
                                  served.c_str() + "'");
    EXPECT_EQ("200", code);
    // The release must come before the join; the other way round, the publisher would wait for the
    // release and the test for the publisher.
    parsers.Release();
    publisher.join();
    // The thread writes parsed, and the join makes it readable here. The delayed publication must
    // still succeed.
    EXPECT_NE("", parsed);
    stack.stop();
}

} // namespace
