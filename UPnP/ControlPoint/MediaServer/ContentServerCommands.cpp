/*
 * Builds the media-server requests that go beyond browse and search. The arguments are stored in
 * the initialiser lists because performCommand, the last step of the constructors, sends the
 * command on its way.
 */
#include "UPnP/ControlPoint/MediaServer/ContentServerCommands.h"

#include "UPnP/ControlPoint/MediaServer/ContentServer.h"

CmdFreeFormQuery::CmdFreeFormQuery(UPnPContentServer* aServer, const zoCString& aContainerID,
                                   const zoCString& aQueryRequest, unsigned long aCDSView)
    : UPnPCommand(aServer, kCmdFreeFormQuery_ID, 0),
      mContainerID(aContainerID),
      mQueryRequest(aQueryRequest),
      mCDSView((uint32_t)aCDSView),
      mUpdateID(0)
{
    performCommand();
}

CmdGetSupportedDLNAUploadProfiles::CmdGetSupportedDLNAUploadProfiles(UPnPContentServer* aServer)
    : UPnPCommand(aServer, kCmdGetSupportedDLNAUploadProfiles_ID, 0)
{
    performCommand();
}

// Shares its command ID with the other constructor; only a filled mUploadProfiles tells the two
// requests apart.
CmdGetSupportedDLNAUploadProfiles::CmdGetSupportedDLNAUploadProfiles(UPnPContentServer* aServer,
                                                                     const zoCString& anUploadProfiles)
    : UPnPCommand(aServer, kCmdGetSupportedDLNAUploadProfiles_ID, 0), mUploadProfiles(anUploadProfiles)
{
    performCommand();
}

// mResult starts at 0 and means nothing until the command has completed without error.
CmdIsAuthorized::CmdIsAuthorized(UPnPContentServer* aServer, const zoCString& aDeviceID)
    : UPnPCommand(aServer, kCmdIsAuthorized_ID, 0), mDeviceID(aDeviceID), mResult(0)
{
    performCommand();
}

CmdIsValidated::CmdIsValidated(UPnPContentServer* aServer, const zoCString& aDeviceID)
    : UPnPCommand(aServer, kCmdIsValidated_ID, 0), mDeviceID(aDeviceID), mResult(0)
{
    performCommand();
}
