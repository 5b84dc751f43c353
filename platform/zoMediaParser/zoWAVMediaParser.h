#ifndef ZOMEDIAPARSER_ZOWAVMEDIAPARSER_H
#define ZOMEDIAPARSER_ZOWAVMEDIAPARSER_H

#include "platform/zoMediaParser/zoMediaParser.h"

// RIFF/WAVE: "du", "br" (bytes per second) and "ac" from the fmt and data chunks.
class ONDEX_API zoWAVMediaParser : public zoMediaParser {
public:
    const char* GetName() const override { return "WAV"; }
    bool Parse(zoMediaParserStream& aStream, zoMediaInfo& aInfo) override;
};

#endif
