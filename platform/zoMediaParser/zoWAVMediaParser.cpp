#include "platform/zoMediaParser/zoWAVMediaParser.h"

#include "platform/zo/zoMediaInfo.h"
#include "platform/zoMediaParser/zoMediaParserStream.h"

#include <cstring>

namespace {
const int kMaxChunks = 64;
} // namespace

bool zoWAVMediaParser::Parse(zoMediaParserStream& aStream, zoMediaInfo& aInfo)
{
    unsigned char header[12];
    if (!aStream.ReadFully(0, header, sizeof header) || memcmp(header, "RIFF", 4) != 0 ||
        memcmp(header + 8, "WAVE", 4) != 0)
        return false;
    uint64_t size = aStream.GetSize();
    uint64_t position = 12;
    uint32_t channels = 0;
    uint32_t byteRate = 0;
    uint64_t dataSize = 0;
    bool haveData = false;
    for (int i = 0; i < kMaxChunks && position + 8 <= size; ++i) {
        unsigned char chunk[8];
        if (!aStream.ReadFully(position, chunk, sizeof chunk))
            break;
        uint64_t length = LE32(chunk + 4);
        uint64_t body = position + 8;
        if (memcmp(chunk, "data", 4) == 0) {
            // A data chunk longer than the file counts what is there.
            dataSize = length <= size - body ? length : size - body;
            haveData = true;
            break;
        }
        if (length > size - body)
            break; // a damaged chunk: keep what was found
        if (memcmp(chunk, "fmt ", 4) == 0 && length >= 16) {
            unsigned char format[16];
            if (!aStream.ReadFully(body, format, sizeof format))
                break;
            channels = LE16(format + 2);
            byteRate = LE32(format + 8);
        }
        position = body + length + (length & 1);
    }
    SetCommon(aStream, aInfo, "audio/wav", "item.audioItem.musicTrack", nullptr);
    if (channels != 0)
        aInfo.Set("ac", (uint64_t)channels);
    if (byteRate != 0) {
        aInfo.Set("br", (uint64_t)byteRate);
        if (haveData)
            aInfo.Set("du", RoundedQuotient(dataSize, byteRate));
    }
    return true;
}
