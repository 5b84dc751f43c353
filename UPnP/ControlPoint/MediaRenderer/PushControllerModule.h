#ifndef UPNP_CONTROLPOINT_MEDIARENDERER_PUSHCONTROLLERMODULE_H
#define UPNP_CONTROLPOINT_MEDIARENDERER_PUSHCONTROLLERMODULE_H

#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "platform/zo/zoArray.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoDLNAProtocolInfo.h"
#include "platform/zo/zoDLNAProtocolInfoList.h"
#include "platform/zo/zoMutex.h"
#include "platform/zo/zoPackedData.h"
#include "platform/zo/zoTime.h"
#include "platform/zoLog/zoExport.h"

#include <cstdint>

class UPnPStack;
class UPnPCommand;
class UPnPDeviceBase;
class UPnPRenderer;
class zoConfig;
class zoMediaInfo;
class zoMediaParserManager;
class zoStream;
class zoStreamingEngine;
class PushControllerDownloaderManagerStream;
struct PushControllerAgentLink;
struct packetheader;
typedef struct ILibWebServer_Session ILibWebServer_Session;
typedef struct ILibWebServer_Server* ILibWebServer_ServerToken;

// Entry ID of "no IFO file".
constexpr unsigned long kPushController_NoIFO = 0xFFFFFFFFul;
// Hex digits of an entry's access token.
constexpr unsigned kPushController_TokenLength = 16;

// One row of the URI table.
struct PushControllerURIEntry {
    zotimeval mCreationTime;
    unsigned long mID;
    uint32_t mLastUse;
    char* mPath;
    char* mStreamID;
    zoDLNAProtocolInfo_t* mProtocolInfo;
    int32_t mUseCount;
    int64_t mDownloadedSize;
    int64_t mTotalSize;
    zoArray_t* mStreams; // progressive streams waiting for data; not owned
    unsigned long mIFOID;
    // Part of the entry's URI path: 16 lower-case hex digits of 64 random bits.
    char mToken[kPushController_TokenLength + 1];
};

// New entry: created and last used now, nothing in use, a fresh token.
ONDEX_API PushControllerURIEntry* PushControllerURIEntry_New(unsigned long anID, const char* aPath,
                                                             const char* aStreamID, long long aTotalSize);
// Null is ignored.
ONDEX_API void PushControllerURIEntry_Delete(void* anEntry);
// Table order: in use first (most used first), then most recently used;
// empty slots last. Never 0.
ONDEX_API int PushControllerURIEntry_Sort(const void* aSlotA, const void* aSlotB);

// Makes the stream of an entry published with a stream ID.
class ONDEX_API PushControllerCustomStreamProvider {
public:
    virtual ~PushControllerCustomStreamProvider() {}
    // A new stream, or NULL when the provider does not serve that stream ID.
    virtual zoStream* CreateStream(const zoCString& aStreamID, const zoCString& aPath,
                                   const zoCString& aMimeType) = 0;
};

// Publishes local files to renderers under URIs of an HTTP server of its own
// and serves them (GET and HEAD, byte ranges, DLNA headers) through streaming
// agents run by a streaming engine. The host publishes on its own thread;
// requests are served on the event loop.
//
// A URI path is "/_pc<instance prefix>/<entry ID>/<token>.<extension>"; only
// that exact form (current prefix, a live entry's ID and its token) reaches
// a file.
class ONDEX_API PushControllerModule : public UPnPControlPointModule {
public:
    enum resource_type {
        resource_item = 0,
        resource_thumbnail = 1,
        resource_albumart = 2,
        resource_extra = 3,
        resource_uri = 4
    };
    // Match codes written by the publishing calls.
    enum {
        kMatch_None = 0,        // no sink list (not a renderer) or failure
        kMatch_SecondPass = 1,  // matched only in the second pass, or not at all
        kMatch_EmptySinks = 2,  // the renderer declares no sink
        kMatch_FirstPass = 3    // a resource matches in the first pass
    };

    // aEngine and aParsers may be NULL (the module makes its own). A capacity
    // of 0 is taken as 1.
    PushControllerModule(UPnPStack* aStack, zoStreamingEngine* aEngine, zoMediaParserManager* aParsers,
                         const zoCString& aConfigFile, unsigned aMaxURIs, const zoCString& aModuleName);
    ~PushControllerModule() override;

