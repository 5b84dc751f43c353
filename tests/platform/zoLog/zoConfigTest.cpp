/*
 * Runs zoConfigConfig and zoConfig against ini files written into a scratch directory. An
 * environment variable leads the path lookup to that directory, the two paths it yields open the
 * configuration, and a value saved through one zoConfig must be readable through a second one. The
 * other test covers a lookup that fails, which clears its outputs and logs the requested name.
 */
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoConfig.h"
#include "platform/zoLog/zoConfigConfig.h"

#include "support/LogCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets an environment variable for one scope and then restores the earlier state, keeping an unset
// variable distinct from an empty one.
class ScopedVariable {
public:
    ScopedVariable(const char* aName, const std::string& aValue) : mName(aName)
    {
        const char* previous = getenv(aName);
        mHad = previous != nullptr;
        // The old value is copied before setenv runs, because setenv may invalidate the pointer
        // that getenv returned.
        if (mHad)
            mPrevious = previous;
        setenv(aName, aValue.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (mHad)
            setenv(mName, mPrevious.c_str(), 1);
        else
            unsetenv(mName);
    }

private:
    // Held as a bare pointer, so the name must outlive this object; the tests pass string
    // literals.
    const char* mName;
    bool mHad = false;
    std::string mPrevious;
};

TEST(zoConfig, HostStartUpFindsTheDirectoriesAndReadsAndSavesItsFile)
{
    ScratchDir scratch;
    mkdir(scratch.File("ro").c_str(), 0755);
    mkdir(scratch.File("rw").c_str(), 0700);
    scratch.Write("ConfigPath.ini", "[ConfigPath]\nReadOnly=ro\nReadWrite=rw\n");
    scratch.Write("ro/Ondex.ini",
                  "[upnp]\nallip=0\n[DeviceMatchingRules]\nTV=ModelName contains \"TV\"\nNAS=Manufacturer == "
                  "\"X\"\n[TV]\nmusic=1$2\n");
    ScopedVariable variable("ONDEX_CONFIG_PATH", scratch.Path());

    zoCString readOnly, readWrite;
    ASSERT_TRUE(zoConfigConfig::GetConfigPaths(readOnly, readWrite, "ConfigPath.ini"));
    // The paths come back absolute and resolved, so the expected prefix goes through realpath too;
    // otherwise a scratch directory behind a symbolic link would not match. The buffer is
    // malloc'ed and freed below.
    char* real = realpath(scratch.Path().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(std::string(readOnly.c_str()), std::string(real) + "/ro");
    EXPECT_EQ(std::string(readWrite.c_str()), std::string(real) + "/rw");
    free(real);

    {
        zoConfig config(readOnly, readWrite, zoCString("Ondex.ini"));
        ASSERT_NE(config.GetConfigFile(), nullptr);
        // The fallback 1 differs from the stored 0, so a result of 0 has to come from the file.
        EXPECT_EQ(config.GetUInt32("upnp", "allip", 1), 0u);
        EXPECT_EQ(config.GetInt32("Renderer", "UpdatePositionDelay", 5), 5);
        EXPECT_TRUE(config.GetBool("Renderer", "InterpolatePosition", true));
        ASSERT_EQ(config.GetKeyCount("DeviceMatchingRules", true), 2u);
        // Keys keep file order, TV before NAS, and an index past the end gives an empty name.
        EXPECT_TRUE(config.GetKeyNameCString("DeviceMatchingRules", 0, true) == "TV");
        EXPECT_TRUE(config.GetKeyNameCString("DeviceMatchingRules", 1, true) == "NAS");
        EXPECT_TRUE(config.GetKeyNameCString("DeviceMatchingRules", 2, true).IsEmpty());
        EXPECT_TRUE(config.GetCString("TV", "music", "") == "1$2");
        EXPECT_TRUE(config.GetCString("TV", "video", "") == "");
        EXPECT_FALSE(config.HasKey("TV", "video"));
        ASSERT_EQ(config.SetString("InternetPush", "token", "abc"), 0);
        EXPECT_EQ(config.Save(), 0);
    }
    zoConfig reopened(readOnly.c_str(), readWrite.c_str(), "Ondex.ini");
    EXPECT_TRUE(reopened.GetCString("InternetPush", "token", "") == "abc");
    struct stat info;
    ASSERT_EQ(stat(scratch.File("rw/Ondex.ini").c_str(), &info), 0);
    // The saved file is readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(zoConfigConfig, MissingFileEmptiesThePathsAndLogs)
{
    ScratchDir scratch;
    ScopedVariable variable("ONDEX_CONFIG_PATH", scratch.File("absent.ini"));
    zoCString readOnly("old"), readWrite("old");
    LogCapture capture;
    EXPECT_FALSE(zoConfigConfig::GetConfigPaths(readOnly, readWrite, "NoSuchConfigPath.ini"));
    EXPECT_TRUE(readOnly.IsEmpty());
    EXPECT_TRUE(readWrite.IsEmpty());
    EXPECT_TRUE(capture.Has("Cannot find configuration path file 'NoSuchConfigPath.ini'\n"));
}

} // namespace
