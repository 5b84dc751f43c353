#include "platform/ILib/ILibWebServer.h"

#include "platform/ILib/ILibHTTPLimits.h"
#include "platform/ILib/ILibHTTPParser.h"
#include "platform/ILib/ILibSocket.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

const int kLogModule = 11;
const size_t kReadChunk = ILibHTTP_ReadChunk;
const size_t kMaxPendingInput = ILibWebServer_MaxPendingInput;
const uint64_t kAcceptPauseMs = 100;
// Answers completed back to back for one session in one pass of the loop; a
// longer pipeline goes on in the next pass, which does not block.
const int kAnswersPerPass = 64;
// Small copied pieces of an answer are joined up to this size.
const size_t kCoalesceBytes = 65536;
// A request's head and body arrive within the head time-out plus this much
// per started 64 KiB of announced body (a chunked body announces the most
// the server takes).
const uint64_t kBodyMsPer64KiB = 1000;
// An answer whose peer took no byte for this long is stalled: a full table
// may give it up, and one address keeps at most kMaxStalledPerPeer of them.
const uint64_t kStalledAfterMs = 10000;
const size_t kMaxStalledPerPeer = 4;
// Byte pieces written by one sendmsg at most.
const int kMaxVector = 64;

enum Framing { kFrame_None, kFrame_Length, kFrame_Chunked, kFrame_Close };

struct OutItem {
    // Either bytes (owned block or copied string) or a file range.
    std::string mCopy;
    char* mOwned = nullptr;
    size_t mLength = 0;
    size_t mSent = 0;
    int mFile = -1; // the answer's duplicate (Session::mAnswerFiles), not the item's own
    uint64_t mFileOffset = 0;
    uint64_t mFileLeft = 0;

    const char* Data() const { return mOwned != nullptr ? mOwned : mCopy.data(); }
};

uint64_t Now(ILibBaseChain_t* aChain)
{
    return ILibChain_NowMs(aChain);
}

} // namespace

struct ILibWebServer_Server {
    ILibChain_Link mLink;
    struct Impl* mImpl;
};

struct Impl {
    ILibBaseChain_t* mChain;
    ILibWebServer_Server* mToken;
    ILibWebServer_Config mConfig;
    std::vector<uint32_t> mBindAddresses;
    std::string mServerUserAgent;
    std::vector<int> mListeners;
    uint16_t mPort = 0;
    ILibWebServer_OnSession mOnSession;
    void* mUser;
    std::vector<ILibWebServer_Session*> mSessions; // loop thread
    bool mfStopped = false;
    uint64_t mAcceptPausedUntil = 0; // out of descriptors: the listeners rest until then
    // Sessions a holder still references when the server is destroyed outlive
    // it: the last Release frees each, and the last of them this record.
    std::atomic<bool> mfDestroyed{false};
    std::atomic<int> mReleasing{0}; // Releases that still reach the chain
    std::mutex mOrphanLock;
    size_t mOrphans = 0; // under mOrphanLock
};

struct ILibWebServer_Session {
    Impl* mServer;
    std::recursive_mutex mLock;
    std::atomic<int> mRefs{1}; // the connection's own reference
    int mFd;
    uint32_t mLocalAddress;
    uint32_t mPeerAddress;
    uint16_t mPeerPort;
    ILibHTTPParser* mParser;
    std::string mInput;        // received, not yet given to the parser
    std::atomic<bool> mfPeerClosed{false}; // EOF seen (read by streaming threads)
    bool mfClosed = false;     // socket closed
    bool mfBroken = false;     // send failed: close at the next pass
    bool mfDisconnectReported = false;
    bool mfInRequest = false;   // a request head was delivered and its answer is not complete
    bool mfRequestDone = false; // the whole request was delivered
    packetheader* mRequest = nullptr;
    bool mfHeadRequest = false;
    // Answer state.
    bool mfAnswerStarted = false;
    bool mfAnswerDone = false;
    bool mfNoBody = false;
    Framing mFraming = kFrame_None;
    uint64_t mLengthLeft = 0;
    bool mfCloseAfter = false;
    std::deque<OutItem> mOut;
    size_t mOutBytes = 0;
    bool mfOwesSendOK = false;
    // Sinks.
    ILibWebServer_OnReceive mOnReceive = nullptr;
    void* mReceiveUser = nullptr;
    ILibWebServer_SessionSink mOnSendOK = nullptr;
    void* mSendOKUser = nullptr;
    ILibWebServer_SessionSink mOnDisconnect = nullptr;
    void* mDisconnectUser = nullptr;
    uint64_t mLastActivity = 0;
    uint32_t mIdleTimeoutMs = 0; // the session's own idle bound (ILibWebServer_SetIdleTimeout); 0: the server's
    uint64_t mHeadStart = 0;
    uint64_t mWaitingSince = 0; // accepted, or last answer completed: waiting for a head since
    bool mfOrphan = false;      // referenced past the server's end (the server's mOrphanLock)
    uint64_t mRequestDeadline = 0; // the whole request (head and body) must have arrived by then
    uint64_t mLastTaken = 0;       // the peer last took a byte, or output began to wait (session lock)
    bool mfPeerReset = false;   // a send found the peer gone (reset or broken pipe)
    // The current answer's own duplicates of the callers' file descriptors
    // (ILibWebServer_StreamFile), closed when the answer ends.
    struct AnswerFile {
        int mCallers;
        int mOwn;
        dev_t mDevice;
        ino_t mInode;
    };
    std::vector<AnswerFile> mAnswerFiles;
};

typedef ILibWebServer_Session Session;

// ---- sending (any thread, session lock held) ----

// Output that starts to wait starts the stall clock of its session.
static void MarkWaiting(Session* aSession)
{
    if (aSession->mOut.empty())
        aSession->mLastTaken = Now(aSession->mServer->mChain);
}

static void QueueCopy(Session* aSession, const char* aData, size_t aLength)
{
    if (aLength == 0)
        return;
    MarkWaiting(aSession);
    if (!aSession->mOut.empty() && aSession->mOut.back().mFile < 0 && aSession->mOut.back().mOwned == nullptr &&
        aSession->mOut.back().mCopy.size() + aLength <= kCoalesceBytes && aSession->mOut.back().mSent == 0) {
        aSession->mOut.back().mCopy.append(aData, aLength);
        aSession->mOut.back().mLength += aLength;
    } else {
        OutItem item;
        item.mCopy.assign(aData, aLength);
        item.mLength = aLength;
        aSession->mOut.push_back(std::move(item));
    }
    aSession->mOutBytes += aLength;
}

static void QueueOwned(Session* aSession, char* aData, size_t aLength)
{
    if (aLength == 0) {
        zoFree(aData);
        return;
    }
    MarkWaiting(aSession);
    OutItem item;
    item.mOwned = aData;
    item.mLength = aLength;
    aSession->mOut.push_back(std::move(item));
    aSession->mOutBytes += aLength;
}

