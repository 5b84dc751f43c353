/*
 * Fills packed-data records that describe a host's own content: one entry record plus any number
 * of resources. CDSInfoBuilder writes the entry itself and creates a CDSResourceInfoBuilder for
 * each resource, which writes to its own index in the shared resource record. Both can be filled
 * field by field or from media information through AutoSet. The getters come last and hand out a
 * record only when its minimum content is present.
 */
#include "UPnP/Utilities/CDSInfoBuilder.h"

#include "platform/zo/zoDLNAProtocolInfo.h"
#include "platform/zo/zoDateTime.h"
#include "platform/zo/zoFileOffset.h"
#include "platform/zo/zoStringArray.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"
#include "zo/zo/uint64.h"

#include <cstring>

namespace {

const char* const kSourcePath = "UPnP/Utilities/CDSInfoBuilder";
const int kLogModule = 5;
const uint32_t kThumbnailMaxSide = 160;
const uint64_t kFourGiB = 0x100000000ull;

// Two separate numberings share this enum: the kEntry values are field tags of the entry record,
// the kRes values those of a resource, so equal numbers do not clash. CDSResourceInfo.cpp reads
// some of them through constants of its own (entry 6, 8 and 16, resource 0 and 1), so both places
// must change together. Its extra name and value pairs start at tag 20 for entries and 14 for
// resources; new fields must stay below that.
enum {
    kEntryTitle = 0,
    kEntryCreator = 1,
    kEntryDate = 2,
    kEntryGenre = 3,
    kEntryAlbum = 4,
    kEntryParentID = 5,
    kEntryContainer = 6,
    kEntryRestricted = 7,
    kEntryChildCount = 8,
    kEntryID = 9,
    kEntryClass = 10,
    kEntryPlayable = 12,
    kEntryTrackNumber = 13,
    kEntryRefID = 14,
    kEntryDescription = 15,
    kEntryAlbumArt = 16,

    kResURI = 0,
    kResProtocolInfo = 1,
    kResResolution = 2,
    kResDuration = 3,
    kResBitRate = 4,
    kResColorDepth = 5,
    kResSize = 6,
    kResResumeUpload = 7,
    kResIFOFileURI = 8,
    kResImportURI = 9,
    kResUploadedSize = 10,
    kResAudioChannels = 11
};

void sSetStr(zoPackedData_t* aData, uint32_t anEntry, unsigned short aField, zoCString const& aText)
{
    // The terminating zero is stored too, because readers such as GetResourceIndexOfURI compare
    // the bytes as a C string.
    zoPackedData_SetData(aData, anEntry, aField, aText.c_str(), aText.length() + 1);
}

void sSetUInt(zoPackedData_t* aData, uint32_t anEntry, unsigned short aField, unsigned long aValue)
{
    // Fields written here take four bytes whatever the size of long; larger file sizes therefore
    // bypass this function in SetSize.
    uint32_t value = (uint32_t)aValue;
    zoPackedData_SetData(aData, anEntry, aField, &value, sizeof value);
}

// Called by the array for each builder it holds when the array is deleted.
void sCDSResourceInfoArrayFreeFunc(void* aBuilder)
{
    delete static_cast<CDSResourceInfoBuilder*>(aBuilder);
}

} // namespace

// ------------------------------------------------------ CDSResourceInfoBuilder

CDSResourceInfoBuilder::CDSResourceInfoBuilder(CDSResourceInfo* aRecord)
    : mRecord(aRecord),
      mIndex(0)
{
    zoPackedData_AddNewEntry(mRecord->GetPackedData());
    // The entry just appended is the last one: with three entries the index is 2. It stays right
    // only while entries before it are neither removed nor reordered.
    mIndex = (uint32_t)mRecord->GetResourceCount() - 1;
    SetUInt(kResResumeUpload, 0);
    SetStr(kResIFOFileURI, "");
    SetStr(kResImportURI, "");
    SetUInt(kResUploadedSize, 0);
}

