#ifndef UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_PRINTENHANCED_H
#define UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_PRINTENHANCED_H

// SOAP invokers of PrintEnhanced, a printer's enhanced print service.
// Service type "urn:schemas-upnp-org:service:PrintEnhanced:1" (version 1 or higher), queue class 0.
// Callbacks, threads and errors: see CPInvoke.h.

#include "UPnP/ControlPoint/ServiceStubs/CPInvoke.h"

#include <cstdint>

// The device's PrintEnhanced service, or null.
UPnPService* CP_GetService_PrintEnhanced(UPnPDevice* aDevice);
// "urn:schemas-upnp-org:service:PrintEnhanced", the name under which subscriptions keep the service.
const char* CP_GetServiceName_PrintEnhanced();
// A control point for this service type alone.
GenericCP_CP* PrintEnhanced_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit);

// CancelJob. In: JobId (i32). Out: none.
typedef void (*CPInvoke_PrintEnhanced_CancelJob_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_PrintEnhanced_CancelJob(UPnPService* aService,
                                                CPInvoke_PrintEnhanced_CancelJob_Callback aCallback, void* aUser,
                                                int32_t aJobId);
CPInvokeSink CPInvoke_PrintEnhanced_CancelJob_Sink;

// CreateJob. In: JobName (text), JobOriginatingUserName (text), DocumentFormat (text), Copies (i32), Sides (text),
// NumberUp (text), OrientationRequested (text), MediaSize (text), MediaType (text), PrintQuality (text). Out: JobId
// (i32), DataSink (text).
typedef void (*CPInvoke_PrintEnhanced_CreateJob_Callback)(UPnPService* aService, int aError, void* aUser,
                                                          int32_t aJobId, const char* aDataSink);
void CPInvoke_PrintEnhanced_CreateJob(UPnPService* aService,
                                                CPInvoke_PrintEnhanced_CreateJob_Callback aCallback, void* aUser,
                                                const char* aJobName, const char* aJobOriginatingUserName,
                                                const char* aDocumentFormat, int32_t aCopies, const char* aSides,
                                                const char* aNumberUp, const char* aOrientationRequested,
                                                const char* aMediaSize, const char* aMediaType,
                                                const char* aPrintQuality);

// CreateJobV2. In: JobName (text), JobOriginatingUserName (text), DocumentFormat (text), Copies (i32), Sides (text),
// NumberUp (text), OrientationRequested (text), MediaSize (text), MediaType (text), PrintQuality (text),
// CriticalAttributesList (text). Out: JobId (i32), DataSink (text).
typedef void (*CPInvoke_PrintEnhanced_CreateJobV2_Callback)(UPnPService* aService, int aError, void* aUser,
                                                            int32_t aJobId, const char* aDataSink);
void CPInvoke_PrintEnhanced_CreateJobV2(UPnPService* aService,
                                                  CPInvoke_PrintEnhanced_CreateJobV2_Callback aCallback, void* aUser,
                                                  const char* aJobName, const char* aJobOriginatingUserName,
                                                  const char* aDocumentFormat, int32_t aCopies, const char* aSides,
                                                  const char* aNumberUp, const char* aOrientationRequested,
                                                  const char* aMediaSize, const char* aMediaType,
                                                  const char* aPrintQuality, const char* aCriticalAttributesList);

// CreateURIJob. In: JobName (text), JobOriginatingUserName (text), DocumentFormat (text), Copies (i32), Sides (text),
// NumberUp (text), OrientationRequested (text), MediaSize (text), MediaType (text), PrintQuality (text),
// CriticalAttributesList (text), SourceURI (text). Out: JobId (i32).
typedef void (*CPInvoke_PrintEnhanced_CreateURIJob_Callback)(UPnPService* aService, int aError, void* aUser,
                                                             int32_t aJobId);
void CPInvoke_PrintEnhanced_CreateURIJob(
    UPnPService* aService, CPInvoke_PrintEnhanced_CreateURIJob_Callback aCallback, void* aUser, const char* aJobName,
    const char* aJobOriginatingUserName, const char* aDocumentFormat, int32_t aCopies, const char* aSides,
    const char* aNumberUp, const char* aOrientationRequested, const char* aMediaSize, const char* aMediaType,
    const char* aPrintQuality, const char* aCriticalAttributesList, const char* aSourceURI);

// GetJobAttributes. In: JobId (i32). Out: JobName (text), JobOriginatingUserName (text), JobMediaSheetsCompleted (i32).
typedef void (*CPInvoke_PrintEnhanced_GetJobAttributes_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                 const char* aJobName,
                                                                 const char* aJobOriginatingUserName,
                                                                 int32_t aJobMediaSheetsCompleted);
void CPInvoke_PrintEnhanced_GetJobAttributes(UPnPService* aService,
                                                       CPInvoke_PrintEnhanced_GetJobAttributes_Callback aCallback,
                                                       void* aUser, int32_t aJobId);

// GetMargins. In: MediaSize (text), MediaType (text). Out: PageMargins (text), FullBleedSupported (boolean).
typedef void (*CPInvoke_PrintEnhanced_GetMargins_Callback)(UPnPService* aService, int aError, void* aUser,
                                                           const char* aPageMargins, int aFullBleedSupported);
void CPInvoke_PrintEnhanced_GetMargins(UPnPService* aService,
                                                 CPInvoke_PrintEnhanced_GetMargins_Callback aCallback, void* aUser,
                                                 const char* aMediaSize, const char* aMediaType);

// GetMediaList. In: MediaSize (text), MediaType (text). Out: MediaList (text).
typedef void (*CPInvoke_PrintEnhanced_GetMediaList_Callback)(UPnPService* aService, int aError, void* aUser,
                                                             const char* aMediaList);
void CPInvoke_PrintEnhanced_GetMediaList(UPnPService* aService,
                                                   CPInvoke_PrintEnhanced_GetMediaList_Callback aCallback, void* aUser,
                                                   const char* aMediaSize, const char* aMediaType);

// GetPrinterAttributes. In: none. Out: PrinterState (text), PrinterStateReasons (text), JobIdList (text), JobId (i32).
typedef void (*CPInvoke_PrintEnhanced_GetPrinterAttributes_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                     const char* aPrinterState,
                                                                     const char* aPrinterStateReasons,
                                                                     const char* aJobIdList, int32_t aJobId);
void CPInvoke_PrintEnhanced_GetPrinterAttributes(
    UPnPService* aService, CPInvoke_PrintEnhanced_GetPrinterAttributes_Callback aCallback, void* aUser);

// GetPrinterAttributesV2. In: none. Out: PrinterState (text), PrinterStateReasons (text), JobIdList (text), JobId
// (i32), InternetConnectState (text).
typedef void (*CPInvoke_PrintEnhanced_GetPrinterAttributesV2_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                       const char* aPrinterState,
                                                                       const char* aPrinterStateReasons,
                                                                       const char* aJobIdList, int32_t aJobId,
                                                                       const char* aInternetConnectState);
void CPInvoke_PrintEnhanced_GetPrinterAttributesV2(
    UPnPService* aService, CPInvoke_PrintEnhanced_GetPrinterAttributesV2_Callback aCallback, void* aUser);

#endif
