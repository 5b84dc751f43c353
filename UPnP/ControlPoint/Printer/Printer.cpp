#include "UPnP/ControlPoint/Printer/Printer.h"

#include "platform/zo/zoCStringTokenizer.h"
#include "platform/zoLog/zoAssert.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

const char kDeviceSetting[] = "device-setting";

// A signed 32-bit number, 0 when the text is not one.
int32_t ReadLong(const zoCString& aText)
{
    const char* text = aText.c_str();
    if (*text == '\0')
        return 0;
    char* end = nullptr;
    errno = 0;
    long value = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return 0;
    return (int32_t)value;
}

void DeleteMediaInfo(void* aValue)
{
    delete static_cast<UPnPPrinterMediaInfo*>(aValue);
}

void* CloneMediaInfo(const void* aValue)
{
    return static_cast<const UPnPPrinterMediaInfo*>(aValue)->Clone();
}

void DeleteTypeTable(void* aValue)
{
    zoCustomHashTable_Delete(static_cast<zoCustomHashTable_t*>(aValue));
}

void* DuplicateTypeTable(const void* aValue)
{
    return zoCustomHashTable_Duplicate(static_cast<const zoCustomHashTable_t*>(aValue));
}

UPnPListVariable* CloneList(const UPnPListVariable* aList)
{
    return aList ? aList->Clone() : nullptr;
}

} // namespace

// ---- UPnPRangeVariable

UPnPRangeVariable::UPnPRangeVariable(int32_t aMinimum, int32_t aMaximum)
    : mMinimum(aMinimum), mMaximum(aMaximum), mStep(0), mDefaultValue(0), mHasDefault(false), mHasStep(false)
{
}

void UPnPRangeVariable::SetStep(long aStep)
{
    // Compared in 64 bits so that a step near the top of the range cannot wrap.
    if (aStep <= 0 || aStep > INT32_MAX)
        return;
    if ((int64_t)mMinimum + (int64_t)aStep > (int64_t)mMaximum)
        return;
    mStep = (int32_t)aStep;
    mHasStep = true;
}

void UPnPRangeVariable::SetDefault(long aValue)
{
    mDefaultValue = (int32_t)aValue;
    mHasDefault = true;
}

UPnPRangeVariable* UPnPRangeVariable::Clone() const
{
    UPnPRangeVariable* range = new UPnPRangeVariable(mMinimum, mMaximum);
    if (mHasStep)
        range->SetStep(mStep);
    if (mHasDefault)
        range->SetDefault(mDefaultValue);
    return range;
}

// ---- UPnPListVariable

UPnPListVariable::UPnPListVariable(const char* anAllowedValues, const char* aDefault)
    : mHasDefault(aDefault != nullptr), mDefaultValue(aDefault ? aDefault : ""),
      mAllowedValues(anAllowedValues ? anAllowedValues : "", '\\')
{
}

bool UPnPListVariable::IsDefaultValue(const char* aValue) const
{
    return mHasDefault && aValue && mDefaultValue == aValue;
}

void UPnPListVariable::RemoveValue(const char* aValue)
{
    int index = mAllowedValues.IndexOf(aValue);
    if (index >= 0)
        mAllowedValues.RemoveAt((unsigned)index);
}

UPnPListVariable* UPnPListVariable::Clone() const
{
    return new UPnPListVariable(mAllowedValues.ToString().c_str(), mDefaultValue.c_str());
}

// ---- UPnPPrinterMediaInfo and the media table

UPnPPrinterMediaInfo* UPnPPrinterMediaInfo::Clone() const
{
    UPnPPrinterMediaInfo* info = new UPnPPrinterMediaInfo();
    info->mMargins = mMargins;
    info->mFullBleedSupported = mFullBleedSupported;
    return info;
}

zoCustomHashTable_t* UPnPPrinterMediaTable_New()
{
    return zoCustomHashTable_New_String_Other(DeleteTypeTable, DuplicateTypeTable);
}

zoCustomHashTable_t* UPnPPrinterMediaTable_GetTypes(zoCustomHashTable_t* aTable, const char* aMediaSize)
{
    zoCustomHashTable_t* types = static_cast<zoCustomHashTable_t*>(zoCustomHashTable_Get(aTable, aMediaSize));
    if (!types) {
        types = zoCustomHashTable_New_String_Other(DeleteMediaInfo, CloneMediaInfo);
        zoCustomHashTable_Add(aTable, aMediaSize, types);
    }
    return types;
}

void UPnPPrinterMediaTable_Add(zoCustomHashTable_t* aTable, const char* aMediaSize, const char* aMediaType,
                               UPnPPrinterMediaInfo* anInfo)
{
    zoCustomHashTable_Add(UPnPPrinterMediaTable_GetTypes(aTable, aMediaSize), aMediaType, anInfo);
}

