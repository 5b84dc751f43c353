#include "platform/zoMediaParser/zoXHTMLMediaParser.h"

#include "platform/zo/zoMediaInfo.h"
#include "platform/zoMediaParser/zoMediaParserStream.h"

#include <strings.h>

bool zoXHTMLMediaParser::Parse(zoMediaParserStream& aStream, zoMediaInfo& aInfo)
{
    zoCString path = aStream.GetPath();
    unsigned dot = path.FindLast('.');
    unsigned slash = path.FindLast('/');
    if (dot == zoCString::kNotFound || (slash != zoCString::kNotFound && slash > dot) ||
        strcasecmp(path.c_str() + dot + 1, "xhtml") != 0)
        return false;
    SetCommon(aStream, aInfo, "application/vnd.pwg-xhtml-print+xml", "item.textItem", nullptr);
    return true;
}
