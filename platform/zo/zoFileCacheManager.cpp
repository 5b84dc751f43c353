/*
 * Keeps a cache of files in a per-user private directory and tracks the ones it made in mFiles.
 * New opens the base, owner and cache directories in turn and keeps only a descriptor of the
 * innermost. File creation, removal and listing then go through that descriptor, while the path
 * text serves logging and callers. A file starts as an incomplete record of size 0 in
 * OpenCachedFile, and SetCachedFileState later gives it a size or removes it.
 */
#include "platform/zo/zoFileCacheManager.h"

#include "platform/zo/zoFile.h"
#include "platform/zoLog/zoLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum { kLogModule = 1, kMaxNameLength = 128 };

// Opens (making it when missing) the directory aName below aParent (a
// descriptor, or AT_FDCWD for an absolute aName): mode 0700, no link, owned
// by this user. -1 when refused.
int OpenPrivateDir(int aParent, const char* aName)
{
    // A directory left by an earlier run is accepted here; the checks below decide whether it may
    // be used.
    if (mkdirat(aParent, aName, 0700) != 0 && errno != EEXIST)
        return -1;
    int handle = openat(aParent, aName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        return -1;
    struct stat st;
    // The checks run on the opened descriptor rather than on the name, so what was checked is what
    // gets used even if the name is replaced meanwhile.
    if (fstat(handle, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        close(handle);
        return -1;
    }
    // An existing directory may be open to others: 0755 & 0077 is 0055, so it is tightened to
    // 0700.
    if ((st.st_mode & 0077) != 0 && fchmod(handle, 0700) != 0) {
        close(handle);
        return -1;
    }
    return handle;
}

} // namespace

bool zoFileCacheManager::IsValidName(const char* aName)
{
    if (aName == nullptr)
        return false;
    size_t length = strlen(aName);
    // The name becomes a single path component, so "." and ".." are refused here and '/' fails the
    // character test below.
    if (length == 0 || length > kMaxNameLength || strcmp(aName, ".") == 0 || strcmp(aName, "..") == 0)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char c = aName[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '.' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

zoFileCacheManager* zoFileCacheManager::New(uint64_t aMaxBytes, const zoCString& aBaseDir, const zoCString& aName,
                                            const zoCString& aReserved)
{
    if (!IsValidName(aName.c_str()) || !aReserved.IsEmpty())
        return nullptr;
    zoCString base = aBaseDir;
    if (base.IsEmpty()) {
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        // A relative XDG_RUNTIME_DIR is ignored, since it would depend on the current directory.
        base = runtime != nullptr && runtime[0] == '/' ? runtime : P_tmpdir;
    }
    int baseHandle = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseHandle < 0) {
        zoLog(kzoLog_Error, kLogModule, "zoFileCacheManager: no directory '%s'\n", base.c_str());
        return nullptr;
    }
    zoCString owner = zoCString::FromFormat("ondex-%lu", (unsigned long)geteuid());
    int ownerHandle = OpenPrivateDir(baseHandle, owner.c_str());
    close(baseHandle);
    // Each level is opened relative to its parent's descriptor, which can be closed once the child
    // is open.
    int handle = ownerHandle < 0 ? -1 : OpenPrivateDir(ownerHandle, aName.c_str());
    if (ownerHandle >= 0)
        close(ownerHandle);
    zoCString directory = zoCString::FromFormat("%s/%s/%s", base.c_str(), owner.c_str(), aName.c_str());
    if (handle < 0) {
        zoLog(kzoLog_Error, kLogModule, "zoFileCacheManager: refused directory '%s'\n", directory.c_str());
        return nullptr;
    }
    return new zoFileCacheManager(aMaxBytes, directory, handle);
}

zoFileCacheManager::zoFileCacheManager(uint64_t aMaxBytes, const zoCString& aDirectory, int aDirHandle)
    : mMaxBytes(aMaxBytes), mDirectory(aDirectory), mDirHandle(aDirHandle)
{
}

zoFileCacheManager::~zoFileCacheManager()
{
    close(mDirHandle);
}

uint64_t zoFileCacheManager::GetUsedBytes() const
{
    uint64_t used = 0;
    // Files not yet reported complete count as 0, because their size is recorded only in
    // SetCachedFileState.
    for (const auto& file : mFiles)
        used += file.second.mSize;
    return used;
}

zoFile* zoFileCacheManager::OpenCachedFile(const zoCString& aName, bool* aExisted, uint32_t aAccess)
{
    if (aExisted != nullptr)
        *aExisted = false;
    if (!IsValidName(aName.c_str()) || GetUsedBytes() >= mMaxBytes)
        return nullptr;
    // Any mode other than read or write alone opens for both.
    int flags = aAccess == zoFile::kAccessRead ? O_RDONLY : aAccess == zoFile::kAccessWrite ? O_WRONLY : O_RDWR;
    int handle;
    do
        handle = openat(mDirHandle, aName.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (handle < 0 && errno == EINTR);
    if (handle < 0) {
        // errno must be read before another call can change it.
        if (aExisted != nullptr)
            *aExisted = errno == EEXIST;
        return nullptr;
    }
    mFiles[aName.c_str()] = Record{0, false};
    zoFile* file = new zoFile();
    // From here the zoFile owns the descriptor and closes it.
    file->Adopt(handle);
    return file;
}

bool zoFileCacheManager::SetCachedFileState(const zoCString& aName, zoFile* aFile, bool aComplete)
{
    auto found = mFiles.find(aName.c_str());
    if (found == mFiles.end())
        return false;
    if (!aComplete) {
        // The caller may still have the file open: POSIX drops the name now and the data at the
        // last close.
        unlinkat(mDirHandle, aName.c_str(), 0);
        mFiles.erase(found);
        return true;
    }
    struct stat st;
    int64_t length = aFile != nullptr ? aFile->Length() : -1;
    // Without a usable zoFile the size is looked up by name; if that fails too, 0 is recorded.
    if (length < 0 && fstatat(mDirHandle, aName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        length = st.st_size;
    found->second.mSize = length > 0 ? (uint64_t)length : 0;
    found->second.mComplete = true;
    return true;
}

zoCString zoFileCacheManager::GetFullPath(const zoCString& aName) const
{
    if (!IsValidName(aName.c_str()))
        return zoCString();
    return zoCString::FromFormat("%s/%s", mDirectory.c_str(), aName.c_str());
}

bool zoFileCacheManager::RemoveTempFile(const zoCString& aName)
{
    auto found = mFiles.find(aName.c_str());
    if (found == mFiles.end())
        return false;
    unlinkat(mDirHandle, aName.c_str(), 0);
    mFiles.erase(found);
    return true;
}

void zoFileCacheManager::Empty(bool aCompleteKept)
{
    // A second descriptor is needed because closedir closes the one it was given, and mDirHandle
    // must stay open.
    int handle = openat(mDirHandle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = handle < 0 ? nullptr : fdopendir(handle);
    if (dir == nullptr) {
        if (handle >= 0)
            close(handle);
        return;
    }
    while (struct dirent* entry = readdir(dir)) {
        auto found = mFiles.find(entry->d_name);
        if (aCompleteKept && found != mFiles.end() && found->second.mComplete)
            continue;
        struct stat st;
        // This skips ".", "..", sub-directories and links. Regular files without a record, such as
        // those of an earlier run, are removed.
        if (fstatat(mDirHandle, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        unlinkat(mDirHandle, entry->d_name, 0);
        if (found != mFiles.end())
            mFiles.erase(found);
    }
    closedir(dir);
    // Drops records whose files were no longer in the directory.
    if (!aCompleteKept)
        mFiles.clear();
}