// ---- UPnPPrinterJobState

UPnPPrinterJobState::UPnPPrinterJobState(const zoCString& aText)
{
    zoCSVStringList entries(aText.c_str(), '\\');
    mJobId = ReadLong(entries.Get(0));
    mJobName = entries.Get(1);
    mUserName = entries.Get(2);
    mMediaSheetsCompleted = ReadLong(entries.Get(3));
    mCompletionState = entries.Get(4);
    mSixthEntry = entries.Get(5);
}

zoCString UPnPPrinterJobState::GetString() const
{
    if (mJobId == 0)
        return zoCString();
    zoCSVStringList entries('\\');
    entries.Add(zoCString::FromFormat("%ld", (long)mJobId));
    entries.Add(mJobName);
    entries.Add(mUserName);
    entries.Add(zoCString::FromFormat("%ld", (long)mMediaSheetsCompleted));
    entries.Add(mCompletionState);
    if (!mSixthEntry.IsEmpty())
        entries.Add(mSixthEntry);
    return entries.ToString();
}

// ---- UPnPPrinterDeviceIDs

UPnPPrinterDeviceIDs::UPnPPrinterDeviceIDs(const zoCString& aDeviceIDs)
{
    // Empty pieces (";;" or a final ";", common in 1284 strings) are skipped.
    zoCStringTokenizer tokens(aDeviceIDs, zoCString(";"), zoCStringTokenizer::kMode_SkipEmpty);
    while (tokens.HasMoreTokens()) {
        zoCString piece = tokens.GetNextToken();
        if (!piece.IsEmpty())
            mEntries.Add(piece);
    }
}

zoCString UPnPPrinterDeviceIDs::GetKeyAt(unsigned anIndex) const
{
    zoAssertText(anIndex < GetEntryCount(), "anIndex < GetEntryCount()", __FILE__, __LINE__);
    zoCString entry = mEntries.Get(anIndex);
    const char* colon = strchr(entry.c_str(), ':');
    if (!colon)
        return entry;
    return zoCString(entry.c_str(), (unsigned)(colon - entry.c_str()));
}

zoCString UPnPPrinterDeviceIDs::GetValueAt(unsigned anIndex) const
{
    zoAssertText(anIndex < GetEntryCount(), "anIndex < GetEntryCount()", __FILE__, __LINE__);
    zoCString entry = mEntries.Get(anIndex);
    const char* colon = strchr(entry.c_str(), ':');
    if (!colon)
        return zoCString();
    return zoCString(colon + 1);
}

zoCString UPnPPrinterDeviceIDs::GetEntryValue(const char* aKey) const
{
    if (!aKey)
        return zoCString();
    for (unsigned i = 0; i < GetEntryCount(); ++i) {
        if (GetKeyAt(i) == aKey)
            return GetValueAt(i);
    }
    return zoCString();
}

zoCString UPnPPrinterDeviceIDs::GetString() const
{
    zoCString text;
    for (unsigned i = 0; i < GetEntryCount(); ++i) {
        if (i > 0)
            text += zoCString(";");
        text += mEntries.Get(i);
    }
    return text;
}

UPnPPrinterDeviceIDs* UPnPPrinterDeviceIDs::Clone() const
{
    return new UPnPPrinterDeviceIDs(GetString());
}

// ---- UPnPPrinterCapabilities

UPnPPrinterCapabilities::UPnPPrinterCapabilities()
    : mCharRepSupported(nullptr), mColorSupported(false), mCopies(nullptr), mCriticalAttributes(nullptr),
      mDeviceIDs(nullptr), mDocumentFormats(nullptr), mDocumentUTF16Supported(nullptr), mMediaSizes(nullptr),
      mMediaTypes(nullptr), mNumberUp(nullptr), mOrientations(nullptr), mPrintQualities(nullptr), mSides(nullptr),
      mXHTMLImageFormats(nullptr), mMediaTable(nullptr), mIPv4Address(0xFFFFFFFFu)
{
}

