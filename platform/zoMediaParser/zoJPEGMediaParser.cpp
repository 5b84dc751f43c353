/*
 * Recognises a JPEG by its first three bytes, then hops from marker to marker until a frame header
 * gives the size. A walk that ends early only loses the dimensions: Parse still returns true and
 * fills the common fields through SetCommon, without a profile.
 */
#include "platform/zoMediaParser/zoJPEGMediaParser.h"

#include "platform/zo/zoMediaInfo.h"
#include "platform/zoMediaParser/zoMediaParserStream.h"

namespace {

const int kMaxMarkers = 512;
const int kMaxFill = 32;

bool IsStartOfFrame(unsigned char aMarker)
{
    // 0xC4, 0xC8 and 0xCC lie inside the range but do not start a frame.
    return aMarker >= 0xC0 && aMarker <= 0xCF && aMarker != 0xC4 && aMarker != 0xC8 && aMarker != 0xCC;
}

} // namespace

bool zoJPEGMediaParser::Parse(zoMediaParserStream& aStream, zoMediaInfo& aInfo)
{
    unsigned char start[3];
    if (!aStream.ReadFully(0, start, sizeof start) || start[0] != 0xFF || start[1] != 0xD8 || start[2] != 0xFF)
        return false;
    uint64_t size = aStream.GetSize();
    uint64_t position = 2;
    uint32_t width = 0;
    uint32_t height = 0;
    for (int i = 0; i < kMaxMarkers; ++i) {
        unsigned char mark[2];
        if (!aStream.ReadFully(position, mark, sizeof mark) || mark[0] != 0xFF)
            break;
        int fill = 0;
        // position advances with the fill, so position + 1 stays the offset of the marker code. If
        // a read fails or the fill outlasts the limit, mark[1] is still 0xFF and the check below
        // ends the walk.
        while (mark[1] == 0xFF && fill++ < kMaxFill) { // fill bytes before the marker code
            ++position;
            if (!aStream.ReadFully(position + 1, mark + 1, 1))
                break;
        }
        unsigned char code = mark[1];
        if (code == 0xFF)
            break;
        if (code == 0x01 || code == 0xD8 || (code >= 0xD0 && code <= 0xD7)) {
            position += 2; // no length
            continue;
        }
        if (code == 0xD9 || code == 0xDA)
            break; // end of image or start of scan: no frame header before it
        unsigned char lengthBytes[2];
        if (!aStream.ReadFully(position + 2, lengthBytes, sizeof lengthBytes))
            break;
        uint64_t length = BE16(lengthBytes);
        // The length counts its own two bytes, hence the minimum of 2.
        if (length < 2 || position + 2 + length > size)
            break; // a bad length ends the walk
        if (IsStartOfFrame(code)) {
            unsigned char frame[5];
            // The payload opens with one byte of precision, then height before width.
            if (length >= 2 + sizeof frame && aStream.ReadFully(position + 4, frame, sizeof frame)) {
                height = BE16(frame + 1);
                width = BE16(frame + 3);
            }
            break;
        }
        // A marker at 2 with length 16 puts the next one at 20.
        position += 2 + length;
    }
    const char* profile = nullptr;
    if (width != 0 && height != 0) {
        // Both sides must fit: 480x640 is too high for JPEG_SM and becomes JPEG_MED.
        if (width <= 160 && height <= 160)
            profile = "JPEG_TN";
        else if (width <= 640 && height <= 480)
            profile = "JPEG_SM";
        else if (width <= 1024 && height <= 768)
            profile = "JPEG_MED";
        else
            profile = "JPEG_LRG";
    }
    SetCommon(aStream, aInfo, "image/jpeg", "item.imageItem.photo", profile);
    if (profile != nullptr) {
        aInfo.Set("wi", (uint64_t)width);
        aInfo.Set("he", (uint64_t)height);
    }
    return true;
}
