/*
 * Works out how the web server answers one streaming request and how much body goes out at a time.
 * Stream facts and a copy of the request sit in an info object that the helper owns and its
 * methods read. ValidateRequester settles the range type and requester pointers, which
 * HandleRangeType turns into a status line and body headers; the DLNA methods add their own
 * headers. During the body, GetRangeRequestReadSize and DoneRangeRequestReadSize work as a pair on
 * the current range, the multipart methods frame several ranges, and the stalling methods time a
 * transfer that is held up.
 */
#include "zoltStreaming/ILibWebServerStreamingHelper.h"

#include "platform/zo/zoTimeVal.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstring>
#include <strings.h>

namespace {

const uint32_t kDefaultStallingTimeout = 30; // seconds
// Media kind of a body outside image, audio, video and text/xml whose
// protocol information names a DLNA profile.
const int kMediaKind_OtherProfiled = 5;

// Missing protocol information, a null profile and an empty profile all count as having none.
bool HasProfile(const zoDLNAProtocolInfo_t* anInfo)
{
    const char* profile = anInfo != nullptr ? zoDLNAProtocolInfo_GetProfile(anInfo) : nullptr;
    return profile != nullptr && profile[0] != '\0';
}

bool NameIs(const packetheader_field_node* aField, const char* aName)
{
    return ILibPacket_NameIs(aField, aName, (int)strlen(aName)) != 0;
}

// A "timebyte" requester passes both this test and IsByteKind: it is checked against the time-seek
// flag but still read through its byte ranges.
bool IsTimeKind(const char* aKind)
{
    return strcmp(aKind, "time") == 0 || strcmp(aKind, "timebyte") == 0;
}

bool IsByteKind(const char* aKind)
{
    return strcmp(aKind, "byte") == 0 || strcmp(aKind, "timebyte") == 0;
}

} // namespace

// kzouint64_Max stands for an unknown length, so no CONTENT-LENGTH goes out until a real one is
// set. The defaults let byte seeks through and refuse time seeks. Connection stalling starts as
// supported, so the stalling timeout has no effect until that flag is cleared.
ILibWebServerStreamingHelperInfo::ILibWebServerStreamingHelperInfo()
    : mContentLength(kzouint64_Max), mfProvideHTPPContentLength(true), mfSenderPaced(false),
      mfStreamSupport_ByteSeek(true), mfStreamSupport_ByteSeek_Allowed(true), mfStreamSupport_ConnectionStalling(true),
      mfStreamSupport_TimeSeek_Allowed(false), mfIsLive(false), mfExactLength(false), mSeekerManager(nullptr), mfAllowCaching(false),
      mStallingTimeout(kDefaultStallingTimeout), mRequestPacketHeader(nullptr), mDLNAProtocolInfo(nullptr),
      mHTTPMediaServerName("Zolt Media Server")
{
}

ILibWebServerStreamingHelperInfo::~ILibWebServerStreamingHelperInfo()
{
    // The protocol information and the cloned request belong to this object; the seeker manager is
    // only pointed to and is left alone.
    zoDLNAProtocolInfo_Delete(mDLNAProtocolInfo);
    ILibDestructPacket(mRequestPacketHeader);
}

void ILibWebServerStreamingHelperInfo::SetRequesterPacketHeader(packetheader* aRequest)
{
    // The held copy is destroyed before the new one is made, so aRequest must not be that copy.
    // Cloning lets the header methods read the request without depending on the caller's packet.
    ILibDestructPacket(mRequestPacketHeader);
    mRequestPacketHeader = ILibClonePacket(aRequest);
}

