#ifndef ZOMEDIAPARSER_ZOXHTMLMEDIAPARSER_H
#define ZOMEDIAPARSER_ZOXHTMLMEDIAPARSER_H

#include "platform/zoMediaParser/zoMediaParser.h"

// XHTML-print documents, known by their ".xhtml" extension: "mt"
// "application/vnd.pwg-xhtml-print+xml", no profile.
class ONDEX_API zoXHTMLMediaParser : public zoMediaParser {
public:
    const char* GetName() const override { return "XHTML"; }
    bool Parse(zoMediaParserStream& aStream, zoMediaInfo& aInfo) override;
};

#endif
