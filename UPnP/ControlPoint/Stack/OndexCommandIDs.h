#ifndef UPNP_CONTROLPOINT_STACK_ONDEXCOMMANDIDS_H
#define UPNP_CONTROLPOINT_STACK_ONDEXCOMMANDIDS_H

// Command IDs: the low 28 bits lie in the range of the module that serves the
// command; the high four bits are flags. Each module's own IDs are listed in
// its section below, beside its range.

enum : unsigned long {
    // Whatever error the command is completed with, 0 is recorded.
    kUPnPCommandFlag_NoError = 0x10000000,
    // Module-internal command.
    kUPnPCommandFlag_Internal = 0x20000000,
    // Release command: performed even while its device is being removed.
    kUPnPCommandFlag_Release = 0x40000000,
    // Device-removed event (with the no-error bit).
    kUPnPCommandFlag_Removed = 0x80000000,
    kUPnPCommandFlag_RemovedEvent = 0x90000000,
    // Stack event that every module sees (internal and no-error bits).
    kUPnPCommandFlag_StackEvent = 0x30000000,
    // The low 28 bits select the module range.
    kUPnPCommandIDMask = 0x0FFFFFFF
};

// Module ranges, first and last command ID.
enum : unsigned long {
    kUPnPStackFirstCommandID = 0x1000,
    kUPnPStackLastCommandID = 0x1FFF,
    kUPnPRendererFirstCommandID = 0x2000,
    kUPnPRendererLastCommandID = 0x2FFF,
    kUPnPPushControllerFirstCommandID = 0x2200,
    kUPnPPushControllerLastCommandID = 0x31FF,
    kUPnPServiceManagerFirstCommandID = 0x3000,
    kUPnPServiceManagerLastCommandID = 0x30FF,
    kUPnPContentServerFirstCommandID = 0x4000,
    kUPnPContentServerLastCommandID = 0x41FF,
    kUPnPUploadFirstCommandID = 0x4200,
    kUPnPUploadLastCommandID = 0x43FF,
    kUPnPRemoteUIFirstCommandID = 0x6000,
    kUPnPRemoteUILastCommandID = 0x61FF,
    kUPnPURLCacheFirstCommandID = 0x7000,
    kUPnPURLCacheLastCommandID = 0x71FF,
    kUPnPBrowseCacheFirstCommandID = 0x8000,
    kUPnPBrowseCacheLastCommandID = 0x81FF,
    kUPnPDownloadFirstCommandID = 0x9000,
    kUPnPDownloadLastCommandID = 0x91FF,
    kUPnPPlaylistFirstCommandID = 0xA000,
    kUPnPPlaylistLastCommandID = 0xA1FF,
    kUPnPScheduledRecordingFirstCommandID = 0xB000,
    kUPnPScheduledRecordingLastCommandID = 0xB1FF,
    kUPnPNameResolverFirstCommandID = 0xC000,
    kUPnPNameResolverLastCommandID = 0xC1FF,
    kUPnPInternetPushFirstCommandID = 0xD000,
    kUPnPInternetPushLastCommandID = 0xD1FF,
    kUPnPPrinterFirstCommandID = 0xE200,
    kUPnPPrinterLastCommandID = 0xE3FF,
    kUPnPGroupServiceFirstCommandID = 0xE500,
    kUPnPGroupServiceLastCommandID = 0xE5FF
};

// Stack module.
enum : unsigned long {
    kCmdRetrieveURL_ID = 0x1002,
    kCmdPostURL_ID = 0x1004,
    kCmdManuallyAddDevice_ID = 0x1005,
    kCmdManuallyRemoveDevice_ID = 0x1006,
    kCmdRetrieveURLInBuffer_ID = 0x1009,
    kCmdDeviceFound_ID = 0x100B,
    kCmdDeviceLost_ID = 0x100C,
    kCmdUserSpecific_ID = 0x2000100A,
    kCmdSearchDevices_ID = 0x30001000,
    kEvtIPAddressChanged_ID = 0x30001001,
    kCmdSearcherInfo_ID = 0x30001007,
    kCmdDeviceAlive_ID = 0x30001008
};

// Renderer module.
enum : unsigned long {
    kCmdSetNextURI2_ID = 0x2000,
    kCmdRendererSubscribe_ID = 0x2001,
    kCmdPlayMedia_ID = 0x2003,
    kCmdPauseMedia_ID = 0x2004,
    kCmdStopMedia_ID = 0x2005,
    kCmdSetVolume_ID = 0x2006,
    kCmdSetMute_ID = 0x2007,
    kCmdGetPosition_ID = 0x2008,
    kCmdStateChange_ID = 0x2009,
    kCmdPrev_ID = 0x200A,
    kCmdNext_ID = 0x200B,
    kCmdSeek_ID = 0x200C,
    kCmdKeyPressed_ID = 0x200D,   // named only
    kCmdSetPlayMode_ID = 0x2010,
    kCmdGetParameterNextValue_ID = 0x2011,
    kCmdSetURI2_ID = 0x2012,
    kCmdRendererAdded_ID = 0x2013,
    kCmdRendererProtocolInfo_ID = 0x2015,
    kCmdRendererUnSubscribe_ID = 0x2016,
    kCmdGetBytePosition_ID = 0x2017,
    kCmdRendererRelease_ID = 0x5000200E,
    kCmdRendererRemoved_ID = 0x90002014
};

// Service manager.
enum : unsigned long {
    kCmdXServiceManagerSetProperty_ID = 0x3000,
    kCmdXServiceManagerGetProperty_ID = 0x3001,
    kCmdXServiceManagerPerformAction_ID = 0x3002
};

