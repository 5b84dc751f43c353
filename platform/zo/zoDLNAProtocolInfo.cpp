/*
 * Splits a protocol info text of four fields joined by colons, answers questions about it and
 * writes it back. The constructors that take text or a URI all end in zoDLNAProtocolInfo_New,
 * where ReadFourth turns the fourth field into parameters and a flag word. Getters read the
 * parameters, the flag word or, where flags say nothing, the MIME type. Setters that change the
 * flag word must call WriteFlags afterwards, because the text form is built from the parameters
 * and not from the word. A null info is accepted throughout the public functions.
 */
#include "platform/zo/zoDLNAProtocolInfo.h"

#include "platform/zo/zoURI.h"
#include "platform/zoLog/zoMemory.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

struct Parameter {
    std::string mName;
    std::string mValue;
    // Tells "name" from "name=", which both have an empty mValue, so that each is written back as
    // it was read.
    bool mfHasValue;
};

// The DLNA parameters, in the order the text form writes them.
const char* const kDLNAParameters[] = {"DLNA.ORG_PN", "DLNA.ORG_OP",    "DLNA.ORG_PS",
                                       "DLNA.ORG_CI", "DLNA.ORG_FLAGS", "DLNA.ORG_MAXSP"};
constexpr int kDLNAParameterCount = sizeof(kDLNAParameters) / sizeof(kDLNAParameters[0]);

// GetQOSMode compares these by address, so GetTransferMode has to return these very pointers and
// not equal texts.
const char* const kStreaming = "Streaming";
const char* const kInteractive = "Interactive";
const char* const kBackground = "Background";

// The index doubles as the writing position in DLNAParameters; -1 marks a parameter that
// FourthField puts after the DLNA ones.
int DLNAParameterIndex(const std::string& aName)
{
    for (int i = 0; i < kDLNAParameterCount; ++i)
        if (strcasecmp(aName.c_str(), kDLNAParameters[i]) == 0)
            return i;
    return -1;
}

bool IsBlank(char aChar)
{
    return aChar == ' ' || aChar == '\t' || aChar == '\r' || aChar == '\n';
}

int HexValue(char aChar)
{
    if (aChar >= '0' && aChar <= '9')
        return aChar - '0';
    if (aChar >= 'a' && aChar <= 'f')
        return aChar - 'a' + 10;
    if (aChar >= 'A' && aChar <= 'F')
        return aChar - 'A' + 10;
    return -1;
}

// The size includes the terminator. No pointer to the block is kept here, so it is the caller's to
// release.
char* NewText(const std::string& aText)
{
    char* text = static_cast<char*>(zoMalloc(aText.size() + 1));
    memcpy(text, aText.c_str(), aText.size() + 1);
    return text;
}

bool StartsWithNoCase(const std::string& aText, const char* aPrefix)
{
    return strncasecmp(aText.c_str(), aPrefix, strlen(aPrefix)) == 0;
}

struct ExtensionType {
    const char* mExtension;
    const char* mMimeType;
};

// Written without the dot, as the comparison starts behind it. No extension occurs twice, so the
// order of the entries does not affect the result.
const ExtensionType kExtensionTypes[] = {
    {"mp3", "audio/mpeg"},     {"m4a", "audio/mp4"},        {"aac", "audio/aac"},       {"wav", "audio/wav"},
    {"flac", "audio/flac"},    {"ogg", "audio/ogg"},        {"oga", "audio/ogg"},       {"opus", "audio/ogg"},
    {"wma", "audio/x-ms-wma"}, {"lpcm", "audio/L16"},       {"pcm", "audio/L16"},       {"aif", "audio/aiff"},
    {"aiff", "audio/aiff"},    {"ac3", "audio/ac3"},        {"mp4", "video/mp4"},       {"m4v", "video/mp4"},
    {"mpg", "video/mpeg"},     {"mpeg", "video/mpeg"},      {"ts", "video/mp2t"},       {"m2ts", "video/mp2t"},
    {"mts", "video/mp2t"},     {"mkv", "video/x-matroska"}, {"avi", "video/x-msvideo"}, {"wmv", "video/x-ms-wmv"},
    {"asf", "video/x-ms-asf"}, {"mov", "video/quicktime"},  {"flv", "video/x-flv"},     {"3gp", "video/3gpp"},
    {"webm", "video/webm"},    {"vob", "video/mpeg"},       {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},
    {"jpe", "image/jpeg"},     {"png", "image/png"},        {"gif", "image/gif"},       {"bmp", "image/bmp"},
    {"tif", "image/tiff"},     {"tiff", "image/tiff"},      {"webp", "image/webp"},
};