static void FreeItem(OutItem& aItem)
{
    zoFree(aItem.mOwned);
    aItem.mOwned = nullptr;
    aItem.mFile = -1;
}

// Closes the answer's file duplicates (no queued piece uses them any more).
static void CloseAnswerFiles(Session* aSession)
{
    for (const Session::AnswerFile& f : aSession->mAnswerFiles)
        ILibSocket_Close(f.mOwn);
    aSession->mAnswerFiles.clear();
}

static void SendFailed(Session* aSession)
{
    aSession->mfBroken = true;
    if (errno == EPIPE || errno == ECONNRESET)
        aSession->mfPeerReset = true;
}

// Writes the byte pieces at the head of the queue in one call. The number of
// bytes written (*aFull when the socket took less than offered), -1 on failure.
static ssize_t SendBytes(Session* aSession, bool* aFull)
{
    struct iovec vector[kMaxVector];
    int count = 0;
    size_t total = 0;
    bool fileFollows = false;
    for (const OutItem& item : aSession->mOut) {
        if (item.mFile >= 0) {
            fileFollows = true; // a size line or head goes out with the file's bytes
            break;
        }
        if (count == kMaxVector)
            break;
        vector[count].iov_base = const_cast<char*>(item.Data() + item.mSent);
        vector[count].iov_len = item.mLength - item.mSent;
        total += vector[count].iov_len;
        ++count;
    }
    ssize_t n = ILibSocket_SendVector(aSession->mFd, vector, count, fileFollows);
    *aFull = n >= 0 && (size_t)n < total;
    if (n <= 0)
        return n;
    size_t left = (size_t)n;
    aSession->mOutBytes -= left;
    while (left > 0) {
        OutItem& item = aSession->mOut.front();
        size_t rest = item.mLength - item.mSent;
        if (left < rest) {
            item.mSent += left;
            break;
        }
        left -= rest;
        FreeItem(item);
        aSession->mOut.pop_front();
    }
    return n;
}

// Writes what the socket takes now. False when the socket failed.
static bool Flush(Session* aSession)
{
    if (aSession->mfClosed || aSession->mfBroken)
        return false;
    bool moved = false;
    while (!aSession->mOut.empty()) {
        OutItem& item = aSession->mOut.front();
        if (item.mFile >= 0) {
            // 2 MiB per call: longer sendfile calls measured slower on loopback.
            size_t want = item.mFileLeft > (uint64_t)(2u << 20) ? (size_t)(2u << 20) : (size_t)item.mFileLeft;
            ssize_t n = ILibSocket_SendFile(aSession->mFd, item.mFile, &item.mFileOffset, want);
            if (n > 0) {
                item.mFileLeft -= (uint64_t)n;
                aSession->mOutBytes -= (size_t)n;
                moved = true;
                if (item.mFileLeft == 0) {
                    FreeItem(item);
                    aSession->mOut.pop_front();
                }
                if ((size_t)n < want)
                    break; // the socket is full: wait until it is writable, do not ask again now
                continue;
            }
            if (n == 0 && want > 0) {
                // The file ended before the length promised: the answer cannot be completed.
                zoLog(kzoLog_Warning, kLogModule, "ILibWebServer: file shorter than announced\n");
                aSession->mfBroken = true;
                return false;
            }
            if (n == -1) {
                SendFailed(aSession);
                return false;
            }
            break;
        }
        bool full = false;
        ssize_t n = SendBytes(aSession, &full);
        if (n < 0) {
            SendFailed(aSession);
            return false;
        }
        if (n > 0)
            moved = true;
        if (n == 0 || full)
            break;
    }
    if (moved) {
        aSession->mLastActivity = Now(aSession->mServer->mChain);
        aSession->mLastTaken = aSession->mLastActivity;
    }
    return true;
}

static int ResultAfterSend(Session* aSession, bool aDone)
{
    bool onLoop = ILibChain_IsOnChainThread(aSession->mServer->mChain) != 0;
    if (!Flush(aSession)) {
        if (!onLoop)
            ILibForceUnBlockChain(aSession->mServer->mChain); // the loop closes the broken session now
        return ILibWebServer_SendFailed;
    }
    if (!aSession->mOut.empty()) {
        aSession->mfOwesSendOK = true;
        if (!onLoop)
            ILibForceUnBlockChain(aSession->mServer->mChain);
        return ILibWebServer_NotAllDataSent;
    }
    if (aDone) {
        if (!onLoop)
            ILibForceUnBlockChain(aSession->mServer->mChain);
        return aSession->mfCloseAfter ? ILibWebServer_SendResultedInDisconnect : ILibWebServer_AllDataSent;
    }
    return ILibWebServer_AllDataSent;
}

static bool Usable(Session* aSession)
{
    return aSession != nullptr && !aSession->mfClosed && !aSession->mfBroken && aSession->mfInRequest &&
           !aSession->mfAnswerDone;
}

int ILibWebServer_StreamHeader(ILibWebServer_Session* aSession, packetheader* aPacket, int)
{
    std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
    if (!Usable(aSession) || aSession->mfAnswerStarted) {
        ILibDestructPacket(aPacket);
        return ILibWebServer_SendFailed;
    }
    int status = aPacket->StatusCode > 0 ? aPacket->StatusCode : 200;
    aSession->mfNoBody = aSession->mfHeadRequest || (status >= 100 && status < 200) || status == 204 || status == 304;
    bool v11 = ILibRequestIsV11OrBetter(aSession->mRequest) != 0;
    // An HTTP/1.0 peer keeps the connection only when it asked for it.
    bool keepAlive10 = !v11 && ILibRequestHasConnectionKeepAlive(aSession->mRequest);
    bool wantsClose = ILibRequestHasConnectionClose(aSession->mRequest) || (!v11 && !keepAlive10) ||
                      ILibRequestHasConnectionClose(aPacket) || aSession->mfPeerClosed;
    packetheader_field_node* length = ILibRequestGetHeader(aPacket, "Content-Length");
    uint64_t declared = 0;
    bool hasLength = false;
    if (length != nullptr) {
        char* end = nullptr;
        unsigned long long v = strtoull(length->FieldData, &end, 10);
        if (end != length->FieldData && *end == 0) {
            declared = v;
            hasLength = true;
        }
    }
    if (aSession->mfNoBody) {
        aSession->mFraming = kFrame_None;
    } else if (hasLength) {
        aSession->mFraming = kFrame_Length;
        aSession->mLengthLeft = declared;
    } else if (ILibRequestIsV11OrBetter(aSession->mRequest) && !aSession->mRequest->NoChunking &&
               !ILibRequestHasHeader(aPacket, "Transfer-Encoding")) {
        aSession->mFraming = kFrame_Chunked;
        ILibAddHeader(aPacket, "Transfer-Encoding", "chunked");
    } else {
        aSession->mFraming = kFrame_Close;
        wantsClose = true;
    }
    if (wantsClose) {
        aSession->mfCloseAfter = true;
        if (!ILibRequestHasConnectionClose(aPacket))
            ILibAddHeader(aPacket, "Connection", "close");
    } else if (keepAlive10 && !ILibRequestHasHeader(aPacket, "Connection")) {
        ILibAddHeader(aPacket, "Connection", "keep-alive");
    }
    int rawLength = 0;
    char* raw = ILibPacket_GetRaw(aPacket, &rawLength);
    ILibDestructPacket(aPacket);
    // Copied, so that a small body queued next joins it in one piece.
    QueueCopy(aSession, raw, (size_t)rawLength);
    zoFree(raw);
    aSession->mfAnswerStarted = true;
    // On the loop the header waits for the body or the end of the answer, so
    // that a small answer leaves in one send (the loop's next pass sends it
    // otherwise); another thread's header goes at once.
    if (!ILibChain_IsOnChainThread(aSession->mServer->mChain))
        return ResultAfterSend(aSession, false);
    return ILibWebServer_AllDataSent;
}

