#ifndef UPNP_CONTROLPOINT_PRINTER_ONDEX_PRINTER_H
#define UPNP_CONTROLPOINT_PRINTER_ONDEX_PRINTER_H

// The printer's procedural layer: the printer control point, the probing of
// a new printer's print service before it is announced, the printer actions
// and the evented variables. Engine callbacks, probe steps, result callbacks
// and the event handler run on the event-loop thread; the action wrappers on
// the thread that performs the command.

#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/GenericCP_DeviceInfo.h"
#include "platform/ILib/ILibChain.h"
#include "platform/zo/zoCustomHashTable.h"
#include "platform/zoLog/zoConfigFile.h"
#include "platform/zoLog/zoExport.h"

#include <cstdint>

class UPnPRangeVariable;
class UPnPListVariable;
class OndexContext;
class CmdPrinterSubscribe;
class CmdPrinterUnSubscribe;
class CmdPrinterCancelJob;
class CmdPrinterCreateURIJob;
class CmdPrinterGetAttributes;
class CmdPrinterGetMargins;

#define kOndex_Printer_DeviceType "urn:schemas-upnp-org:device:Printer:1"

// Longest GetMediaList answer that is read; a longer one gives an empty table.
enum : unsigned { kOndex_Printer_MaxMediaList = 64 * 1024 };
// Most media size and type pairs whose margins are asked for.
enum : unsigned { kOndex_Printer_MaxMarginPairs = 256 };

// What the printer module hands to Ondex_Printer_Init.
struct PrinterCPInfo {
    zoConfigFile_t* mConfigFile;     // as zoConfig::GetConfigFile gives it
    zoSocketPolicy_t* mSocketPolicy;
    UPnPHook* mHook;
    OndexContext* mContext;
};

// The printer control point's object of the event loop (which frees it when
// the loop ends); its control point's mUpperLayerObject points back to it.
struct Ondex_Printer_ChainObject {
    ILibChain_Link mChainLink;       // no hooks of its own
    GenericCP_CP* mControlPoint;
};

// The probe of a new printer's print service: the attributes, then (with
// PrintEnhanced) the media list and the margins of each pair, one at a time.
struct UPnPPrintInfo {
    UPnPServiceInfo mHeader;         // name "Print"
    char* mPrinterState;             // owned texts, null until answered
    char* mPrinterStateReasons;
    char* mJobIdList;
    int32_t mJobId;                  // -1 until answered
    char* mInternetConnectState;
    zoCustomHashTable_t* mMediaTable;   // owned; null until read or once handed over
    uint32_t mMediaSizeCursor;       // index of the current media size
    uint32_t mMediaTypeCursor;       // index of the next media type of that size
    uint32_t mMarginRequests;        // GetMargins requests sent so far
};

// The event tables of the printer control point.
extern const GenericCP_EventVariable Ondex_PrintBasic_Event[];
extern const GenericCP_EventVariable Ondex_PrintEnhanced_Event[];
extern const GenericCP_EventTableEntry Ondex_Printer_Services[];

