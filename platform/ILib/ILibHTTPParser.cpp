/*
 * Turns a byte stream into HTTP/1.x messages, one at a time, with a state machine that keeps all
 * progress in the parser, so input may be cut at any byte. Feed gathers the head in mLine,
 * ParseHead turns it into a packet, Framing picks how the body ends, and that choice sets the next
 * state. Body bytes go through AddBody into mBody, where they wait for Body and Consume; chunk
 * sizes and trailers reuse mLine. A failure sticks: Feed repeats its code until Next resets the
 * parser. Next also drops unread body bytes, so the caller must read them first.
 */
#include "platform/ILib/ILibHTTPParser.h"

#include "platform/ILib/ILibHTTPChars.h"
#include "platform/zoLog/zoMemory.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>

namespace {

// Reading position within one message. A chunked body cycles through kChunkSize, kChunkData and
// kChunkDataEnd until a zero size leads to kTrailer and then kDone. Feed takes no bytes in kDone
// or kFailed; Next leads back to kHead.
enum State {
    kHead,          // collecting the start line and fields
    kBodyLength,    // Content-Length bytes
    kChunkSize,     // a chunk-size line
    kChunkData,     // chunk bytes
    kChunkDataEnd,  // CRLF after chunk bytes
    kTrailer,       // trailer fields after the last chunk
    // Close-delimited answer: no byte in the stream ends it, only ILibHTTPParser_Eof moves it to
    // kDone.
    kUntilClose,
    kDone,
    kFailed
};

bool Blank(char aChar)
{
    return aChar == ' ' || aChar == '\t';
}

// Compares without regard to case. The text is given by length and need not end in NUL; aName
// must.
bool Is(const char* aText, size_t aLength, const char* aName)
{
    size_t n = strlen(aName);
    if (aLength != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (ILibHTTP_Lower(aText[i]) != ILibHTTP_Lower(aName[i]))
            return false;
    return true;
}

// Strict decimal, no sign, no overflow.
bool ParseLength(const char* aText, size_t aLength, uint64_t* aOut)
{
    // The largest 19-digit number, 9999999999999999999, is below 2^64 (about 1.8e19), so the loop
    // needs no overflow check. An empty value is refused here rather than read as 0.
    if (aLength == 0 || aLength > 19)
        return false;
    uint64_t v = 0;
    for (size_t i = 0; i < aLength; ++i) {
        if (aText[i] < '0' || aText[i] > '9')
            return false;
        v = v * 10 + (uint64_t)(aText[i] - '0');
    }
    *aOut = v;
    return true;
}

} // namespace

// All state of one connection's reader. mKind and mLimits last for the parser's life; the other
// members describe the current message and are put back to these starting values by
// ILibHTTPParser_Next.
struct ILibHTTPParser {
    ILibHTTPParser_Kind mKind;
    ILibHTTPParser_Limits mLimits;
    State mState = kHead;
    std::string mLine; // head bytes, or the current chunk-size / trailer line
    size_t mTrailerBytes = 0;
    uint32_t mFieldCount = 0;
    packetheader* mHead = nullptr;
    // Stays false while only blank lines have come, so a close between messages can be told from a
    // close inside one.
    bool mStarted = false;
    bool mHeadAnswer = false;
    ILibHTTPParser_Framing mFraming = ILibHTTPParser_NoBody;
    int64_t mContentLength = -1;
    // Zero means the current piece is finished, so kBodyLength and kChunkData are entered only
    // with a value above 0.
    uint64_t mRemaining = 0; // of the length body or the current chunk
    uint64_t mReceived = 0;
    std::string mBody; // unconsumed body bytes from bodyStart
    // Consume moves this offset forward instead of shifting the buffer each time; it never passes
    // mBody.size().
    size_t mBodyStart = 0;
    int mError = ILibHTTPParser_Ok;
};

ILibHTTPParser* ILibHTTPParser_Create(ILibHTTPParser_Kind aKind, const ILibHTTPParser_Limits* aLimits)
{
    // Built in place in zoMalloc memory, which is why Destroy runs the destructor by hand and then
    // calls zoFree; a plain delete would not match.
    ILibHTTPParser* p = new (zoMalloc(sizeof(ILibHTTPParser))) ILibHTTPParser();
    p->mKind = aKind;
    // The limits are copied, so the caller's struct need not outlive this call. A zero header
    // limit becomes a default below, while a zero maxBodyBytes stays zero and switches the body
    // check off.
    p->mLimits = aLimits != nullptr ? *aLimits : ILibHTTPParser_Limits{0, 0, 0};
    if (p->mLimits.maxHeaderBytes == 0)
        p->mLimits.maxHeaderBytes = 16384;
    if (p->mLimits.maxHeaderCount == 0)
        p->mLimits.maxHeaderCount = 100;
    return p;
}

void ILibHTTPParser_Destroy(ILibHTTPParser* aParser)
{
    if (aParser == nullptr)
        return;
    // mHead is a raw pointer which the destructor does not free, so it goes first. A head handed
    // out by TakeHead has left mHead null and is not touched.
    ILibDestructPacket(aParser->mHead);
    aParser->~ILibHTTPParser();
    zoFree(aParser);
}

// Framing reads this flag when the head completes, so set it before that head is fed. Next clears
// it: after an interim 1xx answer to a HEAD request it must be set again for the final answer.
void ILibHTTPParser_ExpectHeadAnswer(ILibHTTPParser* aParser, int aHead)
{
    aParser->mHeadAnswer = aHead != 0;
}

// Records the code so that later Feed calls return it again. The head stays allocated until Next
// or Destroy, but HeadReady no longer reports it.
static int Fail(ILibHTTPParser* aParser, int aCode)
{
    aParser->mState = kFailed;
    aParser->mError = aCode;
    return aCode;
}

// Parses "HTTP/x.y" into the packet's version.
static bool Version(packetheader* aHead, const char* aText, size_t aLength)
{
    if (aLength < 8 || memcmp(aText, "HTTP/", 5) != 0)
        return false;
    const char* v = aText + 5;
    size_t vn = aLength - 5;
    // Together with the prefix this accepts exactly eight bytes, such as "HTTP/1.1"; "HTTP/1.10"
    // and "HTTP/2" are refused. The prefix is case-sensitive.
    if (vn != 3 || v[0] < '0' || v[0] > '9' || v[1] != '.' || v[2] < '0' || v[2] > '9')
        return false;
    return ILibSetVersion(aHead, v, (int)vn) == 0;
}

static int ParseStartLine(ILibHTTPParser* aParser, const char* aLine, size_t aLength)
{
    // Refuses control characters other than TAB before the line is split, for requests and answers
    // alike.
    for (size_t i = 0; i < aLength; ++i) {
        unsigned char c = (unsigned char)aLine[i];
        if ((c < 0x20 && c != '\t') || c == 0x7f)
            return ILibHTTPParser_Malformed;
    }
    if (aParser->mKind == ILibHTTPParser_Request) {
        const char* sp1 = static_cast<const char*>(memchr(aLine, ' ', aLength));
        if (sp1 == nullptr)
            return ILibHTTPParser_Malformed;
        const char* rest = sp1 + 1;
        size_t restLength = aLength - (size_t)(rest - aLine);
        const char* sp2 = static_cast<const char*>(memchr(rest, ' ', restLength));
        if (sp2 == nullptr)
            return ILibHTTPParser_Malformed;
        size_t methodLength = (size_t)(sp1 - aLine);
        size_t targetLength = (size_t)(sp2 - rest);
        // Everything after the second space must be the version. For "GET /a b HTTP/1.1" the
        // target would be "/a" and the version text "b HTTP/1.1", so the line is refused.
        if (!Version(aParser->mHead, sp2 + 1, aLength - (size_t)(sp2 + 1 - aLine)))
            return ILibHTTPParser_Malformed;
        if (ILibSetDirective(aParser->mHead, aLine, (int)methodLength, rest, (int)targetLength) != 0)
            return ILibHTTPParser_Malformed;
        return ILibHTTPParser_Ok;
    }
    const char* sp1 = static_cast<const char*>(memchr(aLine, ' ', aLength));
    if (sp1 == nullptr || !Version(aParser->mHead, aLine, (size_t)(sp1 - aLine)))
        return ILibHTTPParser_Malformed;
    const char* code = sp1 + 1;
    size_t left = aLength - (size_t)(code - aLine);
    // Needs three digits, the first not 0, followed by the end of the line or a space; "2000"
    // fails on its fourth character.
    if (left < 3 || code[0] < '1' || code[0] > '9' || code[1] < '0' || code[1] > '9' || code[2] < '0' ||
        code[2] > '9' || (left > 3 && code[3] != ' '))
        return ILibHTTPParser_Malformed;
    int status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    // In "HTTP/1.1 200 OK" left is 6, so the reason starts at code + 4 and is 2 long. With "200"
    // or "200 " left is 3 or 4 and the reason is empty.
    const char* reason = left > 4 ? code + 4 : "";
    size_t reasonLength = left > 4 ? left - 4 : 0;
    if (ILibSetStatusCode(aParser->mHead, status, reason, (int)reasonLength) != 0)
        return ILibHTTPParser_Malformed;
    return ILibHTTPParser_Ok;
}

// Splits the head text (without the final empty line) into lines, tolerating bare LF.
static int ParseHead(ILibHTTPParser* aParser)
{
    const std::string& text = aParser->mLine;
    // Runs once per message. mHead is null at this point, since Next frees and clears it, so no
    // packet is overwritten.
    aParser->mHead = ILibCreateEmptyPacket();
    size_t pos = 0;
    bool first = true;
    std::string name, value;
    bool pending = false;
    // Adds the field held in name and value. A field is held back until the next one starts or the
    // text ends, because a folded line may still extend its value.
    auto flush = [&]() -> int {
        if (!pending)
            return ILibHTTPParser_Ok;
        pending = false;
        // Counts before comparing: with a limit of 100 the 100th field passes and the 101st fails.
        // Folded lines do not count as fields of their own.
        if (++aParser->mFieldCount > aParser->mLimits.maxHeaderCount)
            return ILibHTTPParser_TooManyHeaders;
        if (ILibAddHeaderEx(aParser->mHead, name.data(), (int)name.size(), value.data(), (int)value.size()) != 0)
            return ILibHTTPParser_Malformed;
        return ILibHTTPParser_Ok;
    };
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl;
        size_t lineEnd = end > pos && text[end - 1] == '\r' ? end - 1 : end;
        const char* s = text.data() + pos;
        size_t n = lineEnd - pos;
        pos = nl == std::string::npos ? text.size() : nl + 1;
        if (first) {
            first = false;
            int r = ParseStartLine(aParser, s, n);
            if (r != ILibHTTPParser_Ok)
                return r;
            continue;
        }
        // This is the empty line that ends the head.
        if (n == 0)
            continue;
        if (Blank(s[0])) { // folded continuation of the previous field
            if (!pending)
                return ILibHTTPParser_Malformed;
            // The line break of the fold becomes a space. A fold directly after the start line has
            // no field to extend and is refused above.
            value += ' ';
            value.append(s, n);
            continue;
        }
        int r = flush();
        if (r != ILibHTTPParser_Ok)
            return r;
        const char* colon = static_cast<const char*>(memchr(s, ':', n));
        // A line without a colon, or with nothing before it, is not a field.
        if (colon == nullptr || colon == s)
            return ILibHTTPParser_Malformed;
        for (const char* c = s; c < colon; ++c)
            if (!ILibHTTP_IsTokenChar((unsigned char)*c)) // also refuses a blank before the colon
                return ILibHTTPParser_Malformed;
        name.assign(s, (size_t)(colon - s));
        // Blanks around the value are kept here; ILibAddHeaderEx trims them. "Host: a" is stored
        // as "Host" and " a" until flush.
        value.assign(colon + 1, n - (size_t)(colon + 1 - s));
        pending = true;
    }
    // The last field has no following line to push it out, so it is added here.
    return flush();
}

