/*
 * Keeps entries of tagged items in two memory forms and writes either one as a flat block. The
 * open form gives each entry its own growable lists of items and bytes; the sealed form, laid out
 * by the builder's Take, holds the whole record in one allocation. Readers go through View, which
 * makes both forms look alike, while a change to a sealed record first goes through Open. Parse
 * rebuilds an open record from flat bytes and zoPackedData_TakeData produces them. Replaced bytes
 * stay in an entry's store, counted as unused, until a repack drops them.
 */
#include "platform/zo/zoPackedData.h"
#include "platform/zo/zoPackedDataBuilder.h"

#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <utility>
#include <string>
#include <vector>

namespace {

const uint32_t kMagic = 0x5A4F5044u;
const uint32_t kHeaderSize = 12;     // magic, total length, entry count
const uint32_t kEntryHeaderSize = 4; // item count
const uint32_t kItemHeaderSize = 8;  // tag, reserved, length
// Bounds the flat form and the sealed block alike. It lies below 2^31, so 32-bit positions and
// padded lengths within a block add up without wrapping.
const uint32_t kMaxFlatSize = 0x7FFFFFF0u;
const int kLogModule = 0;

// An item's bytes live in its entry's byte store, each followed by a zero
// byte; an entry thus takes two blocks whatever its number of items.
struct Item {
    uint16_t mTag;
    uint32_t mOffset;
    uint32_t mLength;
};

// The size of mBytes equals the sum of mLength + 1 over mItems, plus mUnused. Code that shortens,
// replaces or moves an item has to keep this true, because Pack sizes its new store from it.
struct Entry {
    std::vector<Item> mItems;
    std::string mBytes;
    uint32_t mUnused = 0; // bytes of replaced items still in mBytes

    const Item* Find(uint16_t aTag) const
    {
        // A linear search; the pointer holds only until mItems grows.
        for (const Item& item : mItems)
            if (item.mTag == aTag)
                return &item;
        return nullptr;
    }
    const char* Bytes(const Item& anItem) const { return mBytes.data() + anItem.mOffset; }
    void Append(Item& anItem, const char* aBytes, uint32_t aLength)
    {
        // Overwrites the item's old offset and length without counting the bytes they named, so a
        // caller that replaces an item adds those to mUnused beforehand.
        anItem.mOffset = (uint32_t)mBytes.size();
        anItem.mLength = aLength;
        mBytes.append(aBytes, aLength);
        mBytes.push_back('\0');
    }
    // Drops the bytes of replaced items once they are the larger part.
    void Pack()
    {
        // Waiting for half the store to be unused keeps repeated replacements from copying
        // everything each time. Growing one item from 10 to 20 to 30 bytes gives stores of 11, 32
        // and 63 bytes; unused is 11 after the first change (below 16, kept) and 32 after the
        // second (not below 31, packed down to 31 bytes).
        if (mUnused == 0 || mUnused < mBytes.size() / 2)
            return;
        std::string bytes;
        bytes.reserve(mBytes.size() - mUnused);
        for (Item& item : mItems) {
            uint32_t offset = (uint32_t)bytes.size();
            // The extra byte carries the item's closing zero along.
            bytes.append(mBytes.data() + item.mOffset, item.mLength + 1u);
            item.mOffset = offset;
        }
        mBytes.swap(bytes);
        mUnused = 0;
    }
};

// The items of one entry, in either form of the record.
struct EntryView {
    // These pointers are borrowed from the record and go stale when it changes or is freed.
    const Item* mItems = nullptr;
    uint32_t mCount = 0;
    const char* mBytes = nullptr;

