/*
 * Checks the configuration files: reading, merging, saving, and the search for the file that names
 * their folders. A zoConfigFile_t joins a read-only copy with a read-write copy of the same name,
 * and values from the read-write copy win. Changes go to the read-write copy in memory and reach
 * the disk with zoConfigFile_Save. One fixture builds the two folders in a scratch directory; the
 * other saves and restores the environment variable and current folder, which belong to the whole
 * process.
 */
#include "platform/zoLog/zoConfigFile.h"
#include "platform/zoLog/zoMemory.h"

#include "support/LogCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A read-only and a read-write configuration directory in a scratch folder.
class ConfigDirs : public ::testing::Test {
protected:
    void SetUp() override
    {
        mReadOnly = mScratch.File("ro");
        mReadWrite = mScratch.File("rw");
        mkdir(mReadOnly.c_str(), 0755);
        mkdir(mReadWrite.c_str(), 0755);
    }
    void TearDown() override
    {
        // Closes the file last opened through Open, also after a failed ASSERT. Files that a test
        // opens directly are closed by that test.
        if (mFile != nullptr)
            zoConfigFile_Close(mFile);
    }
    zoConfigFile_t* Open(const char* aName = "Stack.ini")
    {
        // A second Open in the same test closes the first file, so pointers obtained from that one
        // must not be used afterwards. The new object reads the disk again, which is how saved
        // values are verified.
        if (mFile != nullptr)
            zoConfigFile_Close(mFile);
        mFile = zoConfigFile_Open(mReadOnly.c_str(), mReadWrite.c_str(), aName);
        return mFile;
    }
    // Collects the key names by index, either from both copies or, with aMerged false, from the
    // read-only copy alone.
    std::vector<std::string> Keys(const char* aSection, bool aMerged)
    {
        std::vector<std::string> keys;
        uint32_t count = zoConfigFile_GetKeyCount(mFile, aSection, aMerged);
        for (uint32_t i = 0; i < count; ++i)
            keys.push_back(zoConfigFile_GetKeyName(mFile, aSection, i, aMerged));
        // The index just past the end must give null, which ties the count to the names on every
        // use of this helper.
        EXPECT_EQ(zoConfigFile_GetKeyName(mFile, aSection, count, aMerged), nullptr);
        return keys;
    }

