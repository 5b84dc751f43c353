/*
 * Turns one SSDP datagram into a filled ILibSSDPMessage, decides whether an advertised target
 * answers a search, and writes the text of an M-SEARCH. Parsing walks the datagram line by line:
 * the start line fixes the message type, the known headers are copied trimmed into bounded
 * buffers, and only after the last line does the type decide which of them are required. The small
 * helpers above the public functions hold the syntax rules for numbers, USN and LOCATION. Nothing
 * is kept between calls; results go into buffers of the caller.
 */
#include "platform/ILib/ILibSSDPMessage.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Longest line accepted, without its line end. The start-line buffer of ILibSSDPMessage_Parse is
// sized from it, so the length check there has to stay ahead of the copy.
const size_t kMaxLine = 1024;

bool IsBlank(char aChar)
{
    return aChar == ' ' || aChar == '\t';
}

bool IsDigit(char aChar)
{
    return aChar >= '0' && aChar <= '9';
}

// Copies [aBegin, aEnd) trimmed into aOut; false when it does not fit.
bool CopyTrimmed(const char* aBegin, const char* aEnd, char* aOut)
{
    while (aBegin < aEnd && IsBlank(*aBegin))
        ++aBegin;
    while (aEnd > aBegin && IsBlank(aEnd[-1]))
        --aEnd;
    size_t length = (size_t)(aEnd - aBegin);
    // One byte is kept for the terminator, so a field holds at most 511 characters.
    if (length >= ILibSSDP_MaxField)
        return false;
    memcpy(aOut, aBegin, length);
    aOut[length] = '\0';
    return true;
}

// The comparison stops at the terminator of a shorter aText, so no length check is needed first.
bool StartsWithNoCase(const char* aText, const char* aPrefix)
{
    return strncasecmp(aText, aPrefix, strlen(aPrefix)) == 0;
}

// Seconds of a "max-age" directive in a CACHE-CONTROL value; -1 when absent,
// -2 when malformed.
int32_t ParseMaxAge(const char* aValue)
{
    // Walks the comma-separated directives; the first one starting with "max-age" decides the
    // result and later ones are not read.
    const char* p = aValue;
    while (*p != '\0') {
        while (IsBlank(*p) || *p == ',')
            ++p;
        const char* directive = p;
        while (*p != '\0' && *p != ',')
            ++p;
        // Only seven characters are compared, so a longer name such as "max-ages=5" also passes
        // here and ends as malformed at the '=' test.
        if (strncasecmp(directive, "max-age", 7) != 0)
            continue;
        const char* q = directive + 7;
        while (IsBlank(*q))
            ++q;
        if (*q != '=')
            return -2;
        ++q;
        while (IsBlank(*q))
            ++q;
        if (*q == '"')
            ++q;
        if (!IsDigit(*q))
            return -2;
        uint64_t value = 0;
        while (IsDigit(*q)) {
            // Past the limit the digits are still consumed but no longer added, so a long run of
            // digits cannot overflow the 64-bit value and ends in the clamp below.
            if (value <= 0x7FFFFFFFu)
                value = value * 10 + (uint64_t)(*q - '0');
            ++q;
        }
        if (*q == '"')
            ++q;
        while (IsBlank(*q))
            ++q;
        // p stands at the comma or the end of the text. Anything left before it, as in
        // "max-age=1800 x", makes the value malformed.
        if (q != p)
            return -2;
        return value > 0x7FFFFFFFu ? 0x7FFFFFFF : (int32_t)value;
    }
    return -1;
}

// Reads a text made of digits alone; -2 for an empty text or another character. The value stops
// growing at six digits while the remaining ones are still checked, so "1234567" yields 123456 and
// the int32_t cannot overflow.
int32_t ParseSmallNumber(const char* aValue)
{
    if (!IsDigit(*aValue))
        return -2;
    int32_t value = 0;
    for (const char* p = aValue; *p != '\0'; ++p) {
        if (!IsDigit(*p))
            return -2;
        if (value < 100000)
            value = value * 10 + (*p - '0');
    }
    return value;
}

