#ifndef UPNP_CONTROLPOINT_PRINTER_PRINTER_H
#define UPNP_CONTROLPOINT_PRINTER_PRINTER_H

#include "platform/zo/zoCSVStringList.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoCustomHashTable.h"
#include "platform/zoLog/zoExport.h"

#include <cstdint>

// Allowed range of a numeric state variable.
class ONDEX_API UPnPRangeVariable {
public:
    UPnPRangeVariable(int32_t aMinimum, int32_t aMaximum);

    // Takes the step only when it is positive and fits in the range.
    void SetStep(long aStep);
    void SetDefault(long aValue);
    UPnPRangeVariable* Clone() const;

    int32_t mMinimum;
    int32_t mMaximum;
    int32_t mStep;
    int32_t mDefaultValue;
    bool mHasDefault;
    bool mHasStep;
};

// Allowed values of a text state variable, with an optional default.
class ONDEX_API UPnPListVariable {
public:
    // aDefault null: no default; any text (the empty one too) is the default.
    UPnPListVariable(const char* anAllowedValues, const char* aDefault);

    zoCSVStringList& GetList() { return mAllowedValues; }
    const zoCSVStringList& GetList() const { return mAllowedValues; }
    zoCString GetDefaultValue() const { return mDefaultValue; }
    bool HasDefault() const { return mHasDefault; }
    bool IsDefaultValue(const char* aValue) const;
    void RemoveValue(const char* aValue);
    UPnPListVariable* Clone() const;

private:
    bool mHasDefault;
    zoCString mDefaultValue;
    zoCSVStringList mAllowedValues;
};

// Margins and full-bleed support of one media size and media type pair.
class ONDEX_API UPnPPrinterMediaInfo {
public:
    UPnPPrinterMediaInfo() : mFullBleedSupported(false) {}
    UPnPPrinterMediaInfo* Clone() const;

    zoCString mMargins;
    bool mFullBleedSupported;
};

// Media table: media size -> (media type -> UPnPPrinterMediaInfo*), both
// levels owned and kept in insertion order.
ONDEX_API zoCustomHashTable_t* UPnPPrinterMediaTable_New();
// The inner table of a media size, made when absent.
ONDEX_API zoCustomHashTable_t* UPnPPrinterMediaTable_GetTypes(zoCustomHashTable_t* aTable, const char* aMediaSize);
// Adds (or replaces) the record of a pair; the table takes it over.
ONDEX_API void UPnPPrinterMediaTable_Add(zoCustomHashTable_t* aTable, const char* aMediaSize, const char* aMediaType,
                                         UPnPPrinterMediaInfo* anInfo);

// The parsed form of a JobEndState or JobAbortState text.
class ONDEX_API UPnPPrinterJobState {
public:
    explicit UPnPPrinterJobState(const zoCString& aText = zoCString());
    UPnPPrinterJobState(const UPnPPrinterJobState& aState) = default;
    UPnPPrinterJobState& operator=(const UPnPPrinterJobState& aState) = default;

    // Texts are escaped with the backslash, so they parse back unchanged.
    zoCString GetString() const;
    bool Canceled() const { return mCompletionState == "canceled"; }
    bool Successful() const { return mCompletionState == "successful"; }

    int32_t mJobId;
    zoCString mJobName;
    zoCString mUserName;
    int32_t mMediaSheetsCompleted;
    zoCString mCompletionState;
    zoCString mSixthEntry;
};

// The entries of an IEEE 1284 device-ID string ("KEY:value;KEY:value").
class ONDEX_API UPnPPrinterDeviceIDs {
public:
    explicit UPnPPrinterDeviceIDs(const zoCString& aDeviceIDs);

    unsigned GetEntryCount() const { return mEntries.GetCount(); }
    zoCString GetKeyAt(unsigned anIndex) const;
    zoCString GetValueAt(unsigned anIndex) const;
    zoCString GetEntryValue(const char* aKey) const;
    zoCString GetString() const;
    UPnPPrinterDeviceIDs* Clone() const;

private:
    zoStringList mEntries;
};

// The print settings a printer accepts.
class ONDEX_API UPnPPrinterCapabilities {
public:
    UPnPPrinterCapabilities();
    UPnPPrinterCapabilities(const UPnPPrinterCapabilities& aCapabilities);
    UPnPPrinterCapabilities& operator=(const UPnPPrinterCapabilities&) = delete;
    ~UPnPPrinterCapabilities();

    UPnPPrinterCapabilities* Clone() const { return new UPnPPrinterCapabilities(*this); }

    // The variable found, else a new fallback one.
    static UPnPRangeVariable* Get(UPnPRangeVariable* aFound, long aMinimum, long aMaximum, long aStep,
                                  long aDefaultValue);
    static UPnPListVariable* Get(UPnPListVariable* aFound, const char* aFallback);

    bool GetMarginsAndFullBleedSupport(const char* aMediaSize, const char* aMediaType, zoCString& aMargins,
                                       bool* aFullBleed) const;
    zoCSVStringList GetMediaSizeListForMediaType(const char* aMediaType) const;
    zoCSVStringList GetMediaTypeListForMediaSize(const char* aMediaSize) const;

    UPnPListVariable* mCharRepSupported;
    bool mColorSupported;
    UPnPRangeVariable* mCopies;
    UPnPListVariable* mCriticalAttributes;
    UPnPPrinterDeviceIDs* mDeviceIDs;
    UPnPListVariable* mDocumentFormats;
    UPnPListVariable* mDocumentUTF16Supported;
    UPnPListVariable* mMediaSizes;
    UPnPListVariable* mMediaTypes;
    UPnPListVariable* mNumberUp;
    UPnPListVariable* mOrientations;
    UPnPListVariable* mPrintQualities;
    UPnPListVariable* mSides;
    UPnPListVariable* mXHTMLImageFormats;
    zoCustomHashTable_t* mMediaTable;
    zoCString mURIHost;
    uint32_t mIPv4Address;
};

#endif
