/*
 * Reads a request's DLNA time-seek header into start and end times in milliseconds, checks them
 * against the duration, and writes the matching headers of the answer. The constructor parses and
 * then calls SetDuration, which fills an open end or withdraws the request. mfValid gates the
 * rest: without it no times or headers come out. zoHTTPTimeByteRequester joins such a request to
 * the byte-range queue; its SetRange supplies both the bytes to send and the byte part of the
 * header, so it has to come before the headers are written.
 */
#include "zoltStreaming/zoHTTPTimeRequester.h"

#include "platform/ILib/ILibStringParsers.h"
#include "platform/zoLog/zoConvert.h"
#include "platform/zoLog/zoLog.h"

#include <string>
#include <strings.h>

namespace {

const char kTimeSeekHeader[] = "TimeSeekRange.dlna.org";

} // namespace

// The fraction is padded to three digits because 90005 ms must read "90.005" and not "90.5"; whole
// seconds drop it, so 90000 gives "90".
zoCString zoTimeRequest_NPT(const zouint64& aMilliseconds)
{
    uint64_t ms = aMilliseconds.GetValue();
    zoCString text;
    text.Format("%llu", (unsigned long long)(ms / 1000));
    if (ms % 1000 != 0)
        text.AppendFormat(".%03lu", (unsigned long)(ms % 1000));
    return text;
}

zoTimeRequest::zoTimeRequest()
    : mTimeStart(0), mTimeEnd(0), mfEndTimeSet(false), mByteStart(0), mByteEnd(0), mTotalSize(kzouint64_Max),
      mfByteSet(false), mfValid(false)
{
}

// Only a start time makes the request valid; an end alone does not. 75 s and 250 ms are kept as
// 75250.
void zoTimeRequest::SetTime(bool aIsStart, const zouint64& aSeconds, unsigned long aMilliseconds)
{
    zouint64 value((unsigned long long)(aSeconds.GetValue() * 1000 + aMilliseconds));
    if (aIsStart) {
        mTimeStart = value;
        mfValid = true;
    } else {
        mTimeEnd = value;
        mfEndTimeSet = true;
    }
    zoLog(kzoLog_Debug, kzoHTTPRequester_LogModule, "zoTimeRequest: %s time set to %s s %lu ms\n",
          aIsStart ? "start" : "end", aSeconds.ToCString().c_str(), aMilliseconds);
}

void zoTimeRequest::SetByte(const zouint64& aStart, const zouint64& aEnd, const zouint64& aTotal)
{
    if (!mfValid)
        return;
    mByteStart = aStart;
    mByteEnd = aEnd;
    mTotalSize = aTotal;
    mfByteSet = true;
}

zoCString zoTimeRequest::GetTimeStr(bool aIsStart)
{
    if (aIsStart)
        return zoTimeRequest_NPT(mTimeStart);
    return mfEndTimeSet ? zoTimeRequest_NPT(mTimeEnd) : zoCString();
}

// kzoRangeRequest_None doubles as "no verdict yet" during the loop, and parsed tells a good header
// from a missing one afterwards. Without the header the type stays None and the duration is not
// applied.
zoHTTPTimeRequester::zoHTTPTimeRequester(packetheader* aRequest, const zouint64& aDurationSeconds) : mDuration(0)
{
    mRangeType = kzoRangeRequest_None;
    bool parsed = false;
    for (packetheader_field_node* node = aRequest != nullptr ? aRequest->FirstField : nullptr;
         node != nullptr && mRangeType == kzoRangeRequest_None; node = node->NextField) {
        zoLog(kzoLog_Debug, kzoHTTPRequester_LogModule, "zoTimeRequest: parsing header '%s: %s'\n", node->Field,
              node->FieldData);
        if (node->FieldLength != (int)sizeof(kTimeSeekHeader) - 1
            || strncasecmp(node->Field, kTimeSeekHeader, sizeof(kTimeSeekHeader) - 1) != 0)
            continue;
        zoLog(kzoLog_Debug, kzoHTTPRequester_LogModule, "zoTimeRequest: setting time from header '%s'\n",
              node->FieldData);
        if (parsed) {
            mRangeType = kzoRangeRequest_InvalidTimeSeek;
            break;
        }
        ILibParserResults* parts = ILibParseString(node->FieldData, 0, node->FieldDataLength, "=", 1);
        if (parts == nullptr || parts->NumResults < 2 || parts->FirstResult->datalength != 3
            || strncasecmp(parts->FirstResult->data, "npt", 3) != 0) {
            mRangeType = kzoRangeRequest_InvalidTimeSeek;
        } else {
            ILibParserResultField* value = parts->FirstResult->NextResult;
            ILibParserResults* times = ILibParseString(value->data, 0, value->datalength, "-", 1);
            unsigned long seconds = 0, ms = 0;
            if (times->NumResults != 2) {
                mRangeType = kzoRangeRequest_InvalidTimeSeek;
            } else if (StrToDuration(times->FirstResult->data, (unsigned)times->FirstResult->datalength, &seconds,
                                     &ms)
                       != 0) {
                mRangeType = kzoRangeRequest_InvalidTimeSeek;
            } else {
                mTimeRequest.SetTime(true, zouint64(seconds), ms);
                ILibParserResultField* end = times->LastResult;
                // "npt=10-" is allowed: the end stays unset here and SetDuration puts the duration
                // in its place.
                if (end->datalength != 0) {
                    if (StrToDuration(end->data, (unsigned)end->datalength, &seconds, &ms) != 0)
                        mRangeType = kzoRangeRequest_InvalidTimeSeek;
                    else
                        mTimeRequest.SetTime(false, zouint64(seconds), ms);
                }
            }
            ILibDestructParserResults(times);
        }
        ILibDestructParserResults(parts);
        parsed = true;
        // Keep walking for a second such header only while this one parsed.
        if (mRangeType == kzoRangeRequest_None) {
            // A second time-seek header refuses the request, even when both say the same.
            for (packetheader_field_node* later = node->NextField; later != nullptr; later = later->NextField) {
                if (later->FieldLength == (int)sizeof(kTimeSeekHeader) - 1
                    && strncasecmp(later->Field, kTimeSeekHeader, sizeof(kTimeSeekHeader) - 1) == 0) {
                    mRangeType = kzoRangeRequest_InvalidTimeSeek;
                    break;
                }
            }
            break;
        }
    }
    if (parsed && mRangeType == kzoRangeRequest_None)
        mRangeType = kzoRangeRequest_TimeSeek;
    // SetTime already set mfValid at the start time, so it is brought in line with the final
    // verdict here; a bad end or a second header withdraws it.
    mTimeRequest.mfValid = mRangeType == kzoRangeRequest_TimeSeek;
    if (mTimeRequest.mfValid)
        SetDuration(aDurationSeconds);
}