    // Counts the directory entries whose names do not begin with a dot, which leaves out "." and
    // "..". A folder that cannot be opened counts as 0.
    static int Entries(const std::string& aDir)
    {
        int entries = 0;
        if (DIR* dir = opendir(aDir.c_str())) {
            while (dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.')
                    ++entries;
            closedir(dir);
        }
        return entries;
    }

    ScratchDir mScratch;
    std::string mReadOnly;
    std::string mReadWrite;
    zoConfigFile_t* mFile = nullptr;
};

TEST_F(ConfigDirs, ReadsSectionsKeysAndDefaults)
{
    // The sample mixes forms the reader has to cope with: a byte order mark, a CRLF line end, both
    // comment signs, blanks around names and values, a line without an equal sign and an unclosed
    // section.
    mScratch.Write("ro/Stack.ini",
                   "\xEF\xBB\xBF; comment\r\n"
                   "top = level\n"
                   "[upnp]\n"
                   "  allip = 0  \n"
                   "# another comment\n"
                   "name=Living room = TV\n"
                   "empty=\n"
                   "[Renderer]\n"
                   "UpdatePositionDelay=-3\n"
                   "MultipleConnections=12x\n"
                   "InterpolatePosition=No\n"
                   "junk line without equal sign\n"
                   "[broken\n");
    zoConfigFile_t* file = Open();
    // Keys ahead of the first section belong to the section with the empty name. Finding this one
    // also shows that the byte order mark before the comment does no harm.
    EXPECT_STREQ(zoConfigFile_GetString(file, "", "top", "d"), "level");
    EXPECT_EQ(zoConfigFile_GetUInt32(file, "upnp", "allip", 1), 0u);
    // Only the first equal sign separates key and value; later ones belong to the value.
    EXPECT_STREQ(zoConfigFile_GetString(file, "upnp", "name", "d"), "Living room = TV");
    // A key with an empty value is present, so the default is not used.
    EXPECT_STREQ(zoConfigFile_GetString(file, "upnp", "empty", "d"), "");
    EXPECT_TRUE(zoConfigFile_HasKey(file, "upnp", "empty"));
    EXPECT_EQ(zoConfigFile_GetInt32(file, "Renderer", "UpdatePositionDelay", 5), -3);
    // A number that does not fit the type asked for counts as unusable and gives the default: -3
    // is read as signed but not as unsigned, and "12x" is not read as 12.
    EXPECT_EQ(zoConfigFile_GetUInt32(file, "Renderer", "UpdatePositionDelay", 5), 5u) << "not unsigned";
    EXPECT_EQ(zoConfigFile_GetUInt32(file, "Renderer", "MultipleConnections", 0), 0u) << "not a number";
    EXPECT_FALSE(zoConfigFile_OptionIsSet(file, "Renderer", "InterpolatePosition", true));
    // Absent keys, sections, and names of another case give the defaults.
    EXPECT_STREQ(zoConfigFile_GetString(file, "upnp", "missing", "dflt"), "dflt");
    EXPECT_EQ(zoConfigFile_GetString(file, "upnp", "missing", nullptr), nullptr);
    EXPECT_EQ(zoConfigFile_GetInt32(file, "NoSection", "x", 42), 42);
    EXPECT_TRUE(zoConfigFile_OptionIsSet(file, "Renderer", "absent", true));
    // The section is spelled "upnp" in the file, so this lookup misses it and gives the default.
    EXPECT_EQ(zoConfigFile_GetUInt32(file, "UPNP", "allip", 1), 1u);
    EXPECT_FALSE(zoConfigFile_HasKey(file, "Renderer", "junk line without equal sign"));
}

TEST_F(ConfigDirs, OptionWords)
{
    mScratch.Write("ro/Stack.ini", "[o]\na=1\nb=TRUE\nc=yes\nd=On\ne=0\nf=false\ng=NO\nh=off\ni=2\nj=\n");
    zoConfigFile_t* file = Open();
    // Each key is read twice, with either default. Recognised words, in upper or lower case, give
    // the same answer both times. For "2", an empty value and a missing key the answer follows the
    // default, so the two columns differ.
    struct {
        const char* key;
        bool withTrue;
        bool withFalse;
    } cases[] = {{"a", true, true},   {"b", true, true},   {"c", true, true},    {"d", true, true},
                 {"e", false, false}, {"f", false, false}, {"g", false, false},  {"h", false, false},
                 {"i", true, false},  {"j", true, false},  {"none", true, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(zoConfigFile_OptionIsSet(file, "o", c.key, true), c.withTrue) << c.key;
        EXPECT_EQ(zoConfigFile_OptionIsSet(file, "o", c.key, false), c.withFalse) << c.key;
    }
}

TEST_F(ConfigDirs, ReadWriteCopyOverridesReadOnlyAndKeysKeepFileOrder)
{
    mScratch.Write("ro/Stack.ini",
                   "[DeviceMatchingRules]\nzeta=a\nalpha=b\nmid=c\nalpha=b2\n[upnp]\nallip=1\n");
    mScratch.Write("rw/Stack.ini", "[DeviceMatchingRules]\nmid=override\nbeta=new\n[upnp]\nallip=0\n");
    zoConfigFile_t* file = Open();
    EXPECT_EQ(zoConfigFile_GetUInt32(file, "upnp", "allip", 7), 0u);
    EXPECT_STREQ(zoConfigFile_GetString(file, "DeviceMatchingRules", "mid", ""), "override");
    // A key that is repeated in one file keeps its first place in the order but takes its last
    // value.
    EXPECT_STREQ(zoConfigFile_GetString(file, "DeviceMatchingRules", "alpha", ""), "b2") << "last value wins";
    // Read-only keys come first in file order, and new keys of the read-write copy follow. The
    // overridden "mid" keeps its place, and the repeated "alpha" is listed once.
    EXPECT_EQ(Keys("DeviceMatchingRules", true), (std::vector<std::string>{"zeta", "alpha", "mid", "beta"}));
    EXPECT_EQ(Keys("DeviceMatchingRules", false), (std::vector<std::string>{"zeta", "alpha", "mid"}));
    EXPECT_EQ(Keys("Nothing", true), std::vector<std::string>{});
}

TEST_F(ConfigDirs, MissingCopiesAndDirectoriesReadAsEmpty)
{
    // A null and an empty directory are both accepted: the object is usable and every lookup gives
    // the default.
    zoConfigFile_t* none = zoConfigFile_Open(nullptr, "", "Stack.ini");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(zoConfigFile_GetUInt32(none, "upnp", "allip", 1), 1u);
    EXPECT_STREQ(zoConfigFile_GetReadWritePath(none), "");
    LogCapture capture;
    // Without a read-write directory there is no target, so saving must fail and log the reason
    // instead of reporting success.
    EXPECT_NE(zoConfigFile_Save(none), 0) << "nowhere to save";
    EXPECT_EQ(capture.Count("no read-write directory"), 1u);
    zoConfigFile_Close(none);

    zoConfigFile_t* file = Open("Absent.ini");
    EXPECT_EQ(zoConfigFile_GetKeyCount(file, "upnp", true), 0u);
    // The path is put together from folder and name even though no such file exists.
    EXPECT_EQ(std::string(zoConfigFile_GetReadOnlyPath(file)), mReadOnly + "/Absent.ini");
}

TEST_F(ConfigDirs, SaveWritesOnlyTheReadWriteCopyAtomicallyWithOwnerOnlyMode)
{
    std::string readOnlyText = "[InternetPush]\nfrob=1\n[upnp]\nallip=1\n";
    mScratch.Write("ro/Stack.ini", readOnlyText);
    mScratch.Write("rw/Stack.ini", "; kept keys\n[InternetPush]\nuser=me\n");
    zoConfigFile_t* file = Open();
    ASSERT_EQ(zoConfigFile_SetString(file, "InternetPush", "token", "  secret-token "), 0);
    ASSERT_EQ(zoConfigFile_SetString(file, "upnp", "allip", "0"), 0);
    // The blanks around the value are removed when it is set, so memory agrees with what a later
    // reading of the file would give.
    EXPECT_STREQ(zoConfigFile_GetString(file, "InternetPush", "token", ""), "secret-token");
    ASSERT_EQ(zoConfigFile_Save(file), 0);

    std::string rwPath = mReadWrite + "/Stack.ini";
    struct stat info;
    ASSERT_EQ(stat(rwPath.c_str(), &info), 0);
    // Only the owner may read or write the saved file, whatever mode the earlier copy had.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ScratchDir::Read(mReadOnly + "/Stack.ini"), readOnlyText) << "the read-only copy is never written";
    // Just the read-write keys are written: "frob" stays in the read-only copy, while "allip" gets
    // an entry here that overrides it. The comment line is gone, since the file is written anew
    // from sections and keys.
    EXPECT_EQ(ScratchDir::Read(rwPath), "[InternetPush]\nuser=me\ntoken=secret-token\n[upnp]\nallip=0\n");
    // No temporary file is left beside the copy.
    EXPECT_EQ(Entries(mReadWrite), 1);

    zoConfigFile_t* again = Open();
    EXPECT_STREQ(zoConfigFile_GetString(again, "InternetPush", "token", ""), "secret-token");
    // The merged view still finds the key that exists only in the read-only copy.
    EXPECT_STREQ(zoConfigFile_GetString(again, "InternetPush", "frob", ""), "1");
    EXPECT_EQ(zoConfigFile_GetUInt32(again, "upnp", "allip", 1), 0u);
}

TEST_F(ConfigDirs, SaveFailureLeavesTheOldCopyAndNoTemporaryFile)
{
    // The copy's place is taken by a directory: the final rename fails.
    mkdir((mReadWrite + "/Stack.ini").c_str(), 0755);
    // With a file inside, the directory is not empty and cannot be replaced by a rename.
    mScratch.Write("rw/Stack.ini/keep", "x");
    zoConfigFile_t* file = Open();
    ASSERT_EQ(zoConfigFile_SetString(file, "a", "b", "new"), 0);
    {
        LogCapture capture;
        EXPECT_NE(zoConfigFile_Save(file), 0);
        EXPECT_EQ(capture.Count("cannot save"), 1u);
    }
    // The one entry is the directory that blocks the name; a leftover temporary file would make it
    // two.
    EXPECT_EQ(Entries(mReadWrite), 1);
    EXPECT_EQ(ScratchDir::Read(mReadWrite + "/Stack.ini/keep"), "x");

    // A read-only directory (only meaningful without overriding rights).
    std::string locked = mScratch.File("locked");
    mkdir(locked.c_str(), 0755);
    mScratch.Write("locked/Stack.ini", "[a]\nb=old\n");
    zoConfigFile_t* other = zoConfigFile_Open(mReadOnly.c_str(), locked.c_str(), "Stack.ini");
    ASSERT_EQ(zoConfigFile_SetString(other, "a", "b", "new"), 0);
    // Without write permission no file can be created or renamed in the folder. The mode changes
    // only now, after the old copy has been written and read.
    chmod(locked.c_str(), 0500);
    // A privileged user is not held back by the mode bits. For such a user the save may succeed,
    // so the checks below are skipped.
    bool privileged = access(locked.c_str(), W_OK) == 0;
    LogCapture capture;
    int result = zoConfigFile_Save(other);
    // Write permission is given back before anything is checked, so that the folder's entries can
    // be deleted again.
    chmod(locked.c_str(), 0755);
    zoConfigFile_Close(other);
    if (!privileged) {
        EXPECT_NE(result, 0);
        EXPECT_EQ(ScratchDir::Read(locked + "/Stack.ini"), "[a]\nb=old\n");
    }
}

TEST_F(ConfigDirs, SetStringRefusesTextsThatWouldChangeTheFileStructure)
{
    zoConfigFile_t* file = Open();
    // Each entry would read back as something else. A line break in the value "a\nb=c" would add a
    // key b, a ']' would end the section name early, and a key starting with '#', ';' or '[' would
    // become a comment or a section. Empty keys, keys with a leading blank and null arguments are
    // refused too.
    struct {
        const char* section;
        const char* key;
        const char* value;
    } refused[] = {
        {"s", "k", "a\nb=c"}, {"s", "k\n[x]", "v"}, {"s]", "k", "v"},   {"s\n", "k", "v"},  {"s", "k=x", "v"},
        {"s", "", "v"},       {"s", " k", "v"},     {"s", "#k", "v"},   {"s", ";k", "v"},   {"s", "[k", "v"},
        {nullptr, "k", "v"},  {"s", nullptr, "v"},  {"s", "k", nullptr}, {"s", "k", "a\rb"},
    };
    for (const auto& c : refused)
        EXPECT_NE(zoConfigFile_SetString(file, c.section, c.key, c.value), 0)
            << (c.section ? c.section : "null") << "/" << (c.key ? c.key : "null");
    // A refused call leaves nothing behind, not even in memory.
    EXPECT_EQ(zoConfigFile_GetKeyCount(file, "s", true), 0u);
    // The empty section name is allowed and stands for the keys before the first section.
    EXPECT_EQ(zoConfigFile_SetString(file, "", "top", "v=w"), 0) << "'=' in a value is fine";
}

TEST_F(ConfigDirs, OversizedFilesAreRefused)
{
    // Eight bytes of valid text are followed by a megabyte of semicolons. The valid key stands at
    // the front, so not finding it shows that the file is refused as a whole and not read up to a
    // limit.
    mScratch.Write("ro/Stack.ini", "[a]\nb=1\n" + std::string(1024 * 1024, ';'));
    LogCapture capture;
    zoConfigFile_t* file = Open();
    EXPECT_FALSE(zoConfigFile_HasKey(file, "a", "b"));
    EXPECT_EQ(capture.Count("too large"), 1u);
}

// ConfigPath.ini search with the environment variable and the current folder.
class ConfigPathSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied before unsetenv, because the pointer from getenv need not stay valid
        // after a change to the environment.
        const char* previous = getenv("ONDEX_CONFIG_PATH");
        // Remembered apart from the value, since a variable that is set but empty has to be
        // restored as such, not removed.
        mHadVariable = previous != nullptr;
        if (mHadVariable)
            mVariable = previous;
        unsetenv("ONDEX_CONFIG_PATH");
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        mCwd = cwd;
    }
    void TearDown() override
    {
        if (mHadVariable)
            setenv("ONDEX_CONFIG_PATH", mVariable.c_str(), 1);
        else
            unsetenv("ONDEX_CONFIG_PATH");
        // The tests move into the scratch folder; later tests must not inherit that as their
        // current folder.
        EXPECT_EQ(chdir(mCwd.c_str()), 0);
    }
    bool Find(std::string& aReadOnly, std::string& aReadWrite)
    {
        // The pointers start with an invalid value that is not null. If the search fails, both
        // must have been overwritten with null, so a caller can free them without looking at the
        // result.
        char* readOnly = reinterpret_cast<char*>(1);
        char* readWrite = reinterpret_cast<char*>(1);
        int result = zoConfigFile_FindConfigPaths("ConfigPath.ini", &readOnly, &readWrite);
        if (result != 0) {
            EXPECT_EQ(readOnly, nullptr);
            EXPECT_EQ(readWrite, nullptr);
            return false;
        }
        // Copied to the strings before the allocated paths are freed; after success both belong to
        // the caller.
        aReadOnly = readOnly;
        aReadWrite = readWrite;
        zoFree(readOnly);
        zoFree(readWrite);
        return true;
    }

