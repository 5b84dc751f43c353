/*
 * Checks the packed record, a list of entries that hold tagged items, through its C functions and
 * through the builder that makes a record in one go. Records are filled by SetData, AddData or the
 * builder, turned into one flat block by TakeData, and read back after NewData has taken that
 * block over. The helpers write the same content in different ways so that tests can compare
 * order, sizes and bytes. TakeData empties a record but does not free it, so the handle is still
 * released with zoPackedData_Free.
 */
#include "platform/zo/zoPackedData.h"
#include "platform/zo/zoPackedDataBuilder.h"
#include "platform/zo/zoStringArray.h"
#include "platform/zoLog/zoMemory.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

namespace {

// The stored length counts the terminator, so "text" becomes an item of 5 bytes. A failed ASSERT
// leaves this helper only; the calling test is marked as failed but runs on.
void PutText(zoPackedData_t* d, uint32_t entry, uint16_t tag, const char* text)
{
    ASSERT_TRUE(zoPackedData_SetData(d, entry, tag, text, (uint32_t)strlen(text) + 1));
}

// The type N decides how many bytes are stored, so callers name it: a bare 48 would go in as an
// int, and PutNumber<uint8_t> stores a single byte.
template <class N>
void PutNumber(zoPackedData_t* d, uint32_t entry, uint16_t tag, N value)
{
    ASSERT_TRUE(zoPackedData_SetData(d, entry, tag, &value, sizeof value));
}

// An icon-like record: two entries, texts and 32-bit numbers, tags out of order.
zoPackedData_t* MakeIcons()
{
    // The 2 does not create entries. Both are added by the loop, and ExpectIcons counts exactly
    // two.
    zoPackedData_t* d = zoPackedData_New(2);
    for (int i = 0; i < 2; ++i) {
        uint32_t e = zoPackedData_AddNewEntry(d);
        // Tag 4 goes in before 0, 1, 2 and 3, so that a record which sorted its tags would fail
        // the order check in ExpectIcons.
        PutText(d, e, 4, i == 0 ? "/icon48.png" : "/icon120.jpg");
        PutText(d, e, 0, i == 0 ? "image/png" : "image/jpeg");
        PutNumber<uint32_t>(d, e, 1, i == 0 ? 48 : 120);
        PutNumber<uint32_t>(d, e, 2, i == 0 ? 48 : 120);
        PutNumber<uint32_t>(d, e, 3, 24);
    }
    return d;
}

void ExpectIcons(const zoPackedData_t* d)
{
    // The count is asserted first, since the reads below address entries 0 and 1.
    ASSERT_EQ(zoPackedData_GetEntryCount(d), 2u);
    EXPECT_STREQ(zoPackedData_GetData(d, 0, 4), "/icon48.png");
    EXPECT_STREQ(zoPackedData_GetData(d, 1, 0), "image/jpeg");
    EXPECT_EQ(zoPackedData_GetDataAsUInt32(d, 1, 1), 120u);
    EXPECT_EQ(zoPackedData_GetTagCount(d, 0), 5);
    // Positions follow the order of writing in MakeIcons, not the tag values: position 0 answers
    // tag 4, position 1 answers tag 0.
    int order[] = {4, 0, 1, 2, 3};
    for (uint16_t i = 0; i < 5; ++i)
        EXPECT_EQ(zoPackedData_GetTagAt(d, 0, i), order[i]);
}

// The heap a record says it holds is what the heap hands out for it (glibc's
// main arena, this thread: many records, so that the few blocks the heap
// keeps aside on free do not count), for short texts kept in place and long
// ones, before and after compaction.
TEST(zoPackedDataTest, HeapUsageIsWhatTheHeapHolds)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator is not glibc's: its heap statistics say nothing here";
#endif
    // The ways a record can come about: written and left alone, written and compacted, taken from
    // the builder, and taken from the builder with one more item added.
    enum Form { kOpen, kCompacted, kSealed, kSealedThenChanged };
    struct Case {
        const char* name;
        size_t textLength;
        Form form;
    } cases[] = {
        {"short texts", 5, kOpen},
        {"long texts", 300, kOpen},
        {"long texts, compacted", 300, kCompacted},
        {"short texts, sealed", 5, kSealed},
        {"long texts, sealed", 300, kSealed},
        {"sealed, then changed", 300, kSealedThenChanged},
    };
    const size_t kRecords = 2000;
    // One builder serves all the records; Take leaves it empty, so the next AddEntry begins a new
    // record.
    zoPackedDataBuilder builder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text and the vector of pointers are allocated before the first heap reading, so they
        // do not count as bytes held by the records.
        std::string text(c.textLength, 'x');
        std::vector<zoPackedData_t*> records(kRecords);
        // uordblks is the total of bytes in use in the arena. Nothing measured may be freed before
        // the second reading, which is why the records are released only at the end of the case.
        size_t before = mallinfo2().uordblks;
        for (zoPackedData_t*& d : records) {
            // Both branches give a record two entries with tags 0 to 2 and the same text, so the
            // cases differ in the way of storing and not in the content.
            if (c.form == kSealed || c.form == kSealedThenChanged) {
                for (int e = 0; e < 2; ++e) {
                    uint32_t entry = builder.AddEntry();
                    for (uint16_t tag = 0; tag < 3; ++tag)
                        ASSERT_TRUE(builder.SetText(entry, tag, text.data(), (uint32_t)text.size()));
                }
                d = builder.Take();
                // Tag 7 is new to entry 1, so this write has to add an item to a record that came
                // from the builder. The reported heap size must still be right after it.
                if (c.form == kSealedThenChanged)
                    PutText(d, 1, 7, "changed");
                continue;
            }
            d = zoPackedData_New(2);
            for (int e = 0; e < 2; ++e) {
                // The capacities do not limit the entry: in the long cases three texts of 301
                // bytes with terminator, 903 in all, go into an entry opened with 64.
                uint32_t entry = zoPackedData_AddNewEntryWithCapacity(d, 8, 64);
                for (uint16_t tag = 0; tag < 3; ++tag)
                    PutText(d, entry, tag, text.c_str());
            }
            if (c.form == kCompacted)
                zoPackedData_Compact(d);
        }
        // The growth of the heap divided by the number of records gives the average bytes per
        // record.
        double held = double(mallinfo2().uordblks - before) / kRecords;
        // The first record stands for all of them, as each one in a case is made by the same
        // steps.
        double counted = zoPackedData_GetHeapUsage(records[0]);
        // The tolerance is 3 percent of the reported size: a record that reports 1000 bytes may
        // cost between 970 and 1030 on average.
        EXPECT_NEAR(held, counted, counted * 0.03);
        // The other forms must take more heap than their flat size. For a record fresh from the
        // builder no such claim is made.
        if (c.form != kSealed) {
            EXPECT_GT(zoPackedData_GetHeapUsage(records[0]), zoPackedData_GetMemoryUsage(records[0]));
        }
        for (zoPackedData_t* d : records)
            zoPackedData_Free(d);
    }
    // A null record uses no heap, in line with the other readers that accept null.
    EXPECT_EQ(0u, zoPackedData_GetHeapUsage(nullptr));
}

