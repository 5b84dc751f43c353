#include "platform/UPnPUtil/UPnPConfig.h"

#include "platform/ILib/ILibWebClient.h"
#include "platform/ILib/ILibWebServer.h"
#include "platform/zoLog/zoMemory.h"
#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

class UPnPConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ondex-config-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        mDir = pattern;
    }
    void TearDown() override
    {
        if (mFile != nullptr)
            zoConfigFile_Close(mFile);
        unlink((mDir + "/test.ini").c_str());
        rmdir(mDir.c_str());
    }
    zoConfigFile_t* Open(const std::string& aText)
    {
        std::ofstream(mDir + "/test.ini") << aText;
        mFile = zoConfigFile_Open(mDir.c_str(), "", "test.ini");
        return mFile;
    }
    std::string mDir;
    zoConfigFile_t* mFile = nullptr;
};

TEST_F(UPnPConfigTest, DefaultsWithoutKeys)
{
    zoConfigFile_t* file = Open("[other]\nMX=1\n");
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
    UPnPHook* hook = reinterpret_cast<UPnPHook*>(0x1234);

    UPnPControlPointConfig cp;
    UPnPConfig_FetchControlPointConfig(&cp, file, "ControlPoint", policy, hook);
    EXPECT_EQ(policy, cp.mSocketPolicy);
    EXPECT_EQ(hook, cp.mHook);
    EXPECT_EQ(0, strncmp("Linux/1.0 UPnP/1.0 Ondex/", cp.mUserAgent, 25)) << cp.mUserAgent;
    EXPECT_EQ(0u, cp.mfNoSSDP);
    EXPECT_EQ(0u, cp.mfSearcherInfo);
    EXPECT_EQ(0u, cp.mfNoNoSSDP);
    EXPECT_EQ(0u, cp.mfStackOwnsDiscovery);
    UPnPConfig_FreeControlPointConfig(&cp);
    EXPECT_EQ(nullptr, cp.mUserAgent);

    UPnPSSDPConfig ssdp;
    UPnPConfig_FetchSSDPConfig(&ssdp, file, "SSDP", policy);
    EXPECT_EQ(policy, ssdp.mSocketPolicy);
    EXPECT_STREQ("239.255.255.250", ssdp.mMulticastAddress);
    EXPECT_EQ(1900, ssdp.mPort);
    EXPECT_EQ(3u, ssdp.mMX);
    EXPECT_EQ(2u, ssdp.mSearchCount);
    EXPECT_EQ(200u, ssdp.mSearchSpacing);
    EXPECT_EQ(4u, ssdp.mTTL);
    EXPECT_EQ(0u, ssdp.mMaxDevices);
    EXPECT_EQ(256u, ssdp.mMaxUDNs);
    EXPECT_EQ(64u, ssdp.mMaxPacketsPerPass);
    EXPECT_EQ(86400u, ssdp.mMaxAgeLimit);
    EXPECT_EQ(1u, ssdp.mfKind1Refresh);
    UPnPConfig_FreeSSDPConfig(&ssdp);

    UPnPNoSSDPConfig manual;
    UPnPConfig_FetchNoSSDPConfig(&manual, file, "NOSSDP", policy);
    EXPECT_EQ(1800u, manual.mMaxAge);

    // No file at all: the same defaults.
    UPnPConfig_FetchNoSSDPConfig(&manual, nullptr, "NOSSDP", policy);
    EXPECT_EQ(1800u, manual.mMaxAge);
    UPnPConfig_FetchControlPointConfig(&cp, nullptr, "ControlPoint", policy, hook);
    EXPECT_EQ(0, strncmp("Linux/1.0 UPnP/1.0 Ondex/", cp.mUserAgent, 25)) << cp.mUserAgent;
    UPnPConfig_FreeControlPointConfig(&cp);
    zoSocketPolicy_Delete(policy);
}

TEST_F(UPnPConfigTest, KeysAndRanges)
{
    zoConfigFile_t* file = Open("[ControlPoint]\nUserAgent = Test/2 UPnP/1.0 X/1\nDisableSSDP=yes\nSearcherInfo=1\n"
                                "DisableManualDiscovery=true\nStackOwnsDiscovery=on\n"
                                "[SSDP]\nMulticastAddress=239.1.2.3\nPort=1901\nMX=9\nSearchCount=0\n"
                                "SearchSpacing=50\nTTL=1\nMaxDevices=7\nMaxUDNs=10\nMaxPacketsPerPass=abc\n"
                                "MaxAgeLimit=600\nSearchResponseRefresh=0\n"
                                "[NOSSDP]\nMaxAge=1\n");
    UPnPControlPointConfig cp;
    UPnPConfig_FetchControlPointConfig(&cp, file, "ControlPoint", nullptr, nullptr);
    EXPECT_STREQ("Test/2 UPnP/1.0 X/1", cp.mUserAgent);
    EXPECT_EQ(1u, cp.mfNoSSDP);
    EXPECT_EQ(1u, cp.mfSearcherInfo);
    EXPECT_EQ(1u, cp.mfNoNoSSDP);
    EXPECT_EQ(1u, cp.mfStackOwnsDiscovery);
    UPnPConfig_FreeControlPointConfig(&cp);

    UPnPSSDPConfig ssdp;
    UPnPConfig_FetchSSDPConfig(&ssdp, file, "SSDP", nullptr);
    EXPECT_STREQ("239.1.2.3", ssdp.mMulticastAddress);
    EXPECT_EQ(1901, ssdp.mPort);
    EXPECT_EQ(5u, ssdp.mMX);          // at most 5
    EXPECT_EQ(1u, ssdp.mSearchCount); // at least 1
    EXPECT_EQ(50u, ssdp.mSearchSpacing);
    EXPECT_EQ(1u, ssdp.mTTL);
    EXPECT_EQ(7u, ssdp.mMaxDevices);
    EXPECT_EQ(10u, ssdp.mMaxUDNs);
    EXPECT_EQ(64u, ssdp.mMaxPacketsPerPass); // not a number: the default
    EXPECT_EQ(600u, ssdp.mMaxAgeLimit);
    EXPECT_EQ(0u, ssdp.mfKind1Refresh);
    UPnPConfig_FreeSSDPConfig(&ssdp);

    UPnPNoSSDPConfig manual;
    UPnPConfig_FetchNoSSDPConfig(&manual, file, "NOSSDP", nullptr);
    EXPECT_EQ(2u, manual.mMaxAge);
}

