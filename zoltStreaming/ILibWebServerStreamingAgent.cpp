/*
 * Streams a zoStream as the HTTP answer of one web server session, driven by the streaming engine.
 * PreProcess tells how long to wait and Process does one step: SetupTransfer until the stream is
 * ready, StartTransfer to settle the range and send the header, then Send piece by piece until
 * Disconnect. mTransferState carries the progress between steps under mMutex. A send that could
 * not finish parks the agent in Queued until the send-OK sink moves it on. Locks nest in the order
 * live-agents mutex, mMutex, session lock; keep to it, or two threads can deadlock.
 */
#include "zoltStreaming/ILibWebServerStreamingAgent.h"

#include "UPnP/Utilities/UPnPHook.h"
#include "platform/zo/zoMediaInfo.h"
#include "platform/zo/zoMimeTypeInfo.h"
#include "platform/zo/zoTimeVal.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"
#include "platform/zoStreaming/zoHTTPRedirectStream.h"
#include "platform/zoStreaming/zoSeekerManager.h"
#include "platform/zoStreaming/zoStreamingEngine.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <set>
#include <strings.h>

namespace {

const int kLog = kILibWebServerStreaming_LogModule;
const unsigned kDefaultPreferredReadSize = 32768;
const unsigned kDefaultSendBufferSize = 262144;
// A file range goes to the session in one piece, unless a stall timer runs:
// then in pieces of this size, so that each one's send-OK shows progress.
const unsigned kStalledSendFilePiece = 1024 * 1024;
const unsigned kWholeSendFilePiece = 0xFFFFFFFFu;
const int kPacingDelayMs = 250;
const int kErrorPollMs = 500;

// Agents whose sinks may still be called. The web server reads a sink and its
// user under the session lock but calls it after releasing it, so a sink can
// arrive after the agent withdrew it; it only reaches agents still listed.
std::mutex& LiveAgentsMutex()
{
    static std::mutex m;
    return m;
}
// Holds bare addresses. A sink looks its user pointer up here before casting it, so a stale
// pointer is compared but not followed. Touch the set only with LiveAgentsMutex held.
std::set<void*>& LiveAgents()
{
    static std::set<void*> s;
    return s;
}

// Locks the session for a scope. It takes no count on the session, so the scope must end before
// ILibWebServer_Release, or the unlock could reach a freed session.
struct SessionLock {
    explicit SessionLock(ILibWebServer_Session* s) : mSession(s) { ILibWebServerSession_Lock(s); }
    ~SessionLock() { ILibWebServerSession_Unlock(mSession); }
    ILibWebServer_Session* mSession;
};

// Tells whether a requester works in byte ranges. SeekCurrentRange and UseSendFile rely on it
// before they cast mRangeRequester to zoHTTPRangeRequester.
bool IsByteKind(const char* aKind)
{
    return strcmp(aKind, "byte") == 0 || strcmp(aKind, "timebyte") == 0;
}

} // namespace

// A rate of 0 means no pacing, so an object on which SetInfo was not called lets every send
// through at full size.
ILIbWebServerSenderPacedInfo::ILIbWebServerSenderPacedInfo()
    : mFileSize(0), mDuration(0), mRate(0), mPaceStart{0, 0}, mSentSize(0)
{
}

// Works out the pace from the media's size and duration and restarts the clock and the count of
// sent bytes. Without media information the rate stays 0 and nothing is held back.
void ILIbWebServerSenderPacedInfo::SetInfo(zoMediaInfo* aMediaInfo)
{
    mFileSize = 0;
    mDuration = 0;
    mRate = 0;
    mSentSize = 0;
    mPaceStart = {0, 0};
    if (aMediaInfo == nullptr)
        return;
    mFileSize = zouint64((unsigned long long)aMediaInfo->GetUInt64("fs", UINT64_MAX));
    mDuration = aMediaInfo->GetUInt32("du", 0);
    // Both figures must be known: a missing size reads as the largest value and a missing duration
    // as 0, which cannot divide. For 6000000 bytes over 60 seconds the rate is 100000 bytes a
    // second.
    if (mDuration != 0 && !(mFileSize == kzouint64_Max))
        mRate = zouint64((unsigned long long)(mFileSize.GetValue() / mDuration));
    zoTime_GetTimeOfDay(&mPaceStart);
}

// Returns how many bytes may go out now, at most aMax. The allowance is the rate times the whole
// seconds elapsed, less what was sent: at 100000 a second, after 3 seconds and 250000 bytes, 50000
// are left, so a request for 32768 gets all of it.
unsigned ILIbWebServerSenderPacedInfo::GetSendSize(unsigned aMax)
{
    if (mRate == 0u)
        return aMax;
    zotimeval now, elapsed;
    zoTime_GetTimeOfDay(&now);
    zoTimeVal_Substract(&elapsed, &now, &mPaceStart);
    uint64_t allowance = mRate.GetValue() * (uint64_t)elapsed.tv_sec;
    uint64_t sent = mSentSize.GetValue();
    uint64_t budget;
    // In the first second the allowance is still 0. One second's worth is granted then, but only
    // while nothing was sent; otherwise the transfer would begin with a needless wait.
    if (sent < allowance)
        budget = allowance - sent;
    else if (sent == 0)
        budget = mRate.GetValue();
    else
        budget = 0;
    if (budget > 0xFFFFFFFFull)
        budget = 0xFFFFFFFFull;
    return budget < aMax ? (unsigned)budget : aMax;
}

// Gives -1 when there is no pacing to wait for, 0 when bytes may go out now, and a short delay
// when the budget is used up.
int ILIbWebServerSenderPacedInfo::GetDelay()
{
    if (mRate == 0u)
        return -1;
    return GetSendSize(0xFFFFFFFFu) != 0 ? 0 : kPacingDelayMs;
}

