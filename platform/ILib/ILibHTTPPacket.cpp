/*
 * Builds, edits, queries and serializes the head of an HTTP message: a request or status line plus
 * an ordered list of header fields. The packet owns a zoMalloc copy of each text it holds, so
 * callers keep their own buffers, and ILibDestructPacket releases the whole. The setters check
 * their input before they change anything and return -1 on bad text, which lets ILibPacket_GetRaw
 * join the parts without escaping. Queries compare field names without case and either take the
 * first matching field or walk the comma-separated tokens of all of them. Nothing here locks, so a
 * packet shared between threads needs outside synchronization.
 */
#include "platform/ILib/ILibHTTPPacket.h"

#include "platform/ILib/ILibHTTPChars.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstring>
#include <string>

namespace {

// Makes a terminated copy that the caller owns. A length of 0 gives an empty string, not null, and
// aText may then be null because it is not read.
char* Copy(const char* aText, int aLength)
{
    char* copy = static_cast<char*>(zoMalloc((size_t)aLength + 1));
    if (aLength > 0)
        memcpy(copy, aText, (size_t)aLength);
    // The terminator is not counted in the stored lengths, but code such as
    // ILibRequestIsV11OrBetter and ILibPacket_GetRaw reads some of these copies as C strings.
    copy[aLength] = 0;
    return copy;
}

// Resolves the length convention of the public functions: a negative length means the text is
// NUL-terminated and is measured here, with null counting as 0. A length of 0 or more is taken as
// given, so the text then needs no terminator.
int Length(const char* aText, int aLength)
{
    return aLength < 0 ? (aText != nullptr ? (int)strlen(aText) : 0) : aLength;
}

bool IsBlank(char aChar)
{
    return aChar == ' ' || aChar == '\t';
}

// No CR, LF, NUL or other control character (TAB allowed when aAllowTab).
bool Clean(const char* aText, int aLength, bool aAllowTab, bool aAllowBlank)
{
    for (int i = 0; i < aLength; ++i) {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and
        // would fail the control character test. As written, they pass.
        unsigned char c = (unsigned char)aText[i];
        if (c == '\t') {
            if (!aAllowTab)
                return false;
        } else if (c < 0x20 || c == 0x7f) {
            return false;
        } else if (c == ' ' && !aAllowBlank) {
            return false;
        }
    }
    return true;
}

// Empty text passes, so callers that need a name or method test for length 0 themselves.
bool IsToken(const char* aText, int aLength)
{
    for (int i = 0; i < aLength; ++i)
        if (!ILibHTTP_IsTokenChar((unsigned char)aText[i]))
            return false;
    return true;
}

bool EqualNoCase(const char* aFirst, int aFirstLength, const char* aSecond, int aSecondLength)
{
    // Comparing lengths first keeps a prefix from matching and bounds the loop for both texts.
    if (aFirstLength != aSecondLength)
        return false;
    for (int i = 0; i < aFirstLength; ++i)
        if (ILibHTTP_Lower(aFirst[i]) != ILibHTTP_Lower(aSecond[i]))
            return false;
    return true;
}

// Narrows the view by moving the pointer and the length; the text itself is not written. A view of
// 8 characters holding two blanks, "close" and one blank becomes "close" with length 5.
void Trim(const char*& aText, int& aLength)
{
    while (aLength > 0 && IsBlank(*aText)) {
        ++aText;
        --aLength;
    }
    while (aLength > 0 && IsBlank(aText[aLength - 1]))
        --aLength;
}

// Calls fn(token, length) for every comma-separated token of every field named aName.
template <typename Fn>
bool AnyToken(const packetheader* aPacket, const char* aName, Fn aFn)
{
    int nameLength = (int)strlen(aName);
    for (packetheader_field_node* f = aPacket->FirstField; f != nullptr; f = f->NextField) {
        if (!EqualNoCase(f->Field, f->FieldLength, aName, nameLength))
            continue;
        const char* p = f->FieldData;
        const char* end = p + f->FieldDataLength;
        while (p < end) {
            const char* comma = static_cast<const char*>(memchr(p, ',', (size_t)(end - p)));
            const char* stop = comma != nullptr ? comma : end;
            const char* token = p;
            int length = (int)(stop - p);
            Trim(token, length);
            // Elements that are empty after trimming, as in "a,,b", are skipped. The first true
            // from aFn ends the walk and becomes the result, so later tokens and fields are not
            // visited.
            if (length > 0 && aFn(token, length))
                return true;
            // After the last token stop equals end, so p moves beyond end and the loop finishes.
            p = stop + 1;
        }
    }
    return false;
}

} // namespace