// Takes seconds and keeps milliseconds. With 120 s, "npt=100-130" ends past the duration and
// becomes NotSatisfiable, "npt=100-" gets the end 120000, and "npt=130-" gets that same end, which
// lies before its start, and becomes InvalidTimeSeek. Equal start and end pass.
void zoHTTPTimeRequester::SetDuration(const zouint64& aSeconds)
{
    mDuration = zouint64((unsigned long long)(aSeconds.GetValue() * 1000));
    if (mTimeRequest.mfEndTimeSet && mTimeRequest.mTimeEnd > mDuration) {
        mRangeType = kzoRangeRequest_NotSatisfiable;
        mTimeRequest.mfValid = false;
        zoLog(kzoLog_Warning, kzoHTTPRequester_LogModule,
              "zoTimeRequest: trying to seek past duration (pos = %s, duration = %s), range marked as invalid\n",
              mTimeRequest.mTimeEnd.ToCString().c_str(), mDuration.ToCString().c_str());
    }
    if (mTimeRequest.mfValid) {
        if (!mTimeRequest.mfEndTimeSet)
            mTimeRequest.SetTime(false, aSeconds, 0);
        if (mTimeRequest.mTimeEnd < mTimeRequest.mTimeStart) {
            mTimeRequest.mfValid = false;
            mRangeType = kzoRangeRequest_InvalidTimeSeek;
            zoLog(kzoLog_Warning, kzoHTTPRequester_LogModule,
                  "zoTimeRequest: end time less than start time, range marked as invalid\n");
        }
    }
}

// Returns 0 on success and -1 when neither converter accepts the text; the second runs only after
// the first refuses, and the outputs are untouched on failure.
int zoHTTPTimeRequester::StrToDuration(const char* aText, unsigned aLength, unsigned long* aSeconds,
                                       unsigned long* aMilliseconds)
{
    // The piece is a slice of the header that may have more text behind it, so it is copied to get
    // a zero-terminated string for the converters.
    std::string text(aText, aLength);
    zoLog(kzoLog_Debug, kzoHTTPRequester_LogModule, "zoTimeRequest: setting time from '%s'\n", text.c_str());
    uint32_t seconds = 0, ms = 0;
    if (zoConvert_dlnadurationstrtouint32(text.c_str(), &seconds, &ms) != 0
        && zoConvert_dlnaseconddurationstrtouint32(text.c_str(), &seconds, &ms) != 0)
        return -1;
    *aSeconds = seconds;
    *aMilliseconds = ms;
    return 0;
}

bool zoHTTPTimeRequester::GetStartTime(zouint64* aStart)
{
    if (mTimeRequest.mfValid)
        *aStart = mTimeRequest.mTimeStart;
    return mTimeRequest.mfValid;
}

bool zoHTTPTimeRequester::GetEndTime(zouint64* aEnd)
{
    if (!mTimeRequest.mfValid || !mTimeRequest.mfEndTimeSet)
        return false;
    *aEnd = mTimeRequest.mTimeEnd;
    return true;
}

void zoHTTPTimeRequester::SetByteRange(const zouint64& aStart, const zouint64& aEnd, const zouint64& aTotal)
{
    mTimeRequest.SetByte(aStart, aEnd, aTotal);
}

