#include "support/FakeDevice.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string DecodeBase64(const std::string& aText)
{
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t value = 0;
    int bits = -8;
    for (char c : aText) {
        size_t at = kAlphabet.find(c);
        if (at == std::string::npos)
            continue;
        value = (value << 6) | (uint32_t)at;
        bits += 6;
        if (bits >= 0) {
            out += (char)((value >> bits) & 0xFF);
            bits -= 8;
        }
    }
    return out;
}

// Reads one line from aFd within aTimeoutMs; aPending keeps what follows it.
bool ReadLine(int aFd, std::string& aPending, std::string& aLine, int aTimeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
    while (aPending.find('\n') == std::string::npos) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        pollfd p{aFd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        char buffer[256];
        ssize_t n = read(aFd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        aPending.append(buffer, (size_t)n);
    }
    size_t at = aPending.find('\n');
    aLine = aPending.substr(0, at);
    aPending.erase(0, at + 1);
    return true;
}

} // namespace

FakeDevice::~FakeDevice()
{
    Stop();
}

bool FakeDevice::Start(const std::string& aSpecJson, const std::string& aBindAddress)
{
    mAddress = aBindAddress;
    char dir[] = "/tmp/fakedeviceXXXXXX";
    if (mkdtemp(dir) == nullptr) {
        mError = "mkdtemp failed";
        return false;
    }
    mDir = dir;
    std::string spec = mDir + "/spec.json";
    mRecord = mDir + "/requests.jsonl";
    {
        std::ofstream f(spec);
        f << aSpecJson;
    }
    { std::ofstream f(mRecord); }
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        mError = "pipe failed";
        return false;
    }
    std::string script = std::string(ONDEX_TESTS_DIR) + "/peers/fakedevice.py";
    mPid = fork();
    if (mPid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        execlp("python3", "python3", script.c_str(), "--spec", spec.c_str(), "--record", mRecord.c_str(), "--bind",
               mAddress.c_str(), (char*)nullptr);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    mStdin = in[1];
    mStdout = out[0];
    std::string line;
    if (!ReadLine(mStdout, mPending, line, 10000) || line.compare(0, 5, "PORT ") != 0) {
        mError = "the fake device did not start: '" + line + "'";
        Stop();
        return false;
    }
    mPort = (uint16_t)atoi(line.c_str() + 5);
    return mPort != 0;
}

void FakeDevice::Stop()
{
    if (mStdin >= 0) {
        close(mStdin);
        mStdin = -1;
    }
    if (mPid > 0) {
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
        mPid = -1;
    }
    if (mStdout >= 0) {
        close(mStdout);
        mStdout = -1;
    }
    if (!mDir.empty()) {
        unlink((mDir + "/spec.json").c_str());
        unlink(mRecord.c_str());
        rmdir(mDir.c_str());
        mDir.clear();
    }
}

std::string FakeDevice::Url(const std::string& aPath) const
{
    return "http://" + mAddress + ":" + std::to_string(mPort) + aPath;
}

std::vector<std::string> FakeDevice::Requests() const
{
    std::vector<std::string> out;
    std::ifstream f(mRecord);
    std::string line;
    const std::string marker = "\"raw\": \"";
    while (std::getline(f, line)) {
        size_t at = line.find(marker);
        if (line.empty() || line.back() != '}' || at == std::string::npos)
            continue;
        at += marker.size();
        out.push_back(DecodeBase64(line.substr(at, line.find('"', at) - at)));
    }
    return out;
}

bool FakeDevice::WaitForRequests(size_t aCount, int aTimeoutMs) const
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
    while (Requests().size() < aCount) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string FakeDevice::Command(const std::string& aLine)
{
    std::string text = aLine + "\n";
    if (mStdin < 0 || write(mStdin, text.data(), text.size()) != (ssize_t)text.size())
        return std::string();
    std::string line;
    if (!ReadLine(mStdout, mPending, line, 5000))
        return std::string();
    return line;
}

int FakeDevice::Notify(uint16_t aPort, const std::string& aPath, const std::string& aSID, const std::string& aBody,
                       const std::string& aNT, const std::string& aNTS, const std::string& aMethod)
{
    auto field = [](const std::string& aValue) { return aValue.empty() ? std::string("null") : Quote(aValue); };
    std::string line = "{\"notify\": {\"port\": " + std::to_string(aPort) + ", \"path\": " + Quote(aPath) +
                       ", \"sid\": " + field(aSID) + ", \"nt\": " + field(aNT) + ", \"nts\": " + field(aNTS) +
                       ", \"method\": " + Quote(aMethod) + ", \"body\": " + Quote(aBody) + "}}";
    std::string answer = Command(line);
    if (answer.compare(0, 7, "STATUS ") != 0)
        return 0;
    return atoi(answer.c_str() + 7);
}

bool FakeDevice::SendDatagram(const std::string& aHost, uint16_t aPort, const std::string& aText)
{
    return Command("{\"ssdp\": {\"host\": " + Quote(aHost) + ", \"port\": " + std::to_string(aPort) +
                   ", \"text\": " + Quote(aText) + "}}") == "SENT";
}

std::string FakeDevice::Quote(const std::string& aText)
{
    std::string out = "\"";
    for (unsigned char c : aText) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20) {
            char buffer[8];
            snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

std::string FakeDevice::PropertySet(const std::string& aName, const std::string& aValue)
{
    return "<?xml version=\"1.0\"?><e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\"><e:property><" +
           aName + ">" + aValue + "</" + aName + "></e:property></e:propertyset>";
}
