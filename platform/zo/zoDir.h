#ifndef ZO_ZODIR_H
#define ZO_ZODIR_H

#include <cstdint>

class zoPathName;
struct zoDirListing;

// A directory of the file system and its listing.
//
// Listing: GetFirst reads the directory's entries (without "." and ".."),
// keeps those whose name matches the filter (shell wildcards * ? [..]; null
// or "" for all) and the kinds asked by the flags, sorts them by name and
// answers the first; GetNext answers the following ones. The path texts
// answered are the directory joined with the entry's name and stay valid
// until the next GetFirst, GetNext or the listing's end.
class zoDir {
public:
    enum {
        kListFiles = 1,  // regular files
        kListDirs = 2    // directories
    };

    explicit zoDir(const char* aPath);
    ~zoDir();
    zoDir(const zoDir&) = delete;
    zoDir& operator=(const zoDir&) = delete;

    const char* GetPath() const { return mPath; }

    // The first entry's path, or null when none matches or the directory
    // cannot be read.
    const char* GetFirst(const char* aFilter, uint32_t aFlags);
    // The next entry's path, or null at the end.
    const char* GetNext();
    // The same listing into a path name (a file path for a file, a directory
    // path for a directory); false when there is no entry.
    bool GetFirst(zoPathName& aPath, const char* aFilter, uint32_t aFlags);
    bool GetNext(zoPathName& aPath);

    // True when aPath names a directory.
    static bool Exists(const char* aPath);
    // Creates the directory with aMode (less the umask), and its missing
    // parents when aParents; true when it exists afterwards.
    static bool Create(const char* aPath, uint32_t aMode = 0755, bool aParents = true);
    // Removes an empty directory; true when it is gone afterwards.
    static bool Remove(const char* aPath);

private:
    char* mPath;
    zoDirListing* mListing;
};

#endif