extern "C" {

// Thread that starts the stack: the control point for the printer device
// type with the "ControlPoint", "WebClient", "WebServer", "SSDP" and "NOSSDP"
// sections of the configuration file; every configuration record is freed
// once the control point is made.
Ondex_Printer_ChainObject* Ondex_Printer_Init(ILibBaseChain_t* aChain, PrinterCPInfo* anInfo);

// Engine callbacks and the device's destroy hook. A described printer is
// probed, then announced (CmdPrinterAdded, holding one device reference for
// the host's object) or dropped; an announced one that goes is reported once
// (CmdPrinterRemoved).
void Ondex_Printer_DeviceAdded(UPnPDevice* aDevice);
void Ondex_Printer_DeviceRemoved(UPnPDevice* aDevice);
void Ondex_Printer_DeviceInfoDestroyed(UPnPDevice* aDevice);
void Ondex_Printer_EndOfDiscovery(UPnPDevice* aDevice, int anError);

UPnPPrintInfo* UPnPPrintInfo_New();
void UPnPPrintInfo_Start(UPnPDevice* aDevice);
void UPnPPrintInfo_Delete(UPnPPrintInfo* anInfo);

// PrintEnhanced when the printer has it (*anEnhanced true), else PrintBasic;
// null when it has neither.
UPnPService* Ondex_Printer_GetPrintService(UPnPDevice* aDevice, bool* anEnhanced);

// Probe steps; the callbacks take the device as user pointer.
void Ondex_Printer_StartDiscovery(UPnPDevice* aDevice);
void Ondex_Printer_CB_DiscoveryAttributes(UPnPService* aService, int anError, void* aDevice,
                                                    const char* aPrinterState, const char* aPrinterStateReasons,
                                                    const char* aJobIdList, int32_t aJobId,
                                                    const char* anInternetConnectState);
void Ondex_Printer_CB_DiscoveryAttributesBasic(UPnPService* aService, int anError, void* aDevice,
                                                         const char* aPrinterState, const char* aPrinterStateReasons,
                                                         const char* aJobIdList, int32_t aJobId);
void Ondex_Printer_DiscoverMediaList(UPnPDevice* aDevice, const char* aMediaSize, const char* aMediaType);
void Ondex_Printer_CB_DiscoveryMediaList(UPnPService* aService, int anError, void* aDevice,
                                                   const char* aMediaList);
void Ondex_Printer_DiscoverMargins(UPnPDevice* aDevice);
void Ondex_Printer_DiscoverNextMargins(UPnPDevice* aDevice);
void Ondex_Printer_CB_DiscoveryMargins(UPnPService* aService, int anError, void* aDevice,
                                                 const char* aPageMargins, int aFullBleedSupported);

// Thread that performs the command: subscription (unsubscription) of the one
// print service, PrintEnhanced when there; -12 (-14) without a print service.
void Ondex_Printer_Subscribe(UPnPDevice* aDevice, CmdPrinterSubscribe* aCommand);
void Ondex_Printer_UnSubscribe(UPnPDevice* aDevice, CmdPrinterUnSubscribe* aCommand);
// Thread that performs the command: SOAP actions of the print service; the
// command completes with the answer's code (-4 when the service lacks the
// action, at once).
void Ondex_Printer_CancelJob(UPnPDevice* aDevice, CmdPrinterCancelJob* aCommand);
void Ondex_Printer_CreateURIJob(UPnPDevice* aDevice, CmdPrinterCreateURIJob* aCommand);
void Ondex_Printer_GetAttributes(UPnPDevice* aDevice, CmdPrinterGetAttributes* aCommand);
void Ondex_Printer_GetMargins(UPnPDevice* aDevice, CmdPrinterGetMargins* aCommand);

void Ondex_Printer_CB_CancelJob(UPnPService* aService, int anError, void* aData);
void Ondex_Printer_CB_CreateURIJob(UPnPService* aService, int anError, void* aData, int32_t aJobId);
void Ondex_Printer_CB_GetAttributes(UPnPService* aService, int anError, void* aData,
                                              const char* aPrinterState, const char* aPrinterStateReasons,
                                              const char* aJobIdList, int32_t aJobId,
                                              const char* anInternetConnectState);
void Ondex_Printer_CB_GetAttributesBasic(UPnPService* aService, int anError, void* aData,
                                                   const char* aPrinterState, const char* aPrinterStateReasons,
                                                   const char* aJobIdList, int32_t aJobId);
void Ondex_Printer_CB_GetMargins(UPnPService* aService, int anError, void* aData,
                                           const char* aPageMargins, int aFullBleedSupported);

// One evented variable of a print service: a CmdPrinterEvent carrying it,
// when the host holds the printer object; a null value gives nothing.
void Ondex_Printer_CB_Event(UPnPService* aService, const char* aName, const char* aValue);

} // extern "C"

// The range model of a state variable; null when the variable is absent, its
// bounds are missing, not numbers or reversed, or its step or default is not
// a number.
UPnPRangeVariable* Ondex_Printer_NewRangeStateVariable(UPnPService* aService, const char* aName);
// The list model of a state variable (allowed values and default); null when
// the variable is absent.
UPnPListVariable* Ondex_Printer_NewListStateVariable(UPnPService* aService, const char* aName);
// The media table of a GetMediaList answer: one entry per top-level
// MediaType element with a MediaSize attribute, its words the media types.
// Never null; empty for a malformed or oversized text.
zoCustomHashTable_t* Ondex_Printer_ParseMediaList(const char* aMediaList);

#endif
