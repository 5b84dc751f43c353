#ifndef ZOMEDIAPARSER_ZOMEDIAPARSERSTREAM_H
#define ZOMEDIAPARSER_ZOMEDIAPARSERSTREAM_H

#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

#include <cstdint>
#include <string>

class zoPathName;

// The bytes a media parser reads: random access, with a budget, so that a
// parser reads headers only however the file lies about its lengths.
class zoMediaParserStream {
public:
    enum {
        kDefaultReadBudget = 256 * 1024 // bytes read per stream, all parsers together
    };

    zoMediaParserStream();
    virtual ~zoMediaParserStream();
    zoMediaParserStream(const zoMediaParserStream&) = delete;
    zoMediaParserStream& operator=(const zoMediaParserStream&) = delete;

    virtual bool IsOpen() const = 0;
    // Length of the content in bytes.
    virtual uint64_t GetSize() const = 0;
    // The file path ("" when the content is not a file).
    virtual zoCString GetPath() const = 0;

    // Reads up to aSize bytes at aOffset: the count read (less at the end), or
    // -1 on error, when not open, or when the read budget is spent.
    int32_t ReadAt(uint64_t aOffset, void* aBuffer, uint32_t aSize);
    // True when exactly aSize bytes at aOffset were read.
    bool ReadFully(uint64_t aOffset, void* aBuffer, uint32_t aSize);
    uint32_t GetBytesRead() const { return mBytesRead; }
    void SetReadBudget(uint32_t aBytes) { mBudget = aBytes; }

protected:
    virtual int32_t DoRead(uint64_t aOffset, void* aBuffer, uint32_t aSize) = 0;

private:
    uint32_t mBudget;
    uint32_t mBytesRead;
};

// A parser stream over a file (opened read-only; regular files only).
class zoFileMediaParserStream : public zoMediaParserStream {
public:
    explicit zoFileMediaParserStream(const zoPathName& aPath);
    explicit zoFileMediaParserStream(const char* aPath);
    ~zoFileMediaParserStream() override;

    bool IsOpen() const override { return mHandle >= 0; }
    uint64_t GetSize() const override { return mSize; }
    zoCString GetPath() const override { return mPath; }

protected:
    int32_t DoRead(uint64_t aOffset, void* aBuffer, uint32_t aSize) override;

private:
    void OpenFile();

    zoCString mPath;
    int mHandle;
    uint64_t mSize;
};

// A parser stream over bytes in memory (copied), named by aPath.
class zoMemoryMediaParserStream : public zoMediaParserStream {
public:
    zoMemoryMediaParserStream(const void* aData, size_t aSize, const char* aPath);
    ~zoMemoryMediaParserStream() override;

    bool IsOpen() const override { return true; }
    uint64_t GetSize() const override { return mData.size(); }
    zoCString GetPath() const override { return mPath; }

protected:
    int32_t DoRead(uint64_t aOffset, void* aBuffer, uint32_t aSize) override;

private:
    std::string mData;
    zoCString mPath;
};

#endif
