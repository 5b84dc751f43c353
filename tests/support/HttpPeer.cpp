#include "HttpPeer.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string sDecodeBase64(const std::string& in)
{
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t value = 0;
    int bits = -8;
    for (char c : in) {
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

// The value of "key": in a flat JSON line written by the peer.
std::string sField(const std::string& line, const std::string& key)
{
    std::string marker = "\"" + key + "\": ";
    size_t at = line.find(marker);
    if (at == std::string::npos)
        return std::string();
    at += marker.size();
    if (line[at] == '"') {
        size_t end = line.find('"', at + 1);
        return line.substr(at + 1, end - at - 1);
    }
    size_t end = line.find_first_of(",}", at);
    return line.substr(at, end - at);
}

} // namespace

HttpPeer::HttpPeer() = default;

HttpPeer::~HttpPeer()
{
    Stop();
}

bool HttpPeer::Start(const std::string& aScriptJson)
{
    char dir[] = "/tmp/httppeerXXXXXX";
    if (mkdtemp(dir) == nullptr) {
        mError = "mkdtemp failed";
        return false;
    }
    mDir = dir;
    std::string script = mDir + "/script.json";
    mRecord = mDir + "/requests.jsonl";
    {
        std::ofstream f(script);
        f << aScriptJson;
    }
    { std::ofstream f(mRecord); }
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        mError = "pipe failed";
        return false;
    }
    std::string peer = std::string(ONDEX_TESTS_DIR) + "/peers/http_peer.py";
    mPid = fork();
    if (mPid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        execlp("python3", "python3", peer.c_str(), "--script", script.c_str(), "--record", mRecord.c_str(),
               (char*)nullptr);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    mStdin = in[1];
    // Read "PORT <n>\n" (bounded wait).
    std::string line;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[64];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, (size_t)n);
    }
    close(out[0]);
    if (line.compare(0, 5, "PORT ") != 0) {
        mError = "the peer did not start (python3 missing?): '" + line + "'";
        Stop();
        return false;
    }
    mPort = (uint16_t)atoi(line.c_str() + 5);
    return mPort != 0;
}

void HttpPeer::Stop()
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
    if (!mDir.empty()) {
        unlink((mDir + "/script.json").c_str());
        unlink(mRecord.c_str());
        rmdir(mDir.c_str());
        mDir.clear();
    }
}

sockaddr_in HttpPeer::Address() const
{
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(mPort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

std::string HttpPeer::Url(const std::string& aPath) const
{
    return "http://127.0.0.1:" + std::to_string(mPort) + aPath;
}

std::vector<HttpPeer::Request> HttpPeer::Requests() const
{
    std::vector<Request> out;
    std::ifstream f(mRecord);
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line.back() != '}')
            continue; // a line still being written
        Request r;
        r.connection = atoi(sField(line, "conn").c_str());
        r.raw = sDecodeBase64(sField(line, "raw"));
        out.push_back(r);
    }
    return out;
}

bool HttpPeer::WaitForRequests(size_t aCount, int aTimeoutMs) const
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
    while (Requests().size() < aCount) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string HttpPeer::Quote(const std::string& aText)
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
