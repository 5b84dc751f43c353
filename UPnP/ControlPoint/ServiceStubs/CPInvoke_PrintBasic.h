#ifndef UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_PRINTBASIC_H
#define UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKE_PRINTBASIC_H

// SOAP invokers of PrintBasic, a printer's basic print service.
// Service type "urn:schemas-upnp-org:service:PrintBasic:1" (version 1 or higher), queue class 0.
// Callbacks, threads and errors: see CPInvoke.h.

#include "UPnP/ControlPoint/ServiceStubs/CPInvoke.h"

#include <cstdint>

// The device's PrintBasic service, or null.
UPnPService* CP_GetService_PrintBasic(UPnPDevice* aDevice);
// "urn:schemas-upnp-org:service:PrintBasic", the name under which subscriptions keep the service.
const char* CP_GetServiceName_PrintBasic();
// A control point for this service type alone.
GenericCP_CP* PrintBasic_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit);
// A control point for the printer device type ("urn:schemas-upnp-org:device:Printer:1").
GenericCP_CP* PrinterDevice_CreateControlPoint(ILibBaseChain_t* aChain, const GenericCP_InitRecord* aInit);

// CancelJob. In: JobId (i32). Out: none.
typedef void (*CPInvoke_PrintBasic_CancelJob_Callback)(UPnPService* aService, int aError, void* aUser);
void CPInvoke_PrintBasic_CancelJob(UPnPService* aService, CPInvoke_PrintBasic_CancelJob_Callback aCallback,
                                             void* aUser, int32_t aJobId);
CPInvokeSink CPInvoke_PrintBasic_CancelJob_Sink;

// CreateJob. In: JobName (text), JobOriginatingUserName (text), DocumentFormat (text), Copies (i32), Sides (text),
// NumberUp (text), OrientationRequested (text), MediaSize (text), MediaType (text), PrintQuality (text). Out: JobId
// (i32), DataSink (text).
typedef void (*CPInvoke_PrintBasic_CreateJob_Callback)(UPnPService* aService, int aError, void* aUser, int32_t aJobId,
                                                       const char* aDataSink);
void CPInvoke_PrintBasic_CreateJob(UPnPService* aService, CPInvoke_PrintBasic_CreateJob_Callback aCallback,
                                             void* aUser, const char* aJobName, const char* aJobOriginatingUserName,
                                             const char* aDocumentFormat, int32_t aCopies, const char* aSides,
                                             const char* aNumberUp, const char* aOrientationRequested,
                                             const char* aMediaSize, const char* aMediaType, const char* aPrintQuality);

// GetJobAttributes. In: JobId (i32). Out: JobName (text), JobOriginatingUserName (text), JobMediaSheetsCompleted (i32).
typedef void (*CPInvoke_PrintBasic_GetJobAttributes_Callback)(UPnPService* aService, int aError, void* aUser,
                                                              const char* aJobName, const char* aJobOriginatingUserName,
                                                              int32_t aJobMediaSheetsCompleted);
void CPInvoke_PrintBasic_GetJobAttributes(UPnPService* aService,
                                                    CPInvoke_PrintBasic_GetJobAttributes_Callback aCallback,
                                                    void* aUser, int32_t aJobId);

// GetPrinterAttributes. In: none. Out: PrinterState (text), PrinterStateReasons (text), JobIdList (text), JobId (i32).
typedef void (*CPInvoke_PrintBasic_GetPrinterAttributes_Callback)(UPnPService* aService, int aError, void* aUser,
                                                                  const char* aPrinterState,
                                                                  const char* aPrinterStateReasons,
                                                                  const char* aJobIdList, int32_t aJobId);
void CPInvoke_PrintBasic_GetPrinterAttributes(UPnPService* aService,
                                                        CPInvoke_PrintBasic_GetPrinterAttributes_Callback aCallback,
                                                        void* aUser);

#endif
