/*
 * Checks which local addresses a socket policy lists, which connections it accepts and how it maps
 * the host's own addresses to loopback. Expectations are drawn from the interfaces that are up, so
 * they do not depend on a particular machine. Filters come from direct calls or from a section of
 * a configuration file. An owner object can replace the policy's functions and is reached again
 * through the user data.
 */
#include "platform/zo/zoSocketPolicy.h"

#include "platform/zoLog/zoMemory.h"
#include "platform/zoOS/zoSocket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A count of zero or less gives an empty vector. The policy allocates the array, so it is freed
// here once its values are copied.
std::vector<uint32_t> List(zoSocketPolicy_t* aPolicy)
{
    uint32_t* list = nullptr;
    int count = zoSocketPolicy_GetIPAddressList(aPolicy, &list, 0);
    std::vector<uint32_t> result(list, list + (count > 0 ? count : 0));
    zoFree(list);
    return result;
}

// inet_addr returns network byte order, the order the lists use, so the values compare directly.
bool Has(const std::vector<uint32_t>& aList, const char* aDotted)
{
    return std::find(aList.begin(), aList.end(), inet_addr(aDotted)) != aList.end();
}

// The interfaces that are up, for expectations that hold on any host.
std::vector<zoSocketInterface> UpInterfaces()
{
    // Starts as null, so the loop and the free below are harmless when no list is delivered.
    zoSocketInterface* list = nullptr;
    int count = zoSocketGetInterfaceList(&list);
    std::vector<zoSocketInterface> result;
    for (int i = 0; i < count; ++i)
        if (list[i].mfUp)
            result.push_back(list[i]);
    zoFree(list);
    return result;
}

// A filter replaces the one before it, so the steps can share one policy.
TEST(zoSocketPolicyTest, DefaultListAndFilter)
{
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
    std::vector<zoSocketInterface> up = UpInterfaces();
    std::vector<uint32_t> all = List(policy);
    for (const zoSocketInterface& i : up)
        EXPECT_NE(all.end(), std::find(all.begin(), all.end(), i.mAddress)) << i.mName;
    EXPECT_TRUE(Has(all, "127.0.0.1"));

    zoSocketPolicy_SetFilter(policy, "", 0);
    EXPECT_FALSE(Has(List(policy), "127.0.0.1"));
    for (uint32_t a : List(policy))
        EXPECT_NE(127u, ntohl(a) >> 24);

    // Names and addresses can be mixed, with blanks around the comma. The second item is from a
    // range reserved for documentation, so it adds no address.
    zoSocketPolicy_SetFilter(policy, " lo , 203.0.113.9", 1);
    std::vector<uint32_t> onlyLo = List(policy);
    EXPECT_TRUE(Has(onlyLo, "127.0.0.1"));
    for (uint32_t a : onlyLo)
        EXPECT_EQ(127u, ntohl(a) >> 24);

    zoSocketPolicy_SetFilter(policy, "127.0.0.1", 1);
    EXPECT_EQ(std::vector<uint32_t>{inet_addr("127.0.0.1")}, List(policy));
    zoSocketPolicy_SetFilter(policy, "no-such-interface", 1);
    EXPECT_TRUE(List(policy).empty());
    zoSocketPolicy_Delete(policy);
}

TEST(zoSocketPolicyTest, ConfiguredFromSection)
{
    char pattern[] = "/tmp/ondex-policy-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    std::string dir = pattern;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is opened below.
    std::ofstream(dir + "/p.ini") << "[upnp]\nInterfaces = lo\nLoopback = 0\n[other]\n";
    zoConfigFile_t* file = zoConfigFile_Open(dir.c_str(), "", "p.ini");
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
    ASSERT_EQ(0, zoSocketPolicy_Configure(policy, file, "upnp"));
    EXPECT_TRUE(List(policy).empty()); // lo only, without loopback addresses
    // The same policy is configured again: a section without keys has to undo the limits set by
    // the first one.
    ASSERT_EQ(0, zoSocketPolicy_Configure(policy, file, "other")); // no keys: the defaults
    EXPECT_TRUE(Has(List(policy), "127.0.0.1"));
    EXPECT_EQ(-1, zoSocketPolicy_Configure(policy, nullptr, "upnp"));
    zoSocketPolicy_Delete(policy);
    zoConfigFile_Close(file);
    unlink((dir + "/p.ini").c_str());
    rmdir(dir.c_str());
}

