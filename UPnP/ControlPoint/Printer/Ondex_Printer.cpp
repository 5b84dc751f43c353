#include "UPnP/ControlPoint/Printer/Ondex_Printer.h"

#include "UPnP/ControlPoint/Printer/Printer.h"
#include "UPnP/ControlPoint/Printer/PrinterControlPointModule.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_PrintBasic.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_PrintEnhanced.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/Ondex_EventSubscription.h"
#include "UPnP/ControlPoint/Stack/Ondex_EventUnSubscription.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "UPnP/ControlPoint/Stack/ServiceCallbackData.h"
#include "platform/ILib/ILibXML.h"
#include "platform/UPnPUtil/UPnPConfig.h"
#include "platform/zo/zoStringList.h"
#include "platform/zoLog/zoConvert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstring>
#include <vector>

namespace {

enum { kPrinter_LogModule = 112, kFirstUPnPError = 300 };

const char kPrintInfoName[] = "Print";

// The device record's upper-layer marker: the printer was announced and its
// removal not yet reported.
void* const kAnnounced = reinterpret_cast<void*>(1);

const char* Text(const char* aText)
{
    return aText != nullptr ? aText : "";
}

char* CopyOf(const char* aText)
{
    return aText != nullptr ? zoStrdup(aText) : nullptr;
}

bool ChainBeingDestroyed(UPnPDevice* aDevice)
{
    return ILibIsChainBeingDestroyed(aDevice->mCP->mChainLink.Chain) != 0;
}

UPnPPrintInfo* PrintInfoOf(UPnPDevice* aDevice)
{
    if (aDevice->mServiceInfo == nullptr)
        return nullptr;
    return reinterpret_cast<UPnPPrintInfo*>(UPnPDeviceInfo_GetServiceInfo(aDevice->mServiceInfo, kPrintInfoName));
}

void FreeInfo(UPnPServiceInfo* anInfo)
{
    UPnPPrintInfo_Delete(reinterpret_cast<UPnPPrintInfo*>(anInfo));
}

// The evented variables: the mask bit and the field of CmdPrinterEvent each
// one sets.
enum VariableKind { kText, kNumber };
struct EventedVariable {
    const char* mName;
    uint32_t mBit;
    zoCString CmdPrinterEvent::*mText;
    VariableKind mKind;
};

const EventedVariable kEventedVariables[] = {
    {"PrinterState", kPrinterEvent_PrinterState, &CmdPrinterEvent::mPrinterState, kText},
    {"PrinterStateReasons", kPrinterEvent_PrinterStateReasons, &CmdPrinterEvent::mPrinterStateReasons, kText},
    {"JobIdList", kPrinterEvent_JobIdList, &CmdPrinterEvent::mJobIdList, kText},
    {"JobEndState", kPrinterEvent_JobEndState, &CmdPrinterEvent::mJobEndState, kText},
    {"JobMediaSheetsCompleted", kPrinterEvent_JobMediaSheetsCompleted, nullptr, kNumber},
    {"ContentCompleteList", kPrinterEvent_ContentCompleteList, &CmdPrinterEvent::mContentCompleteList, kText},
    {"JobAbortState", kPrinterEvent_JobAbortState, &CmdPrinterEvent::mJobAbortState, kText},
};

#define ONDEX_PRINTER_EVENT_HANDLER(Name)                                                                    \
    void sOndex_Printer_Event_##Name(UPnPService* aService, const char* aValue)                             \
    {                                                                                                       \
        Ondex_Printer_CB_Event(aService, #Name, aValue);                                                   \
    }
ONDEX_PRINTER_EVENT_HANDLER(PrinterState)
ONDEX_PRINTER_EVENT_HANDLER(PrinterStateReasons)
ONDEX_PRINTER_EVENT_HANDLER(JobIdList)
ONDEX_PRINTER_EVENT_HANDLER(JobEndState)
ONDEX_PRINTER_EVENT_HANDLER(JobMediaSheetsCompleted)
ONDEX_PRINTER_EVENT_HANDLER(ContentCompleteList)
ONDEX_PRINTER_EVENT_HANDLER(JobAbortState)
#undef ONDEX_PRINTER_EVENT_HANDLER

} // namespace

const GenericCP_EventVariable Ondex_PrintBasic_Event[] = {
    {"PrinterState", 12, &sOndex_Printer_Event_PrinterState},
    {"PrinterStateReasons", 19, &sOndex_Printer_Event_PrinterStateReasons},
    {"JobIdList", 9, &sOndex_Printer_Event_JobIdList},
    {"JobEndState", 11, &sOndex_Printer_Event_JobEndState},
    {"JobMediaSheetsCompleted", 23, &sOndex_Printer_Event_JobMediaSheetsCompleted},
    {nullptr, 0, nullptr},
};

const GenericCP_EventVariable Ondex_PrintEnhanced_Event[] = {
    {"PrinterState", 12, &sOndex_Printer_Event_PrinterState},
    {"PrinterStateReasons", 19, &sOndex_Printer_Event_PrinterStateReasons},
    {"JobIdList", 9, &sOndex_Printer_Event_JobIdList},
    {"JobEndState", 11, &sOndex_Printer_Event_JobEndState},
    {"JobMediaSheetsCompleted", 23, &sOndex_Printer_Event_JobMediaSheetsCompleted},
    {"ContentCompleteList", 19, &sOndex_Printer_Event_ContentCompleteList},
    {"JobAbortState", 13, &sOndex_Printer_Event_JobAbortState},
    {nullptr, 0, nullptr},
};

const GenericCP_EventTableEntry Ondex_Printer_Services[] = {
    {"urn:schemas-upnp-org:service:PrintBasic:", 40, Ondex_PrintBasic_Event},
    {"urn:schemas-upnp-org:service:PrintEnhanced:", 43, Ondex_PrintEnhanced_Event},
    {nullptr, 0, nullptr},
};

// ---- Control point and discovery

Ondex_Printer_ChainObject* Ondex_Printer_Init(ILibBaseChain_t* aChain, PrinterCPInfo* anInfo)
{
    Ondex_Printer_ChainObject* self =
        static_cast<Ondex_Printer_ChainObject*>(zoMallocZeroed(sizeof(Ondex_Printer_ChainObject)));
    GenericCP_InitRecord init;
    memset(&init, 0, sizeof init);
    init.mDeviceAdded = &Ondex_Printer_DeviceAdded;
    init.mDeviceRemoved = &Ondex_Printer_DeviceRemoved;
    init.mSearcherInfo = &Ondex_Stack_SearcherInfoSink;
    init.mAlive = &Ondex_Stack_DeviceAliveSink;
    init.mEventTable = Ondex_Printer_Services;
    init.mOwner1 = anInfo->mContext;
    init.mDeviceType = kOndex_Printer_DeviceType;
    GenericCP_FetchInitConfig(&init, anInfo->mConfigFile, anInfo->mSocketPolicy, anInfo->mHook);
    self->mControlPoint = PrinterDevice_CreateControlPoint(aChain, &init);
    self->mControlPoint->mUpperLayerObject = self;
    GenericCP_FreeInitConfig(&init);
    ILibAddToChain(aChain, self);
    return self;
}

void Ondex_Printer_DeviceAdded(UPnPDevice* aDevice)
{
    zoLog(kzoLog_Info, kPrinter_LogModule, "Added '%s' (%s) (%s)\n", Text(aDevice->mFriendlyName),
          Text(aDevice->mUDN), Text(aDevice->mLocationURL));
    if (aDevice->mCP->mfStackOwnsDiscovery) {
        Ondex_Stack_DeviceSeen(aDevice);
        return;
    }
    aDevice->mDestroyHook = &Ondex_Printer_DeviceInfoDestroyed;
    UPnPDeviceInfo* probes = UPnPDeviceInfo_New(aDevice, &Ondex_Printer_EndOfDiscovery);
    aDevice->mServiceInfo = probes;
    UPnPDeviceInfo_AddServiceInfo(probes, &UPnPPrintInfo_New()->mHeader);
    UPnPDeviceInfo_StartDiscovery(probes);
}

UPnPPrintInfo* UPnPPrintInfo_New()
{
    UPnPPrintInfo* info = static_cast<UPnPPrintInfo*>(zoMallocZeroed(sizeof(UPnPPrintInfo)));
    info->mHeader.mName = kPrintInfoName;
    info->mHeader.mFree = &FreeInfo;
    info->mHeader.mStart = &UPnPPrintInfo_Start;
    info->mJobId = -1;
    return info;
}

void UPnPPrintInfo_Delete(UPnPPrintInfo* anInfo)
{
    if (anInfo == nullptr)
        return;
    zoFree(anInfo->mPrinterState);
    zoFree(anInfo->mPrinterStateReasons);
    zoFree(anInfo->mJobIdList);
    zoFree(anInfo->mInternetConnectState);
    if (anInfo->mMediaTable != nullptr)
        zoCustomHashTable_Delete(anInfo->mMediaTable);
    zoFree(anInfo);
}

void UPnPPrintInfo_Start(UPnPDevice* aDevice)
{
    Ondex_Printer_StartDiscovery(aDevice);
}

UPnPService* Ondex_Printer_GetPrintService(UPnPDevice* aDevice, bool* anEnhanced)
{
    UPnPService* service = CP_GetService_PrintEnhanced(aDevice);
    *anEnhanced = service != nullptr;
    if (service == nullptr)
        service = CP_GetService_PrintBasic(aDevice);
    return service;
}

void Ondex_Printer_StartDiscovery(UPnPDevice* aDevice)
{
    bool enhanced = false;
    UPnPService* service = Ondex_Printer_GetPrintService(aDevice, &enhanced);
    if (service == nullptr)
        Ondex_Printer_EndOfDiscovery(aDevice, kOndexStatus_OK);
    else if (enhanced)
        CPInvoke_PrintEnhanced_GetPrinterAttributesV2(service, &Ondex_Printer_CB_DiscoveryAttributes, aDevice);
    else
        CPInvoke_PrintBasic_GetPrinterAttributes(service, &Ondex_Printer_CB_DiscoveryAttributesBasic, aDevice);
}

void Ondex_Printer_CB_DiscoveryAttributesBasic(UPnPService* aService, int anError, void* aDevice,
                                               const char* aPrinterState, const char* aPrinterStateReasons,
                                               const char* aJobIdList, int32_t aJobId)
{
    Ondex_Printer_CB_DiscoveryAttributes(aService, anError, aDevice, aPrinterState, aPrinterStateReasons, aJobIdList,
                                         aJobId, "");
}

void Ondex_Printer_CB_DiscoveryAttributes(UPnPService*, int anError, void* aDevice, const char* aPrinterState,
                                          const char* aPrinterStateReasons, const char* aJobIdList, int32_t aJobId,
                                          const char* anInternetConnectState)
{
    UPnPDevice* device = static_cast<UPnPDevice*>(aDevice);
    if (anError == kOndexStatus_OK) {
        UPnPPrintInfo* info = PrintInfoOf(device);
        if (info != nullptr) {
            zoFree(info->mPrinterState);
            zoFree(info->mPrinterStateReasons);
            zoFree(info->mJobIdList);
            zoFree(info->mInternetConnectState);
            info->mPrinterState = CopyOf(aPrinterState);
            info->mPrinterStateReasons = CopyOf(aPrinterStateReasons);
            info->mJobIdList = CopyOf(aJobIdList);
            info->mInternetConnectState = CopyOf(anInternetConnectState);
            info->mJobId = aJobId;
        }
    } else if (anError < kFirstUPnPError) {
        UPnPDeviceInfo_EndOfDiscovery(device, anError);
        return;
    }
    Ondex_Printer_DiscoverMediaList(device, "none", "none");
}

void Ondex_Printer_DiscoverMediaList(UPnPDevice* aDevice, const char* aMediaSize, const char* aMediaType)
{
    bool enhanced = false;
    UPnPService* service = Ondex_Printer_GetPrintService(aDevice, &enhanced);
    if (!enhanced) {
        Ondex_Printer_EndOfDiscovery(aDevice, kOndexStatus_OK);
        return;
    }
    CPInvoke_PrintEnhanced_GetMediaList(service, &Ondex_Printer_CB_DiscoveryMediaList, aDevice, aMediaSize,
                                        aMediaType);
}

void Ondex_Printer_CB_DiscoveryMediaList(UPnPService*, int anError, void* aDevice, const char* aMediaList)
{
    UPnPDevice* device = static_cast<UPnPDevice*>(aDevice);
    if (anError != kOndexStatus_OK) {
        Ondex_Printer_EndOfDiscovery(device, anError);
        return;
    }
    UPnPPrintInfo* info = PrintInfoOf(device);
    if (info != nullptr) {
        if (info->mMediaTable != nullptr)
            zoCustomHashTable_Delete(info->mMediaTable);
        info->mMediaTable = Ondex_Printer_ParseMediaList(aMediaList);
    }
    Ondex_Printer_DiscoverMargins(device);
}

void Ondex_Printer_DiscoverMargins(UPnPDevice* aDevice)
{
    bool enhanced = false;
    Ondex_Printer_GetPrintService(aDevice, &enhanced);
    UPnPPrintInfo* info = PrintInfoOf(aDevice);
    if (!enhanced || info == nullptr) {
        Ondex_Printer_EndOfDiscovery(aDevice, kOndexStatus_OK);
        return;
    }
    info->mMediaSizeCursor = 0;
    info->mMediaTypeCursor = 0;
    info->mMarginRequests = 0;
    Ondex_Printer_DiscoverNextMargins(aDevice);
}

void Ondex_Printer_DiscoverNextMargins(UPnPDevice* aDevice)
{
    bool enhanced = false;
    UPnPService* service = Ondex_Printer_GetPrintService(aDevice, &enhanced);
    UPnPPrintInfo* info = PrintInfoOf(aDevice);
    zoCustomHashTable_t* table = info != nullptr ? info->mMediaTable : nullptr;
    for (;;) {
        if (table == nullptr || info->mMediaSizeCursor >= zoCustomHashTable_GetTupleCount(table)) {
            Ondex_Printer_EndOfDiscovery(aDevice, kOndexStatus_OK);
            return;
        }
        const char* size = zoCustomHashTable_GetKeyAtIndex(table, info->mMediaSizeCursor);
        zoCustomHashTable_t* types =
            static_cast<zoCustomHashTable_t*>(zoCustomHashTable_GetValueAtIndex(table, info->mMediaSizeCursor));
        if (types == nullptr || info->mMediaTypeCursor >= zoCustomHashTable_GetTupleCount(types)) {
            ++info->mMediaSizeCursor;
            info->mMediaTypeCursor = 0;
            continue;
        }
        if (info->mMarginRequests >= kOndex_Printer_MaxMarginPairs) {
            zoLog(kzoLog_Warning, kPrinter_LogModule, "Margins of printer '%s' asked for the first %u media only\n",
                  Text(aDevice->mFriendlyName), (unsigned)kOndex_Printer_MaxMarginPairs);
            Ondex_Printer_EndOfDiscovery(aDevice, kOndexStatus_OK);
            return;
        }
        const char* type = zoCustomHashTable_GetKeyAtIndex(types, info->mMediaTypeCursor);
        ++info->mMediaTypeCursor;
        ++info->mMarginRequests;
        zoLog(kzoLog_Info, 0, "%s ====== %s\n", size, type);
        CPInvoke_PrintEnhanced_GetMargins(service, &Ondex_Printer_CB_DiscoveryMargins, aDevice, size, type);
        return;
    }
}

void Ondex_Printer_CB_DiscoveryMargins(UPnPService*, int anError, void* aDevice, const char* aPageMargins,
                                       int aFullBleedSupported)
{
    UPnPDevice* device = static_cast<UPnPDevice*>(aDevice);
    if (anError != kOndexStatus_OK) {
        Ondex_Printer_EndOfDiscovery(device, anError);
        return;
    }
    UPnPPrintInfo* info = PrintInfoOf(device);
    if (info != nullptr && info->mMediaTable != nullptr && info->mMediaTypeCursor > 0) {
        zoCustomHashTable_t* types = static_cast<zoCustomHashTable_t*>(
            zoCustomHashTable_GetValueAtIndex(info->mMediaTable, info->mMediaSizeCursor));
        UPnPPrinterMediaInfo* media =
            types != nullptr
                ? static_cast<UPnPPrinterMediaInfo*>(zoCustomHashTable_GetValueAtIndex(types, info->mMediaTypeCursor - 1))
                : nullptr;
        if (media != nullptr) {
            media->mFullBleedSupported = aFullBleedSupported != 0;
            media->mMargins = Text(aPageMargins);
        }
    }
    Ondex_Printer_DiscoverNextMargins(device);
}

namespace {

// The capability fields of the added command from the service's description.
void FillCapabilities(CmdPrinterAdded* anAdded, UPnPService* aService)
{
    anAdded->mCharRepSupported = Ondex_Printer_NewListStateVariable(aService, "CharRepSupported");
    anAdded->mColorSupported = GenericCP_GetStateVariableAsBool(aService, "ColorSupported") != 0;
    anAdded->mCopies = Ondex_Printer_NewRangeStateVariable(aService, "Copies");
    anAdded->mCriticalAttributesSupported = Ondex_Printer_NewListStateVariable(aService, "CriticalAttributesSupported");
    anAdded->mDeviceId = Text(GenericCP_GetStateVariableAsString(aService, "DeviceId"));
    anAdded->mDocumentFormat = Ondex_Printer_NewListStateVariable(aService, "DocumentFormat");
    anAdded->mDocumentUTF16Supported = Ondex_Printer_NewListStateVariable(aService, "DocumentUTF16Supported");
    anAdded->mMediaSize = Ondex_Printer_NewListStateVariable(aService, "MediaSize");
    anAdded->mMediaType = Ondex_Printer_NewListStateVariable(aService, "MediaType");
    anAdded->mNumberUp = Ondex_Printer_NewListStateVariable(aService, "NumberUp");
    anAdded->mOrientationRequested = Ondex_Printer_NewListStateVariable(aService, "OrientationRequested");
    anAdded->mPrinterLocation = Text(GenericCP_GetStateVariableAsString(aService, "PrinterLocation"));
    anAdded->mPrinterName = Text(GenericCP_GetStateVariableAsString(aService, "PrinterName"));
    anAdded->mPrintQuality = Ondex_Printer_NewListStateVariable(aService, "PrintQuality");
    anAdded->mSides = Ondex_Printer_NewListStateVariable(aService, "Sides");
    anAdded->mXHTMLImageSupported = Ondex_Printer_NewListStateVariable(aService, "XHTMLImageSupported");
}

void FillProbeValues(CmdPrinterAdded* anAdded, UPnPPrintInfo* anInfo)
{
    if (anInfo == nullptr)
        return;
    anAdded->mPrinterState = Text(anInfo->mPrinterState);
    anAdded->mPrinterStateReasons = Text(anInfo->mPrinterStateReasons);
    anAdded->mJobIdList = Text(anInfo->mJobIdList);
    anAdded->mJobId = anInfo->mJobId;
    anAdded->mInternetConnectState = Text(anInfo->mInternetConnectState);
    if (anAdded->mMediaTable != nullptr)
        zoCustomHashTable_Delete(anAdded->mMediaTable);
    anAdded->mMediaTable = anInfo->mMediaTable;
    anInfo->mMediaTable = nullptr;
}

} // namespace

void Ondex_Printer_EndOfDiscovery(UPnPDevice* aDevice, int anError)
{
    bool enhanced = false;
    UPnPService* service = Ondex_Printer_GetPrintService(aDevice, &enhanced);
    UPnPPrintInfo* info = PrintInfoOf(aDevice);
    if (GenericCP_DeviceIsBeingRemoved(aDevice))
        anError = kOndexStatus_DeviceRemoved;
    const char* name = Text(aDevice->mFriendlyName);
    const char* udn = Text(aDevice->mUDN);
    const char* location = Text(aDevice->mLocationURL);
    if (anError != kOndexStatus_OK && anError < kFirstUPnPError) {
        zoLog(kzoLog_Warning, kPrinter_LogModule, "Removing '%s' before end of discovery (error = %d): (%s) (%s)\n",
              name, anError, udn, location);
        if (ChainBeingDestroyed(aDevice))
            zoLog(kzoLog_Debug, kPrinter_LogModule,
                  "Stack will remove printer device while stopping (error = %d): %s (%s) (%s)\n", anError, name, udn,
                  location);
        else
            GenericCP_DeviceExpired(aDevice);
        return;
    }
    zoLog(kzoLog_Info, kPrinter_LogModule, "Printer adding '%s' (%s) (%s)\n", name, udn, location);
    aDevice->mUpperLayerObject = kAnnounced;
    // The host's printer object holds this reference until its release.
    GenericCP_AddRef(aDevice);
    UPnPCommand* command = OndexContext::GetNewCommand(aDevice, kCmdPrinterAdded_ID);
    if (command == nullptr) {
        zoLog(kzoLog_Error, kPrinter_LogModule, "Cannot add '%s' (%s) (%s)\n", name, udn, location);
        // Nothing will hold the reference nor report the removal.
        aDevice->mUpperLayerObject = nullptr;
        GenericCP_Release(aDevice);
        return;
    }
    zoLog(kzoLog_Info, kPrinter_LogModule, "Added '%s' (%s) (%s)\n", name, udn, location);
    CmdPrinterAdded* added = static_cast<CmdPrinterAdded*>(command);
    added->SetIconData(static_cast<char*>(aDevice->mIconData));
    aDevice->mIconData = nullptr;
    added->FillFromEngineDevice(aDevice);
    // Printers carry no DLNA texts.
    added->mDLNACapabilities = zoCString();
    added->mDLNADocuments = zoCString();
    FillCapabilities(added, service);
    FillProbeValues(added, info);
    OndexContext::SetCommandCompleted(aDevice, command, kOndexStatus_OK, true);
}

void Ondex_Printer_DeviceRemoved(UPnPDevice* aDevice)
{
    if (aDevice->mCP->mfStackOwnsDiscovery) {
        Ondex_Stack_DeviceLost(aDevice);
        return;
    }
    if (aDevice->mUpperLayerObject != kAnnounced)
        return;
    const bool running = !ChainBeingDestroyed(aDevice);
    const char* name = Text(aDevice->mFriendlyName);
    const char* udn = Text(aDevice->mUDN);
    const char* location = Text(aDevice->mLocationURL);
    zoLog(kzoLog_Info, kPrinter_LogModule, "Printer removed: %s (UDN=%s) (URI=%s)\n", name, udn, location);
    aDevice->mUpperLayerObject = nullptr;
    UPnPCommand* command = OndexContext::GetNewCommand(aDevice, kCmdPrinterRemoved_ID);
    if (command != nullptr) {
        zoLog(kzoLog_Info, kPrinter_LogModule,
              "Removed '%s' (%s) (%s) (running = %d) (uniqueID = %lu) (Ptr=%p)\n", name, udn, location,
              running ? 1 : 0, (unsigned long)command->mUniqueID, (void*)aDevice);
        CmdDeviceRemoved* removed = static_cast<CmdDeviceRemoved*>(command);
        removed->mfRunning = running ? 1 : 0;
        removed->mRemovalReason = (uint32_t)aDevice->mRemovalReason;
        OndexContext::SetCommandCompleted(aDevice, command, kOndexStatus_OK, true);
    } else {
        zoLog(kzoLog_Error, kPrinter_LogModule, "Cannot remove '%s' (%s) (%s)\n", name, udn, location);
    }
    // No release command will run while the loop is being destroyed.
    if (!running)
        GenericCP_Release(aDevice);
}

void Ondex_Printer_DeviceInfoDestroyed(UPnPDevice* aDevice)
{
    zoLog(kzoLog_Info, kPrinter_LogModule, "Printer removed (destroying it): %s (UDN=%s) (URI=%s)\n",
          Text(aDevice->mFriendlyName), Text(aDevice->mUDN), Text(aDevice->mLocationURL));
    UPnPDeviceInfo_Delete(aDevice->mServiceInfo);
    aDevice->mServiceInfo = nullptr;
}

// ---- Actions and events

void Ondex_Printer_Subscribe(UPnPDevice* aDevice, CmdPrinterSubscribe* aCommand)
{
    bool enhanced = false;
    UPnPService* service = Ondex_Printer_GetPrintService(aDevice, &enhanced);
    // A subscription set counts a lacking service as fine; here it is the only one.
    if (service == nullptr) {
        OndexContext::SetCommandCompleted(aDevice, aCommand, kOndexStatus_SubscribeFailed, false);
        return;
    }
    CPSubscribeEventInfo_t* info = CPSubscribeEventInfo_New(1, aDevice, aCommand);
    CPSubscribeEventInfo_Setup(info, 0, service,
                               enhanced ? CP_GetServiceName_PrintEnhanced() : CP_GetServiceName_PrintBasic());
    CPSubscribeEventInfo_FinishedSetup(info);
}

void Ondex_Printer_UnSubscribe(UPnPDevice* aDevice, CmdPrinterUnSubscribe* aCommand)
{
    bool enhanced = false;
    UPnPService* service = Ondex_Printer_GetPrintService(aDevice, &enhanced);
    if (service == nullptr) {
        OndexContext::SetCommandCompleted(aDevice, aCommand, kOndexStatus_UnsubscribeFailed, false);
        return;
    }
    CPUnSubscribeEventInfo_t* info = CPUnSubscribeEventInfo_New(1, aDevice, aCommand);
    CPUnSubscribeEventInfo_Setup(info, 0, service,
                                 enhanced ? CP_GetServiceName_PrintEnhanced() : CP_GetServiceName_PrintBasic());
    CPUnSubscribeEventInfo_FinishedSetup(info);
}

void Ondex_Printer_CancelJob(UPnPDevice* aDevice, CmdPrinterCancelJob* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    bool enhanced = false;
    UPnPService* service = Ondex_Printer_GetPrintService(aDevice, &enhanced);
    if (enhanced)
        CPInvoke_PrintEnhanced_CancelJob(service, &Ondex_Printer_CB_CancelJob, data, aCommand->mJobId);
    else
        CPInvoke_PrintBasic_CancelJob(service, &Ondex_Printer_CB_CancelJob, data, aCommand->mJobId);
}

void Ondex_Printer_CB_CancelJob(UPnPService*, int anError, void* aData)
{
    UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aData);
    data->SetCompleted(anError);
    delete data;
}