// Only the last path segment counts, so a dot in a folder name is not taken for an extension:
// "/a.b/song" gives "*", "/a/track.01.MP3" gives "audio/mpeg". The result is a constant text and
// never points into aPath.
const char* MimeTypeOfPath(const char* aPath)
{
    if (aPath == nullptr)
        return "*";
    const char* segment = strrchr(aPath, '/');
    segment = segment != nullptr ? segment + 1 : aPath;
    const char* dot = strrchr(segment, '.');
    if (dot == nullptr || dot[1] == '\0')
        return "*";
    for (const ExtensionType& type : kExtensionTypes)
        if (strcasecmp(dot + 1, type.mExtension) == 0)
            return type.mMimeType;
    return "*";
}

} // namespace

struct zoDLNAProtocolInfo {
    std::string mProtocol;
    std::string mNetwork;
    std::string mMimeType;
    std::string mFourth; // as written; used while there are no parameters
    std::vector<Parameter> mParameters;
    // The first eight digits of DLNA.ORG_FLAGS as a number, 0 while that parameter is absent.
    // Whoever changes it calls WriteFlags to keep the two equal.
    uint32_t mFlags = 0;
    // -1 leaves the choice to the flags and the MIME type; 0 and 1 are set by SetTransmitMode and
    // override it in GetTransferMode.
    int mForcedMode = -1;
    // Only stored and handed back. Duplicate copies the pointer, not what it points to, and Delete
    // does not free it.
    void* mUserData = nullptr;

    // The first parameter of that name, ignoring case. The pointer leads into mParameters and is
    // void once a parameter is added or erased.
    Parameter* Find(const char* aName)
    {
        for (Parameter& p : mParameters)
            if (strcasecmp(p.mName.c_str(), aName) == 0)
                return &p;
        return nullptr;
    }
    const Parameter* Find(const char* aName) const { return const_cast<zoDLNAProtocolInfo*>(this)->Find(aName); }

    void ReadFourth()
    {
        size_t start = 0;
        // With "a;b" the pieces start at 0 and 2; after the last piece start becomes 4, beyond the
        // size of 3, and the loop ends. An empty field makes one pass with an empty piece.
        while (start <= mFourth.size()) {
            size_t end = mFourth.find(';', start);
            if (end == std::string::npos)
                end = mFourth.size();
            // Blanks around a parameter carry nothing (and would move with it
            // when the parameters are written in their order).
            size_t first = start, last = end;
            while (first < last && IsBlank(mFourth[first]))
                ++first;
            while (last > first && IsBlank(mFourth[last - 1]))
                --last;
            std::string piece = mFourth.substr(first, last - first);
            // Empty pieces, as in "a;;b", are dropped. A lone "*" adds no parameter either, so
            // FourthField then returns the field as written.
            if (!piece.empty() && piece != "*") {
                Parameter p;
                // Splits at the first equals sign; later ones stay in the value.
                size_t eq = piece.find('=');
                p.mfHasValue = eq != std::string::npos;
                p.mName = p.mfHasValue ? piece.substr(0, eq) : piece;
                if (p.mfHasValue)
                    p.mValue = piece.substr(eq + 1);
                mParameters.push_back(p);
            }
            start = end + 1;
        }
        const Parameter* flags = Find("DLNA.ORG_FLAGS");
        if (flags != nullptr)
            mFlags = ReadFlags(flags->mValue);
    }

    // The first eight hexadecimal digits; fewer digits are the leading ones.
    static uint32_t ReadFlags(const std::string& aText)
    {
        // Example: "017" has three digits and reads as 0x17, then moves up by 4 * (8 - 3) = 20
        // bits to 0x01700000, the same as "01700000". A character that is not hexadecimal ends the
        // number.
        uint32_t value = 0;
        int digits = 0;
        for (; digits < 8 && digits < (int)aText.size(); ++digits) {
            int v = HexValue(aText[digits]);
            if (v < 0)
                break;
            value = (value << 4) | (uint32_t)v;
        }
        // Without this the shift below would be by 32 bits, which is undefined for a 32-bit value.
        if (digits == 0)
            return 0;
        return digits < 8 ? value << (4 * (8 - digits)) : value;
    }

