/*
 * Checks how configuration records are filled from an ini file, from a file without the wanted
 * section and from no file at all. The fixture writes the text to a temporary directory and keeps
 * the open handle, which the fetch calls then read. Expected values cover defaults, keys taken as
 * they stand and numbers moved into their range. Policies and hooks are passed in by the test and
 * must come back as the same pointers, while text and address lists belong to the record and are
 * released by its free call.
 */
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

// Owns one temporary directory and at most one open configuration file for each test.
class UPnPConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/ondex-config-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        mDir = pattern;
    }
    void TearDown() override
    {
        if (mFile != nullptr)
            zoConfigFile_Close(mFile);
        // rmdir removes only an empty directory, so the file has to go first.
        unlink((mDir + "/test.ini").c_str());
        rmdir(mDir.c_str());
    }
    // Replaces mFile without closing the earlier handle, so a test that opens a second file must
    // close the first one itself.
    zoConfigFile_t* Open(const std::string& aText)
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is opened for reading.
        std::ofstream(mDir + "/test.ini") << aText;
        mFile = zoConfigFile_Open(mDir.c_str(), "", "test.ini");
        return mFile;
    }
    std::string mDir;
    zoConfigFile_t* mFile = nullptr;
};

// The control-point, SSDP and manual-discovery records of one file.
struct Records {
    UPnPControlPointConfig mCP;
    UPnPSSDPConfig mSSDP;
    UPnPNoSSDPConfig mManual;

    // All three records are read from the same handle, each from its own section. A null aFile is
    // allowed and gives the defaults.
    Records(zoConfigFile_t* aFile, zoSocketPolicy_t* aPolicy, UPnPHook* aHook)
    {
        UPnPConfig_FetchControlPointConfig(&mCP, aFile, "ControlPoint", aPolicy, aHook);
        UPnPConfig_FetchSSDPConfig(&mSSDP, aFile, "SSDP", aPolicy);
        UPnPConfig_FetchNoSSDPConfig(&mManual, aFile, "NOSSDP", aPolicy);
    }
    ~Records()
    {
        UPnPConfig_FreeControlPointConfig(&mCP);
        UPnPConfig_FreeSSDPConfig(&mSSDP);
    }
    // The destructor frees what the records hold, so a copy would free the same text twice.
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;
};

// Mixes plain values with ones that need correcting: MX=9 comes back as 5, SearchCount=0 as 1 and
// MaxAge=1 as 2, while MaxPacketsPerPass=abc keeps its default of 64. The switches are spelled
// yes, 1, true and on to cover each form.
const char* const kKeys = "[ControlPoint]\nUserAgent = Test/2 UPnP/1.0 X/1\nDisableSSDP=yes\nSearcherInfo=1\n"
                          "DisableManualDiscovery=true\nStackOwnsDiscovery=on\n"
                          "[SSDP]\nMulticastAddress=239.1.2.3\nPort=1901\nMX=9\nSearchCount=0\n"
                          "SearchSpacing=50\nTTL=1\nMaxDevices=7\nMaxUDNs=10\nMaxPacketsPerPass=abc\n"
                          "MaxAgeLimit=600\nSearchResponseRefresh=0\n"
                          "[NOSSDP]\nMaxAge=1\n";