// The flat block changes hands here: from the record to the test by TakeData, then to a new record
// by NewData. Only the duplicate leaves it with the test.
TEST(zoPackedDataTest, FlatBytesRoundTrip)
{
    zoPackedData_t* d = MakeIcons();
    // Read before TakeData, because the record is empty afterwards. The reported usage is exactly
    // the length of the flat form.
    uint32_t usage = zoPackedData_GetMemoryUsage(d);
    char* flat = zoPackedData_TakeData(d);
    EXPECT_EQ(zoPackedData_S_GetFlatLength(flat), usage);
    EXPECT_EQ(zoPackedData_GetEntryCount(d), 0u); // emptied by TakeData
    zoPackedData_Free(d);

    // The duplicate has to come first: it leaves the block usable, while NewData below takes it
    // over.
    zoPackedData_t* copy = zoPackedData_NewDataDuplicate(flat);
    ExpectIcons(copy);
    zoPackedData_t* owner = zoPackedData_NewData(flat); // takes the bytes
    ExpectIcons(owner);
    EXPECT_EQ(zoPackedData_GetMemoryUsage(owner), usage);
    // The block went to this record, so the test does not free it separately. The copy has bytes
    // of its own and is released after it.
    zoPackedData_Free(owner);
    zoPackedData_Free(copy);

    // The flat form of a record without entries is valid input: it yields a record with a count of
    // 0, not null.
    char* empty = zoPackedData_S_TakeEmptyData();
    zoPackedData_t* e = zoPackedData_NewData(empty);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(zoPackedData_GetEntryCount(e), 0u);
    zoPackedData_Free(e);
}