// Clones the request, hooks the agent to the session and takes a count on it. aStream is not
// retained here although the destructor releases it, so the caller's count passes to the agent.
ILibWebServerStreamingAgent::ILibWebServerStreamingAgent(ILibWebServer_Session* aSession, packetheader* aRequest,
                                                         zoStream* aStream, char* aBuffer, unsigned aBufferSize)
    : mHelper(new ILibWebServerStreamingHelperInfo()), mSession(aSession), mRequestHeader(nullptr),
      mRangeRequester(nullptr), mStream(aStream), mTransferState(kILibStreamingAgent_Setup), mDefaultHeaders(nullptr),
      mBuffer(aBuffer), mBufferSize(aBufferSize), mPreferredReadSize(kDefaultPreferredReadSize),
      mSendBufferSize(kDefaultSendBufferSize), mStallingLimit(0), mfSessionHeld(false), mPartsTotal(0),
      mPartsOpened(0), mfTrailerSent(false)
{
    char* userAgent = ILibGetHeaderLine(aRequest, "USER-AGENT", 10);
    {
        // Listed before the sinks are set below, or a signal arriving at once would be dropped as
        // meant for an unknown agent.
        std::lock_guard<std::mutex> guard(LiveAgentsMutex());
        LiveAgents().insert(this);
    }
    SessionLock lock(mSession);
    // Stays 1 when there is no hook, so chunking is left alone unless a hook clears it.
    int notXBMC = 1;
    UPnPHook* hook = static_cast<UPnPHook*>(ILibWebServerSession_GetUPnPHook(mSession));
    if (hook != nullptr)
        UPnPHook_Hook(hook, kUPnPHook_IsNotXBMC, userAgent, &notXBMC);
    mRequestHeader = ILibClonePacket(aRequest);
    if (notXBMC == 0) {
        // The flag goes into both the agent's clone and the session's own header, since the two
        // are separate packets from here on.
        if (mRequestHeader != nullptr)
            mRequestHeader->NoChunking = 1;
        packetheader* own = ILibWebServerSession_GetHeader(mSession);
        if (own != nullptr)
            own->NoChunking = 1;
    }
    ILibWebServerSession_SetOnSendOKSink(mSession, sSendOK, this);
    ILibWebServerSession_SetOnDisconnectSink(mSession, sDisconnect, this);
    // This count keeps mSession usable until Disconnect or the destructor gives it back;
    // mfSessionHeld makes sure that only one of them does.
    ILibWebServer_AddRef(mSession);
    mfSessionHeld = true;
    const char* serverName = ILibWebServerSession_GetServerUserAgent(mSession);
    if (serverName != nullptr)
        mHelper.GetInfo()->mHTTPMediaServerName = serverName;
    zoFree(userAgent);
}

// Unlists the agent first, then detaches it from the session and the stream, and frees what it
// owns last.
ILibWebServerStreamingAgent::~ILibWebServerStreamingAgent()
{
    {
        // Sinks hold this mutex for their whole run, so erasing waits for one in progress, and
        // later ones find the agent gone. The guard is dropped before mMutex is taken.
        std::lock_guard<std::mutex> guard(LiveAgentsMutex());
        LiveAgents().erase(this);
    }
    mMutex.Lock();
    if (mfSessionHeld) {
        // Destroyed before the transfer ended (engine terminated).
        {
            SessionLock lock(mSession);
            ILibWebServerSession_SetOnSendOKSink(mSession, nullptr, nullptr);
            ILibWebServerSession_SetOnDisconnectSink(mSession, nullptr, nullptr);
        }
        ILibWebServer_Release(mSession);
        mfSessionHeld = false;
    }
    ILibDestructPacket(mRequestHeader);
    if (mStream != nullptr) {
        // The callback carries this agent's address, so it has to be withdrawn before the stream
        // is let go, as others may still hold the stream.
        mStream->RemoveThresholdCallback(sThresholdCallBack);
        mStream->Release();
    }
    delete mRangeRequester;
    ILibDestructPacket(mDefaultHeaders);
    mMutex.Unlock();
}

// The size must not be 0: GetData would then get a zero budget each time and the transfer would
// stay in Waiting.
void ILibWebServerStreamingAgent::SetPreferredReadSize(unsigned aSize)
{
    zoAssertText(aSize != 0, "aPreferredReadSize != 0", "zoltStreaming/ILibWebServerStreamingAgent", __LINE__);
    zoLog(kzoLog_Debug, kLog, "ILibWebServerStreamingAgent::SetPreferredReadSize %d\n", (int)aSize);
    mPreferredReadSize = aSize;
}

// Only stores the size; StartTransfer passes it to the server, so a later call has no effect on
// the session.
void ILibWebServerStreamingAgent::SetSendBufferSize(unsigned aSize)
{
    zoAssertText(aSize != 0, "aSendBufferSize != 0", "zoltStreaming/ILibWebServerStreamingAgent", __LINE__);
    zoLog(kzoLog_Debug, kLog, "ILibWebServerStreamingAgent::SetSendBufferSize %d\n", (int)aSize);
    mSendBufferSize = aSize;
}

// Takes ownership of aHeaders, which the destructor destroys. It may be set once only, as a second
// packet would leave the first without an owner.
void ILibWebServerStreamingAgent::SetDefaultHeaders(packetheader* aHeaders)
{
    zoAssertText(mDefaultHeaders == nullptr, "mDefaultHeaders == NULL", "zoltStreaming/ILibWebServerStreamingAgent",
                 __LINE__);
    mDefaultHeaders = aHeaders;
}

void ILibWebServerStreamingAgent::SetAllowCaching(bool aAllow)
{
    mHelper.GetInfo()->mfAllowCaching = aAllow;
}

// Takes effect in StartTransfer, and only for a stream that has the stalling capability. 0 leaves
// the session's idle timeout as it is.
void ILibWebServerStreamingAgent::SetStallingLimit(uint32_t aSeconds)
{
    mStallingLimit = aSeconds;
}

// Needed for a time seek on a stream that can seek only by bytes; with no manager such a request
// is refused.
void ILibWebServerStreamingAgent::SetSeekerManager(zoSeekerManager* aManager)
{
    mHelper.GetInfo()->mSeekerManager = aManager;
}

int ILibWebServerStreamingAgent::GetTransferState()
{
    mMutex.Lock();
    int state = mTransferState;
    mMutex.Unlock();
    return state;
}

