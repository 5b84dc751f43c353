/*
 * Turns XML text into a flat list of tag nodes in document order and answers queries on it: names,
 * children, namespaces, text, attributes. Parsing is a single pass that copies no text: nodes hold
 * pointers into the caller's buffer, so that buffer has to outlive the list and later edits to it
 * show through. Attributes are checked for form while parsing but stored nowhere; each query scans
 * the tag again. Start and end tags are nodes of their own, tied to each other by ClosingTag.
 * Namespace lookup finds nothing until the table-building pass has run over the list. The list is
 * freed as a whole through its first node.
 */
#include "platform/ILib/ILibXML.h"

#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstddef>
#include <cstring>
#include <strings.h>

namespace {

// "xmlns" or "xmlns:prefix".
inline bool IsNamespaceDeclaration(const char* aName, int aLength)
{
    // The name must be exactly "xmlns" or go on with a colon and at least one more byte, so
    // "xmlns:" and "xmlnsfoo" are both ordinary attributes.
    return aLength >= 5 && memcmp(aName, "xmlns", 5) == 0 && (aLength == 5 || (aName[5] == ':' && aLength > 6));
}

const uint32_t kDocumentMagic = 0x584D4C44;  // "XMLD"

// One block per document: this header, then the nodes.
struct alignas(alignof(ILibXMLNode)) Document {
    uint32_t mMagic;
    int mStatus;   // 0 when the nesting is sound
    void* mChunks; // further node blocks, each led by a link
};

// Link at the head of a further node block; as large as the header, so that
// the magic test of a node that is not the head stays inside the block.
struct alignas(alignof(ILibXMLNode)) Chunk {
    Chunk* mNext;
    char mUnused[sizeof(Document) - sizeof(Chunk*)];
};
static_assert(sizeof(Document) % alignof(ILibXMLNode) == 0, "nodes follow the header");
static_assert(sizeof(void*) != 8 || sizeof(ILibXMLNode) == 64, "one cache line per node");

ILibXMLNode* FirstNode(Document* aDocument)
{
    return reinterpret_cast<ILibXMLNode*>(aDocument + 1);
}

// Steps back from the first node to the header in front of it, so it takes the pointer
// ILibParseXML returned and no other node of the list. The assertion is there to catch a caller
// that passes an inner node.
Document* DocumentOf(ILibXMLNode* aList)
{
    Document* document = reinterpret_cast<Document*>(aList) - 1;
    zoAssert(document->mMagic == kDocumentMagic);
    return document;
}

// Byte classes of the tokenizer.
enum : unsigned char {
    kSpace = 1,     // blank, tab, CR, LF
    kNameEnd = 2,   // ends an element or attribute name
    kColon = 4,
};

// Built at compile time. Bytes not listed keep flags of 0 and count as name bytes, which includes
// everything from 0x80 up, so UTF-8 names pass without being decoded or validated.
struct CharTable {
    unsigned char mFlags[256];
    constexpr CharTable()
        : mFlags()
    {
        const char spaces[] = {' ', '\t', '\r', '\n'};
        for (char c : spaces)
            mFlags[static_cast<unsigned char>(c)] = kSpace | kNameEnd;
        const char ends[] = {'/', '>', '<', '=', '"', '\''};
        for (char c : ends)
            mFlags[static_cast<unsigned char>(c)] = kNameEnd;
        // A colon is flagged but does not end a name; it only makes the qualified-name scan stop
        // its fast loop and note the position.
        mFlags[static_cast<unsigned char>(':')] = kColon;
    }
};
constexpr CharTable kChars;

inline bool IsSpace(char aChar)
{
    return (kChars.mFlags[static_cast<unsigned char>(aChar)] & kSpace) != 0;
}

inline bool IsNameEnd(char aChar)
{
    return (kChars.mFlags[static_cast<unsigned char>(aChar)] & kNameEnd) != 0;
}

inline const char* SkipSpaces(const char* aPos, const char* aEnd)
{
    while (aPos < aEnd && IsSpace(*aPos))
        ++aPos;
    return aPos;
}

// Returns the first byte that ends a name, or aEnd. Four bytes are classified at once by OR-ing
// their flags; the second loop then finds the exact end within the last group or the tail.
inline const char* ScanName(const char* aPos, const char* aEnd)
{
    const unsigned char* flagsOf = kChars.mFlags;
    while (aEnd - aPos >= 4 &&
           ((flagsOf[static_cast<unsigned char>(aPos[0])] | flagsOf[static_cast<unsigned char>(aPos[1])] |
             flagsOf[static_cast<unsigned char>(aPos[2])] | flagsOf[static_cast<unsigned char>(aPos[3])]) &
            kNameEnd) == 0)
        aPos += 4;
    while (aPos < aEnd && !IsNameEnd(*aPos))
        ++aPos;
    return aPos;
}

// First occurrence of a two- or three-byte marker in [aPos, aEnd), or null.
const char* FindMarker(const char* aPos, const char* aEnd, const char* aMarker, int aMarkerLength)
{
    while (aEnd - aPos >= aMarkerLength) {
        // The search covers only positions where the whole marker still fits: with 5 bytes left
        // and a 3-byte marker, the first 3. That keeps the memcmp below inside the range.
        const char* hit = static_cast<const char*>(
            memchr(aPos, aMarker[0], static_cast<size_t>(aEnd - aPos - aMarkerLength + 1)));
        if (hit == nullptr)
            return nullptr;
        if (memcmp(hit, aMarker, static_cast<size_t>(aMarkerLength)) == 0)
            return hit;
        aPos = hit + 1;
    }
    return nullptr;
}

inline bool StartsWith(const char* aPos, const char* aEnd, const char* aText, int aLength)
{
    return aEnd - aPos >= aLength && memcmp(aPos, aText, static_cast<size_t>(aLength)) == 0;
}

// Prefix, colon and local name lie next to each other in the buffer, so the qualified name starts
// at the prefix when there is one.
inline char* QualifiedName(const ILibXMLNode* aNode)
{
    return aNode->NSLength > 0 ? aNode->NSTag : aNode->Name;
}

// For "s:Body" this is 1 + 1 + 4 = 6; the middle 1 is the colon.
inline int QualifiedLength(const ILibXMLNode* aNode)
{
    return aNode->NSLength > 0 ? aNode->NSLength + 1 + aNode->NameLength : aNode->NameLength;
}

// Compares names as written, prefix included. Two prefixes bound to the same namespace therefore
// differ here, which is what matching an end tag to its start tag calls for.
inline bool SameName(const ILibXMLNode* aFirst, const ILibXMLNode* aSecond)
{
    const int length = QualifiedLength(aFirst);
    if (length != QualifiedLength(aSecond))
        return false;
    const char* first = QualifiedName(aFirst);
    const char* second = QualifiedName(aSecond);
    for (int i = 0; i < length; ++i) {
        if (first[i] != second[i])
            return false;
    }
    return true;
}

// Scans a qualified element name from aPos; the first colon goes to *aColon
// (null without one).
inline char* ScanQualifiedName(char* aPos, const char* aEnd, char** aColon)
{
    char* colon = nullptr;
    const unsigned char* flagsOf = kChars.mFlags;
    // This loop stops at a group holding any flagged byte, colons included, unlike ScanName. The
    // byte loop below then handles colons and the name end, and finishes the name.
    while (aEnd - aPos >= 4 &&
           (flagsOf[static_cast<unsigned char>(aPos[0])] | flagsOf[static_cast<unsigned char>(aPos[1])] |
            flagsOf[static_cast<unsigned char>(aPos[2])] | flagsOf[static_cast<unsigned char>(aPos[3])]) == 0)
        aPos += 4;
    for (; aPos < aEnd; ++aPos) {
        const unsigned char flags = flagsOf[static_cast<unsigned char>(*aPos)];
        if (flags == 0)
            continue;
        if (flags & kNameEnd)
            break;
        if (colon == nullptr)
            colon = aPos;
    }
    *aColon = colon;
    return aPos;
}

// Sets the name of a node from a qualified name and the position of its
// first colon (or null).
inline void SetSplitName(ILibXMLNode* aNode, char* aName, char* aNameEnd, char* aColon)
{
    if (aColon != nullptr && aColon != aName && aColon + 1 != aNameEnd) {
        aNode->NSTag = aName;
        aNode->NSLength = static_cast<int>(aColon - aName);
        aNode->Name = aColon + 1;
        aNode->NameLength = static_cast<int>(aNameEnd - aColon - 1);
    } else {
        aNode->NSTag = nullptr;
        aNode->NSLength = 0;
        aNode->Name = aName;
        aNode->NameLength = static_cast<int>(aNameEnd - aName);
    }
}

// First aChar in [aPos, aEnd), or null. Most attribute values and texts
// between tags are short: eight bytes at a time first, memchr for the rest.
inline const char* FindChar(const char* aPos, const char* aEnd, char aChar)
{
    const uint64_t ones = 0x0101010101010101ull;
    const uint64_t pattern = ones * static_cast<unsigned char>(aChar);
    // Bounds the word-wise part to 64 bytes; with 20 bytes in range it tests two words and leaves
    // 4 for the byte loop.
    const char* quick = aEnd - aPos > 64 ? aPos + 64 : aEnd;
    while (quick - aPos >= 8) {
        uint64_t word;
        memcpy(&word, aPos, 8);
        // The XOR turns each byte equal to aChar into zero, and the test below is nonzero exactly
        // when the word holds a zero byte. It doesn't tell reliably which one, so the byte loop
        // locates the first match.
        word ^= pattern;
        if (((word - ones) & ~word & (ones << 7)) != 0)
            break;  // one of these eight bytes is aChar
        aPos += 8;
    }
    for (; aPos < quick; ++aPos) {
        if (*aPos == aChar)
            return aPos;
    }
    if (aPos >= aEnd)
        return nullptr;
    return static_cast<const char*>(memchr(aPos, aChar, static_cast<size_t>(aEnd - aPos)));
}

// Skips the attributes of a start tag from aPos. Returns the position of the
// closing '>' (or of the '/' of "/>", with *aEmpty set), or null when the
// tag is not well formed or not closed before aEnd.
const char* ScanAttributes(const char* aPos, const char* aEnd, bool* aEmpty)
{
    for (;;) {
        aPos = SkipSpaces(aPos, aEnd);
        if (aPos >= aEnd)
            return nullptr;
        const char c = *aPos;
        if (c == '>') {
            *aEmpty = false;
            return aPos;
        }
        if (c == '/') {
            if (aPos + 1 < aEnd && aPos[1] == '>') {
                *aEmpty = true;
                return aPos;
            }
            return nullptr;
        }
        const char* nameEnd = ScanName(aPos, aEnd);
        if (nameEnd == aPos)
            return nullptr;
        aPos = SkipSpaces(nameEnd, aEnd);
        if (aPos >= aEnd || *aPos != '=')
            return nullptr;
        aPos = SkipSpaces(aPos + 1, aEnd);
        if (aPos >= aEnd || (*aPos != '"' && *aPos != '\''))
            return nullptr;
        // The closing quote must be the same character as the opening one, so the other kind may
        // appear inside the value.
        const char* close = FindChar(aPos + 1, aEnd, *aPos);
        if (close == nullptr)
            return nullptr;
        aPos = close + 1;
    }
}

// Skips a DOCTYPE from just after "<!DOCTYPE". Returns the position of its
// '>', or null for an internal subset or an unclosed declaration.
const char* SkipDoctype(const char* aPos, const char* aEnd)
{
    while (aPos < aEnd) {
        const char c = *aPos;
        if (c == '>')
            return aPos;
        // An internal subset is turned down rather than skipped, so a document that declares its
        // own entities is refused.
        if (c == '[')
            return nullptr;
        if (c == '"' || c == '\'') {
            // A quoted identifier may contain '>' or '[', so the scan resumes after its closing
            // quote.
            const char* close = static_cast<const char*>(memchr(aPos + 1, c, static_cast<size_t>(aEnd - aPos - 1)));
            if (close == nullptr)
                return nullptr;
            aPos = close;
        }
        ++aPos;
    }
    return nullptr;
}

// Walks the attributes of a start node. Tolerates any bytes: callers may have
// written into the buffer since the document was parsed.
class AttributeReader {
public:
    explicit AttributeReader(const ILibXMLNode* aNode)
    {
        if (aNode != nullptr && aNode->StartTag) {
            mPos = aNode->Name + aNode->NameLength;
            mEnd = aNode->Name + aNode->TagLength;
        }
    }

