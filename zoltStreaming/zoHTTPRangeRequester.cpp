/*
 * Turns a request's Range header, or an answer's Content-Range header, into a queue of byte ranges
 * that a sender works through from the front. The verdict is kept in mRangeType, where negative
 * values are refusals, so it has to be read before the queue is used. GetCurrentRange shows the
 * front range and CurrentRangeComplete frees it and moves on. The requester owns its queued ranges
 * and the clear requester handed to it, and deletes them with itself.
 */
#include "zoltStreaming/zoHTTPRangeRequester.h"

#include "platform/ILib/ILibStringParsers.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"

#include <cctype>
#include <strings.h>

namespace {

// Longest decimal text of a 64-bit number.
const int kMaxNumberDigits = 20;

bool TextIs(const char* aText, int aLength, const char* aWord)
{
    int wordLength = (int)strlen(aWord);
    return aLength == wordLength && strncasecmp(aText, aWord, (size_t)wordLength) == 0;
}

// Ends are inclusive, so 0-99 and 99-150 overlap while 0-99 and 100-150 only touch and do not.
// Both ranges must hold at least one byte, as the minus one would otherwise give an end before the
// start.
bool Overlap(const zoByteRangeRequest* a, const zoByteRangeRequest* b)
{
    uint64_t aStart = a->mRangeStart.GetValue();
    uint64_t aEnd = aStart + a->mBytesLeft.GetValue() - 1;
    uint64_t bStart = b->mRangeStart.GetValue();
    uint64_t bEnd = bStart + b->mBytesLeft.GetValue() - 1;
    return aStart <= bEnd && bStart <= aEnd;
}

} // namespace

// *aValue is written only on success, so a caller's starting value survives a refusal.
bool zoHTTPRangeRequester_ReadNumber(const char* aText, int aLength, zouint64* aValue)
{
    if (aText == nullptr || aLength <= 0 || aLength > kMaxNumberDigits)
        return false;
    zoULongLong value;
    if (!zoULongLong_SetFromNString(&value, aText, (unsigned)aLength))
        return false;
    aValue->Init(value);
    return true;
}

// Takes the type as given and parses nothing: the queue stays empty and the content size 0 until a
// subclass fills them. Ownership of aClear passes to this object.
zoHTTPRangeRequester::zoHTTPRangeRequester(packetheader* /*aRequest*/, zoRangeRequestType aType,
                                           zoHTTPRangeRequester* aClear)
    : mRanges(ILibQueue_Create()), mContentSize(0), mfRangeHeaderFound(false), mClearRangeRequester(aClear)
{
    mRangeType = aType;
}

// The parse runs inside the constructor, where a virtual call reaches this class's
// ParseHeaderField and not an override in a subclass.
zoHTTPRangeRequester::zoHTTPRangeRequester(packetheader* aRequest, const zouint64& aContentSize,
                                           zoHTTPRangeRequester* aClear)
    : mRanges(ILibQueue_Create()), mContentSize(aContentSize), mfRangeHeaderFound(false), mClearRangeRequester(aClear)
{
    ParseHeaderField(aRequest, "RANGE");
}

zoHTTPRangeRequester::zoHTTPRangeRequester(const zouint64& aContentSize)
    : mRanges(ILibQueue_Create()), mContentSize(aContentSize), mfRangeHeaderFound(false), mClearRangeRequester(nullptr)
{
}

zoHTTPRangeRequester::~zoHTTPRangeRequester()
{
    ClearRanges();
    ILibQueue_Destroy(mRanges);
    delete mClearRangeRequester;
}

void zoHTTPRangeRequester::ClearRanges()
{
    while (!ILibQueue_IsEmpty(mRanges))
        delete static_cast<zoByteRangeRequest*>(ILibQueue_DeQueue(mRanges));
}

// Adds to the queue without emptying it, so ParseHeaderField clears it first. With an unknown size
// the range carries kzouint64_Max, and the type becomes full content whatever it was before.
void zoHTTPRangeRequester::QueueWholeContent()
{
    zoByteRangeRequest* range = new zoByteRangeRequest();
    range->mRangeStart = 0;
    range->mBytesLeft = mContentSize;
    ILibQueue_EnQueue(mRanges, range);
    mRangeType = kzoRangeRequest_FullContent;
}