// Appends body bytes with the framing of the answer.
static void FrameBody(Session* aSession, char* aBuffer, size_t aLength, int aOwnership, bool aDone)
{
    if (aSession->mfNoBody || aLength == 0) {
        if (aOwnership == 0)
            zoFree(aBuffer);
    } else {
        if (aSession->mFraming == kFrame_Length) {
            if ((uint64_t)aLength > aSession->mLengthLeft) {
                zoLog(kzoLog_Warning, kLogModule, "ILibWebServer: body longer than its Content-Length (cut)\n");
                aLength = (size_t)aSession->mLengthLeft;
            }
            aSession->mLengthLeft -= aLength;
        }
        if (aSession->mFraming == kFrame_Chunked && aLength > 0) {
            char size[24];
            int n = snprintf(size, sizeof size, "%zx\r\n", aLength);
            QueueCopy(aSession, size, (size_t)n);
        }
        if (aOwnership == 0)
            QueueOwned(aSession, aBuffer, aLength);
        else
            QueueCopy(aSession, aBuffer, aLength);
        if (aSession->mFraming == kFrame_Chunked)
            QueueCopy(aSession, "\r\n", 2);
    }
    if (aDone) {
        if (aSession->mFraming == kFrame_Chunked && !aSession->mfNoBody)
            QueueCopy(aSession, "0\r\n\r\n", 5);
        if (aSession->mFraming == kFrame_Length && aSession->mLengthLeft != 0) {
            zoLog(kzoLog_Warning, kLogModule, "ILibWebServer: answer ended before its Content-Length\n");
            aSession->mfCloseAfter = true; // the peer cannot find the next answer otherwise
        }
        aSession->mfAnswerDone = true;
    }
}

int ILibWebServer_StreamBody(ILibWebServer_Session* aSession, char* aBuffer, int aLength, int aOwnership, int aDone)
{
    std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
    if (!Usable(aSession) || !aSession->mfAnswerStarted || aLength < 0) {
        if (aOwnership == 0)
            zoFree(aBuffer);
        return ILibWebServer_SendFailed;
    }
    FrameBody(aSession, aBuffer, (size_t)aLength, aOwnership, aDone != 0);
    return ResultAfterSend(aSession, aDone != 0);
}

// The answer's own duplicate of aFd: the caller may close aFd while a piece
// waits, and a reused number must never send another file's bytes. One
// duplicate serves every piece of the answer from the same file.
static int AnswerFile(Session* aSession, int aFd)
{
    struct stat info;
    if (fstat(aFd, &info) != 0)
        return -1;
    for (const Session::AnswerFile& f : aSession->mAnswerFiles)
        if (f.mCallers == aFd && f.mDevice == info.st_dev && f.mInode == info.st_ino)
            return f.mOwn;
    int own = fcntl(aFd, F_DUPFD_CLOEXEC, 0);
    if (own >= 0)
        aSession->mAnswerFiles.push_back({aFd, own, info.st_dev, info.st_ino});
    return own;
}

int ILibWebServer_StreamFile(ILibWebServer_Session* aSession, int aFd, uint64_t aOffset, uint64_t aLength, int aDone)
{
    std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
    if (!Usable(aSession) || !aSession->mfAnswerStarted || aFd < 0)
        return ILibWebServer_SendFailed;
    if (!aSession->mfNoBody && aLength > 0) {
        if (aSession->mFraming == kFrame_Length) {
            if (aLength > aSession->mLengthLeft)
                aLength = aSession->mLengthLeft;
            aSession->mLengthLeft -= aLength;
        }
        if (aSession->mFraming == kFrame_Chunked) {
            char size[24];
            int n = snprintf(size, sizeof size, "%llx\r\n", (unsigned long long)aLength);
            QueueCopy(aSession, size, (size_t)n);
        }
        int own = AnswerFile(aSession, aFd);
        if (own < 0) {
            zoLog(kzoLog_Error, kLogModule, "ILibWebServer: cannot duplicate a file descriptor (errno %d)\n", errno);
            aSession->mfBroken = true;
            if (!ILibChain_IsOnChainThread(aSession->mServer->mChain))
                ILibForceUnBlockChain(aSession->mServer->mChain);
            return ILibWebServer_SendFailed;
        }
        MarkWaiting(aSession);
        OutItem item;
        item.mFile = own;
        item.mFileOffset = aOffset;
        item.mFileLeft = aLength;
        aSession->mOut.push_back(std::move(item));
        aSession->mOutBytes += (size_t)std::min<uint64_t>(aLength, SIZE_MAX / 2);
        if (aSession->mFraming == kFrame_Chunked)
            QueueCopy(aSession, "\r\n", 2);
    }
    FrameBody(aSession, nullptr, 0, 1, aDone != 0);
    return ResultAfterSend(aSession, aDone != 0);
}

int ILibWebServer_Send_Raw(ILibWebServer_Session* aSession, char* aBuffer, int aLength, int aOwnership, int aDone)
{
    std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
    if (!Usable(aSession) || aLength < 0) {
        if (aOwnership == 0)
            zoFree(aBuffer);
        return ILibWebServer_SendFailed;
    }
    if (!aSession->mfAnswerStarted) {
        aSession->mfAnswerStarted = true;
        aSession->mFraming = kFrame_Close; // raw bytes: framed by the caller
        // A raw head that says "Connection: close" ends the connection; one
        // to an HTTP/1.0 request stays open only when both ends said keep-alive.
        std::string head(aBuffer, (size_t)std::min(aLength, 4096));
        for (char& c : head)
            c = (char)tolower((unsigned char)c);
        bool saysKeepAlive = head.find("\nconnection: keep-alive") != std::string::npos ||
                             head.find("\nconnection:keep-alive") != std::string::npos;
        if (ILibRequestHasConnectionClose(aSession->mRequest) ||
            (!ILibRequestIsV11OrBetter(aSession->mRequest) &&
             !(saysKeepAlive && ILibRequestHasConnectionKeepAlive(aSession->mRequest))))
            aSession->mfCloseAfter = true;
        if (head.find("\nconnection: close") != std::string::npos ||
            head.find("\nconnection:close") != std::string::npos)
            aSession->mfCloseAfter = true;
    }
    if (aOwnership == 0)
        QueueOwned(aSession, aBuffer, (size_t)aLength);
    else
        QueueCopy(aSession, aBuffer, (size_t)aLength);
    if (aDone)
        aSession->mfAnswerDone = true;
    return ResultAfterSend(aSession, aDone != 0);
}

