#ifndef ZO_ZODLNAINFOMATCHER_H
#define ZO_ZODLNAINFOMATCHER_H

#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

// What a DLNA media-format profile (DLNA.ORG_PN) tells about its files.
class zoDLNAInfoMatcher {
public:
    // The usual file extension (lower case, no dot) of files of a profile:
    // "mp3" for MP3, "jpg" for JPEG_*, "png" for PNG_*, "mp4" for AVC_MP4_*
    // and so on; "" for an unknown or null profile. Case is ignored.
    static zoCString GetExtensionFromProfile(const char* aProfile);
};

#endif