void Ondex_Printer_CreateURIJob(UPnPDevice* aDevice, CmdPrinterCreateURIJob* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    bool enhanced = false;
    UPnPService* service = Ondex_Printer_GetPrintService(aDevice, &enhanced);
    // PrintBasic has no CreateURIJob: the invoker answers -4.
    if (!enhanced)
        service = nullptr;
    zoRef<UPnPPrinterJob> job = aCommand->mJob;
    if (job.IsNull()) {
        CPInvoke_PrintEnhanced_CreateURIJob(nullptr, &Ondex_Printer_CB_CreateURIJob, data, "", "", "", 0, "", "",
                                            "", "", "", "", "", "");
        return;
    }
    const zoCString jobName = job->GetJobState().mJobName;
    const zoCString userName = job->GetJobState().mUserName;
    const zoCString format = job->GetDocumentFormat();
    const zoCString sides = job->GetSides();
    const zoCString numberUp = job->GetNumberUp();
    const zoCString orientation = job->GetOrientation();
    const zoCString mediaSize = job->GetMediaSize();
    const zoCString mediaType = job->GetMediaType();
    const zoCString quality = job->GetQuality();
    const zoCString critical = job->GetCriticalAttributesList();
    const zoCString uri = job->GetURI();
    CPInvoke_PrintEnhanced_CreateURIJob(service, &Ondex_Printer_CB_CreateURIJob, data, jobName.c_str(),
                                        userName.c_str(), format.c_str(), (int32_t)job->GetCopies(), sides.c_str(),
                                        numberUp.c_str(), orientation.c_str(), mediaSize.c_str(), mediaType.c_str(),
                                        quality.c_str(), critical.c_str(), uri.c_str());
}