void ILibWebServer_CutAnswer(ILibWebServer_Session* aSession)
{
    {
        std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
        if (aSession->mfClosed)
            return;
        aSession->mfBroken = true; // the loop closes it at its next pass
    }
    if (!ILibChain_IsOnChainThread(aSession->mServer->mChain))
        ILibForceUnBlockChain(aSession->mServer->mChain);
}

int ILibWebServerSession_PeerClosed(ILibWebServer_Session* aSession)
{
    std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
    return aSession->mfPeerClosed || aSession->mfPeerReset ? 1 : 0;
}

int ILibWebServerSession_HeaderResponse(ILibWebServer_Session* aSession, int aStatus, const char* aReason, int aDone)
{
    packetheader* p = ILibCreateEmptyPacket();
    if (ILibSetStatusCode(p, aStatus, aReason != nullptr ? aReason : "") != 0)
        ILibSetStatusCode(p, aStatus, "");
    if (!aSession->mServer->mServerUserAgent.empty())
        ILibAddHeader(p, "Server", aSession->mServer->mServerUserAgent.c_str());
    ILibAddHeader(p, "Content-Length", "0");
    std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
    int r = ILibWebServer_StreamHeader(aSession, p, 0);
    if (r < 0 || !aDone)
        return r;
    return ILibWebServer_StreamBody(aSession, nullptr, 0, 1, 1);
}

// ---- session accessors ----

void ILibWebServerSession_SetOnSessionReceive(ILibWebServer_Session* aSession, ILibWebServer_OnReceive aSink,
                                              void* aUser)
{
    std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
    aSession->mOnReceive = aSink;
    aSession->mReceiveUser = aUser;
}

void* ILibWebServerSession_GetUser(ILibWebServer_Session* aSession)
{
    return aSession->mReceiveUser;
}

void* ILibWebServerSession_GetPresentationModule(ILibWebServer_Session* aSession)
{
    return aSession->mServer->mUser;
}

void ILibWebServerSession_SetOnSendOKSink(ILibWebServer_Session* aSession, ILibWebServer_SessionSink aSink, void* aUser)
{
    std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
    aSession->mOnSendOK = aSink;
    aSession->mSendOKUser = aUser;
}

void ILibWebServerSession_SetOnDisconnectSink(ILibWebServer_Session* aSession, ILibWebServer_SessionSink aSink,
                                              void* aUser)
{
    std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
    aSession->mOnDisconnect = aSink;
    aSession->mDisconnectUser = aUser;
}

void ILibWebServerSession_Lock(ILibWebServer_Session* aSession)
{
    aSession->mLock.lock();
}

void ILibWebServerSession_Unlock(ILibWebServer_Session* aSession)
{
    aSession->mLock.unlock();
}

void ILibWebServer_AddRef(ILibWebServer_Session* aSession)
{
    aSession->mRefs.fetch_add(1);
}

static void FreeSession(Session* aSession);

void ILibWebServer_Release(ILibWebServer_Session* aSession)
{
    Impl* server = aSession->mServer;
    server->mReleasing.fetch_add(1);
    if (server->mfDestroyed.load()) {
        // The server and its chain are gone: the last holder frees.
        server->mReleasing.fetch_sub(1);
        bool last = false;
        {
            std::lock_guard<std::mutex> guard(server->mOrphanLock);
            int left = aSession->mRefs.fetch_sub(1) - 1;
            zoAssert(left >= 0);
            if (left == 0 && aSession->mfOrphan) {
                FreeSession(aSession);
                last = --server->mOrphans == 0;
            }
        }
        if (last) {
            server->~Impl();
            zoFree(server);
        }
        return;
    }
    ILibBaseChain_t* chain = server->mChain; // the loop may free the session once the count is 0
    bool onLoop = ILibChain_IsOnChainThread(chain) != 0;
    int left = aSession->mRefs.fetch_sub(1) - 1;
    zoAssert(left >= 0);
    if (left == 0 && !onLoop)
        ILibForceUnBlockChain(chain);
    server->mReleasing.fetch_sub(1);
}

void* ILibWebServerSession_GetUPnPHook(ILibWebServer_Session* aSession)
{
    return aSession->mServer->mConfig.upnpHook;
}

const char* ILibWebServerSession_GetServerUserAgent(ILibWebServer_Session* aSession)
{
    return aSession->mServer->mServerUserAgent.c_str();
}

packetheader* ILibWebServerSession_GetHeader(ILibWebServer_Session* aSession)
{
    return aSession->mRequest;
}

int ILibWebServerSession_GetSocket(ILibWebServer_Session* aSession)
{
    return aSession->mfClosed ? -1 : aSession->mFd;
}

uint32_t ILibWebServer_GetLocalInterface(ILibWebServer_Session* aSession)
{
    return aSession->mLocalAddress;
}

void ILibWebServer_SetIdleTimeout(ILibWebServer_Session* aSession, uint32_t aMilliseconds)
{
    {
        std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
        aSession->mIdleTimeoutMs = aMilliseconds;
    }
    if (!ILibChain_IsOnChainThread(aSession->mServer->mChain))
        ILibForceUnBlockChain(aSession->mServer->mChain); // the loop's wait follows the new bound
}

void ILibWebServer_SetSendBufferSize(ILibWebServer_Session* aSession, int aBytes)
{
    std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
    if (!aSession->mfClosed)
        ILibSocket_SetSendBufferSize(aSession->mFd, aBytes);
}

void ILibWebServer_SetQOSPriority(ILibWebServer_Session* aSession, int, int aQOS)
{
    std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
    if (aSession->mfClosed)
        return;
    int priority = aQOS >= 4 ? 5 : aQOS >= 2 ? 4 : 0;
    ILibSocket_SetPriority(aSession->mFd, priority);
    int tos = aQOS >= 4 ? 0xA0 : aQOS >= 2 ? 0x80 : 0; // CS5 / CS4
    setsockopt(aSession->mFd, IPPROTO_IP, IP_TOS, &tos, sizeof tos);
}

// ---- loop side ----

static void CloseSocket(Session* aSession)
{
    std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
    if (aSession->mfClosed)
        return;
    aSession->mfClosed = true;
    ILibSocket_Close(aSession->mFd);
    for (OutItem& item : aSession->mOut)
        FreeItem(item);
    aSession->mOut.clear();
    aSession->mOutBytes = 0;
    CloseAnswerFiles(aSession);
}