    void WriteFlags()
    {
        char text[40];
        // Eight digits of flags and 24 zeros make 32 characters, which fit the buffer with their
        // terminator. Digits behind the first eight that were read from a text are lost here,
        // which is why the setters avoid needless writes.
        snprintf(text, sizeof(text), "%08X%024X", (unsigned)mFlags, 0u);
        Parameter* flags = Find("DLNA.ORG_FLAGS");
        if (flags == nullptr) {
            // Appending at the end is enough, as DLNAParameters finds the place when the text is
            // written.
            mParameters.push_back(Parameter{"DLNA.ORG_FLAGS", text, true});
            return;
        }
        flags->mValue = text;
        flags->mfHasValue = true;
    }

    static void AppendParameter(std::string& aOut, const Parameter& aParameter)
    {
        if (!aOut.empty())
            aOut += ';';
        aOut += aParameter.mName;
        if (aParameter.mfHasValue) {
            aOut += '=';
            aOut += aParameter.mValue;
        }
    }

    std::string DLNAParameters() const
    {
        std::string out;
        // The outer loop runs over the fixed names, so parameters read as OP, PN come out as PN,
        // OP. Repeated ones are all kept, in the order they were read.
        for (int i = 0; i < kDLNAParameterCount; ++i)
            for (const Parameter& p : mParameters)
                if (DLNAParameterIndex(p.mName) == i)
                    AppendParameter(out, p);
        return out;
    }

    std::string FourthField() const
    {
        // Without parameters the text is returned as it was read, such as "*". As soon as a setter
        // adds one, mFourth no longer shows.
        if (mParameters.empty())
            return mFourth;
        std::string out = DLNAParameters();
        for (const Parameter& p : mParameters)
            if (DLNAParameterIndex(p.mName) < 0)
                AppendParameter(out, p);
        return out;
    }
};

zoDLNAProtocolInfo_t* zoDLNAProtocolInfo_New(const char* aText, uint32_t aLength)
{
    if (aText == nullptr)
        return nullptr;
    // With an explicit length the text need not end in a zero; strnlen stops at whichever comes
    // first.
    size_t length = aLength == kzoDLNAProtocolInfo_ToZero ? strlen(aText) : strnlen(aText, aLength);
    size_t begin = 0;
    while (begin < length && IsBlank(aText[begin]))
        ++begin;
    while (length > begin && IsBlank(aText[length - 1]))
        --length;
    std::string text(aText + begin, length - begin);
    // In "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3" the colons are at 8, 10 and 21, so the MIME type
    // is the 10 characters from 11. A missing colon carries npos through to c3 and the text is
    // refused with null. Colons after the third belong to the fourth field.
    size_t c1 = text.find(':');
    size_t c2 = c1 == std::string::npos ? c1 : text.find(':', c1 + 1);
    size_t c3 = c2 == std::string::npos ? c2 : text.find(':', c2 + 1);
    if (c3 == std::string::npos)
        return nullptr;
    zoDLNAProtocolInfo_t* info = new zoDLNAProtocolInfo;
    info->mProtocol = text.substr(0, c1);
    info->mNetwork = text.substr(c1 + 1, c2 - c1 - 1);
    info->mMimeType = text.substr(c2 + 1, c3 - c2 - 1);
    info->mFourth = text.substr(c3 + 1);
    info->ReadFourth();
    return info;
}

zoDLNAProtocolInfo_t* zoDLNAProtocolInfo_NewFromURI(const char* aURI)
{
    if (aURI == nullptr)
        return nullptr;
    zoURI* uri = zoURI_NewFromStr(aURI);
    // A path ending in "track.flac" gives "http-get:*:audio/flac:*"; an unknown extension leaves
    // "*" as the MIME type.
    std::string text = "http-get:*:";
    text += MimeTypeOfPath(zoURI_GetPath(uri));
    text += ":*";
    zoURI_Delete(uri);
    return zoDLNAProtocolInfo_New(text.c_str());
}

