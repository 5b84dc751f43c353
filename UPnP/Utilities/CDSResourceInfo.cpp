/*
 * Reads the packed records of content entries and their resources, and chooses the resource, album
 * art or thumbnail that suits a renderer best. The choice runs in stages: resources are filtered
 * against the renderer's sink list, ordered by transport scheme, then scored by profile,
 * conversion and network closeness. Album art comes from the entry record and is kept beside the
 * resources as a list of URI and profile strings. Thumbnails try that list first, then the
 * resources. Indexes refer to positions in the packed data and lose their meaning once ReduceSize
 * has rebuilt it.
 */
#include "UPnP/Utilities/CDSResourceInfo.h"

#include "platform/zo/zoDLNAProtocolInfo.h"
#include "platform/zo/zoStringArray.h"
#include "platform/zo/zoURI.h"
#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoMemory.h"

#include <arpa/inet.h>
#include <cstring>
#include <vector>

namespace {

const char* const kSourcePath = "UPnP/Utilities/CDSResourceInfo";
// Extra information lies in tag pairs from here on, the name at base + 2k and its value one above.
// Pair 1 of an entry has tags 22 and 23, pair 1 of a resource 16 and 17.
const uint16_t kEntryExtraBase = 20;
const uint16_t kResourceExtraBase = 14;
// These tags have to agree with the field numbers that CDSInfoBuilder.cpp writes.
const uint16_t kEntryChildCount = 8;
const uint16_t kEntryContainer = 6;
const uint16_t kEntryAlbumArt = 16;
const uint16_t kResourceURI = 0;
const uint16_t kResourceProtocolInfo = 1;
const char* const kDefaultSchemeOrder = "http;rtp;rtsp;udp";
const char* const kDefaultThumbnailProfiles = "JPEG_TN,PNG_TN";

// A field that is not present reads as empty text, so callers cannot tell it from an empty one.
zoCString FieldText(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aField)
{
    uint32_t length = 0;
    const char* bytes = zoPackedData_GetData(aData, anEntry, aField, &length);
    if (bytes == nullptr)
        return zoCString();
    return zoCString(bytes, length);
}

// A number read in 32 bits: one that does not fit reads as the largest.
unsigned long Saturated32(uint64_t aValue)
{
    return aValue > 0xFFFFFFFFull ? 0xFFFFFFFFul : (unsigned long)aValue;
}

// Frees the record on leaving the scope in sScoreCandidate. Copying it would delete the same
// record twice.
struct InfoDeleter {
    zoDLNAProtocolInfo_t* mInfo;
    ~InfoDeleter() { zoDLNAProtocolInfo_Delete(mInfo); }
};

// Both 0 and 0xFFFFFFFF stand for an unknown local address; the overloads without an address
// parameter pass the latter.
bool HasLocalAddress(unsigned long anAddress)
{
    return anAddress != 0xFFFFFFFFul && anAddress != 0;
}

// 16 for a numeric host, plus 3, 2 or 1 when it shares the first three, two
// or one octets with the local address; 0xFFFFFFFF when the host is a name.
uint32_t AddressScore(const char* aURI, unsigned long aLocalAddress, bool* aNumeric)
{
    zoURI* uri = zoURI_NewFromStr(aURI != nullptr ? aURI : "");
    uint32_t host = zoURI_GetHostIP(uri);
    zoURI_Delete(uri);
    *aNumeric = host != 0xFFFFFFFFu;
    // For a host name the result is 0, and callers tell this case by aNumeric.
    if (!*aNumeric)
        return 0;
    uint32_t score = 16;
    if (HasLocalAddress(aLocalAddress)) {
        // Puts the first octet into the top byte, so that the masks below cover the leading
        // octets.
        uint32_t a = htonl(host);
        uint32_t b = htonl((uint32_t)aLocalAddress);
        const uint32_t masks[] = {0xFFFFFF00u, 0xFFFF0000u, 0xFF000000u};
        // The longest prefix is tried first and the first hit ends the loop. Three shared octets
        // give 16 + 3 = 19, two give 18, one gives 17, none leaves 16.
        for (int i = 0; i < 3; ++i)
            if ((a & masks[i]) == (b & masks[i])) {
                score += (uint32_t)(3 - i);
                break;
            }
    }
    return score;
}

std::vector<zoCString> SplitProfiles(const zoCString& aProfiles)
{
    std::vector<zoCString> out;
    // The order of the result is the order of preference. Empty parts are dropped, so
    // "JPEG_TN,,PNG_TN" gives two profiles, while a text of commas alone gives none and does not
    // bring in the default.
    zoCString rest = aProfiles.IsEmpty() ? zoCString(kDefaultThumbnailProfiles) : aProfiles;
    while (true) {
        unsigned comma = rest.Find(',');
        zoCString part = comma == zoCString::kNotFound ? rest : rest.Left(comma);
        if (!part.IsEmpty())
            out.push_back(part);
        if (comma == zoCString::kNotFound)
            break;
        rest = rest.Mid(comma + 1, ~0u);
    }
    return out;
}

// The candidates of one pass as a platform list, each record carrying its
// resource index as user data.
zoDLNAProtocolInfoList_t* sBuildResourceProtocolInfoList(zoPackedData_t* aResources,
                                                         zoDLNAProtocolInfoList_t* aSinkList, int aPass,
                                                         bool aSinkNonEmpty, bool aThumbnailsAllowed)
{
    zoDLNAProtocolInfoList_t* list = zoDLNAProtocolInfoList_New("");
    int rank = 0;
    uint32_t count = zoPackedData_GetEntryCount(aResources);
    for (uint32_t i = 0; i < count; ++i) {
        const char* protocolInfo = zoPackedData_GetData(aResources, i, kResourceProtocolInfo);
        const char* uri = zoPackedData_GetData(aResources, i, kResourceURI);
        zoDLNAProtocolInfo_t* record = nullptr;
        if (protocolInfo != nullptr && *protocolInfo != '\0') {
            // A resource whose protocolInfo cannot be parsed is left out, even when its URI could
            // have told the type.
            record = zoDLNAProtocolInfo_New(protocolInfo);
            if (record == nullptr)
                continue;
            bool candidate;
            // A thumbnail is out unless asked for. In pass 0 with a sink list, or when thumbnails
            // are allowed, the resource must match the sink; in pass 1, or without a sink list,
            // anything else qualifies.
            if (zoDLNAProtocolInfo_IsThumbnail(record) && !aThumbnailsAllowed)
                candidate = false;
            else if ((aPass == 0 && aSinkList != nullptr) || aThumbnailsAllowed)
                candidate = zoDLNAProtocolInfoList_Match(aSinkList, record) != 0;
            else
                candidate = true;
            if (!candidate) {
                zoDLNAProtocolInfo_Delete(record);
                continue;
            }
        } else if (uri != nullptr && *uri != '\0') {
            // With only a URI to go by, the record is derived from it and joins the list without
            // being matched against the sink.
            record = zoDLNAProtocolInfo_NewFromURI(uri);
        }
        if (record == nullptr)
            continue;
        // Positions in the list shift as records are removed, so the resource index travels with
        // its record.
        zoDLNAProtocolInfo_SetUserData(record, reinterpret_cast<void*>((uintptr_t)i));
        int priority = -1;
        // Unconverted resources are ranked in their order of appearance, while converted ones keep
        // -1. If resource 1 of three is converted, the priorities are 0, -1 and 1. In pass 1, or
        // with an empty sink, all get -1.
        if (!zoDLNAProtocolInfo_GetConversionIndicator(record) && aSinkNonEmpty && aPass == 0)
            priority = rank++;
        // The record now belongs to the list and must not be deleted here.
        zoDLNAProtocolInfoList_Add(list, record, priority);
    }
    return list;
}

// Empties the list into the array of resource indexes, best first.
void sSortResourceIndexesByScheme(zoDLNAProtocolInfoList_t* aList, const zoCString& aSchemeOrder,
                                  const zoCString& aSupportedProtocols, std::vector<uint32_t>& anIndexes)
{
    const char* order = aSchemeOrder.IsEmpty() ? kDefaultSchemeOrder : aSchemeOrder.c_str();
    int best;
    // Each round takes out the best record, so the next round finds the second best. A negative
    // index ends the loop, which may leave records of unsuitable schemes behind; these do not
    // become candidates.
    while ((best = zoDLNAProtocolInfoList_GetBestIndexForScheme(aList, order, aSupportedProtocols.c_str())) >= 0) {
        zoDLNAProtocolInfo_t* record = zoDLNAProtocolInfoList_GetAt(aList, (uint32_t)best);
        // The index must be read before RemoveAt, which takes the record out of the list.
        anIndexes.push_back((uint32_t) reinterpret_cast<uintptr_t>(zoDLNAProtocolInfo_GetUserData(record)));
        zoDLNAProtocolInfoList_RemoveAt(aList, (uint32_t)best);
    }
}

// Packs the criteria into one number, the weightier ones in higher bits: 0x8000 for a profile in
// the first pass, 256 for each point earned through aFlags, and the address in the lowest bits.
// With flags 2 and 8, a profile, a first-pass match and two shared octets, the score is 0x8000 + 2
// * 256 + 18 = 0x8212.
uint32_t sScoreCandidate(zoPackedData_t* aResources, uint32_t anIndex, zoDLNAProtocolInfoList_t* aSinkList,
                         bool aFirstPass, unsigned long aLocalAddress, int aFlags)
{
    uint32_t score = 0;
    uint32_t points = 0;
    const char* protocolInfo = zoPackedData_GetData(aResources, anIndex, kResourceProtocolInfo);
    if (protocolInfo != nullptr && *protocolInfo != '\0') {
        InfoDeleter record{zoDLNAProtocolInfo_New(protocolInfo)};
        if (record.mInfo != nullptr) {
            bool profile = zoDLNAProtocolInfo_GetProfile(record.mInfo) != nullptr;
            if (profile && aFirstPass)
                score = 0x8000;
            if ((aFlags & 2) && profile)
                ++points;
            if ((aFlags & 4) && zoDLNAProtocolInfo_GetConversionIndicator(record.mInfo))
                ++points;
            // A first-pass candidate earns this point at once. In the second pass the sink must
            // list the MIME type in an entry without a profile name.
            if (aFlags & 8) {
                if (aFirstPass)
                    ++points;
                else if (zoDLNAProtocolInfoList_GetByMimeTypeWithoutPN(
                             aSinkList, zoDLNAProtocolInfo_GetMimeType(record.mInfo)) != nullptr)
                    ++points;
            }
        }
    }
    // At most three points are possible, so this adds no more than 0x300 and stays below the
    // profile bit.
    score |= points * 256;
    bool numeric;
    uint32_t address = AddressScore(zoPackedData_GetData(aResources, anIndex, kResourceURI), aLocalAddress, &numeric);
    // A numeric host contributes 16 to 19. With flag 16 a host name contributes 32 and so beats
    // even the closest numeric address when the rest is equal.
    if (numeric)
        score = (score | 16) + (address - 16);
    else if (aFlags & 16)
        score |= 32;
    return score;
}

} // namespace

