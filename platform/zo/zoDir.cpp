/*
 * Lists, creates and removes directories through the POSIX calls. A listing is taken in one go:
 * GetFirst reads, filters and sorts the whole directory into mListing, and GetNext only steps
 * through that snapshot, so later changes on disk don't show. The zoPathName forms run the same
 * steps and then use the stored kind of the entry just answered. Each GetFirst drops the previous
 * listing, and with it the texts handed out from it.
 */
#include "platform/zo/zoDir.h"

#include "platform/zo/zoPathName.h"
#include "platform/zoLog/zoMemory.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// mPaths and mIsDir run in parallel, one element per entry. mNext is the entry to answer next, so
// the one last answered is at mNext - 1.
struct zoDirListing {
    std::vector<std::string> mPaths;
    std::vector<bool> mIsDir;
    size_t mNext = 0;
};

namespace {

// An empty directory gives the bare name, which is relative to the current directory; "/" doesn't
// get a second slash.
std::string Join(const char* aDir, const char* aName)
{
    std::string path(aDir);
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + aName;
}

} // namespace

// A null path is kept as the empty text, which GetFirst lists as the current directory.
zoDir::zoDir(const char* aPath) : mPath(zoStrdup(aPath != nullptr ? aPath : "")), mListing(nullptr) {}

zoDir::~zoDir()
{
    delete mListing;
    zoFree(mPath);
}

const char* zoDir::GetFirst(const char* aFilter, uint32_t aFlags)
{
    // Cleared before opendir, so that after a failure GetNext finds no listing and answers null.
    delete mListing;
    mListing = nullptr;
    DIR* dir = opendir(mPath[0] != '\0' ? mPath : ".");
    if (dir == nullptr)
        return nullptr;
    mListing = new zoDirListing;
    std::vector<std::pair<std::string, bool>> entries;
    while (dirent* entry = readdir(dir)) {
        std::string name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (aFilter != nullptr && aFilter[0] != '\0' && fnmatch(aFilter, entry->d_name, 0) != 0)
            continue;
        struct stat info;
        // stat follows symbolic links: a link to a directory counts as a directory, and a dangling
        // link is left out.
        if (stat(Join(mPath, entry->d_name).c_str(), &info) != 0)
            continue;
        bool isDir = S_ISDIR(info.st_mode);
        if ((S_ISREG(info.st_mode) && (aFlags & kListFiles) != 0) || (isDir && (aFlags & kListDirs) != 0))
            entries.emplace_back(name, isDir);
    }
    closedir(dir);
    // Names are unique in a directory, so the pairs sort by name alone, byte by byte: "B" comes
    // before "a".
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
        mListing->mPaths.push_back(Join(mPath, entry.first.c_str()));
        mListing->mIsDir.push_back(entry.second);
    }
    return GetNext();
}

const char* zoDir::GetNext()
{
    if (mListing == nullptr || mListing->mNext >= mListing->mPaths.size())
        return nullptr;
    return mListing->mPaths[mListing->mNext++].c_str();
}

namespace {

// Leaves aPath untouched when there is no entry.
bool Fill(zoPathName& aPath, const char* aEntry, bool aIsDir)
{
    if (aEntry == nullptr)
        return false;
    return aIsDir ? aPath.MakeDirPath(aEntry) : aPath.MakeFilePath(aEntry);
}

} // namespace

bool zoDir::GetFirst(zoPathName& aPath, const char* aFilter, uint32_t aFlags)
{
    const char* entry = GetFirst(aFilter, aFlags);
    // A non-null entry means mNext was just advanced, so mNext - 1 is a valid index.
    return Fill(aPath, entry, entry != nullptr && mListing->mIsDir[mListing->mNext - 1]);
}

bool zoDir::GetNext(zoPathName& aPath)
{
    const char* entry = GetNext();
    return Fill(aPath, entry, entry != nullptr && mListing->mIsDir[mListing->mNext - 1]);
}

bool zoDir::Exists(const char* aPath)
{
    struct stat info;
    return aPath != nullptr && stat(aPath, &info) == 0 && S_ISDIR(info.st_mode);
}

bool zoDir::Create(const char* aPath, uint32_t aMode, bool aParents)
{
    if (aPath == nullptr || aPath[0] == '\0')
        return false;
    if (Exists(aPath))
        return true;
    std::string path(aPath);
    if (aParents) {
        // The search starts at 1 to pass over a leading slash: "/a/b/c" tries "/a", then "/a/b",
        // and the last part is made below. Parents already made stay when a later step fails.
        for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            std::string parent = path.substr(0, slash);
            if (!Exists(parent.c_str()) && mkdir(parent.c_str(), static_cast<mode_t>(aMode)) != 0 &&
                errno != EEXIST)
                return false;
        }
    }
    // EEXIST is tolerated because another process may have made the directory meanwhile; the final
    // Exists tells a directory from a file of that name.
    if (mkdir(aPath, static_cast<mode_t>(aMode)) != 0 && errno != EEXIST)
        return false;
    return Exists(aPath);
}

bool zoDir::Remove(const char* aPath)
{
    if (aPath == nullptr)
        return false;
    // A path that was already missing counts as removed, while a file or a directory with entries
    // fails.
    return rmdir(aPath) == 0 || (errno == ENOENT && !Exists(aPath));
}
