#include "UPnP/ControlPoint/Printer/Printer.h"

#include "UPnP/ControlPoint/Printer/PrinterControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zoLog/zoLog.h"

#include "platform/zo/zoCStringTokenizer.h"
#include "platform/zoLog/zoAssert.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

enum { kPrinter_LogModule = 112 };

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

void UPnPPrinterCapabilities::Fill(CmdPrinterAdded* aCommand, unsigned long anIPAddress)
{
    mURIHost = aCommand->mLocalInterface;
    mIPv4Address = (uint32_t)anIPAddress;
    mCharRepSupported = Get(aCommand->mCharRepSupported, "");
    mColorSupported = aCommand->mColorSupported;
    mCopies = Get(aCommand->mCopies, 0, 2147483647, 1, 1);
    mCriticalAttributes = Get(aCommand->mCriticalAttributesSupported, "none");
    mDeviceIDs = new UPnPPrinterDeviceIDs(aCommand->mDeviceId);
    mDocumentFormats = Get(aCommand->mDocumentFormat, "application/xhtml-print");
    mDocumentUTF16Supported = Get(aCommand->mDocumentUTF16Supported, "none");
    mMediaSizes = Get(aCommand->mMediaSize, "none");
    mMediaSizes->RemoveValue("none");
    mMediaTypes = Get(aCommand->mMediaType, "none");
    mMediaTypes->RemoveValue("none");
    mNumberUp = Get(aCommand->mNumberUp, "1");
    mOrientations = Get(aCommand->mOrientationRequested, "portrait");
    mPrintQualities = Get(aCommand->mPrintQuality, "normal");
    mSides = Get(aCommand->mSides, "one-sided");
    mXHTMLImageFormats = Get(aCommand->mXHTMLImageSupported, "image/jpeg");
    mMediaTable = aCommand->mMediaTable;

    aCommand->mCharRepSupported = nullptr;
    aCommand->mCopies = nullptr;
    aCommand->mCriticalAttributesSupported = nullptr;
    aCommand->mDocumentFormat = nullptr;
    aCommand->mDocumentUTF16Supported = nullptr;
    aCommand->mMediaSize = nullptr;
    aCommand->mMediaType = nullptr;
    aCommand->mNumberUp = nullptr;
    aCommand->mOrientationRequested = nullptr;
    aCommand->mPrintQuality = nullptr;
    aCommand->mSides = nullptr;
    aCommand->mXHTMLImageSupported = nullptr;
    aCommand->mMediaTable = nullptr;
}

// ---- UPnPPrinterState

UPnPPrinterState::UPnPPrinterState()
    : mJobIdList('\\'), mJobEndState(zoCString()), mContentCompleteList('\\'), mJobAbortState(zoCString()), mJobId(0)
{
}

void UPnPPrinterState::Update(CmdPrinterGetAttributes* aCommand, UPnPPrinter*)
{
    mPrinterState = aCommand->mPrinterState;
    mPrinterStateReasons = aCommand->mPrinterStateReasons;
    mJobIdList.Set(aCommand->mJobIdList.c_str());
    mJobId = aCommand->mJobId;
    mInternetConnectState = aCommand->mInternetConnectState;
}

