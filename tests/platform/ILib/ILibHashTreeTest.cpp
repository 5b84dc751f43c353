/*
 * Exercises ILibHashTree, a map from byte keys of given length to untyped pointers, with its
 * enumerator and its lock. A small wrapper owns the tree and passes std::string keys with their
 * length. The tests cover storing and deleting, walking in the order of adding, changing the tree
 * during a walk, and locking from two threads.
 */
#include "platform/ILib/ILibHashTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Owns one tree for the length of a test. The size is passed along with the data, so a key may
// contain a NUL byte.
struct HashTree {
    ILibHashTree* mTree = ILibInitHashTree();
    ~HashTree() { ILibDestroyHashTree(mTree); }
    void Add(const std::string& aKey, void* aValue)
    {
        ILibAddEntry(mTree, aKey.data(), static_cast<int>(aKey.size()), aValue);
    }
    int Has(const std::string& aKey) { return ILibHasEntry(mTree, aKey.data(), static_cast<int>(aKey.size())); }
    void* Get(const std::string& aKey) { return ILibGetEntry(mTree, aKey.data(), static_cast<int>(aKey.size())); }
    void Delete(const std::string& aKey) { ILibDeleteEntry(mTree, aKey.data(), static_cast<int>(aKey.size())); }
};

// A new enumerator stands before the first key, so MoveNext comes before the first GetValue; it
// answers 0 as long as there is a key. GetValue accepts null for a result that is not wanted.
std::vector<std::string> WalkKeys(ILibHashTree* aTree)
{
    std::vector<std::string> keys;
    ILibHashTree_Enumerator* e = ILibHashTree_GetEnumerator(aTree);
    while (ILibHashTree_MoveNext(e) == 0) {
        char* key = nullptr;
        int length = 0;
        ILibHashTree_GetValue(e, &key, &length, nullptr);
        keys.emplace_back(key, static_cast<size_t>(length));
    }
    ILibHashTree_DestroyEnumerator(e);
    return keys;
}

// Only the addresses matter: they are three distinct values to store.
int gA, gB, gC;

} // namespace

TEST(ILibHashTree, StoreReplaceGetAndDelete)
{
    HashTree t;
    EXPECT_EQ(t.Has("uuid:1"), 0);
    EXPECT_EQ(t.Get("uuid:1"), nullptr);
    t.Add("uuid:1", &gA);
    t.Add("http://10.0.0.1/desc.xml", nullptr);
    EXPECT_EQ(t.Get("uuid:1"), &gA);
    EXPECT_EQ(ILibHashTree_GetCount(t.mTree), 2);

    // A key holding nothing is still present.
    EXPECT_EQ(t.Has("http://10.0.0.1/desc.xml"), 1);
    EXPECT_EQ(t.Get("http://10.0.0.1/desc.xml"), nullptr);

    // Adding an existing key replaces its value, so the count stays at 2.
    t.Add("uuid:1", &gB);
    EXPECT_EQ(t.Get("uuid:1"), &gB);
    EXPECT_EQ(ILibHashTree_GetCount(t.mTree), 2);

    t.Delete("uuid:1");
    // Deleting an absent key does nothing; the count below drops by one, not two.
    t.Delete("never-there");
    EXPECT_EQ(t.Has("uuid:1"), 0);
    EXPECT_EQ(ILibHashTree_GetCount(t.mTree), 1);
}

TEST(ILibHashTree, KeysAreBytesOfExplicitLength)
{
    HashTree t;
    // The explicit 4 keeps the bytes behind the NUL, which a plain literal would lose.
    const std::string withNul("ab\0c", 4);
    t.Add(withNul, &gA);
    t.Add("ab", &gB);
    t.Add("AB", &gC);
    EXPECT_EQ(t.Get(withNul), &gA);
    EXPECT_EQ(t.Get("ab"), &gB);
    EXPECT_EQ(t.Get("AB"), &gC);
    // Three bytes ending in NUL are neither "ab" nor a match for the start of the longer key.
    EXPECT_EQ(t.Has(std::string("ab\0", 3)), 0);
    // Only the given length counts, not what follows in the buffer.
    EXPECT_EQ(ILibGetEntry(t.mTree, "abXYZ", 2), &gB);
    // The empty key is a key like any other.
    t.Add("", &gA);
    EXPECT_EQ(t.Has(""), 1);
    EXPECT_EQ(ILibHashTree_GetCount(t.mTree), 4);

    std::vector<std::string> keys = WalkKeys(t.mTree);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_NE(std::find(keys.begin(), keys.end(), withNul), keys.end());
}

