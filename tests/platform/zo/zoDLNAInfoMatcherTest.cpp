/*
 * Checks the lookup from a DLNA profile name to a file extension against a table, where an empty
 * expected text stands for a profile without a known extension.
 */
#include "platform/zo/zoDLNAInfoMatcher.h"

#include <gtest/gtest.h>

namespace {

TEST(zoDLNAInfoMatcher, ExtensionFromProfile)
{
    // Names compare without case, and not by prefix alone: MP3X is known, while MP3Y and a bare
    // JPEG give nothing.
    struct {
        const char* profile;
        const char* extension;
    } cases[] = {
        {"MP3", "mp3"},
        {"mp3", "mp3"},
        {"MP3X", "mp3"},
        {"JPEG_SM", "jpg"},
        {"JPEG_LRG_ICO", "jpg"},
        {"PNG_TN", "png"},
        {"AVC_MP4_MP_SD_AAC_MULT5", "mp4"},
        {"MPEG4_P2_MP4_SP_AAC", "mp4"},
        {"AVC_TS_HD_50_AC3", "ts"},
        {"MPEG_PS_PAL", "mpg"},
        {"WMABASE", "wma"},
        {"WMVMED_BASE", "wmv"},
        {"AAC_ISO_320", "m4a"},
        {"AAC_ADTS", "aac"},
        {"LPCM", "pcm"},
        {"MP3Y", ""},
        {"JPEG", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.extension, zoDLNAInfoMatcher::GetExtensionFromProfile(c.profile).c_str()) << c.profile;
    // Null is accepted and answers like an unknown profile.
    EXPECT_STREQ("", zoDLNAInfoMatcher::GetExtensionFromProfile(nullptr).c_str());
}

} // namespace
