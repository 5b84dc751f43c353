#ifndef UPNP_CONTROLPOINT_PRINTER_PRINTER_H
#define UPNP_CONTROLPOINT_PRINTER_PRINTER_H

#include "UPnP/ControlPoint/Stack/Command.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "platform/zo/zoCSVStringList.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoCustomHashTable.h"
#include "platform/zo/zoError.h"
#include "platform/zoLog/zoExport.h"

#include <cstdint>
#include <vector>

class UPnPPrinter;
class UPnPPrinterJob;
class UPnPPrinterControlPointModule;
class CmdPrinterAdded;
class CmdPrinterEvent;
class CmdPrinterGetAttributes;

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

    // Takes over the command's variables and media table (the command keeps
    // null pointers), with fallbacks for what the printer does not describe.
    void Fill(CmdPrinterAdded* aCommand, unsigned long anIPAddress);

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

// The printer's last known state.
class ONDEX_API UPnPPrinterState {
public:
    UPnPPrinterState();
    ~UPnPPrinterState() {}

    // Replaces the attribute fields; nothing is announced.
    void Update(CmdPrinterGetAttributes* aCommand, UPnPPrinter* aPrinter);
    // Applies the evented variables of the command's mask, moves the jobs
    // they name and announces a changed state.
    void Update(CmdPrinterEvent* anEvent, UPnPPrinter* aPrinter);

    zoCString mPrinterState;
    zoCString mPrinterStateReasons;
    zoCSVStringList mJobIdList;
    UPnPPrinterJobState mJobEndState;
    zoCSVStringList mContentCompleteList;
    UPnPPrinterJobState mJobAbortState;
    int32_t mJobId;
    zoCString mInternetConnectState;
};

// A UPnP printer on the host's side (device kind 5).
class ONDEX_API UPnPPrinter : public UPnPDeviceBase {
public:
    UPnPPrinter(UPnPStack* aStack, void* aDeviceHandle, zoPackedData_t* aDescription, CmdPrinterAdded* aCommand);
    ~UPnPPrinter() override;

    UPnPCommand* SubscribeToEvents() override;
    UPnPCommand* UnSubscribeToEvents() override;

    zoRef<UPnPPrinterJob> NewJob(UPnPPrinterControlPointModule* aModule);
    // The list takes one reference; a job already registered stays once.
    void RegisterJob(const zoRef<UPnPPrinterJob>& aJob);
    bool HasJob(const UPnPPrinterJob* aJob) const;
    void UnregisterJob(const zoRef<UPnPPrinterJob>& aJob);
    // The first registered job with that printer job ID, without a new
    // reference; null when none and for an ID of 0 or less.
    UPnPPrinterJob* GetJob(long aPrinterJobId) const;
    unsigned GetJobCount() const { return (unsigned)mJobs.size(); }

    void UpdateJobListQueueState(const zoCSVStringList& anIds, int aState);
    void UpdateJobMediaSheetsCompleted(long aSheets);
    void UpdateJob(const UPnPPrinterJobState& aJobState, int aHow);

    UPnPPrinterCapabilities mCapabilities;
    UPnPPrinterState mState;
    zoCString mDisplayName;

private:
    std::vector<UPnPPrinterJob*> mJobs;
};

class ONDEX_API CmdPrinterSubscribe : public CmdDeviceSubscribe {
public:
    explicit CmdPrinterSubscribe(UPnPPrinter* aPrinter);
};

class ONDEX_API CmdPrinterUnSubscribe : public CmdDeviceUnSubscribe {
public:
    explicit CmdPrinterUnSubscribe(UPnPPrinter* aPrinter);
};

// Made when discovery has probed a printer; its completion makes the
// UPnPPrinter, which takes over the variables and the media table.
class ONDEX_API CmdPrinterAdded : public CmdDeviceAdded {
public:
    CmdPrinterAdded(UPnPStack* aStack, void* aDeviceHandle);
    ~CmdPrinterAdded() override;

    UPnPDeviceBase* NewDevice(zoPackedData_t* aDescription) override;