// Returns the media type in lower case. For a DTCP-protected stream the outer type says nothing of
// the content, so the CONTENTFORMAT parameter is used: application/x-dtcp1 with CONTENTFORMAT
// video/MPEG gives video/mpeg. A type that is missing or cannot be parsed becomes
// application/octet-stream.
zoCString ILibWebServerStreamingAgent::GetMimeType()
{
    zoMimeTypeInfo* info = zoMimeTypeInfo_New(mStream->GetMimeType());
    if (info == nullptr)
        return zoCString("application/octet-stream");
    const char* value = nullptr;
    if (strcasecmp(zoMimeTypeInfo_GetType(info), "application/x-dtcp1") == 0)
        value = zoMimeTypeInfo_Get(info, "CONTENTFORMAT");
    else
        value = zoMimeTypeInfo_Get(info, nullptr);
    // Copied before info is deleted, as value may point into it.
    zoCString result(value != nullptr ? value : "application/octet-stream");
    zoMimeTypeInfo_Delete(info);
    char* text = result;
    for (unsigned i = 0; i < result.length(); ++i)
        text[i] = (char)tolower((unsigned char)text[i]);
    return result;
}

// Returns 1 for GET, 2 for HEAD, 3 for POST and 0 for anything else or a missing request. The
// directive comes with a length, which is compared first, so a longer word such as GETX does not
// match GET.
int ILibWebServerStreamingAgent::GetRequestMethod()
{
    if (mRequestHeader == nullptr || mRequestHeader->Directive == nullptr)
        return 0;
    const char* m = mRequestHeader->Directive;
    int n = mRequestHeader->DirectiveLength;
    if (n == 3 && strncasecmp(m, "GET", 3) == 0)
        return 1;
    if (n == 4 && strncasecmp(m, "HEAD", 4) == 0)
        return 2;
    if (n == 4 && strncasecmp(m, "POST", 4) == 0)
        return 3;
    return 0;
}

// Changes the state and the stall timer together: the timer runs only while the server still holds
// unsent data. Setting mTransferState directly would leave the timer out of step.
void ILibWebServerStreamingAgent::SetTransferState(int aState)
{
    mTransferState = aState;
    if (aState == kILibStreamingAgent_Queued)
        mHelper.StartStalling();
    else
        mHelper.StopStalling();
}

// Returns the milliseconds until Process should run: 0 when there is work now, -1 when only a
// wake-up can bring some. In Waiting, an unpaced agent gets -1 and relies on the stream's
// threshold callback, while a paced one gets 0 or 250.
int ILibWebServerStreamingAgent::PreProcess()
{
    mMutex.Lock();
    int wait = -1;
    unsigned long remaining = 0;
    switch (mTransferState) {
    case kILibStreamingAgent_Setup:
    case kILibStreamingAgent_CanSend:
    case kILibStreamingAgent_Done:
        wait = 0;
        break;
    case kILibStreamingAgent_Waiting:
        wait = mSenderPacedInfo.GetDelay();
        break;
    default:
        // The remaining stall time is capped at 500 in the two polled states: 30000 left gives
        // 500, 200 left gives 200, and no running limit gives 500.
        wait = mHelper.GetRemaingStallingTime(&remaining) ? (int)remaining : -1;
        // While queued or after a send error, look now and then whether the
        // session is gone, in case its disconnect signal never comes.
        if ((mTransferState == kILibStreamingAgent_Error || mTransferState == kILibStreamingAgent_Queued)
            && (wait < 0 || wait > kErrorPollMs))
            wait = kErrorPollMs;
        break;
    }
    mMutex.Unlock();
    return wait;
}

// Does one step for the current state with mMutex held throughout, so that a sink sees the state
// only before or after a whole step.
void ILibWebServerStreamingAgent::Process()
{
    mMutex.Lock();
    switch (mTransferState) {
    case kILibStreamingAgent_Setup:
        SetupTransfer();
        break;
    case kILibStreamingAgent_CanSend:
    case kILibStreamingAgent_Waiting:
        Send();
        break;
    case kILibStreamingAgent_Queued:
        // A lost session is looked for before the stall limit, since nothing can be sent to it,
        // whereas a stalled one still has its answer cut.
        if (SessionGone()) {
            Disconnect(kILibStreamingDone_PeerGone, kzoStreamingStatus_ConnectionLost);
        } else if (mHelper.StallingTimedOut()) {
            Disconnect(kILibStreamingDone_Stalled, kzoStreamingStatus_ConnectionLost);
            zoLog(kzoLog_Warning, kLog, "ILibWebServerStreamingAgent: Forcing stalling error\n");
        }
        break;
    // Disconnect only marks the end and wakes the engine; the agent leaves the engine here, on the
    // following pass.
    case kILibStreamingAgent_Done:
        if (GetStreamingEngine() != nullptr)
            GetStreamingEngine()->RemoveTransferAgent(this);
        break;
    // The failed send has already aborted the stream. What is left is to wait for the socket to
    // go, here or through the disconnect sink.
    case kILibStreamingAgent_Error:
        if (SessionGone())
            Disconnect(kILibStreamingDone_PeerGone, kzoStreamingStatus_ConnectionLost);
        break;
    default:
        break;
    }
    mMutex.Unlock();
}

// A negative socket means the connection is closed. Called only in Queued and Error, where the
// agent still holds its count on mSession.
bool ILibWebServerStreamingAgent::SessionGone()
{
    SessionLock lock(mSession);
    return ILibWebServerSession_GetSocket(mSession) < 0;
}

// Checks the method and whether the stream can deliver, and starts the transfer once it can. Until
// then the state stays Setup, so the following pass comes back here.
void ILibWebServerStreamingAgent::SetupTransfer()
{
    int method = GetRequestMethod();
    if (method != 1 && method != 2) {
        Disconnect(kILibStreamingDone_BadRequest, kzoStreamingStatus_MethodNotServed);
        return;
    }
    // Registered before the stream is opened or probed, so that data arriving right after the
    // probe still wakes the engine.
    mStream->SetThresholdCallback(sThresholdCallBack, this);
    int status = kzoStream_Data;
    bool ready = false;
    // A stream without data pointers is ready as soon as it opens. The other kind is probed for a
    // single byte, which is released with a count of 0 so that the first real read still finds it.
    if (!mStream->HasCapability(kzoStreamCapability_DataPointer)) {
        status = mStream->Open() ? (int)kzoStream_Data : (int)kzoStreamingStatus_NotServed;
        ready = true;
    } else {
        unsigned char* data = nullptr;
        unsigned size = 1;
        status = mStream->GetDataPointer(&data, &size, false);
        mStream->ReleaseDataPointer(data, 0);
        ready = size >= 1 && status <= kzoStream_NotYet;
    }
    // An end already at this point is accepted too: an empty stream still gets a proper header and
    // an empty body.
    if (status == kzoStream_Data || status == kzoStream_End || status == kzoStream_NotYet) {
        // A stream that is not ready is asked again on the next pass; its
        // threshold callback stays registered to wake the engine early.
        if (ready || status == kzoStream_End)
            StartTransfer();
    } else {
        Disconnect(kILibStreamingDone_NotFound, status);
    }
}