void UPnPPrinterState::Update(CmdPrinterEvent* anEvent, UPnPPrinter* aPrinter)
{
    const char* name = aPrinter->mDisplayName.c_str();
    bool changed = false;
    uint32_t mask = anEvent->mMask;
    if ((mask & kPrinterEvent_PrinterState) && mPrinterState != anEvent->mPrinterState) {
        mPrinterState = anEvent->mPrinterState;
        zoLog(kzoLog_Debug, kPrinter_LogModule, "Printer '%s' state is '%s'\n", name, mPrinterState.c_str());
        changed = true;
    }
    if ((mask & kPrinterEvent_PrinterStateReasons) && mPrinterStateReasons != anEvent->mPrinterStateReasons) {
        mPrinterStateReasons = anEvent->mPrinterStateReasons;
        zoLog(kzoLog_Debug, kPrinter_LogModule, "Printer '%s' state reason is '%s'\n", name,
              mPrinterStateReasons.c_str());
        changed = true;
    }
    if (mask & kPrinterEvent_JobMediaSheetsCompleted) {
        aPrinter->UpdateJobMediaSheetsCompleted(anEvent->mJobMediaSheetsCompleted);
        zoLog(kzoLog_Debug, kPrinter_LogModule, "Printer '%s' Job media sheets completed is %ld\n", name,
              (long)anEvent->mJobMediaSheetsCompleted);
    }
    if ((mask & kPrinterEvent_JobIdList) && mJobIdList.ToString() != anEvent->mJobIdList) {
        mJobIdList.Set(anEvent->mJobIdList.c_str());
        aPrinter->UpdateJobListQueueState(mJobIdList, kUPnPPrinterJob_Queuing);
        zoLog(kzoLog_Debug, kPrinter_LogModule, "Printer '%s' Job ID list is '%s'\n", name,
              mJobIdList.ToString().c_str());
        changed = true;
    }
    if ((mask & kPrinterEvent_ContentCompleteList) && mContentCompleteList.ToString() != anEvent->mContentCompleteList) {
        mContentCompleteList.Set(anEvent->mContentCompleteList.c_str());
        aPrinter->UpdateJobListQueueState(mContentCompleteList, kUPnPPrinterJob_Queued);
        zoLog(kzoLog_Debug, kPrinter_LogModule, "Printer '%s' Content complete list is '%s'\n", name,
              mContentCompleteList.ToString().c_str());
        changed = true;
    }
    if ((mask & kPrinterEvent_JobEndState) && mJobEndState.GetString() != anEvent->mJobEndState) {
        mJobEndState = UPnPPrinterJobState(anEvent->mJobEndState);
        zoLog(kzoLog_Debug, kPrinter_LogModule, "Printer '%s' Job end state is '%s'\n", name,
              mJobEndState.GetString().c_str());
        aPrinter->UpdateJob(mJobEndState, 1);
        changed = true;
    }
    if ((mask & kPrinterEvent_JobAbortState) && mJobAbortState.GetString() != anEvent->mJobAbortState) {
        mJobAbortState = UPnPPrinterJobState(anEvent->mJobAbortState);
        zoLog(kzoLog_Debug, kPrinter_LogModule, "Printer '%s' Job abort state is '%s'\n", name,
              mJobAbortState.GetString().c_str());
        aPrinter->UpdateJob(mJobAbortState, 0);
        changed = true;
    }
    if (changed)
        new CmdPrinterStateChanged(aPrinter);
}

// ---- UPnPPrinter

UPnPPrinter::UPnPPrinter(UPnPStack* aStack, void* aDeviceHandle, zoPackedData_t* aDescription,
                         CmdPrinterAdded* aCommand)
    : UPnPDeviceBase(aStack, kUPnPDevice_Printer, aDeviceHandle, aCommand, aDescription)
{
    mCapabilities.Fill(aCommand, GetIPAddress());
    mState.mInternetConnectState = aCommand->mInternetConnectState;
    mState.mPrinterState = aCommand->mPrinterState;
    mState.mPrinterStateReasons = aCommand->mPrinterStateReasons;
    mState.mJobIdList.Set(aCommand->mJobIdList.c_str());
    mState.mJobId = aCommand->mJobId;
    mDisplayName = aCommand->mPrinterName.IsEmpty() ? aCommand->mFriendlyName : aCommand->mPrinterName;
}

UPnPPrinter::~UPnPPrinter()
{
    for (UPnPPrinterJob* job : mJobs)
        job->Release();
}

UPnPCommand* UPnPPrinter::SubscribeToEvents()
{
    return new CmdPrinterSubscribe(this);
}

UPnPCommand* UPnPPrinter::UnSubscribeToEvents()
{
    return new CmdPrinterUnSubscribe(this);
}

zoRef<UPnPPrinterJob> UPnPPrinter::NewJob(UPnPPrinterControlPointModule* aModule)
{
    return zoRef<UPnPPrinterJob>(new UPnPPrinterJob(aModule, this));
}

void UPnPPrinter::RegisterJob(const zoRef<UPnPPrinterJob>& aJob)
{
    if (aJob.IsNull() || HasJob(aJob.Get()))
        return;
    aJob->Retain();
    mJobs.push_back(aJob.Get());
}

void UPnPPrinter::UnregisterJob(const zoRef<UPnPPrinterJob>& aJob)
{
    for (auto it = mJobs.begin(); it != mJobs.end(); ++it) {
        if (*it == aJob.Get()) {
            UPnPPrinterJob* job = *it;
            mJobs.erase(it);
            job->Release();
            return;
        }
    }
}