// Closes the connection and tells the disconnect sink (once).
static void EndSession(Session* aSession)
{
    ILibWebServer_SessionSink sink = nullptr;
    void* user = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
        if (aSession->mfDisconnectReported) {
            CloseSocket(aSession);
            return;
        }
        aSession->mfDisconnectReported = true;
        CloseSocket(aSession);
        sink = aSession->mOnDisconnect;
        user = aSession->mDisconnectUser;
    }
    if (sink != nullptr)
        sink(aSession, user);
    ILibWebServer_Release(aSession);
}

static void SendError(Session* aSession, int aStatus, const char* aReason)
{
    std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
    if (aSession->mRequest == nullptr) {
        aSession->mRequest = ILibCreateEmptyPacket(); // answers need a request to frame against
        ILibSetVersion(aSession->mRequest, "1.0", 3);
    }
    aSession->mfInRequest = true;
    aSession->mfRequestDone = true;
    aSession->mfCloseAfter = true;
    ILibWebServerSession_HeaderResponse(aSession, aStatus, aReason, 1);
}

// The major number of the request's HTTP version.
static long MajorVersion(const packetheader* aRequest)
{
    return aRequest != nullptr && aRequest->Version != nullptr ? strtol(aRequest->Version, nullptr, 10) : 0;
}

// Delivers what the parser holds to the receive sink.
static void Deliver(Session* aSession)
{
    size_t length = 0;
    char* body = ILibHTTPParser_Body(aSession->mParser, &length);
    bool complete = ILibHTTPParser_Complete(aSession->mParser) != 0;
    ILibWebServer_OnReceive sink = aSession->mOnReceive;
    if (sink == nullptr) {
        if (complete) {
            aSession->mfRequestDone = true;
            ILibWebServerSession_HeaderResponse(aSession, 404, "Not Found", 1);
        }
        ILibHTTPParser_Consume(aSession->mParser, length);
        return;
    }
    int begin = 0;
    if (complete)
        aSession->mfRequestDone = true;
    sink(aSession, 0, aSession->mRequest, body, &begin, (int)length, complete ? 1 : 0);
    if (begin > 0)
        ILibHTTPParser_Consume(aSession->mParser, (size_t)std::min<int>(begin, (int)length));
}

// When the request whose head was just read must have arrived whole.
static uint64_t RequestDeadline(Session* aSession)
{
    const ILibWebServer_Config& config = aSession->mServer->mConfig;
    uint64_t body = 0;
    int64_t length = ILibHTTPParser_ContentLength(aSession->mParser);
    if (length > 0)
        body = (uint64_t)length;
    else if (ILibHTTPParser_GetFraming(aSession->mParser) == ILibHTTPParser_Chunked)
        body = config.maxBodyBytes;
    uint64_t start = aSession->mHeadStart != 0 ? aSession->mHeadStart : Now(aSession->mServer->mChain);
    return start + config.headTimeoutMs + (body + 65535) / 65536 * kBodyMsPer64KiB;
}

static void Pump(Session* aSession)
{
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
            if (aSession->mfClosed || aSession->mfBroken)
                return;
        }
        if (aSession->mfRequestDone)
            return; // the answer completes first
        if (aSession->mInput.empty())
            return;
        size_t used = 0;
        int result = ILibHTTPParser_Feed(aSession->mParser, aSession->mInput.data(), aSession->mInput.size(), &used,
                                         aSession->mServer->mConfig.maxBodyBytes);
        aSession->mInput.erase(0, used);
        if (result != ILibHTTPParser_Ok) {
            const char* reason = "Bad Request";
            int status = 400;
            if (result == ILibHTTPParser_HeaderTooLarge || result == ILibHTTPParser_TooManyHeaders) {
                status = 431;
                reason = "Request Header Fields Too Large";
            } else if (result == ILibHTTPParser_BodyTooLarge) {
                status = 413;
                reason = "Payload Too Large";
            }
            zoLog(kzoLog_Info, kLogModule, "ILibWebServer: refusing a request (%d)\n", status);
            std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
            if (!aSession->mfInRequest || !aSession->mfAnswerStarted)
                SendError(aSession, status, reason);
            else
                aSession->mfBroken = true;
            return;
        }
        if (ILibHTTPParser_Started(aSession->mParser) && aSession->mHeadStart == 0)
            aSession->mHeadStart = Now(aSession->mServer->mChain);
        if (!aSession->mfInRequest && ILibHTTPParser_HeadReady(aSession->mParser)) {
            std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
            aSession->mfInRequest = true;
            aSession->mRequest = ILibHTTPParser_TakeHead(aSession->mParser);
            aSession->mRequest->ReceivingAddress = aSession->mLocalAddress;
            aSession->mRequest->SourceAddress = aSession->mPeerAddress;
            aSession->mRequest->SourcePort = aSession->mPeerPort;
            aSession->mfHeadRequest = ILibRequestGetMethod(aSession->mRequest) == ILibMethod_HEAD;
            aSession->mRequestDeadline = RequestDeadline(aSession);
            if (MajorVersion(aSession->mRequest) >= 2) {
                zoLog(kzoLog_Info, kLogModule, "ILibWebServer: refusing a request (505)\n");
                SendError(aSession, 505, "HTTP Version Not Supported");
                return;
            }
            // "Expect: 100-continue": the body follows once we say so.
            packetheader_field_node* expect = ILibRequestGetHeader(aSession->mRequest, "Expect");
            if (expect != nullptr && expect->FieldDataLength == 12 &&
                strncasecmp(expect->FieldData, "100-continue", 12) == 0 &&
                ILibRequestIsV11OrBetter(aSession->mRequest) && !ILibHTTPParser_Complete(aSession->mParser))
                QueueCopy(aSession, "HTTP/1.1 100 Continue\r\n\r\n", 25);
        }
        if (aSession->mfInRequest) {
            size_t buffered = 0;
            ILibHTTPParser_Body(aSession->mParser, &buffered);
            if (buffered > 0 || ILibHTTPParser_Complete(aSession->mParser) || used > 0)
                Deliver(aSession);
        }
        if (used == 0)
            return;
    }
}

// The answer is written: reset for the next request, or close.
static void FinishAnswer(Session* aSession)
{
    bool close;
    {
        std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
        close = aSession->mfCloseAfter || !aSession->mfRequestDone;
        ILibDestructPacket(aSession->mRequest);
        aSession->mRequest = nullptr;
        aSession->mfInRequest = false;
        aSession->mfRequestDone = false;
        aSession->mfAnswerStarted = false;
        aSession->mfAnswerDone = false;
        aSession->mfOwesSendOK = false; // the answer ended with its last call: no send-OK is owed
        CloseAnswerFiles(aSession);
        aSession->mfNoBody = false;
        aSession->mFraming = kFrame_None;
        aSession->mLengthLeft = 0;
        aSession->mHeadStart = 0;
        aSession->mRequestDeadline = 0;
        aSession->mWaitingSince = Now(aSession->mServer->mChain);
        ILibHTTPParser_Next(aSession->mParser);
    }
    if (close)
        EndSession(aSession);
    else
        Pump(aSession);
}

