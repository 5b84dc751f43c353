#ifndef UPNP_CONTROLPOINT_STACK_CMDPOSTURL_H
#define UPNP_CONTROLPOINT_STACK_CMDPOSTURL_H

#include <cstdint>

#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

// What an upload's data callback is called for.
struct ONDEX_API PostURLCallbackReason {
    enum { kReason_Data = 0, kReason_Finished = 1 };
    int mReason;
    // Seconds from a 413 answer's "Retry-After" (delay or date, at least
    // 1), else 0.
    uint32_t mRetryAfter;
    // With kReason_Finished: 0, -9 (refused) or -11 (failed, may be retried).
    int mError;
};

// Data callback of an upload, on the event-loop thread. Data calls: write up
// to *aSize bytes (16384) into aBuffer, set *aSize to the count and answer
// kData, kFailed, kCancel or kLast; aPosition is the bytes handed over so far
// (never more than the total size). Final call, once: aBuffer and aSize NULL;
// the answer is ignored.
typedef int (*CmdPostURLCallback)(PostURLCallbackReason* aReason, void* aBuffer, uint32_t* aSize, void* aUser,
                                  int64_t aPosition);

// A caller's settings, copied by the command (note the order differs from
// the command's fields).
struct ONDEX_API CmdPostURLExtraInfo {
    int64_t mStartOffset;
    int64_t mTotalSize;
    uint8_t mfTransmitMode0;
    uint8_t mfExpectContinue;
    uint8_t mfResume;
    const char* mDLNAInfo;     // copied; may be NULL
    uint32_t mSendBufferSize;
    uint8_t mfSingleConnection;
};

// HTTP POST upload (stack command 0x1004): the body is streamed in chunks of
// at most 16384 bytes that the data callback fills, optionally after a
// "100-continue" and as a resume with "Content-Range". Completes with 0, -9
// (refused) or -11 (failed, may be tried again); -3 when made while the stack
// is stopped, -7 when still running as it stops.
class ONDEX_API CmdPostURL : public UPnPCommand {
public:
    enum { kData = 0, kFailed = 1, kCancel = 2, kLast = 3 };

    CmdPostURL(UPnPStack* aStack, const zoCString& aURL, const zoCString& aContentType, CmdPostURLCallback aCallback,
               void* aUser, CmdPostURLExtraInfo* aSettings);
    ~CmdPostURL() override;

    zoCString mURL;
    CmdPostURLCallback mCallback;
    void* mUser;
    zoCString mContentType;
    uint8_t mfExpectContinue;
    uint8_t mfTransmitMode0;
    uint8_t mfResume;
    zoCString mDLNAInfo;
    int64_t mStartOffset;
    int64_t mTotalSize;
    uint32_t mSendBufferSize;
    uint8_t mfSingleConnection;
    // The host's address (network order) once a host name was resolved; 0
    // otherwise.
    uint32_t mIPAddress;
};

#endif
