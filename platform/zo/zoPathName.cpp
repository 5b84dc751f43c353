#include "platform/zo/zoPathName.h"

#include <sys/stat.h>

namespace {

// Drops trailing "/" except the one of the root.
zoCString TrimDirectory(const zoCString& aText)
{
    zoCString dir(aText);
    while (dir.length() > 1 && dir.c_str()[dir.length() - 1] == '/')
        dir.Erase(dir.length() - 1, 1);
    return dir;
}

} // namespace

bool zoPathName::MakeFilePath(const char* aText)
{
    *this = zoPathName();
    zoCString text(aText);
    if (text.IsEmpty() || text.c_str()[text.length() - 1] == '/')
        return false;
    unsigned slash = text.FindLast('/');
    if (slash == zoCString::kNotFound) {
        mDirectory.clear();
        SetFullName(text);
    } else {
        mDirectory = TrimDirectory(text.Left(slash == 0 ? 1 : slash));
        SetFullName(text.Mid(slash + 1, ~0u));
    }
    mKind = kKind_File;
    Update();
    return true;
}

bool zoPathName::MakeDirPath(const char* aText)
{
    *this = zoPathName();
    zoCString text(aText);
    if (text.IsEmpty())
        return false;
    mDirectory = TrimDirectory(text);
    mKind = kKind_Dir;
    Update();
    return true;
}

zoCString zoPathName::GetFullName() const
{
    zoCString name(mFileName);
    if (!mExtension.IsEmpty()) {
        name += '.';
        name += mExtension;
    }
    return name;
}

void zoPathName::SetFileName(const zoCString& aName)
{
    mFileName = aName;
    mKind = kKind_File;
    Update();
}

void zoPathName::SetExtension(const zoCString& anExtension)
{
    mExtension = anExtension;
    Update();
}

void zoPathName::SetFullName(const zoCString& aFullName)
{
    unsigned dot = aFullName.FindLast('.');
    if (dot == zoCString::kNotFound || dot == 0) {
        mFileName = aFullName;
        mExtension.clear();
    } else {
        mFileName = aFullName.Left(dot);
        mExtension = aFullName.Mid(dot + 1, ~0u);
    }
    mKind = kKind_File;
    Update();
}

bool zoPathName::FileExists() const
{
    if (mKind != kKind_File)
        return false;
    struct stat info;
    return stat(mFullPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void zoPathName::Update()
{
    if (mKind == kKind_Dir) {
        mFullPath = mDirectory;
        return;
    }
    if (mKind != kKind_File) {
        mFullPath.clear();
        return;
    }
    mFullPath = mDirectory;
    if (!mDirectory.IsEmpty() && mDirectory != "/")
        mFullPath += '/';
    mFullPath += GetFullName();
}