static bool Finishable(Session* aSession)
{
    std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
    return !aSession->mfClosed && !aSession->mfBroken && aSession->mfAnswerDone && aSession->mOut.empty();
}

// Completes the written answer and serves the requests already buffered
// behind it, up to kAnswersPerPass of them.
static void FinishAnswers(Session* aSession)
{
    for (int n = 0; n < kAnswersPerPass && Finishable(aSession); ++n)
        FinishAnswer(aSession);
}

static void OnReadable(Session* aSession)
{
    char buffer[kReadChunk];
    for (int rounds = 0; rounds < 4 && aSession->mInput.size() < kMaxPendingInput; ++rounds) {
        ssize_t n = ILibSocket_Receive(aSession->mFd, buffer, sizeof buffer);
        if (n == -2)
            break;
        if (n <= 0) {
            if (n < 0) {
                // A reset, not a half-close: nothing more can be sent either.
                std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
                aSession->mfBroken = true;
            }
            aSession->mfPeerClosed = true;
            break;
        }
        aSession->mInput.append(buffer, (size_t)n);
        std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
        aSession->mLastActivity = Now(aSession->mServer->mChain);
        if ((size_t)n < sizeof buffer)
            break;
    }
    Pump(aSession);
}

// Still reading (or waiting for) a request head: nothing is being answered or streamed.
static bool Evictable(Session* aSession)
{
    std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
    return !aSession->mfClosed && !aSession->mfBroken && !aSession->mfInRequest && aSession->mOut.empty();
}

// A request whose head was read while its body still arrives.
static bool Arriving(Session* aSession)
{
    std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
    return !aSession->mfClosed && !aSession->mfBroken && aSession->mfInRequest && !aSession->mfRequestDone;
}

// How long the peer has taken no byte of an answer waiting for it; -1 when
// no answer waits.
static int64_t StalledFor(Session* aSession, uint64_t aNow)
{
    std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
    if (aSession->mfClosed || aSession->mfBroken || !aSession->mfAnswerStarted || aSession->mOut.empty())
        return -1;
    return aNow > aSession->mLastTaken ? (int64_t)(aNow - aSession->mLastTaken) : 0;
}

// The stalled answers (kStalledAfterMs and more) of the address holding the
// most of them, the longest stalled first; empty when none is stalled.
static std::vector<Session*> MostStalledPeer(Impl* aServer, uint64_t aNow, size_t* aPeerCount)
{
    std::vector<std::pair<uint64_t, Session*>> stalled; // (stalled for, session)
    for (Session* s : aServer->mSessions) {
        int64_t stalledFor = StalledFor(s, aNow);
        if (stalledFor >= (int64_t)kStalledAfterMs)
            stalled.push_back({(uint64_t)stalledFor, s});
    }
    std::sort(stalled.begin(), stalled.end(),
              [](const std::pair<uint64_t, Session*>& a, const std::pair<uint64_t, Session*>& b) {
                  return a.first > b.first;
              });
    uint32_t peer = 0;
    size_t most = 0;
    for (const auto& a : stalled) {
        size_t count = 0;
        for (const auto& b : stalled)
            count += b.second->mPeerAddress == a.second->mPeerAddress ? 1 : 0;
        if (count > most) {
            most = count;
            peer = a.second->mPeerAddress;
        }
    }
    std::vector<Session*> out;
    for (const auto& a : stalled)
        if (a.second->mPeerAddress == peer)
            out.push_back(a.second);
    if (aPeerCount != nullptr)
        *aPeerCount = most;
    return out;
}

// One address keeps at most kMaxStalledPerPeer stalled answers: the longest
// stalled beyond those are cut (the connection closes, no final chunk).
static void CutStalledBeyondThePeerShare(Impl* aServer, uint64_t aNow)
{
    for (;;) {
        size_t count = 0;
        std::vector<Session*> stalled = MostStalledPeer(aServer, aNow, &count);
        if (count <= kMaxStalledPerPeer)
            return;
        zoLog(kzoLog_Info, kLogModule, "ILibWebServer: more than %u stalled answers from one address, cutting one\n",
              (unsigned)kMaxStalledPerPeer);
        EndSession(stalled.front());
    }
}

// The session a full table gives up for a newcomer: the longest wait for a
// request head; else the request arriving longest past its own bound (the
// earliest deadline); else the longest stalled answer of the address with
// the most stalled answers. None when every session is busy and moving.
static Session* EvictionVictim(Impl* aServer, uint64_t aNow, const char** aWhat)
{
    Session* oldestHead = nullptr;
    Session* slowestRequest = nullptr;
    for (Session* s : aServer->mSessions) {
        if (s->mfClosed)
            continue;
        if (Evictable(s) && (oldestHead == nullptr || s->mWaitingSince < oldestHead->mWaitingSince))
            oldestHead = s;
        if (Arriving(s) && (slowestRequest == nullptr || s->mRequestDeadline < slowestRequest->mRequestDeadline))
            slowestRequest = s;
    }
    if (oldestHead != nullptr) {
        *aWhat = "the oldest waiting one";
        return oldestHead;
    }
    if (slowestRequest != nullptr) {
        *aWhat = "the slowest request";
        return slowestRequest;
    }
    std::vector<Session*> stalled = MostStalledPeer(aServer, aNow, nullptr);
    *aWhat = "the longest stalled answer";
    return stalled.empty() ? nullptr : stalled.front();
}