TEST_F(UPnPConfigTest, NumbersByDefaultAndFromKeys)
{
    struct Row {
        const char* mWhat;
        // Lambdas without captures convert to this plain function pointer, so one table can read
        // fields from three different record types. The port is cast to the common return type.
        uint32_t (*mRead)(const Records&);
        uint32_t mDefault;
        uint32_t mFromKeys; // of kKeys
    } rows[] = {
        {"DisableSSDP", [](const Records& r) { return r.mCP.mfNoSSDP; }, 0, 1},
        {"SearcherInfo", [](const Records& r) { return r.mCP.mfSearcherInfo; }, 0, 1},
        {"DisableManualDiscovery", [](const Records& r) { return r.mCP.mfNoNoSSDP; }, 0, 1},
        {"StackOwnsDiscovery", [](const Records& r) { return r.mCP.mfStackOwnsDiscovery; }, 0, 1},
        {"Port", [](const Records& r) { return (uint32_t)r.mSSDP.mPort; }, 1900, 1901},
        {"MX (at most 5)", [](const Records& r) { return r.mSSDP.mMX; }, 3, 5},
        {"SearchCount (at least 1)", [](const Records& r) { return r.mSSDP.mSearchCount; }, 2, 1},
        {"SearchSpacing", [](const Records& r) { return r.mSSDP.mSearchSpacing; }, 200, 50},
        {"TTL", [](const Records& r) { return r.mSSDP.mTTL; }, 4, 1},
        {"MaxDevices", [](const Records& r) { return r.mSSDP.mMaxDevices; }, 0, 7},
        {"MaxUDNs", [](const Records& r) { return r.mSSDP.mMaxUDNs; }, 256, 10},
        {"MaxPacketsPerPass (not a number)", [](const Records& r) { return r.mSSDP.mMaxPacketsPerPass; }, 64, 64},
        {"MaxAgeLimit", [](const Records& r) { return r.mSSDP.mMaxAgeLimit; }, 86400, 600},
        {"SearchResponseRefresh", [](const Records& r) { return r.mSSDP.mfKind1Refresh; }, 1, 0},
        {"NOSSDP MaxAge (at least 2)", [](const Records& r) { return r.mManual.mMaxAge; }, 1800, 2},
    };
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
    // Not a real object: the address is only compared, so fetching and freeing a record must not
    // look behind it.
    UPnPHook* hook = reinterpret_cast<UPnPHook*>(0x1234);
    {
        Records none(nullptr, policy, hook);
        // The file is valid but has none of the wanted sections. MX=1 under [other] must not leak
        // into the SSDP record, which still reports 3.
        Records other(Open("[other]\nMX=1\n"), policy, hook);
        for (const Records* r : {&none, &other}) {
            for (const Row& row : rows)
                EXPECT_EQ(row.mRead(*r), row.mDefault) << row.mWhat << (r == &none ? " (no file)" : "");
            // Compares only the first 25 characters, up to and including the last slash, and
            // leaves open what follows.
            EXPECT_EQ(0, strncmp("Linux/1.0 UPnP/1.0 Ondex/", r->mCP.mUserAgent, 25)) << r->mCP.mUserAgent;
            EXPECT_STREQ("239.255.255.250", r->mSSDP.mMulticastAddress);
            EXPECT_EQ(policy, r->mCP.mSocketPolicy);
            EXPECT_EQ(hook, r->mCP.mHook);
            EXPECT_EQ(policy, r->mSSDP.mSocketPolicy);
        }
    }
    // The block above has already destroyed its records. The handle is closed here because the
    // next Open would overwrite it.
    zoConfigFile_Close(mFile);
    // Leaves no closed handle behind for TearDown to close again.
    mFile = nullptr;
    {
        Records keys(Open(kKeys), nullptr, nullptr);
        for (const Row& row : rows)
            EXPECT_EQ(row.mRead(keys), row.mFromKeys) << row.mWhat;
        EXPECT_STREQ("Test/2 UPnP/1.0 X/1", keys.mCP.mUserAgent);
        EXPECT_STREQ("239.1.2.3", keys.mSSDP.mMulticastAddress);
    }
    // The records only borrowed the policy, so the test deletes it, after the last record that
    // points to it is gone.
    zoSocketPolicy_Delete(policy);
}

TEST_F(UPnPConfigTest, FreeingTheControlPointRecordClearsItsText)
{
    // The record itself lives on the stack, so it can still be read after the free call, which
    // releases only what it holds and resets the pointer.
    UPnPControlPointConfig cp;
    UPnPConfig_FetchControlPointConfig(&cp, nullptr, "ControlPoint", nullptr, nullptr);
    UPnPConfig_FreeControlPointConfig(&cp);
    EXPECT_EQ(nullptr, cp.mUserAgent);
}

TEST_F(UPnPConfigTest, WebClientRecord)
{
    // Three keys are set and the other fields must show their defaults. Retries=50 lies above the
    // range and becomes 10.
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
    // Fetches into the same record without freeing it, which is fine as it owns nothing. Retries
    // going from 10 back to 2 shows that old values are overwritten.
    UPnPConfig_FetchWebClientConfig(&client, nullptr, "WebClient", policy);
    EXPECT_EQ(2u, client.retries);
    EXPECT_EQ(5u, client.descriptionTimeout);
    zoSocketPolicy_Delete(policy);
}

TEST_F(UPnPConfigTest, WebServerRecord)
{
    zoConfigFile_t* file = Open("[WebServer]\nPort=8081\nMaxSessions=0\nServerName=Test/1 UPnP/1.0 X/1\n");
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
    // The file names no bind address, so the single address expected below can only come from this
    // filter.
    zoSocketPolicy_SetFilter(policy, "127.0.0.1", 1);
    UPnPHook* hook = reinterpret_cast<UPnPHook*>(0x1234);
    ILibWebServer_Config server;
    UPnPConfig_FetchWebServerConfig(&server, file, "WebServer", policy, hook, nullptr, 0);
    EXPECT_EQ(8081, server.port);
    ASSERT_EQ(1u, server.bindAddressCount); // the policy's addresses
    // inet_addr returns network byte order, so the list must hold its addresses in that order too.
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
    // Both pointers are cleared, and the same record is filled again below.
    EXPECT_EQ(nullptr, server.bindAddresses);
    EXPECT_EQ(nullptr, server.serverUserAgent);

    // This filter yields no address, so the list stays empty with a null pointer, and the free
    // call below has to cope with that.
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