zoDLNAProtocolInfo_t* zoDLNAProtocolInfo_NewFromProfileInfo(const char* aProfileInfo, uint32_t aLength)
{
    if (aProfileInfo == nullptr)
        return nullptr;
    size_t length = aLength == kzoDLNAProtocolInfo_ToZero ? strlen(aProfileInfo) : strnlen(aProfileInfo, aLength);
    std::string text = "http-get:*:";
    // The caller passes the last two fields, such as "audio/mpeg:DLNA.ORG_PN=MP3". Without a colon
    // in it the third separator is missing and the result is null.
    text.append(aProfileInfo, length);
    return zoDLNAProtocolInfo_New(text.c_str());
}

zoDLNAProtocolInfo_t* zoDLNAProtocolInfo_Duplicate(const zoDLNAProtocolInfo_t* anInfo)
{
    return anInfo != nullptr ? new zoDLNAProtocolInfo(*anInfo) : nullptr;
}

void zoDLNAProtocolInfo_Delete(zoDLNAProtocolInfo_t* anInfo)
{
    delete anInfo;
}

char* zoDLNAProtocolInfo_GetStr(const zoDLNAProtocolInfo_t* anInfo)
{
    if (anInfo == nullptr)
        return nullptr;
    return NewText(anInfo->mProtocol + ":" + anInfo->mNetwork + ":" + anInfo->mMimeType + ":" + anInfo->FourthField());
}

char* zoDLNAProtocolInfo_GetDLNAInfoStr(const zoDLNAProtocolInfo_t* anInfo, int aDLNAOnly)
{
    if (anInfo == nullptr)
        return nullptr;
    // The two forms differ when there are no DLNA parameters: the first is then empty, the second
    // still has the other parameters or the field as read.
    return NewText(aDLNAOnly ? anInfo->DLNAParameters() : anInfo->FourthField());
}

const char* zoDLNAProtocolInfo_GetProtocol(const zoDLNAProtocolInfo_t* anInfo)
{
    // No setter changes the protocol, network or MIME type, so these three pointers hold until the
    // info is deleted.
    return anInfo != nullptr ? anInfo->mProtocol.c_str() : "";
}

const char* zoDLNAProtocolInfo_GetNetwork(const zoDLNAProtocolInfo_t* anInfo)
{
    return anInfo != nullptr ? anInfo->mNetwork.c_str() : "";
}

const char* zoDLNAProtocolInfo_GetMimeType(const zoDLNAProtocolInfo_t* anInfo)
{
    return anInfo != nullptr ? anInfo->mMimeType.c_str() : "";
}

const char* zoDLNAProtocolInfo_GetProfile(const zoDLNAProtocolInfo_t* anInfo)
{
    if (anInfo == nullptr)
        return nullptr;
    const Parameter* p = anInfo->Find("DLNA.ORG_PN");
    // An empty value counts as no profile. The pointer may become void when a setter changes the
    // profile or adds a parameter, since that can move the stored texts.
    return p != nullptr && !p->mValue.empty() ? p->mValue.c_str() : nullptr;
}

int zoDLNAProtocolInfo_IsThumbnail(const zoDLNAProtocolInfo_t* anInfo)
{
    const char* profile = zoDLNAProtocolInfo_GetProfile(anInfo);
    if (profile == nullptr)
        return 0;
    size_t length = strlen(profile);
    // The length test keeps the pointer from going in front of a short name. The suffix is
    // compared with its case, so "JPEG_TN" is a thumbnail and "jpeg_tn" is not.
    return length >= 3 && strcmp(profile + length - 3, "_TN") == 0 ? 1 : 0;
}

int zoDLNAProtocolInfo_GetConversionIndicator(const zoDLNAProtocolInfo_t* anInfo)
{
    if (anInfo == nullptr)
        return 0;
    const Parameter* p = anInfo->Find("DLNA.ORG_CI");
    return p != nullptr && p->mValue == "1" ? 1 : 0;
}

static int OperationDigit(const zoDLNAProtocolInfo_t* anInfo, size_t aPosition)
{
    if (anInfo == nullptr)
        return 0;
    const Parameter* p = anInfo->Find("DLNA.ORG_OP");
    // For "01" position 0 gives 0 and position 1 gives 1. A value too short to have the position
    // reads as 0.
    return p != nullptr && p->mValue.size() > aPosition && p->mValue[aPosition] == '1' ? 1 : 0;
}