void ILibWebServerStreamingHelperInfo::DumpInLogs()
{
    const int m = kILibWebServerStreaming_LogModule;
    // Leaving early spares the length formatting and the whole list of calls when debug logging is
    // off.
    if (!zoLog_WillLog(kzoLog_Debug, m))
        return;
    zoCString length = mContentLength == kzouint64_Max ? zoCString("Unknown") : mContentLength.ToCString();
    zoLog(kzoLog_Debug, m, "ILibWebServerStreamingHelperInfo:\n");
    zoLog(kzoLog_Debug, m, "   mContentLength=                  %s\n", length.c_str());
    zoLog(kzoLog_Debug, m, "   mfProvideHTPPContentLength=      %d\n", mfProvideHTPPContentLength ? 1 : 0);
    zoLog(kzoLog_Debug, m, "   mfStreamSupport_ByteSeek=        %d\n", mfStreamSupport_ByteSeek ? 1 : 0);
    zoLog(kzoLog_Debug, m, "   mfStreamSupport_ByteSeek_Allowed=%d\n", mfStreamSupport_ByteSeek_Allowed ? 1 : 0);
    zoLog(kzoLog_Debug, m, "   mfStreamSupport_ConnectionSta...=%d\n", mfStreamSupport_ConnectionStalling ? 1 : 0);
    zoLog(kzoLog_Debug, m, "   mfStreamSupport_TimeSeek_Allowed=%d\n", mfStreamSupport_TimeSeek_Allowed ? 1 : 0);
    zoLog(kzoLog_Debug, m, "   mfIsLive=                        %d\n", mfIsLive ? 1 : 0);
    zoLog(kzoLog_Debug, m, "   mSeekerManager=                  %p\n", (void*)mSeekerManager);
    zoLog(kzoLog_Debug, m, "   mfAllowCaching=                  %d\n", mfAllowCaching ? 1 : 0);
    zoLog(kzoLog_Debug, m, "   mRequestPacketHeader=            %p\n", (void*)mRequestPacketHeader);
    zoLog(kzoLog_Debug, m, "   mMimeType=                       %s\n", mMimeType.c_str());
    zoLog(kzoLog_Debug, m, "   mRedirectURI=                    %s\n", mRedirectURI.c_str());
    zoLog(kzoLog_Debug, m, "   mDLNAProtocolInfo=               %p\n", (void*)mDLNAProtocolInfo);
    zoLog(kzoLog_Debug, m, "   mHTTPMediaServerName=            %s\n", mHTTPMediaServerName.c_str());
}

// The helper takes over aInfo and deletes it in its destructor, so it must come from new and must
// not be shared. The methods use it without a null check.
ILibWebServerStreamingHelper::ILibWebServerStreamingHelper(ILibWebServerStreamingHelperInfo* aInfo)
    : mInfo(aInfo), mStallingDeadline{0, 0}, mfStalling(false)
{
}

ILibWebServerStreamingHelper::~ILibWebServerStreamingHelper()
{
    delete mInfo;
}

// Returns the range type to answer with, which may be a refusal in place of the one asked for. The
// stream's flags can turn a request into a refusal or change one refusal into another, but never a
// refusal into a success.
zoRangeRequestType ILibWebServerStreamingHelper::ValidateRequester(zoHTTPRequester* aRequester,
                                                                   zoHTTPRangeRequester** aRangeRequester,
                                                                   zoHTTPTimeRequester** aTimeRequester)
{
    *aRangeRequester = nullptr;
    *aTimeRequester = nullptr;
    const char* kind = aRequester->GetType();
    bool timeKind = IsTimeKind(kind);
    // The casts trust GetType to match the real class. "timebyte" lands in the range requester,
    // and a kind that is none of the three leaves both pointers null.
    if (IsByteKind(kind))
        *aRangeRequester = static_cast<zoHTTPRangeRequester*>(aRequester);
    else if (strcmp(kind, "time") == 0)
        *aTimeRequester = static_cast<zoHTTPTimeRequester*>(aRequester);
    zoRangeRequestType type = aRequester->GetRangeType();
    zoLog(kzoLog_Debug, kILibWebServerStreaming_LogModule,
          "ILibWebServerStreamingHelper::ValidateRequester: range type is %d\n", type);
    mInfo->DumpInLogs();
    switch (type) {
    case kzoRangeRequest_TimeSeek:
        if (!mInfo->mfStreamSupport_TimeSeek_Allowed)
            type = kzoRangeRequest_NotAcceptable;
        break;
    case kzoRangeRequest_SingleRange:
    case kzoRangeRequest_MultipleRanges: // several ranges follow the rule of one
        // Not allowed gives NotAcceptable (406), whether live or not. Allowed but live, or allowed
        // on a stream that cannot byte seek, gives NotSatisfiable (416). Only an allowed,
        // seekable, non-live stream keeps its range type.
        if (!mInfo->mfIsLive && !mInfo->mfStreamSupport_ByteSeek_Allowed)
            type = kzoRangeRequest_NotAcceptable;
        else if (mInfo->mfIsLive || !mInfo->mfStreamSupport_ByteSeek)
            type = mInfo->mfStreamSupport_ByteSeek_Allowed ? kzoRangeRequest_NotSatisfiable
                                                           : kzoRangeRequest_NotAcceptable;
        break;
    case kzoRangeRequest_NotSatisfiable:
    case kzoRangeRequest_Invalid:
        // A malformed or out-of-range seek is reported as such only if that kind of seek is
        // allowed at all; otherwise the answer is 406. A bad byte range with byte seeks disallowed
        // thus gives 406, not 400 or 416.
        if (!(timeKind ? mInfo->mfStreamSupport_TimeSeek_Allowed : mInfo->mfStreamSupport_ByteSeek_Allowed))
            type = kzoRangeRequest_NotAcceptable;
        break;
    default:
        break;
    }
    return type;
}