CDSResourceInfoBuilder::~CDSResourceInfoBuilder()
{
}

void CDSResourceInfoBuilder::SetURI(zoCString const& aURI)
{
    SetStr(kResURI, aURI);
}

void CDSResourceInfoBuilder::SetProtocolInfo(zoCString const& aProtocolInfo)
{
    SetStr(kResProtocolInfo, aProtocolInfo);
}

void CDSResourceInfoBuilder::SetResolution(zoCString const& aResolution)
{
    SetStr(kResResolution, aResolution);
}

void CDSResourceInfoBuilder::SetDuration(unsigned long aSeconds)
{
    SetUInt(kResDuration, aSeconds);
}

void CDSResourceInfoBuilder::SetBitRate(unsigned long aBitRate)
{
    SetUInt(kResBitRate, aBitRate);
}

void CDSResourceInfoBuilder::SetColorDepth(unsigned long aDepth)
{
    SetUInt(kResColorDepth, aDepth);
}

void CDSResourceInfoBuilder::SetAudioChannelCount(unsigned long aCount)
{
    SetUInt(kResAudioChannels, aCount);
}

void CDSResourceInfoBuilder::SetSize(long long aSize)
{
    // The sign is tested before the cast, since -1 as an unsigned value would pass for a size
    // above 4 GiB.
    if (aSize >= 0 && (uint64_t)aSize >= kFourGiB) {
        uint64_t size = (uint64_t)aSize;
        zoPackedData_SetData(mRecord->GetPackedData(), mIndex, kResSize, &size, sizeof size);
        return;
    }
    SetUInt(kResSize, zoFileOffset_to_uint32(aSize));
}

void CDSResourceInfoBuilder::SetStr(unsigned short aField, zoCString const& aText)
{
    // The packed data is fetched from the record on each call and not kept, so a replaced buffer
    // does no harm.
    sSetStr(mRecord->GetPackedData(), mIndex, aField, aText);
}

void CDSResourceInfoBuilder::SetUInt(unsigned short aField, unsigned long aValue)
{
    sSetUInt(mRecord->GetPackedData(), mIndex, aField, aValue);
}

// Overwrites all the fields it covers, with zeros or empty text where the information has none, so
// values set by hand must follow this call.
bool CDSResourceInfoBuilder::AutoSet(zoMediaInfo* anInfo)
{
    if (anInfo == nullptr)
        return false;
    uint32_t width = anInfo->GetUInt32("wi", 0);
    uint32_t height = anInfo->GetUInt32("he", 0);
    uint32_t duration = anInfo->GetUInt32("du", 0);
    uint32_t bitRate = anInfo->GetUInt32("br", 0);
    uint32_t colorDepth = anInfo->GetUInt32("cd", 0);
    zouint64 fileSize((unsigned long long)anInfo->GetUInt64("fs", 0));
    uint32_t channels = anInfo->GetUInt32("ac", 0);
    zoCString mimeType = anInfo->GetCString("mt", "*");
    zoCString dlna = anInfo->GetCString("dl", "*");

    // Stays empty unless both sides are known: 1920 and 1080 give "1920x1080", 1920 and 0 give no
    // resolution.
    zoCString resolution;
    if (width != 0 && height != 0)
        resolution.Format("%lux%lu", (unsigned long)width, (unsigned long)height);

    // Only small JPEG and PNG images are thumbnails; everything else keeps
    // the profile the parser found.
    bool small = width >= 1 && width <= kThumbnailMaxSide && height >= 1 && height <= kThumbnailMaxSide;
    // A JPEG of 160x120 gets the JPEG_TN profile, one of 161x120 keeps the parser's text. Unknown
    // sides are 0 and fail the lower bound, so an image without dimensions does not pass as a
    // thumbnail.
    zoCString dlnaPart = dlna;
    if (small && mimeType == "image/jpeg")
        dlnaPart = "DLNA.ORG_PN=JPEG_TN";
    else if (small && mimeType == "image/png")
        dlnaPart = "DLNA.ORG_PN=PNG_TN";

    zoCString profileInfo = mimeType;
    profileInfo += ":";
    profileInfo += dlnaPart;
    zoCString protocolInfo;
    // Takes the last two fields of a protocolInfo, for example "image/jpeg:DLNA.ORG_PN=JPEG_TN",
    // and yields null when they cannot be used.
    zoDLNAProtocolInfo_t* record = zoDLNAProtocolInfo_NewFromProfileInfo(profileInfo.c_str());
    if (record != nullptr) {
        zoDLNAProtocolInfo_SetWebServerSupportHTTPConnectionStalling(record, 1);
        zoDLNAProtocolInfo_Adjust(record, 0);
        protocolInfo = zoCString::FromAllocatedString(zoDLNAProtocolInfo_GetStr(record));
        zoDLNAProtocolInfo_Delete(record);
    } else {
        // Without a record the text is put together by hand, such as
        // "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN", and goes without the adjustments made
        // above.
        protocolInfo = "http-get:*:";
        protocolInfo += profileInfo;
    }

    SetProtocolInfo(protocolInfo);
    SetResolution(resolution);
    SetDuration(duration);
    SetBitRate(bitRate);
    SetColorDepth(colorDepth);
    SetSize(fileSize.ToFileOffset());
    SetAudioChannelCount(channels);
    return true;
}

