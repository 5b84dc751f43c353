#ifndef ZOLTSTREAMING_ILIBWEBSERVERSTREAMINGHELPER_H
#define ZOLTSTREAMING_ILIBWEBSERVERSTREAMINGHELPER_H

#include "platform/ILib/ILibHTTPPacket.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoDLNAProtocolInfo.h"
#include "platform/zo/zoTime.h"
#include "platform/zoLog/zoExport.h"
#include "zo/zo/uint64.h"
#include "zoltStreaming/zoHTTPRangeRequester.h"
#include "zoltStreaming/zoHTTPTimeRequester.h"

#include <cstdint>

class zoSeekerManager;

// Log module of the streaming helper and agent.
enum { kILibWebServerStreaming_LogModule = 11 };

// Boundary of a several-ranges answer.
#define kILibWebServerStreaming_Boundary "--++5A6F6C74++--"

// What the answer is built from; filled by the streaming agent.
class ILibWebServerStreamingHelperInfo {
public:
    ILibWebServerStreamingHelperInfo();
    virtual ~ILibWebServerStreamingHelperInfo();
    ILibWebServerStreamingHelperInfo(const ILibWebServerStreamingHelperInfo&) = delete;
    ILibWebServerStreamingHelperInfo& operator=(const ILibWebServerStreamingHelperInfo&) = delete;

    void DumpInLogs();
    void SetRequesterPacketHeader(packetheader* aRequest);

    zouint64 mContentLength;
    bool mfProvideHTPPContentLength;
    bool mfSenderPaced;
    bool mfStreamSupport_ByteSeek;
    bool mfStreamSupport_ByteSeek_Allowed;
    bool mfStreamSupport_ConnectionStalling;
    bool mfStreamSupport_TimeSeek_Allowed;
    bool mfIsLive;
    // The stream's size is final: a known mContentLength is the exact body
    // length, so every client gets it instead of chunks.
    bool mfExactLength;
    zoSeekerManager* mSeekerManager;
    bool mfAllowCaching;
    uint32_t mStallingTimeout; // seconds
    packetheader* mRequestPacketHeader;
    zoCString mMimeType;
    zoCString mRedirectURI;
    zoDLNAProtocolInfo_t* mDLNAProtocolInfo;
    zoCString mHTTPMediaServerName;
};

// Status line, DLNA and framing headers, read sizes and the stall timer of
// one streaming answer. No lock: used under its agent's mutex.
class ILibWebServerStreamingHelper {
public:
    explicit ILibWebServerStreamingHelper(ILibWebServerStreamingHelperInfo* aInfo);
    virtual ~ILibWebServerStreamingHelper();
    ILibWebServerStreamingHelper(const ILibWebServerStreamingHelper&) = delete;
    ILibWebServerStreamingHelper& operator=(const ILibWebServerStreamingHelper&) = delete;

    ILibWebServerStreamingHelperInfo* GetInfo() { return mInfo; }

    zoRangeRequestType ValidateRequester(zoHTTPRequester* aRequester, zoHTTPRangeRequester** aRangeRequester,
                                         zoHTTPTimeRequester** aTimeRequester);
    void GetDLNAStatusAndHeaders(zoHTTPRequester* aRequester, packetheader* aResponse, int* aQos);
    void AddDLNAHeaders(packetheader* aResponse);
    void AddGenericHeaders(packetheader* aResponse);
    void AddAcceptRangesHeaders(packetheader* aResponse);
    void AddContentLengthHeader(packetheader* aResponse);
    void AddConnectionCloseHeader(packetheader* aResponse);
    void AddCacheHeaders(packetheader* aResponse);
    void AddOtherHeaders(packetheader* aResponse, packetheader* aDefaults);
    bool HasContentLengthHeader();
    bool HandleRangeType(zoRangeRequestType aType, zoHTTPRangeRequester* aRangeRequester,
                         zoHTTPTimeRequester* aTimeRequester, packetheader* aResponse);
    packetheader* NewPacketHeader(packetheader* aRequest);
    int GetRangeRequestReadSize(zoHTTPRangeRequester* aRequester, unsigned* aReadSize, unsigned aPreferredSize);
    void DoneRangeRequestReadSize(zoHTTPRangeRequester* aRequester, unsigned aSize);
    void StartStalling();
    void StopStalling();
    bool StallingTimedOut();
    bool GetRemaingStallingTime(unsigned long* aMilliseconds);
    bool IsStalling() const { return mfStalling; }
    void SetProtocolInfo(const zoCString& aProtocolInfo);
    void AddHeader(packetheader* aPacket, const char* aName, const char* aValue);
    void ReplaceHeader(packetheader* aPacket, const char* aName, const char* aValue);

    // multipart/byteranges framing: the text opening the requester's current
    // range (or aRange of it), the closing text, and the body length of all
    // ranges with it (kzouint64_Max when a range has no known end).
    zoCString GetMultipartPartHeader(zoHTTPRangeRequester* aRequester);
    zoCString GetMultipartPartHeader(zoHTTPRangeRequester* aRequester, zoByteRangeRequest* aRange);
    static zoCString GetMultipartTrailer();
    zouint64 GetMultipartLength(zoHTTPRangeRequester* aRequester);

private:
    ILibWebServerStreamingHelperInfo* mInfo;
    zotimeval mStallingDeadline;
    bool mfStalling;
};

#endif
