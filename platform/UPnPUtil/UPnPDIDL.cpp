/*
 * Converts media objects between DIDL-Lite XML and packed data, in which a value is found by entry
 * number and tag. Reading walks an item or container element: its attributes and children with a
 * known name go to fixed tags, the others to numbered name and value pairs, and its res children
 * to a second packed block with one entry each. Writing goes the other way, using the same tags
 * and pairs, so both directions must agree on the tag layout. The reader's buffers are per-thread
 * scratch, cleared at the start of each parse, and the spans passed between its helpers point
 * either into the document or into that scratch. Two more functions write the request documents
 * for creating an item or a container from plain arguments.
 */
#include "platform/UPnPUtil/UPnPDIDL.h"

#include "platform/ILib/ILibStringParsers.h"
#include "platform/ILib/ILibXML.h"
#include "platform/ILib/ILibXmlEscape.h"
#include "platform/zo/zoArray.h"
#include "platform/zo/zoPackedDataBuilder.h"
#include "platform/zo/zoStringArray.h"
#include "platform/zo/zoURI.h"
#include "platform/zoLog/zoMemory.h"

#include <cstdio>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Sizes below this are stored in 32 bits and the others in 64; see SetSize.
const uint64_t kFourGiB = 0x100000000ull;

// A name against a wanted one in lower case (letters only), ignoring case:
// the length first, then the bytes with ASCII case folded.
template <size_t N>
inline bool NameIs(const char* aName, int aLength, const char (&aWantedLower)[N])
{
    // N counts the terminating zero of the literal, so N - 1 is its length. A null name matches
    // nothing.
    if (aName == nullptr || aLength != (int)(N - 1))
        return false;
    // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61). This is sound only for letters: with a
    // digit in the wanted text, the byte 0x11 would pass for '1' (0x31).
    for (size_t i = 0; i < N - 1; ++i)
        if ((aName[i] | 0x20) != aWantedLower[i])
            return false;
    return true;
}

// Compares the local name alone. The namespace prefix is held apart in NSTag, so an element
// matches whatever its prefix is.
template <size_t N>
inline bool NodeIs(const ILibXMLNode* aNode, const char (&aWantedLower)[N])
{
    return NameIs(aNode->Name, aNode->NameLength, aWantedLower);
}

// Bytes of a value up to its first zero byte (a value is read as a text).
struct Span {
    // Neither owned nor zero-terminated: it points into the document or a scratch string, and is
    // good only while that text stays unchanged.
    const char* mText;
    uint32_t mLength;
};

// Word-at-a-time tests of short texts (eight bytes at once, then the rest).
const uint64_t kOnes = 0x0101010101010101ull;
const uint64_t kHighs = 0x8080808080808080ull;

// The result is non-zero exactly when the word holds a zero byte, but it does not tell reliably
// which one. The borrow from a zero byte can also mark a 0x01 just above it, so use it only as a
// yes or no.
inline uint64_t ZeroBytes(uint64_t aWord)
{
    return (aWord - kOnes) & ~aWord & kHighs;
}

// Non-zero when a byte of the word is '&', '<' or below 0x20 (a zero byte,
// a control character or a blank other than ' ') or 0x7F.
inline uint64_t NotPlainBytes(uint64_t aWord)
{
    // The exclusive or turns a wanted byte into zero, which ZeroBytes then finds. The last term
    // finds bytes below 0x20: 0x09 - 0x20 gives 0xE9, with the high bit set. Masking with ~aWord
    // keeps bytes from 0x80 up, as in UTF-8 sequences, from counting as hits.
    return ZeroBytes(aWord ^ (kOnes * '&')) | ZeroBytes(aWord ^ (kOnes * '<')) | ZeroBytes(aWord ^ (kOnes * 0x7F)) |
           ((aWord - kOnes * 0x20) & ~aWord & kHighs);
}

// The byte form of NotPlainBytes. Both must accept the same set, or the answer of IsPlain would
// depend on where in the text a byte stands.
inline bool IsNotPlainByte(unsigned char aChar)
{
    return aChar == '&' || aChar == '<' || aChar < 0x20 || aChar == 0x7F;
}

// True when the bytes hold no reference, no markup, no zero byte and no
// control character.
bool IsPlain(const char* aText, size_t aLength)
{
    const char* p = aText;
    const char* end = aText + aLength;
#ifdef __SSE2__
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i del = _mm_set1_epi8(0x7F);
    const __m128i space = _mm_set1_epi8(0x20);
    // Sixteen bytes at a time while they last; the eight-byte and single-byte loops below finish
    // the remainder, so no load reaches past the end.
    for (; end - p >= 16; p += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Below 0x20 as unsigned bytes: the minimum with 0x20 is not 0x20.
        __m128i low = _mm_xor_si128(_mm_min_epu8(v, space), space);
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, lt)),
                                   _mm_or_si128(_mm_cmpeq_epi8(v, del), low));
        // Hits of the equality tests are 0xFF, but those of the range test are just non-zero: a
        // tab gives 0x09 ^ 0x20 = 0x29, whose high bit is clear. The movemask looks at high bits,
        // so the bytes are first compared with zero and a full mask of 0xFFFF means no hit.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(hit, _mm_setzero_si128())) != 0xFFFF)
            return false;
    }
#endif
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        // Copied rather than read through a cast pointer, because p may have any alignment.
        memcpy(&word, p, 8);
        if (NotPlainBytes(word) != 0)
            return false;
    }
    for (; p < end; ++p)
        if (IsNotPlainByte((unsigned char)*p))
            return false;
    return true;
}

// The four bytes "ab\0c" give a span of length 2. For a length of zero memchr is not called, so
// the pointer is not read.
Span TextSpan(const char* aText, size_t aLength)
{
    const void* zero = aLength != 0 ? memchr(aText, '\0', aLength) : nullptr;
    return {aText, (uint32_t)(zero != nullptr ? static_cast<const char*>(zero) - aText : aLength)};
}