static void Accept(Impl* aServer, int aListener)
{
    for (int i = 0; i < 64; ++i) {
        uint32_t peer = 0;
        uint16_t peerPort = 0;
        int fd = ILibSocket_Accept(aListener, &peer, &peerPort);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The connection stays pending and the listener readable: rest, do not spin.
                zoLog(kzoLog_Warning, kLogModule, "ILibWebServer: cannot accept (errno %d), pausing\n", errno);
                aServer->mAcceptPausedUntil = Now(aServer->mChain) + kAcceptPauseMs;
            }
            return;
        }
        size_t fromPeer = 0;
        size_t open = 0;
        for (Session* s : aServer->mSessions)
            if (!s->mfClosed) {
                ++open;
                if (s->mPeerAddress == peer)
                    ++fromPeer;
            }
        if (open >= aServer->mConfig.maxSessions && fromPeer < aServer->mConfig.maxSessionsPerPeer) {
            // A full table gives way to the newcomer: slow heads, trickled
            // bodies and readers that read nothing cannot pin every session.
            const char* what = "";
            Session* victim = EvictionVictim(aServer, Now(aServer->mChain), &what);
            if (victim != nullptr) {
                zoLog(kzoLog_Info, kLogModule, "ILibWebServer: session limit reached, closing %s\n", what);
                EndSession(victim);
                --open;
            }
        }
        if (open >= aServer->mConfig.maxSessions || fromPeer >= aServer->mConfig.maxSessionsPerPeer) {
            static const char kBusy[] =
                "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            ILibSocket_Send(fd, kBusy, sizeof kBusy - 1);
            ILibSocket_Close(fd);
            zoLog(kzoLog_Warning, kLogModule, "ILibWebServer: session limit reached, connection refused\n");
            continue;
        }
        Session* s = new (zoMalloc(sizeof(Session))) Session();
        s->mServer = aServer;
        s->mFd = fd;
        s->mLocalAddress = ILibSocket_LocalAddress(fd);
        s->mPeerAddress = peer;
        s->mPeerPort = peerPort;
        ILibHTTPParser_Limits limits{aServer->mConfig.maxHeaderBytes, aServer->mConfig.maxHeaderCount,
                                     aServer->mConfig.maxBodyBytes};
        s->mParser = ILibHTTPParser_Create(ILibHTTPParser_Request, &limits);
        s->mLastActivity = Now(aServer->mChain);
        s->mWaitingSince = s->mLastActivity;
        ILibSocket_SetSendBufferSize(fd, (int)aServer->mConfig.sendBufferSize);
        aServer->mSessions.push_back(s);
        if (aServer->mOnSession != nullptr)
            aServer->mOnSession(s, aServer->mUser);
    }
}

// Clears the owed send-OK and tells the session's sink, outside the lock.
static void SendOK(Session* aSession)
{
    ILibWebServer_SessionSink sink;
    void* user;
    {
        std::lock_guard<std::recursive_mutex> guard(aSession->mLock);
        aSession->mfOwesSendOK = false;
        sink = aSession->mOnSendOK;
        user = aSession->mSendOKUser;
    }
    if (sink != nullptr)
        sink(aSession, user);
}

static void FreeSession(Session* aSession)
{
    CloseSocket(aSession);
    ILibDestructPacket(aSession->mRequest);
    ILibHTTPParser_Destroy(aSession->mParser);
    aSession->~Session();
    zoFree(aSession);
}

static void PreSelect(void* aObject, ILibChain_PollSet* aSet, int* aBlockTimeMs)
{
    Impl* impl = static_cast<ILibWebServer_Server*>(aObject)->mImpl;
    if (impl->mfStopped)
        return;
    uint64_t now = Now(impl->mChain);
    if (now >= impl->mAcceptPausedUntil) {
        for (int l : impl->mListeners)
            ILibChain_PollSet_Add(aSet, l, ILibChain_Readable);
    } else {
        uint64_t left = impl->mAcceptPausedUntil - now;
        if (*aBlockTimeMs < 0 || (uint64_t)*aBlockTimeMs > left)
            *aBlockTimeMs = (int)left;
    }
    CutStalledBeyondThePeerShare(impl, now);
    size_t kept = 0;
    for (size_t i = 0; i < impl->mSessions.size(); ++i) {
        Session* s = impl->mSessions[i];
        bool finish = false;
        bool sendOK = false;
        bool broken = false; // set by a failed send on any thread: read under the lock
        {
            std::lock_guard<std::recursive_mutex> guard(s->mLock);
            if (!s->mfClosed) {
                if (s->mfBroken) {
                    broken = true;
                } else if (s->mfAnswerDone && s->mOut.empty()) {
                    finish = true;
                } else if (s->mfOwesSendOK && s->mOut.empty()) {
                    sendOK = true;
                }
            }
        }
        if (broken)
            EndSession(s);
        else if (finish)
            FinishAnswers(s);
        else if (sendOK)
            SendOK(s);
        if (!s->mfClosed && !s->mfInRequest && !s->mInput.empty())
            Pump(s);
        if (!s->mfClosed && s->mfPeerClosed && !s->mfInRequest)
            EndSession(s); // nothing more will come
        if (s->mfClosed && s->mRefs.load() == 0) {
            FreeSession(s);
            continue;
        }
        impl->mSessions[kept++] = s;
        if (s->mfClosed)
            continue;
        // Time-outs: a head that does not come, or nothing moving while the peer should act.
        uint64_t idle;
        uint64_t idleBound;
        bool waitingForPeer;
        {
            std::lock_guard<std::recursive_mutex> guard(s->mLock);
            idle = now > s->mLastActivity ? now - s->mLastActivity : 0;
            idleBound = s->mIdleTimeoutMs != 0 ? s->mIdleTimeoutMs : impl->mConfig.idleTimeoutMs;
            waitingForPeer = !s->mfInRequest || !s->mfRequestDone || !s->mOut.empty();
        }
        if (s->mHeadStart != 0 && !s->mfInRequest && now - s->mHeadStart >= impl->mConfig.headTimeoutMs) {
            zoLog(kzoLog_Info, kLogModule, "ILibWebServer: request head timed out\n");
            EndSession(s);
            continue;
        }
        bool arriving = Arriving(s);
        if (arriving && now >= s->mRequestDeadline) {
            zoLog(kzoLog_Info, kLogModule, "ILibWebServer: request body timed out\n");
            EndSession(s);
            continue;
        }
        if (waitingForPeer && idle >= idleBound) {
            zoLog(kzoLog_Info, kLogModule, "ILibWebServer: idle session closed\n");
            EndSession(s);
            continue;
        }
        int events = 0;
        if (!s->mfPeerClosed && s->mInput.size() < kMaxPendingInput)
            events |= ILibChain_Readable;
        {
            std::lock_guard<std::recursive_mutex> guard(s->mLock);
            if (!s->mOut.empty())
                events |= ILibChain_Writable;
        }
        if (events != 0)
            ILibChain_PollSet_Add(aSet, s->mFd, events);
        if (Finishable(s))
            *aBlockTimeMs = 0; // a pipeline goes on in the next pass
        if (waitingForPeer) {
            uint64_t left = idleBound - idle;
            if (s->mHeadStart != 0 && !s->mfInRequest) {
                uint64_t headLeft = impl->mConfig.headTimeoutMs - (now - s->mHeadStart);
                left = std::min(left, headLeft);
            }
            if (arriving)
                left = std::min(left, s->mRequestDeadline - now);
            int64_t stalledFor = StalledFor(s, now);
            if (stalledFor >= 0 && stalledFor < (int64_t)kStalledAfterMs)
                left = std::min(left, kStalledAfterMs - (uint64_t)stalledFor); // then it counts as stalled
            if (*aBlockTimeMs < 0 || (uint64_t)*aBlockTimeMs > left)
                *aBlockTimeMs = (int)std::min<uint64_t>(left, 1u << 30);
        }
    }
    impl->mSessions.resize(kept);
}

