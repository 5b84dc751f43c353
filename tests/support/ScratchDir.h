#ifndef TESTS_SUPPORT_SCRATCHDIR_H
#define TESTS_SUPPORT_SCRATCHDIR_H

#include <string>

// A fresh private directory (mkdtemp under $TMPDIR or /tmp), removed with
// everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return mPath; }
    // Path() joined with a relative name.
    std::string File(const std::string& aName) const;
    // Writes a file below the directory (parents must exist); returns its path.
    std::string Write(const std::string& aName, const std::string& aContent) const;
    // A file's whole content ("" when unreadable).
    static std::string Read(const std::string& aPath);

private:
    std::string mPath;
};

#endif
