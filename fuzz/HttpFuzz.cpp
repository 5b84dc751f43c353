// Feeds arbitrary bytes to the HTTP request and answer parsers, whole and a
// few bytes at a time, and checks that what they report stays consistent.
#include "platform/ILib/ILibHTTPParser.h"
#include "platform/zoLog/zoMemory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

static void sRun(ILibHTTPParser_Kind kind, const uint8_t* data, size_t size, size_t step, bool consume, bool head)
{
    ILibHTTPParser_Limits limits{2048, 32, 1 << 16};
    ILibHTTPParser* p = ILibHTTPParser_Create(kind, &limits);
    ILibHTTPParser_ExpectHeadAnswer(p, head);
    size_t pos = 0;
    int messages = 0;
    while (pos < size && messages < 64) {
        size_t n = size - pos;
        if (step != 0 && n > step)
            n = step;
        size_t used = 0;
        int r = ILibHTTPParser_Feed(p, reinterpret_cast<const char*>(data) + pos, n, &used, consume ? 0 : 4096);
        if (used > n)
            abort();
        pos += used;
        if (r != ILibHTTPParser_Ok)
            break;
        packetheader* h = ILibHTTPParser_Head(p);
        if (h != nullptr) {
            int length = 0;
            char* raw = ILibPacket_GetRaw(h, &length);
            if ((int)strlen(raw) != length)
                abort(); // a NUL inside a head that was accepted
            zoFree(raw);
            char* v = ILibGetHeaderLine(h, "content-length", -1);
            zoFree(v);
        }
        size_t buffered = 0;
        ILibHTTPParser_Body(p, &buffered);
        if (consume || buffered >= 4096)
            ILibHTTPParser_Consume(p, buffered);
        if (ILibHTTPParser_Complete(p)) {
            ++messages;
            ILibHTTPParser_Next(p);
            ILibHTTPParser_ExpectHeadAnswer(p, head);
        } else if (used == 0 && n > 0 && buffered < 4096) {
            abort(); // no progress although bytes were offered and room was left
        }
    }
    ILibHTTPParser_Eof(p);
    ILibHTTPParser_Destroy(p);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the way of feeding; the rest is the stream.
    uint8_t mode = data[0];
    ++data;
    --size;
    ILibHTTPParser_Kind kind = (mode & 1) ? ILibHTTPParser_Response : ILibHTTPParser_Request;
    size_t step = (mode >> 1) & 7; // 0: whole, else bytes per feed
    sRun(kind, data, size, step, (mode & 0x10) != 0, (mode & 0x20) != 0);
    return 0;
}
