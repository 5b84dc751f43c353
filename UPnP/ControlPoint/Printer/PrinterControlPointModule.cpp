#include "UPnP/ControlPoint/Printer/PrinterControlPointModule.h"

#include "UPnP/ControlPoint/Printer/Ondex_Printer.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/CmdManuallyAddDevice.h"
#include "UPnP/ControlPoint/Stack/CmdManuallyRemoveDevice.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/zoLog/zoConfig.h"
#include "platform/zoLog/zoLog.h"

namespace {

enum { kPrinter_LogModule = 112 };

struct CommandName {
    unsigned long mID;
    const char* mName;
};

const CommandName kCommandNames[] = {
    {kCmdPrinterSubscribe_ID, "PrinterSubscribe"},
    {kCmdPrinterUnSubscribe_ID, "PrinterUnSubscribe"},
    {kCmdPrinterAdded_ID, "PrinterDeviceAdded"},
    {kCmdPrinterRemoved_ID, "PrinterDeviceRemoved"},
    {kCmdPrinterRelease_ID, "PrinterRelease"},
    {kCmdPrinterEvent_ID, "PrinterEvent"},
    {kCmdPrinterCancelJob_ID, "PrinterCancelJob"},
    {kCmdPrinterCreateURIJob_ID, "PrinterCreateURIJob"},
    {kCmdPrinterGetAttributes_ID, "PrinterGetAttributes"},
    {kCmdPrinterJobChanged_ID, "PrinterJobChanged"},
    {kCmdPrinterStateChanged_ID, "PrinterStateChanged"},
    {kCmdPrinterGetMargins_ID, "PrinterGetmargins"},
};

const char* const kStateTexts[] = {"Created", "Queuing",  "Queued",   "Processing",
                                   "Printed", "Error",    "Canceled", "Temporary error"};

// The preferred text when the list holds it, else the list's default, else
// its first value, else the preferred text.
zoCString InitialValue(const UPnPListVariable* aList, const zoCString& aPreferred)
{
    if (aList == nullptr)
        return aPreferred;
    if (aList->GetList().Has(aPreferred.c_str(), true))
        return aPreferred;
    zoCString value = aList->GetDefaultValue();
    if (!value.IsEmpty())
        return value;
    if (aList->GetList().GetCount() > 0)
        return aList->GetList().Get(0);
    return aPreferred;
}

bool Holds(const UPnPListVariable* aList, const zoCString& aValue)
{
    return aList != nullptr && aList->GetList().Has(aValue.c_str(), true);
}

bool IsFinalState(int aState)
{
    return aState == kUPnPPrinterJob_Printed || aState == kUPnPPrinterJob_Error ||
           aState == kUPnPPrinterJob_Canceled || aState == kUPnPPrinterJob_TemporaryError;
}

} // namespace

// ---- UPnPPrinterJob

UPnPPrinterJob::UPnPPrinterJob(UPnPPrinterControlPointModule* aModule, UPnPPrinter* aPrinter)
    : mModule(aModule), mCapabilities(aPrinter->mCapabilities), mState(kUPnPPrinterJob_Created),
      mPrinterUDN(aPrinter->mUDN), mCopies(1), mCriticalAttributes("none"), mImagesPerPage(1),
      mJobState(zoCString())
{
    if (mModule != nullptr)
        mModule->SetJobName(this);
    mSides = InitialValue(mCapabilities.mSides, zoCString("1"));
    mNumberUp = InitialValue(mCapabilities.mNumberUp, zoCString("1"));
    mOrientation = InitialValue(mCapabilities.mOrientations, zoCString("landscape"));
    mPrintQuality = InitialValue(mCapabilities.mPrintQualities, zoCString("normal"));
    if (mCapabilities.mMediaTypes != nullptr)
        mMediaType = InitialValue(mCapabilities.mMediaTypes, mCapabilities.mMediaTypes->GetDefaultValue());
    if (mCapabilities.mMediaSizes != nullptr)
        SetMediaSize(InitialValue(mCapabilities.mMediaSizes, mCapabilities.mMediaSizes->GetDefaultValue()));
    const UPnPListVariable* formats = mCapabilities.mDocumentFormats;
    if (Holds(formats, zoCString("application/xhtml-print-e")))
        mDocumentFormat = "application/xhtml-print-e";
    else if (Holds(formats, zoCString("application/xhtml-print")))
        mDocumentFormat = "application/xhtml-print";
    else if (formats != nullptr)
        mDocumentFormat = formats->GetDefaultValue();
}