    const Item* Find(uint16_t aTag) const
    {
        for (uint32_t i = 0; i < mCount; ++i)
            if (mItems[i].mTag == aTag)
                return &mItems[i];
        return nullptr;
    }
    const char* Bytes(const Item& anItem) const { return mBytes + anItem.mOffset; }
};

uint32_t Padded(uint32_t aLength)
{
    // Rounds up to a multiple of four: 0 stays 0, 5 gives 8, 8 stays 8. Lengths within three of
    // the 32-bit limit wrap to 0, so a length read from outside has to be bounded before it is
    // padded.
    return (aLength + 3u) & ~3u;
}

uint32_t ReadU32(const char* p)
{
    uint32_t v;
    // Copying works at any alignment of p; the number is in the machine's own byte order, as
    // WriteU32 leaves it.
    memcpy(&v, p, sizeof v);
    return v;
}

void WriteU32(char* p, uint32_t v)
{
    memcpy(p, &v, sizeof v);
}

// An entry of the open form holding what a view shows, in exact room.
Entry EntryOf(const EntryView& aView)
{
    // Only live items are copied, so the result has no unused bytes even when the source entry had
    // some.
    Entry e;
    e.mItems.reserve(aView.mCount);
    uint32_t bytes = 0;
    for (uint32_t k = 0; k < aView.mCount; ++k)
        bytes += aView.mItems[k].mLength + 1u;
    e.mBytes.reserve(bytes);
    for (uint32_t k = 0; k < aView.mCount; ++k) {
        // A copy, because Append gives it a new offset while the view still needs the old one.
        Item item = aView.mItems[k];
        e.Append(item, aView.Bytes(aView.mItems[k]), item.mLength);
        e.mItems.push_back(item);
    }
    return e;
}

} // namespace

// Two forms. Open: the entries as vectors, grown as the record is written.
// Sealed (made by zoPackedDataBuilder or a duplicate of a sealed record):
// one block, this header followed by the first item of each entry (one more
// than the entries), the items, then their bytes; item offsets count from
// the first byte. A sealed record opens (copies itself into the open form)
// on its first change; its block stays as it is.
struct zoPackedData {
    std::vector<Entry> mEntries;
    uint32_t mBlockSize = sizeof(zoPackedData); // bytes of this block
    uint32_t mSealedEntries = 0;
    uint32_t mSealedItems = 0;
    bool mSealed = false;

    // The three accessors build on each other: the items begin after mSealedEntries + 1 starts,
    // and the bytes after mSealedItems items. Both counts must therefore be set before the sealed
    // parts are located.
    const uint32_t* SealedStarts() const { return reinterpret_cast<const uint32_t*>(this + 1); }
    const Item* SealedItems() const { return reinterpret_cast<const Item*>(SealedStarts() + mSealedEntries + 1); }
    const char* SealedBytes() const { return reinterpret_cast<const char*>(SealedItems() + mSealedItems); }

    uint32_t EntryCount() const { return mSealed ? mSealedEntries : (uint32_t)mEntries.size(); }

    // The items of an entry and the bytes their offsets count from; false
    // when the entry is absent.
    bool View(uint32_t anEntry, EntryView* aView) const
    {
        if (mSealed) {
            if (anEntry >= mSealedEntries)
                return false;
            // An entry's items run from its own start to the next one. With starts 0, 2, 5, entry
            // 1 has the three items from position 2, and the extra last start spares the final
            // entry a special case.
            const uint32_t* starts = SealedStarts();
            aView->mItems = SealedItems() + starts[anEntry];
            aView->mCount = starts[anEntry + 1] - starts[anEntry];
            aView->mBytes = SealedBytes();
            return true;
        }
        if (anEntry >= mEntries.size())
            return false;
        const Entry& e = mEntries[anEntry];
        aView->mItems = e.mItems.data();
        aView->mCount = (uint32_t)e.mItems.size();
        aView->mBytes = e.mBytes.data();
        return true;
    }

    // Turns a sealed record into the open form, before a change.
    void Open()
    {
        if (!mSealed)
            return;
        // The new entries are built on the side because View reads the sealed block only while
        // mSealed and the counts are still set. They are switched over once every entry has been
        // copied.
        std::vector<Entry> entries(mSealedEntries);
        for (uint32_t i = 0; i < mSealedEntries; ++i) {
            EntryView view;
            View(i, &view);
            entries[i] = EntryOf(view);
        }
        mEntries.swap(entries);
        mSealed = false;
        mSealedEntries = 0;
        mSealedItems = 0;
    }

    uint64_t FlatSize() const
    {
        // Summed in 64 bits, so an oversized record shows up as too large instead of wrapping. One
        // entry with one 5-byte item takes 12 + 4 + 8 + 8 = 32 bytes.
        uint64_t size = kHeaderSize;
        for (uint32_t i = 0, n = EntryCount(); i < n; ++i) {
            EntryView view;
            View(i, &view);
            size += kEntryHeaderSize;
            for (uint32_t k = 0; k < view.mCount; ++k)
                size += kItemHeaderSize + Padded(view.mItems[k].mLength);
        }
        return size;
    }
};