void Ondex_Printer_CB_CreateURIJob(UPnPService*, int anError, void* aData, int32_t aJobId)
{
    UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aData);
    CmdPrinterCreateURIJob* command = static_cast<CmdPrinterCreateURIJob*>(data->GetCommand());
    if (command != nullptr) {
        if (anError == kOndexStatus_OK)
            command->mJobId = aJobId;
        data->SetCompleted(anError);
    }
    delete data;
}

void Ondex_Printer_GetAttributes(UPnPDevice* aDevice, CmdPrinterGetAttributes* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    bool enhanced = false;
    UPnPService* service = Ondex_Printer_GetPrintService(aDevice, &enhanced);
    if (enhanced)
        CPInvoke_PrintEnhanced_GetPrinterAttributesV2(service, &Ondex_Printer_CB_GetAttributes, data);
    else
        CPInvoke_PrintBasic_GetPrinterAttributes(service, &Ondex_Printer_CB_GetAttributesBasic, data);
}

void Ondex_Printer_CB_GetAttributes(UPnPService*, int anError, void* aData, const char* aPrinterState,
                                    const char* aPrinterStateReasons, const char* aJobIdList, int32_t aJobId,
                                    const char* anInternetConnectState)
{
    UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aData);
    CmdPrinterGetAttributes* command = static_cast<CmdPrinterGetAttributes*>(data->GetCommand());
    if (command != nullptr) {
        if (anError == kOndexStatus_OK) {
            command->mPrinterState = Text(aPrinterState);
            command->mPrinterStateReasons = Text(aPrinterStateReasons);
            command->mJobIdList = Text(aJobIdList);
            command->mJobId = aJobId;
            command->mInternetConnectState = Text(anInternetConnectState);
        }
        data->SetCompleted(anError);
    }
    delete data;
}