packetheader* ILibCreateEmptyPacket(void)
{
    packetheader* p = static_cast<packetheader*>(zoMallocZeroed(sizeof(packetheader)));
    // Marks the status as not set. Serialized as it is, the packet gives "HTTP/1.1 200 " and no
    // fields, because ILibPacket_GetRaw replaces a code that is not positive with 200.
    p->StatusCode = -1;
    p->Version = Copy("1.1", 3);
    p->VersionLength = 3;
    return p;
}

static void FreeFields(packetheader* aPacket)
{
    packetheader_field_node* f = aPacket->FirstField;
    while (f != nullptr) {
        // The link must be read before the node that holds it is freed.
        packetheader_field_node* next = f->NextField;
        zoFree(f->Field);
        zoFree(f->FieldData);
        zoFree(f);
        f = next;
    }
    aPacket->FirstField = aPacket->LastField = nullptr;
}

// Frees the packet with everything it owns, so field nodes obtained from ILibRequestGetHeader are
// invalid afterwards. Null is ignored.
void ILibDestructPacket(packetheader* aPacket)
{
    if (aPacket == nullptr)
        return;
    FreeFields(aPacket);
    zoFree(aPacket->Directive);
    zoFree(aPacket->DirectiveObj);
    zoFree(aPacket->StatusData);
    zoFree(aPacket->Version);
    zoFree(aPacket);
}

// Adds copies at the tail, so fields are sent in the order they were added. It checks nothing:
// ILibAddHeaderEx validates first, and ILibClonePacket passes on what the source already holds.
static void AppendField(packetheader* aPacket, const char* aName, int aNameLength, const char* aValue, int aValueLength)
{
    // The zeroed node has a null NextField, which ends the list.
    packetheader_field_node* f =
        static_cast<packetheader_field_node*>(zoMallocZeroed(sizeof(packetheader_field_node)));
    f->Field = Copy(aName, aNameLength);
    f->FieldLength = aNameLength;
    f->FieldData = Copy(aValue, aValueLength);
    f->FieldDataLength = aValueLength;
    if (aPacket->LastField != nullptr)
        aPacket->LastField->NextField = f;
    else
        aPacket->FirstField = f;
    aPacket->LastField = f;
}

// Makes a deep copy that shares no text or node with the source, so either packet can be changed
// or destroyed first.
packetheader* ILibClonePacket(const packetheader* aPacket)
{
    if (aPacket == nullptr)
        return nullptr;
    packetheader* p = static_cast<packetheader*>(zoMallocZeroed(sizeof(packetheader)));
    *p = *aPacket;
    // The struct assignment also copied the source's list pointers. Unless they are cleared,
    // AppendField would link the new nodes onto the source's last field.
    p->FirstField = p->LastField = nullptr;
    p->Directive = aPacket->Directive ? Copy(aPacket->Directive, aPacket->DirectiveLength) : nullptr;
    p->DirectiveObj = aPacket->DirectiveObj ? Copy(aPacket->DirectiveObj, aPacket->DirectiveObjLength) : nullptr;
    p->StatusData = aPacket->StatusData ? Copy(aPacket->StatusData, aPacket->StatusDataLength) : nullptr;
    p->Version = aPacket->Version ? Copy(aPacket->Version, aPacket->VersionLength) : nullptr;
    for (packetheader_field_node* f = aPacket->FirstField; f != nullptr; f = f->NextField)
        AppendField(p, f->Field, f->FieldLength, f->FieldData, f->FieldDataLength);
    return p;
}

