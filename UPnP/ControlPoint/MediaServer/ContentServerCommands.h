#ifndef UPNP_CONTROLPOINT_MEDIASERVER_CONTENTSERVERCOMMANDS_H
#define UPNP_CONTROLPOINT_MEDIASERVER_CONTENTSERVERCOMMANDS_H

#include <cstdint>

#include "UPnP/ControlPoint/Stack/Command.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

class UPnPContentServer;

// The content-server commands other than browse and search. Each performs
// itself when made; the ContentDirectory and registrar layers write the
// answer into it. Completion codes: those of a SOAP action (Command.h); -13
// for a FreeFormQuery or X_GetDLNAUploadProfiles that the server's SCPD does
// not list (nothing is sent); -3 and -7 as for every command.

// FreeFormQuery (0x400F).
class ONDEX_API CmdFreeFormQuery : public UPnPCommand {
public:
    CmdFreeFormQuery(UPnPContentServer* aServer, const zoCString& aContainerID, const zoCString& aQueryRequest,
                     unsigned long aCDSView);

    zoCString mContainerID;
    zoCString mQueryRequest;
    uint32_t mCDSView;
    zoCString mQueryResult;
    uint32_t mUpdateID;
};

// X_GetDLNAUploadProfiles (0x400D).
class ONDEX_API CmdGetSupportedDLNAUploadProfiles : public UPnPCommand {
public:
    explicit CmdGetSupportedDLNAUploadProfiles(UPnPContentServer* aServer);
    CmdGetSupportedDLNAUploadProfiles(UPnPContentServer* aServer, const zoCString& anUploadProfiles);

    zoCString mSupportedUploadProfiles;
    zoCString mUploadProfiles;
};

// The registrar's IsAuthorized (0x400A) and IsValidated (0x400B).
class ONDEX_API CmdIsAuthorized : public UPnPCommand {
public:
    CmdIsAuthorized(UPnPContentServer* aServer, const zoCString& aDeviceID);

    zoCString mDeviceID;
    int32_t mResult;
};

class ONDEX_API CmdIsValidated : public UPnPCommand {
public:
    CmdIsValidated(UPnPContentServer* aServer, const zoCString& aDeviceID);

    zoCString mDeviceID;
    int32_t mResult;
};

#endif