int zoDLNAProtocolInfo_GetTimeBasedSeek(const zoDLNAProtocolInfo_t* anInfo)
{
    return OperationDigit(anInfo, 0);
}

int zoDLNAProtocolInfo_GetByteBasedSeek(const zoDLNAProtocolInfo_t* anInfo)
{
    return OperationDigit(anInfo, 1);
}

uint32_t zoDLNAProtocolInfo_GetFlags(const zoDLNAProtocolInfo_t* anInfo)
{
    return anInfo != nullptr ? anInfo->mFlags : 0;
}

// Without DLNA.ORG_FLAGS the MIME family's transfer mode is allowed, and
// background always is (see ModeBitsOfMimeType below).
static uint32_t TransferBits(const zoDLNAProtocolInfo_t* anInfo);

int zoDLNAProtocolInfo_GetTransmitStreaming(const zoDLNAProtocolInfo_t* anInfo)
{
    return (TransferBits(anInfo) & kzoDLNAFlag_Streaming) != 0 ? 1 : 0;
}

int zoDLNAProtocolInfo_GetTransmitInteractive(const zoDLNAProtocolInfo_t* anInfo)
{
    return (TransferBits(anInfo) & kzoDLNAFlag_Interactive) != 0 ? 1 : 0;
}

int zoDLNAProtocolInfo_GetTransmitBackground(const zoDLNAProtocolInfo_t* anInfo)
{
    return (TransferBits(anInfo) & kzoDLNAFlag_Background) != 0 ? 1 : 0;
}

void zoDLNAProtocolInfo_SetTransmitMode(zoDLNAProtocolInfo_t* anInfo, int aMode)
{
    if (anInfo != nullptr)
        anInfo->mForcedMode = aMode == 0 || aMode == 1 ? aMode : -1;
}

// A forced mode comes first, then the flags, then the MIME type. For audio/mpeg without flags the
// answer is Streaming, but with mode 0 forced it is Background, because TransferBits allows both
// and background is tried first.
const char* zoDLNAProtocolInfo_GetTransferMode(const zoDLNAProtocolInfo_t* anInfo)
{
    if (anInfo == nullptr)
        return "";
    if (anInfo->mForcedMode == 0) {
        // A transfer that need not keep pace: background when allowed, else
        // streaming when allowed, else interactive.
        const uint32_t allowed = TransferBits(anInfo);
        if (allowed & kzoDLNAFlag_Background)
            return kBackground;
        if (allowed & kzoDLNAFlag_Streaming)
            return kStreaming;
        return kInteractive;
    }
    if (anInfo->mForcedMode == 1)
        return kInteractive;
    // When several mode bits are set, streaming goes before interactive and interactive before
    // background.
    if (anInfo->mFlags & kzoDLNAFlag_Streaming)
        return kStreaming;
    if (anInfo->mFlags & kzoDLNAFlag_Interactive)
        return kInteractive;
    if (anInfo->mFlags & kzoDLNAFlag_Background)
        return kBackground;
    // Reached when none of the three mode bits is set, even if DLNA.ORG_FLAGS is present with
    // other bits.
    if (StartsWithNoCase(anInfo->mMimeType, "audio/") || StartsWithNoCase(anInfo->mMimeType, "video/"))
        return kStreaming;
    if (StartsWithNoCase(anInfo->mMimeType, "image/"))
        return kInteractive;
    return kBackground;
}

int zoDLNAProtocolInfo_GetQOSMode(const zoDLNAProtocolInfo_t* anInfo)
{
    const char* mode = zoDLNAProtocolInfo_GetTransferMode(anInfo);
    // Compares addresses, not characters. The empty text for a null info matches neither constant
    // and gives 0, like background.
    if (mode == kStreaming)
        return 2;
    if (mode == kInteractive)
        return 1;
    return 0;
}

void zoDLNAProtocolInfo_SetWebServerSupportHTTPConnectionStalling(zoDLNAProtocolInfo_t* anInfo, int aSupported)
{
    if (anInfo == nullptr)
        return;
    uint32_t flags = aSupported ? anInfo->mFlags | kzoDLNAFlag_HTTPStalling
                                : anInfo->mFlags & ~(uint32_t)kzoDLNAFlag_HTTPStalling;
    // An unchanged bit leaves the parameter's text exactly as read; no parameter is created just
    // to say that the bit is off.
    if (flags == anInfo->mFlags)
        return;
    anInfo->mFlags = flags;
    anInfo->WriteFlags();
}

