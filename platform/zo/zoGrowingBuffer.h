#ifndef ZO_ZOGROWINGBUFFER_H
#define ZO_ZOGROWINGBUFFER_H

#include <cstdint>

// A byte buffer that grows as bytes are appended (the capacity doubles).
class zoGrowingBuffer {
public:
    explicit zoGrowingBuffer(uint32_t anInitialSize = 0);
    ~zoGrowingBuffer();

    // Appends aLength bytes (none for null); false, with nothing appended,
    // when the buffer would pass 2 GiB.
    bool Append(const char* aBytes, uint32_t aLength);
    // Number of bytes in use.
    uint32_t length() const { return mLength; }
    uint32_t GetCapacity() const { return mCapacity; }
    // The bytes in use (null while the buffer has no storage).
    const char* GetBuffer() const { return mBuffer; }
    char* GetBuffer() { return mBuffer; }
    // Drops the bytes, keeping the storage.
    void Clear() { mLength = 0; }

    // Hands the storage (a zoMalloc block; free it with zoFree) to the
    // caller and leaves the buffer empty. aTrim cuts the block to the bytes
    // in use; aLength, when given, receives their number. An empty buffer
    // still answers a block.
    char* TakeOwnership(bool aTrim, uint32_t* aLength);

    zoGrowingBuffer(const zoGrowingBuffer&) = delete;
    zoGrowingBuffer& operator=(const zoGrowingBuffer&) = delete;

private:
    char* mBuffer;
    uint32_t mLength;
    uint32_t mCapacity;
};

#endif
