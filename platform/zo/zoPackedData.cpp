#include "platform/zo/zoPackedData.h"

#include "platform/zoLog/zoAssert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const uint32_t kMagic = 0x5A4F5044u;
const uint32_t kHeaderSize = 12;     // magic, total length, entry count
const uint32_t kEntryHeaderSize = 4; // item count
const uint32_t kItemHeaderSize = 8;  // tag, reserved, length
const uint32_t kMaxFlatSize = 0x7FFFFFF0u;
const int kLogModule = 0;

// An item's bytes live in its entry's byte store, each followed by a zero
// byte; an entry thus takes two blocks whatever its number of items.
struct Item {
    uint16_t mTag;
    uint32_t mOffset;
    uint32_t mLength;
};

struct Entry {
    std::vector<Item> mItems;
    std::string mBytes;
    uint32_t mUnused = 0; // bytes of replaced items still in mBytes

    const Item* Find(uint16_t aTag) const
    {
        for (const Item& item : mItems)
            if (item.mTag == aTag)
                return &item;
        return nullptr;
    }
    const char* Bytes(const Item& anItem) const { return mBytes.data() + anItem.mOffset; }
    void Append(Item& anItem, const char* aBytes, uint32_t aLength)
    {
        anItem.mOffset = (uint32_t)mBytes.size();
        anItem.mLength = aLength;
        mBytes.append(aBytes, aLength);
        mBytes.push_back('\0');
    }
    // Drops the bytes of replaced items once they are the larger part.
    void Pack()
    {
        if (mUnused == 0 || mUnused < mBytes.size() / 2)
            return;
        std::string bytes;
        bytes.reserve(mBytes.size() - mUnused);
        for (Item& item : mItems) {
            uint32_t offset = (uint32_t)bytes.size();
            bytes.append(mBytes.data() + item.mOffset, item.mLength + 1u);
            item.mOffset = offset;
        }
        mBytes.swap(bytes);
        mUnused = 0;
    }
};

uint32_t Padded(uint32_t aLength)
{
    return (aLength + 3u) & ~3u;
}

uint32_t ReadU32(const char* p)
{
    uint32_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

void WriteU32(char* p, uint32_t v)
{
    memcpy(p, &v, sizeof v);
}

} // namespace

struct zoPackedData {
    std::vector<Entry> mEntries;

    const Entry* GetEntry(uint32_t anEntry) const
    {
        return anEntry < mEntries.size() ? &mEntries[anEntry] : nullptr;
    }

    uint64_t FlatSize() const
    {
        uint64_t size = kHeaderSize;
        for (const Entry& e : mEntries) {
            size += kEntryHeaderSize;
            for (const Item& item : e.mItems)
                size += kItemHeaderSize + Padded(item.mLength);
        }
        return size;
    }
};

namespace {

const Item* FindItem(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag, const Entry** anOwner)
{
    if (aData == nullptr)
        return nullptr;
    const Entry* e = aData->GetEntry(anEntry);
    *anOwner = e;
    return e != nullptr ? e->Find(aTag) : nullptr;
}

bool ReadNumber(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag, uint64_t* aValue)
{
    const Entry* owner = nullptr;
    const Item* item = FindItem(aData, anEntry, aTag, &owner);
    if (item == nullptr)
        return false;
    const char* p = owner->Bytes(*item);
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
    uint32_t total = zoPackedData_S_GetFlatLength(aFlat);
    if (total == 0)
        return nullptr;
    zoPackedData_t* data = new zoPackedData;
    uint32_t entries = ReadU32(aFlat + 8);
    uint32_t at = kHeaderSize;
    for (uint32_t e = 0; e < entries; ++e) {
        if (total - at < kEntryHeaderSize)
            goto bad;
        uint32_t items = ReadU32(aFlat + at);
        at += kEntryHeaderSize;
        if (items > (total - at) / kItemHeaderSize)
            goto bad;
        data->mEntries.emplace_back();
        Entry& entry = data->mEntries.back();
        entry.mItems.reserve(items);
        for (uint32_t i = 0; i < items; ++i) {
            if (total - at < kItemHeaderSize)
                goto bad;
            uint16_t tag;
            memcpy(&tag, aFlat + at, sizeof tag);
            uint32_t length = ReadU32(aFlat + at + 4);
            at += kItemHeaderSize;
            if (length > total - at || Padded(length) > total - at || entry.Find(tag) != nullptr)
                goto bad;
            Item item;
            item.mTag = tag;
            entry.Append(item, aFlat + at, length);
            entry.mItems.push_back(item);
            at += Padded(length);
        }
    }
    if (at != total)
        goto bad;
    return data;
bad:
    delete data;
    return nullptr;
}

} // namespace