void zoDLNAProtocolInfo_Adjust(zoDLNAProtocolInfo_t* anInfo, int /*aMode*/)
{
    // An info whose flags are absent or zero stays as it is, so no DLNA.ORG_FLAGS appears where
    // there was none.
    if (anInfo == nullptr || anInfo->mFlags == 0)
        return;
    anInfo->mFlags |= kzoDLNAFlag_DLNAV15;
    anInfo->WriteFlags();
}

void zoDLNAProtocolInfo_SetUserData(zoDLNAProtocolInfo_t* anInfo, void* aUserData)
{
    if (anInfo != nullptr)
        anInfo->mUserData = aUserData;
}

void* zoDLNAProtocolInfo_GetUserData(const zoDLNAProtocolInfo_t* anInfo)
{
    return anInfo != nullptr ? anInfo->mUserData : nullptr;
}

// ---- Seek, flag and profile setters; transfer modes without flags ----

static uint32_t ModeBitsOfMimeType(const std::string& aMimeType)
{
    // Background is part of each result, so the returned set is never empty.
    if (StartsWithNoCase(aMimeType, "audio/") || StartsWithNoCase(aMimeType, "video/"))
        return kzoDLNAFlag_Streaming | kzoDLNAFlag_Background;
    if (StartsWithNoCase(aMimeType, "image/"))
        return kzoDLNAFlag_Interactive | kzoDLNAFlag_Background;
    return kzoDLNAFlag_Background;
}

static uint32_t TransferBits(const zoDLNAProtocolInfo_t* anInfo)
{
    if (anInfo == nullptr)
        return 0;
    // The presence of the parameter decides, not its value: with DLNA.ORG_FLAGS present and zero
    // no mode is allowed, whatever the MIME type.
    if (anInfo->Find("DLNA.ORG_FLAGS") == nullptr)
        return ModeBitsOfMimeType(anInfo->mMimeType);
    return anInfo->mFlags;
}

// Setting a first flag creates DLNA.ORG_FLAGS, and from then on TransferBits no longer looks at
// the MIME type. For audio/mpeg without flags, SetHTTPStalling with 1 turns GetTransmitStreaming
// from 1 to 0 until MakeConsistent adds the mode bits.
static void SetFlag(zoDLNAProtocolInfo_t* anInfo, uint32_t aFlag, int aOn)
{
    if (anInfo == nullptr)
        return;
    uint32_t flags = aOn ? anInfo->mFlags | aFlag : anInfo->mFlags & ~aFlag;
    if (flags == anInfo->mFlags && anInfo->Find("DLNA.ORG_FLAGS") != nullptr)
        return;
    if (flags == 0 && anInfo->Find("DLNA.ORG_FLAGS") == nullptr)
        return; // clearing a flag that was never written
    anInfo->mFlags = flags;
    anInfo->WriteFlags();
}

// Writes DLNA.ORG_OP as its two digits, time-based seek first.
static void SetOperationDigit(zoDLNAProtocolInfo_t* anInfo, size_t aPosition, int aOn)
{
    if (anInfo == nullptr)
        return;
    // Both digits are read before one is replaced, so the other survives: "01" with position 0
    // switched on becomes "11". A shorter value is filled up to two digits. aPosition must be 0 or
    // 1.
    char digits[3] = {(char)('0' + zoDLNAProtocolInfo_GetTimeBasedSeek(anInfo)),
                      (char)('0' + zoDLNAProtocolInfo_GetByteBasedSeek(anInfo)), 0};
    digits[aPosition] = aOn ? '1' : '0';
    Parameter* p = anInfo->Find("DLNA.ORG_OP");
    if (p == nullptr) {
        anInfo->mParameters.push_back(Parameter{"DLNA.ORG_OP", digits, true});
        return;
    }
    p->mValue = digits;
    p->mfHasValue = true;
}

