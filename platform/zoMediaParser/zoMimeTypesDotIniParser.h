#ifndef ZOMEDIAPARSER_ZOMIMETYPESDOTINIPARSER_H
#define ZOMEDIAPARSER_ZOMIMETYPESDOTINIPARSER_H

#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

// The table of common audio, image and video MIME types and their usual file
// extensions (built in).
class ONDEX_API zoMimeTypesDotIniParser {
public:
    zoMimeTypesDotIniParser();
    ~zoMimeTypesDotIniParser();

    // The usual extension (lower case, no dot) of aMimeType; parameters
    // (";...") and case are ignored. Empty when the type is unknown.
    zoCString MimeTypeToFileExtension(const char* aMimeType) const;
    // The MIME type of an extension (with or without the dot, any case);
    // empty when unknown.
    zoCString FileExtensionToMimeType(const char* aExtension) const;
};

#endif
