/*
 * Models a DLNA time seek as a time range paired with the byte range that answers it. The time
 * requester takes a request's packet header and the media duration, and holds both ranges in one
 * zoTimeRequest. Once a caller knows which bytes match the times, SetByteRange takes them along
 * with the total size. The byte requester then presents the seek as a range requester while still
 * offering the time seek headers.
 */
#ifndef ZOLTSTREAMING_ZOHTTPTIMEREQUESTER_H
#define ZOLTSTREAMING_ZOHTTPTIMEREQUESTER_H

#include "zoltStreaming/zoHTTPRangeRequester.h"

// A DLNA time range, in milliseconds.
class zoTimeRequest : public zoRangeRequest {
public:
    zoTimeRequest();
    // Takes whole seconds and the millisecond remainder apart, so 83 and 500 stand for 83500 in
    // the stored unit.
    void SetTime(bool aIsStart, const zouint64& aSeconds, unsigned long aMilliseconds);
    void SetByte(const zouint64& aStart, const zouint64& aEnd, const zouint64& aTotal);
    zoCString GetTimeStr(bool aIsStart);

    zouint64 mTimeStart;
    zouint64 mTimeEnd;
    // Separate flag because an mTimeEnd of 0 cannot by itself show whether an end was given.
    bool mfEndTimeSet;
    zouint64 mByteStart;
    zouint64 mByteEnd;
    zouint64 mTotalSize;
    bool mfByteSet;
    bool mfValid;
};

// NPT text of a millisecond value: "83.500", "60", "0.007".
zoCString zoTimeRequest_NPT(const zouint64& aMilliseconds);

// Reads the "TimeSeekRange.dlna.org" header of a request.
class zoHTTPTimeRequester : public zoHTTPRequester {
public:
    zoHTTPTimeRequester(packetheader* aRequest, const zouint64& aDurationSeconds);
    const char* GetType() override { return "time"; }
    virtual bool GetStartTime(zouint64* aStart);
    virtual bool GetEndTime(zouint64* aEnd);
    virtual void SetByteRange(const zouint64& aStart, const zouint64& aEnd, const zouint64& aTotal);
    virtual zoCString GetTimeSeekHeaders();
    virtual void AddTimeSeekHeaders(packetheader* aResponse);

    // Takes seconds, unlike the range times, which are in milliseconds.
    void SetDuration(const zouint64& aSeconds);
    int StrToDuration(const char* aText, unsigned aLength, unsigned long* aSeconds, unsigned long* aMilliseconds);
    // Returns a reference to the member, so it must not outlive this requester.
    const zoTimeRequest& GetTimeRequest() const { return mTimeRequest; }

private:
    bool HeaderTexts(zoCString* aStart, zoCString* aEnd, zoCString* aDuration, zoCString* aBytes);

    zoTimeRequest mTimeRequest;
    zouint64 mDuration;
};

// A time seek resolved to one byte range; keeps the time requester for the
// answer headers.
class zoHTTPTimeByteRequester : public zoHTTPRangeRequester {
public:
    explicit zoHTTPTimeByteRequester(zoHTTPTimeRequester* aTimeRequester);
    ~zoHTTPTimeByteRequester() override;
    const char* GetType() override { return "timebyte"; }
    // Overrides the range requester's virtual, so callers holding only the base type still reach
    // the time seek headers.
    zoCString GetTimeSeekHeaders() override;
    void AddTimeSeekHeaders(packetheader* aResponse) override;
    zoHTTPTimeRequester* GetTimeRequester() { return mTimeRequester; }
    bool SetRange(const zouint64& aStart, const zouint64& aEnd, const zouint64& aTotal);

private:
    zoHTTPTimeRequester* mTimeRequester;
};

#endif
