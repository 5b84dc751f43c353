/*
 * Checks a string-keyed table that also remembers insertion order, through its C-style functions.
 * Tables are made in three kinds: plain pointers, copied strings, and values owned through hooks
 * that free and clone them. Counting objects show when owned values are created and freed, a walk
 * removes a key from inside its callback, and a long random run is compared with a simple ordered
 * list.
 */
#include "platform/zo/zoCustomHashTable.h"
#include "platform/zoLog/zoMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Reads the keys by index, which follows insertion order, so one comparison checks both content
// and order.
std::vector<std::string> Keys(const zoCustomHashTable_t* t)
{
    std::vector<std::string> keys;
    for (uint32_t i = 0; i < zoCustomHashTable_GetTupleCount(t); ++i)
        keys.push_back(zoCustomHashTable_GetKeyAtIndex(t, i));
    return keys;
}

TEST(zoCustomHashTableTest, InsertionOrderSurvivesGrowthAndRemoval)
{
    zoCustomHashTable_t* t = zoCustomHashTable_New_String_VoidPtr();
    std::vector<std::string> expected;
    static int values[200];
    for (int i = 0; i < 200; ++i) {
        // 37 and 200 share no factor, so the 200 steps reach each number once, in scattered order:
        // 0, 37, 74, 111, 148, 185, 22. Every Add is therefore a new key and returns true.
        std::string key = "key" + std::to_string((i * 37) % 200);
        EXPECT_TRUE(zoCustomHashTable_Add(t, key.c_str(), &values[i]));
        expected.push_back(key);
    }
    EXPECT_EQ(Keys(t), expected);
    EXPECT_EQ(zoCustomHashTable_Get(t, expected[150].c_str()), &values[150]);
    EXPECT_TRUE(zoCustomHashTable_Remove(t, expected[0].c_str()));
    EXPECT_FALSE(zoCustomHashTable_Remove(t, expected[0].c_str()));
    expected.erase(expected.begin());
    EXPECT_EQ(Keys(t), expected);
    // Erasing the first key moved the list down by one, so index 150 now names the key added at
    // step 151. The lookup must still find that key's own value.
    EXPECT_EQ(zoCustomHashTable_Get(t, expected[150].c_str()), &values[151]);
    // After the removal 199 tuples remain, so 199 is the first index past the end and gives null.
    EXPECT_EQ(zoCustomHashTable_GetKeyAtIndex(t, 199), nullptr);
    EXPECT_EQ(zoCustomHashTable_GetValueAtIndex(t, 0), &values[1]);
    zoCustomHashTable_Delete(t);
}

TEST(zoCustomHashTableTest, AddingAPresentKeyReplacesInPlace)
{
    zoCustomHashTable_t* t = zoCustomHashTable_New_String_String();
    EXPECT_TRUE(zoCustomHashTable_Add(t, "PLAY", "1"));
    EXPECT_TRUE(zoCustomHashTable_Add(t, "STOP", "1"));
    // The result tells whether the key was new, not whether the value was stored: false here still
    // replaces the value. A null key also gives false, and there nothing is stored.
    EXPECT_FALSE(zoCustomHashTable_Add(t, "PLAY", "2"));
    EXPECT_EQ(Keys(t), (std::vector<std::string>{"PLAY", "STOP"}));
    EXPECT_STREQ(static_cast<const char*>(zoCustomHashTable_Get(t, "PLAY")), "2");
    EXPECT_EQ(zoCustomHashTable_Get(t, "play"), nullptr); // exact keys
    EXPECT_FALSE(zoCustomHashTable_Add(t, nullptr, "x"));
    EXPECT_EQ(zoCustomHashTable_Get(t, nullptr), nullptr);
    zoCustomHashTable_Delete(t);
}