// The verdict goes back through aRequester: a refusal is set as its range type, and the method
// returns before adding a header to aResponse. Callers must therefore look at the requester again
// afterwards. aQos is 0 on every refusal.
void ILibWebServerStreamingHelper::GetDLNAStatusAndHeaders(zoHTTPRequester* aRequester, packetheader* aResponse,
                                                           int* aQos)
{
    zoCString major = mInfo->mMimeType;
    zoCString minor;
    // "video/mp4" splits into "video" and "mp4". Without a slash the whole type is the major part
    // and the minor stays empty, so a bare "text" does not count as text/xml.
    unsigned slash = mInfo->mMimeType.Find('/');
    if (slash != zoCString::kNotFound) {
        major = mInfo->mMimeType.Left(slash);
        minor = mInfo->mMimeType.Mid(slash + 1, ~0u);
    }
    zoCString mode("Interactive");
    int kind = 0;
    *aQos = 0;
    bool modeSent = false, timeSeek = false, playSpeed = false, realTime = false;
    zoCString speed;
    if (!aRequester->Valid())
        return;
    // The media kind decides the default transfer mode, Streaming for audio and video and
    // Interactive for the rest. Kind 0, an unrecognised type without a profile, gets no transfer
    // mode or content features header.
    if (strcasecmp(major.c_str(), "image") == 0) {
        kind = 1;
    } else if (strcasecmp(major.c_str(), "audio") == 0) {
        kind = 2;
        mode = "Streaming";
    } else if (strcasecmp(major.c_str(), "video") == 0) {
        kind = 3;
        mode = "Streaming";
    } else if (strcasecmp(major.c_str(), "text") == 0 && strcasecmp(minor.c_str(), "xml") == 0) {
        kind = 4;
    } else if (HasProfile(mInfo->mDLNAProtocolInfo)) {
        // A DLNA media of another type (an XHTML-print document, say):
        // its headers as for an image; a client's mode is not checked.
        kind = kMediaKind_OtherProfiled;
    }
    packetheader* request = mInfo->mRequestPacketHeader;
    // The loop ends at the first refusal, since later fields can no longer change the outcome.
    for (packetheader_field_node* f = request != nullptr ? request->FirstField : nullptr;
         f != nullptr && aRequester->Valid(); f = f->NextField) {
        if (NameIs(f, "transferMode.dlna.org")) {
            // The client's mode replaces the default, so it is also the one echoed in the response
            // and used for aQos.
            mode = zoCString(f->FieldData, (unsigned)f->FieldDataLength);
            modeSent = true;
            if (kind != 0 && kind != kMediaKind_OtherProfiled) {
                bool refused = false;
                zoDLNAProtocolInfo_t* info = mInfo->mDLNAProtocolInfo;
                // A known mode is refused with 406 when the protocol information does not offer
                // it. A mode that matches none of the three names is not refused here.
                if (strncasecmp(f->FieldData, "Streaming", 11) == 0)
                    refused = !zoDLNAProtocolInfo_GetTransmitStreaming(info);
                else if (strncasecmp(f->FieldData, "Interactive", 11) == 0)
                    refused = !zoDLNAProtocolInfo_GetTransmitInteractive(info);
                else if (strncasecmp(f->FieldData, "Background", 11) == 0)
                    refused = !zoDLNAProtocolInfo_GetTransmitBackground(info);
                if (refused)
                    aRequester->SetRangeType(kzoRangeRequest_NotAcceptable);
            }
        } else if (NameIs(f, "TimeSeekRange.dlna.org")) {
            timeSeek = true;
        } else if (NameIs(f, "PlaySpeed.dlna.org")) {
            playSpeed = true;
            speed = zoCString(f->FieldData, (unsigned)f->FieldDataLength);
        } else if (NameIs(f, "realTimeInfo.dlna.org")) {
            realTime = true;
        }
    }
    if (!aRequester->Valid())
        return;
    // Only a mode the client sent itself can clash with seek, speed or real-time headers. An image
    // request with PlaySpeed but no transferMode header passes, though its default mode is
    // Interactive; with an explicit Interactive it becomes Invalid, which HandleRangeType answers
    // with 400.
    if (modeSent && (mode.Compare("Background") == 0 || mode.Compare("Interactive") == 0)
        && (timeSeek || playSpeed || realTime))
        aRequester->SetRangeType(kzoRangeRequest_Invalid);
    if (!aRequester->Valid())
        return;
    AddGenericHeaders(aResponse);
    if (kind != 0) {
        ILibAddHeader(aResponse, "transferMode.dlna.org", mode.c_str());
        if (mInfo->mDLNAProtocolInfo != nullptr) {
            // The features string is allocated for the caller and has to be freed whether or not
            // it was used. Empty text and "*" carry no features, so no header is sent for them.
            char* features = zoDLNAProtocolInfo_GetDLNAInfoStr(mInfo->mDLNAProtocolInfo, 1);
            if (features != nullptr && features[0] != '\0' && strcmp(features, "*") != 0)
                ILibAddHeader(aResponse, "contentFeatures.dlna.org", features);
            zoFree(features);
        }
        // Only recognised media change aQos. A video/mp4 request without a transferMode header
        // goes out as Streaming and gets 4; an image by default stays at 0.
        if (mode.Compare("Background") == 0)
            *aQos = 2;
        else if (mode.Compare("Streaming") == 0)
            *aQos = 4;
    }
    if (playSpeed)
        ILibAddHeader(aResponse, "PlaySpeed.dlna.org", speed.c_str());
}