    // Next attribute into the given spans; false when there is none. The
    // first colon of the name, when asked, goes to *aColon (null without one).
    bool Next(char** aName, int* aNameLength, char** aValue, int* aValueLength, char** aColon = nullptr)
    {
        char* pos = SkipSpacesMutable(mPos);
        if (pos >= mEnd || *pos == '/' || *pos == '>')
            return Stop();
        char* colon = nullptr;
        char* nameEnd = aColon != nullptr ? ScanQualifiedName(pos, mEnd, &colon) : const_cast<char*>(ScanName(pos, mEnd));
        if (nameEnd == pos)
            return Stop();
        char* cursor = SkipSpacesMutable(nameEnd);
        if (cursor >= mEnd || *cursor != '=')
            return Stop();
        cursor = SkipSpacesMutable(cursor + 1);
        if (cursor >= mEnd || (*cursor != '"' && *cursor != '\''))
            return Stop();
        // The parser made sure of a closing quote, but an edit of the buffer may have removed it;
        // the value then runs to the end of the tag instead of past it.
        char* close = const_cast<char*>(FindChar(cursor + 1, mEnd, *cursor));
        if (close == nullptr)
            close = mEnd;
        *aName = pos;
        *aNameLength = static_cast<int>(nameEnd - pos);
        if (aColon != nullptr)
            *aColon = colon;
        *aValue = cursor + 1;
        *aValueLength = static_cast<int>(close - cursor - 1);
        mPos = close < mEnd ? close + 1 : mEnd;
        return true;
    }

private:
    char* SkipSpacesMutable(char* aPos) const
    {
        while (aPos < mEnd && IsSpace(*aPos))
            ++aPos;
        return aPos;
    }