    UPnPCommand* NewCommand(UPnPStack*, unsigned long, void*, bool*) override { return nullptr; }
    bool Perform(UPnPStack*, UPnPCommand*) override { return false; }
    void Start(UPnPStack* aStack, ILibBaseChain_t* aChain) override;
    void Stop(UPnPStack* aStack) override;
    const char* GetCommandName(UPnPCommand*) override { return nullptr; }

    virtual zoCString GenerateURI(zoMediaInfo* aMediaInfo, const zoCString& aHost, unsigned long anEntryID,
                                  const zoCString& aFilePath, bool aIsIFO);
    virtual void UpdateDLNAProtocolInfo(zoMediaInfo* aMediaInfo, zoDLNAProtocolInfo_t* aProtocolInfo,
                                        const zoCString& aHost, const zoCString& aURI);
    // An entry not in use is about to be evicted.
    virtual void URIRemoved(const char*) {}

    // ---- Publishing (host's thread); each returns the URI, "" on failure ----
    zoCString GetURI(UPnPRenderer* aRenderer, const zoCString& aFilePath, zoPackedData_t** anEntry,
                     zoPackedData_t** aResources, int* aCode, const zoCString& aStreamID = zoCString(),
                     zoMediaInfo* aMediaInfo = nullptr, long long aTotalSize = 0,
                     const zoCString& anIFOPath = zoCString());
    zoCString AddAlbumArt(UPnPRenderer* aRenderer, const zoCString& aFilePath, zoPackedData_t* anEntry,
                          zoPackedData_t* aResources, int* aCode);
    zoCString AddThumbnail(UPnPRenderer* aRenderer, const zoCString& aFilePath, zoPackedData_t* anEntry,
                           zoPackedData_t* aResources, int* aCode);
    zoCString CreateResourceURI(resource_type aType, UPnPDeviceBase* aDevice, const zoCString& aFilePath,
                                const zoCString& aStreamID, const zoCString& anIFOPath, zoPackedData_t* anEntry,
                                zoPackedData_t* aResources, int* aCode, zoMediaInfo* aMediaInfo,
                                long long aTotalSize);
    zoCString CreateResourceURI(resource_type aType, const zoCString& aHost, unsigned long aDeviceIP,
                                zoDLNAProtocolInfoList_t* aSinks, const zoCString& aFilePath,
                                const zoCString& aStreamID, const zoCString& anIFOPath, zoPackedData_t* anEntry,
                                zoPackedData_t* aResources, int* aCode, zoMediaInfo* aMediaInfo,
                                long long aTotalSize);

    // Registers a provider (not owned; it must outlive the module).
    void AddCustomStreamProvider(PushControllerCustomStreamProvider* aProvider);

    // ---- URI table; called with the table lock held (LockTable) ----
    int AddURI(const zoCString& aPath, const zoCString& aStreamID, unsigned long* anID, long long aTotalSize,
               unsigned long anIFOID);
    zoCString GetURI(unsigned long anIndex, bool aTouch);
    zoCString GetPathFromURI(const zoCString& aURIOrPath, bool aTouch);
    bool GetInfoForURIPath(const zoCString& aURIOrPath, unsigned long* anIndex);
    // The entry ID and the token of a published path (a request target or a
    // whole URL) of the instance with that prefix; false for any other path.
    static bool ParseURIPath(const zoCString& aURIOrPath, const zoCString& aPrefix, unsigned long* anID,
                             zoCString* aToken);
    static bool GetNextUInt32(zoCString& aRest, unsigned long* aValue);
    void SetURINotUsed(const zoCString& aURIOrPath);
    unsigned long GetIFOUniqueID(unsigned long anIndex);
    long long GetTotalSize(unsigned long anIndex);
    long long GetDownloadedSize(unsigned long anIndex);
    zoDLNAProtocolInfo_t* GetProtocolInfo(unsigned long anIndex);
    zoCString GetStreamID(unsigned long anIndex);
    // The entry in a slot (NULL for an empty one or out of range).
    PushControllerURIEntry* GetEntryAt(unsigned long anIndex);
    unsigned GetMaxURIs() const { return mMaxURIs; }
    unsigned GetURICount() const { return mURICount; }