// Sums the ranges still queued, so the value drops after CurrentRangeComplete. Ranges 0-99 and
// 200-249 give 150, without any multipart framing. Whole content of unknown size yields
// kzouint64_Max, which means no length is given.
zouint64 zoHTTPRangeRequester::GetContentLength()
{
    uint64_t sum = 0;
    for (long i = 0; i < GetRangeCount(); ++i)
        sum += GetRange(i)->mBytesLeft.GetValue();
    return zouint64((unsigned long long)sum);
}

long zoHTTPRangeRequester::GetRangeCount()
{
    return ILibQueue_GetCount(mRanges);
}

zoByteRangeRequest* zoHTTPRangeRequester::GetRange(long aIndex)
{
    // The queue is a linked list; walk it without changing it.
    ILibLinkedListNode* node = ILibLinkedList_GetNode_Head(mRanges);
    for (long i = 0; node != nullptr && i < aIndex; ++i)
        node = ILibLinkedList_GetNextNode(node);
    return node != nullptr ? static_cast<zoByteRangeRequest*>(ILibLinkedList_GetDataFromNode(node)) : nullptr;
}

// Ends in one of three ways: ranges queued with a single or multiple type, a negative type for a
// refused header, or the whole content when the header is absent or set aside. After a refusal,
// ranges accepted earlier in the list stay queued: "bytes=0-9,50-20" leaves 0-9 behind an Invalid
// type.
void zoHTTPRangeRequester::ParseHeaderField(packetheader* aRequest, const char* aFieldName)
{
    mfRangeHeaderFound = false;
    int nameLength = (int)strlen(aFieldName);
    packetheader_field_node* field = nullptr;
    for (packetheader_field_node* node = aRequest != nullptr ? aRequest->FirstField : nullptr; node != nullptr;
         node = node->NextField) {
        if (node->FieldLength == nameLength && strncasecmp(node->Field, aFieldName, (size_t)nameLength) == 0) {
            field = node;
            mfRangeHeaderFound = true;
            break;
        }
    }
    // Without a known size no range can be placed: serve the whole content.
    if (mfRangeHeaderFound && mContentSize == kzouint64_Max)
        mfRangeHeaderFound = false;

    if (mfRangeHeaderFound) {
        ILibParserResults* parts = ILibParseString(field->FieldData, 0, field->FieldDataLength, "=", 1);
        if (parts == nullptr || parts->NumResults < 2
            || !TextIs(parts->FirstResult->data, parts->FirstResult->datalength, "bytes")) {
            mRangeType = kzoRangeRequest_Invalid;
        } else {
            ILibParserResultField* last = parts->LastResult;
            ILibParserResults* items = ILibParseString(last->data, 0, last->datalength, ",", 1);
            mRangeType = items->NumResults == 1 ? kzoRangeRequest_SingleRange : kzoRangeRequest_MultipleRanges;
            // One flag serves two cases: more than 16 items, which skips the loop entirely, and an
            // overlap found inside it. Both lead to the whole content instead of an error.
            bool tooMany = items->NumResults > kzoHTTPRangeRequester_MaxRanges;
            const uint64_t size = mContentSize.GetValue();
            for (ILibParserResultField* item = tooMany ? nullptr : items->FirstResult; item != nullptr;
                 item = item->NextResult) {
                zoByteRangeRequest* range = new zoByteRangeRequest();
                ILibParserResults* ends = ILibParseString(item->data, 0, item->datalength, "-", 1);
                zoRangeRequestType outcome = mRangeType;
                if (ends->NumResults != 2) {
                    outcome = kzoRangeRequest_Invalid;
                } else {
                    ILibParserResultField* first = ends->FirstResult;
                    ILibParserResultField* second = ends->LastResult;
                    // "-500" has an empty first part and asks for the last 500 bytes; "500-" has
                    // an empty second part and runs to the end.
                    bool suffix = first->datalength == 0;
                    zouint64 start(0);
                    if (!suffix) {
                        // Positions count from 0, so in 1000 bytes a start of 999 still fits and
                        // 1000 is not satisfiable.
                        if (!zoHTTPRangeRequester_ReadNumber(first->data, first->datalength, &start))
                            outcome = kzoRangeRequest_Invalid;
                        else if (start.GetValue() >= size)
                            outcome = kzoRangeRequest_NotSatisfiable;
                    }
                    if (outcome >= 0) {
                        zouint64 end(0);
                        if (second->datalength == 0) {
                            if (suffix) {
                                outcome = kzoRangeRequest_Invalid;
                            } else {
                                range->mRangeStart = start;
                                range->mBytesLeft = zouint64((unsigned long long)(size - start.GetValue()));
                            }
                        } else if (!zoHTTPRangeRequester_ReadNumber(second->data, second->datalength, &end)) {
                            outcome = kzoRangeRequest_NotSatisfiable;
                        } else if (suffix) {
                            // The last N bytes.
                            uint64_t n = end.GetValue();
                            if (n == 0) {
                                outcome = kzoRangeRequest_NotSatisfiable;
                            } else {
                                // Asking for more than there is gives everything, and the test
                                // keeps size - n from wrapping below zero. Of 1000 bytes, "-200"
                                // starts at 800 with 200 bytes and "-5000" starts at 0 with 1000.
                                uint64_t first = n >= size ? 0 : size - n;
                                range->mRangeStart = zouint64((unsigned long long)first);
                                range->mBytesLeft = zouint64((unsigned long long)(size - first));
                            }
                        } else if (end.GetValue() < start.GetValue()) {
                            outcome = kzoRangeRequest_Invalid;
                        } else {
                            // An end past the content is cut to its last byte: "900-5000" of 1000
                            // becomes 900-999, and the plus one for inclusive ends makes 100
                            // bytes.
                            uint64_t last = end.GetValue() >= size ? size - 1 : end.GetValue();
                            range->mRangeStart = start;
                            range->mBytesLeft = zouint64((unsigned long long)(last - start.GetValue() + 1));
                        }
                    }
                }
                ILibDestructParserResults(ends);
                // One bad item refuses the whole header. Its range is not queued yet, so
                // ClearRanges would miss it and it is deleted here.
                if (outcome < 0) {
                    mRangeType = outcome;
                    delete range;
                    break;
                }
                // The new range is queued even when it overlaps, so that the ClearRanges below
                // frees it with the others.
                for (long i = 0; i < GetRangeCount() && !tooMany; ++i)
                    tooMany = Overlap(GetRange(i), range);
                ILibQueue_EnQueue(mRanges, range);
                if (tooMany)
                    break;
            }
            ILibDestructParserResults(items);
            if (tooMany) {
                zoLog(kzoLog_Warning, kzoHTTPRequester_LogModule,
                      "zoHTTPRangeRequester: too many or overlapping ranges in %s, serving the whole content\n",
                      aFieldName);
                // Clearing the flag as well sends control into the block below, which queues the
                // whole content and replaces the type set from the item count. "bytes=0-99,50-149"
                // ends this way.
                ClearRanges();
                mfRangeHeaderFound = false;
            }
        }
        ILibDestructParserResults(parts);
    }

    if (!mfRangeHeaderFound) {
        ClearRanges();
        QueueWholeContent();
        zoLog(kzoLog_Debug, kzoHTTPRequester_LogModule,
              "zoHTTPRangeRequester: No %s found in the header, (theRangeRequest->mBytesLeft=%s)\n", aFieldName,
              mContentSize.ToCString().c_str());
    }
}

