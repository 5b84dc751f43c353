#ifndef ZO_ZOFILECACHEMANAGER_H
#define ZO_ZOFILECACHEMANAGER_H

#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

#include <cstdint>
#include <map>
#include <string>

class zoFile;

// Temporary files of one owner in a private directory, up to a byte limit.
// The directory is "ondex-<uid>/<name>" below the base directory, each level
// made with mode 0700 and refused when it is a symbolic link, no directory
// or another user's. Files are made by name, sized when they are handed
// back, and removed by name. Not thread-safe: one thread uses a cache.
class zoFileCacheManager {
public:
    // aBaseDir "": $XDG_RUNTIME_DIR, or the C library's P_tmpdir without it.
    // aReserved must be "" (kept for callers that pass it). Null when the
    // name is unusable or the directory cannot be made safely.
    static zoFileCacheManager* New(uint64_t aMaxBytes, const zoCString& aBaseDir, const zoCString& aName,
                                   const zoCString& aReserved);
    ~zoFileCacheManager();
    zoFileCacheManager(const zoFileCacheManager&) = delete;
    zoFileCacheManager& operator=(const zoFileCacheManager&) = delete;

    // A new file of that name (O_EXCL, O_NOFOLLOW, mode 0600), opened with
    // aAccess (zoFile modes); the caller deletes it. Null for a name that
    // exists, a name outside [A-Za-z0-9_.-]{1,128} (or "." or ".."), or a
    // cache whose files already reach its limit. *aExisted (may be null) is
    // true when the name was taken.
    zoFile* OpenCachedFile(const zoCString& aName, bool* aExisted, uint32_t aAccess);
    // Records the size of a file this cache made; an incomplete file is
    // removed. False for a name the cache does not hold.
    bool SetCachedFileState(const zoCString& aName, zoFile* aFile, bool aComplete);
    // The full path of a name in the cache (whether or not it exists); ""
    // for an unusable name.
    zoCString GetFullPath(const zoCString& aName) const;
    // Removes a file the cache holds; false (nothing removed) for any other
    // name.
    bool RemoveTempFile(const zoCString& aName);
    // Removes the regular files directly in the directory (aCompleteKept:
    // except those held as complete); never follows a link nor goes into a
    // sub-directory.
    void Empty(bool aCompleteKept);

    bool Holds(const zoCString& aName) const { return mFiles.count(aName.c_str()) != 0; }
    unsigned GetFileCount() const { return (unsigned)mFiles.size(); }
    uint64_t GetUsedBytes() const;
    uint64_t GetMaxBytes() const { return mMaxBytes; }
    const zoCString& GetDirectory() const { return mDirectory; }

    static bool IsValidName(const char* aName);

private:
    zoFileCacheManager(uint64_t aMaxBytes, const zoCString& aDirectory, int aDirHandle);

    struct Record {
        uint64_t mSize;
        bool mComplete;
    };
    uint64_t mMaxBytes;
    zoCString mDirectory;
    int mDirHandle;
    std::map<std::string, Record> mFiles;
};

#endif