// Chooses the body framing from the head.
static int Framing(ILibHTTPParser* aParser)
{
    packetheader* h = aParser->mHead;
    bool chunked = false;
    bool hasTransferEncoding = false;
    bool hasLength = false;
    uint64_t length = 0;
    // Looks at all the fields, since either one may be repeated. With several Transfer-Encoding
    // fields the last one sets chunked; for "gzip, chunked" the text after the last comma is
    // compared, without its blanks.
    for (packetheader_field_node* f = h->FirstField; f != nullptr; f = f->NextField) {
        if (Is(f->Field, (size_t)f->FieldLength, "Transfer-Encoding")) {
            hasTransferEncoding = true;
            // The last coding decides; "chunked" must be last to frame the body.
            const char* v = f->FieldData;
            size_t n = (size_t)f->FieldDataLength;
            const char* comma = nullptr;
            for (size_t i = 0; i < n; ++i)
                if (v[i] == ',')
                    comma = v + i;
            const char* last = comma != nullptr ? comma + 1 : v;
            size_t lastLength = n - (size_t)(last - v);
            while (lastLength > 0 && Blank(*last)) {
                ++last;
                --lastLength;
            }
            while (lastLength > 0 && Blank(last[lastLength - 1]))
                --lastLength;
            chunked = Is(last, lastLength, "chunked");
        } else if (Is(f->Field, (size_t)f->FieldLength, "Content-Length")) {
            uint64_t v = 0;
            if (!ParseLength(f->FieldData, (size_t)f->FieldDataLength, &v))
                return ILibHTTPParser_Malformed;
            // Repeated lengths are accepted only when they agree; two different values would leave
            // the end of the body ambiguous.
            if (hasLength && v != length)
                return ILibHTTPParser_Malformed;
            hasLength = true;
            length = v;
        }
    }
    if (aParser->mKind == ILibHTTPParser_Response) {
        int s = h->StatusCode;
        // These answers have no body whatever their fields say, so this test comes before the
        // framing fields are used. A declared length is still reported through ContentLength, but
        // mRemaining stays 0 and no bytes are awaited.
        if (aParser->mHeadAnswer || (s >= 100 && s < 200) || s == 204 || s == 304) {
            aParser->mFraming = ILibHTTPParser_NoBody;
            if (hasLength)
                aParser->mContentLength = (int64_t)length;
            return ILibHTTPParser_Ok;
        }
    }
    if (hasTransferEncoding) {
        // A request that both sets a length and a coding is how smuggling starts.
        if (!chunked && aParser->mKind == ILibHTTPParser_Request)
            return ILibHTTPParser_Malformed;
        if (hasLength && aParser->mKind == ILibHTTPParser_Request)
            return ILibHTTPParser_Malformed;
        // In an answer the coding wins over a Content-Length, which is then ignored:
        // mContentLength stays -1. An answer whose last coding is not chunked can only end with
        // the connection.
        aParser->mFraming = chunked ? ILibHTTPParser_Chunked : ILibHTTPParser_UntilClose;
        return ILibHTTPParser_Ok;
    }
    if (hasLength) {
        // A declared length over the limit fails before any body byte is taken.
        if (aParser->mLimits.maxBodyBytes != 0 && length > aParser->mLimits.maxBodyBytes)
            return ILibHTTPParser_BodyTooLarge;
        aParser->mFraming = length > 0 ? ILibHTTPParser_Length : ILibHTTPParser_NoBody;
        aParser->mContentLength = (int64_t)length;
        aParser->mRemaining = length;
        return ILibHTTPParser_Ok;
    }
    // With neither field, a request has no body, while an answer runs until the peer closes.
    aParser->mFraming = aParser->mKind == ILibHTTPParser_Response ? ILibHTTPParser_UntilClose : ILibHTTPParser_NoBody;
    return ILibHTTPParser_Ok;
}