    // Takes the table lock itself.
    void DoneStreaming(const zoCString& aURIOrPath);
    // Takes the table lock itself. Removes the entries published for that
    // file path that are not in use (URIRemoved is not called); false when
    // one is in use and stays.
    bool RemoveFilePath(const zoCString& aFilePath);
    // The host's download progress of a file published with a total size.
    bool UpdateDownloadedSize(const zoCString& aFilePath, long long aNewSize);

    // The table lock (recursive); taken before the download bridge's own.
    void LockTable() { mMutex.Lock(); }
    void UnlockTable() { mMutex.Unlock(); }

    // ---- Serving (event loop) ----
    void ServeFile(ILibWebServer_Session* aSession, packetheader* aRequest);
    packetheader* AddIFOHeader(ILibWebServer_Session* aSession, packetheader* aRequest, unsigned long anIndex);
    void CannotServeFile(ILibWebServer_Session* aSession);

    unsigned short GetPort() const { return mPort; }
    const zoCString& GetInstancePrefix() const { return mInstancePrefix; }
    bool GetHTTPStalling() const { return mfHTTPStalling; }
    zoStreamingEngine* GetStreamingEngine() const { return mStreamingEngine; }
    PushControllerDownloaderManagerStream* GetDownloaderManager() const { return mDownloaderMgr; }
    // Streaming agents of this module alive now.
    unsigned GetAgentCount() const;

private:
    friend class PushControllerStreamingAgent;

    static void sWebServerSessionCallBack(ILibWebServer_Session* aSession, void* aUser);
    static void sWebServerReceiveCallBack(ILibWebServer_Session* aSession, int anInterrupted,
                                          packetheader* aRequest, char* aBody, int* aConsumed, int anEnd,
                                          int aDone);
    zoMediaInfo* ParseMedia(const zoCString& aFilePath);
    zoCString PublishLocked(resource_type aType, const zoCString& aHost, unsigned long aDeviceIP,
                            zoDLNAProtocolInfoList_t* aSinks, const zoCString& aFilePath,
                            const zoCString& aStreamID, const zoCString& anIFOPath, zoPackedData_t* anEntry,
                            zoPackedData_t* aResources, int* aCode, zoMediaInfo* aMediaInfo, long long aTotalSize);
    void SetProtocolInfo(zoMediaInfo* aMediaInfo, const zoCString& aHost, const zoCString& aURI,
                         const zoCString& aMimeType, const zoCString& aProfile);
    void FillInfo(zoMediaInfo* aMediaInfo, unsigned long anEntryID, zoPackedData_t* anEntry);
    bool AddResource(zoMediaInfo* aMediaInfo, const zoCString& aHost, const zoCString& aURI,
                     zoPackedData_t* aResources, bool aIsThumbnail, const zoCString& anIFOURI);
    bool AddAlbumArt(zoMediaInfo* aMediaInfo, const zoCString& aHost, const zoCString& aURI, zoPackedData_t* anEntry);
    uint32_t StreamingSize(const char* aKey, uint32_t aDefault, uint32_t aLow, uint32_t aHigh);
    void WaitForAgents(int aMilliseconds);

    uint16_t mPort;
    zoArray_t* mURITable;
    zoMutex mMutex;
    zoStreamingEngine* mStreamingEngine;
    zoMediaParserManager* mMediaParserManager;
    bool mfOwnsStreamingEngine;
    bool mfOwnsMediaParserManager;
    unsigned mMaxURIs;
    unsigned mURICount;
    zoCString mInstancePrefix;
    unsigned long mNextEntryID;
    bool mfHTTPStalling;
    PushControllerDownloaderManagerStream* mDownloaderMgr;
    zoConfig* mConfig;
    zoArray_t* mCustomStreamProviders;
    UPnPStack* mStack;
    ILibWebServer_ServerToken mServer;
    PushControllerAgentLink* mAgentLink;
    bool mfClampLogged;
};

#endif