// -------------------------------------------------------------- CDSInfoBuilder

CDSInfoBuilder::CDSInfoBuilder()
    : mEntry(new CDSEntryInfo()),
      mResources(new CDSResourceInfo()),
      mResourceBuilders(zoArray_New())
{
    // Makes the array the owner of the builders; without it, deleting the array would leave them
    // allocated.
    zoArray_SetFreeFunc(mResourceBuilders, sCDSResourceInfoArrayFreeFunc);
    // The setters write to entry 0, so it has to exist before the first default is set.
    zoPackedData_AddNewEntry(mEntry->GetPackedData());
    // The defaults describe a restricted, playable item and not a container. "-1" is the parent ID
    // that ContentDirectory gives to the root object.
    SetStr(kEntryParentID, "-1");
    SetUInt(kEntryContainer, 0);
    SetUInt(kEntryRestricted, 1);
    SetUInt(kEntryChildCount, 0);
    SetUInt(kEntryPlayable, 1);
    SetUInt(kEntryTrackNumber, 0);
    SetStr(kEntryRefID, "");
    SetStr(kEntryDescription, "");
}

CDSInfoBuilder::~CDSInfoBuilder()
{
    delete mEntry;
    delete mResources;
    // The builders still point to the deleted resource record here, which is fine as long as their
    // destructor does not touch it.
    zoArray_Delete(mResourceBuilders);
}

void CDSInfoBuilder::SetTitle(zoCString const& aTitle)
{
    SetStr(kEntryTitle, aTitle);
}

void CDSInfoBuilder::SetCreator(zoCString const& aCreator)
{
    SetStr(kEntryCreator, aCreator);
}

void CDSInfoBuilder::SetDate(zoCString const& aDate)
{
    SetStr(kEntryDate, aDate);
}

void CDSInfoBuilder::SetGenre(zoCString const& aGenre)
{
    SetStr(kEntryGenre, aGenre);
}

void CDSInfoBuilder::SetAlbum(zoCString const& anAlbum)
{
    SetStr(kEntryAlbum, anAlbum);
}

void CDSInfoBuilder::SetItemID(zoCString const& anID)
{
    SetStr(kEntryID, anID);
}

void CDSInfoBuilder::SetItemClassName(zoCString const& aClass)
{
    SetStr(kEntryClass, aClass);
}

void CDSInfoBuilder::SetStr(unsigned short aField, zoCString const& aText)
{
    sSetStr(mEntry->GetPackedData(), 0, aField, aText);
}

