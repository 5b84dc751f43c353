#include "UPnP/ControlPoint/Stack/Stack.h"

#include <algorithm>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/ServiceCallbackData.h"
#include "support/StackTestSupport.h"

namespace {

// Two threads make commands and complete them through the context (half of
// them through callback data) while the host's thread handles completions.
TEST(StackStressTest, EveryCommandReachesTheHostExactlyOnce)
{
    const int kPerThread = 50000;
    TestConfigFolder config;
    HostRecorder host;
    UPnPStack stack(nullptr, HostRecorder::Completion, &host, "Stack.ini");
    new TestModule(&stack); // takes the pending commands, completes none
    FakeEngineDevice device(stack.GetOndexContext());
    ASSERT_TRUE(stack.start());
    OndexContext* context = stack.GetOndexContext();

    std::vector<unsigned long> made[2];
    std::atomic<int> misses{0};
    auto maker = [&](int aIndex) {
        made[aIndex].reserve(kPerThread);
        for (int i = 0; i < kPerThread; ++i) {
            TestCommand* command = new TestCommand(&stack, kTestPendingCommandID, nullptr);
            // Still uncompleted, so still in the list: nobody else deletes it.
            unsigned long uniqueID = command->mUniqueID;
            made[aIndex].push_back(uniqueID);
            if (i % 2 == 0) {
                UPnPServiceCallbackData data(device.Get(), command);
                if (!data.SetCompleted(0))
                    misses.fetch_add(1);
            } else {
                UPnPCommand* found = context->GetEntryByUniqueID(uniqueID);
                if (found == nullptr) {
                    misses.fetch_add(1);
                    continue;
                }
                context->SetCommandCompletedNoDevice(found, 0, true);
            }
        }
    };
    std::thread first(maker, 0);
    std::thread second(maker, 1);
    while (host.Count() < 2u * kPerThread && stack.waitCommand())
        stack.handleEvent();
    first.join();
    second.join();
    stack.stop();

    EXPECT_EQ(0, misses.load());
    std::vector<unsigned long> expected(made[0]);
    expected.insert(expected.end(), made[1].begin(), made[1].end());
    std::sort(expected.begin(), expected.end());
    std::vector<unsigned long> delivered(host.uniqueIDs);
    std::sort(delivered.begin(), delivered.end());
    EXPECT_EQ(expected.size(), (size_t)2 * kPerThread);
    EXPECT_EQ(expected.end(), std::adjacent_find(expected.begin(), expected.end()));
    EXPECT_EQ(expected, delivered);
    EXPECT_TRUE(std::all_of(host.errors.begin(), host.errors.end(), [](int e) { return e == 0; }));
}

} // namespace