    ScratchDir mScratch;
    bool mHadVariable = false;
    std::string mVariable;
    std::string mCwd;
};

TEST_F(ConfigPathSearch, VariableNamesTheFileOrItsFolderRelativePathsCountFromThere)
{
    mkdir(mScratch.File("etc").c_str(), 0755);
    std::string file = mScratch.Write("etc/ConfigPath.ini", "[ConfigPath]\nReadOnly=ro\nReadWrite=/var/lib/ondex\n");
    std::string readOnly, readWrite;
    // The variable may name the file itself or the folder that holds it; both have to give the
    // same paths.
    for (const std::string& value : {file, mScratch.File("etc")}) {
        setenv("ONDEX_CONFIG_PATH", value.c_str(), 1);
        ASSERT_TRUE(Find(readOnly, readWrite)) << value;
        // The expected folder is resolved first, because the scratch path may lead through
        // symbolic links and the answer is compared in resolved form.
        char* real = realpath(mScratch.File("etc").c_str(), nullptr);
        ASSERT_NE(real, nullptr);
        EXPECT_EQ(readOnly, std::string(real) + "/ro");
        free(real);
        // An absolute path is taken as written; only the relative "ro" is joined to the folder of
        // the file.
        EXPECT_EQ(readWrite, "/var/lib/ondex");
    }
}