int zoDLNAProtocolInfo_GetPlaySpeedCount(const zoDLNAProtocolInfo_t* anInfo)
{
    if (anInfo == nullptr)
        return 0;
    const Parameter* p = anInfo->Find("DLNA.ORG_PS");
    if (p == nullptr || p->mValue.empty())
        return 0;
    int count = 0;
    size_t start = 0;
    // Counts the pieces between commas that are not empty: "2,4,,8" gives 3.
    while (start <= p->mValue.size()) {
        size_t end = p->mValue.find(',', start);
        if (end == std::string::npos)
            end = p->mValue.size();
        if (end > start)
            ++count;
        start = end + 1;
    }
    return count;
}

int zoDLNAProtocolInfo_GetHTTPStalling(const zoDLNAProtocolInfo_t* anInfo)
{
    // Reads the flag word alone; unlike the transmit getters there is no fallback to the MIME
    // type.
    return (zoDLNAProtocolInfo_GetFlags(anInfo) & kzoDLNAFlag_HTTPStalling) != 0 ? 1 : 0;
}

void zoDLNAProtocolInfo_SetTimeBasedSeek(zoDLNAProtocolInfo_t* anInfo, int aOn)
{
    SetOperationDigit(anInfo, 0, aOn);
}

void zoDLNAProtocolInfo_SetByteBasedSeek(zoDLNAProtocolInfo_t* anInfo, int aOn)
{
    SetOperationDigit(anInfo, 1, aOn);
}

void zoDLNAProtocolInfo_SetHTTPStalling(zoDLNAProtocolInfo_t* anInfo, int aOn)
{
    SetFlag(anInfo, kzoDLNAFlag_HTTPStalling, aOn);
}

void zoDLNAProtocolInfo_SetS0Increasing(zoDLNAProtocolInfo_t* anInfo, int aOn)
{
    SetFlag(anInfo, kzoDLNAFlag_S0Increasing, aOn);
}

void zoDLNAProtocolInfo_SetSNIncreasing(zoDLNAProtocolInfo_t* anInfo, int aOn)
{
    SetFlag(anInfo, kzoDLNAFlag_SNIncreasing, aOn);
}

void zoDLNAProtocolInfo_SetSenderPaced(zoDLNAProtocolInfo_t* anInfo, int aOn)
{
    SetFlag(anInfo, kzoDLNAFlag_SenderPaced, aOn);
}

void zoDLNAProtocolInfo_SetProfile(zoDLNAProtocolInfo_t* anInfo, const char* aProfile)
{
    if (anInfo == nullptr)
        return;
    Parameter* p = anInfo->Find("DLNA.ORG_PN");
    if (aProfile == nullptr || *aProfile == 0) {
        // The pointer difference gives the index to erase; p must not be used afterwards.
        if (p != nullptr)
            anInfo->mParameters.erase(anInfo->mParameters.begin() + (p - anInfo->mParameters.data()));
        // With the last parameter gone FourthField returns mFourth, which may still hold the
        // removed profile as it was read.
        if (anInfo->mParameters.empty())
            anInfo->mFourth = "*";
        return;
    }
    if (p == nullptr) {
        anInfo->mParameters.push_back(Parameter{"DLNA.ORG_PN", aProfile, true});
        return;
    }
    p->mValue = aProfile;
    // A parameter read as a bare name has this unset, and AppendParameter would then leave the new
    // value out.
    p->mfHasValue = true;
}

// Leaves the flags with at least one transfer mode and the kzoDLNAFlag_DLNAV15 bit. The MIME type
// is consulted only when no mode bit is set, so existing modes are kept. For image/jpeg without
// flags it adds interactive and background and creates the parameter.
void zoDLNAProtocolInfo_MakeConsistent(zoDLNAProtocolInfo_t* anInfo)
{
    if (anInfo == nullptr)
        return;
    const uint32_t modes = kzoDLNAFlag_Streaming | kzoDLNAFlag_Interactive | kzoDLNAFlag_Background;
    uint32_t flags = anInfo->mFlags;
    if ((flags & modes) == 0)
        flags |= ModeBitsOfMimeType(anInfo->mMimeType);
    if (flags != 0)
        flags |= kzoDLNAFlag_DLNAV15;
    // Flags that are already complete are not written again, which keeps their text as read.
    if (flags == anInfo->mFlags && (flags == 0 || anInfo->Find("DLNA.ORG_FLAGS") != nullptr))
        return;
    anInfo->mFlags = flags;
    anInfo->WriteFlags();
}
