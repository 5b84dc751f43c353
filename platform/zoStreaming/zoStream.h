#ifndef ZOSTREAMING_ZOSTREAM_H
#define ZOSTREAMING_ZOSTREAM_H

#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"
#include "zo/zo/uint64.h"

#include <cstdint>
#include <mutex>

class zoMediaInfo;

// Results of Seek, SeekTime, GetDataPointer and Read.
enum {
    kzoStream_Data = 0,   // bytes delivered (or the seek is done)
    kzoStream_End = 1,    // end of the stream
    kzoStream_NotYet = 2, // nothing yet; the threshold callback comes when there is
    // Error statuses (also transfer end statuses of an agent, zoStreamingAgent.h).
    kzoStream_ReadError = 11,           // the file could not be read or is shorter than at Open
    kzoStream_DownloadInterrupted = 12, // a file still downloading will not grow any more
    kzoStream_SeekError = 13,           // outside the stream, or the stream cannot seek
    kzoStream_NotOpen = 14,             // Open was not called or failed
    kzoStream_Aborted = 15,             // Abort was called
    kzoStream_NotSupported = 16         // the operation is not offered (see HasCapability)
};

// Capabilities (HasCapability).
enum {
    kzoStreamCapability_ByteSeek = 1,        // Seek works
    kzoStreamCapability_DataPointer = 3,     // GetDataPointer/ReleaseDataPointer instead of Read
    kzoStreamCapability_NativeTimeSeek = 4,  // SeekTime works
    kzoStreamCapability_ByteSeekAllowed = 5, // the DLNA information allows byte seek
    kzoStreamCapability_TimeSeekAllowed = 6, // the DLNA information allows time seek
    kzoStreamCapability_Stalling = 7,        // the DLNA information allows HTTP stalling
    kzoStreamCapability_FileDescriptor = 8,  // GetFileDescriptor names a file and position
    kzoStreamCapability_ExactSize = 9        // GetSize is final: the stream delivers exactly that many bytes
};

// Called when a stream that answered kzoStream_NotYet has data (any thread).
typedef void (*zoStreamThresholdCallback)(void* aUser);

// A source of bytes for a streaming agent. Operations are called by one
// thread at a time, except the threshold callback's registration and
// DataAvailable-style signals of subclasses.
// The virtual operations are defined here, inline, so that code built with
// RTTI (hosts, tests) can derive from a library built without it.
class ONDEX_API zoStream {
public:
    zoStream();
    zoStream(const zoStream&) = delete;
    zoStream& operator=(const zoStream&) = delete;

    // Ends the stream's life (once, when its user is done): deletes it.
    virtual void Release() { delete this; }

    // The DLNA protocol-information text ("protocol:network:mime:info").
    virtual void SetDLNAProtocolInfo(const char* aProtocolInfo)
    {
        mProtocolInfo = aProtocolInfo != nullptr ? aProtocolInfo : "";
    }
    virtual const char* GetDLNAProtocolInfo() { return mProtocolInfo.c_str(); }
    // "file", "progressive", "httpredirect", ...
    virtual const char* GetType() = 0;

    virtual bool Open() { return true; }
    // Bytes of the whole stream (0 when unknown).
    virtual zouint64 GetSize() { return zouint64(); }
    // The MIME type, possibly with parameters.
    virtual const char* GetMimeType() { return ""; }
    // Media information ("fs" size, "du" duration in seconds, ...), owned by the
    // stream; null when there is none.
    virtual zoMediaInfo* GetMediaInfo() { return nullptr; }
    // Seconds, 0 when unknown: "du" of the media information.
    virtual zouint64 GetDuration() { return DurationOf(GetMediaInfo()); }
    virtual bool HasCapability(int) { return false; }
    virtual bool IsLive() { return false; }
    // The transfer failed: later reads answer kzoStream_Aborted.
    virtual void Abort() {}

    // One callback at a time; a new one replaces the old.
    virtual void SetThresholdCallback(zoStreamThresholdCallback aCallback, void* aUser)
    {
        std::lock_guard<std::recursive_mutex> guard(mCallbackMutex);
        mCallback = aCallback;
        mCallbackUser = aUser;
    }
    // Withdraws aCallback when it is the registered one. When this returns, the
    // callback is not running and will not be called again.
    virtual void RemoveThresholdCallback(zoStreamThresholdCallback aCallback)
    {
        std::lock_guard<std::recursive_mutex> guard(mCallbackMutex);
        if (mCallback == aCallback) {
            mCallback = nullptr;
            mCallbackUser = nullptr;
        }
    }

    // Moves to the byte aPosition; kzoStream_Data when done.
    virtual int Seek(const zouint64&) { return kzoStream_NotSupported; }
    // Moves to aMilliseconds of play time (capability 4).
    virtual int SeekTime(uint32_t) { return kzoStream_NotSupported; }
    // Capability 3: the stream's own bytes, at most *aSize (in/out), given back
    // with ReleaseDataPointer. aWait asks the stream to wait for data.
    virtual int GetDataPointer(unsigned char**, unsigned* aSize, bool)
    {
        if (aSize != nullptr)
            *aSize = 0;
        return kzoStream_NotSupported;
    }
    virtual void ReleaseDataPointer(unsigned char*, unsigned) {}
    // Copies at most *aSize bytes into aBuffer; *aSize becomes the count. aWait
    // asks the stream to wait for data; the streams here never wait and answer
    // kzoStream_NotYet instead.
    virtual int Read(unsigned char*, unsigned* aSize, bool)
    {
        if (aSize != nullptr)
            *aSize = 0;
        return kzoStream_NotSupported;
    }

    // Capability 8: the open file descriptor and the stream's position, so that
    // a range can be sent straight from the file. The descriptor stays the
    // stream's; a user that sends n bytes from it moves on with
    // Seek(position + n).
    virtual bool GetFileDescriptor(int*, zouint64*) { return false; }

    // More of a file still being downloaded has arrived (any thread, possibly
    // under its download manager's lock): streams that wait for it call their
    // threshold callback. The base does nothing.
    virtual void DataAvailable() {}

protected:
    virtual ~zoStream() {}
    // Calls the registered threshold callback, if any.
    void SignalThreshold();
    // Seconds of "du" in the media information; 0 for none.
    static zouint64 DurationOf(zoMediaInfo* anInfo);

private:
    zoCString mProtocolInfo;
    std::recursive_mutex mCallbackMutex;
    zoStreamThresholdCallback mCallback;
    void* mCallbackUser;
};

#endif
