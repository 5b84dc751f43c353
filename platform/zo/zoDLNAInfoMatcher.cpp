/*
 * Looks up a file extension for a DLNA profile name in a fixed table, by whole name or by family
 * prefix.
 */
#include "platform/zo/zoDLNAInfoMatcher.h"

#include <cstring>
#include <strings.h>

namespace {

struct ProfileExtension {
    // The ending alone selects the comparison, so a name that also occurs without a suffix needs
    // two entries, as AAC_ADTS and AAC_ADTS_ have.
    const char* mProfile; // a whole name, or a family when it ends in "_"
    const char* mExtension;
};

// Whole names first, then families by prefix; the first match wins.
const ProfileExtension sProfiles[] = {
    {"MP3", "mp3"},
    {"MP3X", "mp3"},
    {"LPCM", "pcm"},
    {"LPCM_low", "pcm"},
    {"AC3", "ac3"},
    {"WMABASE", "wma"},
    {"WMAFULL", "wma"},
    {"WMAPRO", "wma"},
    {"WMALSL", "wma"},
    {"WMALSL_MULT5", "wma"},
    {"AMR_3GPP", "3gp"},
    {"AMR_WBplus", "3gp"},
    {"GIF_LRG", "gif"},
    {"MPEG1", "mpg"},
    {"DTS", "dts"},
    {"FLAC", "flac"},
    {"OGG", "ogg"},
    {"JPEG_", "jpg"},
    {"PNG_", "png"},
    {"AAC_ADTS", "aac"},
    {"AAC_ADTS_", "aac"},
    {"AAC_MULT5_ADTS", "aac"},
    {"HEAAC_L2_ADTS", "aac"},
    {"HEAAC_L2_ADTS_", "aac"},
    {"AAC_ISO", "m4a"},
    {"AAC_ISO_", "m4a"},
    {"AAC_LTP_ISO", "m4a"},
    {"AAC_LTP_", "m4a"},
    {"AAC_MULT5_ISO", "m4a"},
    {"HEAAC_", "m4a"},
    {"BSAC_", "m4a"},
    {"ATRAC3plus", "oma"},
    {"AVC_MP4_", "mp4"},
    {"MPEG4_P2_MP4_", "mp4"},
    {"MPEG4_H263_MP4_", "mp4"},
    {"AVC_3GPP_", "3gp"},
    {"MPEG4_P2_3GPP_", "3gp"},
    {"MPEG4_H263_3GPP_", "3gp"},
    {"AVC_TS_", "ts"},
    {"MPEG_TS_", "ts"},
    {"MPEG4_P2_TS_", "ts"},
    {"VC1_TS_", "ts"},
    {"MPEG_PS_", "mpg"},
    {"MPEG_ES_", "mpg"},
    {"AVC_MKV_", "mkv"},
    {"WMVMED_", "wmv"},
    {"WMVHIGH_", "wmv"},
    {"WMVHM_", "wmv"},
    {"WMVSPLL_", "wmv"},
    {"WMVSPML_", "wmv"},
    {"VC1_ASF_", "wmv"},
    {"MPEG4_P2_ASF_", "asf"},
    {"DIVX", "avi"},
};

} // namespace

zoCString zoDLNAInfoMatcher::GetExtensionFromProfile(const char* aProfile)
{
    if (aProfile == nullptr || aProfile[0] == '\0')
        return zoCString();
    // Walks the table in order and stops at the first hit. "MP3X" is not taken by the entry MP3,
    // since whole names must match to their end.
    for (const ProfileExtension& entry : sProfiles) {
        size_t length = strlen(entry.mProfile);
        bool family = entry.mProfile[length - 1] == '_';
        // For a family only its own length is compared: "JPEG_SM" agrees with "JPEG_" in 5
        // characters and gives "jpg". A profile shorter than the prefix fails at its terminator.
        if (family ? strncasecmp(aProfile, entry.mProfile, length) == 0
                   : strcasecmp(aProfile, entry.mProfile) == 0)
            return zoCString(entry.mExtension);
    }
    return zoCString();
}