void Ondex_Printer_CB_GetAttributesBasic(UPnPService* aService, int anError, void* aData,
                                         const char* aPrinterState, const char* aPrinterStateReasons,
                                         const char* aJobIdList, int32_t aJobId)
{
    Ondex_Printer_CB_GetAttributes(aService, anError, aData, aPrinterState, aPrinterStateReasons, aJobIdList, aJobId,
                                   "unknown");
}

void Ondex_Printer_GetMargins(UPnPDevice* aDevice, CmdPrinterGetMargins* aCommand)
{
    UPnPServiceCallbackData* data = new UPnPServiceCallbackData(aDevice, aCommand);
    bool enhanced = false;
    UPnPService* service = Ondex_Printer_GetPrintService(aDevice, &enhanced);
    if (!enhanced)
        service = nullptr;
    CPInvoke_PrintEnhanced_GetMargins(service, &Ondex_Printer_CB_GetMargins, data, aCommand->mMediaSize.c_str(),
                                      aCommand->mMediaType.c_str());
}

void Ondex_Printer_CB_GetMargins(UPnPService*, int anError, void* aData, const char* aPageMargins,
                                 int aFullBleedSupported)
{
    UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aData);
    CmdPrinterGetMargins* command = static_cast<CmdPrinterGetMargins*>(data->GetCommand());
    if (command != nullptr) {
        if (anError == kOndexStatus_OK) {
            command->mFullBleedSupported = aFullBleedSupported != 0;
            command->mPageMargins = zoCSVStringList(Text(aPageMargins), '\\');
        }
        data->SetCompleted(anError);
    }
    delete data;
}