    UPnPPrinter* mPrinter;
    UPnPListVariable* mCharRepSupported;
    bool mColorSupported;
    UPnPRangeVariable* mCopies;
    UPnPListVariable* mCriticalAttributesSupported;
    zoCString mDeviceId;
    UPnPListVariable* mDocumentFormat;
    UPnPListVariable* mDocumentUTF16Supported;
    UPnPListVariable* mMediaSize;
    UPnPListVariable* mMediaType;
    UPnPListVariable* mNumberUp;
    UPnPListVariable* mOrientationRequested;
    zoCString mPrinterLocation;
    zoCString mPrinterName;
    UPnPListVariable* mPrintQuality;
    UPnPListVariable* mSides;
    UPnPListVariable* mXHTMLImageSupported;
    zoCString mPrinterState;
    zoCString mPrinterStateReasons;
    zoCString mJobIdList;
    int32_t mJobId;
    zoCString mInternetConnectState;
    zoCustomHashTable_t* mMediaTable;
};

class ONDEX_API CmdPrinterRemoved : public CmdDeviceRemoved {
public:
    CmdPrinterRemoved(UPnPStack* aStack, void* aDeviceHandle);
    void completed() override;

    UPnPPrinter* mPrinter;
};

// Evented variable bits of CmdPrinterEvent::mMask.
enum : uint32_t {
    kPrinterEvent_PrinterState = 1,
    kPrinterEvent_PrinterStateReasons = 2,
    kPrinterEvent_JobIdList = 4,
    kPrinterEvent_JobEndState = 8,
    kPrinterEvent_JobMediaSheetsCompleted = 16,
    kPrinterEvent_ContentCompleteList = 32,
    kPrinterEvent_JobAbortState = 64
};

class ONDEX_API CmdPrinterEvent : public UPnPCommand {
public:
    CmdPrinterEvent(UPnPStack* aStack, void* aDeviceHandle);
    void completed() override;

    zoCString mPrinterState;
    zoCString mPrinterStateReasons;
    zoCString mJobIdList;
    zoCString mJobEndState;
    int32_t mJobMediaSheetsCompleted;
    zoCString mContentCompleteList;
    zoCString mJobAbortState;
    uint32_t mMask;
    UPnPPrinter* mPrinter;
};

class ONDEX_API CmdPrinterCancelJob : public UPnPCommand {
public:
    CmdPrinterCancelJob(UPnPPrinter* aPrinter, long aJobId);

    int32_t mJobId;
};

// CreateURIJob of a queued job. A job that already holds an error (or has
// no printer, the stack form) completes with that code and sends nothing:
// -18 (an image not published), -19 (no document, a missing local image),
// -23 (no memory), -24 (an image the printer cannot take), -7 (no printer).
// Sent, it completes with the codes of a SOAP action (Command.h), the
// printer's among them (such as 716 invalid job ID, 760 printer internal
// error, 765 temporary error); -3 and -7 as every command. CancelJob and
// GetAttributes complete with the codes of a SOAP action.
class ONDEX_API CmdPrinterCreateURIJob : public UPnPCommand {
public:
    CmdPrinterCreateURIJob(UPnPPrinter* aPrinter, const zoRef<UPnPPrinterJob>& aJob);
    // For a job whose printer is gone: completes with -7 without a device.
    CmdPrinterCreateURIJob(UPnPStack* aStack, const zoRef<UPnPPrinterJob>& aJob);
    void completed() override;

    zoRef<UPnPPrinterJob> mJob;
    int32_t mJobId;
    zoError mJobError;
    // The code the command completes with at once, without a request.
    int32_t mPresetError;
};

class ONDEX_API CmdPrinterGetAttributes : public UPnPCommand {
public:
    explicit CmdPrinterGetAttributes(UPnPPrinter* aPrinter);
    void completed() override;

    zoCString mPrinterState;
    zoCString mPrinterStateReasons;
    zoCString mJobIdList;
    int32_t mJobId;
    zoCString mInternetConnectState;
};

// A job's change, for the host; performed even while the stack stops.
class ONDEX_API CmdPrinterJobChanged : public UPnPCommand {
public:
    CmdPrinterJobChanged(UPnPStack* aStack, const zoRef<UPnPPrinterJob>& aJob);

    zoRef<UPnPPrinterJob> mJob;
};

class ONDEX_API CmdPrinterStateChanged : public UPnPCommand {
public:
    explicit CmdPrinterStateChanged(UPnPPrinter* aPrinter);
    void completed() override;

    UPnPPrinter* mPrinter;
};

class ONDEX_API CmdPrinterGetMargins : public UPnPCommand {
public:
    CmdPrinterGetMargins(UPnPPrinter* aPrinter, const zoCString& aMediaType, const zoCString& aMediaSize);

    zoCString mMediaType;
    zoCString mMediaSize;
    zoCSVStringList mPageMargins;
    bool mFullBleedSupported;
};

#endif