static void PostSelect(void* aObject, int, ILibChain_PollSet* aSet)
{
    Impl* impl = static_cast<ILibWebServer_Server*>(aObject)->mImpl;
    if (impl->mfStopped)
        return;
    for (int l : impl->mListeners)
        if (ILibChain_PollSet_Ready(aSet, l) & ILibChain_Readable)
            Accept(impl, l);
    size_t count = impl->mSessions.size();
    for (size_t i = 0; i < count; ++i) {
        Session* s = impl->mSessions[i];
        if (s->mfClosed)
            continue;
        int ready = ILibChain_PollSet_Ready(aSet, s->mFd);
        if (ready == 0)
            continue;
        if (ready & ILibChain_Writable) {
            std::lock_guard<std::recursive_mutex> guard(s->mLock);
            Flush(s);
        }
        if (ready & (ILibChain_Readable | ILibChain_Error))
            OnReadable(s);
        bool finish = false, sendOK = false, broken = false;
        {
            std::lock_guard<std::recursive_mutex> guard(s->mLock);
            broken = !s->mfClosed && s->mfBroken;
            if (!s->mfClosed && !s->mfBroken && s->mOut.empty()) {
                finish = s->mfAnswerDone;
                sendOK = !finish && s->mfOwesSendOK;
            }
        }
        if (broken) {
            EndSession(s);
        } else if (finish) {
            FinishAnswers(s);
        } else if (sendOK) {
            SendOK(s);
        }
        if (!s->mfClosed && s->mfPeerClosed) {
            std::lock_guard<std::recursive_mutex> guard(s->mLock);
            // A peer that closed mid-request: the request can never complete.
            if (s->mfInRequest && !s->mfRequestDone && s->mOnReceive != nullptr) {
                ILibWebServer_OnReceive sink = s->mOnReceive;
                size_t length = 0;
                char* body = ILibHTTPParser_Body(s->mParser, &length);
                int begin = 0;
                s->mLock.unlock();
                sink(s, 1, s->mRequest, body, &begin, (int)length, 0);
                s->mLock.lock();
            }
            if (!s->mfInRequest || !s->mfRequestDone || s->mOut.empty())
                s->mfBroken = s->mfBroken || (s->mfInRequest && !s->mfRequestDone);
        }
        if (!s->mfClosed && s->mfPeerClosed && (!s->mfInRequest || !s->mfRequestDone))
            EndSession(s);
    }
}

static void Stop(void* aObject)
{
    Impl* impl = static_cast<ILibWebServer_Server*>(aObject)->mImpl;
    impl->mfStopped = true;
    for (int l : impl->mListeners)
        ILibSocket_Close(l);
    impl->mListeners.clear();
    for (Session* s : impl->mSessions)
        if (!s->mfClosed)
            EndSession(s);
}

static void Destroy(void* aObject)
{
    ILibWebServer_Server* token = static_cast<ILibWebServer_Server*>(aObject);
    Impl* impl = token->mImpl;
    impl->mfDestroyed.store(true);
    while (impl->mReleasing.load() != 0)
        std::this_thread::yield(); // a Release on another thread still reaches the chain
    size_t orphans = 0;
    {
        std::lock_guard<std::mutex> guard(impl->mOrphanLock);
        for (Session* s : impl->mSessions) {
            if (s->mRefs.load() != 0) {
                zoLog(kzoLog_Warning, kLogModule, "ILibWebServer: session %p still referenced at shutdown\n", (void*)s);
                s->mfOrphan = true;
                ++orphans;
            } else {
                FreeSession(s);
            }
        }
        impl->mSessions.clear();
        impl->mOrphans = orphans;
    }
    token->mImpl = nullptr;
    if (orphans == 0) {
        impl->~Impl();
        zoFree(impl);
    }
}

ILibWebServer_ServerToken ILibWebServer_Create(ILibBaseChain_t* aChain, const ILibWebServer_Config* aConfig,
                                               ILibWebServer_OnSession aOnSession, void* aUser)
{
    ILibWebServer_ServerToken token =
        static_cast<ILibWebServer_ServerToken>(zoMallocZeroed(sizeof(ILibWebServer_Server)));
    Impl* impl = new (zoMalloc(sizeof(Impl))) Impl();
    token->mImpl = impl;
    token->mLink.PreSelect = PreSelect;
    token->mLink.PostSelect = PostSelect;
    token->mLink.Stop = Stop;
    token->mLink.Destroy = Destroy;
    impl->mChain = aChain;
    impl->mToken = token;
    impl->mConfig = aConfig != nullptr ? *aConfig : ILibWebServer_Config{};
    ILibWebServer_Config& c = impl->mConfig;
    if (c.maxSessions == 0)
        c.maxSessions = ILibWebServer_DefaultMaxSessions;
    if (c.maxSessionsPerPeer == 0)
        c.maxSessionsPerPeer = ILibWebServer_DefaultMaxSessionsPerPeer;
    if (c.maxHeaderBytes == 0)
        c.maxHeaderBytes = ILibHTTP_DefaultMaxHeaderBytes;
    if (c.maxHeaderCount == 0)
        c.maxHeaderCount = ILibHTTP_DefaultMaxHeaderCount;
    if (c.maxBodyBytes == 0)
        c.maxBodyBytes = ILibHTTP_DefaultMaxBodyBytes;
    if (c.headTimeoutMs == 0)
        c.headTimeoutMs = ILibWebServer_DefaultHeadTimeoutMs;
    if (c.idleTimeoutMs == 0)
        c.idleTimeoutMs = ILibWebServer_DefaultIdleTimeoutMs;
    for (uint32_t i = 0; aConfig != nullptr && i < aConfig->bindAddressCount; ++i)
        impl->mBindAddresses.push_back(aConfig->bindAddresses[i]);
    c.bindAddresses = nullptr;
    if (aConfig != nullptr && aConfig->serverUserAgent != nullptr)
        impl->mServerUserAgent = aConfig->serverUserAgent;
    c.serverUserAgent = nullptr;
    impl->mOnSession = aOnSession;
    impl->mUser = aUser;

    std::vector<uint32_t> addresses = impl->mBindAddresses;
    if (addresses.empty())
        addresses.push_back(htonl(INADDR_ANY));
    uint16_t port = c.port;
    for (uint32_t address : addresses) {
        int l = ILibSocket_Listen(address, port, 64);
        if (l < 0) {
            zoLog(kzoLog_Error, kLogModule, "ILibWebServer: cannot listen on port %u (errno %d)\n", (unsigned)port,
                  errno);
            continue;
        }
        if (port == 0)
            port = ILibSocket_LocalPort(l); // every address on the same port
        impl->mListeners.push_back(l);
    }
    impl->mPort = impl->mListeners.empty() ? 0 : port;
    ILibAddToChain(aChain, token);
    return token;
}

unsigned short ILibWebServer_GetPortNumber(ILibWebServer_ServerToken aServer)
{
    return aServer != nullptr && aServer->mImpl != nullptr ? aServer->mImpl->mPort : 0;
}
