#ifndef ZOMEDIAPARSER_ZOMEDIAPARSER_H
#define ZOMEDIAPARSER_ZOMEDIAPARSER_H

#include "platform/zoLog/zoExport.h"

#include <cstdint>

class zoMediaInfo;
class zoMediaParserStream;

// One kind of media recognised by its content. Parse reads headers only,
// checks every length against the stream, and fills the media information
// ("mt", "cn", "dl", "fs", "fe", the file path, and what the headers give
// cheaply) only when it recognises the content.
class ONDEX_API zoMediaParser {
public:
    virtual ~zoMediaParser();
    virtual const char* GetName() const = 0;
    // True when the content is of this parser's kind.
    virtual bool Parse(zoMediaParserStream& aStream, zoMediaInfo& aInfo) = 0;

protected:
    static uint16_t BE16(const unsigned char* aBytes) { return (uint16_t)(aBytes[0] << 8 | aBytes[1]); }
    static uint32_t BE32(const unsigned char* aBytes)
    {
        return (uint32_t)aBytes[0] << 24 | (uint32_t)aBytes[1] << 16 | (uint32_t)aBytes[2] << 8 | aBytes[3];
    }
    static uint64_t BE64(const unsigned char* aBytes) { return (uint64_t)BE32(aBytes) << 32 | BE32(aBytes + 4); }
    static uint16_t LE16(const unsigned char* aBytes) { return (uint16_t)(aBytes[1] << 8 | aBytes[0]); }
    static uint32_t LE32(const unsigned char* aBytes)
    {
        return (uint32_t)aBytes[3] << 24 | (uint32_t)aBytes[2] << 16 | (uint32_t)aBytes[1] << 8 | aBytes[0];
    }
    // a / b rounded to the nearest whole number (0 when b is 0).
    static uint64_t RoundedQuotient(uint64_t a, uint64_t b) { return b == 0 ? 0 : (a + b / 2) / b; }

    // "mt", "cn" (class below "object."), "dl" ("DLNA.ORG_PN=<profile>", empty
    // without a profile), "fs", "fe" (the lower-case extension of the path)
    // and the file path.
    static void SetCommon(zoMediaParserStream& aStream, zoMediaInfo& aInfo, const char* aMimeType, const char* aClass,
                          const char* aProfile);
};

#endif