TEST_F(UPnPConfigTest, WebClientRecord)
{
    zoConfigFile_t* file = Open("[WebClient]\nRetries=50\nDescriptionTimeout=8\nMaxBodyBytes=65536\n");
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
    ILibWebClient_Config client;
    UPnPConfig_FetchWebClientConfig(&client, file, "WebClient", policy);
    EXPECT_EQ(10000u, client.connectTimeoutMs);
    EXPECT_EQ(30u, client.answerTimeoutSeconds);
    EXPECT_EQ(15000u, client.idleTimeoutMs);
    EXPECT_EQ(10u, client.retries); // at most 10
    EXPECT_EQ(8u, client.descriptionTimeout);
    EXPECT_EQ(16384u, client.maxHeaderBytes);
    EXPECT_EQ(100u, client.maxHeaderCount);
    EXPECT_EQ(65536u, client.maxBodyBytes);
    EXPECT_EQ(65536u, client.maxActionBodyBytes); // follows MaxBodyBytes
    EXPECT_EQ(32u, client.maxConnections);
    EXPECT_EQ(0u, client.sendBufferSize);
    EXPECT_EQ(nullptr, client.userAgent); // owns nothing
    EXPECT_EQ(policy, client.socketPolicy);
    UPnPConfig_FetchWebClientConfig(&client, nullptr, "WebClient", policy);
    EXPECT_EQ(2u, client.retries);
    EXPECT_EQ(5u, client.descriptionTimeout);
    zoSocketPolicy_Delete(policy);
}

TEST_F(UPnPConfigTest, WebServerRecord)
{
    zoConfigFile_t* file = Open("[WebServer]\nPort=8081\nMaxSessions=0\nServerName=Test/1 UPnP/1.0 X/1\n");
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
    zoSocketPolicy_SetFilter(policy, "127.0.0.1", 1);
    UPnPHook* hook = reinterpret_cast<UPnPHook*>(0x1234);
    ILibWebServer_Config server;
    UPnPConfig_FetchWebServerConfig(&server, file, "WebServer", policy, hook, nullptr, 0);
    EXPECT_EQ(8081, server.port);
    ASSERT_EQ(1u, server.bindAddressCount); // the policy's addresses
    EXPECT_EQ(inet_addr("127.0.0.1"), server.bindAddresses[0]);
    EXPECT_EQ(policy, server.socketPolicy);
    EXPECT_EQ(1u, server.maxSessions); // at least 1
    EXPECT_EQ(16u, server.maxSessionsPerPeer);
    EXPECT_EQ(16384u, server.maxHeaderBytes);
    EXPECT_EQ(100u, server.maxHeaderCount);
    EXPECT_EQ(4194304u, server.maxBodyBytes);
    EXPECT_EQ(30000u, server.headTimeoutMs);
    EXPECT_EQ(60000u, server.idleTimeoutMs);
    EXPECT_EQ(0u, server.sendBufferSize);
    EXPECT_STREQ("Test/1 UPnP/1.0 X/1", server.serverUserAgent);
    EXPECT_EQ(hook, server.upnpHook);
    UPnPConfig_FreeWebServerConfig(&server);
    EXPECT_EQ(nullptr, server.bindAddresses);
    EXPECT_EQ(nullptr, server.serverUserAgent);

    zoSocketPolicy_SetFilter(policy, "no-such-interface", 1);
    UPnPConfig_FetchWebServerConfig(&server, nullptr, "WebServer", policy, nullptr, nullptr, 0);
    EXPECT_EQ(0, server.port);
    EXPECT_EQ(0u, server.bindAddressCount); // empty list: every address
    EXPECT_EQ(nullptr, server.bindAddresses);
    EXPECT_EQ(0, strncmp("Linux/1.0 UPnP/1.0 Ondex/", server.serverUserAgent, 25));
    UPnPConfig_FreeWebServerConfig(&server);
    zoSocketPolicy_Delete(policy);
}

} // namespace
