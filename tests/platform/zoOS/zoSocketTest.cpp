/*
 * Checks dotted-address parsing, detection of the machine's own addresses, name lookup through a
 * replaceable resolver, and the counted socket setup. Expected values come from inet_addr, so
 * addresses are compared in network byte order. The resolver and the SIGPIPE action belong to the
 * whole process, so the tests that change them also put them back.
 */
#include "platform/zoOS/zoSocket.h"

#include "platform/zoLog/zoMemory.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <string>

namespace {

uint32_t Addr(const char* aDotted)
{
    return inet_addr(aDotted);
}

TEST(zoSocketTest, DotForm)
{
    struct Case {
        const char* text;
        const char* expected; // null: 0
    } cases[] = {
        {"192.168.1.2", "192.168.1.2"}, {"127.0.0.1", "127.0.0.1"}, {"0.0.0.0", nullptr},
        {"255.255.255.255", "255.255.255.255"}, {"256.1.1.1", nullptr}, {"1.2.3", nullptr},
        {"1.2.3.4.5", nullptr}, {"1.2.3.4 ", nullptr}, {"01.2.3.4", "1.2.3.4"}, {"0001.2.3.4", nullptr},
        {"host.local", nullptr}, {"", nullptr}, {"1..2.3", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected != nullptr ? Addr(c.expected) : 0u, zoSocketGetAddressFromDotForm(c.text)) << c.text;
    EXPECT_EQ(0u, zoSocketGetAddressFromDotForm(nullptr));
}

TEST(zoSocketTest, LocalAddresses)
{
    EXPECT_EQ(1, zoSocketIsLocalIPAddress("127.0.0.1"));
    EXPECT_EQ(1, zoSocketIsLocalIPAddress("127.3.4.5"));
    EXPECT_EQ(0, zoSocketIsLocalIPAddress("localhost"));
    EXPECT_EQ(0, zoSocketIsLocalIPAddress("203.0.113.77")); // documentation range, never configured here
    zoSocketInterface* list = nullptr;
    int count = zoSocketGetInterfaceList(&list);
    ASSERT_GE(count, 0);
    for (int i = 0; i < count; ++i) {
        struct in_addr a;
        // Stored without conversion, so mAddress must already be in network byte order. inet_ntoa
        // then writes to a static buffer, which is used before the next call overwrites it.
        a.s_addr = list[i].mAddress;
        EXPECT_EQ(1, zoSocketIsLocalIPAddress(inet_ntoa(a))) << list[i].mName;
    }
    // The caller owns the list and frees it once, as one block.
    zoFree(list);
}

struct FakeNames {
    int calls = 0;
    // Follows the resolver contract: return 0 with the address filled in, or nonzero for failure.
    // aUser is the pointer that was registered with the function.
    static int Resolve(const char* aName, uint32_t* aAddress, void* aUser)
    {
        FakeNames* self = static_cast<FakeNames*>(aUser);
        ++self->calls;
        if (strcmp(aName, "media.example") == 0) {
            *aAddress = inet_addr("10.1.2.3");
            return 0;
        }
        // Claims success with address 0, which the lookup by name must pass on as 0, its failure
        // value.
        if (strcmp(aName, "zero.example") == 0) {
            *aAddress = 0;
            return 0;
        }
        return -1;
    }
};

TEST(zoSocketTest, ReplaceableResolution)
{
    FakeNames names;
    zoSocket_SetResolver(FakeNames::Resolve, &names);
    EXPECT_EQ(Addr("10.1.2.3"), zoSocketGetAddressByName("media.example"));
    EXPECT_EQ(0u, zoSocketGetAddressByName("unknown.example"));
    EXPECT_EQ(0u, zoSocketGetAddressByName("zero.example"));
    EXPECT_EQ(Addr("192.0.2.1"), zoSocketGetAddressByName("192.0.2.1"));
    EXPECT_EQ(3, names.calls); // a dotted host never reaches the resolver

    uint32_t address = 0;
    EXPECT_EQ(-1, zoSocketGetAddressInfo_Debug("unknown.example", &address, "Test"));
    EXPECT_EQ(0u, address);
    EXPECT_EQ(0, zoSocketGetAddressInfo_Debug("media.example", &address, "Test"));
    EXPECT_EQ(Addr("10.1.2.3"), address);
    EXPECT_EQ(-1, zoSocketGetAddressInfo_Debug("", &address, "Test"));
    EXPECT_EQ(-1, zoSocketGetAddressInfo_Debug(nullptr, &address, "Test"));
    // names lives on this stack frame, so a resolver left registered would later write through a
    // dead pointer.
    zoSocket_SetResolver(nullptr, nullptr);
}

TEST(zoSocketTest, InitIgnoresSigpipeUntilLastUnInit)
{
    struct sigaction before;
    sigaction(SIGPIPE, nullptr, &before);
    zoSocket_Init();
    zoSocket_Init();
    struct sigaction now;
    sigaction(SIGPIPE, nullptr, &now);
    EXPECT_EQ(SIG_IGN, now.sa_handler);
    // Two inits need two uninits: the first leaves the signal ignored, the second brings back the
    // saved handler.
    zoSocket_UnInit();
    sigaction(SIGPIPE, nullptr, &now);
    EXPECT_EQ(SIG_IGN, now.sa_handler);
    zoSocket_UnInit();
    sigaction(SIGPIPE, nullptr, &now);
    EXPECT_EQ(before.sa_handler, now.sa_handler);
    zoSocket_UnInit(); // unbalanced: no effect
}

} // namespace