// One good block is copied for each case and spoiled in a single 32-bit word, so each refusal can
// be traced to that word.
TEST(zoPackedDataTest, BadFlatBytesAreRefused)
{
    LogCapture log;
    zoPackedData_t* d = MakeIcons();
    char* flat = zoPackedData_TakeData(d);
    zoPackedData_Free(d);
    uint32_t length = zoPackedData_S_GetFlatLength(flat);

    // Null is refused by a null result, just like a damaged block.
    EXPECT_EQ(zoPackedData_NewData(nullptr), nullptr);

    // A block that claims more entries than it holds, one whose item length
    // runs past the end, and one with a wrong header word.
    struct Case {
        // Byte position of the word to overwrite. The sum 12 + 4 + 4 = 20 reaches the length of
        // the first item in the first entry, and 8 reaches the entry count, which becomes 3 where
        // MakeIcons made 2.
        uint32_t offset;
        uint32_t value;
    } cases[] = {{8, 3}, {12 + 4 + 4, 0x7FFFFFF0u}, {0, 0x12345678u}, {4, 5}};
    for (const Case& c : cases) {
        // Each case needs a fresh block from zoMalloc, because NewData is handed the block itself
        // and the test does not touch it again.
        char* bad = static_cast<char*>(zoMalloc(length));
        memcpy(bad, flat, length);
        memcpy(bad + c.offset, &c.value, 4);
        EXPECT_EQ(zoPackedData_NewData(bad), nullptr) << c.offset;
    }
    // Each of the four spoiled blocks has to leave a message. The check is for at least four, so
    // further messages do no harm.
    EXPECT_GE(log.Count("not a packed record"), 4u);
    // The good block was only copied from and never given to a record, so it is freed here.
    zoFree(flat);
}