// Unlike GetDLNAStatusAndHeaders, this adds DLNA headers without judging the request: it has no
// requester to refuse through and does not compare the client's mode with the protocol
// information.
void ILibWebServerStreamingHelper::AddDLNAHeaders(packetheader* aResponse)
{
    const char* type = mInfo->mMimeType.c_str();
    int kind = 0;
    if (strncasecmp(type, "image/", 6) == 0 || strncasecmp(type, "audio/", 6) == 0
        || strncasecmp(type, "video/", 6) == 0 || strcasecmp(type, "text/xml") == 0)
        kind = 1;
    zoCString mode(strncasecmp(type, "audio/", 6) == 0 || strncasecmp(type, "video/", 6) == 0 ? "Streaming"
                                                                                               : "Interactive");
    bool modeSent = false, timeSeek = false, playSpeed = false;
    packetheader* request = mInfo->mRequestPacketHeader;
    for (packetheader_field_node* f = request != nullptr ? request->FirstField : nullptr; f != nullptr;
         f = f->NextField) {
        if (NameIs(f, "transferMode.dlna.org")) {
            mode = zoCString(f->FieldData, (unsigned)f->FieldDataLength);
            modeSent = true;
        } else if (NameIs(f, "TimeSeekRange.dlna.org") || NameIs(f, "PlaySpeed.dlna.org")) {
            // Seek and speed fields go back exactly as the client sent them, with explicit lengths
            // for name and value.
            ILibAddHeaderEx(aResponse, f->Field, f->FieldLength, f->FieldData, f->FieldDataLength);
            (NameIs(f, "PlaySpeed.dlna.org") ? playSpeed : timeSeek) = true;
        }
    }
    AddGenericHeaders(aResponse);
    // A mode the client named is echoed even for a media type outside the listed ones; a default
    // mode is sent only for a listed type.
    if (modeSent || kind != 0)
        ILibAddHeader(aResponse, "transferMode.dlna.org", mode.c_str());
    if (mInfo->mDLNAProtocolInfo != nullptr) {
        char* features = zoDLNAProtocolInfo_GetDLNAInfoStr(mInfo->mDLNAProtocolInfo, 1);
        if (features != nullptr && features[0] != '\0' && strcmp(features, "*") != 0)
            ILibAddHeader(aResponse, "contentFeatures.dlna.org", features);
        zoFree(features);
        // The response varies by these headers if the client used them or the media supports them,
        // so a cache is told even when this request carried neither.
        playSpeed = playSpeed || zoDLNAProtocolInfo_GetPlaySpeedCount(mInfo->mDLNAProtocolInfo) != 0;
        timeSeek = timeSeek || zoDLNAProtocolInfo_GetTimeBasedSeek(mInfo->mDLNAProtocolInfo) != 0;
    }
    if (playSpeed || timeSeek) {
        zoCString vary;
        if (playSpeed)
            vary += "PlaySpeed.dlna.org";
        if (timeSeek)
            vary += " TimeSeekRange.dlna.org";
        ILibAddHeader(aResponse, "Vary", vary.c_str());
    }
}