namespace {

const Item* FindItem(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag, EntryView* aView)
{
    // The caller passes the view in because an item's offset means nothing without the byte base
    // that View fills in.
    if (aData == nullptr || !aData->View(anEntry, aView))
        return nullptr;
    return aView->Find(aTag);
}

zoPackedData_t* NewRecord(size_t aBlockSize)
{
    // Raw storage lets a sealed record carry its items behind the struct in the same allocation.
    // It has to be released as zoPackedData_Free does, with an explicit destructor call and the
    // matching operator delete.
    void* block = ::operator new(aBlockSize);
    zoPackedData_t* data = new (block) zoPackedData;
    data->mBlockSize = (uint32_t)aBlockSize;
    return data;
}

bool ReadNumber(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag, uint64_t* aValue)
{
    EntryView view;
    const Item* item = FindItem(aData, anEntry, aTag, &view);
    if (item == nullptr)
        return false;
    const char* p = view.Bytes(*item);
    // The stored length alone picks the width. Values are widened without a sign, so a single byte
    // 0xFF reads as 255, and an item of 3 bytes is not a number.
    switch (item->mLength) {
    case 1: {
        uint8_t v;
        memcpy(&v, p, 1);
        *aValue = v;
        return true;
    }
    case 2: {
        uint16_t v;
        memcpy(&v, p, 2);
        *aValue = v;
        return true;
    }
    case 4: {
        uint32_t v;
        memcpy(&v, p, 4);
        *aValue = v;
        return true;
    }
    case 8: {
        uint64_t v;
        memcpy(&v, p, 8);
        *aValue = v;
        return true;
    }
    default:
        return false;
    }
}

// Parses a flat block, reading no byte past the length its header gives;
// null when the bytes are not a complete flat record.
zoPackedData_t* Parse(const char* aFlat)
{
    // The block must have as many readable bytes as its header states; a length of at least 12
    // also covers the entry count read below.
    uint32_t total = zoPackedData_S_GetFlatLength(aFlat);
    if (total == 0)
        return nullptr;
    zoPackedData_t* data = NewRecord(sizeof(zoPackedData));
    uint32_t entries = ReadU32(aFlat + 8);
    uint32_t at = kHeaderSize;
    for (uint32_t e = 0; e < entries; ++e) {
        // The position does not pass total at any step, so total - at cannot wrap.
        if (total - at < kEntryHeaderSize)
            goto bad;
        uint32_t items = ReadU32(aFlat + at);
        at += kEntryHeaderSize;
        // Checked before the reserve, so the room asked for is limited to the item headers that
        // could fit in the rest of the block.
        if (items > (total - at) / kItemHeaderSize)
            goto bad;
        data->mEntries.emplace_back();
        Entry& entry = data->mEntries.back();
        entry.mItems.reserve(items);
        for (uint32_t i = 0; i < items; ++i) {
            // Needed again for each item, since the bytes of earlier items have used up part of
            // what the count check saw.
            if (total - at < kItemHeaderSize)
                goto bad;
            uint16_t tag;
            memcpy(&tag, aFlat + at, sizeof tag);
            uint32_t length = ReadU32(aFlat + at + 4);
            at += kItemHeaderSize;
            // The plain length is compared first because padding a huge one could wrap to a small
            // number. A tag repeated within an entry also makes the block bad, as a lookup would
            // reach only the first.
            if (length > total - at || Padded(length) > total - at || entry.Find(tag) != nullptr)
                goto bad;
            Item item;
            item.mTag = tag;
            entry.Append(item, aFlat + at, length);
            entry.mItems.push_back(item);
            at += Padded(length);
        }
    }
    // Bytes left over after the last entry make the block bad too.
    if (at != total)
        goto bad;
    return data;
bad:
    // Frees the entries built so far; no part of a bad block is handed out.
    zoPackedData_Free(data);
    return nullptr;
}

} // namespace

zoPackedData_t* zoPackedData_New(uint32_t anEntryCountHint)
{
    zoPackedData_t* data = NewRecord(sizeof(zoPackedData));
    // A larger hint is ignored rather than refused; the list then grows as entries are added.
    if (anEntryCountHint <= 1024)
        data->mEntries.reserve(anEntryCountHint);
    return data;
}

uint32_t zoPackedData_S_GetFlatLength(const char* aFlat)
{
    if (aFlat == nullptr || ReadU32(aFlat) != kMagic)
        return 0;
    uint32_t total = ReadU32(aFlat + 4);
    // Zero doubles as the "not a flat record" answer, which works because a real length is at
    // least the 12 bytes of the header.
    return total >= kHeaderSize && total <= kMaxFlatSize ? total : 0;
}