// ---------------------------------------------------------------- CDSEntryInfo

CDSEntryInfo::CDSEntryInfo()
    : mData(zoPackedData_New())
{
}

// Takes over aData, which the destructor frees. Null is replaced with an empty record, so the
// readers have one to work on.
CDSEntryInfo::CDSEntryInfo(zoPackedData_t* aData)
    : mData(aData != nullptr ? aData : zoPackedData_New())
{
}

CDSEntryInfo::~CDSEntryInfo()
{
    zoPackedData_Free(mData);
}

CDSEntryInfo* CDSEntryInfo::Clone() const
{
    // The packed data is duplicated, so the copy may outlive the original.
    return new CDSEntryInfo(zoPackedData_Duplicate(mData));
}

zoCString CDSEntryInfo::GetInfoAsCString(unsigned short aField) const
{
    return FieldText(mData, 0, aField);
}

unsigned long CDSEntryInfo::GetInfoAsULong(unsigned short aField) const
{
    return Saturated32(zoPackedData_GetDataAsUInt64(mData, 0, aField));
}

uint64_t CDSEntryInfo::GetInfoAsUInt64(unsigned short aField) const
{
    return zoPackedData_GetDataAsUInt64(mData, 0, aField);
}

unsigned long CDSEntryInfo::GetChildCount() const
{
    return zoPackedData_GetDataAsUInt32(mData, 0, kEntryChildCount);
}