// Builds the pieces for both header writers so that they agree; on false the outputs are untouched
// and no header is written. A duration of 0 is shown as "*".
bool zoHTTPTimeRequester::HeaderTexts(zoCString* aStart, zoCString* aEnd, zoCString* aDuration, zoCString* aBytes)
{
    if (!mTimeRequest.mfValid)
        return false;
    *aStart = mTimeRequest.GetTimeStr(true);
    *aDuration = mDuration == 0 ? zoCString("*") : zoTimeRequest_NPT(mDuration);
    if (mTimeRequest.mfEndTimeSet)
        *aEnd = mTimeRequest.GetTimeStr(false);
    else if (!(mDuration == 0))
        *aEnd = *aDuration;
    else
        *aEnd = zoCString();
    aBytes->clear();
    // The text begins with a space so that it can follow the time part directly, and it stays
    // empty until SetByte has stored a range.
    if (mTimeRequest.mfByteSet) {
        zoCString total = mTimeRequest.mTotalSize == kzouint64_Max ? zoCString("*") : mTimeRequest.mTotalSize.ToCString();
        aBytes->Format(" bytes=%s-%s/%s", mTimeRequest.mByteStart.ToCString().c_str(),
                       mTimeRequest.mByteEnd.ToCString().c_str(), total.c_str());
    }
    return true;
}

// Start 10 s, end 20 s, duration 120 s and bytes 1000-1999 of 50000 give "npt=10-20/120
// bytes=1000-1999/50000". Vary tells caches that the answer depends on the time-seek header.
void zoHTTPTimeRequester::AddTimeSeekHeaders(packetheader* aResponse)
{
    zoCString start, end, duration, bytes;
    if (!HeaderTexts(&start, &end, &duration, &bytes))
        return;
    ILibAddHeader(aResponse, "Vary", "TimeSeekRange.DLNA.org");
    zoCString value;
    value.Format("npt=%s-%s/%s%s", start.c_str(), end.c_str(), duration.c_str(), bytes.c_str());
    ILibAddHeader(aResponse, "TimeSeekRange.DLNA.org", value.c_str());
}

// The same two headers as raw text. It opens with a line break and ends without one, so it fits
// directly behind a header line whose own line break is still to come.
zoCString zoHTTPTimeRequester::GetTimeSeekHeaders()
{
    zoCString start, end, duration, bytes;
    if (!HeaderTexts(&start, &end, &duration, &bytes))
        return zoCString();
    zoCString text;
    text.Format("\r\nVary: TimeSeekRange.DLNA.org\r\nTimeSeekRange.DLNA.org: npt=%s-%s/%s%s", start.c_str(), end.c_str(),
                duration.c_str(), bytes.c_str());
    return text;
}

// Takes ownership of aTimeRequester and copies its type once, so later changes there do not show
// here. Null gives Invalid, which SetRange refuses.
zoHTTPTimeByteRequester::zoHTTPTimeByteRequester(zoHTTPTimeRequester* aTimeRequester)
    : zoHTTPRangeRequester(nullptr, aTimeRequester != nullptr ? aTimeRequester->GetRangeType() : kzoRangeRequest_Invalid,
                           nullptr),
      mTimeRequester(aTimeRequester)
{
}

zoHTTPTimeByteRequester::~zoHTTPTimeByteRequester()
{
    delete mTimeRequester;
}

zoCString zoHTTPTimeByteRequester::GetTimeSeekHeaders()
{
    return mTimeRequester != nullptr ? mTimeRequester->GetTimeSeekHeaders() : zoCString();
}

void zoHTTPTimeByteRequester::AddTimeSeekHeaders(packetheader* aResponse)
{
    if (mTimeRequester != nullptr)
        mTimeRequester->AddTimeSeekHeaders(aResponse);
}

// Both ends are inclusive and may come in either order: 5000 and 1000 queue start 1000 with 4001
// bytes, while the header keeps the order given. Returns false and changes nothing unless the type
// is time seek.
bool zoHTTPTimeByteRequester::SetRange(const zouint64& aStart, const zouint64& aEnd, const zouint64& aTotal)
{
    if (mRangeType != kzoRangeRequest_TimeSeek)
        return false;
    mContentSize = aTotal;
    zoByteRangeRequest* range = new zoByteRangeRequest();
    uint64_t a = aStart.GetValue(), b = aEnd.GetValue();
    range->mRangeStart = zouint64((unsigned long long)(a < b ? a : b));
    range->mBytesLeft = zouint64((unsigned long long)((a < b ? b - a : a - b) + 1));
    // Ranges from an earlier call are freed first, so a new call replaces the range instead of
    // adding a second one.
    while (GetCurrentRange() != nullptr)
        CurrentRangeComplete();
    ILibQueue_EnQueue(mRanges, range);
    if (mTimeRequester != nullptr)
        mTimeRequester->SetByteRange(aStart, aEnd, mContentSize);
    return true;
}