zoPackedData_t* zoPackedData_NewDataDuplicate(const char* aFlat)
{
    if (aFlat == nullptr)
        return nullptr;
    zoPackedData_t* data = Parse(aFlat);
    if (data == nullptr)
        zoLog(kzoLog_Error, kLogModule, "zoPackedData: not a packed record (Ptr=%p)\n", (const void*)aFlat);
    return data;
}

zoPackedData_t* zoPackedData_NewData(char* aFlat)
{
    zoPackedData_t* data = zoPackedData_NewDataDuplicate(aFlat);
    // Freed whether or not parsing worked. The record copied what it needed and keeps no pointer
    // into these bytes.
    zoFree(aFlat);
    return data;
}

zoPackedData_t* zoPackedData_Duplicate(const zoPackedData_t* aData)
{
    if (aData == nullptr)
        return nullptr;
    if (aData->mSealed) {
        // A sealed record copies as plain memory because it refers to its bytes by offset, not by
        // pointer. Only the part behind the struct is copied that way; the struct holds a vector
        // and is constructed afresh.
        zoPackedData_t* copy = NewRecord(aData->mBlockSize);
        copy->mSealed = true;
        copy->mSealedEntries = aData->mSealedEntries;
        copy->mSealedItems = aData->mSealedItems;
        memcpy(reinterpret_cast<char*>(copy) + sizeof(zoPackedData), reinterpret_cast<const char*>(aData) + sizeof(zoPackedData),
               aData->mBlockSize - sizeof(zoPackedData));
        return copy;
    }
    zoPackedData_t* copy = NewRecord(sizeof(zoPackedData));
    // Copies the byte stores as they are, including bytes of replaced items.
    copy->mEntries = aData->mEntries;
    return copy;
}

void zoPackedData_Free(zoPackedData_t* aData)
{
    if (aData == nullptr)
        return;
    // The counterpart of NewRecord, where the struct was constructed in raw storage.
    aData->~zoPackedData();
    ::operator delete(aData);
}

char* zoPackedData_TakeData(zoPackedData_t* aData)
{
    if (aData == nullptr)
        return zoPackedData_S_TakeEmptyData();
    // The size has to agree with the steps of the writing loop below; a change to the layout must
    // be made in both, and in Parse.
    uint64_t size = aData->FlatSize();
    if (size > kMaxFlatSize)
        zoFatalError("zoPackedData: record too large for its flat form");
    // Zeroed memory gives the two reserved bytes of each item header and the padding a fixed
    // value, so equal contents give equal flat bytes.
    char* flat = static_cast<char*>(zoMallocZeroed((size_t)size));
    WriteU32(flat, kMagic);
    WriteU32(flat + 4, (uint32_t)size);
    WriteU32(flat + 8, aData->EntryCount());
    uint32_t at = kHeaderSize;
    for (uint32_t i = 0, n = aData->EntryCount(); i < n; ++i) {
        EntryView view;
        aData->View(i, &view);
        WriteU32(flat + at, view.mCount);
        at += kEntryHeaderSize;
        for (uint32_t k = 0; k < view.mCount; ++k) {
            const Item& item = view.mItems[k];
            // The tag takes two bytes, two reserved bytes follow, and the length sits at offset 4.
            memcpy(flat + at, &item.mTag, sizeof item.mTag);
            WriteU32(flat + at + 4, item.mLength);
            at += kItemHeaderSize;
            memcpy(flat + at, view.Bytes(item), item.mLength);
            at += Padded(item.mLength);
        }
    }
    // Both forms are emptied. A sealed record stays sealed with zero entries, and Open turns it
    // into an empty open one on the next change.
    aData->mEntries.clear();
    aData->mSealedEntries = 0;
    aData->mSealedItems = 0;
    return flat;
}

char* zoPackedData_S_TakeEmptyData()
{
    // A temporary record on the stack is enough, as the flat block is a separate allocation. It
    // comes out as the bare 12-byte header with no entries.
    zoPackedData empty;
    return zoPackedData_TakeData(&empty);
}

uint32_t zoPackedData_GetEntryCount(const zoPackedData_t* aData)
{
    return aData != nullptr ? aData->EntryCount() : 0;
}

