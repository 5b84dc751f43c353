#ifndef ILIB_ILIBHTTPPARSER_H
#define ILIB_ILIBHTTPPARSER_H

#include "platform/ILib/ILibHTTPPacket.h"

#include <cstddef>
#include <cstdint>

// Incremental reader of HTTP/1.x requests or answers from a byte stream.
// Feed bytes as they arrive; the head becomes available once complete; body
// bytes (de-chunked) collect in the parser's buffer until the caller consumes
// them. One message at a time: after a message completes, Feed takes no more
// bytes until ILibHTTPParser_Next.

typedef struct ILibHTTPParser ILibHTTPParser;

enum ILibHTTPParser_Kind {
    ILibHTTPParser_Request = 1,
    ILibHTTPParser_Response = 2
};

struct ILibHTTPParser_Limits {
    uint32_t maxHeaderBytes;  // start line plus fields (also bounds chunk-size lines and trailers); 0: 16384
    uint32_t maxHeaderCount;  // number of fields; 0: 100
    uint64_t maxBodyBytes;    // whole body of one message; 0: no limit
};

// Results of ILibHTTPParser_Feed (negative: the stream cannot be read further).
enum {
    ILibHTTPParser_Ok = 0,
    ILibHTTPParser_Malformed = -1,       // not HTTP, or framing that cannot be trusted (answer 400)
    ILibHTTPParser_HeaderTooLarge = -2,  // maxHeaderBytes passed (answer 431)
    ILibHTTPParser_TooManyHeaders = -3,  // maxHeaderCount passed (answer 431)
    ILibHTTPParser_BodyTooLarge = -4     // maxBodyBytes passed (answer 413)
};

// How the body of the current message ends.
enum ILibHTTPParser_Framing {
    ILibHTTPParser_NoBody = 0,
    ILibHTTPParser_Length = 1,
    ILibHTTPParser_Chunked = 2,
    ILibHTTPParser_UntilClose = 3 // answers only
};

ILibHTTPParser* ILibHTTPParser_Create(ILibHTTPParser_Kind aKind, const ILibHTTPParser_Limits* aLimits);
void ILibHTTPParser_Destroy(ILibHTTPParser* aParser);

// Answers only: the answer that comes next is to a HEAD request (no body).
void ILibHTTPParser_ExpectHeadAnswer(ILibHTTPParser* aParser, int aHead);

// Takes bytes; *aUsed tells how many were taken (the rest belongs to the next
// message, or waits until the caller has consumed body bytes when the body
// buffer holds more than aMaxBuffered; 0: no limit). Returns a code above.
int ILibHTTPParser_Feed(ILibHTTPParser* aParser, const char* aData, size_t aLength, size_t* aUsed,
                        size_t aMaxBuffered = 0);
// The peer closed: ends a close-delimited answer. Returns 1 when the message is
// now complete, 0 when it was cut short (or nothing had begun: see _Started).
int ILibHTTPParser_Eof(ILibHTTPParser* aParser);

// Non-zero once the head of the current message is complete.
int ILibHTTPParser_HeadReady(const ILibHTTPParser* aParser);
// The head (owned by the parser until ILibHTTPParser_TakeHead or _Next); null before.
packetheader* ILibHTTPParser_Head(const ILibHTTPParser* aParser);
// Hands the head over to the caller (the parser forgets it).
packetheader* ILibHTTPParser_TakeHead(ILibHTTPParser* aParser);
// Non-zero once the whole current message (head and body) has been read.
int ILibHTTPParser_Complete(const ILibHTTPParser* aParser);
// Non-zero when some byte of a message has been taken.
int ILibHTTPParser_Started(const ILibHTTPParser* aParser);
ILibHTTPParser_Framing ILibHTTPParser_GetFraming(const ILibHTTPParser* aParser);
// Declared Content-Length (when framed by length), else -1.
int64_t ILibHTTPParser_ContentLength(const ILibHTTPParser* aParser);

// Body bytes received and not yet consumed.
char* ILibHTTPParser_Body(ILibHTTPParser* aParser, size_t* aLength);
void ILibHTTPParser_Consume(ILibHTTPParser* aParser, size_t aCount);
// Total body bytes received for this message.
uint64_t ILibHTTPParser_BodyReceived(const ILibHTTPParser* aParser);

// Forgets the current message (and any unconsumed body) and waits for the next.
void ILibHTTPParser_Next(ILibHTTPParser* aParser);

#endif