zoByteRangeRequest* zoHTTPRangeRequester::GetCurrentRange()
{
    return static_cast<zoByteRangeRequest*>(ILibQueue_PeekQueue(mRanges));
}

// Gives the position of the current range's last byte, not a byte count: start 100 with 50 bytes
// left yields 149. kzouint64_Max comes back when no range is queued.
zouint64 zoHTTPRangeRequester::GetCurrentRangeSize()
{
    zoAssertText((mRangeType != kzoRangeRequest_NotSatisfiable) && (mRangeType != kzoRangeRequest_Invalid),
                 "(mRangeType != kzoRangeRequest_NotSatisfiable) && (mRangeType != kzoRangeRequest_Invalid)",
                 "zoltStreaming/zoHTTPRangeRequester", __LINE__);
    zoByteRangeRequest* range = GetCurrentRange();
    if (range == nullptr || range->mRangeStart == kzouint64_Max)
        return kzouint64_Max;
    return zouint64((unsigned long long)(range->mRangeStart.GetValue() + range->mBytesLeft.GetValue() - 1));
}

// Deletes the front range, so pointers from GetCurrentRange end here. Returns true when none is
// left, which includes a call on an empty queue.
bool zoHTTPRangeRequester::CurrentRangeComplete()
{
    if (!ILibQueue_IsEmpty(mRanges))
        delete static_cast<zoByteRangeRequest*>(ILibQueue_DeQueue(mRanges));
    zoLog(kzoLog_Debug, kzoHTTPRequester_LogModule, "zoHTTPRangeRequester::CurrentRangeComplete\n");
    return ILibQueue_IsEmpty(mRanges) != 0;
}