static int AddBody(ILibHTTPParser* aParser, const char* aData, size_t aLength)
{
    // Counts the whole message, including bytes already consumed, so draining the buffer does not
    // get around maxBodyBytes. Declared lengths and chunk sizes are checked beforehand, which
    // leaves this test to matter for close-delimited answers.
    aParser->mReceived += aLength;
    if (aParser->mLimits.maxBodyBytes != 0 && aParser->mReceived > aParser->mLimits.maxBodyBytes)
        return ILibHTTPParser_BodyTooLarge;
    if (aParser->mBodyStart > 0 && aParser->mBodyStart == aParser->mBody.size()) {
        aParser->mBody.clear();
        aParser->mBodyStart = 0;
    }
    aParser->mBody.append(aData, aLength);
    return ILibHTTPParser_Ok;
}

static size_t Buffered(const ILibHTTPParser* aParser)
{
    return aParser->mBody.size() - aParser->mBodyStart;
}

int ILibHTTPParser_Feed(ILibHTTPParser* aParser, const char* aData, size_t aLength, size_t* aUsed, size_t aMaxBuffered)
{
    size_t used = 0;
    int result = ILibHTTPParser_Ok;
    // Setting the length to 0 skips the loop: nothing is taken and the stored code is returned
    // again.
    if (aParser->mState == kFailed) {
        result = aParser->mError;
        aLength = 0;
    }
    while (used < aLength && aParser->mState != kDone && aParser->mState != kFailed) {
        const char* s = aData + used;
        size_t n = aLength - used;
        if (aParser->mState == kHead) {
            if (!aParser->mStarted) {
                // Blank lines before a message are tolerated (RFC 9112, 2.2).
                if (*s == '\r' || *s == '\n') {
                    ++used;
                    continue;
                }
                // From here on CR and LF belong to the head and are collected.
                aParser->mStarted = true;
            }
            // Find the end of the head: an empty line.
            size_t take = 0;
            bool complete = false;
            for (; take < n; ++take) {
                char c = s[take];
                aParser->mLine += c;
                if (c == '\n') {
                    size_t L = aParser->mLine.size();
                    // An empty line shows as LF LF or LF CR LF at the end of mLine. Testing the
                    // collected text instead of the new input finds it even when its bytes come in
                    // separate calls.
                    if ((L >= 2 && aParser->mLine[L - 2] == '\n') ||
                        (L >= 3 && aParser->mLine[L - 2] == '\r' && aParser->mLine[L - 3] == '\n')) {
                        complete = true;
                        ++take;
                        break;
                    }
                }
                if (aParser->mLine.size() > aParser->mLimits.maxHeaderBytes) {
                    used += take + 1;
                    result = Fail(aParser, ILibHTTPParser_HeaderTooLarge);
                    break;
                }
            }
            if (aParser->mState == kFailed)
                break;
            used += take;
            // All input was used without finding the end; mLine keeps the partial head for the
            // next call.
            if (!complete)
                continue;
            int r = ParseHead(aParser);
            // The chunk-size and trailer states collect into the same string, so it must be empty
            // before they start.
            aParser->mLine.clear();
            if (r == ILibHTTPParser_Ok)
                r = Framing(aParser);
            if (r != ILibHTTPParser_Ok) {
                result = Fail(aParser, r);
                break;
            }
            switch (aParser->mFraming) {
            case ILibHTTPParser_NoBody: aParser->mState = kDone; break;
            case ILibHTTPParser_Length: aParser->mState = kBodyLength; break;
            case ILibHTTPParser_Chunked: aParser->mState = kChunkSize; break;
            case ILibHTTPParser_UntilClose: aParser->mState = kUntilClose; break;
            }
            continue;
        }
        // Only states that store body bytes stop at a full buffer. Chunk lines and trailers are
        // still read, so a message can complete while its body waits. The result stays Ok and a
        // used count below aLength tells the caller to consume and feed the rest.
        if (aMaxBuffered != 0 && Buffered(aParser) >= aMaxBuffered &&
            (aParser->mState == kBodyLength || aParser->mState == kChunkData || aParser->mState == kUntilClose))
            break; // the caller consumes first
        size_t room = aMaxBuffered != 0 ? aMaxBuffered - Buffered(aParser) : n;
        if (aParser->mState == kBodyLength || aParser->mState == kChunkData) {
            size_t take = n;
            // Bytes past the end of the body or chunk are left alone; they are the next message or
            // the chunk's line end. With 10 remaining and 25 given, 10 are taken.
            if ((uint64_t)take > aParser->mRemaining)
                take = (size_t)aParser->mRemaining;
            if (take > room)
                take = room;
            int r = AddBody(aParser, s, take);
            used += take;
            if (r != ILibHTTPParser_Ok) {
                result = Fail(aParser, r);
                break;
            }
            aParser->mRemaining -= take;
            if (aParser->mRemaining == 0)
                aParser->mState = aParser->mState == kBodyLength ? kDone : kChunkDataEnd;
            continue;
        }
        if (aParser->mState == kUntilClose) {
            size_t take = n < room ? n : room;
            int r = AddBody(aParser, s, take);
            used += take;
            if (r != ILibHTTPParser_Ok) {
                result = Fail(aParser, r);
                break;
            }
            continue;
        }
        // Line-oriented states: chunk size, CRLF after data, trailer.
        char c = *s;
        ++used;
        if (c != '\n') {
            aParser->mLine += c;
            // A chunk-size line, extensions included, may hold 1024 characters before its LF.
            // Trailer lines are bounded in total by the next test instead.
            if (aParser->mLine.size() > 1024 && aParser->mState != kTrailer) {
                result = Fail(aParser, ILibHTTPParser_Malformed);
                break;
            }
            if (aParser->mState == kTrailer && ++aParser->mTrailerBytes > aParser->mLimits.maxHeaderBytes) {
                result = Fail(aParser, ILibHTTPParser_HeaderTooLarge);
                break;
            }
            continue;
        }
        std::string line;
        // Leaves mLine empty for the next line while this one is examined. A CR before the LF is
        // dropped, so bare LF works here too.
        line.swap(aParser->mLine);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (aParser->mState == kChunkDataEnd) {
            // Anything between the chunk's last byte and its line end means that the size did not
            // match the data.
            if (!line.empty()) {
                result = Fail(aParser, ILibHTTPParser_Malformed);
                break;
            }
            aParser->mState = kChunkSize;
        } else if (aParser->mState == kChunkSize) {
            size_t i = 0;
            uint64_t size = 0;
            // Hexadecimal digits build up the size: "1A;x=1" gives 1, then 1 * 16 + 10 = 26, and
            // stops at the semicolon. What follows the semicolon is ignored.
            while (i < line.size() && isxdigit((unsigned char)line[i])) {
                // Multiplying by 16 would overflow once any of the top four bits is set, so this
                // is tested before each digit.
                if (size > (UINT64_MAX >> 4)) {
                    result = Fail(aParser, ILibHTTPParser_Malformed);
                    break;
                }
                char h = line[i];
                size = size * 16 + (uint64_t)(h <= '9' ? h - '0' : (ILibHTTP_Lower(h) - 'a' + 10));
                ++i;
            }
            // The break above leaves only the digit loop; this one leaves the feed loop.
            if (aParser->mState == kFailed)
                break;
            while (i < line.size() && Blank(line[i]))
                ++i;
            if (i == 0 || (i < line.size() && line[i] != ';')) {
                result = Fail(aParser, ILibHTTPParser_Malformed);
                break;
            }
            // Subtracting avoids the overflow that mReceived + size could have, and cannot go
            // below zero because mReceived is within the limit here. With a limit of 100 and 90
            // received, a chunk of 11 fails before its data is read.
            if (aParser->mLimits.maxBodyBytes != 0 && size > aParser->mLimits.maxBodyBytes - aParser->mReceived) {
                result = Fail(aParser, ILibHTTPParser_BodyTooLarge);
                break;
            }
            // Size zero marks the last chunk; it carries no data, so no kChunkDataEnd follows.
            if (size == 0) {
                aParser->mState = kTrailer;
                aParser->mTrailerBytes = 0;
            } else {
                aParser->mRemaining = size;
                aParser->mState = kChunkData;
            }
        } else if (aParser->mState == kTrailer) {
            if (line.empty())
                aParser->mState = kDone; // trailer fields are read and dropped
        }
    }
    if (aUsed != nullptr)
        *aUsed = used;
    return result;
}