bool UPnPPrinter::HasJob(const UPnPPrinterJob* aJob) const
{
    for (UPnPPrinterJob* job : mJobs)
        if (job == aJob)
            return true;
    return false;
}

UPnPPrinterJob* UPnPPrinter::GetJob(long aPrinterJobId) const
{
    // A job the printer has not accepted yet has ID 0, and a text that is
    // not a number reads as 0: no such ID names a job.
    if (aPrinterJobId <= 0)
        return nullptr;
    for (UPnPPrinterJob* job : mJobs)
        if (job->GetJobState().mJobId == aPrinterJobId)
            return job;
    return nullptr;
}

void UPnPPrinter::UpdateJobListQueueState(const zoCSVStringList& anIds, int aState)
{
    for (unsigned i = 0; i < anIds.GetCount(); ++i) {
        UPnPPrinterJob* job = GetJob(ReadLong(anIds.Get(i)));
        if (job == nullptr)
            continue;
        zoRef<UPnPPrinterJob> hold(job);
        if (job->SetState(aState))
            new CmdPrinterJobChanged(getStack(), hold);
    }
}

void UPnPPrinter::UpdateJobMediaSheetsCompleted(long aSheets)
{
    UPnPPrinterJob* job = GetJob(mState.mJobId);
    if (job == nullptr)
        return;
    job->GetJobState().mMediaSheetsCompleted = (int32_t)aSheets;
    new CmdPrinterJobChanged(getStack(), zoRef<UPnPPrinterJob>(job));
}

void UPnPPrinter::UpdateJob(const UPnPPrinterJobState& aJobState, int aHow)
{
    UPnPPrinterJob* job = GetJob(aJobState.mJobId);
    if (job == nullptr)
        return;
    zoRef<UPnPPrinterJob> hold(job);
    job->Update(aJobState, aHow);
}

// ---- Commands

CmdPrinterSubscribe::CmdPrinterSubscribe(UPnPPrinter* aPrinter)
    : CmdDeviceSubscribe(aPrinter, kCmdPrinterSubscribe_ID, kUPnPDevice_Printer)
{
}

CmdPrinterUnSubscribe::CmdPrinterUnSubscribe(UPnPPrinter* aPrinter)
    : CmdDeviceUnSubscribe(aPrinter, kCmdPrinterUnSubscribe_ID, kUPnPDevice_Printer)
{
}

CmdPrinterAdded::CmdPrinterAdded(UPnPStack* aStack, void* aDeviceHandle)
    : CmdDeviceAdded(aStack, aDeviceHandle, kCmdPrinterAdded_ID), mPrinter(nullptr), mCharRepSupported(nullptr),
      mColorSupported(false), mCopies(nullptr), mCriticalAttributesSupported(nullptr), mDocumentFormat(nullptr),
      mDocumentUTF16Supported(nullptr), mMediaSize(nullptr), mMediaType(nullptr), mNumberUp(nullptr),
      mOrientationRequested(nullptr), mPrintQuality(nullptr), mSides(nullptr), mXHTMLImageSupported(nullptr),
      mJobId(-1), mMediaTable(nullptr)
{
}

CmdPrinterAdded::~CmdPrinterAdded()
{
    delete mCharRepSupported;
    delete mCopies;
    delete mCriticalAttributesSupported;
    delete mDocumentFormat;
    delete mDocumentUTF16Supported;
    delete mMediaSize;
    delete mMediaType;
    delete mNumberUp;
    delete mOrientationRequested;
    delete mPrintQuality;
    delete mSides;
    delete mXHTMLImageSupported;
    zoCustomHashTable_Delete(mMediaTable);
}

UPnPDeviceBase* CmdPrinterAdded::NewDevice(zoPackedData_t* aDescription)
{
    zoLog(kzoLog_Info, kPrinter_LogModule, "Printer added '%s', '%s' (Ptr=%p)\n", mUDN.c_str(), mFriendlyName.c_str(),
          mDeviceHandle);
    mPrinter = new UPnPPrinter(mStack, mDeviceHandle, aDescription, this);
    return mPrinter;
}

