#ifndef ZO_ZOPACKEDDATABUILDER_H
#define ZO_ZOPACKEDDATABUILDER_H

#include "platform/zo/zoPackedData.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Writes records in its own room, kept from record to record, and hands each
// out as one block of exact size (a sealed record; it reads like any other
// and opens into the usual form on its first change). Items are set as with
// zoPackedData_SetData.
class zoPackedDataBuilder {
public:
    zoPackedDataBuilder();
    ~zoPackedDataBuilder();
    zoPackedDataBuilder(const zoPackedDataBuilder&) = delete;
    zoPackedDataBuilder& operator=(const zoPackedDataBuilder&) = delete;

    // Drops what was written.
    void Clear();
    // Appends an empty entry; answers its position.
    uint32_t AddEntry();
    uint32_t GetEntryCount() const { return (uint32_t)mStarts.size(); }
    bool SetData(uint32_t anEntry, uint16_t aTag, const void* aBytes, uint32_t aLength);
    // aLength bytes of text stored with a terminating zero (aLength + 1 bytes).
    bool SetText(uint32_t anEntry, uint16_t aTag, const char* aText, uint32_t aLength);
    // As zoPackedData_GetData; valid until the builder changes.
    const char* GetData(uint32_t anEntry, uint16_t aTag, uint32_t* aLength = nullptr) const
    {
        const Slot* slot = anEntry < mStarts.size() ? const_cast<zoPackedDataBuilder*>(this)->Find(anEntry, aTag)
                                                    : nullptr;
        if (aLength != nullptr)
            *aLength = slot != nullptr ? slot->mLength : 0;
        return slot != nullptr ? mRoom.data() + slot->mOffset : nullptr;
    }
    // The record written so far (a new record, zoPackedData_Free); the
    // builder is left empty.
    zoPackedData_t* Take();

private:
    struct Slot {
        uint16_t mTag;
        uint32_t mOffset;
        uint32_t mLength;
    };
    enum { kTagsKept = 32 };
    // The slot of a tag in an existing entry, or null.
    Slot* Find(uint32_t anEntry, uint16_t aTag)
    {
        if (anEntry + 1 == mStarts.size() && aTag < kTagsKept) {
            const uint16_t position = mLastEntryTags[aTag];
            return position != 0 ? &mItems[mStarts[anEntry] + position - 1u] : nullptr;
        }
        return FindByScan(anEntry, aTag);
    }
    Slot* FindByScan(uint32_t anEntry, uint16_t aTag);
    bool Put(uint32_t anEntry, uint16_t aTag, const char* aBytes, uint32_t aLength, bool aText);

    std::vector<Slot> mItems;     // every entry's items, entry after entry
    std::vector<uint32_t> mStarts; // first item of each entry
    std::vector<char> mRoom;      // each item's bytes followed by a zero byte
    size_t mUsed = 0;             // bytes of mRoom written
    size_t mUnused = 0;           // bytes of replaced items
    // Position + 1 in the last entry of the items with a low tag (0: none).
    uint16_t mLastEntryTags[kTagsKept] = {};
};

#endif