// Gathers what the stream and the hook allow, builds and sends the header, and decides whether a
// body follows. It runs once for each agent, as GetStatusAndHeaders insists on having no requester
// yet.
void ILibWebServerStreamingAgent::StartTransfer()
{
    int method = GetRequestMethod();
    zoLog(kzoLog_Info, kLog, "ILibWebServerStreamingAgent: StartTransfer for stream of type '%s'\n",
          mStream->GetType());
    UPnPHook* hook;
    {
        SessionLock lock(mSession);
        hook = static_cast<UPnPHook*>(ILibWebServerSession_GetUPnPHook(mSession));
        ILibWebServer_SetSendBufferSize(mSession, (int)mSendBufferSize);
    }
    // These fields are filled before GetStatusAndHeaders runs, because mHelper builds the answer
    // from them.
    ILibWebServerStreamingHelperInfo* info = mHelper.GetInfo();
    const char* protocolInfo = mStream->GetDLNAProtocolInfo();
    mHelper.SetProtocolInfo(zoCString(protocolInfo != nullptr ? protocolInfo : ""));
    info->SetRequesterPacketHeader(mRequestHeader);
    // With no hook the length is provided and pacing is off; the hook can turn each of these
    // around.
    info->mfProvideHTPPContentLength = hook == nullptr || !UPnPHook_SupportFeature(hook, 11);
    info->mfSenderPaced = hook != nullptr && UPnPHook_SupportFeature(hook, 12);
    info->mMimeType = GetMimeType();
    info->mfStreamSupport_ByteSeek_Allowed = mStream->HasCapability(kzoStreamCapability_ByteSeekAllowed);
    info->mfStreamSupport_ByteSeek = mStream->HasCapability(kzoStreamCapability_ByteSeek);
    info->mfStreamSupport_ConnectionStalling = mStream->HasCapability(kzoStreamCapability_Stalling);
    info->mfStreamSupport_TimeSeek_Allowed = mStream->HasCapability(kzoStreamCapability_TimeSeekAllowed);
    info->mfIsLive = mStream->IsLive();
    info->mfExactLength = mStream->HasCapability(kzoStreamCapability_ExactSize);
    // The limit is in seconds and the server takes milliseconds: 30 becomes 30000.
    if (info->mfStreamSupport_ConnectionStalling && mStallingLimit != 0)
        ILibWebServer_SetIdleTimeout(mSession, mStallingLimit * 1000);

    packetheader* answer = mHelper.NewPacketHeader(mRequestHeader);
    int qos = 0;
    bool valid = GetStatusAndHeaders(answer, &qos);
    // Copied now, since the packet is handed to the server below and must not be read after that.
    int statusCode = answer->StatusCode;
    zoLog(kzoLog_Debug, kLog, "ILibWebServerStreamingAgent::StartTransfer Header: \n");
    ILibLogPacket(answer, kLog);
    if (!valid) {
        zoLog(kzoLog_Warning, kLog, "ILibWebServerStreamingAgent::StartTransfer failed (status code=%d)\n", statusCode);
    } else {
        {
            SessionLock lock(mSession);
            ILibWebServer_SetQOSPriority(mSession, 0, qos);
        }
        // The kind is still "time" only when the stream seeks by time itself; a seek worked out in
        // bytes is positioned later by SeekCurrentRange.
        if (strcmp(mRangeRequester->GetType(), "time") == 0) {
            zouint64 start(0);
            if (static_cast<zoHTTPTimeRequester*>(mRangeRequester)->GetStartTime(&start))
                mStream->SeekTime(start.ToUInt32());
        }
    }
    int result;
    {
        SessionLock lock(mSession);
        result = ILibWebServer_StreamHeader(mSession, answer, 0);
    }
    // The header may itself be only partly sent. The first body piece then waits in Queued for the
    // send-OK signal, just as after a body send.
    SetTransferState(result == ILibWebServer_AllDataSent       ? kILibStreamingAgent_CanSend
                     : result == ILibWebServer_NotAllDataSent ? kILibStreamingAgent_Queued
                                                              : kILibStreamingAgent_Error);
    // Started after the header went out, so the pacing clock does not count the time spent
    // preparing the answer.
    if (info->mfSenderPaced)
        mSenderPacedInfo.SetInfo(mStream->GetMediaInfo());
    zoLog(kzoLog_Debug, kLog, "ILibWebServerStreamingAgent: transfer state is %d (validRequest=%d, status code=%d)\n",
          mTransferState, valid ? 1 : 0, statusCode);
    if (mTransferState != kILibStreamingAgent_Error) {
        // A HEAD request or a redirect is complete with its header, so the answer is ended without
        // reading the stream.
        if (valid && (method == 2 || (statusCode >= 300 && statusCode <= 399)))
            Disconnect(kILibStreamingDone_Normal, kzoStreamingStatus_OK);
        else if (!valid)
            Disconnect(kILibStreamingDone_Normal, kzoStreamingStatus_NotServed); // the refusal is complete
    }
}

