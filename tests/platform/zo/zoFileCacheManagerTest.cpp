// The private print-file cache: its directory, names, byte limit and removal.
#include "platform/zo/zoFileCacheManager.h"

#include "platform/zo/zoFile.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The expected directory of the current user below the base: for an effective user ID of 1000 its
// name ends in "-1000".
std::string OwnerDir(const ScratchDir& aBase)
{
    return aBase.File("ondex-" + std::to_string((unsigned long)geteuid()));
}

mode_t Mode(const std::string& aPath)
{
    struct stat st;
    // lstat reports on a link itself and not on its target. The mask drops the file type and keeps
    // the permission bits; a path that cannot be read gives 0, which no test expects as a mode.
    return lstat(aPath.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool Exists(const std::string& aPath)
{
    struct stat st;
    // With lstat a link counts as existing even if its target is gone, which the checks on links
    // left in place need.
    return lstat(aPath.c_str(), &st) == 0;
}

// New returns null when the directory is refused, so the result must be tested before use. The
// caller owns the cache.
std::unique_ptr<zoFileCacheManager> Make(const ScratchDir& aBase, uint64_t aLimit = 1000)
{
    return std::unique_ptr<zoFileCacheManager>(
        zoFileCacheManager::New(aLimit, zoCString(aBase.Path().c_str()), zoCString("PrinterController"), zoCString()));
}

// Writes a file through the cache and hands it back complete.
bool Put(zoFileCacheManager& aCache, const char* aName, const std::string& aBytes)
{
    // Opening gives null if the name is refused or taken or the limit is reached. Otherwise the
    // caller owns the file object, and it stays alive until the cache has been told that the file
    // is complete.
    std::unique_ptr<zoFile> file(aCache.OpenCachedFile(zoCString(aName), nullptr, 3));
    if (!file)
        return false;
    file->Write(aBytes.data(), (uint32_t)aBytes.size());
    return aCache.SetCachedFileState(zoCString(aName), file.get(), true);
}

TEST(zoFileCacheManagerTest, PrivateDirectoryBelowTheBase)
{
    ScratchDir base;
    auto cache = Make(base);
    ASSERT_TRUE(cache);
    const std::string dir = OwnerDir(base) + "/PrinterController";
    EXPECT_EQ(dir, cache->GetDirectory().c_str());
    EXPECT_EQ(0700u, Mode(OwnerDir(base)));
    EXPECT_EQ(0700u, Mode(dir));
    EXPECT_EQ(dir + "/a.xhtml", cache->GetFullPath(zoCString("a.xhtml")).c_str());
    // A name that would lead out of the directory gives an empty path, not a cleaned-up one.
    EXPECT_STREQ("", cache->GetFullPath(zoCString("../a")).c_str());

    ASSERT_TRUE(Put(*cache, "1_a.xhtml", "abc"));
    EXPECT_EQ(0600u, Mode(dir + "/1_a.xhtml"));
    // The three bytes of "abc" are counted once the file has been handed back complete.
    EXPECT_EQ(3u, cache->GetUsedBytes());
}

TEST(zoFileCacheManagerTest, DefaultBaseIsTheRuntimeDirectory)
{
    ScratchDir base;
    const char* old = getenv("XDG_RUNTIME_DIR");
    // Copied before setenv, which may invalidate the pointer from getenv.
    std::string saved = old != nullptr ? old : "";
    setenv("XDG_RUNTIME_DIR", base.Path().c_str(), 1);
    std::unique_ptr<zoFileCacheManager> cache(
        zoFileCacheManager::New(10, zoCString(), zoCString("PrinterController"), zoCString()));
    // The variable is restored before the first assertion, because a failing ASSERT leaves the
    // test at once and would let the changed value reach later tests.
    if (old != nullptr)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(cache);
    EXPECT_EQ(OwnerDir(base) + "/PrinterController", cache->GetDirectory().c_str());
}

TEST(zoFileCacheManagerTest, LinksAndForeignDirectoriesAreRefused)
{
    ScratchDir base, elsewhere;
    // The link stands where the directory of the user should be. It is refused even though it
    // leads to a usable directory of the same user.
    ASSERT_EQ(0, symlink(elsewhere.Path().c_str(), OwnerDir(base).c_str()));
    EXPECT_FALSE(Make(base));

    ScratchDir second;
    ASSERT_EQ(0, mkdir(OwnerDir(second).c_str(), 0700));
    // The same trick one level down: the directory of the user is real, and only the last part of
    // the path is a link.
    ASSERT_EQ(0, symlink(elsewhere.Path().c_str(), (OwnerDir(second) + "/PrinterController").c_str()));
    EXPECT_FALSE(Make(second));

    ScratchDir loose;
    ASSERT_EQ(0, mkdir(OwnerDir(loose).c_str(), 0777));
    // The umask may have removed bits from the mode given to mkdir, so chmod sets the wide mode
    // for certain.
    chmod(OwnerDir(loose).c_str(), 0777);
    EXPECT_TRUE(Make(loose));
    EXPECT_EQ(0700u, Mode(OwnerDir(loose))) << "a directory of this user is made private";

    // Only root can give a directory to another owner. For other users the test ends here, after
    // the checks above have run.
    if (geteuid() != 0)
        GTEST_SKIP() << "a directory of another owner needs root to make";
    ScratchDir foreign;
    ASSERT_EQ(0, mkdir(OwnerDir(foreign).c_str(), 0700));
    ASSERT_EQ(0, chown(OwnerDir(foreign).c_str(), 65534, 65534));
    EXPECT_FALSE(Make(foreign));
}

TEST(zoFileCacheManagerTest, NamesOutsideTheSafeSetGiveNoFile)
{
    ScratchDir base;
    auto cache = Make(base);
    ASSERT_TRUE(cache);
    // 128 characters is the longest name accepted; one more is refused.
    const std::string longest(128, 'a');
    const struct {
        std::string mName;
        // "." and ".." are refused as whole names, not for their characters: ".hidden" begins with
        // a dot and is accepted.
        bool mOk;
    } cases[] = {{"4_0d8e-x.xhtml", true}, {longest, true}, {longest + "a", false}, {"", false}, {".", false},
                 {"..", false}, {"../x", false}, {"a/b", false}, {"a b", false}, {"a\\b", false}, {".hidden", true}};
    for (const auto& c : cases) {
        std::unique_ptr<zoFile> file(cache->OpenCachedFile(zoCString(c.mName.c_str()), nullptr, 3));
        EXPECT_EQ(c.mOk, file != nullptr) << c.mName;
    }
}

TEST(zoFileCacheManagerTest, ExistingNamesAndTheByteLimit)
{
    ScratchDir base;
    auto cache = Make(base, 10);
    ASSERT_TRUE(cache);
    ASSERT_TRUE(Put(*cache, "a", "12345"));
    bool existed = false;
    // A name the cache already holds is not opened again; the flag tells the caller that this was
    // the reason.
    EXPECT_EQ(nullptr, cache->OpenCachedFile(zoCString("a"), &existed, 3));
    EXPECT_TRUE(existed);
    // A name that exists in the directory without the cache knowing it.
    base.Write(std::string(cache->GetDirectory().c_str()).substr(base.Path().size() + 1) + "/planted", "x");
    EXPECT_EQ(nullptr, cache->OpenCachedFile(zoCString("planted"), &existed, 3));
    EXPECT_TRUE(existed);

    ASSERT_TRUE(Put(*cache, "b", "67890"));
    // Two files of five bytes reach the limit of 10 exactly, and that is enough to refuse the next
    // one. The flag then stays false, which tells a full cache from a taken name. Removing "a"
    // brings the count down to 5, so "c" can be opened.
    EXPECT_EQ(10u, cache->GetUsedBytes());
    EXPECT_EQ(nullptr, cache->OpenCachedFile(zoCString("c"), &existed, 3)) << "the files reach the limit";
    EXPECT_FALSE(existed);
    EXPECT_TRUE(cache->RemoveTempFile(zoCString("a")));
    std::unique_ptr<zoFile> again(cache->OpenCachedFile(zoCString("c"), nullptr, 3));
    EXPECT_TRUE(again);
}

TEST(zoFileCacheManagerTest, IncompleteFilesAndRemovalByName)
{
    ScratchDir base;
    auto cache = Make(base);
    ASSERT_TRUE(cache);
    const std::string dir = cache->GetDirectory().c_str();
    std::unique_ptr<zoFile> file(cache->OpenCachedFile(zoCString("part"), nullptr, 3));
    ASSERT_TRUE(file);
    file->Write("xy", 2);
    // Reporting a file as incomplete succeeds, but deletes it from the disk and makes the cache
    // forget the name.
    EXPECT_TRUE(cache->SetCachedFileState(zoCString("part"), file.get(), false));
    EXPECT_FALSE(Exists(dir + "/part"));
    EXPECT_FALSE(cache->Holds(zoCString("part")));

    // Write takes a path relative to the scratch directory, so the base and the slash after it are
    // cut off.
    base.Write(dir.substr(base.Path().size() + 1) + "/stranger", "x");
    // Removal works only for names the cache holds, so a file put there by someone else stays.
    EXPECT_FALSE(cache->RemoveTempFile(zoCString("stranger")));
    EXPECT_TRUE(Exists(dir + "/stranger"));
    EXPECT_FALSE(cache->SetCachedFileState(zoCString("stranger"), nullptr, true));
}

TEST(zoFileCacheManagerTest, EmptyRemovesOnlyRegularFilesOfTheDirectory)
{
    ScratchDir base, outside;
    auto cache = Make(base);
    ASSERT_TRUE(cache);
    const std::string dir = cache->GetDirectory().c_str();
    ASSERT_TRUE(Put(*cache, "kept", "1"));
    ASSERT_TRUE(Put(*cache, "doc", "1"));
    // The target lies outside the cache directory and is reachable through two links, one in the
    // directory and one in a subdirectory. Its contents are compared at the end to show that
    // neither link was followed.
    const std::string target = outside.Write("target", "precious");
    ASSERT_EQ(0, symlink(target.c_str(), (dir + "/link").c_str()));
    ASSERT_EQ(0, mkdir((dir + "/sub").c_str(), 0700));
    ASSERT_EQ(0, symlink(target.c_str(), (dir + "/sub/inner").c_str()));
    // This file is never handed back, so the cache has it as still incomplete when Empty runs.
    std::unique_ptr<zoFile> open(cache->OpenCachedFile(zoCString("open"), nullptr, 3));

    // With true, files that were handed back complete survive and the unfinished one goes. With
    // false, the complete ones are removed as well.
    cache->Empty(true);
    EXPECT_TRUE(Exists(dir + "/kept"));
    EXPECT_FALSE(Exists(dir + "/open")) << "not handed back complete";

    cache->Empty(false);
    EXPECT_FALSE(Exists(dir + "/kept"));
    EXPECT_FALSE(Exists(dir + "/doc"));
    EXPECT_EQ(0u, cache->GetFileCount());
    // The link itself also stays: only regular files directly in the directory are removed, and
    // subdirectories are not entered.
    EXPECT_TRUE(Exists(dir + "/link"));
    EXPECT_TRUE(Exists(dir + "/sub/inner"));
    EXPECT_EQ("precious", ScratchDir::Read(target));
    unlink((dir + "/link").c_str());
    unlink((dir + "/sub/inner").c_str());
}

} // namespace
