/*
 * Checks that HTTPStalling is on by default, can be switched off with 0 and is limited to 1, by
 * writing a small ini file for each case and fetching a web server record from it.
 */
#include "platform/ILib/ILibWebServer.h"
#include "platform/UPnPUtil/UPnPConfig.h"
#include "platform/zoLog/zoConfigFile.h"

#include "support/ScratchDir.h"

#include <gtest/gtest.h>

namespace {

TEST(UPnPConfigStallingTest, HTTPStallingKey)
{
    struct Case {
        const char* text;
        int stalling;
    } cases[] = {
        {"[WebServer]\n", 1},
        {"[WebServer]\nHTTPStalling=0\n", 0},
        {"[WebServer]\nHTTPStalling=1\n", 1},
        {"[WebServer]\nHTTPStalling=7\n", 1}, // moved to the range's end
    };
    for (const Case& c : cases) {
        // A new directory for each case keeps one case's file from being read by the next.
        ScratchDir dir;
        dir.Write("test.ini", c.text);
        zoConfigFile_t* file = zoConfigFile_Open(dir.Path().c_str(), "", "test.ini");
        ASSERT_TRUE(file != nullptr);
        ILibWebServer_Config server{};
        UPnPConfig_FetchWebServerConfig(&server, file, "WebServer", nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(c.stalling, server.stalling) << c.text;
        UPnPConfig_FreeWebServerConfig(&server);
        zoConfigFile_Close(file);
    }
    // With no file at all the default must be the same as for a section without the key.
    ILibWebServer_Config none{};
    UPnPConfig_FetchWebServerConfig(&none, nullptr, "WebServer", nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(1, none.stalling);
    UPnPConfig_FreeWebServerConfig(&none);
}

} // namespace
