#ifndef ZOMEDIAPARSER_ZOJPEGMEDIAPARSER_H
#define ZOMEDIAPARSER_ZOJPEGMEDIAPARSER_H

#include "platform/zoMediaParser/zoMediaParser.h"

// JPEG: "wi" and "he" from the first SOF, reached by walking the markers by
// their lengths (APP segments such as an EXIF thumbnail are skipped whole); a
// bad length ends the walk without dimensions. Profile JPEG_TN up to
// 160x160, JPEG_SM up to 640x480, JPEG_MED up to 1024x768, else JPEG_LRG.
class ONDEX_API zoJPEGMediaParser : public zoMediaParser {
public:
    const char* GetName() const override { return "JPEG"; }
    bool Parse(zoMediaParserStream& aStream, zoMediaInfo& aInfo) override;
};

#endif