void Ondex_Printer_CB_Event(UPnPService* aService, const char* aName, const char* aValue)
{
    if (aValue == nullptr || aService == nullptr || aName == nullptr)
        return;
    UPnPDevice* device = aService->mDevice;
    const bool basic = aService->mServiceType != nullptr && strstr(aService->mServiceType, ":PrintBasic:") != nullptr;
    zoLog(kzoLog_Info, kPrinter_LogModule, "Event from %s/%s/%s: %s\r\n", basic ? "PrintBasic" : "PrintEnhanced",
          Text(device->mFriendlyName), aName, aValue);
    const EventedVariable* variable = nullptr;
    for (const EventedVariable& v : kEventedVariables)
        if (strcmp(v.mName, aName) == 0)
            variable = &v;
    if (variable == nullptr)
        return;
    UPnPCommand* command = OndexContext::GetNewCommand(device, kCmdPrinterEvent_ID);
    if (command == nullptr)
        return;
    CmdPrinterEvent* event = static_cast<CmdPrinterEvent*>(command);
    event->mMask |= variable->mBit;
    if (variable->mKind == kNumber) {
        int32_t sheets = 0;
        event->mJobMediaSheetsCompleted = zoConvert_strtoint32(aValue, &sheets) == 0 ? sheets : -1;
    } else {
        event->*(variable->mText) = aValue;
    }
    OndexContext::SetCommandCompleted(device, command, kOndexStatus_OK, true);
}

