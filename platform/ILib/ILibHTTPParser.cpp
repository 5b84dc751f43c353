#include "platform/ILib/ILibHTTPParser.h"

#include "platform/ILib/ILibHTTPChars.h"
#include "platform/zoLog/zoMemory.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>

namespace {

enum State {
    kHead,          // collecting the start line and fields
    kBodyLength,    // Content-Length bytes
    kChunkSize,     // a chunk-size line
    kChunkData,     // chunk bytes
    kChunkDataEnd,  // CRLF after chunk bytes
    kTrailer,       // trailer fields after the last chunk
    kUntilClose,
    kDone,
    kFailed
};

bool sBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool sIs(const char* a, size_t aLength, const char* b)
{
    size_t n = strlen(b);
    if (aLength != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (ILibHTTP_Lower(a[i]) != ILibHTTP_Lower(b[i]))
            return false;
    return true;
}

// Strict decimal, no sign, no overflow.
bool sParseLength(const char* p, size_t n, uint64_t* out)
{
    if (n == 0 || n > 19)
        return false;
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        v = v * 10 + (uint64_t)(p[i] - '0');
    }
    *out = v;
    return true;
}

} // namespace

struct ILibHTTPParser {
    ILibHTTPParser_Kind kind;
    ILibHTTPParser_Limits limits;
    State state = kHead;
    std::string line;       // head bytes, or the current chunk-size / trailer line
    size_t trailerBytes = 0;
    uint32_t fieldCount = 0;
    packetheader* head = nullptr;
    bool started = false;
    bool headAnswer = false;
    ILibHTTPParser_Framing framing = ILibHTTPParser_NoBody;
    int64_t contentLength = -1;
    uint64_t remaining = 0;  // of the length body or the current chunk
    uint64_t received = 0;
    std::string body;        // unconsumed body bytes from bodyStart
    size_t bodyStart = 0;
    int error = ILibHTTPParser_Ok;
};

ILibHTTPParser* ILibHTTPParser_Create(ILibHTTPParser_Kind aKind, const ILibHTTPParser_Limits* aLimits)
{
    ILibHTTPParser* p = new (zoMalloc(sizeof(ILibHTTPParser))) ILibHTTPParser();
    p->kind = aKind;
    p->limits = aLimits != nullptr ? *aLimits : ILibHTTPParser_Limits{0, 0, 0};
    if (p->limits.maxHeaderBytes == 0)
        p->limits.maxHeaderBytes = 16384;
    if (p->limits.maxHeaderCount == 0)
        p->limits.maxHeaderCount = 100;
    return p;
}

void ILibHTTPParser_Destroy(ILibHTTPParser* aParser)
{
    if (aParser == nullptr)
        return;
    ILibDestructPacket(aParser->head);
    aParser->~ILibHTTPParser();
    zoFree(aParser);
}

void ILibHTTPParser_ExpectHeadAnswer(ILibHTTPParser* aParser, int aHead)
{
    aParser->headAnswer = aHead != 0;
}

static int sFail(ILibHTTPParser* p, int code)
{
    p->state = kFailed;
    p->error = code;
    return code;
}

// Parses "HTTP/x.y" into the packet's version.
static bool sVersion(packetheader* head, const char* p, size_t n)
{
    if (n < 8 || memcmp(p, "HTTP/", 5) != 0)
        return false;
    const char* v = p + 5;
    size_t vn = n - 5;
    if (vn != 3 || v[0] < '0' || v[0] > '9' || v[1] != '.' || v[2] < '0' || v[2] > '9')
        return false;
    return ILibSetVersion(head, v, (int)vn) == 0;
}