bool CDSEntryInfo::IsContainer() const
{
    return zoPackedData_GetDataAsUInt16(mData, 0, kEntryContainer) != 0;
}

unsigned long CDSEntryInfo::GetMemoryUsage() const
{
    return zoPackedData_GetMemoryUsage(mData);
}

unsigned long CDSEntryInfo::GetHeapUsage() const
{
    return zoMemory_BlockSize(sizeof *this) + zoPackedData_GetHeapUsage(mData);
}

int CDSEntryInfo::GetExtraInfoCount() const
{
    // Counts the fields from tag 20 up and halves the number: tags 20 to 23 make two pairs, and a
    // single field left over is not counted.
    int fields = 0;
    uint16_t count = zoPackedData_GetTagCount(mData, 0);
    for (uint16_t i = 0; i < count; ++i)
        if (zoPackedData_GetTagAt(mData, 0, i) >= kEntryExtraBase)
            ++fields;
    return fields / 2;
}

zoCString CDSEntryInfo::GetExtraInfoName(int anIndex) const
{
    if (anIndex < 0 || anIndex > 0x7FFE)
        return zoCString();
    // The tag is computed from the index, so pairs are found only when they are numbered from 20
    // without gaps.
    return FieldText(mData, 0, (uint16_t)(kEntryExtraBase + 2 * anIndex));
}