// A missing Content-Range means full content, with the length from Content-Length and no queued
// range. "bytes 200-299/1000" queues one range at 200 with 100 bytes and sets mContentLength to
// the total, 1000, in place of the Content-Length value. Refusals leave the queue empty.
zoHTTPContentRangeRequester::zoHTTPContentRangeRequester(packetheader* aResponse, const zouint64& aContentSize)
    : zoHTTPRangeRequester(aContentSize), mContentLength(0)
{
    packetheader_field_node* length = ILibRequestGetHeader(aResponse, "CONTENT-LENGTH");
    if (length != nullptr)
        mContentLength = zouint64::FromString(length->FieldData, kzouint64_Max);
    packetheader_field_node* field = nullptr;
    for (packetheader_field_node* node = aResponse != nullptr ? aResponse->FirstField : nullptr; node != nullptr;
         node = node->NextField) {
        if (TextIs(node->Field, node->FieldLength, "CONTENT-RANGE")) {
            field = node;
            break;
        }
    }
    if (field == nullptr) {
        mRangeType = kzoRangeRequest_FullContent;
        return;
    }
    ILibParserResults* words = ILibParseString(field->FieldData, 0, field->FieldDataLength, " ", 1);
    if (words == nullptr || words->NumResults != 2
        || !TextIs(words->FirstResult->data, words->FirstResult->datalength, "bytes")) {
        mRangeType = kzoRangeRequest_Invalid;
        ILibDestructParserResults(words);
        return;
    }
    mRangeType = kzoRangeRequest_SingleRange;
    ILibParserResultField* text = words->LastResult;
    ILibParserResults* ends = ILibParseString(text->data, 0, text->datalength, "-", 1);
    ILibParserResults* total = nullptr;
    if (ends->NumResults != 2) {
        mRangeType = kzoRangeRequest_Invalid;
    } else {
        total = ILibParseString(ends->LastResult->data, 0, ends->LastResult->datalength, "/", 1);
        if (total->NumResults != 2 || total->LastResult->datalength == 0)
            mRangeType = kzoRangeRequest_Invalid;
    }
    zoByteRangeRequest* range = new zoByteRangeRequest();
    // The total is read before the two positions because they are checked against it. A total of
    // "*" gives no bound, so the answer counts as not satisfiable.
    if (mRangeType == kzoRangeRequest_SingleRange) {
        ILibParserResultField* all = total->LastResult;
        zouint64 value(0);
        if (TextIs(all->data, all->datalength, "*") || !zoHTTPRangeRequester_ReadNumber(all->data, all->datalength, &value))
            mRangeType = kzoRangeRequest_NotSatisfiable;
        else
            mContentLength = value;
    }
    zouint64 first(0), last(0);
    if (mRangeType == kzoRangeRequest_SingleRange) {
        ILibParserResultField* f = ends->FirstResult;
        ILibParserResultField* l = total->FirstResult;
        if (!zoHTTPRangeRequester_ReadNumber(f->data, f->datalength, &first)
            || first.GetValue() >= mContentLength.GetValue())
            mRangeType = kzoRangeRequest_NotSatisfiable;
        else if (!zoHTTPRangeRequester_ReadNumber(l->data, l->datalength, &last)
                 || last.GetValue() >= mContentLength.GetValue())
            mRangeType = kzoRangeRequest_NotSatisfiable;
        else if (last.GetValue() < first.GetValue())
            mRangeType = kzoRangeRequest_Invalid;
    }
    if (mRangeType == kzoRangeRequest_SingleRange) {
        range->mRangeStart = first;
        range->mBytesLeft = zouint64((unsigned long long)(last.GetValue() - first.GetValue() + 1));
        ILibQueue_EnQueue(mRanges, range);
    } else {
        delete range;
    }
    ILibDestructParserResults(total);
    ILibDestructParserResults(ends);
    ILibDestructParserResults(words);
}