UPnPPrinterCapabilities::UPnPPrinterCapabilities(const UPnPPrinterCapabilities& aCapabilities)
    : UPnPPrinterCapabilities()
{
    mURIHost = aCapabilities.mURIHost;
    mIPv4Address = aCapabilities.mIPv4Address;
    if (aCapabilities.mMediaTable)
        mMediaTable = zoCustomHashTable_Duplicate(aCapabilities.mMediaTable);
    mCharRepSupported = CloneList(aCapabilities.mCharRepSupported);
    mColorSupported = aCapabilities.mColorSupported;
    mCopies = aCapabilities.mCopies ? aCapabilities.mCopies->Clone() : nullptr;
    mCriticalAttributes = CloneList(aCapabilities.mCriticalAttributes);
    mDeviceIDs = aCapabilities.mDeviceIDs ? aCapabilities.mDeviceIDs->Clone() : nullptr;
    mDocumentFormats = CloneList(aCapabilities.mDocumentFormats);
    mDocumentUTF16Supported = CloneList(aCapabilities.mDocumentUTF16Supported);
    mMediaSizes = CloneList(aCapabilities.mMediaSizes);
    mMediaTypes = CloneList(aCapabilities.mMediaTypes);
    mNumberUp = CloneList(aCapabilities.mNumberUp);
    mOrientations = CloneList(aCapabilities.mOrientations);
    mPrintQualities = CloneList(aCapabilities.mPrintQualities);
    mSides = CloneList(aCapabilities.mSides);
    mXHTMLImageFormats = CloneList(aCapabilities.mXHTMLImageFormats);
}

UPnPPrinterCapabilities::~UPnPPrinterCapabilities()
{
    delete mCharRepSupported;
    delete mCopies;
    delete mCriticalAttributes;
    delete mDeviceIDs;
    delete mDocumentFormats;
    delete mDocumentUTF16Supported;
    delete mMediaSizes;
    delete mMediaTypes;
    delete mNumberUp;
    delete mOrientations;
    delete mPrintQualities;
    delete mSides;
    delete mXHTMLImageFormats;
    zoCustomHashTable_Delete(mMediaTable);
}

UPnPRangeVariable* UPnPPrinterCapabilities::Get(UPnPRangeVariable* aFound, long aMinimum, long aMaximum, long aStep,
                                                long aDefaultValue)
{
    if (aFound)
        return aFound;
    UPnPRangeVariable* range = new UPnPRangeVariable((int32_t)aMinimum, (int32_t)aMaximum);
    range->SetStep(aStep);
    range->SetDefault(aDefaultValue);
    return range;
}

UPnPListVariable* UPnPPrinterCapabilities::Get(UPnPListVariable* aFound, const char* aFallback)
{
    if (aFound)
        return aFound;
    return new UPnPListVariable(aFallback, nullptr);
}

bool UPnPPrinterCapabilities::GetMarginsAndFullBleedSupport(const char* aMediaSize, const char* aMediaType,
                                                            zoCString& aMargins, bool* aFullBleed) const
{
    if (!mMediaTable || !aMediaSize || !aMediaType)
        return false;
    const zoCustomHashTable_t* types =
        static_cast<const zoCustomHashTable_t*>(zoCustomHashTable_Get(mMediaTable, aMediaSize));
    if (!types)
        return false;
    const UPnPPrinterMediaInfo* info =
        static_cast<const UPnPPrinterMediaInfo*>(zoCustomHashTable_Get(types, aMediaType));
    if (!info)
        return false;
    aMargins = info->mMargins;
    if (aFullBleed)
        *aFullBleed = info->mFullBleedSupported;
    return true;
}

zoCSVStringList UPnPPrinterCapabilities::GetMediaSizeListForMediaType(const char* aMediaType) const
{
    zoCSVStringList sizes('\\');
    if (!mMediaTable || !aMediaType)
        return sizes;
    zoCString wanted(aMediaType);
    if (wanted == kDeviceSetting && mMediaTypes)
        wanted = mMediaTypes->GetDefaultValue();
    uint32_t count = zoCustomHashTable_GetTupleCount(mMediaTable);
    for (uint32_t i = 0; i < count; ++i) {
        const zoCustomHashTable_t* types =
            static_cast<const zoCustomHashTable_t*>(zoCustomHashTable_GetValueAtIndex(mMediaTable, i));
        if (types && zoCustomHashTable_Has(types, wanted.c_str()))
            sizes.Add(zoCString(zoCustomHashTable_GetKeyAtIndex(mMediaTable, i)));
    }
    return sizes;
}

zoCSVStringList UPnPPrinterCapabilities::GetMediaTypeListForMediaSize(const char* aMediaSize) const
{
    zoCSVStringList typesList(' ');
    if (!mMediaTable || !aMediaSize)
        return typesList;
    zoCString wanted(aMediaSize);
    if (wanted == kDeviceSetting && mMediaSizes)
        wanted = mMediaSizes->GetDefaultValue();
    const zoCustomHashTable_t* types =
        static_cast<const zoCustomHashTable_t*>(zoCustomHashTable_Get(mMediaTable, wanted.c_str()));
    if (!types)
        return typesList;
    uint32_t count = zoCustomHashTable_GetTupleCount(types);
    for (uint32_t i = 0; i < count; ++i)
        typesList.Add(zoCString(zoCustomHashTable_GetKeyAtIndex(types, i)));
    return typesList;
}
