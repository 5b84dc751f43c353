#ifndef ZOMEDIAPARSER_ZOMEDIAPARSERMANAGER_H
#define ZOMEDIAPARSER_ZOMEDIAPARSERMANAGER_H

#include "platform/zoLog/zoExport.h"
#include "platform/zoMediaParser/zoMimeTypesDotIniParser.h"

#include <vector>

class zoMediaInfo;
class zoMediaParser;
class zoMediaParserStream;

// The media parsers and the MIME-types table. Parsers are tried in the order
// they were added; the first that recognises the content fills the media
// information.
class ONDEX_API zoMediaParserManager {
public:
    // aPropertyList is reserved (none).
    explicit zoMediaParserManager(void* aPropertyList = nullptr);
    virtual ~zoMediaParserManager();
    zoMediaParserManager(const zoMediaParserManager&) = delete;
    zoMediaParserManager& operator=(const zoMediaParserManager&) = delete;

    // A new media information (the caller deletes it) from the first parser
    // that recognises the stream's content; null when none does or the stream
    // is not open.
    virtual zoMediaInfo* Parse(zoMediaParserStream* aStream);
    // True when a caller's media information names what a parser would (a
    // MIME type and a class). It changes nothing.
    virtual bool IsComplete(const zoMediaInfo* aInfo) const;

    // Takes the parser.
    void AddParser(zoMediaParser* aParser);
    // Adds the parsers of WAV, MP3, JPEG, PNG, MP4 and XHTML-print files (the
    // content-recognising ones first). aFlags is reserved (0). The count added.
    int AddStandardParsers(int aFlags);
    unsigned GetParserCount() const { return (unsigned)mParsers.size(); }

    zoMimeTypesDotIniParser* GetMimeTypesDotIniParser() { return &mMimeTypes; }

private:
    std::vector<zoMediaParser*> mParsers;
    zoMimeTypesDotIniParser mMimeTypes;
};

#endif
