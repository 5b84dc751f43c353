/*
 * Fills the fields that the parsers share, from the stream's path and size and the type strings
 * each parser passes in. Parsers call SetCommon once they have accepted the content.
 */
#include "platform/zoMediaParser/zoMediaParser.h"

#include "platform/zo/zoMediaInfo.h"
#include "platform/zoMediaParser/zoMediaParserStream.h"

#include <cctype>

zoMediaParser::~zoMediaParser()
{
}

void zoMediaParser::SetCommon(zoMediaParserStream& aStream, zoMediaInfo& aInfo, const char* aMimeType,
                              const char* aClass, const char* aProfile)
{
    aInfo.Set("mt", aMimeType);
    aInfo.Set("cn", aClass);
    zoCString profile;
    if (aProfile != nullptr && *aProfile != 0)
        profile.Format("DLNA.ORG_PN=%s", aProfile);
    aInfo.Set("dl", profile.c_str());
    aInfo.Set("fs", (uint64_t)aStream.GetSize());
    zoCString path = aStream.GetPath();
    aInfo.SetFilePath(path);
    unsigned slash = path.FindLast('/');
    // Cutting the directories off first keeps a dot in a directory name from passing for an
    // extension: "/a.b/song" has none.
    zoCString name = slash != zoCString::kNotFound ? path.Mid(slash + 1, ~0u) : path;
    unsigned dot = name.FindLast('.');
    // A name that ends in its dot gets no "fe".
    if (dot != zoCString::kNotFound && dot + 1 < name.length()) {
        zoCString extension = name.Mid(dot + 1, ~0u);
        aInfo.Set("fe", extension.Lower().c_str());
    }
}
