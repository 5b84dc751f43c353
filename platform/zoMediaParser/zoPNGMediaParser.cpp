#include "platform/zoMediaParser/zoPNGMediaParser.h"

#include "platform/zo/zoMediaInfo.h"
#include "platform/zoMediaParser/zoMediaParserStream.h"

#include <cstring>

bool zoPNGMediaParser::Parse(zoMediaParserStream& aStream, zoMediaInfo& aInfo)
{
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    unsigned char header[24];
    int32_t n = aStream.ReadAt(0, header, sizeof header);
    if (n < 8 || memcmp(header, kSignature, 8) != 0)
        return false;
    uint32_t width = 0;
    uint32_t height = 0;
    if (n == (int32_t)sizeof header && BE32(header + 8) == 13 && memcmp(header + 12, "IHDR", 4) == 0) {
        width = BE32(header + 16);
        height = BE32(header + 20);
        if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
            width = height = 0; // not a PNG size
    }
    const char* profile = nullptr;
    if (width != 0 && height != 0)
        profile = width <= 160 && height <= 160 ? "PNG_TN" : "PNG_LRG";
    SetCommon(aStream, aInfo, "image/png", "item.imageItem.photo", profile);
    if (profile != nullptr) {
        aInfo.Set("wi", (uint64_t)width);
        aInfo.Set("he", (uint64_t)height);
    }
    return true;
}