// Picks the requester that interprets the request, fills in the answer's status and headers, and
// returns whether the request can be served. The requester stays in mRangeRequester, where the
// sending methods follow its progress.
bool ILibWebServerStreamingAgent::GetStatusAndHeaders(packetheader* aResponse, int* aQos)
{
    zoAssertText(mRangeRequester == nullptr, "mRangeRequester == NULL", "zoltStreaming/ILibWebServerStreamingAgent",
                 __LINE__);
    ILibWebServerStreamingHelperInfo* info = mHelper.GetInfo();
    // The type name is what justifies the cast below, and a redirect needs neither size nor
    // duration, as its body comes from elsewhere.
    if (strcmp(mStream->GetType(), "httpredirect") == 0) {
        zoHTTPRedirectStream* redirect = static_cast<zoHTTPRedirectStream*>(mStream);
        mRangeRequester = new zoHTTPRangeRequester(
            mRequestHeader,
            (zoRangeRequestType)(redirect->IsRedirectLocal() ? kzoRangeRequest_LocalRedirect : kzoRangeRequest_Redirect),
            nullptr);
        info->mRedirectURI = redirect->GetURI();
    } else {
        // The duration matters only to a time seek; finding it may parse the media.
        bool timeSeek = ILibRequestHasHeader(mRequestHeader, "TimeSeekRange.dlna.org");
        mRangeRequester = new zoHTTPTimeRequester(mRequestHeader, timeSeek ? mStream->GetDuration() : zouint64(0u));
        // No time seek was asked for, so the request is read again for byte ranges, with the
        // stream's size instead of its duration.
        if (mRangeRequester->GetRangeType() == kzoRangeRequest_None) {
            delete mRangeRequester;
            mRangeRequester = CreateHTTPRangeRequester();
        }
    }
    mHelper.GetDLNAStatusAndHeaders(mRangeRequester, aResponse, aQos);
    mHelper.AddCacheHeaders(aResponse);
    mHelper.AddOtherHeaders(aResponse, mDefaultHeaders);
    ValidateTimeSeekRequest();
    zoHTTPRangeRequester* rangeRequester = nullptr;
    zoHTTPTimeRequester* timeRequester = nullptr;
    zoRangeRequestType type = mHelper.ValidateRequester(mRangeRequester, &rangeRequester, &timeRequester);
    // Read after ValidateTimeSeekRequest, which may have put a byte requester with a different
    // length in place of the time requester.
    info->mContentLength = mRangeRequester->GetContentLength();
    if (type == kzoRangeRequest_MultipleRanges && rangeRequester != nullptr) {
        // The body carries the part headers and the closing boundary too.
        info->mContentLength = mHelper.GetMultipartLength(rangeRequester);
        // A count above 0 is what switches IsMultipart on and makes Send add the framing between
        // ranges.
        mPartsTotal = rangeRequester->GetRangeCount();
    }
    return HandleRangeType(type, rangeRequester, timeRequester, aResponse);
}

// The helper decides; false makes StartTransfer send the answer as a refusal and end without a
// body.
bool ILibWebServerStreamingAgent::HandleRangeType(zoRangeRequestType aType, zoHTTPRangeRequester* aRangeRequester,
                                                  zoHTTPTimeRequester* aTimeRequester, packetheader* aResponse)
{
    return mHelper.HandleRangeType(aType, aRangeRequester, aTimeRequester, aResponse);
}

// Builds the byte-range requester, which the caller owns, from the request and the stream's size.
zoHTTPRequester* ILibWebServerStreamingAgent::CreateHTTPRangeRequester()
{
    zouint64 size = mStream->GetSize();
    // A stream answers 0 when it does not know its size: no range can be
    // placed and the body runs until the stream ends.
    if (size == 0u)
        size = kzouint64_Max;
    return new zoHTTPRangeRequester(mRequestHeader, size, nullptr);
}

// Turns a time seek into a byte range when the stream can seek only by bytes. Start and end times
// go through a seeker, and both must be found. If not, the request is marked as not acceptable and
// mRangeRequester stays the time requester.
void ILibWebServerStreamingAgent::ValidateTimeSeekRequest()
{
    if (strcmp(mRangeRequester->GetType(), "time") != 0 || mRangeRequester->GetRangeType() != kzoRangeRequest_TimeSeek)
        return;
    zoHTTPTimeRequester* timeRequester = static_cast<zoHTTPTimeRequester*>(mRangeRequester);
    if (mStream->HasCapability(kzoStreamCapability_NativeTimeSeek)) {
        zoLog(kzoLog_Debug, kLog, "Time seek requested on a stream that supports native time seek\n");
        return;
    }
    bool failed = true;
    if (mStream->HasCapability(kzoStreamCapability_ByteSeek)) {
        zoSeekerManager* manager = mHelper.GetInfo()->mSeekerManager;
        zoSeeker* seeker = manager != nullptr ? manager->GetSeeker(mStream->GetMediaInfo()) : nullptr;
        if (seeker == nullptr) {
            zoLog(kzoLog_Error, kLog, "Time seek requested but no seeker available\n");
        } else {
            zouint64 start(0), end(0), startByte(0), endByte(0);
            timeRequester->GetStartTime(&start);
            timeRequester->GetEndTime(&end);
            zouint64 fileSize = seeker->GetFileSize(mStream);
            // Scaled by 1000 to match the requester's times: a duration of 120 compares with an
            // end of 120000.
            uint64_t duration = mStream->GetDuration().GetValue() * 1000;
            bool startSet = false, endSet = false;
            // Time 0 is byte 0, which startByte already holds, so the seeker need not be asked.
            if (start == 0u) {
                startSet = true;
                zoLog(kzoLog_Debug, kLog, "Time Seek request start adjusted to 0\n");
            }
            // An end equal to the full duration is the file's last byte: 999 for a file of 1000.
            // Sizes of 0 and the largest value stand for unknown and are left out, as 0 - 1 would
            // wrap.
            if (duration != 0 && end.GetValue() == duration && !(fileSize == 0u) && !(fileSize == kzouint64_Max)) {
                endByte = zouint64((unsigned long long)(fileSize.GetValue() - 1));
                endSet = true;
                zoLog(kzoLog_Debug, kLog, "Time Seek request end adjusted to file size (%s)\n",
                      endByte.ToCString().c_str());
            }
            if (!startSet) {
                startSet = seeker->GetBytePosition(mStream, start.ToUInt32(), &startByte);
                if (!startSet)
                    zoLog(kzoLog_Warning, kLog, "Time Seek failed to return start position for time\n");
            }
            // The end is looked up only after a start was found, since one without the other
            // cannot form a range.
            if (startSet && !endSet) {
                endSet = seeker->GetBytePosition(mStream, end.ToUInt32(), &endByte);
                if (!endSet)
                    zoLog(kzoLog_Warning, kLog, "Time Seek failed to return end position for time\n");
            }
            if (startSet && endSet) {
                // The byte requester is built on the time requester and takes its place, so the
                // caller must read mRangeRequester again afterwards.
                zoHTTPTimeByteRequester* byteRequester = new zoHTTPTimeByteRequester(timeRequester);
                byteRequester->SetRange(startByte, endByte, fileSize);
                mRangeRequester = byteRequester;
                zoLog(kzoLog_Debug, kLog, "Time Seek computed to byte position: %s-%s/%s\n",
                      startByte.ToCString().c_str(), endByte.ToCString().c_str(), fileSize.ToCString().c_str());
                return;
            }
        }
    } else {
        zoLog(kzoLog_Warning, kLog,
              "Time seek requested on a stream that does not support native time seek nor byte seek\n");
    }
    if (failed) {
        // GetStatusAndHeaders passes the requester to ValidateRequester after this, which is how
        // the refusal reaches the answer.
        timeRequester->SetRangeType(kzoRangeRequest_NotAcceptable);
        zoLog(kzoLog_Warning, kLog, "Time seek position computation failed\n");
    }
}

