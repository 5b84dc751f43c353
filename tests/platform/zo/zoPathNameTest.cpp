/*
 * Checks how a path is split into directory, name and extension and put together again, and how an
 * error object carries its code and text. Parts are set one at a time on the same path object, so
 * later expectations build on earlier calls. The existence check runs against a real file in a
 * temporary directory.
 */
#include "platform/zo/zoError.h"
#include "platform/zo/zoPathName.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

TEST(zoPathNameTest, FilePathParts)
{
    // The extension starts after the last dot, so "song.tar.gz" gives "song.tar" and "gz". A dot
    // at the start of the name does not count, and a doubled slash becomes a single one.
    struct Case {
        const char* text;
        const char* directory;
        const char* name;
        const char* extension;
        const char* fullName;
        const char* fullPath;
    } cases[] = {
        {"/music/a/song.mp3", "/music/a", "song", "mp3", "song.mp3", "/music/a/song.mp3"},
        {"/song.tar.gz", "/", "song.tar", "gz", "song.tar.gz", "/song.tar.gz"},
        {"relative.txt", "", "relative", "txt", "relative.txt", "relative.txt"},
        {"dir//noext", "dir", "noext", "", "noext", "dir/noext"},
        {"/home/.profile", "/home", ".profile", "", ".profile", "/home/.profile"},
    };
    for (const Case& c : cases) {
        zoPathName p;
        ASSERT_TRUE(p.MakeFilePath(c.text)) << c.text;
        EXPECT_TRUE(p.IsValid());
        EXPECT_FALSE(p.IsDirPath());
        EXPECT_STREQ(p.GetDirectory().c_str(), c.directory) << c.text;
        EXPECT_STREQ(p.GetFileName().c_str(), c.name) << c.text;
        EXPECT_STREQ(p.GetExtension().c_str(), c.extension) << c.text;
        EXPECT_STREQ(p.GetFullName().c_str(), c.fullName) << c.text;
        EXPECT_STREQ(p.GetFullPath().c_str(), c.fullPath) << c.text;
        EXPECT_STREQ(static_cast<const char*>(p), c.fullPath) << c.text;
    }
    zoPathName bad;
    // A path ending in a slash has no file name, so it is refused like an empty or null one, and
    // the object stays invalid with empty text.
    EXPECT_FALSE(bad.MakeFilePath("/dir/"));
    EXPECT_FALSE(bad.MakeFilePath(""));
    EXPECT_FALSE(bad.MakeFilePath(nullptr));
    EXPECT_FALSE(bad.IsValid());
    EXPECT_STREQ(bad.c_str(), "");
}

TEST(zoPathNameTest, DirectoryPathsAndNaming)
{
    zoPathName p;
    ASSERT_TRUE(p.MakeDirPath("/downloads/"));
    EXPECT_TRUE(p.IsDirPath());
    EXPECT_STREQ(p.GetFullPath().c_str(), "/downloads");
    // Giving a directory path a full name turns it into a file path. The setters below replace one
    // part and keep the others.
    p.SetFullName("Title.With.Dots.mp4");
    EXPECT_FALSE(p.IsDirPath());
    EXPECT_STREQ(p.GetFileName().c_str(), "Title.With.Dots");
    EXPECT_STREQ(p.GetExtension().c_str(), "mp4");
    p.SetFileName("Other");
    EXPECT_STREQ(p.GetFullPath().c_str(), "/downloads/Other.mp4");
    p.SetExtension("mkv");
    EXPECT_STREQ(p.GetFullName().c_str(), "Other.mkv");
    zoPathName root;
    // The root keeps its slash, while "/downloads/" lost the one at its end.
    ASSERT_TRUE(root.MakeDirPath("/"));
    EXPECT_STREQ(root.c_str(), "/");
}

TEST(zoPathNameTest, FileExists)
{
    // A writable array, because mkdtemp puts the real name in place of the X's.
    char dir[] = "/tmp/zoPathNameTest.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string file = std::string(dir) + "/f.bin";
    zoPathName p;
    p.MakeFilePath(file.c_str());
    EXPECT_FALSE(p.FileExists());
    FILE* f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_TRUE(p.FileExists());
    zoPathName d;
    d.MakeDirPath(dir);
    EXPECT_FALSE(d.FileExists()); // a directory is not a file
    // The file goes first, as rmdir removes only empty directories.
    unlink(file.c_str());
    rmdir(dir);
}

TEST(zoErrorTest, CodeAndText)
{
    zoError none;
    EXPECT_EQ(none.GetErrorCode(), 0);
    EXPECT_FALSE(none.IsError());
    zoError e(-9, "refused");
    zoError copy = e;
    EXPECT_EQ(copy.GetErrorCode(), -9);
    EXPECT_STREQ(copy.GetErrorStr().c_str(), "refused");
    // A positive code is an error as well; the default code 0 is not.
    none.SetError(4, "x");
    EXPECT_TRUE(none.IsError());
}

} // namespace
