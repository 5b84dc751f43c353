/*
 * Turns a URI text into a record of parts, lets callers read and change those parts, and writes
 * them back out as text. Parsing cuts off the fragment and the query before it looks for a scheme
 * and host, and the query becomes a list of names and values kept in escaped form. Decoding
 * therefore happens when a parameter is looked up, and encoding when one is added. Flags beside
 * the parts tell an absent part from an empty one, and the code that rebuilds the text relies on
 * them. Resolving a reference against a base works apart from the record, on a simpler split into
 * raw components.
 */
#include "platform/zo/zoURI.h"

#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoMemory.h"

#include <arpa/inet.h>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

namespace {

// One item between "&" signs. The flag keeps "a" and "a=" apart, since both have an empty value
// but must be written back differently.
struct QueryPart {
    std::string mName;   // as written (escaped)
    std::string mValue;  // as written (escaped)
    bool mfHasValue;     // "name=" rather than just "name"
};

// Compares against ASCII ranges, so the answer does not depend on the locale and bytes above 127
// are refused.
bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Answers 0 to 15, or -1 for anything that is not a hexadecimal digit; callers test for >= 0. 'F'
// gives 5 + 10 = 15.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsUnreserved(char c)
{
    return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool IsSubDelimiter(char c)
{
    // strchr also finds the terminating zero of the list, so a zero byte has to be excluded by
    // hand.
    return strchr("!$&'()*+,;=", c) != nullptr && c != '\0';
}

// Characters that may stand unescaped in a path segment.
bool IsPathChar(char c)
{
    return IsUnreserved(c) || IsSubDelimiter(c) || c == ':' || c == '@' || c == '/';
}

// Has the same signature as IsPathChar, because zoURI_Escape passes one or the other to Escape as
// a function pointer.
bool IsQueryChar(char c)
{
    return IsPathChar(c) || c == '?';
}

// A letter must come first, then letters, digits, "+", "-" or "." may follow: "svn+ssh" passes,
// "3x" and the empty text do not.
bool IsSchemeText(const std::string& aText)
{
    if (aText.empty() || !IsAlpha(aText[0]))
        return false;
    for (char c : aText) {
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// Takes an unsigned char because a negative value would index outside kHex after the shift. Byte
// 0xE9 gives 14 and 9, written "%E9".
void AppendEscaped(std::string& aOut, unsigned char aChar)
{
    static const char kHex[] = "0123456789ABCDEF";
    aOut += '%';
    aOut += kHex[aChar >> 4];
    aOut += kHex[aChar & 15];
}

// Encodes what aAllowed refuses, keeping existing "%XX" escapes.
std::string Escape(const std::string& aText, bool (*aAllowed)(char))
{
    std::string out;
    out.reserve(aText.size());
    for (size_t i = 0; i < aText.size(); i++) {
        char c = aText[i];
        // The bound makes sure both digits exist before they are read. "a%20b" passes unchanged,
        // while the "%" of "%4" is encoded and gives "%254".
        if (c == '%' && i + 2 < aText.size() && HexValue(aText[i + 1]) >= 0 && HexValue(aText[i + 2]) >= 0) {
            out.append(aText, i, 3);
            // Together with the loop's own step this moves past all three characters of the
            // escape.
            i += 2;
        } else if (c != '%' && aAllowed(c)) {
            out += c;
        } else {
            AppendEscaped(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

// Unlike Escape this takes the text as raw, so a "%" is encoded whatever follows it: "50%20"
// becomes "50%2520".
std::string EncodeAll(const std::string& aText)
{
    std::string out;
    for (char c : aText) {
        if (IsUnreserved(c))
            out += c;
        else
            AppendEscaped(out, static_cast<unsigned char>(c));
    }
    return out;
}

// Works in one pass over the input and never looks at its own output again, so "%2541" gives "%41"
// and not "A".
std::string Decode(const std::string& aText)
{
    std::string out;
    out.reserve(aText.size());
    for (size_t i = 0; i < aText.size(); i++) {
        if (aText[i] == '%' && i + 2 < aText.size() && HexValue(aText[i + 1]) >= 0 && HexValue(aText[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(aText[i + 1]) * 16 + HexValue(aText[i + 2]));
            i += 2;
        } else {
            out += aText[i];
        }
    }
    return out;
}

// Allocates with zoMalloc because the result leaves the module and the caller releases it with
// zoFree. The caller owns the text.
char* Copy(const std::string& aText)
{
    char* copy = static_cast<char*>(zoMalloc(aText.size() + 1));
    memcpy(copy, aText.data(), aText.size());
    copy[aText.size()] = '\0';
    return copy;
}

} // namespace

// The flags decide whether a part exists; an empty string with its flag set is a part that is
// present but empty. Code that changes a part has to keep its flag in step, as the getters and
// zoURI_GetStr go by the flags.
struct zoURI {
    bool mfHasScheme = false;
    std::string mScheme;
    bool mfHasHost = false;
    std::string mUserInfo;  // with its "@", when given
    std::string mHost;
    bool mfHasPort = false;
    uint16_t mPort = 0;
    bool mfHasPath = false;
    std::string mPath;
    bool mfHasQuery = false;
    std::vector<QueryPart> mQuery;
    bool mfHasFragment = false;
    std::string mFragment;

    // Texts handed out by the getters that build them.
    std::string mQueryText;
    std::string mText;
};

namespace {

// Splits at "&" and then at the first "=" of each item: "a&b=&c=1=2" gives "a" without a value,
// "b" with an empty one and "c" with "1=2". An empty query still gives one empty part, so a bare
// "?" survives being written back.
void ParseQuery(zoURI* aURI, const std::string& aQuery)
{
    aURI->mQuery.clear();
    size_t start = 0;
    while (true) {
        size_t end = aQuery.find('&', start);
        std::string item = aQuery.substr(start, end == std::string::npos ? std::string::npos : end - start);
        QueryPart part;
        size_t equals = item.find('=');
        part.mfHasValue = equals != std::string::npos;
        part.mName = item.substr(0, equals);
        if (part.mfHasValue)
            part.mValue = item.substr(equals + 1);
        aURI->mQuery.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

// The inverse of ParseQuery: parts are joined as stored, without decoding or encoding, so an
// untouched query comes out as it went in.
std::string QueryText(const zoURI* aURI)
{
    std::string out;
    for (size_t i = 0; i < aURI->mQuery.size(); i++) {
        if (i > 0)
            out += '&';
        out += aURI->mQuery[i].mName;
        if (aURI->mQuery[i].mfHasValue) {
            out += '=';
            out += aURI->mQuery[i].mValue;
        }
    }
    return out;
}

// Takes the text between "://" and the next "/". "user@[::1]:8080" gives the user info "user@",
// the host "[::1]" and the port 8080. The last "@" is the divider, so an earlier one stays in the
// user info.
void ParseAuthority(zoURI* aURI, const std::string& aAuthority)
{
    aURI->mfHasHost = true;
    std::string hostPort = aAuthority;
    size_t at = aAuthority.rfind('@');
    if (at != std::string::npos) {
        aURI->mUserInfo = aAuthority.substr(0, at + 1);
        hostPort = aAuthority.substr(at + 1);
    }
    // A port is the digits after the last ":" that is not inside an IPv6
    // literal; anything else stays part of the host text.
    size_t colon = hostPort.rfind(':');
    // In "[::1]" the last colon stands before the bracket and belongs to the address, so no port
    // is taken from it.
    size_t bracket = hostPort.rfind(']');
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        std::string digits = hostPort.substr(colon + 1);
        // Five digits at most keep the sum far from overflow. The range check below then sorts out
        // values such as 65536, which stay in the host text.
        bool numeric = !digits.empty() && digits.size() <= 5;
        unsigned long port = 0;
        for (char c : digits) {
            numeric = numeric && IsDigit(c);
            if (numeric)
                port = port * 10 + static_cast<unsigned long>(c - '0');
        }
        if (numeric && port <= 65535) {
            aURI->mfHasPort = true;
            aURI->mPort = static_cast<uint16_t>(port);
            hostPort.resize(colon);
        } else if (digits.empty()) {
            hostPort.resize(colon);  // "host:" names no port
        }
    }
    aURI->mHost = hostPort;
}

// Expects a freshly made record, since flags are set here but never cleared. The fragment goes
// first because it may contain "?", and the query second because it may contain "/" or "://".
void Parse(zoURI* aURI, const std::string& aText)
{
    std::string rest = aText;
    size_t hash = rest.find('#');
    if (hash != std::string::npos) {
        aURI->mfHasFragment = true;
        aURI->mFragment = rest.substr(hash + 1);
        rest.resize(hash);
    }
    size_t question = rest.find('?');
    if (question != std::string::npos) {
        aURI->mfHasQuery = true;
        ParseQuery(aURI, rest.substr(question + 1));
        rest.resize(question);
    }
    size_t separator = rest.find("://");
    if (separator != std::string::npos && IsSchemeText(rest.substr(0, separator))) {
        aURI->mfHasScheme = true;
        aURI->mScheme = rest.substr(0, separator);
        size_t authorityStart = separator + 3;
        size_t slash = rest.find('/', authorityStart);
        ParseAuthority(aURI, rest.substr(authorityStart, slash == std::string::npos ? std::string::npos
                                                                                      : slash - authorityStart));
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    if (!rest.empty()) {
        aURI->mfHasPath = true;
        aURI->mPath = rest;
    }
}

// Removes "." and ".." segments from a path.
std::string RemoveDotSegments(const std::string& aPath)
{
    // Moves the path segment by segment from input to output. For "/a/b/../c" the output grows to
    // "/a/b", the ".." cuts it back to "/a", and "/c" is added to give "/a/c".
    std::string input = aPath;
    std::string output;
    while (!input.empty()) {
        if (input.compare(0, 3, "../") == 0) {
            input.erase(0, 3);
        } else if (input.compare(0, 2, "./") == 0) {
            input.erase(0, 2);
        } else if (input.compare(0, 3, "/./") == 0) {
            input.erase(0, 2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.compare(0, 4, "/../") == 0 || input == "/..") {
            // Keeps the slash that starts the next segment, then drops the last segment of the
            // output. With nothing left to drop the output stays empty, so "/../a" gives "/a" and
            // cannot climb above the root.
            input = input.size() == 3 ? std::string("/") : input.substr(3);
            size_t last = output.rfind('/');
            output.resize(last == std::string::npos ? 0 : last);
        } else if (input == "." || input == "..") {
            input.clear();
        } else {
            // A segment is moved with its leading slash, so the search for the next slash has to
            // start behind it. Otherwise nothing would be moved and the loop would not end.
            size_t next = input.find('/', input[0] == '/' ? 1 : 0);
            output += input.substr(0, next);
            input = next == std::string::npos ? std::string() : input.substr(next);
        }
    }
    return output;
}

// Raw components for zoURI_S_Combine. The authority and the query stay whole because resolving a
// reference copies them as they are and needs no host, port or parameters.
struct Reference {
    bool mfHasScheme = false;
    std::string mScheme;
    bool mfHasAuthority = false;
    std::string mAuthority;
    std::string mPath;
    bool mfHasQuery = false;
    std::string mQuery;
    bool mfHasFragment = false;
    std::string mFragment;
};

// Splits a reference into its five components the generic way.
Reference SplitReference(const std::string& aText)
{
    // Differs from Parse in that a scheme needs just a ":" and the "//" is optional, so "mailto:x"
    // has the scheme "mailto" and the path "x".
    Reference r;
    std::string rest = aText;
    size_t hash = rest.find('#');
    if (hash != std::string::npos) {
        r.mfHasFragment = true;
        r.mFragment = rest.substr(hash + 1);
        rest.resize(hash);
    }
    size_t question = rest.find('?');
    if (question != std::string::npos) {
        r.mfHasQuery = true;
        r.mQuery = rest.substr(question + 1);
        rest.resize(question);
    }
    size_t colon = rest.find(':');
    size_t slash = rest.find('/');
    // A colon behind the first slash belongs to the path: "a/b:c" has no scheme.
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash) &&
        IsSchemeText(rest.substr(0, colon))) {
        r.mfHasScheme = true;
        r.mScheme = rest.substr(0, colon);
        rest.erase(0, colon + 1);
    }
    if (rest.compare(0, 2, "//") == 0) {
        r.mfHasAuthority = true;
        size_t end = rest.find('/', 2);
        r.mAuthority = rest.substr(2, end == std::string::npos ? std::string::npos : end - 2);
        rest = end == std::string::npos ? std::string() : rest.substr(end);
    }
    r.mPath = rest;
    return r;
}

std::string JoinReference(const Reference& r)
{
    std::string out;
    if (r.mfHasScheme)
        out += r.mScheme + ":";
    if (r.mfHasAuthority)
        out += "//" + r.mAuthority;
    out += r.mPath;
    if (r.mfHasQuery)
        out += "?" + r.mQuery;
    if (r.mfHasFragment)
        out += "#" + r.mFragment;
    return out;
}

} // namespace

zoURI* zoURI_NewFromStr(const char* aText)
{
    if (aText == nullptr)
        return nullptr;
    zoURI* uri = new zoURI();
    Parse(uri, aText);
    return uri;
}

// Stores the texts as given, without parsing or escaping: a "?" in aPath stays part of the path
// and creates no query. A null scheme means "http", and a null or empty path becomes "/".
zoURI* zoURI_New1(const char* aScheme, const char* aHost, uint16_t aPort, const char* aPath)
{
    zoURI* uri = new zoURI();
    uri->mfHasScheme = true;
    uri->mScheme = aScheme != nullptr ? aScheme : "http";
    uri->mfHasHost = true;
    uri->mHost = aHost != nullptr ? aHost : "";
    uri->mfHasPort = aPort != 0;
    uri->mPort = aPort;
    uri->mfHasPath = true;
    uri->mPath = aPath != nullptr ? aPath : "";
    if (uri->mPath.empty() || uri->mPath[0] != '/')
        uri->mPath.insert(0, "/");
    return uri;
}

void zoURI_Delete(zoURI* aURI)
{
    delete aURI;
}

const char* zoURI_GetScheme(const zoURI* aURI)
{
    zoAssert(aURI != nullptr);
    return aURI->mfHasScheme ? aURI->mScheme.c_str() : nullptr;
}

const char* zoURI_GetHostName(const zoURI* aURI)
{
    zoAssert(aURI != nullptr);
    return aURI->mfHasHost ? aURI->mHost.c_str() : nullptr;
}

const char* zoURI_GetPath(const zoURI* aURI)
{
    zoAssert(aURI != nullptr);
    return aURI->mfHasPath ? aURI->mPath.c_str() : nullptr;
}

const char* zoURI_GetQuery(const zoURI* aURI)
{
    zoAssert(aURI != nullptr);
    if (!aURI->mfHasQuery)
        return nullptr;
    // The text has to outlive the call, so it is kept in the record even though the pointer is
    // const. The next call overwrites the text handed out before.
    zoURI* uri = const_cast<zoURI*>(aURI);
    uri->mQueryText = QueryText(aURI);
    return uri->mQueryText.c_str();
}

const char* zoURI_GetFragment(const zoURI* aURI)
{
    zoAssert(aURI != nullptr);
    return aURI->mfHasFragment ? aURI->mFragment.c_str() : nullptr;
}

uint16_t zoURI_GetPort(const zoURI* aURI)
{
    zoAssert(aURI != nullptr);
    if (aURI->mfHasPort)
        return aURI->mPort;
    if (aURI->mfHasScheme && strcasecmp(aURI->mScheme.c_str(), "http") == 0)
        return 80;
    if (aURI->mfHasScheme && strcasecmp(aURI->mScheme.c_str(), "https") == 0)
        return 443;
    return 0;
}

int zoURI_HasPort(const zoURI* aURI)
{
    zoAssert(aURI != nullptr);
    return aURI->mfHasPort ? 1 : 0;
}

// The user info and the port are left as they were. With a null host zoURI_GetStr leaves them out
// too, because it writes them just for a URI that has a host.
void zoURI_SetHostName(zoURI* aURI, const char* aHost)
{
    zoAssert(aURI != nullptr);
    aURI->mfHasHost = aHost != nullptr;
    aURI->mHost = aHost != nullptr ? aHost : "";
}

void zoURI_SetPort(zoURI* aURI, uint16_t aPort)
{
    zoAssert(aURI != nullptr);
    aURI->mfHasPort = aPort != 0;
    aURI->mPort = aPort;
}

// Takes the path as given and adds no "/"; zoURI_GetStr puts one in between when the URI has a
// host.
void zoURI_SetPath(zoURI* aURI, const char* aPath)
{
    zoAssert(aURI != nullptr);
    aURI->mfHasPath = aPath != nullptr;
    aURI->mPath = aPath != nullptr ? aPath : "";
}

uint32_t zoURI_GetHostIP(const zoURI* aURI)
{
    zoAssert(aURI != nullptr);
    struct in_addr address;
    // inet_pton answers 1 for a complete dotted address and 0 for other text, so no name lookup
    // takes place here.
    if (!aURI->mfHasHost || inet_pton(AF_INET, aURI->mHost.c_str(), &address) != 1)
        return 0xFFFFFFFFu;
    return address.s_addr;
}

char* zoURI_GetQueryPart(const zoURI* aURI, const char* aName)
{
    zoAssert(aURI != nullptr);
    if (aName == nullptr)
        return nullptr;
    for (const QueryPart& part : aURI->mQuery) {
        // Names are compared in decoded form, so a part written "a%20b" is found under "a b". The
        // first match wins.
        if (Decode(part.mName) == aName)
            return Copy(Decode(part.mValue));
    }
    return nullptr;
}

// Setting "a" to "9" in "a=1&b=2&a=3" overwrites the first "a", drops the second and gives
// "a=9&b=2". The position of the first match is kept. A null value is stored as an empty one.
void zoURI_AddQueryPart(zoURI* aURI, const char* aName, const char* aValue)
{
    zoAssert(aURI != nullptr);
    if (aName == nullptr)
        return;
    QueryPart added;
    added.mName = EncodeAll(aName);
    added.mValue = EncodeAll(aValue != nullptr ? aValue : "");
    added.mfHasValue = true;
    bool stored = false;
    for (size_t i = 0; i < aURI->mQuery.size();) {
        if (Decode(aURI->mQuery[i].mName) != aName) {
            i++;
        } else if (!stored) {
            aURI->mQuery[i] = added;
            stored = true;
            i++;
        } else {
            // The index stays put after erasing, because the next part has moved into this place.
            aURI->mQuery.erase(aURI->mQuery.begin() + static_cast<long>(i));
        }
    }
    if (!stored) {
        // A query that was only "?" holds one empty part, which the new one replaces.
        if (aURI->mQuery.size() == 1 && aURI->mQuery[0].mName.empty() && !aURI->mQuery[0].mfHasValue)
            aURI->mQuery.clear();
        aURI->mQuery.push_back(added);
    }
    aURI->mfHasQuery = true;
}

void zoURI_RemoveQueryPart(zoURI* aURI, const char* aName)
{
    zoAssert(aURI != nullptr);
    if (aName == nullptr)
        return;
    for (size_t i = 0; i < aURI->mQuery.size();) {
        if (Decode(aURI->mQuery[i].mName) == aName)
            aURI->mQuery.erase(aURI->mQuery.begin() + static_cast<long>(i));
        else
            i++;
    }
    // Without parts the flag has to go off, or zoURI_GetStr would leave a bare "?" behind.
    if (aURI->mQuery.empty())
        aURI->mfHasQuery = false;
}

// Works on the parts, after the separators have been taken out, so an encoded character cannot
// change how the URI is split. Calling it twice changes nothing more, since whatever the first
// call encoded is a valid "%XX" escape for the second.
void zoURI_Escape(zoURI* aURI)
{
    zoAssert(aURI != nullptr);
    aURI->mPath = Escape(aURI->mPath, IsPathChar);
    for (QueryPart& part : aURI->mQuery) {
        part.mName = Escape(part.mName, IsQueryChar);
        part.mValue = Escape(part.mValue, IsQueryChar);
    }
    aURI->mFragment = Escape(aURI->mFragment, IsQueryChar);
}

const char* zoURI_GetStr(zoURI* aURI)
{
    zoAssert(aURI != nullptr);
    // Built in a buffer of the record, which each call clears and fills again, so a text from an
    // earlier call must not be used any more.
    std::string& out = aURI->mText;
    out.clear();
    if (aURI->mfHasScheme)
        out += aURI->mScheme + "://";
    if (aURI->mfHasHost) {
        out += aURI->mUserInfo;
        out += aURI->mHost;
        if (aURI->mfHasPort)
            out += ":" + std::to_string(aURI->mPort);
    }
    if (aURI->mfHasPath) {
        // Keeps host and path from running together: host "h" with path "x" is written "h/x".
        if (aURI->mfHasHost && !aURI->mPath.empty() && aURI->mPath[0] != '/')
            out += '/';
        out += aURI->mPath;
    }
    if (aURI->mfHasQuery)
        out += "?" + QueryText(aURI);
    if (aURI->mfHasFragment)
        out += "#" + aURI->mFragment;
    return out.c_str();
}

char* zoURI_S_Combine(const char* aBase, const char* aReference)
{
    if (aBase == nullptr || aReference == nullptr)
        return nullptr;
    Reference base = SplitReference(aBase);
    Reference ref = SplitReference(aReference);
    Reference target;
    if (ref.mfHasScheme) {
        target = ref;
        target.mPath = RemoveDotSegments(ref.mPath);
    } else {
        if (ref.mfHasAuthority) {
            target = ref;
            target.mPath = RemoveDotSegments(ref.mPath);
        } else {
            target.mfHasAuthority = base.mfHasAuthority;
            target.mAuthority = base.mAuthority;
            // An empty path points at the base document itself, so its path is kept unchanged. The
            // base query is kept too, unless the reference brings one, even an empty one.
            if (ref.mPath.empty()) {
                target.mPath = base.mPath;
                target.mfHasQuery = ref.mfHasQuery || base.mfHasQuery;
                target.mQuery = ref.mfHasQuery ? ref.mQuery : base.mQuery;
            } else {
                if (ref.mPath[0] == '/') {
                    target.mPath = RemoveDotSegments(ref.mPath);
                } else {
                    std::string merged;
                    if (base.mfHasAuthority && base.mPath.empty()) {
                        merged = "/" + ref.mPath;
                    } else {
                        // Everything behind the last slash of the base path is its file name and
                        // is replaced: "/a/b" with "c" gives "/a/c".
                        size_t last = base.mPath.rfind('/');
                        merged = (last == std::string::npos ? std::string() : base.mPath.substr(0, last + 1)) + ref.mPath;
                    }
                    target.mPath = RemoveDotSegments(merged);
                }
                target.mfHasQuery = ref.mfHasQuery;
                target.mQuery = ref.mQuery;
            }
        }
        target.mfHasScheme = base.mfHasScheme;
        target.mScheme = base.mScheme;
    }
    // Set for every case after the branches, so a fragment of the base is never carried over.
    target.mfHasFragment = ref.mfHasFragment;
    target.mFragment = ref.mFragment;
    return Copy(JoinReference(target));
}

char* zoURI_S_Encode(const char* aText)
{
    if (aText == nullptr)
        return nullptr;
    return Copy(EncodeAll(aText));
}

// Undoes zoURI_S_Encode exactly, because that function also encodes "%" itself.
char* zoURI_S_Decode(const char* aText)
{
    if (aText == nullptr)
        return nullptr;
    return Copy(Decode(aText));
}