UPnPPrinterJob::~UPnPPrinterJob() {}

bool UPnPPrinterJob::SetSides(const zoCString& aValue)
{
    if (!Holds(mCapabilities.mSides, aValue))
        return false;
    mSides = aValue;
    return true;
}

bool UPnPPrinterJob::SetNumberUp(const zoCString& aValue)
{
    if (!Holds(mCapabilities.mNumberUp, aValue))
        return false;
    mNumberUp = aValue;
    return true;
}

bool UPnPPrinterJob::SetOrientation(const zoCString& aValue)
{
    if (!Holds(mCapabilities.mOrientations, aValue))
        return false;
    mOrientation = aValue;
    return true;
}

bool UPnPPrinterJob::SetQuality(const zoCString& aValue)
{
    if (!Holds(mCapabilities.mPrintQualities, aValue))
        return false;
    mPrintQuality = aValue;
    return true;
}

bool UPnPPrinterJob::SetMediaSize(const zoCString& aValue)
{
    if (!Holds(mCapabilities.mMediaSizes, aValue))
        return false;
    mMediaSize = aValue;
    zoCSVStringList types = mCapabilities.GetMediaTypeListForMediaSize(mMediaSize.c_str());
    if (!types.Has(mMediaType.c_str(), true))
        mMediaType = "device-setting";
    return true;
}

bool UPnPPrinterJob::SetMediaType(const zoCString& aValue)
{
    zoCSVStringList types = mCapabilities.GetMediaTypeListForMediaSize(mMediaSize.c_str());
    zoCString candidate = types.Has(aValue.c_str(), true) ? aValue : zoCString("device-setting");
    if (!Holds(mCapabilities.mMediaTypes, candidate))
        return false;
    mMediaType = candidate;
    return true;
}

bool UPnPPrinterJob::SetCopies(unsigned long aCount)
{
    if (aCount == 0)
        return false;
    mCopies = aCount;
    return true;
}

const char* UPnPPrinterJob::GetStateStr() const
{
    if (mState < 0 || mState > kUPnPPrinterJob_TemporaryError)
        return "Unknown";
    return kStateTexts[mState];
}

bool UPnPPrinterJob::GetMarginsAndFullBleedSupport(zoCString& aMargins, bool* aFullBleed) const
{
    zoCString size = mMediaSize;
    if (size == "device-setting" && mCapabilities.mMediaSizes != nullptr)
        size = mCapabilities.mMediaSizes->GetDefaultValue();
    zoCString type = mMediaType;
    if (type == "device-setting" && mCapabilities.mMediaTypes != nullptr)
        type = mCapabilities.mMediaTypes->GetDefaultValue();
    return mCapabilities.GetMarginsAndFullBleedSupport(size.c_str(), type.c_str(), aMargins, aFullBleed);
}

zoCString UPnPPrinterJob::GetImageURI(unsigned int anIndex) const
{
    return anIndex < mImages.size() ? mImages[anIndex].mURI : zoCString();
}

zoCString UPnPPrinterJob::GetImageTitle(unsigned int anIndex) const
{
    return anIndex < mImages.size() ? mImages[anIndex].mTitle : zoCString();
}

bool UPnPPrinterJob::RemoveImage(unsigned int anIndex)
{
    if (anIndex >= mImages.size())
        return false;
    mImages.erase(mImages.begin() + anIndex);
    return true;
}

void UPnPPrinterJob::Notify()
{
    if (mModule != nullptr && mModule->GetStack() != nullptr)
        new CmdPrinterJobChanged(mModule->GetStack(), zoRef<UPnPPrinterJob>(this));
}

bool UPnPPrinterJob::SetState(int aState)
{
    UPnPPrinter* printer = mModule != nullptr ? mModule->GetPrinter(mPrinterUDN) : nullptr;
    if (aState == mState)
        return false;
    mState = aState;
    if (printer != nullptr) {
        // Keeps the job alive while the printer's list lets it go.
        zoRef<UPnPPrinterJob> self(this);
        Notify();
        if (IsFinalState(aState))
            printer->UnregisterJob(self);
    }
    return true;
}

