#ifndef UPNP_CONTROLPOINT_MEDIASERVER_CONTENTSERVER_H
#define UPNP_CONTROLPOINT_MEDIASERVER_CONTENTSERVER_H

#include <cstdint>

#include "UPnP/ControlPoint/ConnectionManager/ProtocolInfoEventCommand.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoCustomHashTable.h"
#include "platform/zo/zoDLNAProtocolInfoList.h"
#include "platform/zo/zoPtrList.h"
#include "platform/zoLog/zoExport.h"

class CDSFeature;
class CmdContentServerAdded;

// The host's object for one media server (device kind 2): what discovery and
// the server's events told the library. Host thread only.
class ONDEX_API UPnPContentServer : public UPnPDeviceBase {
public:
    UPnPContentServer(UPnPStack* aStack, void* aDevice, zoPackedData_t* anIconData, CmdContentServerAdded* anAdded);
    ~UPnPContentServer() override;

    UPnPCommand* SubscribeToEvents() override;
    UPnPCommand* UnSubscribeToEvents() override;
    void removed() override {}

    // Records a step of the host's browsing: "0" goes back to the root, the
    // parent ID pops one level, any other ID pushes the current container.
    void PushContainerID(const zoCString& aContainerID);
    // The container the host is in; "0" at the root.
    zoCString GetCurrentContainerID() const;
    // The container the host came from (the last one pushed); "0" when none.
    zoCString GetParentContainerID() const;

    // Bit 0: the sink text is new; bit 1: the source text is new.
    void UpdateProtocolInfo(unsigned long aMask, const zoCString& aSink, const zoCString& aSource);
    // The resource of aResources that suits aSinkList best, or -1.
    int GetBestResourceIndex(zoDLNAProtocolInfoList_t* aSinkList, zoPackedData_t* aResources, bool* aFirstPass,
                             const zoCString& aProfile, int aLocalAddress);

    // Reads a FeatureList document into the feature table; a document that
    // is not well formed adds nothing.
    void BuildFeatureList(const zoCString& aFeatureList);
    // The same into a table made by NewFeatureTable (name to CDSFeature*,
    // owned).
    static void ReadFeatureList(const zoCString& aFeatureList, zoCustomHashTable_t* aFeatures);
    static zoCustomHashTable_t* NewFeatureTable();
    // The feature of that name, none when absent; the server keeps it.
    CDSFeature* GetFeature(const char* aName);
    uint32_t GetFeatureCount() const;
    // True when the ContentDirectory declares ContainerUpdateIDs.
    bool SupportContainerUpdateIDs() const;
    // The candidate containers of a shortcut ("music", "video", "picture")
    // from the device-matching rule this server satisfies, ending with "0".
    zoCString GetShortcutList(const char* aShortcut);

    unsigned long GetSRSStateUpdateID() const { return mSRSStateUpdateID; }
    // Stores the value only when it is greater (unsigned) than the stored one.
    void UpdateSRSStateUpdateID(unsigned long aStateUpdateID);
    zoCString GetSRSSortCapabilities(unsigned long* aSortLevelCap) const;

    bool IsUpdating() const { return mfUpdating; }
    zoDLNAProtocolInfoList_t* GetSinkProtocolInfo() const { return mSinkProtocolInfo; }
    zoDLNAProtocolInfoList_t* GetSourceProtocolInfo() const { return mSourceProtocolInfo; }
    unsigned long GetSystemUpdateID() const { return mSystemUpdateID; }
    unsigned long GetAuthorizationGrantedUpdateID() const { return mAuthorizationGrantedUpdateID; }
    unsigned long GetAuthorizationDeniedUpdateID() const { return mAuthorizationDeniedUpdateID; }
    unsigned long GetValidationSucceededUpdateID() const { return mValidationSucceededUpdateID; }
    unsigned long GetValidationRevokedUpdateID() const { return mValidationRevokedUpdateID; }
    const zoCString& GetSearchCaps() const { return mSearchCaps; }
    const zoCString& GetSortCaps() const { return mSortCaps; }
    const zoCString& GetSupportedUploadProfiles() const { return mSupportedUploadProfiles; }
    bool HasSRS() const { return mfSRS; }

    zoPtrList* mNavigation;  // container IDs, oldest first; the last is the parent
    zoCString mCurrentContainerID;  // empty: the root
    bool mfUpdating;
    zoDLNAProtocolInfoList_t* mSinkProtocolInfo;
    zoDLNAProtocolInfoList_t* mSourceProtocolInfo;
    uint32_t mSystemUpdateID;
    uint32_t mAuthorizationGrantedUpdateID;
    uint32_t mAuthorizationDeniedUpdateID;
    uint32_t mValidationSucceededUpdateID;
    uint32_t mValidationRevokedUpdateID;
    zoCString mSearchCaps;
    zoCString mSortCaps;
    zoCString mSupportedUploadProfiles;
    zoCustomHashTable_t* mFeatures;  // name to CDSFeature*, owned
    uint32_t mSRSStateUpdateID;
    zoCString mSRSSortCaps;
    uint32_t mSRSSortLevelCap;
    bool mfSRS;
};