zoPackedData_t* zoPackedData_New(uint32_t anEntryCountHint)
{
    zoPackedData_t* data = new zoPackedData;
    if (anEntryCountHint <= 1024)
        data->mEntries.reserve(anEntryCountHint);
    return data;
}

uint32_t zoPackedData_S_GetFlatLength(const char* aFlat)
{
    if (aFlat == nullptr || ReadU32(aFlat) != kMagic)
        return 0;
    uint32_t total = ReadU32(aFlat + 4);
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
    zoFree(aFlat);
    return data;
}

zoPackedData_t* zoPackedData_Duplicate(const zoPackedData_t* aData)
{
    if (aData == nullptr)
        return nullptr;
    return new zoPackedData(*aData);
}

void zoPackedData_Free(zoPackedData_t* aData)
{
    delete aData;
}

char* zoPackedData_TakeData(zoPackedData_t* aData)
{
    if (aData == nullptr)
        return zoPackedData_S_TakeEmptyData();
    uint64_t size = aData->FlatSize();
    if (size > kMaxFlatSize)
        zoFatalError("zoPackedData: record too large for its flat form");
    char* flat = static_cast<char*>(zoMallocZeroed((size_t)size));
    WriteU32(flat, kMagic);
    WriteU32(flat + 4, (uint32_t)size);
    WriteU32(flat + 8, (uint32_t)aData->mEntries.size());
    uint32_t at = kHeaderSize;
    for (const Entry& e : aData->mEntries) {
        WriteU32(flat + at, (uint32_t)e.mItems.size());
        at += kEntryHeaderSize;
        for (const Item& item : e.mItems) {
            memcpy(flat + at, &item.mTag, sizeof item.mTag);
            WriteU32(flat + at + 4, item.mLength);
            at += kItemHeaderSize;
            memcpy(flat + at, e.Bytes(item), item.mLength);
            at += Padded(item.mLength);
        }
    }
    aData->mEntries.clear();
    return flat;
}

char* zoPackedData_S_TakeEmptyData()
{
    zoPackedData empty;
    return zoPackedData_TakeData(&empty);
}

uint32_t zoPackedData_GetEntryCount(const zoPackedData_t* aData)
{
    return aData != nullptr ? (uint32_t)aData->mEntries.size() : 0;
}

uint32_t zoPackedData_AddNewEntry(zoPackedData_t* aData)
{
    if (aData == nullptr)
        zoFatalError("zoPackedData_AddNewEntry: no record");
    aData->mEntries.emplace_back();
    return (uint32_t)aData->mEntries.size() - 1;
}

uint32_t zoPackedData_AddNewEntryWithCapacity(zoPackedData_t* aData, uint16_t anItems, uint32_t aBytes)
{
    uint32_t entry = zoPackedData_AddNewEntry(aData);
    aData->mEntries[entry].mItems.reserve(anItems);
    aData->mEntries[entry].mBytes.reserve(aBytes < kMaxFlatSize ? aBytes : 0);
    return entry;
}

