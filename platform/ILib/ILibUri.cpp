/*
 * Cuts an absolute URL into host, port and request target, and builds IPv4 socket addresses from
 * dotted text. Parsing works on pointers into the caller's text, from scheme to authority to path,
 * and copies nothing until the checks have passed. A failed check leaves through Refuse, so the
 * outputs are either all set or all cleared.
 */
#include "platform/ILib/ILibUri.h"

#include "platform/zoLog/zoMemory.h"

#include <arpa/inet.h>
#include <cstring>

namespace {

bool IsBlank(char aChar)
{
    return aChar == ' ' || aChar == '\t' || aChar == '\r' || aChar == '\n';
}

// Space and control characters would let a URL break out of a request line
// or a header.
bool IsForbidden(unsigned char aChar)
{
    // The argument is unsigned, so bytes from 0x80 up are not mistaken for negative values below
    // 0x20; they pass.
    return aChar <= 0x20 || aChar == 0x7F;
}

// A scheme starts with a letter; digits, plus, minus and dot count only after it.
bool IsSchemeChar(char aChar, bool aFirst)
{
    bool alpha = (aChar >= 'a' && aChar <= 'z') || (aChar >= 'A' && aChar <= 'Z');
    if (aFirst)
        return alpha;
    return alpha || (aChar >= '0' && aChar <= '9') || aChar == '+' || aChar == '-' || aChar == '.';
}

char* Copy(const char* aText, size_t aLength)
{
    char* copy = static_cast<char*>(zoMalloc(aLength + 1));
    memcpy(copy, aText, aLength);
    copy[aLength] = '\0';
    return copy;
}

int Refuse(char** aHost, unsigned short* aPort, char** aPath)
{
    if (aHost != nullptr)
        *aHost = nullptr;
    if (aPort != nullptr)
        *aPort = 0;
    if (aPath != nullptr)
        *aPath = nullptr;
    return -1;
}

} // namespace

int ILibParseUri(const char* aURL, char** aHost, unsigned short* aPort, char** aPath)
{
    if (aURL == nullptr)
        return Refuse(aHost, aPort, aPath);
    // Blanks around the URL (as in indented XML text) are dropped.
    const char* begin = aURL;
    const char* end = aURL + strlen(aURL);
    // This must come before the check for forbidden characters, which would refuse a URL for its
    // surrounding blanks.
    while (begin < end && IsBlank(*begin))
        begin++;
    while (end > begin && IsBlank(end[-1]))
        end--;
    for (const char* p = begin; p < end; p++) {
        if (IsForbidden(static_cast<unsigned char>(*p)))
            return Refuse(aHost, aPort, aPath);
    }

    const char* p = begin;
    while (p < end && IsSchemeChar(*p, p == begin))
        p++;
    if (p == begin || end - p < 3 || memcmp(p, "://", 3) != 0)
        return Refuse(aHost, aPort, aPath);
    const char* authority = p + 3;
    const char* authorityEnd = authority;
    while (authorityEnd < end && *authorityEnd != '/' && *authorityEnd != '?' && *authorityEnd != '#')
        authorityEnd++;
    // User information ("user:password@") is not part of the host.
    for (const char* q = authorityEnd; q > authority; q--) {
        // The search runs backwards, so the last "@" ends the user information even when a
        // password holds another.
        if (q[-1] == '@') {
            authority = q;
            break;
        }
    }

    const char* hostEnd;
    const char* portStart = nullptr;
    // The colons inside an IPv6 literal are not port separators, so the host ends at the bracket:
    // "[::1]:8080" has its port after "]:".
    if (authority < authorityEnd && *authority == '[') {
        const char* close = static_cast<const char*>(memchr(authority, ']', static_cast<size_t>(authorityEnd - authority)));
        if (close == nullptr)
            return Refuse(aHost, aPort, aPath);
        hostEnd = close + 1;
        if (hostEnd < authorityEnd) {
            if (*hostEnd != ':')
                return Refuse(aHost, aPort, aPath);
            portStart = hostEnd + 1;
        }
    } else {
        hostEnd = authority;
        while (hostEnd < authorityEnd && *hostEnd != ':')
            hostEnd++;
        if (hostEnd < authorityEnd)
            portStart = hostEnd + 1;
    }
    if (hostEnd == authority)
        return Refuse(aHost, aPort, aPath);

    unsigned long port = 80;
    if (portStart != nullptr && portStart < authorityEnd) {
        port = 0;
        for (const char* q = portStart; q < authorityEnd; q++) {
            if (*q < '0' || *q > '9')
                return Refuse(aHost, aPort, aPath);
            port = port * 10 + static_cast<unsigned long>(*q - '0');
            // Checked after each digit, so a long run of digits is refused before the number can
            // overflow.
            if (port > 65535)
                return Refuse(aHost, aPort, aPath);
        }
        if (port == 0)
            return Refuse(aHost, aPort, aPath);
    }

    // The request target: path and query, without the fragment.
    const char* pathStart = authorityEnd;
    const char* pathEnd = pathStart;
    while (pathEnd < end && *pathEnd != '#')
        pathEnd++;
    char* path;
    if (pathStart == pathEnd) {
        path = Copy("/", 1);
    } else if (*pathStart == '?') {
        size_t length = static_cast<size_t>(pathEnd - pathStart);
        // Two extra bytes, for the added slash and the terminator: "?x=1" has length 4 and takes 6
        // bytes as "/?x=1".
        path = static_cast<char*>(zoMalloc(length + 2));
        path[0] = '/';
        memcpy(path + 1, pathStart, length);
        path[length + 1] = '\0';
    } else {
        path = Copy(pathStart, static_cast<size_t>(pathEnd - pathStart));
    }

    // No refusal follows from here on, so no copy has to be freed on a failure path.
    if (aHost != nullptr)
        *aHost = Copy(authority, static_cast<size_t>(hostEnd - authority));
    if (aPort != nullptr)
        *aPort = static_cast<unsigned short>(port);
    if (aPath != nullptr)
        *aPath = path;
    else
        zoFree(path);
    return 0;
}

int ILibSetIPAddress(struct sockaddr_in* aAddress, const char* aHost, unsigned short aPort)
{
    if (aAddress == nullptr)
        return -1;
    memset(aAddress, 0, sizeof(*aAddress));
    struct in_addr address;
    // inet_pton returns 1 only for a valid dotted address; host names are not resolved.
    if (aHost == nullptr || inet_pton(AF_INET, aHost, &address) != 1)
        return -1;
    aAddress->sin_family = AF_INET;
    aAddress->sin_port = htons(aPort);
    aAddress->sin_addr = address;
    return 0;
}