// Moves the stream to the start of the current range, but only while none of it was sent; later
// reads simply carry on. For ranges 0-99 and 500-599 it seeks to 0 and then, once the first is
// done, to 500. Non-byte requests and a missing range need no seek.
int ILibWebServerStreamingAgent::SeekCurrentRange()
{
    if (!IsByteKind(mRangeRequester->GetType()))
        return kzoStream_Data;
    zoHTTPRangeRequester* ranges = static_cast<zoHTTPRangeRequester*>(mRangeRequester);
    zoByteRangeRequest* range = ranges->GetCurrentRange();
    if (range == nullptr || !(range->mSent == 0u))
        return kzoStream_Data;
    // When the requester has a clear range with a current entry, that one gives the position in
    // the stream, while the progress test above uses the requested range.
    zoHTTPRangeRequester* clear = ranges->GetClearRangeRequester();
    zoByteRangeRequest* target = clear != nullptr && clear->GetCurrentRange() != nullptr ? clear->GetCurrentRange() : range;
    return mStream->Seek(target->mRangeStart);
}

// Gets the next piece, limited by the pace, the read size and the current range. The bytes are
// either lent by the stream or read into a new buffer; *aAllocated tells the caller which, and
// with it who must free them.
int ILibWebServerStreamingAgent::GetData(unsigned char** aData, unsigned* aSize, bool* aAllocated, bool aFlag)
{
    *aData = nullptr;
    *aSize = 0;
    *aAllocated = false;
    unsigned budget = mSenderPacedInfo.GetSendSize(mPreferredReadSize);
    // No budget is not an error: success with size 0 makes Send go to Waiting, and PreProcess then
    // asks for a short delay.
    if (budget == 0)
        return kzoStream_Data;
    zoHTTPRangeRequester* ranges = static_cast<zoHTTPRangeRequester*>(mRangeRequester);
    int status = mHelper.GetRangeRequestReadSize(ranges, aSize, budget);
    if (status != 0) {
        *aSize = 0;
        return status;
    }
    // The seek must come before the read, or the first piece of a later range would continue from
    // the end of the one before.
    status = SeekCurrentRange();
    if (status != kzoStream_Data) {
        *aSize = 0;
        return status;
    }
    if (mStream->HasCapability(kzoStreamCapability_DataPointer))
        return mStream->GetDataPointer(aData, aSize, aFlag);
    *aData = static_cast<unsigned char*>(zoMalloc(*aSize > 0 ? *aSize : 1));
    *aAllocated = true;
    return mStream->Read(*aData, aSize, aFlag);
}

// Gives lent data back to the stream and advances the current range by aSize. Each successful
// GetData needs this call, even with size 0, or the range would not move on with the stream.
void ILibWebServerStreamingAgent::ReleaseData(unsigned char* aData, unsigned aSize)
{
    if (mStream->HasCapability(kzoStreamCapability_DataPointer) && aData != nullptr)
        mStream->ReleaseDataPointer(aData, aSize);
    mHelper.DoneRangeRequestReadSize(static_cast<zoHTTPRangeRequester*>(mRangeRequester), aSize);
}

// True once GetStatusAndHeaders has accepted several ranges; it stays true while the ranges are
// used up.
bool ILibWebServerStreamingAgent::IsMultipart()
{
    return mPartsTotal > 0;
}

// Turns the result of a send into the next state. Everything sent means another step at once, a
// partial send waits for the send-OK sink, and a failure aborts the stream. mMutex is held here,
// so a sink that comes early waits and then finds Queued already set.
void ILibWebServerStreamingAgent::HandleSendResult(int aResult, bool aDone)
{
    if (aResult == ILibWebServer_AllDataSent) {
        SetTransferState(kILibStreamingAgent_CanSend);
        WakeUp();
    } else if (aResult == ILibWebServer_NotAllDataSent) {
        zoLog(kzoLog_Debug, kLog,
              "ILibWebServerStreamingAgent: Waiting web server on signal (TA = %p), Result = %d\n", (void*)this,
              aResult);
        SetTransferState(kILibStreamingAgent_Queued);
    } else {
        // The session is kept for now: Process or the disconnect sink ends the transfer when the
        // connection is seen to be gone.
        SetTransferState(kILibStreamingAgent_Error);
        mStream->Abort();
        bool peerClosed;
        {
            SessionLock lock(mSession);
            // Only chooses the log level below; the state is the same whoever closed the
            // connection.
            peerClosed = ILibWebServerSession_PeerClosed(mSession) != 0;
        }
        // A renderer that stops or seeks closes its connection: not an error of ours.
        zoLog(peerClosed ? kzoLog_Info : kzoLog_Error, kLog,
              "ILibWebServerStreamingAgent: Error streaming (TA = %p) (result=%d)\n", (void*)this, aResult);
    }
    (void)aDone;
}