uint32_t zoPackedData_AddNewEntry(zoPackedData_t* aData)
{
    if (aData == nullptr)
        zoFatalError("zoPackedData_AddNewEntry: no record");
    aData->Open();
    aData->mEntries.emplace_back();
    return (uint32_t)aData->mEntries.size() - 1;
}

uint32_t zoPackedData_AddNewEntryWithCapacity(zoPackedData_t* aData, uint16_t anItems, uint32_t aBytes)
{
    uint32_t entry = zoPackedData_AddNewEntry(aData);
    aData->mEntries[entry].mItems.reserve(anItems);
    // A byte count at or above the limit reserves nothing and leaves the store to grow on demand.
    // Each item also takes one closing zero byte from this room.
    aData->mEntries[entry].mBytes.reserve(aBytes < kMaxFlatSize ? aBytes : 0);
    return entry;
}

bool zoPackedData_SetData(zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag, const void* aBytes,
                          uint32_t aLength)
{
    if (aData == nullptr || anEntry >= aData->EntryCount() || (aBytes == nullptr && aLength != 0))
        return false;
    if (aLength > kMaxFlatSize / 2)
        return false;
    if (aData->mSealed) {
        // The bytes may be the record's own: they stay where they are while it opens.
        std::string copy(static_cast<const char*>(aBytes != nullptr ? aBytes : ""), aLength);
        aData->Open();
        // Runs a second time on the open form; mSealed is now false, so it goes no deeper. The
        // local copy outlives the call.
        return zoPackedData_SetData(aData, anEntry, aTag, copy.data(), aLength);
    }
    Entry& entry = aData->mEntries[anEntry];
    const char* bytes = aLength != 0 ? static_cast<const char*>(aBytes) : "";
    // An existing tag keeps its position in the item list whichever way its bytes are replaced.
    for (Item& item : entry.mItems) {
        if (item.mTag == aTag) {
            if (aLength <= item.mLength) {
                // In place (memmove copes with bytes that are the record's own).
                memmove(&entry.mBytes[item.mOffset], bytes, aLength);
                entry.mBytes[item.mOffset + aLength] = '\0';
                // Shortening a 10-byte item to 4 leaves 6 unused bytes behind the new closing
                // zero.
                entry.mUnused += item.mLength - aLength;
                item.mLength = aLength;
            } else {
                std::string copy(bytes, aLength); // the bytes may be this record's own
                // Counted before Append overwrites the old length; the 1 is the old closing zero.
                entry.mUnused += item.mLength + 1u;
                entry.Append(item, copy.data(), aLength);
                entry.Pack();
            }
            return true;
        }
    }
    // Keeps the number of items within the 16 bits that zoPackedData_GetTagCount answers with.
    if (entry.mItems.size() >= 0xFFFFu)
        return false;
    Item item;
    item.mTag = aTag;
    // Bytes from this entry's own store are copied first, since Append grows that store. Bytes
    // held by other entries stay where they are.
    if (aLength != 0 && bytes >= entry.mBytes.data() && bytes < entry.mBytes.data() + entry.mBytes.size()) {
        std::string copy(bytes, aLength);
        entry.Append(item, copy.data(), aLength);
    } else {
        entry.Append(item, bytes, aLength);
    }
    entry.mItems.push_back(item);
    return true;
}

bool zoPackedData_AddData(zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag, const void* aBytes,
                          uint32_t aLength)
{
    return zoPackedData_SetData(aData, anEntry, aTag, aBytes, aLength);
}

bool zoPackedData_AddArray(zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag, const zoArray_t* anArray,
                           zoPackedData_FlattenerFunc aFlattener)
{
    if (aData == nullptr || anEntry >= aData->EntryCount() || aFlattener == nullptr)
        return false;
    uint32_t length = 0;
    void* bytes = aFlattener(anArray, &length);
    // A null result from the flattener counts as failure and leaves the entry unchanged. The
    // flattened block is given back in either case, because zoPackedData_SetData stores a copy.
    bool ok = bytes != nullptr && zoPackedData_SetData(aData, anEntry, aTag, bytes, length);
    zoFree(bytes);
    return ok;
}

const char* zoPackedData_GetData(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag, uint32_t* aLength)
{
    EntryView view;
    const Item* item = FindItem(aData, anEntry, aTag, &view);
    // The length is written even when the item is absent, which tells an item of zero bytes
    // (non-null pointer, length 0) from a missing one (null).
    if (aLength != nullptr)
        *aLength = item != nullptr ? item->mLength : 0;
    return item != nullptr ? view.Bytes(*item) : nullptr;
}

