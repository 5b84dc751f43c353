#ifndef ZOMEDIAPARSER_ZOPNGMEDIAPARSER_H
#define ZOMEDIAPARSER_ZOPNGMEDIAPARSER_H

#include "platform/zoMediaParser/zoMediaParser.h"

// PNG: "wi" and "he" from IHDR; profile PNG_TN up to 160x160, else PNG_LRG.
class ONDEX_API zoPNGMediaParser : public zoMediaParser {
public:
    const char* GetName() const override { return "PNG"; }
    bool Parse(zoMediaParserStream& aStream, zoMediaInfo& aInfo) override;
};

#endif