bool UPnPPrinterJob::Register()
{
    UPnPPrinter* printer = mModule != nullptr ? mModule->GetPrinter(mPrinterUDN) : nullptr;
    if (printer != nullptr && !mError.IsError()) {
        zoRef<UPnPPrinterJob> self(this);
        SetState(kUPnPPrinterJob_Queuing);
        printer->RegisterJob(self);
    } else {
        if (printer == nullptr)
            mError.SetError(kOndexStatus_DeviceRemoved, zoCString());
        SetState(kUPnPPrinterJob_Error);
    }
    return !mError.IsError();
}

void UPnPPrinterJob::SetQueued(int aCode, long aPrinterJobId)
{
    if (aCode == 0) {
        mJobState.mJobId = (int32_t)aPrinterJobId;
        Notify();
        return;
    }
    const char* text = "";
    if (aCode == 765)
        text = "Temporary error, retry later";
    else if (aCode == 760)
        text = "Printer internal error";
    else if (aCode == 716)
        text = "Invalid Job ID";
    mError.SetError(aCode, zoCString(text));
    SetState(kUPnPPrinterJob_Error);
}

void UPnPPrinterJob::Update(const UPnPPrinterJobState& aJobState, int aHow)
{
    mJobState.mMediaSheetsCompleted = aJobState.mMediaSheetsCompleted;
    mJobState.mCompletionState = aJobState.mCompletionState;
    mJobState.mSixthEntry = aJobState.mSixthEntry;
    switch (aHow) {
    case 0:
        SetState(kUPnPPrinterJob_Error);
        break;
    case 1:
        if (aJobState.Canceled())
            SetState(kUPnPPrinterJob_Canceled);
        else if (aJobState.Successful())
            SetState(kUPnPPrinterJob_Printed);
        else
            SetState(kUPnPPrinterJob_Error);
        break;
    case 2:
        SetState(kUPnPPrinterJob_Processing);
        break;
    default:
        Notify();
        break;
    }
}

// ---- UPnPPrinterControlPointModule

UPnPPrinterControlPointModule::UPnPPrinterControlPointModule(UPnPStack* aStack, const zoCString& aUserName,
                                                             zoStreamingEngine*, zoMediaParserManager* aParsers,
                                                             const zoCString& aConfigFile)
    : UPnPControlPointModule(aStack, kUPnPPrinterFirstCommandID, kUPnPPrinterLastCommandID, "Printer", aConfigFile),
      mStack(aStack), mPrinterCP(nullptr), mParsers(aParsers), mUserName(aUserName), mJobCounter(0)
{
    AddModuleToStack(aStack);
}

void UPnPPrinterControlPointModule::Start(UPnPStack* aStack, ILibBaseChain_t* aChain)
{
    zoConfig config(aStack->getConfigReadOnlyPath(), aStack->getConfigReadWritePath(), GetConfigFile());
    zoLog(kzoLog_Info, kPrinter_LogModule, "Starting Printer controlpoint module\n");
    PrinterCPInfo info;
    info.mConfigFile = config.GetConfigFile();
    info.mSocketPolicy = aStack->getSocketPolicy();
    info.mHook = aStack->getUPnPHook();
    info.mContext = aStack->GetOndexContext();
    mPrinterCP = Ondex_Printer_Init(aChain, &info);
}

UPnPPrinter* UPnPPrinterControlPointModule::GetPrinter(const zoCString& aUDN)
{
    return static_cast<UPnPPrinter*>(mStack->getDeviceByUDN(aUDN, kUPnPDevice_Printer, false));
}

CmdPrinterCancelJob* UPnPPrinterControlPointModule::CancelJob(UPnPPrinter* aPrinter, long aJobId)
{
    return new CmdPrinterCancelJob(aPrinter, aJobId);
}

void UPnPPrinterControlPointModule::SetJobName(UPnPPrinterJob* aJob)
{
    UPnPPrinterJobState& state = aJob->GetJobState();
    if (state.mUserName.IsEmpty())
        state.mUserName = mUserName;
    if (state.mJobName.IsEmpty()) {
        ++mJobCounter;
        state.mJobName.Format("%s%s%lu", mUserName.c_str(), "-JOB-", (unsigned long)mJobCounter);
    }
}

