/*
 * Drives a broadcaster with recording listeners and checks who hears what, and in which order. A
 * Probe stores the message and then runs an optional hook, which lets a test change the listener
 * list, or delete the broadcaster, in the middle of a broadcast. The last test covers lifetimes,
 * with the listener or the broadcaster going first.
 */
#include "platform/zo/zoBroadcaster.h"
#include "platform/zo/zoListener.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class Probe : public zoListener {
public:
    void ListenToMessage(long aMessage, void* aData) override
    {
        mMessages.push_back(aMessage);
        mLastData = aData;
        // Calling an empty std::function throws, so a probe without a hook must skip this. The
        // message is stored beforehand, which is why killer below still counts one after deleting
        // the broadcaster.
        if (mOnMessage)
            mOnMessage();
    }
    std::vector<long> mMessages;
    void* mLastData = nullptr;
    std::function<void()> mOnMessage;
};

TEST(zoBroadcasterTest, DeliversInOrderOnce)
{
    zoBroadcaster b;
    Probe first, second;
    b.AddListener(&first);
    b.AddListener(&second);
    b.AddListener(&first); // already there
    EXPECT_EQ(b.GetListenerCount(), 2u);
    std::vector<int> order;
    first.mOnMessage = [&] { order.push_back(1); };
    second.mOnMessage = [&] { order.push_back(2); };
    int data = 0;
    b.BroadcastMessage(21003, &data);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(first.mMessages, (std::vector<long>{21003}));
    EXPECT_EQ(second.mLastData, &data);
    b.RemoveListener(&first);
    b.BroadcastMessage(21000, nullptr);
    EXPECT_EQ(first.mMessages.size(), 1u);
    EXPECT_EQ(second.mMessages.size(), 2u);
}

TEST(zoBroadcasterTest, ChangesDuringABroadcast)
{
    zoBroadcaster b;
    Probe remover, removed, added;
    remover.mOnMessage = [&] {
        b.RemoveListener(&removed);
        b.AddListener(&added);
    };
    b.AddListener(&remover);
    b.AddListener(&removed);
    b.BroadcastMessage(1, nullptr);
    EXPECT_TRUE(removed.mMessages.empty());
    EXPECT_TRUE(added.mMessages.empty()); // joins for the next message
    b.BroadcastMessage(2, nullptr);
    EXPECT_EQ(added.mMessages, (std::vector<long>{2}));
}

TEST(zoBroadcasterTest, EitherSideMayGoFirst)
{
    Probe kept;
    {
        zoBroadcaster b;
        {
            Probe gone;
            b.AddListener(&gone);
            b.AddListener(&kept);
        } // a destroyed listener leaves the broadcaster
        EXPECT_EQ(b.GetListenerCount(), 1u);
        b.BroadcastMessage(3, nullptr);
    }
    EXPECT_EQ(kept.mMessages, (std::vector<long>{3}));

    // A listener that destroys the broadcaster stops the sending.
    zoBroadcaster* doomed = new zoBroadcaster;
    Probe killer, after;
    killer.mOnMessage = [&] { delete doomed; };
    doomed->AddListener(&killer);
    // Registered behind killer, so it would be next in line. Once the hook has deleted the
    // broadcaster, the sending loop may not touch its members or go on to this listener.
    doomed->AddListener(&after);
    doomed->BroadcastMessage(4, nullptr);
    EXPECT_EQ(killer.mMessages.size(), 1u);
    EXPECT_TRUE(after.mMessages.empty());
}

} // namespace