// Content server.
enum : unsigned long {
    kCmdContentServerSubscribe_ID = 0x4000,
    kCmdContentServerUpdated_ID = 0x4002,
    kCmdContentServerUpdating_ID = 0x4004,
    kCmdBrowse2_ID = 0x4005,
    kCmdContentServerAdded_ID = 0x4006,
    kCmdContentServerProtocolInfo_ID = 0x4008,
    kCmdContentServerMediaReceiverRegistrarUpdated_ID = 0x4009,
    kCmdIsAuthorized_ID = 0x400A,
    kCmdIsValidated_ID = 0x400B,
    kCmdSearch_ID = 0x400C,
    kCmdGetSupportedDLNAUploadProfiles_ID = 0x400D,
    kCmdContentServerUnSubscribe_ID = 0x400E,
    kCmdFreeFormQuery_ID = 0x400F,
    kCmdContentServerRelease_ID = 0x50004003,
    kCmdContentServerRemoved_ID = 0x90004007
};

// Upload.
enum : unsigned long {
    kCmdUploadControllerDestroyObject_ID = 0x4200,
    kCmdUploadControllerCreateContainer_ID = 0x4201,
    kCmdUploadControllerItemState_ID = 0x4202,
    kCmdUploadControllerCreate1Item_ID = 0x4203
};

// Remote UI.
enum : unsigned long {
    kCmdRUIServerSubscribe_ID = 0x6000,
    kCmdRUIServerUnSubscribe_ID = 0x6001,
    kCmdRUIServerAdded_ID = 0x6002,
    kCmdRUIServerRemoved_ID = 0x90006003,
    kCmdRUIServerRelease_ID = 0x50006004,
    kCmdRUIServerGetCompatibleUIs_ID = 0x6005,
    kCmdRUIServerSetUILifetime_ID = 0x6006,
    kCmdRUIServerUIListingUpdate_ID = 0x6007
};

// URL cache.
enum : unsigned long {
    kCmdRetrieveURLToCache_ID = 0x20007000
};

// Browse cache.
enum : unsigned long {
    kCmdBrowseCached_ID = 0x20008000
};

// Download.
enum : unsigned long {
    kCmdDownloadControllerItemState_ID = 0x20009000
};

// Playlists.
enum : unsigned long {
    kCmdPlaylistInfo_ID = 0x2000A000,
    kCmdPlaylistAutoplayEnded_ID = 0x2000A001
};

// Scheduled recording.
enum : unsigned long {
    kCmdSRSCreateRecordSchedule_ID = 0xB000,
    kCmdSRSGetRecordSchedule_ID = 0xB001,
    kCmdSRSDeleteRecordSchedule_ID = 0xB002,
    kCmdSRSEnableRecordSchedule_ID = 0xB003,
    kCmdSRSDisableRecordSchedule_ID = 0xB004,
    kCmdSRSGetRecordTask_ID = 0xB005,
    kCmdSRSDeleteRecordTask_ID = 0xB006,
    kCmdSRSResetRecordTask_ID = 0xB007,
    kCmdSRSEnableRecordTask_ID = 0xB008,
    kCmdSRSDisableRecordTask_ID = 0xB009,
    kCmdSRSGetRecordTaskConflicts_ID = 0xB00A,
    kCmdSRSGetRecordScheduleConflicts_ID = 0xB00B,
    kCmdSRSBrowseRecordTasks_ID = 0xB00C,
    kCmdSRSBrowseRecordSchedules_ID = 0xB00D,
    kCmdSRSGetSortCapabilities_ID = 0xB00E,
    kCmdSRSGetStateUpdateID_ID = 0xB00F,
    kCmdSRSGetAllowedValues_ID = 0xB010,
    kCmdSRSGetPropertyList_ID = 0xB011,
    kCmdSRSStateChange_ID = 0xB012
};

// Name resolver.
enum : unsigned long {
    kCmdResolveHostName_ID = 0x2000C000
};

// Internet push.
enum : unsigned long {
    kCmdInternetPushInfo_ID = 0x2000D000,
    // Accepted by the link parsers like an in-buffer retrieval (body in a
    // CmdRetrieveURLInBuffer's buffer); no command carries it today.
    kCmdInternetPushAltRetrieve_ID = 0x2000E001
};

// Printer.
enum : unsigned long {
    kCmdPrinterSubscribe_ID = 0xE200,
    kCmdPrinterUnSubscribe_ID = 0xE201,
    kCmdPrinterAdded_ID = 0xE202,
    kCmdPrinterRemoved_ID = 0x9000E203,
    kCmdPrinterRelease_ID = 0x5000E204,
    kCmdPrinterEvent_ID = 0xE205,
    kCmdPrinterCancelJob_ID = 0xE206,
    kCmdPrinterCreateURIJob_ID = 0xE207,
    kCmdPrinterGetAttributes_ID = 0xE208,
    kCmdPrinterJobChanged_ID = 0x2000E209,
    kCmdPrinterStateChanged_ID = 0xE20A,
    kCmdPrinterGetMargins_ID = 0xE20B
};

// Group service.
enum : unsigned long {
    kCmdXGroupServiceGetGroupInfo_ID = 0xE500,
    kCmdXGroupServiceSetGroupInfo_ID = 0xE501,
    kCmdXGroupServiceGetGroupCapabilities_ID = 0xE502,
    kCmdXGroupServiceGroupInfoCommit_ID = 0xE503,
    kCmdXGroupServiceSetGroupInfoCommit_ID = 0xE504
};

#endif