// A stack-like owner switching between the two modes through installed
// functions, as the stack does with its GLOBAL and LOCAL modes.
struct Owner {
    bool global = true;
    // Picks the list by mode at the time of the call, so a switch takes effect without installing
    // anything again.
    static int GetList(zoSocketPolicy_t* aPolicy, uint32_t** aList, int aFlags)
    {
        Owner* owner = static_cast<Owner*>(zoSocketPolicy_GetUserData(aPolicy));
        if (owner->global)
            return zoSocketPolicy_Default_GetIPAddressList(aPolicy, aList, aFlags);
        return zoSocketGetLocalHostIPAddressList(aPolicy, aList);
    }
    // In local mode the first address is passed twice, so the peer has no influence on the answer.
    static int Accept(zoSocketPolicy_t* aPolicy, uint32_t aFirst, uint32_t aSecond)
    {
        Owner* owner = static_cast<Owner*>(zoSocketPolicy_GetUserData(aPolicy));
        return zoSocketPolicy_Default_AcceptConnection(aPolicy, aFirst, owner->global ? aSecond : aFirst);
    }
};

TEST(zoSocketPolicyTest, GlobalAndLocalModes)
{
    Owner owner;
    // The policy hands back this same pointer, so the owner has to outlive the policy.
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, &owner);
    EXPECT_EQ(&owner, zoSocketPolicy_GetUserData(policy));
    zoSocketPolicy_SetFunc(policy, Owner::Accept, Owner::GetList, zoSocketPolicy_Default_MapLocalIPAddressToLoopBack);

    size_t globalCount = List(policy).size();
    owner.global = false;
    std::vector<uint32_t> local = List(policy);
    EXPECT_TRUE(Has(local, "127.0.0.1"));
    for (uint32_t a : local)
        EXPECT_EQ(127u, ntohl(a) >> 24);
    EXPECT_LE(local.size(), globalCount);

    // LOCAL: the arrival address decides alone; GLOBAL: a unicast peer on a
    // listed local address.
    uint32_t lo = inet_addr("127.0.0.1");
    std::vector<zoSocketInterface> up = UpInterfaces();
    for (const zoSocketInterface& i : up) {
        owner.global = false;
        // In local mode only an arrival address in 127.x.x.x is accepted, though the peer is the
        // same outside address each time.
        EXPECT_EQ((ntohl(i.mAddress) >> 24) == 127 ? 1 : 0,
                  zoSocketPolicy_AcceptConnection(policy, i.mAddress, inet_addr("192.0.2.7")))
            << i.mName;
        owner.global = true;
        EXPECT_EQ(1, zoSocketPolicy_AcceptConnection(policy, i.mAddress, inet_addr("192.0.2.7"))) << i.mName;
    }
    owner.global = true;
    // In global mode a multicast peer, a zero peer and an arrival address the host does not have
    // are refused. A zero arrival address with a usable peer is accepted.
    EXPECT_EQ(0, zoSocketPolicy_AcceptConnection(policy, lo, inet_addr("239.255.255.250")));
    EXPECT_EQ(0, zoSocketPolicy_AcceptConnection(policy, lo, 0));
    EXPECT_EQ(0, zoSocketPolicy_AcceptConnection(policy, inet_addr("203.0.113.9"), lo));
    EXPECT_EQ(1, zoSocketPolicy_AcceptConnection(policy, 0, lo));

    // Own addresses map to loopback, others stay.
    for (const zoSocketInterface& i : up)
        EXPECT_EQ((ntohl(i.mAddress) >> 24) == 127 ? i.mAddress : lo,
                  zoSocketPolicy_MapLocalIPAddress(policy, i.mAddress));
    EXPECT_EQ(inet_addr("192.0.2.7"), zoSocketPolicy_MapLocalIPAddress(policy, inet_addr("192.0.2.7")));

    // Null functions restore the defaults.
    zoSocketPolicy_SetFunc(policy, nullptr, nullptr, nullptr);
    // Local mode would shorten the list if the owner's function were still installed, so the full
    // count shows that it is not.
    owner.global = false;
    EXPECT_EQ(globalCount, List(policy).size());
    zoSocketPolicy_Delete(policy);
}

TEST(zoSocketPolicyTest, AddressesWithMasks)
{
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
    zoSocketPolicy_SetFilter(policy, "lo", 1);
    uint32_t *addresses, *masks, *networks;
    int count = zoSocketGetIPAddressListAndMask(policy, &addresses, &masks, &networks, 0);
    // Asserted, because the first network is read below.
    ASSERT_GE(count, 1);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(addresses[i] & masks[i], networks[i]);
    EXPECT_EQ(inet_addr("127.0.0.0"), networks[0]);
    free(addresses);
    free(masks);
    free(networks);
    zoSocketPolicy_Delete(policy);
}

} // namespace