int ILibSetVersion(packetheader* aPacket, const char* aVersion, int aLength)
{
    aLength = Length(aVersion, aLength);
    // Blanks and tabs are refused as well as control characters, since the version is written
    // straight into the start line.
    if (aVersion == nullptr || aLength == 0 || !Clean(aVersion, aLength, false, false))
        return -1;
    // The old text is freed before the new one is copied, so aVersion must not point into this
    // packet's own version.
    zoFree(aPacket->Version);
    aPacket->Version = Copy(aVersion, aLength);
    aPacket->VersionLength = aLength;
    return 0;
}

int ILibSetDirective(packetheader* aPacket, const char* aMethod, int aMethodLength, const char* aTarget,
                     int aTargetLength)
{
    aMethodLength = Length(aMethod, aMethodLength);
    aTargetLength = Length(aTarget, aTargetLength);
    if (aMethod == nullptr || aTarget == nullptr || aMethodLength == 0 || aTargetLength == 0)
        return -1;
    // All checks come before the first free, so a refused call leaves the earlier method and
    // target in place.
    if (!IsToken(aMethod, aMethodLength))
        return -1;
    // The start line separates its parts by single blanks, so a target such as "/a b" would read
    // as two parts and is refused.
    if (!Clean(aTarget, aTargetLength, false, false))
        return -1;
    zoFree(aPacket->Directive);
    zoFree(aPacket->DirectiveObj);
    aPacket->Directive = Copy(aMethod, aMethodLength);
    aPacket->DirectiveLength = aMethodLength;
    aPacket->DirectiveObj = Copy(aTarget, aTargetLength);
    aPacket->DirectiveObjLength = aTargetLength;
    return 0;
}

int ILibSetStatusCode(packetheader* aPacket, int aCode, const char* aReason, int aReasonLength)
{
    aReasonLength = Length(aReason, aReasonLength);
    // The range keeps the code at three digits. A null reason is accepted and stored as an empty
    // string, while a reason with a line break is refused.
    if (aCode < 100 || aCode > 999 || (aReason != nullptr && !Clean(aReason, aReasonLength, true, true)))
        return -1;
    aPacket->StatusCode = aCode;
    zoFree(aPacket->StatusData);
    aPacket->StatusData = Copy(aReason != nullptr ? aReason : "", aReasonLength);
    aPacket->StatusDataLength = aReasonLength;
    return 0;
}

// Adds a field without looking for one of the same name, so repeated calls produce repeated
// fields. To replace a value, call ILibRemoveHeader first.
int ILibAddHeaderEx(packetheader* aPacket, const char* aName, int aNameLength, const char* aValue,
                    int aValueLength)
{
    aNameLength = Length(aName, aNameLength);
    aValueLength = Length(aValue, aValueLength);
    if (aName == nullptr || aNameLength == 0)
        return -1;
    if (!IsToken(aName, aNameLength))
        return -1;
    if (aValue == nullptr)
        aValue = "";
    // A CR or LF in the value would end the field's line early and turn the rest into another
    // field or the end of the head.
    if (!Clean(aValue, aValueLength, true, true))
        return -1;
    // Only the local pointer and length change, so the stored copy loses its outer blanks and the
    // caller's text stays as it was.
    Trim(aValue, aValueLength);
    AppendField(aPacket, aName, aNameLength, aValue, aValueLength);
    return 0;
}

int ILibAddHeader(packetheader* aPacket, const char* aName, const char* aValue)
{
    return ILibAddHeaderEx(aPacket, aName, -1, aValue, -1);
}

// Removes every field of that name and returns how many there were, 0 if none. Unlike
// ILibRequestGetHeader, it needs a packet and a name that are not null.
int ILibRemoveHeader(packetheader* aPacket, const char* aName)
{
    int nameLength = (int)strlen(aName);
    int removed = 0;
    packetheader_field_node* prev = nullptr;
    packetheader_field_node* f = aPacket->FirstField;
    while (f != nullptr) {
        packetheader_field_node* next = f->NextField;
        if (EqualNoCase(f->Field, f->FieldLength, aName, nameLength)) {
            if (prev != nullptr)
                prev->NextField = next;
            else
                aPacket->FirstField = next;
            // Keeps the tail right for the next AppendField. With fields A, B, B, removing B takes
            // two nodes and leaves LastField at A; removing a sole field leaves both ends null.
            if (aPacket->LastField == f)
                aPacket->LastField = prev;
            zoFree(f->Field);
            zoFree(f->FieldData);
            zoFree(f);
            ++removed;
        } else {
            // prev moves only past nodes that stay, so a run of adjacent matches is unlinked from
            // the same predecessor.
            prev = f;
        }
        f = next;
    }
    return removed;
}

