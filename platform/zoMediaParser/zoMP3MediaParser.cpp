/*
 * Finds the first layer III frame and derives duration and byte rate from it. Parse steps over a
 * leading ID3v2 tag, lets ReadHeader test candidate offsets, then looks for a frame count stored
 * inside that first frame. With a count, the duration comes from the number of samples and the
 * rate is an average; without one, both follow from the first frame's bitrate.
 */
#include "platform/zoMediaParser/zoMP3MediaParser.h"

#include "platform/zo/zoMediaInfo.h"
#include "platform/zoMediaParser/zoMediaParserStream.h"

#include <cstring>

namespace {

const uint32_t kSearchWindow = 64 * 1024; // bytes searched for the first frame after a tag
const uint32_t kChunk = 4096;

struct Frame {
    int version;      // 1, 2 or 25 (MPEG 2.5)
    uint32_t bitrate; // bits per second
    uint32_t sampleRate;
    uint32_t samples; // per frame
    uint32_t length;  // bytes
    int channels;
};

// A layer III frame header.
bool ReadHeader(const unsigned char* h, Frame* aFrame)
{
    static const uint16_t kRatesV1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const uint16_t kRatesV2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const uint32_t kSampleRates[3] = {44100, 48000, 32000};
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return false;
    int versionBits = (h[1] >> 3) & 3;
    int layerBits = (h[1] >> 1) & 3;
    int rateIndex = h[2] >> 4;
    int sampleIndex = (h[2] >> 2) & 3;
    // Rate index 0 (free format) names no bitrate and 15 is invalid. Refusing both keeps bitrate
    // nonzero, which Parse needs when it divides by it.
    if (versionBits == 1 || layerBits != 1 || rateIndex == 0 || rateIndex == 15 || sampleIndex == 3)
        return false;
    aFrame->version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    aFrame->bitrate = (uint32_t)(aFrame->version == 1 ? kRatesV1[rateIndex] : kRatesV2[rateIndex]) * 1000;
    // MPEG-2 halves and MPEG-2.5 quarters the base rate: 44100 becomes 22050 or 11025.
    aFrame->sampleRate = kSampleRates[sampleIndex] / (aFrame->version == 1 ? 1 : aFrame->version == 2 ? 2 : 4);
    aFrame->samples = aFrame->version == 1 ? 1152 : 576;
    // The last term is the padding bit. MPEG-1 at 128000 bit/s and 44100 Hz gives 144 * 128000 /
    // 44100 = 417 bytes, or 418 when padded.
    aFrame->length = aFrame->samples / 8 * aFrame->bitrate / aFrame->sampleRate + ((h[2] >> 1) & 1);
    aFrame->channels = (h[3] >> 6) == 3 ? 1 : 2;
    return aFrame->length >= 4;
}

} // namespace

bool zoMP3MediaParser::Parse(zoMediaParserStream& aStream, zoMediaInfo& aInfo)
{
    uint64_t size = aStream.GetSize();
    unsigned char tag[10];
    if (!aStream.ReadFully(0, tag, sizeof tag))
        return false;
    uint64_t start = 0;
    bool tagged = false;
    // The tag size has seven bits per byte, so a set high bit in any of the four means this is not
    // a tag header.
    if (memcmp(tag, "ID3", 3) == 0 && tag[3] != 0xFF && tag[4] != 0xFF && (tag[6] | tag[7] | tag[8] | tag[9]) < 0x80) {
        // Size bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so the search starts at 267, or at 277
        // when the flag announces a 10-byte footer.
        uint64_t tagSize = (uint64_t)tag[6] << 21 | (uint64_t)tag[7] << 14 | (uint64_t)tag[8] << 7 | tag[9];
        start = 10 + tagSize + ((tag[5] & 0x10) != 0 ? 10 : 0);
        tagged = true;
        if (start >= size)
            return false;
    }
    // The first frame: at the start, or within the window after a tag.
    Frame frame;
    uint64_t frameAt = 0;
    bool found = false;
    // Without a tag only offsets 0 to 3 are tried.
    uint32_t window = tagged ? kSearchWindow : 4;
    // The three extra bytes let a header that straddles the end of a chunk be tested whole. The
    // scan still stops at kChunk, so no offset is tested twice.
    unsigned char buffer[kChunk + 3];
    for (uint64_t at = start; !found && at < start + window && at + 4 <= size; at += kChunk) {
        int32_t n = aStream.ReadAt(at, buffer, sizeof buffer);
        if (n < 4)
            break;
        for (int32_t i = 0; i + 4 <= n && i < (int32_t)kChunk && at + (uint64_t)i < start + window; ++i)
            if (ReadHeader(buffer + i, &frame)) {
                frameAt = at + (uint64_t)i;
                found = true;
                break;
            }
    }
    if (!found)
        return false;
    // Without a tag a second frame must follow the first where the file goes on.
    if (!tagged && frameAt + frame.length + 4 <= size) {
        unsigned char next[4];
        Frame second;
        // The second header only has to be valid; its bitrate may differ from the first, as in
        // variable-bitrate files.
        if (!aStream.ReadFully(frameAt + frame.length, next, sizeof next) || !ReadHeader(next, &second))
            return false;
    }
    // Xing or Info (after the side information) or VBRI (at 32): the frame count.
    uint64_t frames = 0;
    unsigned char vbr[40];
    // The side information depends on version and channels: for MPEG-1 stereo the Xing text sits 4
    // + 32 = 36 bytes into the frame.
    uint32_t sideInfo = frame.version == 1 ? (frame.channels == 1 ? 17 : 32) : (frame.channels == 1 ? 9 : 17);
    int32_t n = aStream.ReadAt(frameAt + 4 + sideInfo, vbr, 12);
    // Bit 0 of the flags says that the frame count is present.
    if (n == 12 && (memcmp(vbr, "Xing", 4) == 0 || memcmp(vbr, "Info", 4) == 0) && (BE32(vbr + 4) & 1) != 0)
        frames = BE32(vbr + 8);
    if (frames == 0 && aStream.ReadAt(frameAt + 4 + 32, vbr, 18) == 18 && memcmp(vbr, "VBRI", 4) == 0)
        frames = BE32(vbr + 14);
    uint64_t audioBytes = size - frameAt;
    unsigned char trailer[3];
    // An ID3v1 tag fills the last 128 bytes and is not audio.
    if (size >= frameAt + 128 && aStream.ReadFully(size - 128, trailer, 3) && memcmp(trailer, "TAG", 3) == 0)
        audioBytes -= 128;

    // MPEG-1 is MP3, MPEG-2 MP3X; MPEG-2.5 rates have no profile.
    SetCommon(aStream, aInfo, "audio/mpeg", "item.audioItem.musicTrack",
              frame.version == 1 ? "MP3" : frame.version == 2 ? "MP3X" : nullptr);
    aInfo.Set("ac", (uint64_t)frame.channels);
    // 1000 frames of 1152 samples at 44100 Hz give 26122 ms, stored as 26 seconds. Without a
    // count, 160000 bytes at 128000 bit/s give 10000 ms.
    uint64_t milliseconds = frames != 0 ? frames * frame.samples * 1000 / frame.sampleRate
                                        : audioBytes * 8000 / frame.bitrate;
    aInfo.Set("du", RoundedQuotient(milliseconds, 1000));
    if (frames != 0 && milliseconds != 0)
        aInfo.Set("br", audioBytes * 1000 / milliseconds);
    else
        aInfo.Set("br", (uint64_t)frame.bitrate / 8);
    return true;
}