// Unlike IsPlain, this lets '&' and '<' through, since it is used on URIs whose references are
// already expanded and where '&' is common.
bool HasControlCharacter(Span aText)
{
    const char* p = aText.mText;
    const char* end = p + aText.mLength;
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        memcpy(&word, p, 8);
        if ((ZeroBytes(word ^ (kOnes * 0x7F)) | ((word - kOnes * 0x20) & ~word & kHighs)) != 0)
            break;
    }
    // Continue bytewise from the word that stopped the loop, or with the last bytes when none did.
    // The word test only says that something is there; the loop below finds it.
    aText.mLength = (uint32_t)(end - p);
    aText.mText = p;
    for (uint32_t i = 0; i < aText.mLength; ++i) {
        unsigned char c = (unsigned char)aText.mText[i];
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

bool HasScheme(Span aURI)
{
    const char* p = aURI.mText;
    const char* end = p + aURI.mLength;
    if (p == end || !((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')))
        return false;
    while (p < end && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ||
                       *p == '+' || *p == '-' || *p == '.'))
        ++p;
    return p < end && *p == ':';
}

// A URI as it should be stored: resolved against the base (into aScratch)
// when relative, else aURI itself; false when it holds control characters
// (the caller drops it).
bool ResolvedURI(const char* aBaseURL, Span aURI, Span* aResolved, std::string& aScratch)
{
    // Checked before aResolved is set, so on false the caller's span is left as it was.
    if (HasControlCharacter(aURI))
        return false;
    *aResolved = aURI;
    // An empty URI stays empty instead of turning into the base URL, and without a base a relative
    // one is kept as it is.
    if (aURI.mLength == 0 || HasScheme(aURI) || aBaseURL == nullptr || *aBaseURL == '\0')
        return true;
    // The span has no terminating zero, which c_str() supplies for the call below. The result will
    // point into aScratch, so the caller has to use it before it resolves another URI with the
    // same scratch.
    std::string relative(aURI.mText, aURI.mLength);
    char* combined = zoURI_S_Combine(aBaseURL, relative.c_str());
    // When the two cannot be combined, the relative text itself is kept, so the URI is not lost.
    if (combined != nullptr)
        aScratch = combined;
    else
        aScratch.swap(relative);
    zoFree(combined);
    *aResolved = {aScratch.data(), (uint32_t)strlen(aScratch.c_str())};
    return true;
}

// The four characters that XML counts as white space.
bool IsBlankByte(char aChar)
{
    return aChar == ' ' || aChar == '\t' || aChar == '\r' || aChar == '\n';
}

// The element's text as ILibXMLNode_GetString reads it: plain character data
// (no markup, no reference) as it stands in the document, else decoded into
// aScratch.
Span ChildText(ILibXMLNode* aNode, std::string& aScratch)
{
    // There are three ways from here, the cheapest first: plain text is returned as a view of the
    // document, text with references or odd characters is decoded or trimmed, and the others go
    // through the general reader.
    char* inner = nullptr;
    int length = ILibReadInnerXML(aNode, &inner);
    // Next being the closing tag means that no other element lies between the start tag and its
    // end.
    if (length > 0 && aNode->Next == aNode->ClosingTag && IsPlain(inner, (size_t)length)) {
        // The only blank a plain text holds is ' '.
        while (length > 0 && *inner == ' ') {
            ++inner;
            --length;
        }
        while (length > 0 && inner[length - 1] == ' ')
            --length;
        return {inner, (uint32_t)length};
    }
    // A '<' in the inner text means markup, which only the general reader below can deal with.
    if (length > 0 && aNode->Next == aNode->ClosingTag && memchr(inner, '<', (size_t)length) == nullptr) {
        // Character data without markup; references expanded in aScratch.
        const char* text = inner;
        // Without a '&' nothing needs expanding, so the text stays a view of the document; a tab
        // or a line break is enough to bring such text here.
        if (memchr(inner, '&', (size_t)length) != nullptr) {
            aScratch.assign(inner, (size_t)length);
            // Unescaping works in place and returns the new length. Trimming comes after it, so a
            // blank that was written as a reference is trimmed as well.
            length = ILibInPlaceXmlUnEscapeLength(&aScratch[0], length);
            text = aScratch.data();
        }
        while (length > 0 && IsBlankByte(*text)) {
            ++text;
            --length;
        }
        while (length > 0 && IsBlankByte(text[length - 1]))
            --length;
        return TextSpan(text, (size_t)length);
    }
    // Make room for the whole inner text and one byte more, also when the length is zero or
    // negative, so that &aScratch[0] is a real buffer. The second resize cuts it to the length
    // that the reader returned.
    aScratch.resize((size_t)(length > 0 ? length : 0) + 1);
    aScratch.resize((size_t)ILibXMLNode_ReadStringInto(aNode, &aScratch[0]));
    return TextSpan(aScratch.data(), aScratch.size());
}

// Accepts decimal digits with spaces around them and nothing else: " 12 " gives 12, while "", "-1"
// and "12k" fail. On failure *aValue is left alone, so callers can skip the field.
bool ReadU64(Span aText, uint64_t* aValue)
{
    const char* p = aText.mText;
    const char* end = p + aText.mLength;
    while (p < end && *p == ' ')
        ++p;
    if (p == end || *p < '0' || *p > '9')
        return false;
    uint64_t value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        uint64_t next = value * 10 + (uint64_t)(*p - '0');
        // Detects overflow: 18446744073709551615 still passes, but one more wraps next to 0, and 0
        // / 10 differs from the value so far.
        if (next / 10 != value)
            return false;
        value = next;
    }
    while (p < end && *p == ' ')
        ++p;
    if (p != end)
        return false;
    *aValue = value;
    return true;
}

bool ReadU32(Span aText, uint32_t* aValue)
{
    uint64_t value;
    // 4294967296 is refused here rather than cut down to 0 by the cast below.
    if (!ReadU64(aText, &value) || value > 0xFFFFFFFFu)
        return false;
    *aValue = (uint32_t)value;
    return true;
}

// Only "1" and "true", in either case, count as true; other texts, the empty one included, are
// false.
bool IsTrue(Span aText)
{
    return (aText.mLength == 1 && aText.mText[0] == '1') || NameIs(aText.mText, (int)aText.mLength, "true");
}

int32_t TimeInSeconds(Span aText)
{
    // The parser wants a zero-terminated text, which a span is not. Up to 63 characters fit here
    // with their zero; longer ones take a heap copy.
    char text[64];
    if (aText.mLength < sizeof text) {
        memcpy(text, aText.mText, aText.mLength);
        text[aText.mLength] = '\0';
        return ILibString_ParseTimeString(text);
    }
    return ILibString_ParseTimeString(std::string(aText.mText, aText.mLength).c_str());
}

// An attribute's value, unescaped once (into aScratch when it holds a
// reference). *aRaw, when given, gets it before the cut at a zero byte.
Span AttributeValue(const ILibXMLAttribute* anAttribute, std::string& aScratch, Span* aRaw = nullptr)
{
    // An attribute without a value is read as an empty text.
    const char* value = anAttribute->Value != nullptr ? anAttribute->Value : "";
    size_t length = anAttribute->Value != nullptr ? (size_t)anAttribute->ValueLength : 0;
    // The common case: nothing to decode and no zero byte to cut at, so both spans are the same
    // view of the document.
    if (IsPlain(value, length)) {
        if (aRaw != nullptr)
            *aRaw = {value, (uint32_t)length};
        return {value, (uint32_t)length};
    }
    // Only a '&' calls for a copy. After that the spans point into aScratch and are lost when the
    // next attribute is read into it.
    if (length != 0 && memchr(value, '&', length) != nullptr) {
        aScratch.assign(value, length);
        aScratch.resize((size_t)ILibInPlaceXmlUnEscapeLength(&aScratch[0], (int)aScratch.size()));
        value = aScratch.data();
        length = aScratch.size();
    }
    if (aRaw != nullptr)
        *aRaw = {value, (uint32_t)length};
    return TextSpan(value, length);
}

// Covers both forms: xmlns:dc="..." has the prefix xmlns, and xmlns="..." has no prefix and that
// name. The attribute readers skip them, as otherwise they would be kept as extra pairs.
bool IsNamespaceDeclaration(const ILibXMLAttribute* anAttribute)
{
    return NameIs(anAttribute->Prefix, anAttribute->PrefixLength, "xmlns") ||
           (anAttribute->Prefix == nullptr && NameIs(anAttribute->Name, anAttribute->NameLength, "xmlns"));
}

// Scratch of the reader, kept between objects.
struct Scratch {
    // The strings below are separate because their spans overlap in time: the text of a child in
    // mText must survive while its attributes use mValue and mURI.
    zoPackedDataBuilder mEntry;
    zoPackedDataBuilder mResources;
    std::string mText;
    std::string mValue;
    std::string mURI;
    std::string mName;
    std::string mAlbumArt;
    // One vector serves all the children, since the attributes of one child are done with before
    // the next child is read.
    std::vector<ILibXMLAttribute> mAttributes = std::vector<ILibXMLAttribute>(16);
};
// One per thread, so parses on different threads do not meet. Two readers at work at once on the
// same thread would share it and spoil each other's data.
thread_local Scratch sScratch;

// Gathers one object. Its references lead to the thread's scratch, which still holds what the last
// parse left, so UPnPDIDL_Parse clears the builders and mAlbumArt first; the counters below start
// afresh with each reader.
struct ObjectReader {
    const char* mBaseURL;
    zoPackedDataBuilder& mEntry = sScratch.mEntry;
    zoPackedDataBuilder& mResources = sScratch.mResources;
    // The album-art pairs in the flat form of a string array: the count,
    // then each text with its terminating zero.
    std::string& mAlbumArt = sScratch.mAlbumArt;
    // Counts texts, not pictures: each picture adds two, its URI and its profile.
    uint32_t mAlbumArtTexts = 0;
    std::string& mText = sScratch.mText;
    std::string& mValue = sScratch.mValue;
    std::string& mURI = sScratch.mURI;
    std::string& mName = sScratch.mName;
    std::vector<ILibXMLAttribute>& mAttributes = sScratch.mAttributes;
    // One budget for the entry and all its resources together, as ReadResource counts its extra
    // attributes here too.
    int mExtraPairs = 0;
    // Extra pairs take the tags from the fixed count upwards, a name and then its value. Names
    // therefore stand at even offsets, which is how UPnPDIDL_Get finds them again.
    uint16_t mNextEntryExtra = kUPnPDIDL_Entry_FixedCount;

    static void SetText(zoPackedDataBuilder& aData, uint32_t anEntry, uint16_t aTag, Span aText)
    {
        aData.SetText(anEntry, aTag, aText.mText, aText.mLength);
    }
    // The first value wins: of two title elements the second is ignored. Numbers are set through
    // SetU32, which makes no such check.
    void SetTextOnce(uint16_t aTag, Span aText)
    {
        if (mEntry.GetData(0, aTag) == nullptr)
            SetText(mEntry, 0, aTag, aText);
    }
    static void SetU32(zoPackedDataBuilder& aData, uint32_t anEntry, uint16_t aTag, uint32_t aValue)
    {
        aData.SetData(anEntry, aTag, &aValue, sizeof aValue);
    }
    // 32 bits below 4 GiB, else 64.
    static void SetSize(zoPackedDataBuilder& aData, uint32_t anEntry, uint16_t aTag, uint64_t aValue)
    {
        // 4294967295 takes four bytes and 4294967296 takes eight.
        if (aValue < kFourGiB)
            SetU32(aData, anEntry, aTag, (uint32_t)aValue);
        else
            aData.SetData(anEntry, aTag, &aValue, sizeof aValue);
    }

    // The name in mName: the prefix and a colon when there is one, aLead before.
    Span Name(const char* aLead, const char* aPrefix, int aPrefixLength, const char* aName, int aNameLength)
    {
        // Attributes of the object are built with the lead "@" and child elements with none, as in
        // "@dlna:x" and "upnp:x"; the writer tells the two kinds apart by that first character.
        // The result points into mName, so it lasts until the next name is built.
        mName.assign(aLead);
        if (aPrefix != nullptr && aPrefixLength > 0) {
            mName.append(aPrefix, (size_t)aPrefixLength);
            mName += ':';
        }
        mName.append(aName, (size_t)aNameLength);
        return TextSpan(mName.data(), mName.size());
    }

    void AddEntryExtra(Span aName, Span aValue)
    {
        // Pairs beyond the limit are dropped without an error; the fixed fields are still read.
        if (mExtraPairs >= kUPnPDIDL_MaxExtraPairs)
            return;
        ++mExtraPairs;
        SetText(mEntry, 0, mNextEntryExtra++, aName);
        SetText(mEntry, 0, mNextEntryExtra++, aValue);
    }

    // Names are compared without their prefix and without case. A known name whose value cannot be
    // read, such as childCount="x", leaves no field and is not kept as an extra pair either. The
    // sense of neverPlayable is turned round: a true value stores Playable as 0.
    void ReadObjectAttributes(ILibXMLAttribute* anAttributes)
    {
        for (ILibXMLAttribute* a = anAttributes; a != nullptr; a = a->Next) {
            if (IsNamespaceDeclaration(a))
                continue;
            // The value may point into mValue, which the next attribute reuses, so it is put into
            // the entry within the same pass.
            Span value = AttributeValue(a, mValue);
            const char* name = a->Name;
            int length = a->NameLength;
            uint32_t number;
            if (NameIs(name, length, "id"))
                SetTextOnce(kUPnPDIDL_Entry_ID, value);
            else if (NameIs(name, length, "parentid"))
                SetTextOnce(kUPnPDIDL_Entry_ParentID, value);
            else if (NameIs(name, length, "restricted"))
                SetU32(mEntry, 0, kUPnPDIDL_Entry_Restricted, IsTrue(value) ? 1 : 0);
            else if (NameIs(name, length, "childcount")) {
                if (ReadU32(value, &number))
                    SetU32(mEntry, 0, kUPnPDIDL_Entry_ChildCount, number);
            } else if (NameIs(name, length, "searchable"))
                SetU32(mEntry, 0, kUPnPDIDL_Entry_Searchable, IsTrue(value) ? 1 : 0);
            else if (NameIs(name, length, "neverplayable"))
                SetU32(mEntry, 0, kUPnPDIDL_Entry_Playable, IsTrue(value) ? 0 : 1);
            else if (NameIs(name, length, "refid"))
                SetTextOnce(kUPnPDIDL_Entry_RefID, value);
            else if (mExtraPairs < kUPnPDIDL_MaxExtraPairs)
                AddEntryExtra(Name("@", a->Prefix, a->PrefixLength, name, length), value);
        }
    }

    void ReadAlbumArt(ILibXMLNode* aNode, Span aText)
    {
        Span uri;
        // A picture without a usable URI is left out altogether, before anything is appended, so
        // the texts stay in pairs.
        if (!ResolvedURI(mBaseURL, aText, &uri, mURI) || uri.mLength == 0)
            return;
        // The limit is in pictures and the count in texts, hence the factor of two.
        if (mAlbumArtTexts >= 2u * kUPnPDIDL_MaxResources)
            return;
        // The first picture reserves four bytes at the front for the count, which UPnPDIDL_Parse
        // fills in at the end. With the URI "u" and the profile "p" the string becomes 4 + 2 + 2 =
        // 8 bytes long.
        if (mAlbumArt.empty())
            mAlbumArt.assign(sizeof(uint32_t), '\0');
        mAlbumArt.append(uri.mText, uri.mLength);
        mAlbumArt.push_back('\0');
        // Without a profile an empty text is still appended. Otherwise the next URI would be taken
        // for the profile of this one.
        Span profile = {"", 0};
        for (ILibXMLAttribute* a = ILibGetXMLAttributesIn(aNode, mAttributes); a != nullptr; a = a->Next)
            if (NameIs(a->Name, a->NameLength, "profileid")) {
                profile = AttributeValue(a, mValue);
                break;
            }
        mAlbumArt.append(profile.mText, profile.mLength);
        mAlbumArt.push_back('\0');
        mAlbumArtTexts += 2;
    }

    void ReadResource(ILibXMLNode* aNode, Span aText)
    {
        if (mResources.GetEntryCount() >= (uint32_t)kUPnPDIDL_MaxResources)
            return;
        Span uri;
        // Control characters in the URI drop the whole resource, before an entry is added for it.
        // An empty URI is kept, unlike for album art.
        if (!ResolvedURI(mBaseURL, aText, &uri, mURI))
            return;
        uint32_t r = mResources.AddEntry();
        // Stored before the attributes are read: uri may point into mURI, which the importUri and
        // ifoFileURI cases use again.
        SetText(mResources, r, kUPnPDIDL_Res_URI, uri);
        // Tags start over for each resource, although the budget in mExtraPairs is shared.
        uint16_t nextExtra = kUPnPDIDL_Res_FixedCount;
        for (ILibXMLAttribute* a = ILibGetXMLAttributesIn(aNode, mAttributes); a != nullptr; a = a->Next) {
            if (IsNamespaceDeclaration(a))
                continue;
            Span raw;
            Span value = AttributeValue(a, mValue, &raw);
            const char* name = a->Name;
            int length = a->NameLength;
            uint32_t number;
            uint64_t big;
            // The length picks the few names worth comparing. In the cases, continue goes on to
            // the next attribute, so a known name with an unreadable value is dropped; break leads
            // to the extra pairs below the switch.
            switch (length) {
            case 4:
                if (NameIs(name, length, "size")) {
                    if (ReadU64(value, &big))
                        SetSize(mResources, r, kUPnPDIDL_Res_Size, big);
                    continue;
                }
                break;
            case 7:
                if (NameIs(name, length, "bitrate")) {
                    if (ReadU32(value, &number))
                        SetU32(mResources, r, kUPnPDIDL_Res_BitRate, number);
                    continue;
                }
                break;
            case 8:
                if (NameIs(name, length, "duration")) {
                    int32_t seconds = TimeInSeconds(value);
                    // A negative result means that the time could not be read, and then no
                    // duration is stored.
                    if (seconds >= 0)
                        SetU32(mResources, r, kUPnPDIDL_Res_Duration, (uint32_t)seconds);
                    continue;
                }
                break;
            case 9:
                if (NameIs(name, length, "importuri")) {
                    Span import;
                    if (ResolvedURI(mBaseURL, value, &import, mURI))
                        SetText(mResources, r, kUPnPDIDL_Res_ImportURI, import);
                    continue;
                }
                break;
            case 10:
                if (NameIs(name, length, "resolution")) {
                    SetText(mResources, r, kUPnPDIDL_Res_Resolution, value);
                    continue;
                }
                if (NameIs(name, length, "colordepth")) {
                    if (ReadU32(value, &number))
                        SetU32(mResources, r, kUPnPDIDL_Res_ColorDepth, number);
                    continue;
                }
                if (NameIs(name, length, "ifofileuri")) {
                    Span ifo;
                    if (ResolvedURI(mBaseURL, value, &ifo, mURI))
                        SetText(mResources, r, kUPnPDIDL_Res_IFOFileURI, ifo);
                    continue;
                }
                break;
            case 12:
                if (NameIs(name, length, "protocolinfo")) {
                    SetText(mResources, r, kUPnPDIDL_Res_ProtocolInfo, value);
                    continue;
                }
                if (NameIs(name, length, "resumeupload")) {
                    // Stricter than IsTrue: "true" does not count. The raw value is used so that a
                    // '1' followed by a zero byte, which the cut would shorten to "1", does not
                    // count either.
                    SetU32(mResources, r, kUPnPDIDL_Res_ResumeUpload, raw.mLength == 1 && raw.mText[0] == '1' ? 1 : 0);
                    continue;
                }
                if (NameIs(name, length, "uploadedsize")) {
                    if (ReadU64(value, &big))
                        SetSize(mResources, r, kUPnPDIDL_Res_UploadedSize, big);
                    continue;
                }
                break;
            case 13:
                if (NameIs(name, length, "bitspersample")) {
                    if (ReadU32(value, &number))
                        SetU32(mResources, r, kUPnPDIDL_Res_BitsPerSample, number);
                    continue;
                }
                break;
            case 15:
                if (NameIs(name, length, "nraudiochannels")) {
                    if (ReadU32(value, &number))
                        SetU32(mResources, r, kUPnPDIDL_Res_AudioChannels, number);
                    continue;
                }
                if (NameIs(name, length, "samplefrequency")) {
                    if (ReadU32(value, &number))
                        SetU32(mResources, r, kUPnPDIDL_Res_SampleFrequency, number);
                    continue;
                }
                break;
            default:
                break;
            }
            // Here the prefix is not stored, unlike for the object's attributes, which is why
            // AppendResource accepts only names without a colon.
            if (mExtraPairs < kUPnPDIDL_MaxExtraPairs) {
                ++mExtraPairs;
                SetText(mResources, r, nextExtra++, TextSpan(name, (size_t)length));
                SetText(mResources, r, nextExtra++, value);
            }
        }
    }

    void ReadChild(ILibXMLNode* aNode)
    {
        // May point into mText. Nothing that is called below writes to that string, so the text
        // stays valid while resources and album art read their attributes.
        Span text = ChildText(aNode, mText);
        const char* name = aNode->Name;
        int length = aNode->NameLength;
        uint32_t number;
        // Only the local name decides, so the prefix plays no part in choosing a field. A known
        // text element returns even when SetTextOnce ignored it, so repeats do not turn into extra
        // pairs.
        switch (length) {
        case 3:
            if (NameIs(name, length, "res")) {
                ReadResource(aNode, text);
                return;
            }
            break;
        case 4:
            if (NameIs(name, length, "date")) {
                SetTextOnce(kUPnPDIDL_Entry_Date, text);
                return;
            }
            break;
        case 5:
            if (NameIs(name, length, "title")) {
                SetTextOnce(kUPnPDIDL_Entry_Title, text);
                return;
            }
            if (NameIs(name, length, "class")) {
                SetTextOnce(kUPnPDIDL_Entry_Class, text);
                return;
            }
            if (NameIs(name, length, "album")) {
                SetTextOnce(kUPnPDIDL_Entry_Album, text);
                return;
            }
            if (NameIs(name, length, "genre")) {
                SetTextOnce(kUPnPDIDL_Entry_Genre, text);
                return;
            }
            break;
        case 6:
            if (NameIs(name, length, "artist")) {
                SetTextOnce(kUPnPDIDL_Entry_Artist, text);
                return;
            }
            break;
        case 7:
            if (NameIs(name, length, "creator")) {
                SetTextOnce(kUPnPDIDL_Entry_Creator, text);
                return;
            }
            break;
        case 11:
            if (NameIs(name, length, "description")) {
                SetTextOnce(kUPnPDIDL_Entry_Description, text);
                return;
            }
            if (NameIs(name, length, "albumarturi")) {
                ReadAlbumArt(aNode, text);
                return;
            }
            break;
        case 19:
            if (NameIs(name, length, "originaltracknumber")) {
                // A track number that does not read as one, such as "3a", leaves the switch and is
                // kept as an extra pair under its full name.
                if (ReadU32(text, &number)) {
                    SetU32(mEntry, 0, kUPnPDIDL_Entry_TrackNumber, number);
                    return;
                }
            }
            break;
        default:
            break;
        }
        // Tested here too, although AddEntryExtra does the same, to avoid building a name that
        // would be thrown away.
        if (mExtraPairs < kUPnPDIDL_MaxExtraPairs)
            AddEntryExtra(Name("", aNode->NSTag, aNode->NSLength, name, length), text);
    }
};

} // namespace

// Returns 0 and hands both packed blocks to the caller, who frees them, or returns -2 with both
// outputs null. The attributes are passed in and are not freed here. Whether the object is stored
// as a container depends on aItem, not on the name of the element.
int UPnPDIDL_Parse(const char* aBaseURL, ILibXMLNode* aNode, ILibXMLAttribute* anAttributes, int aItem,
                   zoPackedData_t** anEntry, zoPackedData_t** aResources)
{
    if (anEntry != nullptr)
        *anEntry = nullptr;
    if (aResources != nullptr)
        *aResources = nullptr;
    if (aNode == nullptr || !aNode->StartTag || anEntry == nullptr || aResources == nullptr ||
        !(NodeIs(aNode, "item") || NodeIs(aNode, "container")))
        return -2;
    ObjectReader reader;
    // The builders and the album-art string are shared scratch; without clearing them, fields of
    // an earlier object would show up in this one.
    reader.mEntry.Clear();
    reader.mResources.Clear();
    reader.mAlbumArt.clear();
    reader.mBaseURL = aBaseURL;
    reader.mEntry.AddEntry();
    // Sixteen bits wide, to match the getter that UPnPDIDL_Get uses for this tag.
    uint16_t container = aItem ? 0 : 1;
    reader.mEntry.SetData(0, kUPnPDIDL_Entry_Container, &container, sizeof container);
    // Defaults come first, so that restricted and neverPlayable attributes can replace them: an
    // object that says nothing is restricted and playable.
    ObjectReader::SetU32(reader.mEntry, 0, kUPnPDIDL_Entry_Restricted, 1);
    ObjectReader::SetU32(reader.mEntry, 0, kUPnPDIDL_Entry_Playable, 1);
    reader.ReadObjectAttributes(anAttributes);
    // Peer leads from one child element to its next sibling; deeper elements are not visited as
    // children of the object.
    for (ILibXMLNode* child = ILibXMLNode_FirstChild(aNode); child != nullptr; child = child->Peer)
        reader.ReadChild(child);
    // This has to wait until all children are read, since an artist may stand before or after the
    // creator in the document.
    if (reader.mEntry.GetData(0, kUPnPDIDL_Entry_Creator) == nullptr) {
        uint32_t length = 0;
        const char* artist = reader.mEntry.GetData(0, kUPnPDIDL_Entry_Artist, &length);
        if (artist != nullptr)
            reader.mEntry.SetData(0, kUPnPDIDL_Entry_Creator, artist, length);
    }
    if (reader.mAlbumArtTexts > 0) {
        // Fills the four bytes reserved by ReadAlbumArt: two pictures give a count of 4. It must
        // come before SetData, which takes the finished string.
        memcpy(&reader.mAlbumArt[0], &reader.mAlbumArtTexts, sizeof(uint32_t));
        reader.mEntry.SetData(0, kUPnPDIDL_Entry_AlbumArt, reader.mAlbumArt.data(), (uint32_t)reader.mAlbumArt.size());
    }
    *anEntry = reader.mEntry.Take();
    *aResources = reader.mResources.Take();
    return 0;
}

// Parses a text that holds exactly one object. Returns -5 when the text is null, too long or not
// well formed, and -2 when it holds no object or more than one. *aKind is 1 for an item and 2 for
// a container; with several objects it still tells the kind of the first, although the result is
// -2.
int UPnPDIDL_ParseElements(const char* aText, char** anEntryFlat, char** aResourceFlat, int* aKind)
{
    if (aKind != nullptr)
        *aKind = 0;
    if (anEntryFlat != nullptr)
        *anEntryFlat = nullptr;
    if (aResourceFlat != nullptr)
        *aResourceFlat = nullptr;
    if (aText == nullptr)
        return -5;
    size_t length = strlen(aText);
    // The length is passed on as an int, so it has to stay below 0x7FFFFFFF.
    if (length > 0x7FFFFFF0u)
        return -5;
    // The nodes point into this copy, so it is freed after the node list on every way out.
    char* buffer = zoStrdup(aText);
    ILibXMLNode* nodes = ILibParseXML(buffer, 0, (int)length);
    // The second call links the nodes, among others Peer and ClosingTag, which the readers above
    // follow; they cannot be used on an unprocessed list.
    if (nodes == nullptr || ILibProcessXMLNodeList(nodes) != 0) {
        ILibDestructXMLNodeList(nodes);
        zoFree(buffer);
        return -5;
    }
    ILibXMLNode* object = nullptr;
    int objects = 0;
    int kind = 0;
    // Next runs through all nodes in document order, nested ones too. A container with an item
    // inside it therefore counts as two objects and is refused.
    for (ILibXMLNode* n = nodes; n != nullptr; n = n->Next) {
        if (!n->StartTag)
            continue;
        int k = NodeIs(n, "item") ? 1 : NodeIs(n, "container") ? 2 : 0;
        if (k == 0)
            continue;
        if (objects++ == 0) {
            object = n;
            kind = k;
        }
    }
    if (aKind != nullptr)
        *aKind = kind;
    int result = -2;
    if (objects == 1) {
        zoPackedData_t* entry;
        zoPackedData_t* resources;
        ILibXMLAttribute* attributes = ILibGetXMLAttributes(object);
        // There is no base URL here, so relative URIs are stored as they stand.
        result = UPnPDIDL_Parse(nullptr, object, attributes, kind == 1 ? 1 : 0, &entry, &resources);
        ILibDestructXMLAttributeList(attributes);
        if (result == 0) {
            // Takes the flat data out of the block, which then belongs to the caller. The blocks
            // themselves are freed below in any case, whether or not their data was asked for.
            if (anEntryFlat != nullptr)
                *anEntryFlat = zoPackedData_TakeData(entry);
            if (aResourceFlat != nullptr)
                *aResourceFlat = zoPackedData_TakeData(resources);
            zoPackedData_Free(entry);
            zoPackedData_Free(resources);
        }
    }
    ILibDestructXMLNodeList(nodes);
    zoFree(buffer);
    return result;
}

namespace {

// Appends the text escaped for element content or an attribute value;
// control characters that XML 1.0 cannot carry are dropped.
void AppendEscaped(std::string& anOut, const char* aText, bool anAttribute)
{
    // A null text adds nothing, so an attribute or element with it comes out empty.
    if (aText == nullptr)
        return;
    for (const unsigned char* p = (const unsigned char*)aText; *p != '\0'; ++p) {
        switch (*p) {
        case '&': anOut += "&amp;"; break;
        case '<': anOut += "&lt;"; break;
        case '>': anOut += "&gt;"; break;
        case '"': anOut += "&quot;"; break;
        case '\'': anOut += "&apos;"; break;
        // An XML parser turns a raw tab or line break in an attribute value into a space; as a
        // reference it survives. In element content both can stand as they are.
        case '\t': anOut += anAttribute ? "&#9;" : "\t"; break;
        case '\n': anOut += anAttribute ? "&#10;" : "\n"; break;
        // Written as a reference in both places, because a parser changes a raw carriage return
        // into a line feed.
        case '\r': anOut += "&#13;"; break;
        default:
            // The bytes are unsigned here, so those from 0x80 up, the parts of UTF-8 sequences,
            // pass unchanged.
            if (*p >= 0x20 && *p != 0x7F)
                anOut += (char)*p;
        }
    }
}

// An XML name made of letters, digits, "_", "-", "." and at most one ":"
// between its parts.
bool IsXmlName(const char* aName)
{
    if (aName == nullptr)
        return false;
    const char* p = aName;
    int colons = 0;
    // True at the start of the name and after the colon, where only a letter or '_' may follow.
    // "a:b" passes; "a:", ":a", "a:b:c", "1a" and the empty name fail, the first and the last
    // because a part is still waiting at the end.
    bool partStart = true;
    for (; *p != '\0'; ++p) {
        char c = *p;
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (c == ':') {
            if (partStart || ++colons > 1)
                return false;
            partStart = true;
            continue;
        }
        if (partStart ? !letter : !(letter || other))
            return false;
        partStart = false;
    }
    return !partStart;
}

// A name the document may carry: no prefix, or one that it declares.
bool IsWritableName(const char* aName, bool aDLNA)
{
    if (!IsXmlName(aName))
        return false;
    const char* colon = strchr(aName, ':');
    // XML reserves names that begin with "xml", in any case.
    if (colon == nullptr)
        return strncasecmp(aName, "xml", 3) != 0;
    std::string prefix(aName, (size_t)(colon - aName));
    // The dlna prefix is declared only when DLNA output is asked for; using it otherwise would
    // make the document invalid. Prefixes are compared with case, as XML does.
    return prefix == "dc" || prefix == "upnp" || (aDLNA && prefix == "dlna");
}

// Only the value is escaped. The name goes out as given, so it must be a literal or have passed
// one of the name checks above; the same holds for AppendElement.
void AppendAttribute(std::string& anOut, const char* aName, const char* aValue)
{
    anOut += ' ';
    anOut += aName;
    anOut += "=\"";
    AppendEscaped(anOut, aValue, true);
    anOut += '"';
}

void AppendNumberAttribute(std::string& anOut, const char* aName, uint64_t aValue)
{
    // The largest 64-bit number has 20 digits, so it fits with its terminating zero.
    char text[24];
    snprintf(text, sizeof text, "%llu", (unsigned long long)aValue);
    AppendAttribute(anOut, aName, text);
}

void AppendElement(std::string& anOut, const char* aName, const char* aText)
{
    anOut += '<';
    anOut += aName;
    anOut += '>';
    AppendEscaped(anOut, aText, false);
    anOut += "</";
    anOut += aName;
    anOut += '>';
}

const char* Text(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag)
{
    return zoPackedData_GetData(aData, anEntry, aTag);
}

bool NonEmpty(const char* aText)
{
    return aText != nullptr && *aText != '\0';
}

// The attributes that ReadResource stores under fixed tags. Keep the two in step: an extra pair
// with one of these names is not written, since the same attribute twice in a tag is not
// well-formed XML.
const char* const kResourceAttributeNames[] = {
    "protocolInfo", "resolution", "duration",     "bitrate",         "colorDepth",      "size",         "resumeUpload",
    "ifoFileURI",   "importUri",  "uploadedSize", "nrAudioChannels", "sampleFrequency", "bitsPerSample"};

bool IsResourceAttributeName(const char* aName)
{
    for (const char* known : kResourceAttributeNames)
        if (strcasecmp(aName, known) == 0)
            return true;
    return false;
}

// The same for the attributes that ReadObjectAttributes knows.
const char* const kObjectAttributeNames[] = {"id",         "parentID",      "restricted", "childCount",
                                             "searchable", "neverPlayable", "refID"};

bool IsObjectAttributeName(const char* aName)
{
    for (const char* known : kObjectAttributeNames)
        if (strcasecmp(aName, known) == 0)
            return true;
    return false;
}

// With an index of -1 the packed data is not touched, so aResources may then be null; the element
// carries just the URI and the default protocolInfo.
void AppendResource(std::string& anOut, const zoPackedData_t* aResources, int32_t anIndex, const char* aURI, bool aDLNA)
{
    anOut += "<res";
    const char* protocolInfo = anIndex >= 0 ? Text(aResources, (uint32_t)anIndex, kUPnPDIDL_Res_ProtocolInfo) : nullptr;
    AppendAttribute(anOut, "protocolInfo", NonEmpty(protocolInfo) ? protocolInfo : "http-get:*:*:*");
    if (anIndex >= 0) {
        uint32_t r = (uint32_t)anIndex;
        bool found;
        const char* resolution = Text(aResources, r, kUPnPDIDL_Res_Resolution);
        if (NonEmpty(resolution))
            AppendAttribute(anOut, "resolution", resolution);
        uint32_t duration = zoPackedData_GetDataAsUInt32(aResources, r, kUPnPDIDL_Res_Duration, &found);
        if (found) {
            char text[32];
            // 3725 seconds come out as "1:02:05.000". Only whole seconds are stored, so the
            // fraction is always zero.
            snprintf(text, sizeof text, "%lu:%02lu:%02lu.000", (unsigned long)(duration / 3600),
                     (unsigned long)(duration / 60 % 60), (unsigned long)(duration % 60));
            AppendAttribute(anOut, "duration", text);
        }
        struct NumberField {
            uint16_t mTag;
            const char* mName;
            // Needs the dlna prefix, so the field is left out when that is not declared.
            bool mDLNA;
            // Leaves out a zero; for the other fields a stored zero is written, as in size="0".
            bool mNonZero;
        };
        const NumberField numbers[] = {
            {kUPnPDIDL_Res_BitRate, "bitrate", false, false},
            {kUPnPDIDL_Res_ColorDepth, "colorDepth", false, false},
            {kUPnPDIDL_Res_Size, "size", false, false},
            {kUPnPDIDL_Res_AudioChannels, "nrAudioChannels", false, false},
            {kUPnPDIDL_Res_SampleFrequency, "sampleFrequency", false, false},
            {kUPnPDIDL_Res_BitsPerSample, "bitsPerSample", false, false},
            {kUPnPDIDL_Res_ResumeUpload, "dlna:resumeUpload", true, true},
            {kUPnPDIDL_Res_UploadedSize, "dlna:uploadedSize", true, true},
        };
        for (const NumberField& n : numbers) {
            if (n.mDLNA && !aDLNA)
                continue;
            // Read as 64 bits for all the fields, because SetSize stores a size in either width.
            uint64_t value = zoPackedData_GetDataAsUInt64(aResources, r, n.mTag, &found);
            if (found && (!n.mNonZero || value != 0))
                AppendNumberAttribute(anOut, n.mName, value);
        }
        const char* import = Text(aResources, r, kUPnPDIDL_Res_ImportURI);
        if (NonEmpty(import))
            AppendAttribute(anOut, "importUri", import);
        const char* ifo = Text(aResources, r, kUPnPDIDL_Res_IFOFileURI);
        if (aDLNA && NonEmpty(ifo))
            AppendAttribute(anOut, "dlna:ifoFileURI", ifo);
        uint16_t count = zoPackedData_GetTagCount(aResources, r);
        for (uint16_t i = 0; i < count; ++i) {
            int32_t tag = zoPackedData_GetTagAt(aResources, r, i);
            // Start only from name tags, at even offsets from the fixed count; the value is at the
            // next tag.
            if (tag < kUPnPDIDL_Res_FixedCount || (tag - kUPnPDIDL_Res_FixedCount) % 2 != 0)
                continue;
            const char* name = Text(aResources, r, (uint16_t)tag);
            const char* value = Text(aResources, r, (uint16_t)(tag + 1));
            // Known names would double an attribute already written or one left out on purpose.
            if (value != nullptr && IsXmlName(name) && strchr(name, ':') == nullptr &&
                strncasecmp(name, "xml", 3) != 0 && !IsResourceAttributeName(name))
                AppendAttribute(anOut, name, value);
        }
    }
    anOut += '>';
    AppendEscaped(anOut, aURI, false);
    anOut += "</res>";
}

std::string LastPathSegment(const char* aURI)
{
    std::string path;
    zoURI* uri = zoURI_NewFromStr(aURI);
    const char* p = zoURI_GetPath(uri);
    if (p != nullptr)
        path = p;
    // The path was copied into a string of its own above, so the URI object can go.
    zoURI_Delete(uri);
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    std::string segment = slash == std::string::npos ? path : path.substr(slash + 1);
    char* decoded = zoURI_S_Decode(segment.c_str());
    std::string out = decoded != nullptr ? decoded : segment;
    zoFree(decoded);
    return out.empty() ? std::string(aURI) : out;
}

} // namespace

// Writes a whole DIDL-Lite document and returns it as a new string, which the caller frees. aURI
// names the resource to write first, aAllResources adds the others, and aDLNA allows the names
// that need the dlna prefix.
char* UPnPDIDL_Get(const zoPackedData_t* anEntry, const zoPackedData_t* aResources, int aAllResources, int aDLNA,
                   const char* aURI)
{
    const char* uri = aURI != nullptr ? aURI : "";
    bool dlna = aDLNA != 0;
    bool records = anEntry != nullptr && zoPackedData_GetEntryCount(anEntry) > 0;
    std::string out = "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                      "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\"";
    if (dlna)
        out += " xmlns:dlna=\"urn:schemas-dlna-org:metadata-1-0/\"";
    out += '>';

    // Without an entry there is still a valid document: one item with a title made from the URI
    // and one res. aResources is not looked at in this case.
    if (!records) {
        out += "<item id=\"0\" parentID=\"-1\" restricted=\"1\">";
        AppendElement(out, "dc:title", LastPathSegment(uri).c_str());
        AppendElement(out, "upnp:class", "object.item");
        AppendResource(out, nullptr, -1, uri, dlna);
        out += "</item></DIDL-Lite>";
        return zoStrdup(out.c_str());
    }

    bool found;
    bool container = zoPackedData_GetDataAsUInt16(anEntry, 0, kUPnPDIDL_Entry_Container) != 0;
    const char* element = container ? "container" : "item";
    out += '<';
    out += element;
    const char* id = Text(anEntry, 0, kUPnPDIDL_Entry_ID);
    const char* parent = Text(anEntry, 0, kUPnPDIDL_Entry_ParentID);
    AppendAttribute(out, "id", id != nullptr ? id : "");
    AppendAttribute(out, "parentID", parent != nullptr ? parent : "-1");
    uint32_t restricted = zoPackedData_GetDataAsUInt32(anEntry, 0, kUPnPDIDL_Entry_Restricted, &found);
    // An entry without the field is written as restricted, the same default as in UPnPDIDL_Parse.
    AppendAttribute(out, "restricted", !found || restricted != 0 ? "1" : "0");
    uint32_t childCount = zoPackedData_GetDataAsUInt32(anEntry, 0, kUPnPDIDL_Entry_ChildCount, &found);
    // A child count stored for an item is not written.
    if (found && container)
        AppendNumberAttribute(out, "childCount", childCount);
    uint32_t searchable = zoPackedData_GetDataAsUInt32(anEntry, 0, kUPnPDIDL_Entry_Searchable, &found);
    if (found)
        AppendAttribute(out, "searchable", searchable != 0 ? "1" : "0");
    uint32_t playable = zoPackedData_GetDataAsUInt32(anEntry, 0, kUPnPDIDL_Entry_Playable, &found);
    // The reverse of the reading side: Playable 0 becomes neverPlayable="1", and a playable object
    // gets no attribute.
    if (found && playable == 0)
        AppendAttribute(out, "neverPlayable", "1");
    const char* refID = Text(anEntry, 0, kUPnPDIDL_Entry_RefID);
    if (NonEmpty(refID))
        AppendAttribute(out, "refID", refID);
    // The extra pairs are gone through twice: here those with "@", which have to be written before
    // the start tag is closed, and after the class the ones that become elements.
    uint16_t tags = zoPackedData_GetTagCount(anEntry, 0);
    for (uint16_t i = 0; i < tags; ++i) {
        int32_t tag = zoPackedData_GetTagAt(anEntry, 0, i);
        if (tag < kUPnPDIDL_Entry_FixedCount || (tag - kUPnPDIDL_Entry_FixedCount) % 2 != 0)
            continue;
        const char* name = Text(anEntry, 0, (uint16_t)tag);
        const char* value = Text(anEntry, 0, (uint16_t)(tag + 1));
        // name + 1 skips the "@". The fixed attributes are refused, as a second one in the same
        // tag would break the document.
        if (name != nullptr && name[0] == '@' && value != nullptr && IsWritableName(name + 1, dlna) &&
            !IsObjectAttributeName(name + 1))
            AppendAttribute(out, name + 1, value);
    }
    out += '>';

    const char* title = Text(anEntry, 0, kUPnPDIDL_Entry_Title);
    // The title element is written in any case. The temporary string of LastPathSegment lives
    // until the call has ended, so its c_str() can be passed on. A stored but empty title stays
    // empty.
    AppendElement(out, "dc:title", title != nullptr ? title : LastPathSegment(uri).c_str());
    struct TextField {
        uint16_t mTag;
        const char* mName;
    };
    const TextField texts[] = {
        {kUPnPDIDL_Entry_Creator, "dc:creator"}, {kUPnPDIDL_Entry_Artist, "upnp:artist"},
        {kUPnPDIDL_Entry_Date, "dc:date"},       {kUPnPDIDL_Entry_Genre, "upnp:genre"},
        {kUPnPDIDL_Entry_Album, "upnp:album"},   {kUPnPDIDL_Entry_Description, "dc:description"},
    };
    for (const TextField& t : texts) {
        const char* value = Text(anEntry, 0, t.mTag);
        if (NonEmpty(value))
            AppendElement(out, t.mName, value);
    }
    // Zero stands for a field that is not there as well as for a stored 0; neither is written.
    uint32_t track = zoPackedData_GetDataAsUInt32(anEntry, 0, kUPnPDIDL_Entry_TrackNumber);
    if (track != 0) {
        char text[16];
        snprintf(text, sizeof text, "%lu", (unsigned long)track);
        AppendElement(out, "upnp:originalTrackNumber", text);
    }
    // Unpacks the flat form built by ReadAlbumArt into an array in which a URI and its profile
    // alternate.
    zoArray_t* art = zoPackedData_GetDataArray(anEntry, 0, kUPnPDIDL_Entry_AlbumArt, zoStringArray_UnFlattenerFunc);
    // Testing i + 1 keeps the profile within the array, and also works for a count of 0, where
    // subtracting from the unsigned count would wrap.
    for (uint32_t i = 0; i + 1 < zoArray_GetCount(art); i += 2) {
        const char* artURI = static_cast<const char*>(zoArray_At(art, i));
        const char* profile = static_cast<const char*>(zoArray_At(art, i + 1));
        out += "<upnp:albumArtURI";
        if (dlna && NonEmpty(profile))
            AppendAttribute(out, "dlna:profileID", profile);
        out += '>';
        AppendEscaped(out, artURI, false);
        out += "</upnp:albumArtURI>";
    }
    zoArray_Delete(art);
    const char* objectClass = Text(anEntry, 0, kUPnPDIDL_Entry_Class);
    // An empty class is replaced like an absent one, by the general class of the object's kind.
    AppendElement(out, "upnp:class",
                  NonEmpty(objectClass) ? objectClass
                  : container           ? "object.container"
                                        : "object.item");
    for (uint16_t i = 0; i < tags; ++i) {
        int32_t tag = zoPackedData_GetTagAt(anEntry, 0, i);
        if (tag < kUPnPDIDL_Entry_FixedCount || (tag - kUPnPDIDL_Entry_FixedCount) % 2 != 0)
            continue;
        const char* name = Text(anEntry, 0, (uint16_t)tag);
        const char* value = Text(anEntry, 0, (uint16_t)(tag + 1));
        // An extra element named res is left out, because a reader would take it for a resource;
        // those are written below from their own block.
        if (value != nullptr && name != nullptr && name[0] != '@' && IsWritableName(name, dlna) &&
            strcasecmp(name, "res") != 0)
            AppendElement(out, name, value);
    }

    uint32_t resourceCount = zoPackedData_GetEntryCount(aResources);
    int32_t first = -1;
    if (*uri != '\0') {
        // Takes the first resource whose URI equals the given one byte for byte. Without a match
        // first stays -1, and the URI is written with no stored attributes.
        for (uint32_t r = 0; r < resourceCount && first < 0; ++r) {
            const char* u = Text(aResources, r, kUPnPDIDL_Res_URI);
            if (u != nullptr && strcmp(u, uri) == 0)
                first = (int32_t)r;
        }
        AppendResource(out, aResources, first, uri, dlna);
    } else if (resourceCount > 0) {
        first = 0;
        const char* u = Text(aResources, 0, kUPnPDIDL_Res_URI);
        AppendResource(out, aResources, 0, u != nullptr ? u : "", dlna);
    }
    if (aAllResources) {
        for (uint32_t r = 0; r < resourceCount; ++r) {
            // Do not repeat the resource already written: with three of them and a match at 1 the
            // order is 1, 0, 2. When first is -1 none is skipped.
            if ((int32_t)r == first)
                continue;
            const char* u = Text(aResources, r, kUPnPDIDL_Res_URI);
            AppendResource(out, aResources, (int32_t)r, u != nullptr ? u : "", dlna);
        }
    }
    out += "</";
    out += element;
    out += "></DIDL-Lite>";
    return zoStrdup(out.c_str());
}

namespace {

// The start that both create requests share. It leaves the object element open, so the caller adds
// its own content and both closing tags.
std::string CreateRequestHead(const char* anElement, const char* aParentID, const char* aTitle,
                              unsigned long aNumber, const char* anObjectClass)
{
    std::string out = "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                      "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\" "
                      "xmlns:dlna=\"urn:schemas-dlna-org:metadata-1-0/\"><";
    out += anElement;
    // The id is empty because the server gives the new object its id.
    AppendAttribute(out, "id", "");
    AppendAttribute(out, "parentID", aParentID != nullptr ? aParentID : "");
    AppendAttribute(out, "restricted", "0");
    out += '>';
    AppendElement(out, "dc:title", aTitle != nullptr ? aTitle : "");
    AppendElement(out, "upnp:class", anObjectClass != nullptr ? anObjectClass : "");
    // 0 means no track number.
    if (aNumber != 0) {
        char text[24];
        snprintf(text, sizeof text, "%lu", (unsigned long)(uint32_t)aNumber);
        AppendElement(out, "upnp:originalTrackNumber", text);
    }
    return out;
}

} // namespace

char* UPnPDIDL_GetForCreateItemRequest(const char* aParentID, const char* aTitle, unsigned long aNumber,
                                       const char* anObjectClass, const char* aProtocolInfo, long long aSize)
{
    std::string out = CreateRequestHead("item", aParentID, aTitle, aNumber, anObjectClass);
    out += "<res";
    AppendAttribute(out, "protocolInfo", aProtocolInfo != nullptr ? aProtocolInfo : "");
    // A negative size means that it is not known, and the attribute is left out; 0 is written.
    if (aSize >= 0)
        AppendNumberAttribute(out, "size", (uint64_t)aSize);
    out += "></res></item></DIDL-Lite>";
    return zoStrdup(out.c_str());
}

// aCreateClassList holds entries parted by ';', each a class name with an optional flag after a
// comma. "object.item,1;object.container" gives two createClass elements, with includeDerived 1
// and 0.
char* UPnPDIDL_GetForCreateContainerRequest(const char* aParentID, const char* aTitle, unsigned long aNumber,
                                            const char* anObjectClass, const char* aCreateClassList)
{
    std::string out = CreateRequestHead("container", aParentID, aTitle, aNumber, anObjectClass);
    std::string list = aCreateClassList != nullptr ? aCreateClassList : "";
    size_t start = 0;
    // The loop also runs once with start at the end of the list, which gives an empty entry that
    // is skipped. After the last entry start is size + 1, and that ends it.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        std::string entry = list.substr(start, end - start);
        start = end + 1;
        size_t comma = entry.find(',');
        // Without a comma this takes the whole entry, as substr cuts an npos count to the end.
        std::string name = entry.substr(0, comma);
        std::string flag = comma == std::string::npos ? std::string() : entry.substr(comma + 1);
        // Skips what an empty list, a doubled ';' or one at the end leaves behind.
        if (name.empty())
            continue;
        out += "<upnp:createClass";
        // Only the first character of the flag counts: none or '0' gives 0, anything else gives 1.
        AppendAttribute(out, "includeDerived", !flag.empty() && flag[0] != '0' ? "1" : "0");
        out += '>';
        AppendEscaped(out, name.c_str(), false);
        out += "</upnp:createClass>";
    }
    out += "</container></DIDL-Lite>";
    return zoStrdup(out.c_str());
}