int ILibPacket_NameIs(const packetheader_field_node* aField, const char* aName, int aNameLength)
{
    return EqualNoCase(aField->Field, aField->FieldLength, aName, Length(aName, aNameLength));
}

// Returns the packet's own node, not a copy: it is valid until that field is removed or the packet
// destroyed. Where a name is repeated, the first field wins.
packetheader_field_node* ILibRequestGetHeader(const packetheader* aPacket, const char* aName)
{
    if (aPacket == nullptr || aName == nullptr)
        return nullptr;
    int nameLength = (int)strlen(aName);
    for (packetheader_field_node* f = aPacket->FirstField; f != nullptr; f = f->NextField)
        if (EqualNoCase(f->Field, f->FieldLength, aName, nameLength))
            return f;
    return nullptr;
}

int ILibRequestHasHeader(const packetheader* aPacket, const char* aName)
{
    return ILibRequestGetHeader(aPacket, aName) != nullptr;
}

// Unlike ILibRequestGetHeader, this returns a fresh copy of the first match's value, which the
// caller releases with zoFree. Null means there is no such field, while a field with an empty
// value gives an empty string.
char* ILibGetHeaderLine(const packetheader* aPacket, const char* aName, int aNameLength)
{
    if (aPacket == nullptr || aName == nullptr)
        return nullptr;
    aNameLength = Length(aName, aNameLength);
    for (packetheader_field_node* f = aPacket->FirstField; f != nullptr; f = f->NextField)
        if (EqualNoCase(f->Field, f->FieldLength, aName, aNameLength))
            return Copy(f->FieldData, f->FieldDataLength);
    return nullptr;
}

// Method names are matched with case, unlike field names: "GET" is found, "get" gives
// ILibMethod_Other. So does a packet without a request line, such as a response.
int ILibRequestGetMethod(const packetheader* aPacket)
{
    if (aPacket == nullptr || aPacket->Directive == nullptr)
        return ILibMethod_Other;
    static const struct {
        const char* mName;
        int mMethod;
    } kMethods[] = {{"GET", ILibMethod_GET},         {"HEAD", ILibMethod_HEAD},
                    {"POST", ILibMethod_POST},       {"SUBSCRIBE", ILibMethod_SUBSCRIBE},
                    {"UNSUBSCRIBE", ILibMethod_UNSUBSCRIBE}, {"NOTIFY", ILibMethod_NOTIFY}};
    for (const auto& m : kMethods)
        if (aPacket->DirectiveLength == (int)strlen(m.mName) &&
            memcmp(aPacket->Directive, m.mName, (size_t)aPacket->DirectiveLength) == 0)
            return m.mMethod;
    return ILibMethod_Other;
}

int ILibRequestHasPragma(const packetheader* aPacket, const char* aPragma)
{
    if (aPacket == nullptr || aPragma == nullptr)
        return 0;
    int wanted = (int)strlen(aPragma);
    return AnyToken(aPacket, "Pragma", [&](const char* aToken, int aLength) {
        const char* eq = static_cast<const char*>(memchr(aToken, '=', (size_t)aLength));
        // Only the part before "=" is compared. For the token "x = 1" the name is first "x " with
        // length 2, then trimmed to "x", so asking for "X" succeeds whatever the value is.
        int nameLength = eq != nullptr ? (int)(eq - aToken) : aLength;
        const char* name = aToken;
        Trim(name, nameLength);
        return EqualNoCase(name, nameLength, aPragma, wanted);
    });
}

int ILibRequestIsV11OrBetter(const packetheader* aPacket)
{
    if (aPacket == nullptr || aPacket->Version == nullptr)
        return 0;
    const char* v = aPacket->Version;
    const char* dot = strchr(v, '.');
    // The parts are compared as numbers, not as text: strtol stops at the dot, so "1.10" gives 1
    // and 10 and passes, "1.0" fails, and "2" passes with minor 0.
    long major = strtol(v, nullptr, 10);
    long minor = dot != nullptr ? strtol(dot + 1, nullptr, 10) : 0;
    return major > 1 || (major == 1 && minor >= 1);
}