static int sParseStartLine(ILibHTTPParser* p, const char* s, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)s[i];
        if ((c < 0x20 && c != '\t') || c == 0x7f)
            return ILibHTTPParser_Malformed;
    }
    if (p->kind == ILibHTTPParser_Request) {
        const char* sp1 = static_cast<const char*>(memchr(s, ' ', n));
        if (sp1 == nullptr)
            return ILibHTTPParser_Malformed;
        const char* rest = sp1 + 1;
        size_t restLength = n - (size_t)(rest - s);
        const char* sp2 = static_cast<const char*>(memchr(rest, ' ', restLength));
        if (sp2 == nullptr)
            return ILibHTTPParser_Malformed;
        size_t methodLength = (size_t)(sp1 - s);
        size_t targetLength = (size_t)(sp2 - rest);
        if (!sVersion(p->head, sp2 + 1, n - (size_t)(sp2 + 1 - s)))
            return ILibHTTPParser_Malformed;
        if (ILibSetDirective(p->head, s, (int)methodLength, rest, (int)targetLength) != 0)
            return ILibHTTPParser_Malformed;
        return ILibHTTPParser_Ok;
    }
    const char* sp1 = static_cast<const char*>(memchr(s, ' ', n));
    if (sp1 == nullptr || !sVersion(p->head, s, (size_t)(sp1 - s)))
        return ILibHTTPParser_Malformed;
    const char* code = sp1 + 1;
    size_t left = n - (size_t)(code - s);
    if (left < 3 || code[0] < '1' || code[0] > '9' || code[1] < '0' || code[1] > '9' || code[2] < '0' ||
        code[2] > '9' || (left > 3 && code[3] != ' '))
        return ILibHTTPParser_Malformed;
    int status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    const char* reason = left > 4 ? code + 4 : "";
    size_t reasonLength = left > 4 ? left - 4 : 0;
    if (ILibSetStatusCode(p->head, status, reason, (int)reasonLength) != 0)
        return ILibHTTPParser_Malformed;
    return ILibHTTPParser_Ok;
}

// Splits the head text (without the final empty line) into lines, tolerating bare LF.
static int sParseHead(ILibHTTPParser* p)
{
    const std::string& text = p->line;
    p->head = ILibCreateEmptyPacket();
    size_t pos = 0;
    bool first = true;
    std::string name, value;
    bool pending = false;
    auto flush = [&]() -> int {
        if (!pending)
            return ILibHTTPParser_Ok;
        pending = false;
        if (++p->fieldCount > p->limits.maxHeaderCount)
            return ILibHTTPParser_TooManyHeaders;
        if (ILibAddHeaderEx(p->head, name.data(), (int)name.size(), value.data(), (int)value.size()) != 0)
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
            int r = sParseStartLine(p, s, n);
            if (r != ILibHTTPParser_Ok)
                return r;
            continue;
        }
        if (n == 0)
            continue;
        if (sBlank(s[0])) { // folded continuation of the previous field
            if (!pending)
                return ILibHTTPParser_Malformed;
            value += ' ';
            value.append(s, n);
            continue;
        }
        int r = flush();
        if (r != ILibHTTPParser_Ok)
            return r;
        const char* colon = static_cast<const char*>(memchr(s, ':', n));
        if (colon == nullptr || colon == s)
            return ILibHTTPParser_Malformed;
        for (const char* c = s; c < colon; ++c)
            if (!ILibHTTP_IsTokenChar((unsigned char)*c)) // also refuses a blank before the colon
                return ILibHTTPParser_Malformed;
        name.assign(s, (size_t)(colon - s));
        value.assign(colon + 1, n - (size_t)(colon + 1 - s));
        pending = true;
    }
    return flush();
}

// Chooses the body framing from the head.
static int sFraming(ILibHTTPParser* p)
{
    packetheader* h = p->head;
    bool chunked = false;
    bool hasTransferEncoding = false;
    bool hasLength = false;
    uint64_t length = 0;
    for (packetheader_field_node* f = h->FirstField; f != nullptr; f = f->NextField) {
        if (sIs(f->Field, (size_t)f->FieldLength, "Transfer-Encoding")) {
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
            while (lastLength > 0 && sBlank(*last)) {
                ++last;
                --lastLength;
            }
            while (lastLength > 0 && sBlank(last[lastLength - 1]))
                --lastLength;
            chunked = sIs(last, lastLength, "chunked");
        } else if (sIs(f->Field, (size_t)f->FieldLength, "Content-Length")) {
            uint64_t v = 0;
            if (!sParseLength(f->FieldData, (size_t)f->FieldDataLength, &v))
                return ILibHTTPParser_Malformed;
            if (hasLength && v != length)
                return ILibHTTPParser_Malformed;
            hasLength = true;
            length = v;
        }
    }
    if (p->kind == ILibHTTPParser_Response) {
        int s = h->StatusCode;
        if (p->headAnswer || (s >= 100 && s < 200) || s == 204 || s == 304) {
            p->framing = ILibHTTPParser_NoBody;
            if (hasLength)
                p->contentLength = (int64_t)length;
            return ILibHTTPParser_Ok;
        }
    }
    if (hasTransferEncoding) {
        // A request that both sets a length and a coding is how smuggling starts.
        if (!chunked && p->kind == ILibHTTPParser_Request)
            return ILibHTTPParser_Malformed;
        if (hasLength && p->kind == ILibHTTPParser_Request)
            return ILibHTTPParser_Malformed;
        p->framing = chunked ? ILibHTTPParser_Chunked : ILibHTTPParser_UntilClose;
        return ILibHTTPParser_Ok;
    }
    if (hasLength) {
        if (p->limits.maxBodyBytes != 0 && length > p->limits.maxBodyBytes)
            return ILibHTTPParser_BodyTooLarge;
        p->framing = length > 0 ? ILibHTTPParser_Length : ILibHTTPParser_NoBody;
        p->contentLength = (int64_t)length;
        p->remaining = length;
        return ILibHTTPParser_Ok;
    }
    p->framing = p->kind == ILibHTTPParser_Response ? ILibHTTPParser_UntilClose : ILibHTTPParser_NoBody;
    return ILibHTTPParser_Ok;
}

