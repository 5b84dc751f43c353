// A memory stream for the streaming agent tests: switchable capabilities,
// data-pointer mode, a few "not yet" answers at first, an error at an offset,
// and a file descriptor for the sendfile road.
#ifndef TESTS_ZOLTSTREAMING_STREAMINGTESTSTREAM_H
#define TESTS_ZOLTSTREAMING_STREAMINGTESTSTREAM_H

#include "platform/zo/zoMediaInfo.h"
#include "platform/zoStreaming/zoStream.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unistd.h>

// Serves a string as a stream, with public fields through which a test sets the behaviour
// beforehand and reads afterwards what was called. Read and GetDataPointer both get their size and
// status from Take; Read moves the position itself, while a lent pointer moves it only on
// ReleaseDataPointer. The object is counted and its destructor is protected, so it must live on
// the heap and end through Release.
class StreamingTestStream : public zoStream {
public:
    explicit StreamingTestStream(std::string aData, const char* aMime = "audio/mpeg")
        : mData(std::move(aData)), mMime(aMime)
    {
        mCaps = {kzoStreamCapability_ByteSeek, kzoStreamCapability_ByteSeekAllowed};
    }
    const char* GetType() override { return "test"; }
    bool Open() override { return mOpenOK; }
    zouint64 GetSize() override { return zouint64((unsigned long long)mData.size()); }
    const char* GetMimeType() override { return mMime.c_str(); }
    zoMediaInfo* GetMediaInfo() override { return &mInfo; }
    zouint64 GetDuration() override { return zouint64((unsigned long long)mDuration); }
    bool HasCapability(int aCap) override { return mCaps.count(aCap) != 0; }
    bool IsLive() override { return mLive; }
    void Abort() override { mAborted = true; }
    int Seek(const zouint64& aPos) override
    {
        // A position equal to the size is accepted and the next read then ends at once. A refused
        // seek changes neither the position nor the seek count.
        if (aPos.GetValue() > mData.size())
            return kzoStream_SeekError;
        mPos = aPos.GetValue();
        ++mSeeks;
        return kzoStream_Data;
    }
    int SeekTime(uint32_t aMs) override
    {
        // Only recorded: the byte position stays where it is. UINT32_MAX in the field means no
        // call was made.
        mSeekTimeMs = aMs;
        return kzoStream_Data;
    }
    int GetDataPointer(unsigned char** aData, unsigned* aSize, bool) override
    {
        int s = Take(aSize);
        *aData = (unsigned char*)&mData[mPos];
        // Only data and end count as lent; after "not yet" or an error there is nothing to
        // release.
        if (s == kzoStream_Data || s == kzoStream_End)
            mLent = *aSize;
        return s;
    }
    void ReleaseDataPointer(unsigned char*, unsigned aSize) override
    {
        mPos += aSize;
        mLent = 0;
    }
    int Read(unsigned char* aBuffer, unsigned* aSize, bool) override
    {
        int s = Take(aSize);
        if (*aSize > 0) {
            memcpy(aBuffer, &mData[mPos], *aSize);
            mPos += *aSize;
        }
        // The end status can come together with the last bytes, so a caller must use the size
        // before it stops.
        return s;
    }
    bool GetFileDescriptor(int* aFd, zouint64* aPos) override
    {
        if (mFd < 0) {
            char name[] = "/tmp/ondex-streamXXXXXX";
            mFd = mkstemp(name);
            // The name goes at once, but the file lives until the descriptor is closed, so nothing
            // is left behind in /tmp.
            unlink(name);
            if (mFd < 0 || write(mFd, mData.data(), mData.size()) != (ssize_t)mData.size())
                return false;
        }
        *aFd = mFd;
        *aPos = zouint64((unsigned long long)mPos);
        return true;
    }
    void Retain() { ++mRefs; }
    void Release() override
    {
        if (--mRefs == 0)
            zoStream::Release();
    }
    void Drop() { Release(); }
    // The hold is lifted before the signal, so a reader woken by it finds data.
    void Ready() { mNotYet = 0; SignalThreshold(); }

    std::string mData;
    std::string mMime;
    std::set<int> mCaps;
    zoMediaInfo mInfo;
    uint64_t mDuration = 0;
    bool mLive = false;
    bool mOpenOK = true;
    // Above zero, reads answer "not yet" until Ready clears it; Take does not count it down.
    std::atomic<int> mNotYet{0};
    long long mErrorAt = -1;
    std::atomic<bool> mAborted{false};
    std::atomic<int> mSeeks{0};
    std::atomic<uint32_t> mSeekTimeMs{UINT32_MAX};
    size_t mPos = 0;
    unsigned mLent = 0;
    int mFd = -1;
    std::atomic<int> mRefs{1};

protected:
    ~StreamingTestStream() override
    {
        if (mFd >= 0)
            close(mFd);
    }

private:
    int Take(unsigned* aSize)
    {
        if (mNotYet > 0) {
            *aSize = 0;
            return kzoStream_NotYet;
        }
        if (mErrorAt >= 0 && mPos >= (size_t)mErrorAt) {
            *aSize = 0;
            return kzoStream_ReadError;
        }
        size_t left = mData.size() - mPos;
        // Cuts the read short of the error: with mErrorAt 40 and the position at 30, a read of 32
        // gives 10 bytes, and the next one fails. The check above keeps this subtraction from
        // wrapping.
        if (mErrorAt >= 0 && (size_t)mErrorAt - mPos < left)
            left = (size_t)mErrorAt - mPos;
        if (*aSize > left)
            *aSize = (unsigned)left;
        // A live stream never reports its end; past the last byte it answers data with size 0.
        return mPos + *aSize >= mData.size() && !mLive ? kzoStream_End : kzoStream_Data;
    }
};

#endif