int ILibRequestHasConnectionClose(const packetheader* aPacket)
{
    if (aPacket == nullptr)
        return 0;
    // Finds "close" beside other tokens, as in "Upgrade, close". The 5 must equal the word's
    // length, because EqualNoCase rejects unequal lengths before it compares characters.
    return AnyToken(aPacket, "Connection",
                    [](const char* aToken, int aLength) { return EqualNoCase(aToken, aLength, "close", 5); });
}

// Reports only what the packet says. The HTTP version is not considered, so a 1.1 packet without a
// Connection field gives 0 here and in ILibRequestHasConnectionClose.
int ILibRequestHasConnectionKeepAlive(const packetheader* aPacket)
{
    if (aPacket == nullptr)
        return 0;
    return AnyToken(aPacket, "Connection",
                    [](const char* aToken, int aLength) { return EqualNoCase(aToken, aLength, "keep-alive", 10); });
}

void ILibSetNoCacheHeaders(packetheader* aResponse, int aNoCache, const packetheader* aRequest)
{
    if (!aNoCache)
        return;
    if (aRequest != nullptr && ILibRequestIsV11OrBetter(aRequest))
        ILibAddHeader(aResponse, "Cache-Control", "no-cache");
    else
        ILibAddHeader(aResponse, "Pragma", "no-cache");
}

// Returns the head as new terminated text, released with zoFree. The length stored in aLength
// leaves out the terminator, and aLength may be null.
char* ILibPacket_GetRaw(const packetheader* aPacket, int* aLength)
{
    std::string out;
    const char* version = aPacket->Version != nullptr ? aPacket->Version : "1.1";
    // The method decides the kind of message: a packet with both a method and a status code is
    // written as a request, and its status is left out.
    if (aPacket->Directive != nullptr) {
        out.append(aPacket->Directive, (size_t)aPacket->DirectiveLength);
        out += ' ';
        out.append(aPacket->DirectiveObj != nullptr ? aPacket->DirectiveObj : "/");
        out += " HTTP/";
        out += version;
    } else {
        out += "HTTP/";
        out += version;
        out += ' ';
        out += std::to_string(aPacket->StatusCode > 0 ? aPacket->StatusCode : 200);
        // This blank is written even without a reason, because the status line requires it after
        // the code.
        out += ' ';
        if (aPacket->StatusData != nullptr)
            out.append(aPacket->StatusData, (size_t)aPacket->StatusDataLength);
    }
    out += "\r\n";
    for (packetheader_field_node* f = aPacket->FirstField; f != nullptr; f = f->NextField) {
        out.append(f->Field, (size_t)f->FieldLength);
        out += ": ";
        out.append(f->FieldData, (size_t)f->FieldDataLength);
        out += "\r\n";
    }
    // The empty line that ends the head; a body would follow directly after it.
    out += "\r\n";
    char* raw = Copy(out.data(), (int)out.size());
    if (aLength != nullptr)
        *aLength = (int)out.size();
    return raw;
}

void ILibLogPacket(const packetheader* aPacket, int aModule)
{
    // The level is tested first so that no text is built when debug output is off for this module.
    if (aPacket == nullptr || !zoLog_WillLog(kzoLog_Debug, aModule))
        return;
    int length = 0;
    // Works on a serialized copy because the loop writes terminators into it to cut out the lines.
    char* raw = ILibPacket_GetRaw(aPacket, &length);
    char* line = raw;
    while (*line != 0) {
        char* end = strstr(line, "\r\n");
        if (end == nullptr)
            break;
        // A line of length 0 is the end of the head, so the loop stops there.
        if (end == line)
            break;
        *end = 0;
        // The line is passed as an argument, not as the format, so percent signs in a URL or value
        // are printed as they are.
        zoLog(kzoLog_Debug, aModule, "  %s\n", line);
        line = end + 2;
    }
    zoFree(raw);
}