// A getter may be wider or narrower than the stored number. Wider ones fill up with zeros,
// narrower ones keep the low bits: 0xDEADBEEF reads as 0xBEEF in 16 bits, and 0x0123456789ABCDEF
// as 0x89ABCDEF in 32.
TEST(zoPackedDataTest, NumbersReadWhateverWidthWasStored)
{
    zoPackedData_t* d = zoPackedData_New();
    zoPackedData_AddNewEntry(d);
    PutNumber<uint8_t>(d, 0, 1, 0xAB);
    PutNumber<uint16_t>(d, 0, 2, 0xBEEF);
    PutNumber<uint32_t>(d, 0, 3, 0xDEADBEEF);
    PutNumber<uint64_t>(d, 0, 4, 0x0123456789ABCDEFull);
    PutNumber<uint32_t>(d, 0, 6, 0); // a container flag stored as 32 bits
    PutText(d, 0, 5, "text");        // 5 bytes: not a number

    struct Case {
        uint16_t tag;
        uint16_t as16;
        uint32_t as32;
        uint64_t as64;
        // Tells a stored zero from a missing number: tags 6, 5 and 9 all read as 0, but only tag 6
        // is found.
        bool found;
    } cases[] = {
        {1, 0xAB, 0xAB, 0xAB, true},
        {2, 0xBEEF, 0xBEEF, 0xBEEF, true},
        {3, 0xBEEF, 0xDEADBEEF, 0xDEADBEEF, true},
        {4, 0xCDEF, 0x89ABCDEF, 0x0123456789ABCDEFull, true},
        {6, 0, 0, 0, true},
        {5, 0, 0, 0, false},
        {9, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a getter that left the flag untouched
        // would fail.
        bool found = !c.found;
        EXPECT_EQ(zoPackedData_GetDataAsUInt16(d, 0, c.tag, &found), c.as16) << c.tag;
        EXPECT_EQ(found, c.found) << c.tag;
        EXPECT_EQ(zoPackedData_GetDataAsUInt32(d, 0, c.tag), c.as32) << c.tag;
        EXPECT_EQ(zoPackedData_GetDataAsUInt64(d, 0, c.tag), c.as64) << c.tag;
    }
    zoPackedData_Free(d);
}

// The record has entries 0 and 1 with five items each, so entry 2 and position 5 are the first
// ones outside. Reads answer null, 0 or -1, and writes are refused.
TEST(zoPackedDataTest, OutOfRangeAnswersAbsent)
{
    zoPackedData_t* d = MakeIcons();
    // Starts at 99 to show that a failed read sets the length to 0 and does not leave the old
    // value.
    uint32_t length = 99;
    EXPECT_EQ(zoPackedData_GetData(d, 2, 0, &length), nullptr);
    EXPECT_EQ(length, 0u);
    // The largest index would wrap to 0 in a check that adds one to it.
    EXPECT_EQ(zoPackedData_GetData(d, 0xFFFFFFFFu, 0), nullptr);
    EXPECT_EQ(zoPackedData_GetData(d, 0, 77), nullptr);
    EXPECT_EQ(zoPackedData_GetDataAsUInt32(d, 5, 1), 0u);
    EXPECT_EQ(zoPackedData_GetTagCount(d, 2), 0);
    // A tag is a 16-bit number and 0 is a valid one, so absence is told by -1.
    EXPECT_EQ(zoPackedData_GetTagAt(d, 0, 5), -1);
    EXPECT_EQ(zoPackedData_GetTagAt(d, 3, 0), -1);
    EXPECT_EQ(zoPackedData_CopyEntry(d, 2, d), -1);
    // Writing never creates the entry it names; AddNewEntry has to come first.
    EXPECT_FALSE(zoPackedData_SetData(d, 2, 0, "x", 2));
    EXPECT_EQ(zoPackedData_GetDataArray(d, 9, 16, zoStringArray_UnFlattenerFunc), nullptr);
    // A null record reads as one without entries.
    EXPECT_EQ(zoPackedData_GetEntryCount(nullptr), 0u);
    EXPECT_EQ(zoPackedData_GetData(nullptr, 0, 0), nullptr);
    EXPECT_EQ(zoPackedData_GetTagCount(nullptr, 0), 0);
    EXPECT_EQ(zoPackedData_GetMemoryUsage(nullptr), 0u);
    // Freeing null is allowed and does nothing.
    zoPackedData_Free(nullptr);
    zoPackedData_Free(d);
}

// A tag occurs once in an entry: setting it again changes the bytes, not the number of items or
// their order.
TEST(zoPackedDataTest, SetReplacesInPlaceAndKeepsBytesExact)
{
    zoPackedData_t* d = zoPackedData_New();
    zoPackedData_AddNewEntry(d);
    PutText(d, 0, 10, "first");
    PutText(d, 0, 11, "second");
    PutText(d, 0, 10, "replaced, longer");
    EXPECT_EQ(zoPackedData_GetTagCount(d, 0), 2);
    EXPECT_EQ(zoPackedData_GetTagAt(d, 0, 0), 10); // kept its place
    EXPECT_STREQ(zoPackedData_GetData(d, 0, 10), "replaced, longer");

    // Bytes without a terminator still read as a terminated text.
    ASSERT_TRUE(zoPackedData_AddData(d, 0, 12, "abc", 3));
    uint32_t length = 0;
    EXPECT_STREQ(zoPackedData_GetData(d, 0, 12, &length), "abc");
    // The length is the one that was stored. The terminator that makes the text readable is not
    // counted.
    EXPECT_EQ(length, 3u);
    // The zero in the middle would end a string comparison after 'a', so this item is checked with
    // memcmp and its length.
    const char binary[] = {'a', '\0', 'b'};
    ASSERT_TRUE(zoPackedData_SetData(d, 0, 13, binary, 3));
    // Null with length 0 stores an empty item. Below it reads as a non-null pointer with length 0,
    // where a missing tag would read as null.
    ASSERT_TRUE(zoPackedData_SetData(d, 0, 14, nullptr, 0));
    char* flat = zoPackedData_TakeData(d);
    zoPackedData_t* back = zoPackedData_NewData(flat);
    EXPECT_EQ(memcmp(zoPackedData_GetData(back, 0, 13, &length), binary, 3), 0);
    EXPECT_EQ(length, 3u);
    EXPECT_NE(zoPackedData_GetData(back, 0, 14, &length), nullptr);
    EXPECT_EQ(length, 0u);
    zoPackedData_Free(back);
    zoPackedData_Free(d);
}

// Copies must not share bytes with their source in a way that lets a later change show through.
TEST(zoPackedDataTest, DuplicateAndCopyEntryAreIndependent)
{
    zoPackedData_t* d = MakeIcons();
    zoPackedData_t* dup = zoPackedData_Duplicate(d);
    PutText(d, 0, 4, "/changed");
    EXPECT_STREQ(zoPackedData_GetData(dup, 0, 4), "/icon48.png");

    zoPackedData_t* other = zoPackedData_New();
    // CopyEntry appends and returns the index in the target. Copying 1 and then 0 swaps the
    // entries, so entry 0 of the target is the JPEG one.
    EXPECT_EQ(zoPackedData_CopyEntry(dup, 1, other), 0);
    EXPECT_EQ(zoPackedData_CopyEntry(dup, 0, other), 1);
    EXPECT_STREQ(zoPackedData_GetData(other, 0, 0), "image/jpeg");
    // The same two entries in another order take the same number of bytes.
    EXPECT_EQ(zoPackedData_GetMemoryUsage(other), zoPackedData_GetMemoryUsage(dup));
    // Source and target are one record here, so the entry being read must survive the growth of
    // the list it is part of.
    EXPECT_EQ(zoPackedData_CopyEntry(other, 0, other), 2); // into itself
    EXPECT_STREQ(zoPackedData_GetData(other, 2, 0), "image/jpeg");
    EXPECT_GT(zoPackedData_GetMemoryUsage(other), zoPackedData_GetMemoryUsage(dup));
    zoPackedData_Free(other);
    zoPackedData_Free(dup);
    zoPackedData_Free(d);
}

// An array is stored as one item by a flattener function and rebuilt by its counterpart. The two
// must match, as the item itself is plain bytes.
TEST(zoPackedDataTest, StringArrayFieldRoundTrip)
{
    zoPackedData_t* d = zoPackedData_New(1);
    zoPackedData_AddNewEntry(d);
    zoArray_t* art = zoStringArray_New();
    zoStringArray_Append(art, "http://host/art.jpg");
    zoStringArray_Append(art, "JPEG_TN");
    // An empty string is an element like the others and must come back as the third one, not be
    // dropped.
    zoStringArray_Append(art, "");
    ASSERT_TRUE(zoPackedData_AddArray(d, 0, 16, art, zoStringArray_FlattenerFunc));
    // Deleted before the record is read, so the item has to hold its own copy of the strings.
    zoArray_Delete(art);

    char* flat = zoPackedData_TakeData(d);
    zoPackedData_Free(d);
    zoPackedData_t* back = zoPackedData_NewData(flat);
    // The result is a new array that belongs to the caller, who deletes it apart from the record.
    zoArray_t* got = zoPackedData_GetDataArray(back, 0, 16, zoStringArray_UnFlattenerFunc);
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(zoArray_GetCount(got), 3u);
    EXPECT_STREQ(static_cast<const char*>(zoArray_At(got, 0)), "http://host/art.jpg");
    EXPECT_STREQ(static_cast<const char*>(zoArray_At(got, 1)), "JPEG_TN");
    EXPECT_STREQ(static_cast<const char*>(zoArray_At(got, 2)), "");
    zoArray_Delete(got);
    EXPECT_EQ(zoPackedData_GetDataArray(back, 0, 17, zoStringArray_UnFlattenerFunc), nullptr);
    zoPackedData_Free(back);
}

} // namespace