void ILibWebServerStreamingHelper::AddGenericHeaders(packetheader* aResponse)
{
    ILibAddHeader(aResponse, "SERVER", mInfo->mHTTPMediaServerName.c_str());
    char date[kzoTime_RFC1123DateSize];
    // A date that cannot be formatted is left out rather than sent from an unfilled buffer.
    if (zoTime_GetRFC1123Date(date, sizeof(date)) != nullptr)
        ILibAddHeader(aResponse, "DATE", date);
    if (ILibRequestHasHeader(mInfo->mRequestPacketHeader, "ACCEPT-LANGUAGE"))
        ILibAddHeader(aResponse, "CONTENT-LANGUAGE", "en");
}

void ILibWebServerStreamingHelper::AddAcceptRangesHeaders(packetheader* aResponse)
{
    // Both flags must hold: byte seeks have to be permitted and the stream has to be able to do
    // them.
    ILibAddHeader(aResponse, "Accept-Ranges",
                  mInfo->mfStreamSupport_ByteSeek_Allowed && mInfo->mfStreamSupport_ByteSeek ? "bytes" : "none");
}

// AddContentLengthHeader and AddConnectionCloseHeader both rely on this test, so the two headers
// agree on how the body's end is marked. For a client that takes chunking, a known length is sent
// only if mfExactLength is set; without chunking, any known length of a non-live stream will do if
// providing it is enabled.
bool ILibWebServerStreamingHelper::HasContentLengthHeader()
{
    packetheader* request = mInfo->mRequestPacketHeader;
    bool oldOrNoChunking = !ILibRequestIsV11OrBetter(request) || (request != nullptr && request->NoChunking);
    return mInfo->mfProvideHTPPContentLength && !mInfo->mfIsLive && !(mInfo->mContentLength == kzouint64_Max)
        && (oldOrNoChunking || mInfo->mfExactLength);
}

void ILibWebServerStreamingHelper::AddContentLengthHeader(packetheader* aResponse)
{
    if (HasContentLengthHeader())
        ILibAddHeader(aResponse, "CONTENT-LENGTH", mInfo->mContentLength.ToCString().c_str());
}

void ILibWebServerStreamingHelper::AddConnectionCloseHeader(packetheader* aResponse)
{
    packetheader* request = mInfo->mRequestPacketHeader;
    bool noChunking = request != nullptr && request->NoChunking;
    // With neither chunking nor a length, closing the connection is the only way to mark the end
    // of the body. Live streams, clients that asked to close and streams told not to give a length
    // also get the header.
    if ((noChunking && !HasContentLengthHeader()) || mInfo->mfIsLive || ILibRequestHasConnectionClose(request)
        || !mInfo->mfProvideHTPPContentLength)
        ILibAddHeader(aResponse, "CONNECTION", "close");
}

