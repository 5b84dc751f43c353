/*
 * Runs a real minidlnad process for tests inside a throwaway folder under /tmp. Start fills the
 * folder with generated media, extra files and a configuration, forks the server and polls its
 * HTTP port until the description document comes back. WaitForScan then sends Browse requests to
 * the same address, and Stop ends the process before it deletes the folder. mPid and mDir hold
 * what is left to clean up; Stop resets both, so it can be called repeatedly and from the
 * destructor.
 */
#include "MiniDlna.h"

#include "TcpClient.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* kBinary = "/usr/sbin/minidlnad";

// The address is zeroed, so bind asks for port 0 and the kernel picks an unused one; getsockname
// reads it back. The socket is closed again so that the server can bind the same number.
uint16_t sFreePort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

void sPut32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += (char)((v >> (8 * i)) & 0xFF);
}
void sPut16(std::string& s, uint16_t v)
{
    s += (char)(v & 0xFF);
    s += (char)(v >> 8);
}
void sPutBE32(std::string& s, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        s += (char)((v >> (8 * i)) & 0xFF);
}

// One second of a 440 Hz square wave, 8 kHz mono 16-bit PCM.
std::string sWav()
{
    const uint32_t rate = 8000, samples = 8000;
    std::string data;
    // Nine samples per half wave make a period of 18 samples, so 8000 / 18 gives about 444 Hz. The
    // cast keeps the two's complement bits: -8000 becomes 0xE0C0, stored as C0 E0.
    for (uint32_t i = 0; i < samples; ++i)
        sPut16(data, (uint16_t)(((i / 9) % 2) ? 8000 : -8000));
    std::string w = "RIFF";
    // The RIFF size counts everything after its own field: 4 bytes "WAVE", 24 for the fmt chunk, 8
    // for the data header, then the samples. With 16000 sample bytes that is 16036.
    sPut32(w, 36 + (uint32_t)data.size());
    w += "WAVEfmt ";
    sPut32(w, 16);
    sPut16(w, 1);
    sPut16(w, 1);
    sPut32(w, rate);
    sPut32(w, rate * 2);
    sPut16(w, 2);
    sPut16(w, 16);
    w += "data";
    sPut32(w, (uint32_t)data.size());
    return w + data;
}

uint32_t sCrc32(const std::string& s)
{
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : s) {
        c ^= b;
        // Bitwise reflected CRC-32 as PNG uses it. 0 - (c & 1) is all ones when the low bit is set
        // and zero otherwise, so the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// The length field covers the data alone, while the CRC covers the type and the data.
std::string sChunk(const char* type, const std::string& data)
{
    std::string out;
    sPutBE32(out, (uint32_t)data.size());
    std::string body = std::string(type) + data;
    out += body;
    sPutBE32(out, sCrc32(body));
    return out;
}

// A 16x16 RGB PNG with an uncompressed (stored) zlib stream.
std::string sPng()
{
    const int w = 16, h = 16;
    std::string raw;
    for (int y = 0; y < h; ++y) {
        // Each row starts with filter type 0 (none), which makes a row 1 + 16 * 3 = 49 bytes and
        // the image 784.
        raw += '\0';
        for (int x = 0; x < w; ++x) {
            raw += (char)(x * 16);
            raw += (char)(y * 16);
            raw += (char)128;
        }
    }
    std::string z = "\x78\x01";
    z += '\x01'; // final stored block
    // A stored block gives its length and then the complement, here 0x0310 and 0xFCEF. The field
    // has 16 bits, so a picture with more than 65535 raw bytes would need several blocks.
    sPut16(z, (uint16_t)raw.size());
    sPut16(z, (uint16_t)~raw.size());
    z += raw;
    // Adler-32 of the uncompressed bytes, which ends the zlib stream in big-endian order, unlike
    // the block lengths.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    sPutBE32(z, (b << 16) | a);
    std::string ihdr;
    sPutBE32(ihdr, w);
    sPutBE32(ihdr, h);
    // Bit depth 8, colour type 2 (RGB), then zeros for compression, filter and interlace. The
    // explicit length is needed because the literal contains NUL bytes.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + sChunk("IHDR", ihdr) + sChunk("IDAT", z) + sChunk("IEND", "");
}

void sWrite(const std::string& path, const std::string& data)
{
    std::ofstream f(path, std::ios::binary);
    f << data;
}

} // namespace

MiniDlna::MiniDlna() = default;

MiniDlna::~MiniDlna()
{
    Stop();
}

bool MiniDlna::Installed()
{
    return access(kBinary, X_OK) == 0;
}

std::string MiniDlna::BaseUrl() const
{
    return "http://" + mListeningIp + ":" + std::to_string(mPort);
}

bool MiniDlna::Start()
{
    return Start(Options());
}

