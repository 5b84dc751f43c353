/*
 * Exercises file handles and directory listings on a real file system, inside scratch directories.
 * The file tests follow a handle through creating, reading, seeking, truncating and closing, with
 * the value each call gives on failure. The directory test builds a small tree, lists it through
 * both forms of GetFirst and GetNext, then removes part of it. A listing keeps its state in the
 * directory object, so GetFirst has to come before GetNext.
 */
#include "platform/zo/zoDir.h"
#include "platform/zo/zoFile.h"
#include "platform/zo/zoPathName.h"

#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(zoFile, IsOpenedIsFalseOnlyForMinusOne)
{
    zoFile file;
    EXPECT_FALSE(file.IsOpened());
    EXPECT_EQ(file.GetHandle(), -1);
    // Without an open file these calls give -1, so a caller can tell that from the 0 that marks
    // the end of a file.
    EXPECT_EQ(file.Read(nullptr, 0), -1);
    EXPECT_EQ(file.Length(), -1);
    // Handle 0 is a real handle: reopen stdin-like descriptor 0 onto a file.
    ScratchDir dir;
    std::string path = dir.Write("zero", "z");
    // Standard input is duplicated before it is closed so that it can be put back. Closing it
    // makes 0 the lowest free descriptor, and that is the one the next open receives.
    int saved = dup(0);
    ASSERT_GE(saved, 0);
    close(0);
    zoFile zero;
    ASSERT_TRUE(zero.Open(path.c_str(), zoFile::kAccessRead));
    // The results are kept in variables so that the checks can run after descriptor 0 is standard
    // input again.
    int handle = zero.GetHandle();
    bool opened = zero.IsOpened();
    zero.Close();
    dup2(saved, 0);
    close(saved);
    EXPECT_EQ(handle, 0);
    EXPECT_TRUE(opened);
}

TEST(zoFile, CreateWriteSeekReadLength)
{
    ScratchDir dir;
    std::string path = dir.File("data.bin");
    zoFile file;
    ASSERT_TRUE(file.Create(path.c_str(), true, zoFile::kAccessReadWrite));
    EXPECT_EQ(file.Write("hello world", 11), 11);
    EXPECT_EQ(file.Length(), 11);
    EXPECT_EQ(file.Seek(6, zoFile::kSeekSet), 6);
    char buffer[16] = {};
    // Sixteen bytes are asked for but only five remain after position 6, and the count says so.
    // The buffer started out zeroed, so the text is terminated.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0) << "end of file";
    // Seek returns the new position from the start: 11 bytes minus 5 is 6.
    EXPECT_EQ(file.Seek(-5, zoFile::kSeekEnd), 6);
    EXPECT_EQ(file.Tell(), 6);
    EXPECT_EQ(file.Seek(0, 9), -1) << "unknown origin";
    EXPECT_TRUE(file.Flush());
    file.Close();
    EXPECT_FALSE(file.IsOpened());

    EXPECT_FALSE(file.Create(path.c_str(), false, zoFile::kAccessWrite)) << "no overwrite of an existing file";
    // The same object can be used again after Close and after a failed Create.
    ASSERT_TRUE(file.Create(path.c_str(), true, zoFile::kAccessWrite));
    EXPECT_EQ(file.Length(), 0) << "overwrite empties the file";
}

TEST(zoFile, TruncateCutsAndExtendsWithoutMoving)
{
    ScratchDir dir;
    zoFile file;
    EXPECT_FALSE(file.Truncate(0)) << "no file";
    ASSERT_TRUE(file.Create(dir.File("t.bin").c_str(), true, zoFile::kAccessReadWrite));
    ASSERT_EQ(file.Write("0123456789", 10), 10);
    EXPECT_TRUE(file.Truncate(4));
    EXPECT_EQ(file.Length(), 4);
    // The position is now beyond the end of the file, which has only four bytes.
    EXPECT_EQ(file.Tell(), 10) << "the position stays";
    EXPECT_TRUE(file.Truncate(6));
    EXPECT_EQ(file.Length(), 6);
    EXPECT_FALSE(file.Truncate(-1));
    file.Close();
    // Growing from 4 to 6 bytes fills the gap with zeros. The length is given to the string
    // explicitly, because otherwise it would end at the first zero.
    EXPECT_EQ(ScratchDir::Read(dir.File("t.bin")), std::string("0123\0\0", 6));
}