namespace {

// Items of every length around the padding boundaries, in random tag order,
// survive the flat form unchanged.
TEST(zoPackedDataTest, RandomRecordsRoundTrip)
{
    // A fixed seed gives the same records on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 20; ++round) {
        zoPackedData_t* d = zoPackedData_New();
        // What was written to one entry: tags[i] belongs to bytes[i], in the order of writing.
        struct Expected {
            std::vector<uint16_t> tags;
            std::vector<std::string> bytes;
        };
        // Between 0 and 4 entries, so records without entries take part as well. An entry likewise
        // gets at most 7 items and may stay empty.
        std::vector<Expected> expected(random() % 5);
        for (Expected& e : expected) {
            uint32_t entry = zoPackedData_AddNewEntry(d);
            int items = (int)(random() % 8);
            for (int i = 0; i < items; ++i) {
                // Only 40 different tags, so that repeats do come up.
                uint16_t tag = (uint16_t)(random() % 40);
                // A repeated tag is skipped: SetData would replace the earlier item, and the lists
                // here would then hold one item more than the record.
                bool present = false;
                for (uint16_t t : e.tags)
                    present = present || t == tag;
                if (present)
                    continue;
                // Lengths run from 0 to 9 and the bytes take any value, zero included.
                std::string bytes(random() % 10, '\0');
                for (char& c : bytes)
                    c = (char)(random() % 256);
                ASSERT_TRUE(zoPackedData_SetData(d, entry, tag, bytes.data(), (uint32_t)bytes.size()));
                e.tags.push_back(tag);
                e.bytes.push_back(bytes);
            }
        }
        // The block goes straight from one record to the next, so there is no separate pointer to
        // free.
        zoPackedData_t* back = zoPackedData_NewData(zoPackedData_TakeData(d));
        zoPackedData_Free(d);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(zoPackedData_GetEntryCount(back), expected.size());
        for (uint32_t e = 0; e < expected.size(); ++e) {
            ASSERT_EQ(zoPackedData_GetTagCount(back, e), expected[e].tags.size());
            for (uint16_t i = 0; i < expected[e].tags.size(); ++i) {
                EXPECT_EQ(zoPackedData_GetTagAt(back, e, i), expected[e].tags[i]);
                uint32_t length = 0;
                const char* got = zoPackedData_GetData(back, e, expected[e].tags[i], &length);
                ASSERT_NE(got, nullptr);
                // Built from pointer and length, because the random bytes may contain zeros.
                EXPECT_EQ(std::string(got, length), expected[e].bytes[i]);
            }
        }
        zoPackedData_Free(back);
    }
}

} // namespace