UPnPCommand* UPnPPrinterControlPointModule::NewCommand(UPnPStack* aStack, unsigned long aCommandID,
                                                       void* aDeviceHandle, bool* aHandled)
{
    UPnPDeviceBase* printer = aStack->getDevice(aDeviceHandle, kUPnPDevice_Printer);
    *aHandled = true;
    switch (aCommandID) {
    case kCmdPrinterEvent_ID:
        if (printer == nullptr)
            return nullptr;
        return new CmdPrinterEvent(aStack, aDeviceHandle);
    case kCmdPrinterRemoved_ID:
        return new CmdPrinterRemoved(aStack, aDeviceHandle);
    case kCmdPrinterAdded_ID:
        return new CmdPrinterAdded(aStack, aDeviceHandle);
    default:
        *aHandled = false;
        return nullptr;
    }
}

bool UPnPPrinterControlPointModule::Perform(UPnPStack* aStack, UPnPCommand* aCommand)
{
    if (!IsModuleCommand(aCommand, false))
        return false;
    OndexContext* context = aStack->GetOndexContext();
    if (aCommand->mCommandID == kCmdPrinterJobChanged_ID) {
        context->SetCommandCompletedNoDevice(aCommand, kOndexStatus_OK, false);
        return true;
    }
    // The stack commands handed on to every module: carried out here,
    // completed by the stack's module.
    if (OndexStack_PerformStackCommand(mPrinterCP != nullptr ? mPrinterCP->mControlPoint : nullptr, aCommand))
        return true;
    UPnPDevice* device = static_cast<UPnPDevice*>(aCommand->mDeviceHandle);
    if (device != nullptr) {
        zoLog(kzoLog_Info, kPrinter_LogModule, "Sending command '%s' to Printer '%s' (UniqueID=%lu)\n",
              aCommand->GetName(), device->mFriendlyName != nullptr ? device->mFriendlyName : "",
              (unsigned long)aCommand->mUniqueID);
        switch (aCommand->mCommandID) {
        case kCmdPrinterSubscribe_ID:
            Ondex_Printer_Subscribe(device, static_cast<CmdPrinterSubscribe*>(aCommand));
            return true;
        case kCmdPrinterUnSubscribe_ID:
            Ondex_Printer_UnSubscribe(device, static_cast<CmdPrinterUnSubscribe*>(aCommand));
            return true;
        case kCmdPrinterCancelJob_ID:
            Ondex_Printer_CancelJob(device, static_cast<CmdPrinterCancelJob*>(aCommand));
            return true;
        case kCmdPrinterCreateURIJob_ID: {
            // A job that already failed sends nothing.
            CmdPrinterCreateURIJob* create = static_cast<CmdPrinterCreateURIJob*>(aCommand);
            if (create->mPresetError != 0)
                OndexContext::SetCommandCompleted(device, aCommand, create->mPresetError, false);
            else
                Ondex_Printer_CreateURIJob(device, create);
            return true;
        }
        case kCmdPrinterGetAttributes_ID:
            Ondex_Printer_GetAttributes(device, static_cast<CmdPrinterGetAttributes*>(aCommand));
            return true;
        case kCmdPrinterStateChanged_ID:
            OndexContext::SetCommandCompleted(device, aCommand, kOndexStatus_OK, false);
            return true;
        case kCmdPrinterGetMargins_ID:
            Ondex_Printer_GetMargins(device, static_cast<CmdPrinterGetMargins*>(aCommand));
            return true;
        default:
            break;
        }
    } else if (aCommand->mCommandID == kCmdPrinterCreateURIJob_ID) {
        // The form for a job whose printer is gone.
        CmdPrinterCreateURIJob* create = static_cast<CmdPrinterCreateURIJob*>(aCommand);
        context->SetCommandCompletedNoDevice(
            aCommand, create->mPresetError != 0 ? create->mPresetError : kOndexStatus_DeviceRemoved, false);
        return true;
    }
    zoLog(kzoLog_Error, kPrinter_LogModule, "Unable to perform Printer command (ID=%p) (Device=%p)\n",
          (void*)(uintptr_t)aCommand->mCommandID, (void*)device);
    context->SetCommandCompletedNoDevice(aCommand, kOndexStatus_NoSuchService, false);
    return true;
}

const char* UPnPPrinterControlPointModule::GetCommandName(UPnPCommand* aCommand)
{
    for (const CommandName& entry : kCommandNames)
        if ((unsigned long)aCommand->mCommandID == entry.mID)
            return entry.mName;
    return nullptr;
}
