#ifndef TESTS_SUPPORT_TRANSFERTESTSUPPORT_H
#define TESTS_SUPPORT_TRANSFERTESTSUPPORT_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "UPnP/ControlPoint/Stack/CmdPostURL.h"
#include "UPnP/ControlPoint/Stack/CmdRetrieveURL.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/StackTestSupport.h"

// What the host saw of one completed command (read in its completion
// callback, before the stack deletes it).
struct TransferCompletion {
    unsigned long commandID = 0;
    unsigned long uniqueID = 0;
    int error = 0;
    uint64_t totalSize = 0;
    std::string protocolInfo;  // text form, "" without one
    std::string url;
    std::string buffer;        // CmdRetrieveURLInBuffer
    bool truncated = false;
    uint32_t ipAddress = 0;    // CmdResolveHostName
};

// A stack with a host side that the test thread pumps: completions are
// recorded in order.
class TransferStack {
public:
    explicit TransferStack(const std::string& aStackFile = "[upnp]\nallip=1\n");
    ~TransferStack();

    UPnPStack& Stack() { return *mStack; }
    // Calls handleEvent until aDone holds or aTimeoutMs pass; true when it holds.
    bool Pump(const std::function<bool()>& aDone, int aTimeoutMs = 5000);
    // Pumps until a completion of that unique ID arrived; null on time-out.
    bool WaitFor(unsigned long aUniqueID, TransferCompletion* aOut, int aTimeoutMs = 5000);
    std::vector<TransferCompletion> Completions();

    // Called with each completed command inside the completion handler, after
    // it was recorded (host's thread).
    std::function<void(UPnPCommand*)> mOnCompletion;

private:
    static void Completion(UPnPCommand* aCommand, void* aUser);

    TestConfigFolder mConfig;
    std::mutex mMutex;
    std::vector<TransferCompletion> mCompletions;
    UPnPStack* mStack;
};

// Data callback of a retrieval: collects the bytes and counts the calls.
struct RetrieveSink {
    std::mutex mutex;
    std::string body;
    int chunkCalls = 0;
    int nullCommandCalls = 0;
    int finals = 0;
    int finalLength = 1; // length of the final call
    int consumeAtMost = 0; // 0: everything offered
    int stopAfterBytes = -1; // answer -1 once this many bytes came

    static int Callback(void* aData, int aLength, void* aUser, CmdRetrieveURL* aCommand);
    int Finals()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return finals;
    }
};

// Data callback of an upload: serves a body and records each call.
struct PostSource {
    std::mutex mutex;
    std::string data;
    size_t offset = 0;
    std::vector<int64_t> positions;
    int dataCalls = 0;
    int finals = 0;
    PostURLCallbackReason finalReason{};
    int failOnCall = -1; // answer failWith on this data call (0 first)
    int failWith = CmdPostURL::kFailed;
    uint32_t reportSize = 0; // non-zero: claim this many bytes on the first call

    static int Callback(PostURLCallbackReason* aReason, void* aBuffer, uint32_t* aSize, void* aUser,
                        int64_t aPosition);
    int Finals()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return finals;
    }
};

// The chunks of a chunked body ("size CRLF data CRLF ... 0 CRLF CRLF"): their
// sizes in order (the terminating 0 included) and the joined data; false when
// the framing is broken.
bool ParseChunkedBody(const std::string& aRaw, std::vector<size_t>* aSizes, std::string* aData);

// The head of a recorded request (up to and with the empty line) and the rest.
std::string RequestHead(const std::string& aRaw);
std::string RequestBody(const std::string& aRaw);

#endif