void ILibWebServerStreamingHelper::AddCacheHeaders(packetheader* aResponse)
{
    // The flag is inverted because the call takes "no cache" while the info stores "allow
    // caching".
    ILibSetNoCacheHeaders(aResponse, !mInfo->mfAllowCaching, mInfo->mRequestPacketHeader);
}

void ILibWebServerStreamingHelper::AddOtherHeaders(packetheader* aResponse, packetheader* aDefaults)
{
    // The defaults are appended one by one and do not replace fields of the same name already in
    // aResponse; null defaults add nothing.
    for (packetheader_field_node* f = aDefaults != nullptr ? aDefaults->FirstField : nullptr; f != nullptr;
         f = f->NextField)
        ILibAddHeaderEx(aResponse, f->Field, f->FieldLength, f->FieldData, f->FieldDataLength);
}

// Sets the status and body headers for a type that has already been through ValidateRequester.
// False means an error status or an unhandled type, for which no body headers are added; redirects
// return true.
bool ILibWebServerStreamingHelper::HandleRangeType(zoRangeRequestType aType, zoHTTPRangeRequester* aRangeRequester,
                                                   zoHTTPTimeRequester* aTimeRequester, packetheader* aResponse)
{
    const char* mime = mInfo->mMimeType.c_str();
    switch (aType) {
    case kzoRangeRequest_InvalidTimeSeek:
    case kzoRangeRequest_Invalid:
        ILibSetStatusCode(aResponse, 400, "Bad Request");
        return false;
    case kzoRangeRequest_NotAcceptable:
        ILibSetStatusCode(aResponse, 406, "Request Not Acceptable");
        return false;
    case kzoRangeRequest_NotSatisfiable:
        ILibSetStatusCode(aResponse, 416, "Requested range not satisfiable");
        return false;
    case kzoRangeRequest_SingleRange: {
        ILibSetStatusCode(aResponse, 206, "Partial Content");
        // The single-range case uses aRangeRequester without a null check, so this type must come
        // with a byte-range requester.
        zoByteRangeRequest* range = aRangeRequester->GetCurrentRange();
        zoCString value;
        value.Format("bytes %s-%s/%s", range != nullptr ? range->mRangeStart.ToCString().c_str() : "0",
                     aRangeRequester->GetCurrentRangeSize().ToCString().c_str(),
                     aRangeRequester->GetContentSize().ToCString().c_str());
        ILibAddHeader(aResponse, "Content-Range", value.c_str());
        ILibAddHeader(aResponse, "Content-Type", mime);
        AddContentLengthHeader(aResponse);
        AddConnectionCloseHeader(aResponse);
        return true;
    }
    case kzoRangeRequest_MultipleRanges:
        ILibSetStatusCode(aResponse, 206, "Partial Content");
        // Each part carries its own media type, so the outer type names only the boundary, which
        // must be the same one the part headers and trailer use.
        ILibAddHeader(aResponse, "Content-Type", "multipart/byteranges; boundary=" kILibWebServerStreaming_Boundary);
        AddContentLengthHeader(aResponse);
        AddConnectionCloseHeader(aResponse);
        return true;
    case kzoRangeRequest_FullContent:
        ILibSetStatusCode(aResponse, 200, "OK");
        ILibAddHeader(aResponse, "Content-Type", mime);
        AddAcceptRangesHeaders(aResponse);
        AddContentLengthHeader(aResponse);
        AddConnectionCloseHeader(aResponse);
        return true;
    case kzoRangeRequest_Redirect:
    case kzoRangeRequest_LocalRedirect:
        if (aType == kzoRangeRequest_Redirect)
            ILibSetStatusCode(aResponse, 302, "Found");
        else
            ILibSetStatusCode(aResponse, 307, "Temporary Redirect");
        ILibAddHeader(aResponse, "Content-Type", mime);
        ILibAddHeader(aResponse, "Location", mInfo->mRedirectURI.c_str());
        return true;
    case kzoRangeRequest_TimeSeek:
        ILibSetStatusCode(aResponse, 200, "OK");
        ILibAddHeader(aResponse, "Content-Type", mime);
        // This case sends no CONTENT-LENGTH, so the connection is always announced as closing.
        ILibAddHeader(aResponse, "CONNECTION", "close");
        AddAcceptRangesHeaders(aResponse);
        if (aTimeRequester != nullptr)
            aTimeRequester->AddTimeSeekHeaders(aResponse);
        else if (aRangeRequester != nullptr)
            aRangeRequester->AddTimeSeekHeaders(aResponse);
        return true;
    default:
        return false;
    }
}

