#ifndef UPNP_CONTROLPOINT_STACK_CMDRETRIEVEURL_H
#define UPNP_CONTROLPOINT_STACK_CMDRETRIEVEURL_H

#include <cstdint>

#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoDLNAProtocolInfo.h"
#include "platform/zoLog/zoExport.h"
#include "zo/zo/uint64.h"

class CmdRetrieveURL;

// Data callback of a retrieval, on the event-loop thread. Chunk calls: the
// received bytes and their count; answer the number consumed (the rest is
// offered again with the next bytes) or -1 to stop the transfer. Final call,
// once: NULL data and length 0 after a complete 2xx answer, -1 otherwise.
// aCommand is NULL when the command is gone; while it is passed the
// command-list lock is held, so the callback must not wait for the host's
// thread.
typedef int (*CmdRetrieveURLCallback)(void* aData, int aLength, void* aUser, CmdRetrieveURL* aCommand);

// A caller's settings, read once by the command's set-up.
struct ONDEX_API CmdRetrieveURLExtraInfo {
    int64_t mRangeStart;                 // 0: no range
    int64_t mRangeEnd;                   // 0: open end
    zoDLNAProtocolInfo* mProtocolInfo;   // copied, not taken over; may be NULL
    uint8_t mfSingleConnection;          // a connection of its own, not pipelined
    uint8_t mfForceTransmitMode0;
    uint8_t mfForceTransmitMode1;        // wins over mode 0
};

// HTTP GET of a URL (stack command 0x1002): the body goes chunk by chunk to
// the data callback; completes with 0 after a complete 2xx answer, -9 for any
// other end, -22 when the host name does not resolve, -3 made while the stack
// is stopped, -7 still running when it stops. The answer's total size and
// DLNA content features are kept.
class ONDEX_API CmdRetrieveURL : public UPnPCommand {
public:
    CmdRetrieveURL(UPnPStack* aStack, const zoCString& aURL, CmdRetrieveURLCallback aCallback, void* aUser,
                   CmdRetrieveURLExtraInfo* aSettings);
    // aDontPerform true: the caller performs the command after its own set-up.
    CmdRetrieveURL(UPnPStack* aStack, const zoCString& aURL, CmdRetrieveURLCallback aCallback, void* aUser,
                   CmdRetrieveURLExtraInfo* aSettings, bool aDontPerform);
    ~CmdRetrieveURL() override;

    // Copies the settings, guesses protocol information from the URL when
    // none is given, completes the URL with "http://" and "/" where needed
    // and takes the address of a host written in dotted form.
    void Setup(CmdRetrieveURLExtraInfo* aSettings);

    const zoCString& GetURL() const { return mURL; }
    // kzouint64_Max while unknown.
    const zouint64& GetTotalSize() const { return mTotalSize; }
    zoDLNAProtocolInfo* GetProtocolInfo() const { return mProtocolInfo; }
    // The answer's HTTP status (0 until its head arrived) and the first byte
    // of its "Content-Range" (-1 when it has none or it does not read as
    // "bytes N-..."); both are set before the first data call.
    int GetStatusCode() const { return mStatusCode; }
    int64_t GetContentRangeStart() const { return mContentRangeStart; }

    zoCString mURL;
    CmdRetrieveURLCallback mCallback;
    void* mUser;
    zoDLNAProtocolInfo* mProtocolInfo;
    int64_t mRangeStart;
    int64_t mRangeEnd;
    uint8_t mfSingleConnection;
    uint8_t mfForceTransmitMode0;
    uint8_t mfForceTransmitMode1;
    // Network order; 0 while not known.
    uint32_t mIPAddress;
    zouint64 mTotalSize;
    int32_t mStatusCode;
    int64_t mContentRangeStart;
};

#endif