bool zoPackedData_SetData(zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag, const void* aBytes,
                          uint32_t aLength)
{
    if (aData == nullptr || anEntry >= aData->mEntries.size() || (aBytes == nullptr && aLength != 0))
        return false;
    if (aLength > kMaxFlatSize / 2)
        return false;
    Entry& entry = aData->mEntries[anEntry];
    const char* bytes = aLength != 0 ? static_cast<const char*>(aBytes) : "";
    for (Item& item : entry.mItems) {
        if (item.mTag == aTag) {
            if (aLength <= item.mLength) {
                // In place (memmove copes with bytes that are the record's own).
                memmove(&entry.mBytes[item.mOffset], bytes, aLength);
                entry.mBytes[item.mOffset + aLength] = '\0';
                entry.mUnused += item.mLength - aLength;
                item.mLength = aLength;
            } else {
                std::string copy(bytes, aLength); // the bytes may be this record's own
                entry.mUnused += item.mLength + 1u;
                entry.Append(item, copy.data(), aLength);
                entry.Pack();
            }
            return true;
        }
    }
    if (entry.mItems.size() >= 0xFFFFu)
        return false;
    Item item;
    item.mTag = aTag;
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
    if (aData == nullptr || anEntry >= aData->mEntries.size() || aFlattener == nullptr)
        return false;
    uint32_t length = 0;
    void* bytes = aFlattener(anArray, &length);
    bool ok = bytes != nullptr && zoPackedData_SetData(aData, anEntry, aTag, bytes, length);
    zoFree(bytes);
    return ok;
}

const char* zoPackedData_GetData(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag, uint32_t* aLength)
{
    const Entry* owner = nullptr;
    const Item* item = FindItem(aData, anEntry, aTag, &owner);
    if (aLength != nullptr)
        *aLength = item != nullptr ? item->mLength : 0;
    return item != nullptr ? owner->Bytes(*item) : nullptr;
}

uint16_t zoPackedData_GetDataAsUInt16(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aTag, bool* aFound)
{
    uint64_t v = 0;
    bool found = ReadNumber(aData, anEntry, aTag, &v);
    if (aFound != nullptr)
        *aFound = found;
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
    const Entry* owner = nullptr;
    const Item* item = FindItem(aData, anEntry, aTag, &owner);
    if (item == nullptr || anUnflattener == nullptr)
        return nullptr;
    return anUnflattener(owner->Bytes(*item), item->mLength);
}

uint16_t zoPackedData_GetTagCount(const zoPackedData_t* aData, uint32_t anEntry)
{
    const Entry* e = aData != nullptr ? aData->GetEntry(anEntry) : nullptr;
    return e != nullptr ? (uint16_t)e->mItems.size() : 0;
}

int32_t zoPackedData_GetTagAt(const zoPackedData_t* aData, uint32_t anEntry, uint16_t aPosition)
{
    const Entry* e = aData != nullptr ? aData->GetEntry(anEntry) : nullptr;
    if (e == nullptr || aPosition >= e->mItems.size())
        return -1;
    return e->mItems[aPosition].mTag;
}

int32_t zoPackedData_CopyEntry(const zoPackedData_t* aFrom, uint32_t anEntry, zoPackedData_t* aTo)
{
    const Entry* e = aFrom != nullptr ? aFrom->GetEntry(anEntry) : nullptr;
    if (e == nullptr || aTo == nullptr)
        return -1;
    Entry copy(*e); // aFrom may be aTo: copy before the vector grows
    aTo->mEntries.push_back(copy);
    return (int32_t)aTo->mEntries.size() - 1;
}

void zoPackedData_Compact(zoPackedData_t* aData)
{
    if (aData == nullptr)
        return;
    for (Entry& e : aData->mEntries) {
        e.mUnused = e.mUnused != 0 ? (uint32_t)e.mBytes.size() : 0; // every replaced byte goes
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
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)size;
}

uint32_t zoPackedData_GetHeapUsage(const zoPackedData_t* aData)
{
    if (aData == nullptr)
        return 0;
    uint64_t size = zoMemory_BlockSize(sizeof(zoPackedData)) +
                    zoMemory_BlockSize(aData->mEntries.capacity() * sizeof(Entry));
    const size_t inPlace = std::string().capacity(); // shorter texts live in the string itself
    for (const Entry& e : aData->mEntries) {
        size += zoMemory_BlockSize(e.mItems.capacity() * sizeof(Item));
        if (e.mBytes.capacity() > inPlace)
            size += zoMemory_BlockSize(e.mBytes.capacity() + 1);
    }
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)size;
}