zoCString CDSEntryInfo::GetExtraInfoData(int anIndex) const
{
    if (anIndex < 0 || anIndex > 0x7FFE)
        return zoCString();
    return FieldText(mData, 0, (uint16_t)(kEntryExtraBase + 2 * anIndex + 1));
}

void CDSEntryInfo::GetExtraInfo(int anIndex, zoCString& aName, zoCString& aValue) const
{
    aName = GetExtraInfoName(anIndex);
    aValue = GetExtraInfoData(anIndex);
}

// ------------------------------------------------------------- CDSResourceInfo

const char* const CDSResourceInfo::kSubtitleMarker = "zolt.com_SUB";

CDSResourceInfo::CDSResourceInfo()
    : mData(zoPackedData_New()),
      mAlbumArt(nullptr)
{
}

// Takes over aResourceInfoData, which must not be null, and frees it at the end. The entry stays
// the caller's and is only read for its album art.
CDSResourceInfo::CDSResourceInfo(zoPackedData_t* aResourceInfoData, zoPackedData_t* anEntry)
    : mData(aResourceInfoData),
      mAlbumArt(nullptr)
{
    zoAssertText(aResourceInfoData != nullptr, "aResourceInfoData != NULL", kSourcePath, 57);
    if (anEntry != nullptr)
        InitUsingPackedData(anEntry);
}

CDSResourceInfo::CDSResourceInfo(char* aFlat, zoPackedData_t* anEntry)
    : mData(nullptr),
      mAlbumArt(nullptr)
{
    zoAssertText(aFlat != nullptr, "aResourceInfoData != NULL", kSourcePath, 44);
    mData = zoPackedData_NewData(aFlat);
    // Flat data that cannot be unpacked leaves an empty record, so later calls see zero resources
    // instead of a null record.
    if (mData == nullptr)
        mData = zoPackedData_New();
    if (anEntry != nullptr)
        InitUsingPackedData(anEntry);
}

CDSResourceInfo::~CDSResourceInfo()
{
    zoPackedData_Free(mData);
    zoArray_Delete(mAlbumArt);
}

void CDSResourceInfo::InitUsingPackedData(zoPackedData_t* anEntry)
{
    // The previous list goes first, so calling this again with another entry does not leak it.
    zoArray_Delete(mAlbumArt);
    mAlbumArt = zoPackedData_GetDataArray(anEntry, 0, kEntryAlbumArt, zoStringArray_UnFlattenerFunc);
    // Makes the array free its strings when it is deleted.
    if (mAlbumArt != nullptr)
        zoArray_SetFreeFunc(mAlbumArt, zoStringArray_FreeFunc);
}

CDSResourceInfo* CDSResourceInfo::Clone() const
{
    CDSResourceInfo* clone = new CDSResourceInfo(zoPackedData_Duplicate(mData), nullptr);
    // The strings are duplicated one by one, because each object frees its own list. No entry is
    // passed to the constructor above, so the art has to be copied here.
    clone->mAlbumArt = zoArray_New();
    zoArray_SetFreeFunc(clone->mAlbumArt, zoStringArray_FreeFunc);
    for (uint32_t i = 0; i < zoArray_GetCount(mAlbumArt); ++i)
        zoArray_Append(clone->mAlbumArt, zoStrdup(static_cast<const char*>(zoArray_At(mAlbumArt, i))));
    return clone;
}

unsigned long CDSResourceInfo::GetResourceCount() const
{
    return zoPackedData_GetEntryCount(mData);
}

unsigned long CDSResourceInfo::GetMemoryUsage() const
{
    return zoPackedData_GetMemoryUsage(mData);
}

unsigned long CDSResourceInfo::GetHeapUsage() const
{
    unsigned long size = zoMemory_BlockSize(sizeof *this) + zoPackedData_GetHeapUsage(mData);
    for (uint32_t i = 0; i < zoArray_GetCount(mAlbumArt); ++i)
        size += zoMemory_BlockSize(strlen(static_cast<const char*>(zoArray_At(mAlbumArt, i))) + 1);
    return size;
}

zoCString CDSResourceInfo::GetInfoAsCString(unsigned long anIndex, unsigned short aField) const
{
    return FieldText(mData, (uint32_t)anIndex, aField);
}

unsigned long CDSResourceInfo::GetInfoAsULong(unsigned long anIndex, unsigned short aField) const
{
    // Sizes from 4 GiB are stored in eight bytes, so one of 5 GiB reads here as 0xFFFFFFFF;
    // GetInfoAsUInt64 returns it in full.
    return Saturated32(zoPackedData_GetDataAsUInt64(mData, (uint32_t)anIndex, aField));
}

