/*
 * Recognises an MP4 by its leading "ftyp" box and collects timescale, duration and channel count
 * from the nested boxes. Parse takes the audio or video type from the major brand alone, then Walk
 * descends through the container boxes and records its results in one Found shared by all levels.
 * Boxes of no interest cost only a header read, so a "moov" behind a large media box is still
 * reached cheaply. Missing values leave their fields unset but do not make Parse fail.
 */
#include "platform/zoMediaParser/zoMP4MediaParser.h"

#include "platform/zo/zoMediaInfo.h"
#include "platform/zoMediaParser/zoMediaParserStream.h"

#include <cstring>

namespace {

const int kMaxBoxes = 256; // per level
const int kMaxDepth = 6;

uint32_t BE32Of(const unsigned char* aBytes)
{
    // Walk is a free function and cannot use the protected BE32 of zoMediaParser.
    return (uint32_t)aBytes[0] << 24 | (uint32_t)aBytes[1] << 16 | (uint32_t)aBytes[2] << 8 | aBytes[3];
}

struct Found {
    uint64_t timescale = 0;
    uint64_t duration = 0;
    uint32_t channels = 0;
    // Counted across all levels, unlike the loop index in Walk, so nesting cannot multiply the
    // per-level limit.
    int boxes = 0;
};

bool IsContainer(const unsigned char* aType)
{
    static const char* const kContainers[] = {"moov", "trak", "mdia", "minf", "stbl"};
    for (const char* container : kContainers)
        if (memcmp(aType, container, 4) == 0)
            return true;
    return false;
}

bool IsAudioEntry(const unsigned char* aType)
{
    static const char* const kAudio[] = {"mp4a", "ac-3", "ec-3", "alac", "Opus", "fLaC"};
    for (const char* audio : kAudio)
        if (memcmp(aType, audio, 4) == 0)
            return true;
    return false;
}

// Walks the boxes in [aBegin, aEnd); every size is checked against its parent.
void Walk(zoMediaParserStream& aStream, uint64_t aBegin, uint64_t aEnd, int aDepth, Found& aFound)
{
    uint64_t position = aBegin;
    for (int i = 0; i < kMaxBoxes && position + 8 <= aEnd && aFound.boxes < 4 * kMaxBoxes; ++i, ++aFound.boxes) {
        unsigned char box[16];
        if (!aStream.ReadFully(position, box, 8))
            return;
        uint64_t size = BE32Of(box);
        uint64_t header = 8;
        // Size 1 means that a 64-bit size follows the type, which makes the header 16 bytes long.
        if (size == 1) {
            if (position + 16 > aEnd || !aStream.ReadFully(position + 8, box + 8, 8))
                return;
            size = (uint64_t)BE32Of(box + 8) << 32 | BE32Of(box + 12);
            header = 16;
        } else if (size == 0) {
            size = aEnd - position; // to the end of the parent
        }
        // A size of at least the header guarantees progress. Comparing with aEnd - position, not
        // position + size, keeps a huge 64-bit size from wrapping past the check.
        if (size < header || size > aEnd - position)
            return; // a damaged box ends this level
        const unsigned char* type = box + 4;
        uint64_t body = position + header;
        // A container at the depth limit matches no other branch and is skipped by its size.
        if (IsContainer(type) && aDepth < kMaxDepth) {
            Walk(aStream, body, position + size, aDepth + 1, aFound);
        } else if (memcmp(type, "mvhd", 4) == 0 && aFound.timescale == 0) {
            unsigned char mvhd[32];
            // Version 0 has 32-bit times, which puts the timescale at 12; version 1 has 64-bit
            // times, which moves it to 20 and widens the duration to eight bytes.
            if (size - header >= 20 && aStream.ReadFully(body, mvhd, 20) && mvhd[0] == 0) {
                aFound.timescale = BE32Of(mvhd + 12);
                aFound.duration = BE32Of(mvhd + 16);
            } else if (size - header >= 32 && aStream.ReadFully(body, mvhd, 32) && mvhd[0] == 1) {
                aFound.timescale = BE32Of(mvhd + 20);
                aFound.duration = (uint64_t)BE32Of(mvhd + 24) << 32 | BE32Of(mvhd + 28);
            }
        } else if (memcmp(type, "stsd", 4) == 0 && aFound.channels == 0) {
            // Version and flags, entry count, then the first sample entry.
            unsigned char entry[34];
            if (size - header >= 8 + sizeof entry && aStream.ReadFully(body + 8, entry, sizeof entry) &&
                IsAudioEntry(entry + 4) && BE32Of(entry) >= sizeof entry && BE32Of(entry) <= size - header - 8)
                aFound.channels = (uint32_t)entry[24] << 8 | entry[25];
        }
        position += size;
    }
}

} // namespace

bool zoMP4MediaParser::Parse(zoMediaParserStream& aStream, zoMediaInfo& aInfo)
{
    unsigned char head[12];
    // A box of at least 12 bytes is needed for the brand at offset 8 to belong to it.
    if (!aStream.ReadFully(0, head, sizeof head) || memcmp(head + 4, "ftyp", 4) != 0 || BE32(head) < 12)
        return false;
    bool audio = memcmp(head + 8, "M4A ", 4) == 0 || memcmp(head + 8, "M4B ", 4) == 0;
    Found found;
    Walk(aStream, 0, aStream.GetSize(), 0, found);
    SetCommon(aStream, aInfo, audio ? "audio/mp4" : "video/mp4", audio ? "item.audioItem.musicTrack" : "item.videoItem",
              nullptr);
    if (found.timescale != 0 && found.duration != 0) {
        // Whole seconds and remainder are converted apart, so the fraction survives: 90300 units
        // at 600 per second give 150000 + 500 ms, and "du" rounds to 151.
        uint64_t milliseconds =
            found.duration / found.timescale * 1000 + found.duration % found.timescale * 1000 / found.timescale;
        aInfo.Set("du", RoundedQuotient(milliseconds, 1000));
        if (milliseconds != 0)
            aInfo.Set("br", aStream.GetSize() * 1000 / milliseconds);
    }
    if (found.channels != 0)
        aInfo.Set("ac", (uint64_t)found.channels);
    return true;
}