uint16_t zoPackedData_GetDataAsUInt16(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag, bool* aFound)
{
    uint64_t v = 0;
    bool found = ReadNumber(aData, anEntry, aTag, &v);
    if (aFound != nullptr)
        *aFound = found;
    // Keeps the low 16 bits: a 4-byte item holding 0x12345 answers 0x2345, and *aFound is still
    // true.
    return found ? (uint16_t)v : 0;
}

uint32_t zoPackedData_GetDataAsUInt32(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag, bool* aFound)
{
    uint64_t v = 0;
    bool found = ReadNumber(aData, anEntry, aTag, &v);
    if (aFound != nullptr)
        *aFound = found;
    return found ? (uint32_t)v : 0;
}

uint64_t zoPackedData_GetDataAsUInt64(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag, bool* aFound)
{
    uint64_t v = 0;
    bool found = ReadNumber(aData, anEntry, aTag, &v);
    if (aFound != nullptr)
        *aFound = found;
    return found ? v : 0;
}

zoArray_t* zoPackedData_GetDataArray(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag,
                                     zoPackedData_UnFlattenerFunc anUnflattener)
{
    EntryView view;
    const Item* item = FindItem(aData, anEntry, aTag, &view);
    if (item == nullptr || anUnflattener == nullptr)
        return nullptr;
    return anUnflattener(view.Bytes(*item), item->mLength);
}

uint16_t zoPackedData_GetTagCount(const zoPackedData_t* aData, uint32_t anEntry)
{
    EntryView view;
    return aData != nullptr && aData->View(anEntry, &view) ? (uint16_t)view.mCount : 0;
}

int32_t zoPackedData_GetTagAt(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aPosition)
{
    EntryView view;
    // The answer is wider than a tag so that -1 stays apart from every tag from 0 to 65535.
    if (aData == nullptr || !aData->View(anEntry, &view) || aPosition >= view.mCount)
        return -1;
    return view.mItems[aPosition].mTag;
}

int32_t zoPackedData_CopyEntry(const zoPackedData_t* aFrom, uint32_t anEntry, zoPackedData_t* aTo)
{
    EntryView view;
    if (aFrom == nullptr || !aFrom->View(anEntry, &view) || aTo == nullptr)
        return -1;
    Entry copy = EntryOf(view); // aFrom may be aTo: copy before the record changes
    // Open leaves the existing entries in order, so the copy lands behind them and its position is
    // the old entry count.
    aTo->Open();
    aTo->mEntries.push_back(std::move(copy));
    return (int32_t)aTo->mEntries.size() - 1;
}

void zoPackedData_Compact(zoPackedData_t* aData)
{
    // A sealed record was allocated at its exact size and has no spare capacity to give back.
    if (aData == nullptr || aData->mSealed)
        return;
    for (Entry& e : aData->mEntries) {
        e.mUnused = e.mUnused != 0 ? (uint32_t)e.mBytes.size() : 0; // every replaced byte goes
        // Unlike Pack, which waits for half the store, this rewrites the store for even one unused
        // byte. The reserve is larger than needed, and the shrink_to_fit calls below ask for the
        // rest back.
        if (e.mUnused != 0) {
            std::string bytes;
            bytes.reserve(e.mBytes.size());
            for (Item& item : e.mItems) {
                uint32_t offset = (uint32_t)bytes.size();
                bytes.append(e.mBytes.data() + item.mOffset, item.mLength + 1u);
                item.mOffset = offset;
            }
            e.mBytes.swap(bytes);
            e.mUnused = 0;
        }
        e.mItems.shrink_to_fit();
        e.mBytes.shrink_to_fit();
    }
    aData->mEntries.shrink_to_fit();
}

uint32_t zoPackedData_GetMemoryUsage(const zoPackedData_t* aData)
{
    if (aData == nullptr)
        return 0;
    uint64_t size = aData->FlatSize();
    // Capped at the largest 32-bit number instead of wrapping.
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)size;
}

uint32_t zoPackedData_GetHeapUsage(const zoPackedData_t* aData)
{
    if (aData == nullptr)
        return 0;
    // The record's own block keeps its full size after a sealed record opens, so it is counted
    // together with the vectors that Open made.
    uint64_t size = zoMemory_BlockSize(aData->mBlockSize) +
                    zoMemory_BlockSize(aData->mEntries.capacity() * sizeof(Entry));
    const size_t inPlace = std::string().capacity(); // shorter texts live in the string itself
    for (const Entry& e : aData->mEntries) {
        size += zoMemory_BlockSize(e.mItems.capacity() * sizeof(Item));
        // The capacity leaves out the string's closing zero, hence the extra byte.
        if (e.mBytes.capacity() > inPlace)
            size += zoMemory_BlockSize(e.mBytes.capacity() + 1);
    }
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)size;
}