CmdPrinterRemoved::CmdPrinterRemoved(UPnPStack* aStack, void* aDeviceHandle)
    : CmdDeviceRemoved(aStack, aDeviceHandle, kCmdPrinterRemoved_ID, kUPnPDevice_Printer, kCmdPrinterRelease_ID),
      mPrinter(nullptr)
{
}

void CmdPrinterRemoved::completed()
{
    CmdDeviceRemoved::completed();
    mPrinter = static_cast<UPnPPrinter*>(mDevice);
}

CmdPrinterEvent::CmdPrinterEvent(UPnPStack* aStack, void* aDeviceHandle)
    : UPnPCommand(aStack, aDeviceHandle, kCmdPrinterEvent_ID), mJobMediaSheetsCompleted(-1), mMask(0),
      mPrinter(nullptr)
{
    pushCommand();
}

void CmdPrinterEvent::completed()
{
    mPrinter = static_cast<UPnPPrinter*>(getDevice(kUPnPDevice_Printer));
    if (mPrinter != nullptr)
        mPrinter->mState.Update(this, mPrinter);
}

CmdPrinterCancelJob::CmdPrinterCancelJob(UPnPPrinter* aPrinter, long aJobId)
    : UPnPCommand(aPrinter, kCmdPrinterCancelJob_ID, 0), mJobId((int32_t)aJobId)
{
    performCommand();
}

CmdPrinterCreateURIJob::CmdPrinterCreateURIJob(UPnPPrinter* aPrinter, const zoRef<UPnPPrinterJob>& aJob)
    : UPnPCommand(aPrinter, kCmdPrinterCreateURIJob_ID, 0), mJob(aJob), mJobId(-1), mPresetError(0)
{
    if (!mJob.IsNull())
        mJobError = mJob->GetError();
    mPresetError = mJobError.GetErrorCode();
    performCommand();
}

CmdPrinterCreateURIJob::CmdPrinterCreateURIJob(UPnPStack* aStack, const zoRef<UPnPPrinterJob>& aJob)
    : UPnPCommand(aStack, nullptr, kCmdPrinterCreateURIJob_ID), mJob(aJob), mJobId(-1),
      mPresetError(kOndexStatus_DeviceRemoved)
{
    if (!mJob.IsNull())
        mJobError = mJob->GetError();
    if (mJobError.IsError())
        mPresetError = mJobError.GetErrorCode();
    performCommand();
}

void CmdPrinterCreateURIJob::completed()
{
    if (mError != 0 && !mJobError.IsError())
        mJobError.SetError(mError, zoCString());
    if (!mJob.IsNull())
        mJob->SetQueued(mError, mJobId);
}

CmdPrinterGetAttributes::CmdPrinterGetAttributes(UPnPPrinter* aPrinter)
    : UPnPCommand(aPrinter, kCmdPrinterGetAttributes_ID, 0), mJobId(-1)
{
    performCommand();
}

void CmdPrinterGetAttributes::completed()
{
    UPnPPrinter* printer = static_cast<UPnPPrinter*>(getDevice(kUPnPDevice_Printer));
    if (printer != nullptr)
        printer->mState.Update(this, printer);
}

CmdPrinterJobChanged::CmdPrinterJobChanged(UPnPStack* aStack, const zoRef<UPnPPrinterJob>& aJob)
    : UPnPCommand(aStack, nullptr, kCmdPrinterJobChanged_ID), mJob(aJob)
{
    mfForce = 1;
    performCommand();
}

CmdPrinterStateChanged::CmdPrinterStateChanged(UPnPPrinter* aPrinter)
    : UPnPCommand(aPrinter, kCmdPrinterStateChanged_ID, 0), mPrinter(nullptr)
{
    performCommand();
}

void CmdPrinterStateChanged::completed()
{
    mPrinter = static_cast<UPnPPrinter*>(getDevice(kUPnPDevice_Printer));
    if (mPrinter == nullptr)
        mError = kOndexStatus_DeviceRemoved;
}

CmdPrinterGetMargins::CmdPrinterGetMargins(UPnPPrinter* aPrinter, const zoCString& aMediaType,
                                           const zoCString& aMediaSize)
    : UPnPCommand(aPrinter, kCmdPrinterGetMargins_ID, 0), mMediaType(aMediaType), mMediaSize(aMediaSize),
      mPageMargins('\\'), mFullBleedSupported(false)
{
    performCommand();
}