// Call Stop before starting the same object again, because mDir and mPid are overwritten here.
// Failures after mkdtemp may leave the folder in place; Stop or the destructor removes it.
bool MiniDlna::Start(const Options& aOptions)
{
    if (!Installed()) {
        mError = "minidlna is not installed (no /usr/sbin/minidlnad)";
        return false;
    }
    char dir[] = "/tmp/minidlnaXXXXXX";
    if (mkdtemp(dir) == nullptr) {
        mError = "mkdtemp failed";
        return false;
    }
    mDir = dir;
    mMediaDir = mDir + "/media";
    mkdir(mMediaDir.c_str(), 0755);
    mkdir((mDir + "/db").c_str(), 0755);
    mkdir((mDir + "/log").c_str(), 0755);
    sWrite(mMediaDir + "/tone.wav", sWav());
    sWrite(mMediaDir + "/square.png", sPng());
    for (const auto& file : aOptions.mediaFiles) {
        // Makes each parent folder in turn: "a/b/c.wav" creates "a", then "a/b". mkdir's result is
        // ignored, since a folder shared by several files already exists the second time.
        for (size_t slash = file.first.find('/'); slash != std::string::npos; slash = file.first.find('/', slash + 1))
            mkdir((mMediaDir + "/" + file.first.substr(0, slash)).c_str(), 0755);
        sWrite(mMediaDir + "/" + file.first, file.second);
    }
    mListeningIp = aOptions.listeningIp;
    mPort = sFreePort();
    std::string conf = mDir + "/minidlna.conf";
    {
        // The inner scope closes the stream, so the whole configuration is on disk before the
        // child reads it.
        std::ofstream f(conf);
        f << "network_interface=" << aOptions.networkInterface << "\n"
          << "listening_ip=" << aOptions.listeningIp << "\n"
          << "port=" << mPort << "\n"
          << "db_dir=" << mDir << "/db\n"
          << "log_dir=" << mDir << "/log\n"
          << "media_dir=" << mMediaDir << "\n"
          << "inotify=no\n"
          << "notify_interval=" << aOptions.notifyInterval << "\n"
          << "friendly_name=" << aOptions.friendlyName << "\n";
    }
    std::string pidFile = mDir + "/minidlna.pid";
    mPid = fork();
    if (mPid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // With -d the server stays in the foreground, so mPid remains the process to watch and to
        // stop.
        execl(kBinary, kBinary, "-f", conf.c_str(), "-d", "-P", pidFile.c_str(), (char*)nullptr);
        // Reached only when execl fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent. The parent then reports the raw wait status, 127 * 256 = 32512.
        _exit(127);
    }
    if (mPid < 0) {
        mError = "fork failed";
        return false;
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aOptions.startTimeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        // Notices an early exit at once instead of waiting for the time-out. The call also reaps
        // the child, so mPid is cleared to keep Stop from signalling a number the system may
        // reuse.
        if (waitpid(mPid, &status, WNOHANG) == mPid) {
            mPid = -1;
            mError = "minidlnad exited at start (status " + std::to_string(status) + ")";
            return false;
        }
        TcpClient c;
        if (c.Connect(mListeningIp, mPort)) {
            c.Send("GET /rootDesc.xml HTTP/1.1\r\nHost: " + mListeningIp + "\r\nConnection: close\r\n\r\n");
            std::string answer = c.ReadAll(1000);
            // An open port is not enough: the first 12 characters must be a 200 status line,
            // otherwise the loop tries again with a new connection.
            if (answer.compare(0, 12, "HTTP/1.1 200") == 0 || answer.compare(0, 12, "HTTP/1.0 200") == 0)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    mError = "minidlnad did not answer on port " + std::to_string(mPort);
    Stop();
    return false;
}

bool MiniDlna::WaitForScan(int aTimeoutMs) const
{
    std::string soap =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
        "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
        "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:Browse "
        "xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\"><ObjectID>0</ObjectID>"
        "<BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter><StartingIndex>0</StartingIndex>"
        "<RequestedCount>10</RequestedCount><SortCriteria></SortCriteria></u:Browse></s:Body></s:Envelope>";
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        TcpClient c;
        if (c.Connect(mListeningIp, mPort)) {
            c.Send("POST /ctl/ContentDir HTTP/1.1\r\nHost: " + mListeningIp + "\r\nContent-Type: text/xml; charset=\"utf-8\"\r\n"
                   "SOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"\r\nContent-Length: " +
                   std::to_string(soap.size()) + "\r\nConnection: close\r\n\r\n" + soap);
            std::string answer = c.ReadAll(1000);
            size_t at = answer.find("<NumberReturned>");
            // The tag is 16 characters long, so this looks at the first digit of the count: "3" or
            // "10" passes, "0" leads to another request.
            if (at != std::string::npos && answer.compare(at + 16, 1, "0") != 0)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void MiniDlna::Stop()
{
    if (mPid > 0) {
        kill(mPid, SIGTERM);
        bool gone = false;
        // Allows about two seconds (100 rounds of 20 ms) for an orderly end, then kills. Either
        // way the child is reaped before its folder goes, as its database and log lie there.
        for (int i = 0; i < 100 && !gone; ++i) {
            if (waitpid(mPid, nullptr, WNOHANG) == mPid)
                gone = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!gone) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
        mPid = -1;
    }
    if (!mDir.empty()) {
        RunCommand("rm -rf '" + mDir + "'");
        mDir.clear();
    }
}