uint64_t CDSResourceInfo::GetInfoAsUInt64(unsigned long anIndex, unsigned short aField) const
{
    return zoPackedData_GetDataAsUInt64(mData, (uint32_t)anIndex, aField);
}

int CDSResourceInfo::GetResourceIndexOfURI(zoCString const& aURI) const
{
    uint32_t count = zoPackedData_GetEntryCount(mData);
    for (uint32_t i = 0; i < count; ++i) {
        const char* uri = zoPackedData_GetData(mData, i, kResourceURI);
        // The match is exact, including case, and the first of several equal URIs wins.
        if (uri != nullptr && strcmp(uri, aURI.c_str()) == 0)
            return (int)i;
    }
    return -1;
}

zoCString CDSResourceInfo::GetProtocolInfoForResourceIndex(unsigned long anIndex) const
{
    if (anIndex >= GetResourceCount())
        return zoCString();
    // Despite the name, only what follows the third colon is returned:
    // "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN" gives "DLNA.ORG_PN=JPEG_TN".
    return GetInfoAsCString(anIndex, kResourceProtocolInfo).AfterFirst(':').AfterFirst(':').AfterFirst(':');
}

zoCString CDSResourceInfo::GetMimeTypeForResourceIndex(unsigned long anIndex) const
{
    if (anIndex >= GetResourceCount())
        return zoCString();
    // Takes the third field, "image/jpeg" in "http-get:*:image/jpeg:*". The wildcard says nothing
    // about the type and is returned as empty text.
    zoCString mime = GetInfoAsCString(anIndex, kResourceProtocolInfo).AfterFirst(':').AfterFirst(':').BeforeFirst(':');
    return mime == "*" ? zoCString() : mime;
}

unsigned short CDSResourceInfo::GetExtraInfoCount(unsigned long anIndex) const
{
    unsigned short fields = 0;
    uint16_t count = zoPackedData_GetTagCount(mData, (uint32_t)anIndex);
    for (uint16_t i = 0; i < count; ++i)
        if (zoPackedData_GetTagAt(mData, (uint32_t)anIndex, i) >= kResourceExtraBase)
            ++fields;
    return (unsigned short)(fields / 2);
}

zoCString CDSResourceInfo::GetExtraInfoName(unsigned long anIndex, int aPair) const
{
    if (aPair < 0 || aPair > 0x7FF0)
        return zoCString();
    return FieldText(mData, (uint32_t)anIndex, (uint16_t)(kResourceExtraBase + 2 * aPair));
}

zoCString CDSResourceInfo::GetExtraInfoData(unsigned long anIndex, int aPair) const
{
    // With this limit the highest tag is 14 + 2 * 0x7FF0 + 1 = 65519, which still fits the 16-bit
    // tag.
    if (aPair < 0 || aPair > 0x7FF0)
        return zoCString();
    return FieldText(mData, (uint32_t)anIndex, (uint16_t)(kResourceExtraBase + 2 * aPair + 1));
}

// Walks the tags that are present instead of computing them, so gaps do no harm. With tags 14, 15,
// 18 and 19, pair 1 is 18 and 19 here, whereas GetExtraInfoName looks for tag 16 and finds
// nothing. It expects the tags in ascending order.
void CDSResourceInfo::GetExtraInfo(unsigned long anIndex, int aPair, zoCString& aName, zoCString& aValue) const
{
    // Cleared first, so that both texts are empty when there is no such pair.
    aName.clear();
    aValue.clear();
    int seen = 0;
    uint16_t count = zoPackedData_GetTagCount(mData, (uint32_t)anIndex);
    for (uint16_t i = 0; i < count; ++i) {
        int32_t tag = zoPackedData_GetTagAt(mData, (uint32_t)anIndex, i);
        if (tag < kResourceExtraBase)
            continue;
        if (seen++ == aPair) {
            aName = FieldText(mData, (uint32_t)anIndex, (uint16_t)tag);
            aValue = FieldText(mData, (uint32_t)anIndex, (uint16_t)(tag + 1));
            return;
        }
        // The value is skipped only when it directly follows its name, so a name without a value
        // still counts as one pair.
        if (i + 1 < count && zoPackedData_GetTagAt(mData, (uint32_t)anIndex, (uint16_t)(i + 1)) == tag + 1)
            ++i; // the value field follows its name
    }
}

zoCString CDSResourceInfo::GetExtraInfoDataByName(unsigned long anIndex, char const* aName) const
{
    if (aName == nullptr)
        return zoCString();
    int count = GetExtraInfoCount(anIndex);
    for (int k = 0; k < count; ++k)
        if (GetExtraInfoName(anIndex, k) == aName)
            return GetExtraInfoData(anIndex, k);
    return zoCString();
}