// Sends a part header or the closing boundary of a several-ranges answer
// when one is due; *aSent tells whether it did. False when the transfer ended.
bool ILibWebServerStreamingAgent::SendFramingIfDue(bool* aSent)
{
    *aSent = false;
    if (!IsMultipart())
        return true;
    zoHTTPRangeRequester* ranges = static_cast<zoHTTPRangeRequester*>(mRangeRequester);
    // The number of finished ranges, as GetRangeCount gives those still left. Of 3 ranges, with 2
    // left, 1 is done.
    long done = mPartsTotal - ranges->GetRangeCount();
    zoCString text;
    // A header is due when as many parts were opened as were finished. With 3 ranges, 0 opened and
    // 0 done sends the first header; 1 opened and 0 done sends none; 1 opened and 1 done sends the
    // second.
    if (ranges->GetCurrentRange() != nullptr && mPartsOpened == done) {
        text = mHelper.GetMultipartPartHeader(ranges);
        // Counted before the send, so that a header that was only partly sent is not sent again on
        // the next pass.
        ++mPartsOpened;
    } else if (ranges->GetCurrentRange() == nullptr && !mfTrailerSent) {
        text = ILibWebServerStreamingHelper::GetMultipartTrailer();
        mfTrailerSent = true;
    } else {
        return true;
    }
    int result;
    {
        SessionLock lock(mSession);
        // text is local to this call. The 2 leaves the memory with the caller, so the server must
        // copy whatever it cannot send at once.
        result = ILibWebServer_StreamBody(mSession, const_cast<char*>(text.c_str()), (int)text.length(), 2, 0);
    }
    // Framing uses the connection like any other bytes, so it counts towards the pace.
    mSenderPacedInfo.AddSentSize(text.length());
    *aSent = true;
    HandleSendResult(result, false);
    return mTransferState != kILibStreamingAgent_Error;
}

// Chooses whether the server may send straight from the stream's file descriptor. Paced answers
// are excluded because their pieces must follow the budget of GetData.
bool ILibWebServerStreamingAgent::UseSendFile()
{
    if (!mStream->HasCapability(kzoStreamCapability_FileDescriptor) || mHelper.GetInfo()->mfSenderPaced
        || !IsByteKind(mRangeRequester->GetType()))
        return false;
    zoByteRangeRequest* range = static_cast<zoHTTPRangeRequester*>(mRangeRequester)->GetCurrentRange();
    // A range of unknown length needs reads that can discover the end. With no range left, Send
    // takes the read path too.
    return range != nullptr && !(range->mBytesLeft == kzouint64_Max);
}

// Sends one piece: multipart framing when due, otherwise a file range, otherwise bytes from the
// stream. At most one body piece goes out in a call, so that its result can set the state before
// the next one is read.
void ILibWebServerStreamingAgent::Send()
{
    bool framed = false;
    // After framing the state may be Queued, so the data of the part has to wait for another pass.
    if (!SendFramingIfDue(&framed) || framed)
        return;

    if (UseSendFile()) {
        zoHTTPRangeRequester* ranges = static_cast<zoHTTPRangeRequester*>(mRangeRequester);
        unsigned size = 0;
        mHelper.GetRangeRequestReadSize(ranges, &size,
                                        mHelper.GetInfo()->mfStreamSupport_ConnectionStalling ? kWholeSendFilePiece
                                                                                               : kStalledSendFilePiece);
        // Positions the stream first, because GetFileDescriptor reports the place from which the
        // server is to send.
        int status = SeekCurrentRange();
        int fd = -1;
        zouint64 position(0);
        if (status == kzoStream_Data && !mStream->GetFileDescriptor(&fd, &position))
            status = kzoStream_NotSupported;
        if (status != kzoStream_Data) {
            Disconnect(kILibStreamingDone_Error, status);
            return;
        }
        int result;
        {
            SessionLock lock(mSession);
            result = ILibWebServer_StreamFile(mSession, fd, position.GetValue(), size, 0);
        }
        // The server sent from the descriptor, so the stream is moved past the piece by hand;
        // SeekCurrentRange does it only at the start of a range. With position 1000 and size 500
        // the next piece begins at 1500.
        mStream->Seek(zouint64((unsigned long long)(position.GetValue() + size)));
        mHelper.DoneRangeRequestReadSize(ranges, size);
        HandleSendResult(result, false);
        return;
    }

    unsigned char* data = nullptr;
    unsigned size = 0;
    bool allocated = false;
    int status = GetData(&data, &size, &allocated, false);
    bool done = false;
    if (status == kzoStream_Data || status == kzoStream_End || status == kzoStream_NotYet) {
        // Nothing to send yet, through an empty budget or a slow provider. An end with size 0 also
        // passes here and is finished below.
        if (size == 0) {
            zoLog(kzoLog_Debug, kLog, "ILibWebServerStreamingAgent: Waiting provider (TA = %p)\n", (void*)this);
            SetTransferState(kILibStreamingAgent_Waiting);
            if (allocated)
                zoFree(data);
            allocated = false;
            // Cleared after the free so that the old address is not used again.
            data = nullptr;
        } else {
            int result;
            {
                // An allocated buffer goes to the server with 0, which makes the server its owner,
                // so it must not be freed here even if the send fails. Lent data goes with 2 and
                // stays the stream's.
                SessionLock lock(mSession);
                result = ILibWebServer_StreamBody(mSession, reinterpret_cast<char*>(data), (int)size,
                                                  allocated ? 0 : 2, 0);
            }
            allocated = false;
            mSenderPacedInfo.AddSentSize(size);
            HandleSendResult(result, false);
        }
        // The last piece and the end can arrive together: the data was sent above, and only then
        // is the transfer marked as done.
        if (status == kzoStream_End) {
            zoLog(kzoLog_Info, kLog, "ILibWebServerStreamingAgent: EOS (TA = %p)\n", (void*)this);
            done = true;
            status = kzoStreamingStatus_OK;
        }
    } else {
        if (allocated)
            zoFree(data);
        allocated = false;
        done = true;
    }
    // An allocated buffer was freed or handed to the server; only the stream's own data goes back.
    ReleaseData(mStream->HasCapability(kzoStreamCapability_DataPointer) ? data : nullptr, size);
    // The end of the file ends the answer only when no requested range is left.
    if (done && status == kzoStreamingStatus_OK && IsByteKind(mRangeRequester->GetType())
        && static_cast<zoHTTPRangeRequester*>(mRangeRequester)->GetCurrentRange() != nullptr && !mHelper.GetInfo()->mfIsLive
        && static_cast<zoHTTPRangeRequester*>(mRangeRequester)->GetRangeCount() > 0 && IsMultipart())
        done = false;
    // A failed connection can take neither a boundary nor a final piece; Process deals with this
    // state later.
    if (mTransferState == kILibStreamingAgent_Error)
        return;
    if (done && status == kzoStreamingStatus_OK && IsMultipart() && !mfTrailerSent) {
        // Every range is out: the closing boundary goes before the end.
        bool sent = false;
        if (!SendFramingIfDue(&sent))
            return;
    }
    if (done)
        Disconnect(status != kzoStreamingStatus_OK ? kILibStreamingDone_Error : kILibStreamingDone_Normal, status);
}