packetheader* ILibWebServerStreamingHelper::NewPacketHeader(packetheader* aRequest)
{
    packetheader* packet = ILibCreateEmptyPacket();
    ILibSetVersion(packet, "1.1", 3);
    // The response inherits the request's chunking limit so that its body is framed in a way the
    // client can take; without a request, chunking stays permitted.
    packet->NoChunking = aRequest != nullptr ? aRequest->NoChunking : 0;
    return packet;
}

// Gives the size of the next read, at most aPreferredSize. Status 1 means there is no current
// range on a non-live stream, so nothing is left to read. It changes no counters:
// DoneRangeRequestReadSize must follow with the size really handled. With 10000 bytes left and a
// preferred size of 4096, the reads are 4096, 4096 and 1808.
int ILibWebServerStreamingHelper::GetRangeRequestReadSize(zoHTTPRangeRequester* aRequester, unsigned* aReadSize,
                                                          unsigned aPreferredSize)
{
    int status = 0;
    const char* kind = aRequester->GetType();
    if (strcmp(kind, "time") == 0) {
        *aReadSize = aPreferredSize;
    } else {
        *aReadSize = 0;
        zoByteRangeRequest* range = aRequester->GetCurrentRange();
        if (range == nullptr) {
            // A live stream may have no range at all, so it just keeps reading at the preferred
            // size.
            if (mInfo->mfIsLive)
                *aReadSize = aPreferredSize;
            else
                status = 1;
        } else {
            zoLog(kzoLog_Debug, kILibWebServerStreaming_LogModule, "Range: start=%s sent=%s left=%s\n",
                  range->mRangeStart.ToCString().c_str(), range->mSent.ToCString().c_str(),
                  range->mBytesLeft.ToCString().c_str());
            if (range->mBytesLeft == kzouint64_Max) {
                *aReadSize = aPreferredSize;
            } else {
                uint64_t left = range->mBytesLeft.GetValue();
                // The count is 64-bit but the result is unsigned, so it is capped before the cast.
                // Uncapped, exactly 4294967296 bytes left would be cut to 0 if the cast were
                // taken.
                if (left > 0xFFFFFFFFull)
                    left = 0xFFFFFFFFull;
                *aReadSize = left < aPreferredSize ? (unsigned)left : aPreferredSize;
            }
        }
    }
    zoLog(kzoLog_Debug, kILibWebServerStreaming_LogModule,
          "ILibWebServerStreamingHelper::GetRangeRequestReadSize=%lu, status=%d\n", (unsigned long)*aReadSize, status);
    return status;
}

void ILibWebServerStreamingHelper::DoneRangeRequestReadSize(zoHTTPRangeRequester* aRequester, unsigned aSize)
{
    if (!IsByteKind(aRequester->GetType()))
        return;
    zoByteRangeRequest* range = aRequester->GetCurrentRange();
    if (range == nullptr)
        return;
    range->mSent = zouint64((unsigned long long)(range->mSent.GetValue() + aSize));
    // A range of unknown length counts what was sent but is never completed here; its end has to
    // be noticed elsewhere.
    if (range->mBytesLeft == kzouint64_Max)
        return;
    uint64_t left = range->mBytesLeft.GetValue();
    // Stopping at 0 keeps an oversized aSize from wrapping the count round to a huge value. With
    // 1808 left, a size of 1808 or more gives 0 and moves the requester on.
    range->mBytesLeft = zouint64((unsigned long long)(left > aSize ? left - aSize : 0));
    if (range->mBytesLeft == 0u)
        aRequester->CurrentRangeComplete();
}

void ILibWebServerStreamingHelper::StartStalling()
{
    // Streams that tolerate a stalled connection get no deadline. For the others, each call sets a
    // fresh deadline, so calling again during a stall extends it: the default 30 seconds become
    // 30000 milliseconds from now.
    if (mInfo->mfStreamSupport_ConnectionStalling)
        return;
    zoTimeVal_TimeOfTimeOut(&mStallingDeadline, mInfo->mStallingTimeout * 1000);
    mfStalling = true;
}