bool CDSResourceInfo::IsSubtitle(int anIndex) const
{
    if (anIndex < 0)
        return false;
    // The marker may stand anywhere in the protocolInfo; a missing field reads as empty and is no
    // subtitle.
    return GetInfoAsCString((unsigned long)anIndex, kResourceProtocolInfo).Contains(kSubtitleMarker);
}

int CDSResourceInfo::GetSubtitleCount() const
{
    int count = 0;
    for (unsigned long i = 0; i < GetResourceCount(); ++i)
        if (IsSubtitle((int)i))
            ++count;
    return count;
}

// Translates the number of a subtitle into its resource index. If resources 1 and 3 of four are
// subtitles, subtitle 1 is resource 3. The counter moves only on subtitles, because the && stops
// before it for others.
int CDSResourceInfo::GetResourceIndexForSubtitle(int aSubtitle) const
{
    if (aSubtitle < 0)
        return -1;
    int seen = 0;
    for (unsigned long i = 0; i < GetResourceCount(); ++i)
        if (IsSubtitle((int)i) && seen++ == aSubtitle)
            return (int)i;
    return -1;
}

// Like the type and label getters below, this takes a resource index as returned by
// GetResourceIndexForSubtitle, not the number of the subtitle. Its -1 may be passed on and gives
// empty text.
zoCString CDSResourceInfo::GetSubtitleURI(int anIndex) const
{
    return anIndex < 0 ? zoCString() : GetInfoAsCString((unsigned long)anIndex, kResourceURI);
}

zoCString CDSResourceInfo::GetSubtitleType(int anIndex) const
{
    return anIndex < 0 ? zoCString() : GetExtraInfoDataByName((unsigned long)anIndex, "subtitleType");
}

zoCString CDSResourceInfo::GetSubtitleLabel(int anIndex) const
{
    return anIndex < 0 ? zoCString() : GetExtraInfoDataByName((unsigned long)anIndex, "subtitleLabel");
}

// Rebuilds the record with fewer resources when it exceeds the budget, and returns whether it did
// so. Resource indexes and data pointers taken before a true result are no longer valid.
bool CDSResourceInfo::ReduceSize(unsigned int aBudget, zoCString const& aURIToKeep)
{
    if (zoPackedData_GetMemoryUsage(mData) <= aBudget)
        return false;
    zoPackedData_t* reduced = zoPackedData_New();
    uint32_t size = 0;
    uint32_t count = zoPackedData_GetEntryCount(mData);
    for (uint32_t i = 0; i < count; ++i) {
        const char* uri = zoPackedData_GetData(mData, i, kResourceURI);
        // The resource to keep is copied first and whatever its size, so it survives and moves to
        // index 0.
        if (uri != nullptr && strcmp(uri, aURIToKeep.c_str()) == 0) {
            zoPackedData_CopyEntry(mData, i, reduced);
            size = zoPackedData_GetMemoryUsage(reduced);
            break;
        }
    }
    // The size is tested before each copy, so the last one may pass the budget. If each resource
    // takes 400 bytes and the budget is 1000, copying stops at 1200.
    for (uint32_t i = 0; i < count && size < aBudget; ++i) {
        const char* uri = zoPackedData_GetData(mData, i, kResourceURI);
        // Skips the resource already copied, along with further ones of the same URI.
        if (uri != nullptr && strcmp(uri, aURIToKeep.c_str()) == 0)
            continue;
        zoPackedData_CopyEntry(mData, i, reduced);
        size = zoPackedData_GetMemoryUsage(reduced);
    }
    zoPackedData_Free(mData);
    mData = reduced;
    return true;
}

// -------------------------------------------------------- Best-resource choice

