#ifndef ZOLTSTREAMING_ILIBWEBSERVERSTREAMINGAGENT_H
#define ZOLTSTREAMING_ILIBWEBSERVERSTREAMINGAGENT_H

#include "platform/ILib/ILibWebServer.h"
#include "platform/zo/zoMutex.h"
#include "platform/zoStreaming/zoStream.h"
#include "platform/zoStreaming/zoStreamingAgent.h"
#include "zoltStreaming/ILibWebServerStreamingHelper.h"

class zoMediaInfo;

// Transfer states of a streaming agent.
enum {
    kILibStreamingAgent_Setup = 0,   // waiting for the stream's first data
    kILibStreamingAgent_CanSend = 1, // the next chunk may go
    kILibStreamingAgent_Queued = 2,  // waiting for the session's send-OK
    kILibStreamingAgent_Done = 3,
    kILibStreamingAgent_Waiting = 4, // waiting for data or the pacing allowance
    kILibStreamingAgent_Error = 5    // send error; waiting for the session to go
};

// How a transfer ends on the wire.
enum {
    kILibStreamingDone_Normal = 0,
    kILibStreamingDone_Error = 1,
    kILibStreamingDone_NotFound = 2,
    kILibStreamingDone_PeerGone = 3,
    kILibStreamingDone_BadRequest = 4,
    kILibStreamingDone_Stalled = 5
};

// DLNA sender pacing: the body goes out at the file's size over its duration.
class ILIbWebServerSenderPacedInfo {
public:
    ILIbWebServerSenderPacedInfo();
    void SetInfo(zoMediaInfo* aMediaInfo);
    unsigned GetSendSize(unsigned aMax);
    int GetDelay();
    void AddSentSize(unsigned aSize) { mSentSize = zouint64((unsigned long long)(mSentSize.GetValue() + aSize)); }
    zouint64 GetRate() const { return mRate; }

    zouint64 mFileSize;
    uint32_t mDuration;
    zouint64 mRate;
    zotimeval mPaceStart;
    zouint64 mSentSize;
};

// Answers one GET or HEAD request of a web-server session from a stream,
// driven by a streaming engine.
class ILibWebServerStreamingAgent : public zoStreamingAgent {
public:
    ILibWebServerStreamingAgent(ILibWebServer_Session* aSession, packetheader* aRequest, zoStream* aStream,
                                char* aBuffer, unsigned aBufferSize);
    ~ILibWebServerStreamingAgent() override;

    int PreProcess() override;
    void Process() override;
    virtual void HandleTransferError(int aDoneMode);
    virtual zoHTTPRequester* CreateHTTPRangeRequester();
    virtual void SetTransferState(int aState);
    virtual void SetupTransfer();
    virtual void StartTransfer();
    virtual int GetData(unsigned char** aData, unsigned* aSize, bool* aAllocated, bool aFlag);
    virtual void ReleaseData(unsigned char* aData, unsigned aSize);
    virtual void Send();
    virtual void ValidateTimeSeekRequest();
    virtual bool GetStatusAndHeaders(packetheader* aResponse, int* aQos);
    virtual bool HandleRangeType(zoRangeRequestType aType, zoHTTPRangeRequester* aRangeRequester,
                                 zoHTTPTimeRequester* aTimeRequester, packetheader* aResponse);

    void SetPreferredReadSize(unsigned aSize);
    void SetSendBufferSize(unsigned aSize);
    void SetDefaultHeaders(packetheader* aHeaders);
    void SetAllowCaching(bool aAllow);
    // Idle bound given to the session of a stream that tolerates stalling
    // (seconds; 0 keeps the server's own bound).
    void SetStallingLimit(uint32_t aSeconds);
    // The seeker manager for time seeks resolved to bytes (not owned).
    void SetSeekerManager(zoSeekerManager* aManager);
    zoCString GetMimeType();
    int GetRequestMethod();
    void Disconnect(int aDoneMode, zoStreamingStatus aStatus);
    void SignalCanSend();
    void SignalDisconnect();
    int GetTransferState();
    ILibWebServerStreamingHelper& GetHelper() { return mHelper; }

    static void sThresholdCallBack(void* aAgent);

private:
    static void sSendOK(ILibWebServer_Session* aSession, void* aUser);
    static void sDisconnect(ILibWebServer_Session* aSession, void* aUser);
    bool IsMultipart();
    bool SessionGone();
    bool SendFramingIfDue(bool* aSent);
    bool UseSendFile();
    int SeekCurrentRange();
    void HandleSendResult(int aResult, bool aDone);

    ILibWebServerStreamingHelper mHelper;
    ILibWebServer_Session* mSession;
    packetheader* mRequestHeader;
    zoHTTPRequester* mRangeRequester;
    zoStream* mStream;
    int mTransferState;
    zoMutex mMutex;
    packetheader* mDefaultHeaders;
    char* mBuffer;
    unsigned mBufferSize;
    unsigned mPreferredReadSize;
    unsigned mSendBufferSize;
    ILIbWebServerSenderPacedInfo mSenderPacedInfo;
    uint32_t mStallingLimit;
    bool mfSessionHeld;
    long mPartsTotal;
    long mPartsOpened;
    bool mfTrailerSent;
};

#endif