// Ends the transfer, whatever the cause: detaches the sinks, completes or cuts the answer, gives
// the session back and wakes the engine to remove the agent. aDoneMode decides what the client
// gets, aStatus what is reported and whether the stream is aborted.
void ILibWebServerStreamingAgent::Disconnect(int aDoneMode, zoStreamingStatus aStatus)
{
    // Makes a second call harmless, for instance when the disconnect sink fires after a normal
    // end; mSession may be gone by then.
    if (mTransferState == kILibStreamingAgent_Done)
        return;
    {
        SessionLock lock(mSession);
        zoLog(kzoLog_Info, kLog,
              "ILibWebServerStreamingAgent: End of file transfer for socket %d, done mode=%d, status=%d (TA=%p)\n",
              ILibWebServerSession_GetSocket(mSession), aDoneMode, aStatus, (void*)this);
        ILibWebServerSession_SetOnSendOKSink(mSession, nullptr, nullptr);
        ILibWebServerSession_SetOnDisconnectSink(mSession, nullptr, nullptr);
        // An empty piece with the final flag set closes the answer in the regular way. A refusal
        // comes here as well, since its header was a complete answer.
        if (aDoneMode == kILibStreamingDone_Normal)
            ILibWebServer_StreamBody(mSession, const_cast<char*>(""), 0, 1, 1);
        else
            HandleTransferError(aDoneMode);
        // Goes by the status, not the done mode, so the stream is also aborted after a refused
        // request.
        if (aStatus != kzoStreamingStatus_OK)
            mStream->Abort();
    }
    if (mfSessionHeld) {
        // Outside the locked scope above, since this may be the last count and the lock belongs to
        // the session.
        ILibWebServer_Release(mSession);
        mfSessionHeld = false;
    }
    // Set before TransferTerminated and WakeUp, so that whoever reacts to them already finds the
    // transfer finished.
    SetTransferState(kILibStreamingAgent_Done);
    TransferTerminated(aStatus);
    WakeUp();
}

// Answers according to how far the transfer got. 404 and 400 come only from SetupTransfer, before
// a header was sent; later failures can only cut the answer.
void ILibWebServerStreamingAgent::HandleTransferError(int aDoneMode)
{
    switch (aDoneMode) {
    case kILibStreamingDone_NotFound:
        ILibWebServerSession_HeaderResponse(mSession, 404, "File Not Found", 1);
        break;
    case kILibStreamingDone_BadRequest:
        ILibWebServerSession_HeaderResponse(mSession, 400, "Bad Request", 1);
        break;
    case kILibStreamingDone_Error:
    case kILibStreamingDone_Stalled:
        // The body cannot be completed: cut, so the client sees a failure.
        ILibWebServer_CutAnswer(mSession);
        break;
    // With the peer gone there is no one left to answer.
    default:
        break;
    }
}

// Lets a queued transfer continue. In other states the signal is ignored, so a late one cannot
// revive an agent that is in Error or Done.
void ILibWebServerStreamingAgent::SignalCanSend()
{
    mMutex.Lock();
    // Sending happens on the engine's thread, never on the event loop.
    if (mTransferState == kILibStreamingAgent_Queued) {
        SetTransferState(kILibStreamingAgent_CanSend);
        WakeUp();
    }
    mMutex.Unlock();
}

// Ends the transfer in any state, even before it started; Disconnect itself ignores the call when
// the agent is already done.
void ILibWebServerStreamingAgent::SignalDisconnect()
{
    mMutex.Lock();
    Disconnect(kILibStreamingDone_PeerGone, kzoStreamingStatus_ConnectionLost);
    mMutex.Unlock();
}

// Holds the live-agents mutex through the whole call, not just the lookup, so that the destructor
// cannot finish while the agent is in use.
void ILibWebServerStreamingAgent::sSendOK(ILibWebServer_Session* /*aSession*/, void* aUser)
{
    std::lock_guard<std::mutex> guard(LiveAgentsMutex());
    if (LiveAgents().count(aUser) == 0)
        return;
    zoLog(kzoLog_Debug, kLog, "ILibWebServerStreamingAgent: Raising web server signal (TA = %p)\n", aUser);
    static_cast<ILibWebServerStreamingAgent*>(aUser)->SignalCanSend();
}

// Same lookup and same hold on the mutex as sSendOK, as a disconnect can also arrive after the
// sink was withdrawn.
void ILibWebServerStreamingAgent::sDisconnect(ILibWebServer_Session* /*aSession*/, void* aUser)
{
    std::lock_guard<std::mutex> guard(LiveAgentsMutex());
    if (LiveAgents().count(aUser) == 0)
        return;
    zoLog(kzoLog_Info, kLog, "ILibWebServerStreamingAgent: Raising disconnect (TA = %p)\n", aUser);
    static_cast<ILibWebServerStreamingAgent*>(aUser)->SignalDisconnect();
}

// Only wakes the engine and leaves the state alone; the next pass asks the stream again. It does
// not take mMutex, so the stream may call it while the agent is inside one of its reads.
void ILibWebServerStreamingAgent::sThresholdCallBack(void* aAgent)
{
    zoLog(kzoLog_Debug, kLog, "ILibWebServerStreamingAgent: Threshold callback (TA = %p)\n", aAgent);
    static_cast<ILibWebServerStreamingAgent*>(aAgent)->WakeUp();
}