TEST(zoFile, OpenFailuresAndRemove)
{
    ScratchDir dir;
    zoFile file;
    EXPECT_FALSE(file.Open(dir.File("missing").c_str(), zoFile::kAccessRead));
    EXPECT_FALSE(file.Open(dir.Path().c_str(), zoFile::kAccessRead)) << "a directory is not a file";
    std::string path = dir.Write("present", "abc");
    EXPECT_FALSE(file.Open(path.c_str(), 0)) << "bad access mode";
    EXPECT_FALSE(file.Open(path.c_str(), zoFile::kAccessRead, 4)) << "bad share mode";
    zoFile reader(path.c_str(), zoFile::kAccessRead, 3);
    ASSERT_TRUE(reader.IsOpened());
    EXPECT_EQ(reader.Write("x", 1), -1) << "read-only handle";
    EXPECT_TRUE(zoFile::Exists(path.c_str()));
    EXPECT_TRUE(zoFile::Remove(path.c_str()));
    EXPECT_FALSE(zoFile::Exists(path.c_str()));
    // Remove reports whether the file is gone, not whether this call deleted it.
    EXPECT_TRUE(zoFile::Remove(path.c_str())) << "already gone";
    EXPECT_FALSE(zoFile::Remove(dir.Path().c_str())) << "directories are not removed as files";
}

TEST(zoDir, CreateListFilterAndRemove)
{
    ScratchDir scratch;
    // Neither "music" nor "albums" exists yet. Create makes missing parents by default, and
    // passing false as its third argument turns that off.
    std::string root = scratch.File("music/albums");
    EXPECT_FALSE(zoDir::Exists(root.c_str()));
    ASSERT_TRUE(zoDir::Create(root.c_str()));
    EXPECT_TRUE(zoDir::Exists(root.c_str()));
    EXPECT_TRUE(zoDir::Create(root.c_str(), 0755, false)) << "an existing directory counts as created";
    EXPECT_FALSE(zoDir::Create(scratch.File("x/y").c_str(), 0755, false)) << "missing parent";
    scratch.Write("music/albums/b.mp3", "");
    scratch.Write("music/albums/a.mp3", "");
    scratch.Write("music/albums/cover.jpg", "");
    // A directory whose name matches "*.mp3" shows that the pattern and the kind of entry are
    // tested separately.
    ASSERT_TRUE(zoDir::Create((root + "/sub.mp3").c_str()));

    zoDir dir(root.c_str());
    std::vector<std::string> files;
    // GetNext continues with the pattern and kinds given to GetFirst, and null ends the loop. The
    // names come out sorted, although "b.mp3" was written before "a.mp3". Each path is copied into
    // the vector before the next call.
    for (const char* path = dir.GetFirst("*.mp3", zoDir::kListFiles); path != nullptr; path = dir.GetNext())
        files.push_back(path);
    EXPECT_EQ(files, (std::vector<std::string>{root + "/a.mp3", root + "/b.mp3"}));

    std::vector<std::string> all;
    for (const char* path = dir.GetFirst(nullptr, zoDir::kListFiles | zoDir::kListDirs); path != nullptr;
         path = dir.GetNext())
        all.push_back(path);
    // Three files and one directory; the entries "." and ".." are not listed.
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(dir.GetNext(), nullptr);

    zoPathName path;
    ASSERT_TRUE(dir.GetFirst(path, "*", zoDir::kListFiles | zoDir::kListDirs));
    EXPECT_TRUE(path.IsFilePath());
    EXPECT_STREQ(path.GetFullPath().c_str(), (root + "/a.mp3").c_str());
    EXPECT_STREQ(path.GetExtension().c_str(), "mp3");
    // Starts at one because GetFirst has already delivered an entry.
    int count = 1;
    bool sawDir = false;
    while (dir.GetNext(path)) {
        ++count;
        sawDir = sawDir || path.IsDirPath();
    }
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(sawDir) << "sub.mp3 is listed as a directory path";
    EXPECT_FALSE(dir.GetNext(path));

    EXPECT_FALSE(zoDir::Remove(root.c_str())) << "not empty";
    EXPECT_TRUE(zoDir::Remove((root + "/sub.mp3").c_str()));
    // A directory that does not exist can still be given to the constructor; it simply lists
    // nothing.
    zoDir missing(scratch.File("nothing").c_str());
    EXPECT_EQ(missing.GetFirst(nullptr, zoDir::kListFiles), nullptr);
    EXPECT_EQ(missing.GetNext(), nullptr);
}

} // namespace
