#ifndef ZOMEDIAPARSER_ZOMP3MEDIAPARSER_H
#define ZOMEDIAPARSER_ZOMP3MEDIAPARSER_H

#include "platform/zoMediaParser/zoMediaParser.h"

// MPEG audio layer III after an optional ID3v2 tag: "du", "br" (bytes per
// second) and "ac" from the first frame and its Xing, Info or VBRI header.
class ONDEX_API zoMP3MediaParser : public zoMediaParser {
public:
    const char* GetName() const override { return "MP3"; }
    bool Parse(zoMediaParserStream& aStream, zoMediaInfo& aInfo) override;
};

#endif