TEST(zoCustomHashTableTest, DuplicatesWhenAllowed)
{
    zoCustomHashTable_t* t = zoCustomHashTable_New_String_VoidPtr();
    // Switched on before the first Add, so the second "rule" becomes a tuple of its own at the end
    // instead of replacing the first.
    zoCustomHashTable_AllowDuplicates(t, true);
    int a = 1, b = 2, c = 3;
    zoCustomHashTable_Add(t, "rule", &a);
    zoCustomHashTable_Add(t, "other", &b);
    zoCustomHashTable_Add(t, "rule", &c);
    EXPECT_EQ(zoCustomHashTable_GetTupleCount(t), 3u);
    EXPECT_EQ(Keys(t), (std::vector<std::string>{"rule", "other", "rule"}));
    EXPECT_EQ(zoCustomHashTable_Get(t, "rule"), &a); // the earliest
    EXPECT_TRUE(zoCustomHashTable_Remove(t, "rule")); // every tuple of the key
    EXPECT_EQ(Keys(t), (std::vector<std::string>{"other"}));
    zoCustomHashTable_Delete(t);
}

// Keeps a count of living objects, so that a leak or a missing free shows up as a wrong number.
struct Owned {
    explicit Owned(int* aLive, int aValue) : mLive(aLive), mValue(aValue) { ++*mLive; }
    ~Owned() { --*mLive; }
    int* mLive;
    int mValue;
};

void FreeOwned(void* v)
{
    delete static_cast<Owned*>(v);
}

// The clone shares the original's counter, so copies made by Duplicate are counted together with
// the values they came from.
void* CloneOwned(const void* v)
{
    const Owned* o = static_cast<const Owned*>(v);
    return new Owned(o->mLive, o->mValue);
}

TEST(zoCustomHashTableTest, ValueHooksOwnValuesAndDuplicate)
{
    int live = 0;
    zoCustomHashTable_t* t = zoCustomHashTable_New_String_Other(FreeOwned, CloneOwned);
    zoCustomHashTable_Add(t, "a", new Owned(&live, 1)); // taken over
    zoCustomHashTable_Add(t, "b", new Owned(&live, 2));
    zoCustomHashTable_Add(t, "b", new Owned(&live, 3)); // replaces and frees the 2
    // Three objects were created and the replaced one was freed by the table. From Add onwards the
    // test must not delete them itself.
    EXPECT_EQ(live, 2);
    EXPECT_EQ(static_cast<Owned*>(zoCustomHashTable_Get(t, "b"))->mValue, 3);

    zoCustomHashTable_t* copy = zoCustomHashTable_Duplicate(t);
    // Two tables with two values each. Sharing pointers would leave this at 2 and free the values
    // twice later.
    EXPECT_EQ(live, 4);
    EXPECT_NE(zoCustomHashTable_Get(copy, "a"), zoCustomHashTable_Get(t, "a"));
    EXPECT_EQ(static_cast<Owned*>(zoCustomHashTable_Get(copy, "a"))->mValue, 1);
    EXPECT_TRUE(zoCustomHashTable_Remove(t, "a"));
    EXPECT_EQ(live, 3);
    zoCustomHashTable_Clear(t);
    // Clear frees the one value left in t, and the copy's two live on. The cleared table itself
    // still has to be deleted.
    EXPECT_EQ(live, 2);
    zoCustomHashTable_Delete(t);
    zoCustomHashTable_Delete(copy);
    EXPECT_EQ(live, 0);

    // Hooks installed later take effect the same way.
    zoCustomHashTable_t* later = zoCustomHashTable_New_String_VoidPtr();
    // The hooks go in clone first and free second, the reverse of
    // zoCustomHashTable_New_String_Other. They are set before the Add so that the value is freed
    // with the table.
    zoCustomHashTable_SetValueHooks(later, CloneOwned, FreeOwned);
    zoCustomHashTable_Add(later, "m", new Owned(&live, 5));
    zoCustomHashTable_Delete(later);
    EXPECT_EQ(live, 0);
    // Deleting a null table must be harmless.
    zoCustomHashTable_Delete(nullptr);
}

TEST(zoCustomHashTableTest, StringTablesCopyOnDuplicate)
{
    zoCustomHashTable_t* t = zoCustomHashTable_New_String_String();
    char* value = zoStrdup("Play,Stop");
    zoCustomHashTable_Add(t, "k", value);
    value[0] = 'X'; // the table holds its own copy
    zoFree(value);
    zoCustomHashTable_t* copy = zoCustomHashTable_Duplicate(t);
    // The original goes first, so a copy that merely shared its text would now be reading freed
    // memory.
    zoCustomHashTable_Delete(t);
    EXPECT_STREQ(static_cast<const char*>(zoCustomHashTable_Get(copy, "k")), "Play,Stop");
    zoCustomHashTable_Delete(copy);
}