// Items replaced by shorter, longer and the record's own bytes, then compacted.
TEST(zoPackedData, ReplacingItemsAndCompacting)
{
    zoPackedData_t* data = zoPackedData_New();
    // The 64 is no upper bound: the items below end up at 70, 70 and 6 bytes.
    uint32_t e = zoPackedData_AddNewEntryWithCapacity(data, 4, 64);
    ASSERT_TRUE(zoPackedData_SetData(data, e, 1, "a long first value", 19));
    ASSERT_TRUE(zoPackedData_SetData(data, e, 2, "two", 4));
    ASSERT_TRUE(zoPackedData_SetData(data, e, 1, "short", 6));
    EXPECT_STREQ(zoPackedData_GetData(data, e, 1), "short");
    // The sizes grow by one byte per round, from 20 to 69 characters. The last value stays in
    // place, which is where the 69 and the 70 with terminator further down come from.
    for (int i = 0; i < 50; ++i) {
        std::string value(20 + i, 'x');
        ASSERT_TRUE(zoPackedData_SetData(data, e, 2, value.c_str(), (uint32_t)value.size() + 1));
        EXPECT_EQ(zoPackedData_GetData(data, e, 2), value);
    }
    // The record's own bytes as the source of a new item and of a replacement.
    const char* own = zoPackedData_GetData(data, e, 1);
    // The source points into the record that is being changed, so SetData must not lose those
    // bytes if it moves its storage to make room.
    ASSERT_TRUE(zoPackedData_SetData(data, e, 3, own, 6));
    // The pointer is fetched again because the write before it may have moved the items.
    own = zoPackedData_GetData(data, e, 2);
    ASSERT_TRUE(zoPackedData_SetData(data, e, 1, own, 70));
    EXPECT_EQ(std::string(zoPackedData_GetData(data, e, 1)), std::string(69, 'x'));
    EXPECT_STREQ(zoPackedData_GetData(data, e, 3), "short");
    // Compacting may give back spare heap, but this figure is the size of the flat form and must
    // not change.
    uint32_t before = zoPackedData_GetMemoryUsage(data);
    zoPackedData_Compact(data);
    EXPECT_EQ(zoPackedData_GetMemoryUsage(data), before);
    EXPECT_STREQ(zoPackedData_GetData(data, e, 3), "short");
    EXPECT_EQ(zoPackedData_GetTagCount(data, e), 3u);
    // Tag 1 was replaced twice and still stands first.
    EXPECT_EQ(zoPackedData_GetTagAt(data, e, 0), 1);
    char* flat = zoPackedData_TakeData(data);
    zoPackedData_t* back = zoPackedData_NewData(flat);
    EXPECT_EQ(std::string(zoPackedData_GetData(back, 0, 1)), std::string(69, 'x'));
    EXPECT_STREQ(zoPackedData_GetData(back, 0, 2), std::string(69, 'x').c_str());
    zoPackedData_Free(back);
    zoPackedData_Free(data);
    // Compacting null is allowed and does nothing.
    zoPackedData_Compact(nullptr);
}

