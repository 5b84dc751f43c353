#ifndef UPNP_CONTROLPOINT_MEDIASERVER_UPLOADCONTROLLERITEM_H
#define UPNP_CONTROLPOINT_MEDIASERVER_UPLOADCONTROLLERITEM_H

#include <cstdint>
#include <vector>

#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "platform/zo/zoCString.h"
#include "platform/zo/zoError.h"
#include "platform/zo/zoMutex.h"
#include "platform/zo/zoPathName.h"
#include "platform/zo/zoRefCounted.h"
#include "platform/zo/zoTime.h"
#include "platform/zoLog/zoExport.h"
#include "zo/zo/Ref.h"

class UPnPStack;
class UPnPCommand;
class UPnPContentServer;
class CmdUploadControllerCreate1Item;
class CmdPostURL;
class CmdBrowse2;
class CDSEntryInfo;
class CDSResourceInfo;
class zoFileGetStream;
struct PostURLCallbackReason;

// One upload of one local file to one media server: the server creates an
// item object (CreateObject through the upload module), then the file goes
// by HTTP POST to the object's import URI. The host may pause, abort and,
// where the server allows it, resume from the byte count the server holds.
//
// Made by UPnPUploadControllerModule::CreateChildItem; the host keeps a
// zoRef to it and calls the operations below on its own thread. Every change
// of state reaches the host as a CmdUploadControllerItemState. The POST's
// data is read on the event-loop thread; a lock keeps the two apart.
//
// Lock order: the command-list lock, then the item's lock. The item never
// takes the command-list lock while it holds its own: commands (state
// notices included) are queued under the lock and handed to the stack after
// it is given back. The creation command, the POST and the resume query each
// hold a counted reference to the item until the stack deletes them, so a
// host may drop its reference at any time.
class ONDEX_API UPnPUploadControllerItem : public zoRefCounted, public UPnPCommandCompletedActionHandler {
public:
    enum {
        kState_Ready = 0,
        kState_Creating = 1,
        kState_Created = 2,
        kState_Uploading = 3,
        kState_Pausing = 4,
        kState_Resuming = 5,
        kState_Aborting = 6,
        kState_Paused = 7,
        kState_Error = 8,
        kState_Aborted = 9,
        kState_Uploaded = 10,
        kState_Failed = 11
    };
    // Cancel requests read by the data callback.
    enum { kCancel_None = 0, kCancel_Pause = 1, kCancel_Abort = 2 };
    // Longest Retry-After honoured, in seconds (one day).
    enum { kMaxRetryAfterSeconds = 86400 };

    UPnPUploadControllerItem(UPnPContentServer* aServer, const zoPathName& aFile, const zoCString& aContainerID,
                             const zoCString& aTitle, unsigned long aNumber, const zoCString& anObjectClass,
                             const zoCString& aProtocolInfo, const zoCString& aCreateClassList, long long aSize,
                             unsigned long aSendBufferSize);
    ~UPnPUploadControllerItem() override;

    // True when the request was taken or is already in effect.
    // Start: Ready creates the object; Paused, Error or Aborted send the
    // whole file again to the object already created.
    bool Start();
    bool Pause();
    // Ready, Created, Paused and Aborted end Aborted at once (an object
    // already created stays on the server); Uploading cancels the POST.
    bool Abort();
    // Paused or Aborted: asks the server's byte count, then posts the rest.
    // False within a Retry-After time (see GetResumeDelay) and when the
    // server does not support resume (the item then ends Aborted with -18).
    bool Resume();

    int GetState();
    const char* GetStateStr();
    static const char* GetStateText(int aState);
    int64_t GetUploadedSize();
    int64_t GetSizeToUpload();
    // Uploaded share in whole percent; -1 without a size or past it.
    int GetPercentage();
    // Seconds to wait before Resume may start: -1 unless Paused or Aborted
    // with resume support; 0 when a resume may start now.
    int32_t GetResumeDelay();
    zoError GetLastError();
    zoCString GetObjectID();
    zoCString GetImportURI();
    zoPathName GetFile();
    bool IsResumeSupported();

    // The creation request as the module sends it.
    void GetCreateRequest(zoCString& aContainerID, zoCString& aTitle, unsigned long& aNumber,
                          zoCString& anObjectClass, zoCString& aProtocolInfo, zoCString& aCreateClassList,
                          long long& aSize);

    // Host's thread: the completion of the item's creation command, POST or
    // resume query (consumed), any other command passed.
    int HandleCompletedUPnPCommand(UPnPCommand* aCommand, UPnPCommandCompletedAction* anAction) override;

    // Event-loop thread: the POST's data callback (under the item's lock).
    int PostURLCallback(PostURLCallbackReason* aReason, void* aBuffer, uint32_t* aSize, int64_t aPosition);
    static int sPostURLCallback(PostURLCallbackReason* aReason, void* aBuffer, uint32_t* aSize, void* aUser,
                                int64_t aPosition);

private:
    // What is handed to the stack once the lock is given back.
    enum { kDeferred_Notice, kDeferred_Create, kDeferred_Post, kDeferred_Query };
    struct Deferred {
        int mKind;
        UPnPContentServer* mServer;
        // The POST's target and settings, or the queried object's ID.
        zoCString mText;
        zoCString mMimeType;
        zoCString mDLNAInfo;
        int64_t mStartOffset;
        int64_t mTotalSize;
        bool mfResume;
    };

    // Steps, called with the lock held. The server is looked up before the
    // lock is taken (the stack's device list is under the command-list lock).
    bool CreateItem(UPnPContentServer* aServer);
    void SetCreate1ItemResult(CmdUploadControllerCreate1Item* aCommand, UPnPContentServer* aServer);
    bool StartUpload(long long aPosition);
    bool PauseUpload();
    bool AbortUpload();
    bool ResumeUpload(UPnPContentServer* aServer);
    bool ResumeNeedDelay(zotimeval* aRemaining);
    void ChangeState(int aState);
    void SetError(int aCode);
    // Without the lock: the server of the item's UDN, none when it is gone
    // or being removed.
    UPnPContentServer* FindServer();
    void DeleteStream();
    // Gives the lock back, then hands the queued commands to the stack.
    void UnlockAndFlush();
    void Flush(const std::vector<Deferred>& aList);

    int32_t mState;
    zoCString mUDN;
    zoCString mObjectID;
    zoCString mImportURI;
    zoCString mMimeType;
    zoCString mResourceProtocolInfo;
    CDSResourceInfo* mResourceInfo;
    CDSEntryInfo* mEntryInfo;
    zoPathName mFile;
    bool mfResumeSupported;
    int64_t mStartPosition;
    int64_t mUploadedSize;
    int64_t mSizeToUpload;
    zoError mError;
    CmdPostURL* mCommand;
    CmdBrowse2* mGetInfoCommand;
    zoFileGetStream* mStream;
    UPnPStack* mStack;
    zoMutex mLock;
    int32_t mCancelRequest;
    zotimeval mResumeNotBefore;
    bool mfRetryAfterPending;
    uint32_t mSendBufferSize;
    zoCString mCreateClassList;
    zoCString mClass;
    zoCString mContainerID;
    zoCString mTitle;
    zoCString mProtocolInfo;
    uint32_t mNumber;
    std::vector<Deferred> mDeferred;
};

#endif