int CDSResourceInfo::GetBestResourceIndexEx(zoDLNAProtocolInfoList_t* aSinkList, zoCString const& aSupportedProtocols,
                                            zoPackedData_t* aResources, bool* aFirstPass, zoCString const& aSchemeOrder,
                                            unsigned long aLocalAddress, bool aThumbnailsAllowed, int aFlags)
{
    bool firstPass = true;
    uint32_t bestScore = 0;
    int best = -1;
    bool sinkNonEmpty = aSinkList != nullptr && zoDLNAProtocolInfoList_GetCount(aSinkList) > 0;
    std::vector<uint32_t> candidates;

    zoDLNAProtocolInfoList_t* list =
        sBuildResourceProtocolInfoList(aResources, aSinkList, 0, sinkNonEmpty, aThumbnailsAllowed);
    sSortResourceIndexesByScheme(list, aSchemeOrder, aSupportedProtocols, candidates);
    // The second pass drops the sink match to find at least something playable. When thumbnails
    // are allowed the filter is the same in both passes, so a repeat could not find more.
    if (candidates.empty() && !aThumbnailsAllowed) {
        zoDLNAProtocolInfoList_Delete(list);
        firstPass = false;
        list = sBuildResourceProtocolInfoList(aResources, aSinkList, 1, sinkNonEmpty, aThumbnailsAllowed);
        sSortResourceIndexesByScheme(list, aSchemeOrder, aSupportedProtocols, candidates);
    }
    if (!candidates.empty()) {
        // A value of exactly 1 takes the first candidate in scheme order and skips the scoring.
        if (aFlags == 1) {
            best = (int)candidates[0];
        } else {
            for (uint32_t index : candidates) {
                uint32_t score = sScoreCandidate(aResources, index, aSinkList, firstPass, aLocalAddress, aFlags);
                // Strictly greater, so that on equal scores the candidate earlier in scheme order
                // stays.
                if (score > bestScore) {
                    bestScore = score;
                    best = (int)index;
                }
            }
        }
    }
    zoDLNAProtocolInfoList_Delete(list);
    // Tells the caller whether the choice was matched against the sink or came from the relaxed
    // second pass.
    if (aFirstPass != nullptr)
        *aFirstPass = firstPass;
    return best;
}

int CDSResourceInfo::GetBestResourceIndex(zoDLNAProtocolInfoList_t* aSinkList, zoPackedData_t* aResources,
                                          bool* aFirstPass, zoCString const& aSchemeOrder, unsigned long aLocalAddress,
                                          int aFlags)
{
    // The supported protocols are derived from the sink list itself, and thumbnails are ruled out
    // on this path.
    zoCString supported = zoCString::FromAllocatedString(zoDLNAProtocolInfoList_GetSupportedProtocolList(aSinkList));
    return GetBestResourceIndexEx(aSinkList, supported, aResources, aFirstPass, aSchemeOrder, aLocalAddress, false,
                                  aFlags);
}

int CDSResourceInfo::GetBestResourceIndex(zoDLNAProtocolInfoList_t* aSinkList, zoCString const& aSchemeOrder,
                                          unsigned long aLocalAddress, int aFlags) const
{
    return GetBestResourceIndex(aSinkList, mData, nullptr, aSchemeOrder, aLocalAddress, aFlags);
}

int CDSResourceInfo::GetBestResourceIndexFromStr(zoCString const& aSinkText, zoPackedData_t* aResources,
                                                 bool* aFirstPass, zoCString const& aSchemeOrder,
                                                 unsigned long aLocalAddress, bool aThumbnailsAllowed, int aFlags)
{
    // The parsed sink list lives only for this call; the result is an index and does not refer to
    // it.
    zoDLNAProtocolInfoList_t* sink = zoDLNAProtocolInfoList_New(aSinkText.c_str());
    zoCString supported = zoCString::FromAllocatedString(zoDLNAProtocolInfoList_GetSupportedProtocolList(sink));
    int best = GetBestResourceIndexEx(sink, supported, aResources, aFirstPass, aSchemeOrder, aLocalAddress,
                                      aThumbnailsAllowed, aFlags);
    zoDLNAProtocolInfoList_Delete(sink);
    return best;
}

int CDSResourceInfo::GetBestResourceIndexFromStr(zoCString const& aSinkText, zoCString const& aSchemeOrder,
                                                 unsigned long aLocalAddress, bool aThumbnailsAllowed, int aFlags) const
{
    return GetBestResourceIndexFromStr(aSinkText, mData, nullptr, aSchemeOrder, aLocalAddress, aThumbnailsAllowed,
                                       aFlags);
}

int CDSResourceInfo::GetResourceIndexForThumbnail(char const* aProfile, unsigned long aLocalAddress) const
{
    if (aProfile == nullptr)
        return -1;
    // Profiles that do not start with "PNG_" are taken for JPEG.
    const char* mime = strncmp(aProfile, "PNG_", 4) == 0 ? "image/png" : "image/jpeg";
    // The wanted profile is posed as the only sink entry: "PNG_TN" gives
    // "http-get:*:image/png:DLNA.ORG_PN=PNG_TN". With thumbnails allowed there is no second pass,
    // so a resource with protocolInfo must match it.
    zoCString sink = zoCString::FromFormat("http-get:*:%s:DLNA.ORG_PN=%s", mime, aProfile);
    return GetBestResourceIndexFromStr(sink, mData, nullptr, zoCString("http"), aLocalAddress, true, 8);
}