// The UDN part of a USN: text after "uuid:" up to "::" or the end.
bool ExtractUDN(const char* aUSN, char* aOut)
{
    if (!StartsWithNoCase(aUSN, "uuid:"))
        return false;
    // For example "uuid:abc::upnp:rootdevice" yields "abc", and "uuid:abc" without a suffix yields
    // the same.
    const char* begin = aUSN + 5;
    const char* end = strstr(begin, "::");
    if (end == nullptr)
        end = begin + strlen(begin);
    if (end == begin)
        return false;
    for (const char* p = begin; p < end; ++p)
        if (IsBlank(*p))
            return false;
    return CopyTrimmed(begin, end, aOut);
}

bool IsHostChar(char aChar)
{
    return (aChar >= 'a' && aChar <= 'z') || (aChar >= 'A' && aChar <= 'Z') || IsDigit(aChar) || aChar == '.' ||
           aChar == '-' || aChar == '_';
}

// "http://host[:port][/path]" with a host of name characters, or a bracketed
// IPv6 literal, and a port of at most 65535.
bool IsUsableLocation(const char* aLocation)
{
    if (!StartsWithNoCase(aLocation, "http://"))
        return false;
    const char* p = aLocation + 7;
    const char* host = p;
    // The bracketed form is checked for its characters only, not for the grouping of the IPv6
    // address; "[]" is refused.
    if (*p == '[') {
        ++p;
        while (*p != '\0' && *p != ']') {
            char c = *p;
            if (!(IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
                return false;
            ++p;
        }
        if (*p != ']' || p == host + 1)
            return false;
        ++p;
    } else {
        while (IsHostChar(*p))
            ++p;
        if (p == host)
            return false;
    }
    if (*p == ':') {
        ++p;
        // The bound is tested after each digit, so the port cannot overflow however many digits
        // follow. A colon without digits is refused.
        uint32_t port = 0;
        const char* digits = p;
        while (IsDigit(*p)) {
            port = port * 10 + (uint32_t)(*p - '0');
            if (port > 65535)
                return false;
            ++p;
        }
        if (p == digits)
            return false;
    }
    if (*p != '\0' && *p != '/' && *p != '?')
        return false;
    for (; *p != '\0'; ++p)
        if (IsBlank(*p))
            return false;
    return true;
}

} // namespace

// The fields of aMessage can be relied on only after a return of 0: a failure further down leaves
// it partly filled.
int ILibSSDPMessage_Parse(const char* aData, size_t aLength, ILibSSDPMessage* aMessage)
{
    if (aData == nullptr || aMessage == nullptr || aLength == 0 || aLength > ILibSSDP_MaxPacket)
        return -1;
    memset(aMessage, 0, sizeof(*aMessage));
    // Zero is a valid max-age and MX, so the absent state needs its own value after the memset.
    aMessage->mMaxAge = -1;
    aMessage->mMX = -1;

    char nt[ILibSSDP_MaxField] = "";
    char nts[ILibSSDP_MaxField] = "";
    char st[ILibSSDP_MaxField] = "";
    char usn[ILibSSDP_MaxField] = "";
    char cacheControl[ILibSSDP_MaxField] = "";
    char mx[ILibSSDP_MaxField] = "";
    bool hasCacheControl = false;

    const char* end = aData + aLength;
    const char* line = aData;
    int lineNumber = 0;
    int headers = 0;
    while (line < end) {
        // The datagram has no terminator, hence the search by length. The last line may lack its
        // newline, and lines ending in a bare LF are taken like those ending in CR LF.
        const char* eol = static_cast<const char*>(memchr(line, '\n', (size_t)(end - line)));
        const char* next = eol != nullptr ? eol + 1 : end;
        const char* lineEnd = eol != nullptr ? eol : end;
        if (lineEnd > line && lineEnd[-1] == '\r')
            --lineEnd;
        if ((size_t)(lineEnd - line) > kMaxLine)
            return -1;
        // A NUL byte counts as a control character too, so no copied text can end early; a CR
        // anywhere but before the LF is refused as well.
        for (const char* p = line; p < lineEnd; ++p) {
            unsigned char c = (unsigned char)*p;
            if ((c < 0x20 && c != '\t') || c == 0x7F)
                return -1;
        }
        if (lineNumber == 0) {
            size_t length = (size_t)(lineEnd - line);
            char start[kMaxLine + 1];
            memcpy(start, line, length);
            start[length] = '\0';
            // For a response, index 12 is the character right after "HTTP/1.1 200". Testing it
            // refuses a status such as 2000 while allowing the reason phrase to be absent.
            if (strcasecmp(start, "NOTIFY * HTTP/1.1") == 0)
                aMessage->mType = ILibSSDP_Notify;
            else if (strcasecmp(start, "M-SEARCH * HTTP/1.1") == 0)
                aMessage->mType = ILibSSDP_Search;
            else if ((StartsWithNoCase(start, "HTTP/1.1 200") || StartsWithNoCase(start, "HTTP/1.0 200")) &&
                     (start[12] == '\0' || start[12] == ' '))
                aMessage->mType = ILibSSDP_SearchResponse;
            else
                return -1;
        } else if (lineEnd == line) {
            break; // end of the header
        } else {
            // Unknown headers count towards the limit as well.
            if (++headers > ILibSSDP_MaxHeaders)
                return -1;
            const char* colon = static_cast<const char*>(memchr(line, ':', (size_t)(lineEnd - line)));
            if (colon == nullptr)
                return -1;
            char name[ILibSSDP_MaxField];
            if (!CopyTrimmed(line, colon, name) || name[0] == '\0')
                return -1;
            // Stays null for a header that is not used here; its value is skipped without a length
            // check beyond that of the line. A repeated header overwrites the earlier copy, so the
            // last one wins.
            char* target = nullptr;
            if (strcasecmp(name, "NT") == 0)
                target = nt;
            else if (strcasecmp(name, "NTS") == 0)
                target = nts;
            else if (strcasecmp(name, "ST") == 0)
                target = st;
            else if (strcasecmp(name, "USN") == 0)
                target = usn;
            else if (strcasecmp(name, "LOCATION") == 0)
                target = aMessage->mLocation;
            else if (strcasecmp(name, "SERVER") == 0)
                target = aMessage->mServer;
            else if (strcasecmp(name, "MAN") == 0)
                target = aMessage->mMan;
            else if (strcasecmp(name, "MX") == 0)
                target = mx;
            else if (strcasecmp(name, "CACHE-CONTROL") == 0) {
                target = cacheControl;
                hasCacheControl = true;
            }
            if (target != nullptr && !CopyTrimmed(colon + 1, lineEnd, target))
                return -1;
        }
        ++lineNumber;
        line = next;
    }
    if (lineNumber == 0)
        return -1;

    // Checked for every message type, so a malformed max-age also rejects an M-SEARCH or a byebye.
    if (hasCacheControl) {
        aMessage->mMaxAge = ParseMaxAge(cacheControl);
        if (aMessage->mMaxAge == -2)
            return -1;
    }

    switch (aMessage->mType) {
    // A search carries no USN or LOCATION, so it returns before those checks. Without an MX header
    // mMX stays -1.
    case ILibSSDP_Search: {
        if (st[0] == '\0')
            return -1;
        // The strcpy calls here and below fit because source and destination both have
        // ILibSSDP_MaxField bytes.
        strcpy(aMessage->mTarget, st);
        if (mx[0] != '\0') {
            aMessage->mMX = ParseSmallNumber(mx);
            if (aMessage->mMX < 0)
                return -1;
        }
        return 0;
    }
    case ILibSSDP_Notify:
        if (nt[0] == '\0' || nts[0] == '\0')
            return -1;
        strcpy(aMessage->mTarget, nt);
        if (strcasecmp(nts, "ssdp:alive") == 0)
            aMessage->mNTS = ILibSSDP_NTS_Alive;
        else if (strcasecmp(nts, "ssdp:byebye") == 0)
            aMessage->mNTS = ILibSSDP_NTS_ByeBye;
        else if (strcasecmp(nts, "ssdp:update") == 0)
            aMessage->mNTS = ILibSSDP_NTS_Update;
        else
            return -1;
        break;
    // Only a search response gets here, since an unknown start line has already returned.
    default:
        if (st[0] == '\0')
            return -1;
        strcpy(aMessage->mTarget, st);
        break;
    }
    if (!ExtractUDN(usn, aMessage->mUDN))
        return -1;
    // An update goes on to the LOCATION check like an alive message; only a byebye is complete at
    // this point.
    if (aMessage->mNTS == ILibSSDP_NTS_ByeBye)
        return 0;
    if (!IsUsableLocation(aMessage->mLocation))
        return -1;
    return 0;
}

int ILibSSDPMessage_IsUsableLocation(const char* aLocation)
{
    if (aLocation == nullptr || strlen(aLocation) >= ILibSSDP_MaxField)
        return 0;
    // Parse refuses control characters line by line; a location handed in directly needs the same
    // test. The cast keeps bytes from 0x80 up from looking negative, and so below 0x20, where char
    // is signed.
    for (const char* p = aLocation; *p != '\0'; ++p)
        if ((unsigned char)*p < 0x20 || *p == 0x7F)
            return 0;
    return IsUsableLocation(aLocation) ? 1 : 0;
}

int ILibSSDPMessage_MatchesTarget(const char* aAdvertised, const char* aSearchTarget)
{
    if (aAdvertised == nullptr || aSearchTarget == nullptr || aSearchTarget[0] == '\0')
        return 0;
    if (strcmp(aAdvertised, aSearchTarget) == 0)
        return 1;
    if (strncmp(aAdvertised, "urn:", 4) != 0 || strncmp(aSearchTarget, "urn:", 4) != 0)
        return 0;
    // Both texts start with "urn:", so a last colon is found in each. With a search for
    // "urn:x:device:A:1", an advertised "urn:x:device:A:2" matches, while the reverse pair does
    // not.
    const char* advertisedColon = strrchr(aAdvertised, ':');
    const char* targetColon = strrchr(aSearchTarget, ':');
    size_t prefix = (size_t)(targetColon - aSearchTarget);
    if ((size_t)(advertisedColon - aAdvertised) != prefix || strncmp(aAdvertised, aSearchTarget, prefix) != 0)
        return 0;
    // A last part that is not a number gives -2 and no match; equal texts of that kind have
    // already matched above.
    int32_t advertisedVersion = ParseSmallNumber(advertisedColon + 1);
    int32_t targetVersion = ParseSmallNumber(targetColon + 1);
    return advertisedVersion >= 0 && targetVersion >= 0 && advertisedVersion >= targetVersion ? 1 : 0;
}

int ILibSSDPMessage_BuildSearch(char* aBuffer, size_t aSize, const char* aTarget, int aMX)
{
    if (aBuffer == nullptr || aTarget == nullptr || aTarget[0] == '\0')
        return -1;
    // A CR or LF in the target would end the ST line early and turn the rest into further header
    // lines.
    for (const char* p = aTarget; *p != '\0'; ++p)
        if ((unsigned char)*p < 0x20 || *p == 0x7F)
            return -1;
    int length = snprintf(aBuffer, aSize,
                          "M-SEARCH * HTTP/1.1\r\n"
                          "HOST: " ILibSSDP_Host "\r\n"
                          "MAN: \"ssdp:discover\"\r\n"
                          "MX: %d\r\n"
                          "ST: %s\r\n"
                          "\r\n",
                          aMX, aTarget);
    // snprintf returns the length it needed without the terminator, so a value equal to aSize
    // already means a cut text.
    if (length < 0 || (size_t)length >= aSize)
        return -1;
    return length;
}
