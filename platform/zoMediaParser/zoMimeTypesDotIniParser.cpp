/*
 * Translates between MIME types and file extensions by scanning one constant table from the top,
 * so the first matching row wins in both directions. The object holds no state, and unknown or
 * null input gives an empty string.
 */
#include "platform/zoMediaParser/zoMimeTypesDotIniParser.h"

#include <cstring>
#include <strings.h>

namespace {

struct MimeEntry {
    const char* mMimeType;
    const char* mExtension; // the first entry of a type gives its extension
};

// Row order decides the type for an extension listed more than once: "wav" gives audio/wav, "ts"
// gives video/mp2t and "avi" gives video/x-msvideo. Put a new alias below the preferred type.
const MimeEntry kTable[] = {
    {"audio/mpeg", "mp3"},
    {"audio/mp3", "mp3"},
    {"audio/wav", "wav"},
    {"audio/x-wav", "wav"},
    {"audio/wave", "wav"},
    {"audio/l16", "pcm"},
    {"audio/mp4", "m4a"},
    {"audio/x-m4a", "m4a"},
    {"audio/aac", "aac"},
    {"audio/x-aac", "aac"},
    {"audio/vnd.dlna.adts", "adts"},
    {"audio/x-ms-wma", "wma"},
    {"audio/ogg", "ogg"},
    {"audio/flac", "flac"},
    {"audio/x-flac", "flac"},
    {"audio/ac3", "ac3"},
    {"audio/x-aiff", "aif"},
    {"image/jpeg", "jpg"},
    {"image/png", "png"},
    {"image/gif", "gif"},
    {"image/bmp", "bmp"},
    {"image/x-ms-bmp", "bmp"},
    {"image/tiff", "tif"},
    {"image/webp", "webp"},
    {"video/mp4", "mp4"},
    {"video/x-m4v", "m4v"},
    {"video/mpeg", "mpg"},
    {"video/mp2t", "ts"},
    {"video/vnd.dlna.mpeg-tts", "ts"},
    {"video/quicktime", "mov"},
    {"video/x-msvideo", "avi"},
    {"video/avi", "avi"},
    {"video/x-ms-wmv", "wmv"},
    {"video/x-ms-asf", "asf"},
    {"video/x-matroska", "mkv"},
    {"video/webm", "webm"},
    {"video/3gpp", "3gp"},
    {"video/x-flv", "flv"},
    {"application/vnd.pwg-xhtml-print+xml", "xhtml"},
    {"application/xhtml+xml", "xhtml"},
};

} // namespace

zoMimeTypesDotIniParser::zoMimeTypesDotIniParser()
{
}

zoMimeTypesDotIniParser::~zoMimeTypesDotIniParser()
{
}

zoCString zoMimeTypesDotIniParser::MimeTypeToFileExtension(const char* aMimeType) const
{
    if (aMimeType == nullptr)
        return zoCString();
    while (*aMimeType == ' ' || *aMimeType == '\t')
        ++aMimeType;
    // Without a semicolon this is the whole text. " Audio/L16 ;rate=44100" is reduced to the nine
    // characters of "Audio/L16" and gives "pcm".
    size_t length = strcspn(aMimeType, ";");
    while (length > 0 && (aMimeType[length - 1] == ' ' || aMimeType[length - 1] == '\t'))
        --length;
    for (const MimeEntry& entry : kTable)
        if (strlen(entry.mMimeType) == length && strncasecmp(entry.mMimeType, aMimeType, length) == 0)
            return zoCString(entry.mExtension);
    return zoCString();
}

zoCString zoMimeTypesDotIniParser::FileExtensionToMimeType(const char* aExtension) const
{
    if (aExtension == nullptr)
        return zoCString();
    // Only one leading dot is dropped, so ".JPG" and "jpg" both give image/jpeg. A full file name
    // is not searched for its extension.
    if (*aExtension == '.')
        ++aExtension;
    for (const MimeEntry& entry : kTable)
        if (strcasecmp(entry.mExtension, aExtension) == 0)
            return zoCString(entry.mMimeType);
    return zoCString();
}