TEST(ILibHashTree, WalkSeesEveryKeyOnceWithItsValue)
{
    HashTree t;
    // Sized once up front, so the element addresses stored in the tree stay valid.
    std::vector<int> values(50);
    for (int i = 0; i < 50; i++)
        t.Add("key" + std::to_string(i), &values[i]);
    int seen = 0;
    ILibHashTree_Enumerator* e = ILibHashTree_GetEnumerator(t.mTree);
    while (ILibHashTree_MoveNext(e) == 0) {
        char* key;
        int length;
        void* value;
        ILibHashTree_GetValue(e, &key, &length, &value);
        std::string k(key, static_cast<size_t>(length));
        // Cuts off "key" and uses the number as index: "key17" must hold the address of
        // values[17].
        EXPECT_EQ(value, &values[std::stoi(k.substr(3))]);
        // A NUL follows the key even though its length is given, so it can also be read as a C
        // string.
        EXPECT_EQ(key[length], '\0');
        seen++;
    }
    // Past the end the walk stays ended.
    EXPECT_NE(ILibHashTree_MoveNext(e), 0);
    ILibHashTree_DestroyEnumerator(e);
    EXPECT_EQ(seen, 50);

    HashTree empty;
    EXPECT_TRUE(WalkKeys(empty.mTree).empty());
}

TEST(ILibHashTree, DeletingDuringAWalkAndRestartingIt)
{
    // The engine's pattern: stop at a key, delete it (and others), start again.
    HashTree t;
    // The walk follows the order of adding, which is what lets the steps below expect "b" second
    // and "d" after the deletions.
    for (const char* k : {"a", "b", "c", "d", "e"})
        t.Add(k, &gA);

    ILibHashTree_Enumerator* e = ILibHashTree_GetEnumerator(t.mTree);
    ASSERT_EQ(ILibHashTree_MoveNext(e), 0);
    ASSERT_EQ(ILibHashTree_MoveNext(e), 0);  // on "b"
    t.Delete("b");
    t.Delete("c");
    // Both start out non-null, so the null checks prove that GetValue wrote them.
    char* key = reinterpret_cast<char*>(1);
    void* value = &gB;
    ILibHashTree_GetValue(e, &key, nullptr, &value);
    EXPECT_EQ(key, nullptr);  // the current key is gone
    EXPECT_EQ(value, nullptr);
    // The walk goes on from the deleted position and skips "c", which was deleted ahead of it.
    ASSERT_EQ(ILibHashTree_MoveNext(e), 0);
    int length = 0;
    ILibHashTree_GetValue(e, &key, &length, nullptr);
    EXPECT_EQ(std::string(key, static_cast<size_t>(length)), "d");
    ILibHashTree_DestroyEnumerator(e);

    // Delete every key while walking: each walk restarts after one deletion.
    int walks = 0;
    // The counter also goes up for the last walk, the one that finds nothing and ends the loop.
    for (bool found = true; found; walks++) {
        found = false;
        e = ILibHashTree_GetEnumerator(t.mTree);
        if (ILibHashTree_MoveNext(e) == 0) {
            ILibHashTree_GetValue(e, &key, &length, nullptr);
            // The key is copied out before the enumerator and the entry go, so Delete does not
            // depend on the pointer from GetValue.
            std::string k(key, static_cast<size_t>(length));
            ILibHashTree_DestroyEnumerator(e);
            t.Delete(k);
            found = true;
        } else {
            ILibHashTree_DestroyEnumerator(e);
        }
    }
    EXPECT_EQ(walks, 4);  // "a", "d", "e", then the empty walk
    EXPECT_EQ(ILibHashTree_GetCount(t.mTree), 0);
}

TEST(ILibHashTree, LockIsReentrantForItsHolderAndExcludesOthers)
{
    HashTree t;
    ILibHashTree_Lock(t.mTree);
    ILibHashTree_Lock(t.mTree);  // taken again by the holder: no deadlock
    t.Add("k", &gA);

    // Atomic because one thread writes it while the other reads it.
    std::atomic<bool> otherHasLock{false};
    std::thread other([&] {
        ILibHashTree_Lock(t.mTree);
        otherHasLock = true;
        // The value must already be the one stored just before the last unlock; seeing gA would
        // mean the lock was obtained too early.
        EXPECT_EQ(t.Get("k"), &gB);
        ILibHashTree_UnLock(t.mTree);
    });
    // Gives back one of two holds, so the lock stays taken.
    ILibHashTree_UnLock(t.mTree);
    // Still held once: the other thread must wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A slow start of the other thread cannot make this fail; only a lock obtained too early can.
    EXPECT_FALSE(otherHasLock.load());
    t.Add("k", &gB);
    ILibHashTree_UnLock(t.mTree);
    other.join();
    EXPECT_TRUE(otherHasLock.load());
}

TEST(ILibHashTreeDeathTest, UnlockWithoutHoldingTheLock)
{
    // The tree is made inside the statement because that runs in a child process. The child must
    // die with this message on stderr.
    EXPECT_DEATH(
        {
            ILibHashTree* tree = ILibInitHashTree();
            ILibHashTree_UnLock(tree);
        },
        "ILibHashTree_UnLock: lock not held by this thread");
}