static int sAddBody(ILibHTTPParser* p, const char* data, size_t n)
{
    p->received += n;
    if (p->limits.maxBodyBytes != 0 && p->received > p->limits.maxBodyBytes)
        return ILibHTTPParser_BodyTooLarge;
    if (p->bodyStart > 0 && p->bodyStart == p->body.size()) {
        p->body.clear();
        p->bodyStart = 0;
    }
    p->body.append(data, n);
    return ILibHTTPParser_Ok;
}

static size_t sBuffered(const ILibHTTPParser* p)
{
    return p->body.size() - p->bodyStart;
}

int ILibHTTPParser_Feed(ILibHTTPParser* p, const char* aData, size_t aLength, size_t* aUsed, size_t aMaxBuffered)
{
    size_t used = 0;
    int result = ILibHTTPParser_Ok;
    if (p->state == kFailed) {
        result = p->error;
        aLength = 0;
    }
    while (used < aLength && p->state != kDone && p->state != kFailed) {
        const char* s = aData + used;
        size_t n = aLength - used;
        if (p->state == kHead) {
            if (!p->started) {
                // Blank lines before a message are tolerated (RFC 9112, 2.2).
                if (*s == '\r' || *s == '\n') {
                    ++used;
                    continue;
                }
                p->started = true;
            }
            // Find the end of the head: an empty line.
            size_t take = 0;
            bool complete = false;
            for (; take < n; ++take) {
                char c = s[take];
                p->line += c;
                if (c == '\n') {
                    size_t L = p->line.size();
                    if ((L >= 2 && p->line[L - 2] == '\n') ||
                        (L >= 3 && p->line[L - 2] == '\r' && p->line[L - 3] == '\n')) {
                        complete = true;
                        ++take;
                        break;
                    }
                }
                if (p->line.size() > p->limits.maxHeaderBytes) {
                    used += take + 1;
                    result = sFail(p, ILibHTTPParser_HeaderTooLarge);
                    break;
                }
            }
            if (p->state == kFailed)
                break;
            used += take;
            if (!complete)
                continue;
            int r = sParseHead(p);
            p->line.clear();
            if (r == ILibHTTPParser_Ok)
                r = sFraming(p);
            if (r != ILibHTTPParser_Ok) {
                result = sFail(p, r);
                break;
            }
            switch (p->framing) {
            case ILibHTTPParser_NoBody: p->state = kDone; break;
            case ILibHTTPParser_Length: p->state = kBodyLength; break;
            case ILibHTTPParser_Chunked: p->state = kChunkSize; break;
            case ILibHTTPParser_UntilClose: p->state = kUntilClose; break;
            }
            continue;
        }
        if (aMaxBuffered != 0 && sBuffered(p) >= aMaxBuffered &&
            (p->state == kBodyLength || p->state == kChunkData || p->state == kUntilClose))
            break; // the caller consumes first
        size_t room = aMaxBuffered != 0 ? aMaxBuffered - sBuffered(p) : n;
        if (p->state == kBodyLength || p->state == kChunkData) {
            size_t take = n;
            if ((uint64_t)take > p->remaining)
                take = (size_t)p->remaining;
            if (take > room)
                take = room;
            int r = sAddBody(p, s, take);
            used += take;
            if (r != ILibHTTPParser_Ok) {
                result = sFail(p, r);
                break;
            }
            p->remaining -= take;
            if (p->remaining == 0)
                p->state = p->state == kBodyLength ? kDone : kChunkDataEnd;
            continue;
        }
        if (p->state == kUntilClose) {
            size_t take = n < room ? n : room;
            int r = sAddBody(p, s, take);
            used += take;
            if (r != ILibHTTPParser_Ok) {
                result = sFail(p, r);
                break;
            }
            continue;
        }
        // Line-oriented states: chunk size, CRLF after data, trailer.
        char c = *s;
        ++used;
        if (c != '\n') {
            p->line += c;
            if (p->line.size() > 1024 && p->state != kTrailer) {
                result = sFail(p, ILibHTTPParser_Malformed);
                break;
            }
            if (p->state == kTrailer && ++p->trailerBytes > p->limits.maxHeaderBytes) {
                result = sFail(p, ILibHTTPParser_HeaderTooLarge);
                break;
            }
            continue;
        }
        std::string line;
        line.swap(p->line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (p->state == kChunkDataEnd) {
            if (!line.empty()) {
                result = sFail(p, ILibHTTPParser_Malformed);
                break;
            }
            p->state = kChunkSize;
        } else if (p->state == kChunkSize) {
            size_t i = 0;
            uint64_t size = 0;
            while (i < line.size() && isxdigit((unsigned char)line[i])) {
                if (size > (UINT64_MAX >> 4)) {
                    result = sFail(p, ILibHTTPParser_Malformed);
                    break;
                }
                char h = line[i];
                size = size * 16 + (uint64_t)(h <= '9' ? h - '0' : (ILibHTTP_Lower(h) - 'a' + 10));
                ++i;
            }
            if (p->state == kFailed)
                break;
            while (i < line.size() && sBlank(line[i]))
                ++i;
            if (i == 0 || (i < line.size() && line[i] != ';')) {
                result = sFail(p, ILibHTTPParser_Malformed);
                break;
            }
            if (p->limits.maxBodyBytes != 0 && size > p->limits.maxBodyBytes - p->received) {
                result = sFail(p, ILibHTTPParser_BodyTooLarge);
                break;
            }
            if (size == 0) {
                p->state = kTrailer;
                p->trailerBytes = 0;
            } else {
                p->remaining = size;
                p->state = kChunkData;
            }
        } else if (p->state == kTrailer) {
            if (line.empty())
                p->state = kDone; // trailer fields are read and dropped
        }
    }
    if (aUsed != nullptr)
        *aUsed = used;
    return result;
}

int ILibHTTPParser_Eof(ILibHTTPParser* p)
{
    if (p->state == kUntilClose) {
        p->state = kDone;
        return 1;
    }
    return p->state == kDone ? 1 : 0;
}

int ILibHTTPParser_HeadReady(const ILibHTTPParser* p)
{
    return p->head != nullptr && p->state != kHead && p->state != kFailed;
}

packetheader* ILibHTTPParser_Head(const ILibHTTPParser* p)
{
    return ILibHTTPParser_HeadReady(p) ? p->head : nullptr;
}

packetheader* ILibHTTPParser_TakeHead(ILibHTTPParser* p)
{
    packetheader* h = ILibHTTPParser_Head(p);
    if (h != nullptr)
        p->head = nullptr;
    return h;
}

int ILibHTTPParser_Complete(const ILibHTTPParser* p)
{
    return p->state == kDone;
}

int ILibHTTPParser_Started(const ILibHTTPParser* p)
{
    return p->started;
}

ILibHTTPParser_Framing ILibHTTPParser_GetFraming(const ILibHTTPParser* p)
{
    return p->framing;
}

int64_t ILibHTTPParser_ContentLength(const ILibHTTPParser* p)
{
    return p->contentLength;
}

char* ILibHTTPParser_Body(ILibHTTPParser* p, size_t* aLength)
{
    if (aLength != nullptr)
        *aLength = sBuffered(p);
    return &p->body[0] + p->bodyStart;
}

void ILibHTTPParser_Consume(ILibHTTPParser* p, size_t aCount)
{
    size_t n = sBuffered(p);
    p->bodyStart += aCount < n ? aCount : n;
    if (p->bodyStart == p->body.size()) {
        p->body.clear();
        p->bodyStart = 0;
    } else if (p->bodyStart > 65536 && p->bodyStart * 2 > p->body.size()) {
        p->body.erase(0, p->bodyStart);
        p->bodyStart = 0;
    }
}

uint64_t ILibHTTPParser_BodyReceived(const ILibHTTPParser* p)
{
    return p->received;
}

void ILibHTTPParser_Next(ILibHTTPParser* p)
{
    ILibDestructPacket(p->head);
    p->head = nullptr;
    p->state = kHead;
    p->line.clear();
    p->trailerBytes = 0;
    p->fieldCount = 0;
    p->started = false;
    p->headAnswer = false;
    p->framing = ILibHTTPParser_NoBody;
    p->contentLength = -1;
    p->remaining = 0;
    p->received = 0;
    p->body.clear();
    p->bodyStart = 0;
    p->error = ILibHTTPParser_Ok;
}