int ILibHTTPParser_Eof(ILibHTTPParser* aParser)
{
    // The close is the regular end only for this framing. In any other unfinished state, a failed
    // one included, the result is 0.
    if (aParser->mState == kUntilClose) {
        aParser->mState = kDone;
        return 1;
    }
    return aParser->mState == kDone ? 1 : 0;
}

int ILibHTTPParser_HeadReady(const ILibHTTPParser* aParser)
{
    // A failure in the body hides the head as well, even though it was parsed. After TakeHead this
    // is 0 too.
    return aParser->mHead != nullptr && aParser->mState != kHead && aParser->mState != kFailed;
}

packetheader* ILibHTTPParser_Head(const ILibHTTPParser* aParser)
{
    return ILibHTTPParser_HeadReady(aParser) ? aParser->mHead : nullptr;
}

packetheader* ILibHTTPParser_TakeHead(ILibHTTPParser* aParser)
{
    // The framing was already stored in the parser, so the body can still be fed after the head is
    // gone. The caller must release it with ILibDestructPacket; a second call returns null.
    packetheader* h = ILibHTTPParser_Head(aParser);
    if (h != nullptr)
        aParser->mHead = nullptr;
    return h;
}

int ILibHTTPParser_Complete(const ILibHTTPParser* aParser)
{
    return aParser->mState == kDone;
}

