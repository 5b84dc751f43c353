#ifndef ZO_ZOPATHNAME_H
#define ZO_ZOPATHNAME_H

#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

// A file-system path held as a directory, a file name and an extension.
// A file path names a file in a directory; a directory path names only the
// directory. The directory is kept without a trailing "/" (the root stays
// "/"); an empty directory means the path is relative to the current one.
class ONDEX_API zoPathName {
public:
    zoPathName() : mKind(kKind_Invalid) {}
    ~zoPathName() {}

    // Takes a file path: the text after its last "/" is the full name (which
    // must not be empty), the text before it the directory. False, leaving
    // an invalid path, for a null or empty text or one ending in "/".
    bool MakeFilePath(const char* aText);
    // Takes a directory path; false (invalid path) for a null or empty text.
    bool MakeDirPath(const char* aText);

    bool IsValid() const { return mKind != kKind_Invalid; }
    bool IsDirPath() const { return mKind == kKind_Dir; }
    bool IsFilePath() const { return mKind == kKind_File; }

    zoCString GetDirectory() const { return mDirectory; }
    // The file name without its extension.
    zoCString GetFileName() const { return mFileName; }
    // The extension without its ".".
    zoCString GetExtension() const { return mExtension; }
    // File name, "." and extension (no "." without extension).
    zoCString GetFullName() const;
    // Directory and full name; the directory alone for a directory path.
    zoCString GetFullPath() const { return mFullPath; }
    const char* c_str() const { return mFullPath.c_str(); }
    operator const char*() const { return c_str(); }

    // Sets the file name alone (the extension stays); the path becomes a
    // file path in its directory.
    void SetFileName(const zoCString& aName);
    void SetExtension(const zoCString& anExtension);
    // File name and extension from one text split at its last "."; a "."
    // that starts the text belongs to the name (".profile" has no extension).
    void SetFullName(const zoCString& aFullName);

    // True when a regular file exists at the path.
    bool FileExists() const;

private:
    enum { kKind_Invalid = 0, kKind_File = 1, kKind_Dir = 2 };
    void Update();

    int mKind;
    zoCString mDirectory;
    zoCString mFileName;
    zoCString mExtension;
    zoCString mFullPath;
};

#endif
