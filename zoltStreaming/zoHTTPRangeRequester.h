#ifndef ZOLTSTREAMING_ZOHTTPRANGEREQUESTER_H
#define ZOLTSTREAMING_ZOHTTPRANGEREQUESTER_H

#include "platform/ILib/ILibHTTPPacket.h"
#include "platform/ILib/ILibLinkedList.h"
#include "platform/ILib/ILibQueue.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"
#include "zo/zo/uint64.h"

// What a request asks for, as a requester understood it.
typedef int zoRangeRequestType;
enum {
    kzoRangeRequest_None = -5,            // no time-seek header (time requester only)
    kzoRangeRequest_InvalidTimeSeek = -4, // 400
    kzoRangeRequest_NotAcceptable = -3,   // 406
    kzoRangeRequest_Invalid = -2,         // 400; the initial type
    kzoRangeRequest_NotSatisfiable = -1,  // 416
    kzoRangeRequest_SingleRange = 0,      // 206
    kzoRangeRequest_MultipleRanges = 1,   // 206 multipart/byteranges
    kzoRangeRequest_FullContent = 2,      // 200
    kzoRangeRequest_Redirect = 3,         // 302
    kzoRangeRequest_LocalRedirect = 4,    // 307
    kzoRangeRequest_TimeSeek = 5          // 200 with time-seek headers
};

// Log module of the requesters.
enum { kzoHTTPRequester_LogModule = 75 };

// Most ranges one request may ask for; more count as no Range header.
enum { kzoHTTPRangeRequester_MaxRanges = 16 };

class zoHTTPRequester {
public:
    zoHTTPRequester() : mRangeType(kzoRangeRequest_Invalid) {}
    virtual ~zoHTTPRequester() {}
    zoHTTPRequester(const zoHTTPRequester&) = delete;
    zoHTTPRequester& operator=(const zoHTTPRequester&) = delete;

    // "byte", "time" or "timebyte".
    virtual const char* GetType() = 0;
    // Body bytes of the answer; kzouint64_Max when no length is given.
    virtual zouint64 GetContentLength() { return kzouint64_Max; }
    virtual zouint64 GetContentSize() { return kzouint64_Max; }
    virtual zoRangeRequestType GetRangeType() { return mRangeType; }
    virtual void SetRangeType(zoRangeRequestType aType) { mRangeType = aType; }
    virtual bool Valid() { return mRangeType >= 0; }

protected:
    zoRangeRequestType mRangeType;
};

class zoRangeRequest {
public:
    zoRangeRequest() {}
};

class zoByteRangeRequest : public zoRangeRequest {
public:
    zoByteRangeRequest() : mRangeStart(0), mSent(0), mBytesLeft(0) {}
    zouint64 mRangeStart;
    zouint64 mSent;
    zouint64 mBytesLeft; // kzouint64_Max: up to the end of the content
};

class zoHTTPRangeRequester : public zoHTTPRequester {
public:
    zoHTTPRangeRequester(packetheader* aRequest, zoRangeRequestType aType, zoHTTPRangeRequester* aClear);
    zoHTTPRangeRequester(packetheader* aRequest, const zouint64& aContentSize, zoHTTPRangeRequester* aClear);
    explicit zoHTTPRangeRequester(const zouint64& aContentSize);
    ~zoHTTPRangeRequester() override;

    const char* GetType() override { return "byte"; }
    zouint64 GetContentLength() override;
    zouint64 GetContentSize() override { return mContentSize; }
    virtual zoCString GetTimeSeekHeaders() { return zoCString(); }
    virtual void AddTimeSeekHeaders(packetheader* /*aResponse*/) {}
    virtual void ParseHeaderField(packetheader* aRequest, const char* aFieldName);

    zoByteRangeRequest* GetCurrentRange();
    zouint64 GetCurrentRangeSize();
    bool CurrentRangeComplete();
    zoHTTPRangeRequester* GetClearRangeRequester() { return mClearRangeRequester; }
    // Ranges still queued (test and framing use).
    long GetRangeCount();
    // The queued range at aIndex (0: the current one), or null.
    zoByteRangeRequest* GetRange(long aIndex);
    bool HeaderFound() const { return mfRangeHeaderFound; }

protected:
    void ClearRanges();
    void QueueWholeContent();

    ILibQueue* mRanges;
    zouint64 mContentSize;
    bool mfRangeHeaderFound;
    zoHTTPRangeRequester* mClearRangeRequester;
};

// Describes an HTTP answer from its CONTENT-LENGTH and CONTENT-RANGE headers.
class zoHTTPContentRangeRequester : public zoHTTPRangeRequester {
public:
    zoHTTPContentRangeRequester(packetheader* aResponse, const zouint64& aContentSize);
    zouint64 GetContentLength() override { return mContentLength; }

private:
    zouint64 mContentLength;
};

// Reads a whole text of aLength bytes as a plain decimal number of at most 20
// digits that fits in 64 bits.
bool zoHTTPRangeRequester_ReadNumber(const char* aText, int aLength, zouint64* aValue);

#endif
