/*
 * Checks that the manager finds a seeker by asking for one that accepts the media info, and finds
 * none before registration or after removal. A small seeker turns times into byte positions for a
 * stream of fixed size. The same stream shows the defaults of the base stream class, since it
 * overrides only its type and size.
 */
#include "platform/zo/zoMediaInfo.h"
#include "platform/zoStreaming/zoSeekerManager.h"
#include "platform/zoStreaming/zoStream.h"

#include <gtest/gtest.h>

namespace {

// Constant bit rate: bytes = milliseconds * rate / 1000.
class ConstantRateSeeker : public zoSeeker {
public:
    bool Accepts(zoMediaInfo* aInfo) override
    {
        return aInfo != nullptr && aInfo->GetCString("mt", "").Compare("audio/wav") == 0;
    }
    bool GetBytePosition(zoStream* aStream, uint32_t aMilliseconds, zouint64* aPosition) override
    {
        // Eight bytes per millisecond: 2500 gives 20000, while 6000 gives 48000, past the 40000
        // bytes, and fails. Widening comes before the multiplication, as 32 bits would overflow
        // from 536870912 ms on.
        uint64_t at = (uint64_t)aMilliseconds * 8;
        // A position equal to the size is still accepted, so 5000 ms gives 40000.
        if (at > aStream->GetSize().GetValue())
            return false;
        *aPosition = zouint64((unsigned long long)at);
        return true;
    }
    zouint64 GetFileSize(zoStream* aStream) override { return aStream->GetSize(); }
};

class SizedStream : public zoStream {
public:
    const char* GetType() override { return "test"; }
    zouint64 GetSize() override { return zouint64(40000); }
};

TEST(zoSeekerManagerTest, NoneUnlessRegistered)
{
    zoSeekerManager manager;
    zoMediaInfo wav;
    wav.Set("mt", "audio/wav");
    zoMediaInfo mp3;
    mp3.Set("mt", "audio/mpeg");
    EXPECT_TRUE(manager.GetSeeker(&wav) == nullptr);
    ConstantRateSeeker seeker;
    manager.RegisterSeeker(&seeker);
    // The second registration must add nothing: the single unregister at the end has to leave no
    // seeker behind.
    manager.RegisterSeeker(&seeker); // once
    EXPECT_EQ(&seeker, manager.GetSeeker(&wav));
    EXPECT_TRUE(manager.GetSeeker(&mp3) == nullptr);
    EXPECT_TRUE(manager.GetSeeker(nullptr) == nullptr);

    SizedStream* stream = new SizedStream;
    zouint64 position;
    EXPECT_TRUE(seeker.GetBytePosition(stream, 2500, &position));
    EXPECT_EQ(20000u, position.GetValue());
    EXPECT_FALSE(seeker.GetBytePosition(stream, 6000, &position));
    EXPECT_EQ(40000u, seeker.GetFileSize(stream).GetValue());
    // The base stream offers none of the optional operations.
    unsigned size = 10;
    unsigned char* data = nullptr;
    EXPECT_EQ(kzoStream_NotSupported, stream->GetDataPointer(&data, &size, false));
    // Even an unsupported call sets the size to 0, so the 10 passed in is not mistaken for
    // available bytes.
    EXPECT_EQ(0u, size);
    EXPECT_EQ(kzoStream_NotSupported, stream->SeekTime(1000));
    EXPECT_EQ(kzoStream_NotSupported, stream->Seek(zouint64(1)));
    EXPECT_FALSE(stream->HasCapability(kzoStreamCapability_ByteSeek));
    EXPECT_FALSE(stream->IsLive());
    EXPECT_EQ(0u, stream->GetDuration().GetValue());
    EXPECT_TRUE(stream->GetMediaInfo() == nullptr);
    stream->Release();

    // The manager was given a pointer to a local object, so it is taken out before that object
    // ends.
    manager.UnregisterSeeker(&seeker);
    EXPECT_TRUE(manager.GetSeeker(&wav) == nullptr);
}

} // namespace