void CDSInfoBuilder::SetUInt(unsigned short aField, unsigned long aValue)
{
    sSetUInt(mEntry->GetPackedData(), 0, aField, aValue);
}

void CDSInfoBuilder::AddAlbumArtURI(zoCString const& aURI, zoCString const& aProfile)
{
    zoPackedData_t* data = mEntry->GetPackedData();
    // The list is stored flattened, so it is unpacked, extended and written back as a whole. It
    // alternates URI and profile: two calls leave four strings, and GetAlbumArtURI relies on that
    // by stepping in twos.
    zoArray_t* pairs = zoPackedData_GetDataArray(data, 0, kEntryAlbumArt, zoStringArray_UnFlattenerFunc);
    if (pairs == nullptr)
        pairs = zoStringArray_New();
    zoStringArray_Append(pairs, aURI.c_str());
    zoStringArray_Append(pairs, aProfile.c_str());
    zoPackedData_AddArray(data, 0, kEntryAlbumArt, pairs, zoStringArray_FlattenerFunc);
    zoArray_Delete(pairs);
}

CDSResourceInfoBuilder* CDSInfoBuilder::AddCDSResourceInfo()
{
    // Creating the builder also appends the resource. Several builders can be filled in turn, as
    // each writes only to its own index.
    CDSResourceInfoBuilder* builder = new CDSResourceInfoBuilder(mResources);
    zoArray_Append(mResourceBuilders, builder);
    return builder;
}

bool CDSInfoBuilder::AutoSet(zoMediaInfo* anInfo, zoCString const& anItemID)
{
    // Tested before anything is written, so a refused call leaves the entry as it was.
    if (anInfo == nullptr || anItemID.IsEmpty())
        return false;
    zoCString className = anInfo->GetCString("cn", "");
    // "item.imageItem.photo" becomes "object.item.imageItem.photo". An empty class stays empty,
    // and GetCDSEntryInfo then refuses the entry.
    if (!className.IsEmpty()) {
        zoCString full("object.");
        full += className;
        className = full;
    }
    zoCString date;
    const zoDateTime& when = anInfo->GetDateTime();
    if (when.IsValid()) {
        // The time is brought to UTC first, and the text carries no zone mark.
        zoDateTime utc = when.ToUTC();
        if (utc.IsValid()) {
            date = utc.FormatISODate();
            date += "T";
            date += utc.FormatISOTime();
        }
    }
    SetTitle(anInfo->GetTitle());
    SetCreator(anInfo->GetCreator());
    // Unlike the other fields, an unknown date does not overwrite one set earlier.
    if (!date.IsEmpty())
        SetDate(date);
    SetGenre(anInfo->GetGenre());
    SetAlbum(anInfo->GetAlbum());
    SetItemID(anItemID);
    SetItemClassName(className);
    return true;
}

CDSEntryInfo* CDSInfoBuilder::GetCDSEntryInfo()
{
    // Empty text counts as missing, so setting a field to "" does not satisfy this test.
    if (!mEntry->GetInfoAsCString(kEntryClass).IsEmpty() && !mEntry->GetInfoAsCString(kEntryID).IsEmpty() &&
        !mEntry->GetInfoAsCString(kEntryTitle).IsEmpty())
        return mEntry;
    zoLog_Print(kzoLog_Error, kLogModule, kSourcePath, 160,
                "CDSInfoBuilder::GetCDSEntryInfo Unable to get CDSEntryInfo, some mandatory elements are missing "
                "(ItemClassName or ItemID or Title)");
    return nullptr;
}

CDSResourceInfo* CDSInfoBuilder::GetCDSResourceInfo()
{
    // Only the number of resources is checked: one whose URI was not set still counts, and AutoSet
    // does not set it.
    if (mResources->GetResourceCount() > 0)
        return mResources;
    zoLog_Print(kzoLog_Error, kLogModule, kSourcePath, 171,
                "CDSInfoBuilder::GetCDSResourceInfo Unable to get GetCDSResourceInfo, no ressource added");
    return nullptr;
}
