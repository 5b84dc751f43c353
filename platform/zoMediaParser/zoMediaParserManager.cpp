/*
 * Holds an ordered list of parsers and offers a stream to each until one accepts it. The stream's
 * read budget is shared by these attempts, so what an early parser reads is no longer available to
 * later ones.
 */
#include "platform/zoMediaParser/zoMediaParserManager.h"

#include "platform/zo/zoMediaInfo.h"
#include "platform/zoMediaParser/zoJPEGMediaParser.h"
#include "platform/zoMediaParser/zoMP3MediaParser.h"
#include "platform/zoMediaParser/zoMP4MediaParser.h"
#include "platform/zoMediaParser/zoMediaParserStream.h"
#include "platform/zoMediaParser/zoPNGMediaParser.h"
#include "platform/zoMediaParser/zoWAVMediaParser.h"
#include "platform/zoMediaParser/zoXHTMLMediaParser.h"

zoMediaParserManager::zoMediaParserManager(void*)
{
}

zoMediaParserManager::~zoMediaParserManager()
{
    // The list owns its parsers, so one added twice would be deleted twice.
    for (zoMediaParser* parser : mParsers)
        delete parser;
}

zoMediaInfo* zoMediaParserManager::Parse(zoMediaParserStream* aStream)
{
    if (aStream == nullptr || !aStream->IsOpen())
        return nullptr;
    for (zoMediaParser* parser : mParsers) {
        // Each attempt gets a fresh object, so nothing set by a parser that then refuses can reach
        // the result.
        zoMediaInfo* info = new zoMediaInfo;
        if (parser->Parse(*aStream, *info))
            return info;
        delete info;
    }
    return nullptr;
}

bool zoMediaParserManager::IsComplete(const zoMediaInfo* aInfo) const
{
    return aInfo != nullptr && aInfo->Has("mt") && aInfo->Has("cn");
}

void zoMediaParserManager::AddParser(zoMediaParser* aParser)
{
    if (aParser != nullptr)
        mParsers.push_back(aParser);
}

int zoMediaParserManager::AddStandardParsers(int)
{
    size_t before = mParsers.size();
    AddParser(new zoWAVMediaParser);
    AddParser(new zoMP3MediaParser);
    AddParser(new zoJPEGMediaParser);
    AddParser(new zoPNGMediaParser);
    AddParser(new zoMP4MediaParser);
    AddParser(new zoXHTMLMediaParser);
    // The difference leaves out parsers added earlier. A second call appends a second set.
    return (int)(mParsers.size() - before);
}
