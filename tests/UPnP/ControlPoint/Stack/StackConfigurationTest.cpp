#include "UPnP/ControlPoint/Stack/Stack.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/StackTestSupport.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "platform/ILib/ILibChain.h"
#include "UPnP/Utilities/UPnPHook.h"
#include "platform/zoOS/zoSocket.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"
#include "support/StackRoadFixture.h"

namespace {

TEST(StackConfigurationTest, ConstructionReadsTheDirectoriesAndTheHookFeature)
{
    struct Case {
        const char* contents;
        int feature;
    } cases[] = {{"[upnp]\nallip=0\n", 0}, {"[upnp]\n", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents);
        TestConfigFolder config(c.contents);
        UPnPStack stack("Stack.ini");
        EXPECT_EQ(0u, std::string(stack.getConfigReadOnlyPath().c_str()).find(config.Path()));
        EXPECT_EQ(0u, std::string(stack.getConfigReadWritePath().c_str()).find(config.Path()));
        EXPECT_EQ(c.feature, UPnPHook_SupportFeature(stack.getUPnPHook(), 10));
        EXPECT_NE(nullptr, stack.getSocketPolicy());
        EXPECT_TRUE(stack.isGlobal());
    }
}

TEST(StackConfigurationTest, LocalModeOffersOnlyTheLocalHostAddresses)
{
    TestConfigFolder config;
    UPnPStack stack("Stack.ini");
    LogCapture log;
    stack.setUPnPGlobal(false);
    EXPECT_FALSE(stack.isGlobal());
    EXPECT_TRUE(log.Has("UPnP stack mode set to LOCAL\n"));
    uint32_t* offered = nullptr;
    uint32_t* local = nullptr;
    int offeredCount = zoSocketPolicy_GetIPAddressList(stack.getSocketPolicy(), &offered, 0);
    int localCount = zoSocketGetLocalHostIPAddressList(stack.getSocketPolicy(), &local);
    ASSERT_EQ(localCount, offeredCount);
    for (int i = 0; i < offeredCount; ++i)
        EXPECT_EQ(local[i], offered[i]);
    zoFree(offered);
    zoFree(local);
    stack.setUPnPGlobal(true);
    EXPECT_TRUE(log.Has("UPnP stack mode set to GLOBAL\n"));
}

TEST(StackConfigurationTest, AFolderWithoutConfigPathIsReportedAtLevel2)
{
    char pattern[] = "/tmp/ondex-noconfig-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const char* previous = getenv("ONDEX_CONFIG_PATH");
    std::string saved = previous != nullptr ? previous : "";
    setenv("ONDEX_CONFIG_PATH", pattern, 1);
    {
        LogCapture log;
        UPnPStack stack("Stack.ini");
        EXPECT_TRUE(stack.getConfigReadOnlyPath().IsEmpty());
        bool reported = false;
        for (const LogCapture::Record& r : log.Records())
            reported = reported || (r.level == kzoLog_Warning &&
                                    r.text == "Cannot find configuration path file 'ConfigPath.ini'\n");
        EXPECT_TRUE(reported);
    }
    if (previous != nullptr)
        setenv("ONDEX_CONFIG_PATH", saved.c_str(), 1);
    else
        unsetenv("ONDEX_CONFIG_PATH");
    rmdir(pattern);
}

} // namespace