    // Moving to the end makes the stop final: further calls to Next return false too.
    bool Stop()
    {
        mPos = mEnd;
        return false;
    }

    char* mPos = nullptr;
    char* mEnd = nullptr;
};

// Splits a name at its first colon (null without one).
void SplitAttributeName(char* aName, int aLength, char* colon, char** aPrefix, int* aPrefixLength, char** aLocal,
                        int* aLocalLength)
{
    if (colon != nullptr && colon != aName && colon != aName + aLength - 1) {
        *aPrefix = aName;
        *aPrefixLength = static_cast<int>(colon - aName);
        *aLocal = colon + 1;
        *aLocalLength = aLength - *aPrefixLength - 1;
    } else {
        *aPrefix = nullptr;
        *aPrefixLength = 0;
        *aLocal = aName;
        *aLocalLength = aLength;
    }
}

// Finds the attribute with the given qualified name.
bool FindAttribute(ILibXMLNode* aNode, const char* aName, char** aValue, int* aValueLength)
{
    if (aName == nullptr)
        return false;
    const size_t wanted = strlen(aName);
    AttributeReader reader(aNode);
    char* name;
    int nameLength;
    while (reader.Next(&name, &nameLength, aValue, aValueLength)) {
        if (static_cast<size_t>(nameLength) == wanted && memcmp(name, aName, wanted) == 0)
            return true;
    }
    return false;
}

// Accepts decimal digits only: an empty text, a sign or a blank fails, and *aValue is then left
// alone. Leading zeros are fine.
bool ParseUInt32(const char* aText, int aLength, uint32_t* aValue)
{
    if (aLength <= 0)
        return false;
    uint64_t value = 0;
    for (int i = 0; i < aLength; ++i) {
        if (aText[i] < '0' || aText[i] > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(aText[i] - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        // "4294967295" passes and "4294967296" fails.
        if (value > 0xFFFFFFFFu)
            return false;
    }
    *aValue = static_cast<uint32_t>(value);
    return true;
}

// Trims blanks at both ends of [*aText, *aText + *aLength).
void Trim(char** aText, int* aLength)
{
    char* begin = *aText;
    char* end = begin + *aLength;
    while (begin < end && IsSpace(*begin))
        ++begin;
    while (end > begin && IsSpace(end[-1]))
        --end;
    *aText = begin;
    *aLength = static_cast<int>(end - begin);
}

// Character data of an element without child elements, decoded into aOut
// (at least aLength bytes). Returns the decoded length.
int DecodeText(const char* aText, int aLength, char* aOut)
{
    const char* pos = aText;
    const char* end = aText + aLength;
    char* out = aOut;
    char* plainStart = out;  // start of the output run still to unescape
    while (pos < end) {
        const char* lt = static_cast<const char*>(memchr(pos, '<', static_cast<size_t>(end - pos)));
        const char* stop = lt != nullptr ? lt : end;
        memcpy(out, pos, static_cast<size_t>(stop - pos));
        out += stop - pos;
        pos = stop;
        if (lt == nullptr)
            break;
        const char* close = nullptr;
        int skip = 0;
        bool keep = false;
        if (StartsWith(pos, end, "<![CDATA[", 9)) {
            close = FindMarker(pos + 9, end, "]]>", 3);
            skip = 9;
            keep = true;
        } else if (StartsWith(pos, end, "<!--", 4)) {
            close = FindMarker(pos + 4, end, "-->", 3);
            skip = 4;
        } else if (StartsWith(pos, end, "<?", 2)) {
            close = FindMarker(pos + 2, end, "?>", 2);
            skip = 2;
        }
        // A '<' that opens none of these, or whose end marker is missing, is kept as an ordinary
        // character, and the scan goes on behind it.
        if (close == nullptr) {
            *out++ = *pos++;
            continue;
        }
        // The run has to be unescaped before CDATA is appended; otherwise entities inside the
        // CDATA would be decoded as well. It also keeps an entity from forming across a removed
        // comment.
        out = plainStart + ILibInPlaceXmlUnEscapeLength(plainStart, static_cast<int>(out - plainStart));
        if (keep) {
            memcpy(out, pos + skip, static_cast<size_t>(close - pos - skip));
            out += close - pos - skip;
        }
        // "]]>" and "-->" are 3 bytes long, "?>" is 2; a skip of 4 identifies the comment case.
        pos = close + (keep || skip == 4 ? 3 : 2);
        plainStart = out;
    }
    out = plainStart + ILibInPlaceXmlUnEscapeLength(plainStart, static_cast<int>(out - plainStart));
    return static_cast<int>(out - aOut);
}

} // namespace

namespace {

// Node blocks of one document: the first follows the header, further ones
// are chained from it. Grows geometrically; never more than ILibXML_MaxNodes.
class NodeArena {
public:
    NodeArena(Document* aDocument, size_t aCapacity)
        : mDocument(aDocument), mNext(FirstNode(aDocument)), mLimit(mNext + aCapacity), mCapacity(aCapacity)
    {
    }

    // A new node, or null past the node limit.
    inline ILibXMLNode* New()
    {
        if (mNext == mLimit && !Grow())
            return nullptr;
        return mNext++;
    }

private:
    // Adds a block twice the size of the last one, cut down so that all blocks together stay
    // within ILibXML_MaxNodes. A first block of 116 nodes is followed by one of 232. The new block
    // goes to the front of the document's chain, whose order matters only for freeing.
    bool Grow()
    {
        mTotal += mCapacity;
        if (mTotal >= static_cast<size_t>(ILibXML_MaxNodes))
            return false;
        size_t capacity = mCapacity * 2;
        if (capacity > static_cast<size_t>(ILibXML_MaxNodes) - mTotal)
            capacity = static_cast<size_t>(ILibXML_MaxNodes) - mTotal;
        Chunk* chunk = static_cast<Chunk*>(zoMalloc(sizeof(Chunk) + capacity * sizeof(ILibXMLNode)));
        chunk->mNext = static_cast<Chunk*>(mDocument->mChunks);
        mDocument->mChunks = chunk;
        mNext = reinterpret_cast<ILibXMLNode*>(chunk + 1);
        mLimit = mNext + capacity;
        mCapacity = capacity;
        return true;
    }

    Document* mDocument;
    ILibXMLNode* mNext;
    ILibXMLNode* mLimit;
    size_t mCapacity;
    size_t mTotal = 0;  // nodes of the blocks before the current one
};

// Frees the further blocks and then the header with its first block. The text buffer belongs to
// the caller and is not touched.
void FreeDocument(Document* aDocument)
{
    Chunk* chunk = static_cast<Chunk*>(aDocument->mChunks);
    while (chunk != nullptr) {
        Chunk* next = chunk->mNext;
        zoFree(chunk);
        chunk = next;
    }
    aDocument->mMagic = 0;
    zoFree(aDocument);
}

} // namespace

// Returns the first node, or null for bad arguments, refused markup or text without any tag.
// Markup that cannot be scanned is refused, while wrong nesting still yields a list and is
// reported by ILibProcessXMLNodeList. The text needs no terminating zero, since every scan is
// bounded by aLength.
ILibXMLNode* ILibParseXML(char* aBuffer, int aOffset, int aLength)
{
    if (aBuffer == nullptr || aOffset < 0 || aLength <= 0)
        return nullptr;
    char* const begin = aBuffer + aOffset;
    const char* const end = begin + aLength;

    // Descriptions and SOAP answers hold about one node per 12 bytes, large
    // media-server answers one per 32 to 60; more blocks follow when needed.
    size_t capacity = aLength < 65536 ? static_cast<size_t>(aLength) / 12 + 16 : static_cast<size_t>(aLength) / 32;
    if (capacity > static_cast<size_t>(ILibXML_MaxNodes))
        capacity = ILibXML_MaxNodes;
    Document* document = static_cast<Document*>(zoMalloc(sizeof(Document) + capacity * sizeof(ILibXMLNode)));
    document->mMagic = kDocumentMagic;
    document->mStatus = 0;
    document->mChunks = nullptr;
    NodeArena arena(document, capacity);

    ILibXMLNode* open[ILibXML_MaxDepth];           // elements open, innermost last
    // One slot more than the open stack: opening the deepest permitted element clears the slot
    // below it, and empty elements may still appear at that level.
    ILibXMLNode* lastChild[ILibXML_MaxDepth + 1];  // last element seen at each depth
    int depth = 0;
    lastChild[0] = nullptr;
    ILibXMLNode* previous = nullptr;
    const char* refusal = nullptr;

    char* pos = begin;
    for (;;) {
        // Text between tags gets no node; it is reached later through the tags on either side.
        // Text after the last tag is ignored.
        char* lt = const_cast<char*>(FindChar(pos, end, '<'));
        if (lt == nullptr)
            break;
        char* p = lt + 1;
        if (p >= end) {
            refusal = "unclosed tag";
            break;
        }
        const char c = *p;
        if (c == '/') {
            char* name = p + 1;
            char* colon;
            char* nameEnd = ScanQualifiedName(name, end, &colon);
            // Blanks are allowed before the '>' of an end tag but not after "</", a fact
            // ILibReadInnerXML relies on.
            const char* close = SkipSpaces(nameEnd, end);
            if (nameEnd == name || close >= end || *close != '>') {
                refusal = "malformed end tag";
                break;
            }
            ILibXMLNode* node = arena.New();
            if (node == nullptr) {
                refusal = "too many nodes";
                break;
            }
            SetSplitName(node, name, nameEnd, colon);
            node->StartTag = 0;
            node->EmptyTag = 0;
            node->Next = nullptr;
            node->Peer = nullptr;
            node->ClosingTag = nullptr;
            node->TagLength = static_cast<int>(close - node->Name);
            node->HasNamespaces = 0;
            if (previous != nullptr)
                previous->Next = node;
            previous = node;

            // Normally the innermost open element matches. If not, the document is marked unsound
            // and the search goes outward: in "<a><b></a>" the end tag skips b and closes a,
            // leaving b without a ClosingTag.
            int match = depth - 1;
            if (match < 0 || !SameName(open[match], node)) {
                document->mStatus = 1;
                while (match >= 0 && !SameName(open[match], node))
                    --match;
            }
            if (match >= 0) {
                ILibXMLNode* start = open[match];
                start->ClosingTag = node;
                node->ClosingTag = start;
                node->Parent = start->Parent;
                // Closes the matched element together with anything still open inside it.
                // lastChild at this depth still names that element, so its next sibling is linked
                // to it as Peer.
                depth = match;
            } else {
                // An end tag that matches nothing stays in the list with a null ClosingTag and
                // belongs to the innermost open element.
                node->Parent = depth > 0 ? open[depth - 1] : nullptr;
            }
            pos = const_cast<char*>(close) + 1;
            continue;
        }
        if (c == '?') {
            const char* close = FindMarker(p + 1, end, "?>", 2);
            if (close == nullptr) {
                refusal = "unclosed processing instruction";
                break;
            }
            pos = const_cast<char*>(close) + 2;
            continue;
        }
        // Comments, CDATA and DOCTYPE leave no node, and markup inside them is not read as tags.
        // Any other declaration refuses the document.
        if (c == '!') {
            const char* close = nullptr;
            if (StartsWith(p, end, "!--", 3)) {
                close = FindMarker(p + 3, end, "-->", 3);
                if (close != nullptr)
                    close += 3;
            } else if (StartsWith(p, end, "![CDATA[", 8)) {
                close = FindMarker(p + 8, end, "]]>", 3);
                if (close != nullptr)
                    close += 3;
            } else if (StartsWith(p, end, "!DOCTYPE", 8)) {
                close = SkipDoctype(p + 8, end);
                if (close != nullptr)
                    close += 1;
            }
            if (close == nullptr) {
                refusal = "unsupported or unclosed declaration";
                break;
            }
            pos = const_cast<char*>(close);
            continue;
        }

        // Start tag.
        char* colon;
        char* nameEnd = ScanQualifiedName(p, end, &colon);
        if (nameEnd == p) {
            refusal = "malformed start tag";
            break;
        }
        bool empty = false;
        const char* close;
        // Shortcut for a tag without attributes; anything else, "/>" included, goes through
        // ScanAttributes.
        if (nameEnd < end && *nameEnd == '>')
            close = nameEnd;
        else
            close = ScanAttributes(nameEnd, end, &empty);
        if (close == nullptr) {
            refusal = "malformed start tag";
            break;
        }
        ILibXMLNode* node = arena.New();
        if (node == nullptr) {
            refusal = "too many nodes";
            break;
        }
        SetSplitName(node, p, nameEnd, colon);
        node->StartTag = 1;
        node->EmptyTag = empty ? 1 : 0;
        node->Next = nullptr;
        node->Parent = depth > 0 ? open[depth - 1] : nullptr;
        node->Peer = nullptr;
        // An empty element is its own ClosingTag, since no end-tag node follows it.
        node->ClosingTag = empty ? node : nullptr;
        // Makes Name + TagLength point at the '>' for both tag forms. In "<a b='1'/>" the name is
        // at 1 and the '/' at 8, so the length is 8 - 1 + 1 = 8 and reaches the '>' at 9.
        node->TagLength = static_cast<int>(close - node->Name) + (empty ? 1 : 0);
        node->HasNamespaces = 0;
        if (previous != nullptr)
            previous->Next = node;
        previous = node;
        // Peer links start tags of one parent. At depth 0 it links several root elements, which
        // are accepted.
        if (lastChild[depth] != nullptr)
            lastChild[depth]->Peer = node;
        lastChild[depth] = node;
        if (!empty) {
            if (depth == ILibXML_MaxDepth) {
                refusal = "nesting too deep";
                break;
            }
            open[depth++] = node;
            // Clearing the slot keeps the first child from being linked to the last child of an
            // earlier element at the same depth.
            lastChild[depth] = nullptr;
        }
        pos = const_cast<char*>(close) + (empty ? 2 : 1);
    }

    // Any refusal discards the nodes built so far; there is no partial list.
    if (refusal != nullptr || previous == nullptr) {
        if (refusal != nullptr)
            zoLog(kzoLog_Info, 0, "XML document refused: %s\n", refusal);
        FreeDocument(document);
        return nullptr;
    }
    // Elements left open at the end of the text do not refuse the document, they only mark it
    // unsound.
    if (depth != 0)
        document->mStatus = 1;
    return FirstNode(document);
}

// Reports what the parser recorded and checks nothing again: 0 for sound nesting, 1 for unsound
// nesting or a null list. Takes the first node only.
int ILibProcessXMLNodeList(ILibXMLNode* aList)
{
    if (aList == nullptr)
        return 1;
    return DocumentOf(aList)->mStatus;
}

void ILibDestructXMLNodeList(ILibXMLNode* aList)
{
    if (aList == nullptr)
        return;
    FreeDocument(DocumentOf(aList));
}

// Flags the elements that carry a namespace declaration, so that a lookup can pass over the others
// without scanning their attributes. The parser leaves every flag clear. The result is 0 in each
// case.
int ILibXML_BuildNamespaceLookupTable(ILibXMLNode* aList)
{
    if (aList == nullptr)
        return 0;
    // Called only for its check that aList is the first node.
    DocumentOf(aList);
    for (ILibXMLNode* node = aList; node != nullptr; node = node->Next) {
        node->HasNamespaces = 0;
        AttributeReader reader(node);
        char *name, *value;
        int nameLength, valueLength;
        while (reader.Next(&name, &nameLength, &value, &valueLength)) {
            if (IsNamespaceDeclaration(name, nameLength)) {
                node->HasNamespaces = 1;
                break;
            }
        }
    }
    return 0;
}

// Climbs from the node through its parents, so the nearest declaration wins. A null or empty
// prefix asks for the default namespace. The result points into the buffer, still escaped and
// without a terminator, so *aLength is needed to read it; null means no declaration was found.
const char* ILibXML_LookupNamespace(ILibXMLNode* aNode, const char* aPrefix, int aPrefixLength, int* aLength)
{
    // Parents are searched from the start tag, which carries the attributes. An end tag without a
    // partner gives null here and finds nothing.
    if (aNode != nullptr && !aNode->StartTag)
        aNode = aNode->ClosingTag;
    if (aPrefix == nullptr || aPrefixLength < 0)
        aPrefixLength = 0;
    for (ILibXMLNode* node = aNode; node != nullptr; node = node->Parent) {
        if (!node->HasNamespaces)
            continue;
        AttributeReader reader(node);
        char *name, *value;
        int nameLength, valueLength;
        while (reader.Next(&name, &nameLength, &value, &valueLength)) {
            if (!IsNamespaceDeclaration(name, nameLength))
                continue;
            // Takes off the 6 bytes of "xmlns:": "xmlns:dc" has 8 bytes and leaves a prefix of 2,
            // while plain "xmlns" gives 0.
            const int prefixLength = nameLength > 6 ? nameLength - 6 : 0;
            if (prefixLength == aPrefixLength &&
                (prefixLength == 0 || memcmp(name + 6, aPrefix, static_cast<size_t>(prefixLength)) == 0)) {
                if (aLength != nullptr)
                    *aLength = valueLength;
                return value;
            }
        }
    }
    if (aLength != nullptr)
        *aLength = 0;
    return nullptr;
}

// Returns 0 for a match, in the manner of strcmp, and 1 otherwise or on null. Only the local name
// counts, and case matters.
int ILibXMLNode_Is(const ILibXMLNode* aNode, const char* aName)
{
    if (aNode == nullptr || aName == nullptr)
        return 1;
    const size_t length = strlen(aName);
    if (static_cast<size_t>(aNode->NameLength) != length)
        return 1;
    return memcmp(aNode->Name, aName, length) == 0 ? 0 : 1;
}

// In document order the first child directly follows its parent's start tag. If an end tag comes
// next, the element has no child elements. Further children follow through Peer.
ILibXMLNode* ILibXMLNode_FirstChild(const ILibXMLNode* aNode)
{
    if (aNode == nullptr || !aNode->StartTag || aNode->EmptyTag)
        return nullptr;
    ILibXMLNode* next = aNode->Next;
    if (next == nullptr || !next->StartTag || next->Parent != aNode)
        return nullptr;
    return next;
}

// Gives the raw span between the tags, unterminated and undecoded. Empty elements, end tags and
// elements never closed give 0 and a null pointer.
int ILibReadInnerXML(ILibXMLNode* aNode, char** aInnerXML)
{
    if (aInnerXML != nullptr)
        *aInnerXML = nullptr;
    if (aNode == nullptr || !aNode->StartTag || aNode->EmptyTag || aNode->ClosingTag == nullptr)
        return 0;
    // In "<a>hi</a>" the name is at 1 with a TagLength of 1, so the content starts at 3. The end
    // tag's name is at 7, less 2 is 5, which gives a length of 2.
    char* inner = aNode->Name + aNode->TagLength + 1;
    char* innerEnd = QualifiedName(aNode->ClosingTag) - 2;  // the "</" of the end tag
    if (aInnerXML != nullptr)
        *aInnerXML = inner;
    return static_cast<int>(innerEnd - inner);
}

// Returns a new string for the caller to zoFree and frees aEarlier, so one variable can be
// refilled again and again. With a null node aEarlier is kept and returned unchanged, which lets
// it serve as a default.
char* ILibXMLNode_GetString(ILibXMLNode* aNode, int aHumanReadable, char* aEarlier)
{
    if (aNode == nullptr)
        return aEarlier;
    zoFree(aEarlier);
    if (!aNode->StartTag && aNode->ClosingTag != nullptr)
        aNode = aNode->ClosingTag;
    char* inner = nullptr;
    int length = ILibReadInnerXML(aNode, &inner);
    // The raw length plus the terminator is enough, as decoding and trimming do not lengthen the
    // text.
    char* text = static_cast<char*>(zoMalloc(static_cast<size_t>(length) + 1));
    length = ILibXMLNode_ReadStringInto(aNode, text);
    if (aHumanReadable) {
        for (int i = 0; i < length; ++i) {
            // Tabs and line breaks count as control bytes here and become blanks as well.
            if (static_cast<unsigned char>(text[i]) < 0x20)
                text[i] = ' ';
        }
    }
    return text;
}

// aBuffer needs room for the length ILibReadInnerXML reports plus one byte. The result is
// zero-terminated in every case, and its length is returned.
int ILibXMLNode_ReadStringInto(ILibXMLNode* aNode, char* aBuffer)
{
    if (aNode == nullptr) {
        aBuffer[0] = 0;
        return 0;
    }
    if (!aNode->StartTag && aNode->ClosingTag != nullptr)
        aNode = aNode->ClosingTag;
    char* inner = nullptr;
    int length = ILibReadInnerXML(aNode, &inner);
    if (length == 0) {
        aBuffer[0] = 0;
        return 0;
    }
    // Another node before the end tag means child elements: the inner markup is then copied
    // trimmed but still escaped, so "<a> <b/> </a>" gives "<b/>".
    if (aNode->Next != aNode->ClosingTag) {
        Trim(&inner, &length);
        memcpy(aBuffer, inner, static_cast<size_t>(length));
    } else {
        length = DecodeText(inner, length, aBuffer);
        char* trimmed = aBuffer;
        // Trimming follows decoding, so blanks at the edges that came from CDATA go too. The move
        // has to allow overlap because source and target share the buffer.
        Trim(&trimmed, &length);
        memmove(aBuffer, trimmed, static_cast<size_t>(length));
    }
    aBuffer[length] = 0;
    return length;
}

// Blanks around the number are already trimmed. A missing node, empty text, a non-digit or a value
// beyond 32 bits all give aDefault.
uint32_t ILibXMLNode_GetUInt32(ILibXMLNode* aNode, uint32_t aDefault)
{
    if (aNode == nullptr)
        return aDefault;
    char* text = ILibXMLNode_GetString(aNode, 0, nullptr);
    uint32_t value = aDefault;
    if (!ParseUInt32(text, static_cast<int>(strlen(text)), &value))
        value = aDefault;
    zoFree(text);
    return value;
}

// Returns 0 when the text was understood and 1 otherwise, the reverse of the attribute getters.
// *aValue is written only on 0, so a caller can preset a default.
int ILibXMLNode_GetBool(ILibXMLNode* aNode, int* aValue)
{
    if (aNode == nullptr || aValue == nullptr)
        return 1;
    char* text = ILibXMLNode_GetString(aNode, 0, nullptr);
    int result = 1;
    if (strcmp(text, "1") == 0 || strcasecmp(text, "true") == 0 || strcasecmp(text, "yes") == 0) {
        *aValue = 1;
        result = 0;
    } else if (strcmp(text, "0") == 0 || strcasecmp(text, "false") == 0 || strcasecmp(text, "no") == 0) {
        *aValue = 0;
        result = 0;
    }
    zoFree(text);
    return result;
}

// Fills at most aCapacity entries but returns the number of attributes present, so a larger result
// tells the caller what size to retry with. A capacity of 0 just counts and permits a null buffer.
// Entries point into the text, with values still escaped.
int ILibGetXMLAttributesInto(ILibXMLNode* aNode, ILibXMLAttribute* aBuffer, int aCapacity)
{
    if (aNode == nullptr || !aNode->StartTag)
        return 0;
    char *name, *value;
    int nameLength, valueLength;
    int count = 0;
    AttributeReader reader(aNode);
    char* colon;
    while (reader.Next(&name, &nameLength, &value, &valueLength, &colon)) {
        if (count < aCapacity) {
            ILibXMLAttribute* attribute = &aBuffer[count];
            SplitAttributeName(name, nameLength, colon, &attribute->Prefix, &attribute->PrefixLength, &attribute->Name,
                               &attribute->NameLength);
            attribute->Value = value;
            attribute->ValueLength = valueLength;
            attribute->Parent = aNode;
            attribute->Next = nullptr;
            // Links the entries into a list within the array; the last one filled keeps a null
            // Next.
            if (count > 0)
                aBuffer[count - 1].Next = attribute;
        }
        ++count;
    }
    return count;
}

// Uses the vector as scratch space that grows when needed and is not shrunk, so repeated calls
// seldom allocate. Walk the result by Next, not by the vector's size, since entries past the end
// may be left from an earlier element. The next call on the same vector overwrites it.
ILibXMLAttribute* ILibGetXMLAttributesIn(ILibXMLNode* aNode, std::vector<ILibXMLAttribute>& aBuffer)
{
    int count = ILibGetXMLAttributesInto(aNode, aBuffer.data(), (int)aBuffer.size());
    if (count > (int)aBuffer.size()) {
        aBuffer.resize((size_t)count);
        count = ILibGetXMLAttributesInto(aNode, aBuffer.data(), count);
    }
    return count > 0 ? aBuffer.data() : nullptr;
}

ILibXMLAttribute* ILibGetXMLAttributes(ILibXMLNode* aNode)
{
    int count = ILibGetXMLAttributesInto(aNode, nullptr, 0);
    if (count == 0)
        return nullptr;
    // One block holds all entries, so a single zoFree releases the list. Lists from
    // ILibGetXMLAttributesIn belong to their vector and must not be freed this way.
    ILibXMLAttribute* list = static_cast<ILibXMLAttribute*>(zoMalloc((size_t)count * sizeof(ILibXMLAttribute)));
    ILibGetXMLAttributesInto(aNode, list, count);
    return list;
}

void ILibDestructXMLAttributeList(ILibXMLAttribute* aList)
{
    zoFree(aList);
}

// Returns 1 and an unescaped copy that the caller must zoFree, or 0 with *aValue left as it was.
int ILibXMLNode_GetStringAttribute(ILibXMLNode* aNode, const char* aName, char** aValue)
{
    char* value;
    int length;
    if (aValue == nullptr || !FindAttribute(aNode, aName, &value, &length))
        return 0;
    char* copy = static_cast<char*>(zoMalloc(static_cast<size_t>(length) + 1));
    memcpy(copy, value, static_cast<size_t>(length));
    copy[ILibInPlaceXmlUnEscapeLength(copy, length)] = 0;
    *aValue = copy;
    return 1;
}

int ILibXMLNode_ReadAttributeInto(ILibXMLNode* aNode, const char* aName, std::string& aValue)
{
    char* value;
    int length;
    if (!FindAttribute(aNode, aName, &value, &length))
        return 0;
    aValue.assign(value, static_cast<size_t>(length));
    // Without an '&' there is nothing to decode and the copy is used as it is. The length test
    // comes first so that an empty value is never searched or indexed.
    if (length > 0 && memchr(value, '&', static_cast<size_t>(length)) != nullptr)
        aValue.resize(static_cast<size_t>(ILibInPlaceXmlUnEscapeLength(&aValue[0], length)));
    return 1;
}

// Reads the digits straight from the buffer without allocating. Blanks around them are dropped but
// entities are not decoded, so a number written with character references fails. *aValue changes
// only when 1 is returned.
int ILibXMLNode_GetUInt32Attribute(ILibXMLNode* aNode, const char* aName, uint32_t* aValue)
{
    char* value;
    int length;
    if (aValue == nullptr || !FindAttribute(aNode, aName, &value, &length))
        return 0;
    char* text = value;
    Trim(&text, &length);
    uint32_t number;
    if (!ParseUInt32(text, length, &number))
        return 0;
    *aValue = number;
    return 1;
}