// Passed through the callback's user pointer, because the callback receives a key and a value but
// not the table it has to change.
struct Walk {
    zoCustomHashTable_t* mTable;
    std::vector<std::string> mSeen;
};

void RemoveWhileWalking(const char* aKey, void*, void* aUser)
{
    Walk* w = static_cast<Walk*>(aUser);
    w->mSeen.push_back(aKey);
    // Acts once, on the first key, and removes one that the walk has not reached yet. The walk
    // must skip "c" without also losing "d", which follows it.
    if (w->mSeen.size() == 1)
        zoCustomHashTable_Remove(w->mTable, "c");
}

TEST(zoCustomHashTableTest, ForEachInOrderToleratesRemoval)
{
    zoCustomHashTable_t* t = zoCustomHashTable_New_String_VoidPtr();
    for (const char* k : {"a", "b", "c", "d"})
        zoCustomHashTable_Add(t, k, nullptr);
    Walk w{t, {}};
    zoCustomHashTable_ForEach(t, RemoveWhileWalking, &w);
    EXPECT_EQ(w.mSeen, (std::vector<std::string>{"a", "b", "d"}));
    zoCustomHashTable_Delete(t);
}

TEST(zoCustomHashTableDeathTest, DuplicatingOwnedValuesWithoutHookStops)
{
    // The statement runs in a child process, so stopping there does not end the test program, and
    // the text is matched against its error output. The table is empty, so the missing hook alone
    // must be enough to stop it.
    EXPECT_DEATH(
        {
            zoCustomHashTable_t* t = zoCustomHashTable_New_String_Other(FreeOwned, nullptr);
            zoCustomHashTable_Duplicate(t);
        },
        "no duplicate hook");
}

} // namespace

namespace {

// Random adds and removes against a plain ordered list of tuples.
TEST(zoCustomHashTableTest, RandomOperationsMatchAReference)
{
    // A fixed seed repeats the same sequence in every run, so a failure can be reproduced.
    std::mt19937 random(99);
    zoCustomHashTable_t* t = zoCustomHashTable_New_String_String();
    std::vector<std::pair<std::string, std::string> > reference;
    for (int step = 0; step < 3000; ++step) {
        // With 150 keys over 3000 steps, most operations meet keys seen before, which exercises
        // replacing, removing and adding again.
        std::string key = "k" + std::to_string(random() % 150);
        if (random() % 3 != 0) {
            std::string value = std::to_string(step);
            bool added = zoCustomHashTable_Add(t, key.c_str(), value.c_str());
            auto it = std::find_if(reference.begin(), reference.end(), [&](const auto& p) { return p.first == key; });
            EXPECT_EQ(added, it == reference.end());
            // A new key goes to the end, while a known one changes its value in place, the same
            // order rule the table has to follow.
            if (it == reference.end())
                reference.push_back({key, value});
            else
                it->second = value;
        } else {
            bool removed = zoCustomHashTable_Remove(t, key.c_str());
            auto it = std::find_if(reference.begin(), reference.end(), [&](const auto& p) { return p.first == key; });
            EXPECT_EQ(removed, it != reference.end());
            if (it != reference.end())
                reference.erase(it);
        }
    }
    // ASSERT stops the test when the sizes differ, because the loop below uses indexes of the
    // reference to read from the table.
    ASSERT_EQ(zoCustomHashTable_GetTupleCount(t), reference.size());
    for (uint32_t i = 0; i < reference.size(); ++i) {
        EXPECT_EQ(zoCustomHashTable_GetKeyAtIndex(t, i), reference[i].first);
        EXPECT_STREQ(static_cast<const char*>(zoCustomHashTable_Get(t, reference[i].first.c_str())),
                     reference[i].second.c_str());
    }
    zoCustomHashTable_Delete(t);
}

} // namespace