void ILibWebServerStreamingHelper::StopStalling()
{
    mfStalling = false;
}

bool ILibWebServerStreamingHelper::StallingTimedOut()
{
    // The deadline means something only while mfStalling is set, so this is false before
    // StartStalling and after StopStalling.
    return mfStalling && zoTimeVal_RemainingTimeOut(&mStallingDeadline) == 0;
}

bool ILibWebServerStreamingHelper::GetRemaingStallingTime(unsigned long* aMilliseconds)
{
    // When no stall is being timed, aMilliseconds is left untouched, so callers must check the
    // result before using it.
    if (mfStalling)
        *aMilliseconds = zoTimeVal_RemainingTimeOut(&mStallingDeadline);
    return mfStalling;
}

void ILibWebServerStreamingHelper::SetProtocolInfo(const zoCString& aProtocolInfo)
{
    // The old information is freed first, so pointers taken from it must not be kept across this
    // call.
    zoDLNAProtocolInfo_Delete(mInfo->mDLNAProtocolInfo);
    mInfo->mDLNAProtocolInfo = zoDLNAProtocolInfo_New(aProtocolInfo.c_str(), aProtocolInfo.length());
}

void ILibWebServerStreamingHelper::AddHeader(packetheader* aPacket, const char* aName, const char* aValue)
{
    ILibAddHeader(aPacket, aName, aValue);
}

void ILibWebServerStreamingHelper::ReplaceHeader(packetheader* aPacket, const char* aName, const char* aValue)
{
    // Removing first keeps the old value from standing beside the new one.
    ILibRemoveHeader(aPacket, aName);
    ILibAddHeader(aPacket, aName, aValue);
}

zoCString ILibWebServerStreamingHelper::GetMultipartPartHeader(zoHTTPRangeRequester* aRequester)
{
    zoByteRangeRequest* range = aRequester->GetCurrentRange();
    return range != nullptr ? GetMultipartPartHeader(aRequester, range) : zoCString();
}

// Must be called before any of the range is sent, because the last byte comes from mBytesLeft,
// which shrinks as data goes out. The remaining count must be known and above 0.
zoCString ILibWebServerStreamingHelper::GetMultipartPartHeader(zoHTTPRangeRequester* aRequester,
                                                               zoByteRangeRequest* aRange)
{
    // Content-Range names the last byte inclusively: a start of 500 with 500 bytes left gives 999.
    // After 100 bytes had been sent it would wrongly give 899.
    uint64_t last = aRange->mRangeStart.GetValue() + aRange->mBytesLeft.GetValue() - 1;
    zoCString text;
    // The leading line break ends the data of the part before, so nothing has to be sent after
    // each part's bytes.
    text.Format("\r\n--" kILibWebServerStreaming_Boundary "\r\nContent-Type: %s\r\nContent-Range: bytes %s-%llu/%s\r\n\r\n",
                mInfo->mMimeType.c_str(), aRange->mRangeStart.ToCString().c_str(), (unsigned long long)last,
                aRequester->GetContentSize().ToCString().c_str());
    return text;
}

zoCString ILibWebServerStreamingHelper::GetMultipartTrailer()
{
    return zoCString("\r\n--" kILibWebServerStreaming_Boundary "--\r\n");
}

// Adds up the framing from the same functions that build its text, so the total matches what they
// produce. Two ranges of 100 bytes give 200 plus two part headers and the trailer. It must run
// before sending starts, while mBytesLeft still holds the full sizes.
zouint64 ILibWebServerStreamingHelper::GetMultipartLength(zoHTTPRangeRequester* aRequester)
{
    uint64_t total = GetMultipartTrailer().length();
    for (long i = 0; i < aRequester->GetRangeCount(); ++i) {
        zoByteRangeRequest* range = aRequester->GetRange(i);
        // One range of unknown size makes the whole length unknown, and this also keeps the marker
        // value out of the sum and the part header.
        if (range->mBytesLeft == kzouint64_Max)
            return kzouint64_Max;
        total += GetMultipartPartHeader(aRequester, range).length() + range->mBytesLeft.GetValue();
    }
    return zouint64((unsigned long long)total);
}
