#include "platform/UPnPUtil/UPnPIPAddressMonitor.h"

#include "platform/zoLog/zoMemory.h"
#include "support/ChainRunner.h"
#include "support/ChainTeardown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// A policy whose list the test sets; the monitor reads it through the policy.
struct FakeList {
    std::mutex mutex;
    std::vector<uint32_t> addresses{0x0100007F};
    static int Get(zoSocketPolicy_t* aPolicy, uint32_t** aList, int)
    {
        FakeList* self = static_cast<FakeList*>(zoSocketPolicy_GetUserData(aPolicy));
        std::lock_guard<std::mutex> lock(self->mutex);
        *aList = static_cast<uint32_t*>(zoMalloc(sizeof(uint32_t) * (self->addresses.size() + 1)));
        if (!self->addresses.empty())
            memcpy(*aList, self->addresses.data(), sizeof(uint32_t) * self->addresses.size());
        return (int)self->addresses.size();
    }
    void Set(std::vector<uint32_t> aAddresses)
    {
        std::lock_guard<std::mutex> lock(mutex);
        addresses = aAddresses;
    }
};

void Count(void* aUser)
{
    ++*static_cast<std::atomic<int>*>(aUser);
}

TEST(UPnPIPAddressMonitorTest, CallsBackWhenThePolicyListChanges)
{
    FakeList fake;
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, &fake);
    zoSocketPolicy_SetFunc(policy, nullptr, FakeList::Get, nullptr);
    std::atomic<int> calls{0};
    ChainRunner runner;
    void* monitor = UPnPIPAddressMonitor_Create(runner.Chain(), Count, &calls, policy);
    ASSERT_NE(nullptr, monitor);
    runner.Start();

    runner.Advance(60000);
    EXPECT_EQ(0, calls.load()); // unchanged

    fake.Set({0x0100007F, 0x0A00000A});
    runner.Advance(60000); // the periodic check finds it without any event
    EXPECT_EQ(1, calls.load());

    fake.Set({0x0A00000A, 0x0100007F}); // same addresses, other order
    runner.Run([&] { UPnPIPAddressMonitor_Check(monitor); });
    EXPECT_EQ(1, calls.load());

    fake.Set({});
    runner.Run([&] { UPnPIPAddressMonitor_Check(monitor); });
    EXPECT_EQ(2, calls.load());
    runner.Stop();
    zoSocketPolicy_Delete(policy);
}

TEST(UPnPIPAddressMonitorTest, RefusesMissingArguments)
{
    ChainRunner runner;
    EXPECT_EQ(nullptr, UPnPIPAddressMonitor_Create(runner.Chain(), nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, UPnPIPAddressMonitor_Create(nullptr, Count, nullptr, nullptr));
}

// A chain that refuses the monitor frees it at once: no handle comes back.
TEST(UPnPIPAddressMonitorTest, AnswersNullOnAChainThatRefusesIt)
{
    zoSocketPolicy_t* policy = zoSocketPolicy_New(0, nullptr);
    std::atomic<int> changes{0};
    void* monitor = &changes;
    RunWhileChainIsDestroyed(
        [&](ILibBaseChain_t* aChain) { monitor = UPnPIPAddressMonitor_Create(aChain, Count, &changes, policy); });
    EXPECT_EQ(nullptr, monitor);
    EXPECT_EQ(0, changes.load());
    zoSocketPolicy_Delete(policy);
}

} // namespace