namespace {

// Returns the flat form and leaves the argument as it was: TakeData would empty it, so a duplicate
// is emptied instead. The string is built with the length, since flat bytes contain zeros, and the
// block is freed here because TakeData gave it away.
std::string FlatOf(const zoPackedData_t* aData)
{
    zoPackedData_t* copy = zoPackedData_Duplicate(aData);
    char* flat = zoPackedData_TakeData(copy);
    std::string bytes(flat, zoPackedData_S_GetFlatLength(flat));
    zoFree(flat);
    zoPackedData_Free(copy);
    return bytes;
}

// One step written the same way into a builder (before the record is taken)
// and into a record.
struct Write {
    int entry; // -1: a new entry
    // Not used when the step adds an entry.
    uint16_t tag;
    std::string bytes;
    bool own; // the bytes are the record's own: those of the tag given in bytes[0]
};

// For an own step the pointer from GetData goes straight back into SetData, without a copy in
// between, so that the record meets its own storage as the source. The overload for the builder
// must take the same steps, or the two results cannot be compared.
void Apply(zoPackedData_t* aData, const Write& aWrite)
{
    if (aWrite.entry < 0) {
        zoPackedData_AddNewEntry(aData);
        return;
    }
    if (aWrite.own) {
        uint32_t length = 0;
        const char* own = zoPackedData_GetData(aData, (uint32_t)aWrite.entry, (uint16_t)aWrite.bytes[0], &length);
        ASSERT_TRUE(zoPackedData_SetData(aData, (uint32_t)aWrite.entry, aWrite.tag, own, length));
        return;
    }
    // The bytes are stored as given, without a terminator added to the length.
    ASSERT_TRUE(zoPackedData_SetData(aData, (uint32_t)aWrite.entry, aWrite.tag, aWrite.bytes.data(),
                                     (uint32_t)aWrite.bytes.size()));
}

// Same steps as for a record, with the builder's own calls. For an own step the pointer likewise
// goes from GetData to SetData uncopied.
void Apply(zoPackedDataBuilder& aBuilder, const Write& aWrite)
{
    if (aWrite.entry < 0) {
        aBuilder.AddEntry();
        return;
    }
    if (aWrite.own) {
        uint32_t length = 0;
        const char* own = aBuilder.GetData((uint32_t)aWrite.entry, (uint16_t)aWrite.bytes[0], &length);
        ASSERT_TRUE(aBuilder.SetData((uint32_t)aWrite.entry, aWrite.tag, own, length));
        return;
    }
    ASSERT_TRUE(aBuilder.SetData((uint32_t)aWrite.entry, aWrite.tag, aWrite.bytes.data(), (uint32_t)aWrite.bytes.size()));
}

} // namespace