UPnPRangeVariable* Ondex_Printer_NewRangeStateVariable(UPnPService* aService, const char* aName)
{
    UPnPStateVariable* variable = GenericCP_GetStateVariable(aService, aName);
    if (variable == nullptr)
        return nullptr;
    int32_t minimum = 0;
    int32_t maximum = 0;
    if (variable->mMinimum == nullptr || variable->mMaximum == nullptr ||
        zoConvert_strtoint32(variable->mMinimum, &minimum) != 0 || zoConvert_strtoint32(variable->mMaximum, &maximum) != 0 ||
        minimum > maximum)
        return nullptr;
    UPnPRangeVariable* range = new UPnPRangeVariable(minimum, maximum);
    if (variable->mStep != nullptr) {
        int32_t step = 0;
        if (zoConvert_strtoint32(variable->mStep, &step) != 0) {
            delete range;
            return nullptr;
        }
        range->SetStep(step);
    }
    if (variable->mDefaultValue != nullptr) {
        int32_t value = 0;
        if (zoConvert_strtoint32(variable->mDefaultValue, &value) != 0) {
            delete range;
            return nullptr;
        }
        range->SetDefault(value);
    }
    return range;
}

UPnPListVariable* Ondex_Printer_NewListStateVariable(UPnPService* aService, const char* aName)
{
    if (GenericCP_GetStateVariable(aService, aName) == nullptr)
        return nullptr;
    const char* defaultValue = nullptr;
    char* allowed = GenericCP_GetAllowedValueList(aService, aName, &defaultValue);
    UPnPListVariable* list = new UPnPListVariable(allowed != nullptr ? allowed : "", defaultValue);
    zoFree(allowed);
    return list;
}

