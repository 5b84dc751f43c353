#ifndef ZOMEDIAPARSER_ZOMP4MEDIAPARSER_H
#define ZOMEDIAPARSER_ZOMP4MEDIAPARSER_H

#include "platform/zoMediaParser/zoMediaParser.h"

// ISO base media ("ftyp" first): "du" from mvhd, "ac" from the first audio
// sample entry, "br" the average bytes per second.
class ONDEX_API zoMP4MediaParser : public zoMediaParser {
public:
    const char* GetName() const override { return "MP4"; }
    bool Parse(zoMediaParserStream& aStream, zoMediaInfo& aInfo) override;
};

#endif