// Server added (0x4006): filled by the media-server control point when the
// server's probes end; its completion makes the UPnPContentServer.
class ONDEX_API CmdContentServerAdded : public CmdDeviceAdded {
public:
    CmdContentServerAdded(UPnPStack* aStack, void* aDevice);

    UPnPDeviceBase* NewDevice(zoPackedData_t* anIconData) override;
    // Marks the ScheduledRecording service present and keeps its values.
    void SetSRSInfo(unsigned long aStateUpdateID, const zoCString& aSortCaps, unsigned long aSortLevelCap);

    zoCString mSinkProtocolInfo;
    zoCString mSourceProtocolInfo;
    zoCString mSearchCaps;
    zoCString mSortCaps;
    zoCString mSupportedUploadProfiles;
    zoCString mFeatureList;
    uint32_t mSystemUpdateID;
    UPnPContentServer* mContentServer;  // not owned
    uint8_t mfSRS;
    uint32_t mSRSStateUpdateID;
    zoCString mSRSSortCaps;
    uint32_t mSRSSortLevelCap;
};

// Server removed (0x90004007); its handling issues the release 0x50004003.
class ONDEX_API CmdContentServerRemoved : public CmdDeviceRemoved {
public:
    CmdContentServerRemoved(UPnPStack* aStack, void* aDevice);
    void completed() override;

    UPnPContentServer* mContentServer;
};

// One ContentDirectory event (0x4002): a SystemUpdateID or a ContainerUpdateIDs text.
class ONDEX_API CmdContentServerUpdated : public UPnPCommand {
public:
    explicit CmdContentServerUpdated(UPnPContentServer* aServer);
    void completed() override;
    bool systemUpdateIDHasChanged() const { return mfSystemUpdateIDChanged != 0; }

    uint8_t mfHasSystemUpdateID;
    zoCString mContainerUpdateIDs;
    uint32_t mSystemUpdateID;
    uint8_t mfSystemUpdateIDChanged;
    uint8_t mfCurrentContainerChanged;  // written by the browse cache
};

// The service manager's "updating" report (0x4004).
class ONDEX_API CmdContentServerUpdating : public UPnPCommand {
public:
    explicit CmdContentServerUpdating(UPnPContentServer* aServer);
    void completed() override;

    uint32_t mUpdating;
};

// A ConnectionManager protocol-information event (0x4008).
// The ConnectionManager layer writes mask, sink and source.
class ONDEX_API CmdContentServerProtocolInfo : public UPnPProtocolInfoEventCommand {
public:
    explicit CmdContentServerProtocolInfo(UPnPContentServer* aServer);
    void completed() override;

    UPnPContentServer* mContentServer;
};

// One registrar update-ID event (0x4009). The event names which ID it
// carries (mEventIDs, one bit per ID in field order); completion compares and
// replaces only the IDs the event carried.
class ONDEX_API CmdContentServerMediaReceiverRegistrarUpdated : public UPnPCommand {
public:
    enum {
        kGranted = 1,
        kDenied = 2,
        kSucceeded = 4,
        kRevoked = 8
    };
    explicit CmdContentServerMediaReceiverRegistrarUpdated(UPnPContentServer* aServer);
    void completed() override;

    bool authorizationGrantedUpdateID() const { return mfGrantedChanged != 0; }
    bool authorizationDeniedUpdateID() const { return mfDeniedChanged != 0; }
    bool validationSucceededUpdateID() const { return mfSucceededChanged != 0; }
    bool validationRevokedUpdateID() const { return mfRevokedChanged != 0; }

    uint32_t mAuthorizationGrantedUpdateID;
    uint32_t mAuthorizationDeniedUpdateID;
    uint32_t mValidationSucceededUpdateID;
    uint32_t mValidationRevokedUpdateID;
    uint8_t mfGrantedChanged;
    uint8_t mfDeniedChanged;
    uint8_t mfSucceededChanged;
    uint8_t mfRevokedChanged;
    uint32_t mEventIDs;
};

// Subscription (0x4000) and unsubscription (0x400E) of the server's five
// evented services as one set.
class ONDEX_API CmdContentServerSubscribe : public CmdDeviceSubscribe {
public:
    explicit CmdContentServerSubscribe(UPnPDeviceBase* aServer)
        : CmdDeviceSubscribe(aServer, kCmdContentServerSubscribe_ID, kUPnPDevice_ContentServer)
    {
    }
};

class ONDEX_API CmdContentServerUnSubscribe : public CmdDeviceUnSubscribe {
public:
    explicit CmdContentServerUnSubscribe(UPnPDeviceBase* aServer)
        : CmdDeviceUnSubscribe(aServer, kCmdContentServerUnSubscribe_ID, kUPnPDevice_ContentServer)
    {
    }
};

#endif
