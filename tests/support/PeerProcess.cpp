/*
 * Runs a Python script as a child process and talks to it over two pipes and a file. Start writes
 * the script, launches the peer and takes the port from its first output line; Command then sends
 * a line to its input and reads one back through ReadLine. Requests travel separately: the peer
 * appends them to the record file, which Records parses afresh on each call. Stop closes the
 * pipes, ends the child and deletes the files, so records must be read before it.
 */
#include "support/PeerProcess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
    // Counts the bits collected beyond a full byte, so -8 means none. "TQ==" goes to -2 after T
    // and 4 after Q; 1232 >> 4 is 77, 'M'. The padding is not in the alphabet and is skipped.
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

// The value of "key": in a flat JSON line written by a peer.
std::string Field(const std::string& aLine, const std::string& aKey)
{
    // The marker includes the space after the colon, as Python's json module writes it by default.
    // A string value ends at the next quote without unescaping, which suits base64. From {"conn":
    // 2, "raw": "TQ=="} the results are 2 and TQ==.
    std::string marker = "\"" + aKey + "\": ";
    size_t at = aLine.find(marker);
    if (at == std::string::npos)
        return std::string();
    at += marker.size();
    if (aLine[at] == '"') {
        size_t end = aLine.find('"', at + 1);
        return aLine.substr(at + 1, end - at - 1);
    }
    size_t end = aLine.find_first_of(",}", at);
    return aLine.substr(at, end - at);
}

} // namespace

PeerProcess::~PeerProcess()
{
    Stop();
}

bool PeerProcess::Start(const std::string& aPeer, const std::string& aScriptOption, const std::string& aScriptJson,
                        const std::vector<std::string>& aArguments)
{
    char dir[] = "/tmp/ondexpeerXXXXXX";
    if (mkdtemp(dir) == nullptr) {
        mError = "mkdtemp failed";
        return false;
    }
    mDir = dir;
    mScript = mDir + "/script.json";
    mRecord = mDir + "/requests.jsonl";
    {
        std::ofstream f(mScript);
        f << aScriptJson;
    }
    { std::ofstream f(mRecord); }
    int in[2], out[2];
    // O_CLOEXEC keeps these descriptors out of other programs the tests start; a stray copy of a
    // write end would hold back end-of-file.
    if (pipe2(in, O_CLOEXEC) != 0) {
        mError = "pipe failed";
        return false;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        mError = "pipe failed";
        return false;
    }
    // Everything the child needs is built before the fork.
    std::string program = std::string(ONDEX_TESTS_DIR) + "/peers/" + aPeer;
    std::vector<std::string> words = {"python3", program, aScriptOption, mScript, "--record", mRecord};
    words.insert(words.end(), aArguments.begin(), aArguments.end());
    // The pointers refer to the strings in words, which must not change or go away before execvp.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    mPid = fork();
    if (mPid == 0) {
        // dup2 clears the close-on-exec flag on the copies, so the peer keeps just these two pipe
        // ends. Its error output stays that of the test.
        dup2(in[0], 0);
        dup2(out[1], 1);
        execvp("python3", argv.data());
        _exit(127);
    }
    // The parent drops the child's ends; if it kept out[1], ReadLine would not see end-of-file
    // when the peer dies.
    close(in[0]);
    close(out[1]);
    mStdin = in[1];
    mStdout = out[0];
    std::string line;
    if (mPid < 0 || !ReadLine(line, 10000) || line.compare(0, 5, "PORT ") != 0) {
        mError = "the peer " + aPeer + " did not start (python3 missing?): '" + line + "'";
        Stop();
        return false;
    }
    // Skips the five characters of "PORT ", so "PORT 4123" gives 4123.
    mPort = (uint16_t)atoi(line.c_str() + 5);
    return mPort != 0;
}

void PeerProcess::Stop()
{
    if (mStdin >= 0) {
        close(mStdin);
        mStdin = -1;
    }
    if (mPid > 0) {
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
    }
    mPid = -1;
    if (mStdout >= 0) {
        close(mStdout);
        mStdout = -1;
    }
    if (!mDir.empty()) {
        unlink(mScript.c_str());
        unlink(mRecord.c_str());
        // rmdir removes only an empty folder, so both files have to go first.
        rmdir(mDir.c_str());
        mDir.clear();
    }
}

// mPending carries bytes past the newline over to the next call, and an incomplete line survives a
// time-out. A line already buffered is returned without touching the pipe.
bool PeerProcess::ReadLine(std::string& aLine, int aTimeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
    while (mPending.find('\n') == std::string::npos) {
        if (mStdout < 0 || std::chrono::steady_clock::now() > end)
            return false;
        pollfd p{mStdout, POLLIN, 0};
        // Waits in slices of 50 ms so that the deadline is checked even when the peer is silent.
        if (poll(&p, 1, 50) <= 0)
            continue;
        char buffer[256];
        ssize_t n = read(mStdout, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        mPending.append(buffer, (size_t)n);
    }
    size_t at = mPending.find('\n');
    aLine = mPending.substr(0, at);
    mPending.erase(0, at + 1);
    return true;
}

// An empty result can mean a failed write, a time-out, a closed pipe or an empty answer.
std::string PeerProcess::Command(const std::string& aLine, int aTimeoutMs)
{
    std::string text = aLine + "\n";
    if (mStdin < 0 || write(mStdin, text.data(), text.size()) != (ssize_t)text.size())
        return std::string();
    std::string line;
    if (!ReadLine(line, aTimeoutMs))
        return std::string();
    return line;
}

std::vector<PeerProcess::Record> PeerProcess::Records() const
{
    std::vector<Record> out;
    std::ifstream f(mRecord);
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line.back() != '}')
            continue; // a line still being written
        // A line without "conn" gives connection 0, because atoi of an empty string is 0.
        out.push_back(Record{atoi(Field(line, "conn").c_str()), DecodeBase64(Field(line, "raw"))});
    }
    return out;
}

bool PeerProcess::WaitForRecords(size_t aCount, int aTimeoutMs) const
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
    while (Records().size() < aCount) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string PeerProcess::Quote(const std::string& aText)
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