// ---------------------------------------------------------------- builder

zoPackedDataBuilder::zoPackedDataBuilder() = default;
zoPackedDataBuilder::~zoPackedDataBuilder() = default;

void zoPackedDataBuilder::Clear()
{
    // Clearing keeps the capacity, and mRoom is left alone, so the next record reuses the memory.
    // Bytes in mRoom from mUsed on carry no meaning.
    mItems.clear();
    mStarts.clear();
    mUsed = 0;
    mUnused = 0;
    memset(mLastEntryTags, 0, sizeof mLastEntryTags);
}

uint32_t zoPackedDataBuilder::AddEntry()
{
    // An entry is only the position of its first item; two equal neighbouring starts mean an empty
    // entry. The tag table describes the last entry, so it starts again here.
    mStarts.push_back((uint32_t)mItems.size());
    memset(mLastEntryTags, 0, sizeof mLastEntryTags);
    return (uint32_t)mStarts.size() - 1;
}

zoPackedDataBuilder::Slot* zoPackedDataBuilder::FindByScan(uint32_t anEntry, uint16_t aTag)
{
    // The last entry has no following start and ends with the item list. The entry must exist,
    // which Put checks before it looks for a tag.
    uint32_t end = anEntry + 1 < mStarts.size() ? mStarts[anEntry + 1] : (uint32_t)mItems.size();
    for (uint32_t i = mStarts[anEntry]; i < end; ++i)
        if (mItems[i].mTag == aTag)
            return &mItems[i];
    return nullptr;
}

bool zoPackedDataBuilder::Put(uint32_t anEntry, uint16_t aTag, const char* aBytes, uint32_t aLength, bool aText)
{
    // A text counts its closing zero in its length: "abc" is stored with length 4 as text and 3 as
    // data. Both get one more zero behind them that is not counted.
    const uint32_t stored = aLength + (aText ? 1u : 0u);
    if (anEntry >= mStarts.size() || (aBytes == nullptr && aLength != 0) || stored > kMaxFlatSize / 2)
        return false;
    if (aLength == 0)
        aBytes = "";
    Slot* slot = Find(anEntry, aTag);
    // New bytes that fit go into the old place, so repeated updates of one size use no more room.
    if (slot != nullptr && stored <= slot->mLength) {
        char* at = mRoom.data() + slot->mOffset;
        memmove(at, aBytes, aLength); // the bytes may be the builder's own
        at[aLength] = '\0';
        at[stored] = '\0';
        mUnused += slot->mLength - stored;
        slot->mLength = stored;
        return true;
    }
    if (slot == nullptr) {
        const uint32_t start = mStarts[anEntry];
        const bool last = anEntry + 1 == mStarts.size();
        const uint32_t end = last ? (uint32_t)mItems.size() : mStarts[anEntry + 1];
        // The same limit per entry as in the open form; it also lets the position kept below fit
        // in 16 bits.
        if (end - start >= 0xFFFFu)
            return false;
        if (last) {
            mItems.emplace_back();
            slot = &mItems.back();
            // Holds the position within the entry plus one, so a noted tag differs from the 0 that
            // AddEntry and Clear fill in.
            if (aTag < kTagsKept)
                mLastEntryTags[aTag] = (uint16_t)(end - start + 1u);
        } else {
            // Items of all entries share one list, so adding to an earlier entry moves every later
            // item up by one and the later starts must follow. The tag table stays right because
            // its positions count from the last entry's start.
            slot = &*mItems.emplace(mItems.begin() + end);
            for (size_t e = anEntry + 1; e < mStarts.size(); ++e)
                ++mStarts[e];
        }
        slot->mTag = aTag;
    } else {
        // The item keeps its slot but gets a new place in the room; its old bytes and their
        // closing zero become unused.
        mUnused += slot->mLength + 1u;
    }
    slot->mOffset = (uint32_t)mUsed;
    slot->mLength = stored;
    const size_t need = mUsed + stored + 1u;
    // At least doubling the room keeps the total copying in proportion to the bytes written. Only
    // the mUsed bytes at the front are carried over.
    if (need > mRoom.size()) {
        // The bytes may be the builder's own: copied before the room moves.
        std::vector<char> room(need > 2 * mRoom.size() ? need : 2 * mRoom.size());
        if (mUsed != 0)
            memcpy(room.data(), mRoom.data(), mUsed);
        memcpy(room.data() + mUsed, aBytes, aLength);
        mRoom.swap(room);
    } else if (aLength != 0) {
        memcpy(mRoom.data() + mUsed, aBytes, aLength);
    }
    char* end = mRoom.data() + mUsed + aLength;
    end[0] = '\0';
    // For a text this is the uncounted zero behind the counted one; for plain data it is the same
    // byte as the line above.
    end[stored - aLength] = '\0';
    mUsed = need;
    return true;
}