TEST_F(ConfigPathSearch, FallsBackToTheCurrentFolderAndAnswersMissingKeysEmpty)
{
    // The variable points to a place that does not exist. That does not end the search: the
    // current folder is tried as well.
    setenv("ONDEX_CONFIG_PATH", mScratch.File("nowhere").c_str(), 1);
    mScratch.Write("ConfigPath.ini", "[ConfigPath]\nReadOnly=conf\n");
    ASSERT_EQ(chdir(mScratch.Path().c_str()), 0);
    std::string readOnly, readWrite;
    ASSERT_TRUE(Find(readOnly, readWrite));
    char* real = realpath(mScratch.Path().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(readOnly, std::string(real) + "/conf") << "absolute, from the file's folder";
    free(real);
    // A key missing from the file gives an empty text, not null, and the search still counts as
    // successful.
    EXPECT_EQ(readWrite, "");
}

TEST_F(ConfigPathSearch, NothingFound)
{
    // Such a file would be found by the search, so the expected failure can only be tested on a
    // machine without it.
    if (access("/etc/ondex/ConfigPath.ini", F_OK) == 0)
        GTEST_SKIP() << "this machine has a system-wide ConfigPath.ini";
    ASSERT_EQ(chdir(mScratch.Path().c_str()), 0);
    std::string readOnly, readWrite;
    EXPECT_FALSE(Find(readOnly, readWrite));
}

} // namespace
