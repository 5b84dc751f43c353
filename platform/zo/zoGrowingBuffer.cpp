/*
 * Collects bytes in one zoMalloc block that Append enlarges and TakeOwnership hands over, after
 * which the object is empty and can be filled again.
 */
#include "platform/zo/zoGrowingBuffer.h"

#include "platform/zoLog/zoMemory.h"

#include <cstring>

namespace {
const uint32_t kMaxSize = 0x80000000u;
}

zoGrowingBuffer::zoGrowingBuffer(uint32_t anInitialSize) : mBuffer(nullptr), mLength(0), mCapacity(0)
{
    if (anInitialSize > kMaxSize)
        anInitialSize = kMaxSize;
    if (anInitialSize != 0) {
        mBuffer = static_cast<char*>(zoMalloc(anInitialSize));
        mCapacity = anInitialSize;
    }
}

zoGrowingBuffer::~zoGrowingBuffer()
{
    zoFree(mBuffer);
}

bool zoGrowingBuffer::Append(const char* aBytes, uint32_t aLength)
{
    if (aBytes == nullptr || aLength == 0)
        return true;
    // Subtracting avoids the 32-bit wrap that mLength + aLength could suffer; mLength never
    // exceeds kMaxSize.
    if (aLength > kMaxSize - mLength)
        return false;
    uint32_t needed = mLength + aLength;
    if (needed > mCapacity) {
        uint32_t capacity = mCapacity != 0 ? mCapacity : 64;
        // From no storage, 200 bytes take the capacity 64, 128, 256. Above half the limit it goes
        // straight to kMaxSize, so doubling cannot wrap to 0.
        while (capacity < needed)
            capacity = capacity <= kMaxSize / 2 ? capacity * 2 : kMaxSize;
        mBuffer = static_cast<char*>(zoRealloc(mBuffer, capacity));
        mCapacity = capacity;
    }
    memmove(mBuffer + mLength, aBytes, aLength);
    mLength = needed;
    return true;
}

char* zoGrowingBuffer::TakeOwnership(bool aTrim, uint32_t* aLength)
{
    // Without storage a one-byte block is made, so the caller still has something to free.
    char* block = mBuffer != nullptr ? mBuffer : static_cast<char*>(zoMalloc(1));
    if (aTrim && mBuffer != nullptr && mLength < mCapacity)
        block = static_cast<char*>(zoRealloc(block, mLength));
    if (aLength != nullptr)
        *aLength = mLength;
    mBuffer = nullptr;
    mLength = 0;
    mCapacity = 0;
    return block;
}