// Scores each URI and profile pair of the list by profile first and address second. aProfile
// receives the profile of the chosen art and is empty when there is none.
zoCString CDSResourceInfo::GetAlbumArtURI(zoCString const& aProfiles, zoCString* aProfile,
                                          unsigned long aLocalAddress) const
{
    std::vector<zoCString> wanted = SplitProfiles(aProfiles);
    if (aProfile != nullptr)
        aProfile->clear();
    if (mAlbumArt == nullptr)
        return zoCString();
    uint32_t bestScore = 0;
    int best = -1;
    // Steps over pairs; a last URI without a profile is ignored.
    for (uint32_t i = 0; i + 1 < zoArray_GetCount(mAlbumArt); i += 2) {
        const char* uri = static_cast<const char*>(zoArray_At(mAlbumArt, i));
        zoCString profile(static_cast<const char*>(zoArray_At(mAlbumArt, i + 1)));
        bool numeric;
        uint32_t score = AddressScore(uri, aLocalAddress, &numeric);
        zoCString family = profile.BeforeFirst('_');
        uint32_t match = 0;
        // An exact match on the k-th wanted profile gives 0x80000000 >> k, a match on the part
        // before "_" only 0x80000 >> k. For "JPEG_TN,PNG_TN", art in PNG_TN scores 0x40000000 and
        // beats JPEG_SM with 0x80000. With k limited to 7 the smallest exact value, 0x1000000,
        // exceeds the largest family value, and the smallest family value, 0x1000, exceeds the
        // address score of at most 19.
        for (size_t k = 0; k < wanted.size() && k < 8; ++k) {
            uint32_t value = 0;
            if (profile == wanted[k])
                value = 0x80000000u >> k;
            else if (!profile.IsEmpty() && family == wanted[k].BeforeFirst('_'))
                value = 0x80000u >> k;
            if (value > match)
                match = value;
        }
        score += match;
        if (score > bestScore) {
            bestScore = score;
            best = (int)i;
        }
    }
    if (best < 0)
        return zoCString();
    if (aProfile != nullptr)
        *aProfile = static_cast<const char*>(zoArray_At(mAlbumArt, (uint32_t)best + 1));
    return zoCString(static_cast<const char*>(zoArray_At(mAlbumArt, (uint32_t)best)));
}

zoCString CDSResourceInfo::GetAlbumArtURI(zoCString* aProfile) const
{
    // No local address is given, so numeric hosts score the same 16 and only the profile separates
    // them.
    return GetAlbumArtURI(zoCString(kDefaultThumbnailProfiles), aProfile, 0xFFFFFFFFul);
}

// Tries three sources in turn: album art in a wanted profile, a thumbnail among the resources, and
// finally album art of the same image family. If none fits, the URI and the profile are both
// empty.
zoCString CDSResourceInfo::GetThumbnailURI(zoCString const& aProfiles, zoCString* aProfile,
                                           unsigned long aLocalAddress) const
{
    zoCString wanted = aProfiles.IsEmpty() ? zoCString(kDefaultThumbnailProfiles) : aProfiles;
    zoCString artProfile;
    zoCString art = GetAlbumArtURI(wanted, &artProfile, aLocalAddress);
    zoCString result;
    zoCString profile;
    bool found = false;
    if (art.IsEmpty() || artProfile.IsEmpty() || !wanted.Contains(artProfile)) {
        // The profiles are tried in order of preference, and the first with a matching resource
        // ends the search.
        for (const zoCString& p : SplitProfiles(wanted)) {
            int index = GetResourceIndexForThumbnail(p.c_str(), aLocalAddress);
            if (index < 0)
                continue;
            result = GetInfoAsCString((unsigned long)index, kResourceURI);
            zoDLNAProtocolInfo_t* record =
                zoDLNAProtocolInfo_New(zoPackedData_GetData(mData, (uint32_t)index, kResourceProtocolInfo));
            const char* name = zoDLNAProtocolInfo_GetProfile(record);
            // The name is copied before the record it was read from is deleted.
            profile = name != nullptr ? name : "";
            zoDLNAProtocolInfo_Delete(record);
            found = true;
            break;
        }
        // Art in JPEG_SM is accepted here for a wanted "JPEG_TN", as "JPEG_" occurs in it; for
        // "PNG_TN" alone the result stays empty.
        if (!found && !art.IsEmpty()) {
            zoCString family = artProfile.BeforeFirst('_');
            family += "_";
            if (wanted.Contains(family)) {
                result = art;
                profile = artProfile;
            }
        }
    } else {
        result = art;
        profile = artProfile;
    }
    if (aProfile != nullptr)
        *aProfile = profile;
    return result;
}

zoCString CDSResourceInfo::GetThumbnailURI(bool aJPEG) const
{
    return GetThumbnailURI(zoCString(aJPEG ? "JPEG_TN" : "PNG_TN"), nullptr, 0xFFFFFFFFul);
}