bool zoPackedDataBuilder::SetData(uint32_t anEntry, uint16_t aTag, const void* aBytes, uint32_t aLength)
{
    return Put(anEntry, aTag, static_cast<const char*>(aBytes), aLength, false);
}

bool zoPackedDataBuilder::SetText(uint32_t anEntry, uint16_t aTag, const char* aText, uint32_t aLength)
{
    return Put(anEntry, aTag, aText, aLength, true);
}

zoPackedData_t* zoPackedDataBuilder::Take()
{
    const uint32_t entries = (uint32_t)mStarts.size();
    const uint32_t items = (uint32_t)mItems.size();
    // What remains is each live item with its closing zero, the exact room the sealed block needs.
    const size_t bytes = mUsed - mUnused;
    const size_t size = sizeof(zoPackedData) + sizeof(uint32_t) * (entries + 1u) + sizeof(Item) * items + bytes;
    if (size > kMaxFlatSize)
        zoFatalError("zoPackedData: record too large");
    zoPackedData_t* data = NewRecord(size);
    data->mSealed = true;
    data->mSealedEntries = entries;
    data->mSealedItems = items;
    uint32_t* starts = reinterpret_cast<uint32_t*>(data + 1);
    if (entries != 0)
        memcpy(starts, mStarts.data(), sizeof(uint32_t) * entries);
    // The closing start that View reads as the end of the last entry. A record without entries has
    // just this one, with the value 0.
    starts[entries] = items;
    Item* out = const_cast<Item*>(data->SealedItems());
    char* outBytes = const_cast<char*>(data->SealedBytes());
    // Slots are copied into the block as raw bytes and read back there as items, so both types
    // must keep the same layout.
    static_assert(sizeof(Slot) == sizeof(Item) && offsetof(Slot, mTag) == offsetof(Item, mTag) &&
                      offsetof(Slot, mOffset) == offsetof(Item, mOffset) &&
                      offsetof(Slot, mLength) == offsetof(Item, mLength),
                  "a slot is an item");
    // With nothing unused the bytes go over unchanged and the slot offsets stay right, so two
    // block copies do the whole job.
    if (mUnused == 0) {
        if (items != 0)
            memcpy(static_cast<void*>(out), mItems.data(), sizeof(Item) * items);
        if (bytes != 0)
            memcpy(outBytes, mRoom.data(), bytes);
    }
    uint32_t at = 0;
    // With unused bytes the live items are laid end to end and given new offsets. Say the first of
    // two items, "ab", was replaced by "abcd" after "xyz" was stored: the room holds 3 + 4 + 5
    // bytes, and the block gets "abcd" at offset 0 and "xyz" at 5.
    for (uint32_t i = 0; i < items && mUnused != 0; ++i) {
        const Slot& slot = mItems[i];
        Item item;
        item.mTag = slot.mTag;
        item.mLength = slot.mLength;
        item.mOffset = at;
        memcpy(outBytes + at, mRoom.data() + slot.mOffset, slot.mLength + 1u);
        at += slot.mLength + 1u;
        memcpy(static_cast<void*>(out + i), &item, sizeof item);
    }
    // The record holds copies of everything, so the builder can start on the next one at once.
    Clear();
    // A builder that once wrote a large record does not keep its room.
    if (mRoom.size() > 65536)
        std::vector<char>().swap(mRoom);
    // The list is empty by now, but only swapping in a fresh vector is sure to release its
    // capacity.
    if (mItems.capacity() > 4096)
        std::vector<Slot>().swap(mItems);
    if (mStarts.capacity() > 4096)
        std::vector<uint32_t>().swap(mStarts);
    return data;
}