zoCustomHashTable_t* Ondex_Printer_ParseMediaList(const char* aMediaList)
{
    zoCustomHashTable_t* table = UPnPPrinterMediaTable_New();
    size_t length = aMediaList != nullptr ? strlen(aMediaList) : 0;
    if (length > kOndex_Printer_MaxMediaList) {
        zoLog(kzoLog_Warning, kPrinter_LogModule, "Media list of %lu bytes ignored\n", (unsigned long)length);
        return table;
    }
    if (length == 0)
        return table;
    // The parser may write into its buffer: work on a copy.
    std::vector<char> buffer(aMediaList, aMediaList + length + 1);
    ILibXMLNode* nodes = ILibParseXML(buffer.data(), 0, (int)length);
    if (nodes == nullptr || ILibProcessXMLNodeList(nodes) != 0) {
        ILibDestructXMLNodeList(nodes);
        return table;
    }
    for (ILibXMLNode* node = nodes; node != nullptr; node = node->Peer) {
        if (!node->StartTag || ILibXMLNode_Is(node, "MediaType") != 0)
            continue;
        ILibXMLAttribute* attributes = ILibGetXMLAttributes(node);
        ILibXMLAttribute* size = nullptr;
        for (ILibXMLAttribute* a = attributes; a != nullptr; a = a->Next) {
            if (a->NameLength == 9 && memcmp(a->Name, "MediaSize", 9) == 0) {
                size = a;
                break;
            }
        }
        if (size != nullptr) {
            zoCString mediaSize(size->Value, (unsigned)size->ValueLength);
            char* text = ILibXMLNode_GetString(node, 1, nullptr);
            zoCString words(text != nullptr ? text : "");
            zoFree(text);
            words.TrimTo1Space();
            zoStringList types;
            types.Set(words.c_str(), ' ', 0);
            zoCustomHashTable_t* inner = UPnPPrinterMediaTable_GetTypes(table, mediaSize.c_str());
            for (unsigned i = 0; i < types.GetCount(); ++i)
                zoCustomHashTable_Add(inner, types.Get(i).c_str(), new UPnPPrinterMediaInfo());
        }
        ILibDestructXMLAttributeList(attributes);
    }
    ILibDestructXMLNodeList(nodes);
    return table;
}