int ILibHTTPParser_Started(const ILibHTTPParser* aParser)
{
    return aParser->mStarted;
}

ILibHTTPParser_Framing ILibHTTPParser_GetFraming(const ILibHTTPParser* aParser)
{
    return aParser->mFraming;
}

int64_t ILibHTTPParser_ContentLength(const ILibHTTPParser* aParser)
{
    return aParser->mContentLength;
}

char* ILibHTTPParser_Body(ILibHTTPParser* aParser, size_t* aLength)
{
    if (aLength != nullptr)
        *aLength = Buffered(aParser);
    // Points into mBody, so the pointer holds only until the next Feed, Consume, Next or Destroy.
    // With nothing buffered it is still not null, but the length is 0.
    return &aParser->mBody[0] + aParser->mBodyStart;
}

void ILibHTTPParser_Consume(ILibHTTPParser* aParser, size_t aCount)
{
    size_t n = Buffered(aParser);
    // A count above what is buffered consumes just what is there.
    aParser->mBodyStart += aCount < n ? aCount : n;
    if (aParser->mBodyStart == aParser->mBody.size()) {
        aParser->mBody.clear();
        aParser->mBodyStart = 0;
    } else if (aParser->mBodyStart > 65536 && aParser->mBodyStart * 2 > aParser->mBody.size()) {
        // Moving the rest to the front is delayed until over 64 KiB and more than half of the
        // buffer are consumed, so fewer bytes are moved than are dropped. With 200000 bytes and
        // 100001 consumed, 99999 move.
        aParser->mBody.erase(0, aParser->mBodyStart);
        aParser->mBodyStart = 0;
    }
}

uint64_t ILibHTTPParser_BodyReceived(const ILibHTTPParser* aParser)
{
    return aParser->mReceived;
}

void ILibHTTPParser_Next(ILibHTTPParser* aParser)
{
    // Frees a head that was not taken. Feed may then be called with the bytes it left untaken from
    // the previous call.
    ILibDestructPacket(aParser->mHead);
    aParser->mHead = nullptr;
    aParser->mState = kHead;
    aParser->mLine.clear();
    aParser->mTrailerBytes = 0;
    aParser->mFieldCount = 0;
    aParser->mStarted = false;
    aParser->mHeadAnswer = false;
    aParser->mFraming = ILibHTTPParser_NoBody;
    aParser->mContentLength = -1;
    aParser->mRemaining = 0;
    aParser->mReceived = 0;
    aParser->mBody.clear();
    aParser->mBodyStart = 0;
    aParser->mError = ILibHTTPParser_Ok;
}
