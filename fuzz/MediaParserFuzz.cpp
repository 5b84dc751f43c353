// Runs the standard media parsers over arbitrary bytes. The first byte picks
// the file name's extension (the XHTML-print parser and "fe" go by it); the
// rest is the content. Every result must stay within what the content holds.
#include "platform/zo/zoMediaInfo.h"
#include "platform/zoMediaParser/zoMediaParserManager.h"
#include "platform/zoMediaParser/zoMediaParserStream.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static const char* const kNames[] = {"a.jpg", "a.png", "a.wav", "a.mp3", "a.mp4", "a.xhtml", "a.gif", "a"};
    static zoMediaParserManager* manager = [] {
        zoMediaParserManager* m = new zoMediaParserManager;
        m->AddStandardParsers(0);
        return m;
    }();
    if (aSize == 0)
        return 0;
    const char* name = kNames[aData[0] % (sizeof kNames / sizeof kNames[0])];
    zoMemoryMediaParserStream stream(aData + 1, aSize - 1, name);
    zoMediaInfo* info = manager->Parse(&stream);
    if (stream.GetBytesRead() > (uint32_t)zoMediaParserStream::kDefaultReadBudget)
        abort();
    if (info != nullptr) {
        if (info->GetUInt64("fs", 0) != aSize - 1 || !info->Has("mt") || !info->Has("cn") || !info->Has("dl"))
            abort();
        if (info->Has("wi") != info->Has("he"))
            abort();
        delete info;
    }
    return 0;
}