// A record made in a builder (one block) reads, flattens, duplicates and
// changes exactly as a record written item by item with the same steps:
// replacements shorter and longer, the record's own bytes, items added to an
// earlier entry, entries added after it was taken.
TEST(zoPackedDataBuilderTest, SealedRecordsBehaveAsWrittenOnes)
{
    // Long enough to contrast with the values of a few bytes that it replaces or is replaced by.
    const std::string longText(300, 'l');
    // The steps in built go to the builder and to a plain record; those in after go to both
    // records once the builder's one is taken. In "own bytes" tag 2 copies "creator" from tag 1,
    // tag 1 turns long, and tag 3 copies the long text. Afterwards tag 4 gets the long text from
    // tag 3, and tag 1 gets "creator" back from tag 2.
    struct Case {
        const char* name;
        std::vector<Write> built;
        std::vector<Write> after;
    } cases[] = {
        {"empty record", {}, {{-1, 0, "", false}, {0, 3, "x", false}}},
        {"entry without items", {{-1, 0, "", false}}, {{0, 1, "one", false}}},
        {"replacements in the builder",
         {{-1, 0, "", false}, {0, 5, "first value", false}, {0, 2, "ab", false}, {0, 5, "short", false},
          {0, 5, longText, false}, {0, 2, std::string("\0\1\2", 3), false}},
         {{0, 5, "s", false}, {0, 9, longText, false}}},
        {"own bytes",
         {{-1, 0, "", false}, {0, 1, "creator", false}, {0, 2, "\1", true}, {0, 1, longText, false},
          {0, 3, "\1", true}},
         {{0, 4, "\3", true}, {0, 1, "\2", true}}},
        {"items added to an earlier entry",
         {{-1, 0, "", false}, {0, 1, "a", false}, {-1, 0, "", false}, {1, 1, "b", false}, {0, 2, "c", false},
          {-1, 0, "", false}, {0, 3, "d", false}, {2, 7, "e", false}},
         {{1, 1, longText, false}, {-1, 0, "", false}, {3, 0, "f", false}}},
    };
    // Shared by all cases, so something left over from one record would show up in the next.
    zoPackedDataBuilder builder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zoPackedData_t* written = zoPackedData_New();
        for (const Write& w : c.built) {
            Apply(written, w);
            Apply(builder, w);
        }
        // Take comes between the two lists of steps: from here on there is an ordinary record,
        // changed by the same functions as the written one.
        zoPackedData_t* sealed = builder.Take();
        EXPECT_EQ(builder.GetEntryCount(), 0u); // left empty for the next record
        ASSERT_EQ(zoPackedData_GetEntryCount(sealed), zoPackedData_GetEntryCount(written));
        EXPECT_EQ(zoPackedData_GetMemoryUsage(sealed), zoPackedData_GetMemoryUsage(written));
        // Goes by position, so the order of the tags is compared along with the bytes.
        for (uint32_t e = 0; e < zoPackedData_GetEntryCount(written); ++e) {
            ASSERT_EQ(zoPackedData_GetTagCount(sealed, e), zoPackedData_GetTagCount(written, e));
            for (uint16_t i = 0; i < zoPackedData_GetTagCount(written, e); ++i) {
                int32_t tag = zoPackedData_GetTagAt(written, e, i);
                EXPECT_EQ(zoPackedData_GetTagAt(sealed, e, i), tag);
                uint32_t a = 0, b = 0;
                const char* got = zoPackedData_GetData(sealed, e, (uint16_t)tag, &a);
                const char* want = zoPackedData_GetData(written, e, (uint16_t)tag, &b);
                ASSERT_NE(got, nullptr);
                EXPECT_EQ(std::string(got, a), std::string(want, b));
                // The byte after the item is a terminator, outside the length, so a text stored
                // without one can be read as a C string.
                EXPECT_EQ(got[a], '\0');
            }
        }
        EXPECT_EQ(FlatOf(sealed), FlatOf(written));
        // Both copies are made before the steps in after, one as a whole and one entry by entry,
        // so that they can show whether later changes reach them.
        zoPackedData_t* copy = zoPackedData_Duplicate(sealed);
        zoPackedData_t* appended = zoPackedData_New();
        for (uint32_t e = 0; e < zoPackedData_GetEntryCount(sealed); ++e)
            EXPECT_EQ(zoPackedData_CopyEntry(sealed, e, appended), (int32_t)e);
        // The first change to a taken record happens here. For "empty record" it is an added
        // entry, so even a record without entries has to accept one.
        for (const Write& w : c.after) {
            Apply(written, w);
            Apply(sealed, w);
        }
        EXPECT_EQ(FlatOf(sealed), FlatOf(written));
        EXPECT_EQ(FlatOf(appended), FlatOf(copy)); // the copies did not change with it
        zoPackedData_Free(appended);
        zoPackedData_Free(copy);
        zoPackedData_Free(written);
        zoPackedData_Free(sealed);
    }
}

// Copying an entry of a sealed record into itself, and taking its flat bytes.
TEST(zoPackedDataBuilderTest, SealedRecordCopiesIntoItselfAndEmptiesOnTake)
{
    zoPackedDataBuilder builder;
    uint32_t e = builder.AddEntry();
    // SetText is given the length without the terminator, 11 for this name, unlike PutText, which
    // counts it.
    ASSERT_TRUE(builder.SetText(e, 4, "/icon48.png", 11));
    ASSERT_TRUE(builder.SetText(e, 0, "image/png", 9));
    zoPackedData_t* d = builder.Take();
    // The return value 1 is the index of the new entry, right after the only one there was.
    EXPECT_EQ(zoPackedData_CopyEntry(d, 0, d), 1);
    EXPECT_STREQ(zoPackedData_GetData(d, 1, 4), "/icon48.png");
    EXPECT_STREQ(zoPackedData_GetData(d, 0, 0), "image/png");
    uint32_t usage = zoPackedData_GetMemoryUsage(d);
    char* flat = zoPackedData_TakeData(d);
    EXPECT_EQ(zoPackedData_S_GetFlatLength(flat), usage);
    EXPECT_EQ(zoPackedData_GetEntryCount(d), 0u);
    EXPECT_EQ(zoPackedData_GetData(d, 0, 0), nullptr);
    // The emptied record can be used again, and its entries count from 0.
    EXPECT_EQ(zoPackedData_AddNewEntry(d), 0u);
    zoPackedData_t* back = zoPackedData_NewData(flat);
    // Entry 1 is the one copied within the record, so the copy made it into the flat form too.
    EXPECT_STREQ(zoPackedData_GetData(back, 1, 0), "image/png");
    zoPackedData_Free(back);
    zoPackedData_Free(d);
}
