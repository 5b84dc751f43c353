/*
 * Holds media properties as a short list of keyed values, each a number or a text marked by
 * mfNumber. Both Set forms go through Store, which picks or adds the entry, and the getters go
 * through Find and convert when the stored kind differs. Complete derives missing entries from the
 * file path, so the path must be set first.
 */
#include "platform/zo/zoMediaInfo.h"

#include <cstring>
#include <sys/stat.h>

zoMediaInfo::zoMediaInfo() = default;

zoMediaInfo::~zoMediaInfo() = default;

const zoMediaInfo::Value* zoMediaInfo::Find(const char* aKey) const
{
    if (aKey == nullptr)
        return nullptr;
    for (const Value& v : mValues)
        if (v.mKey == aKey)
            return &v;
    return nullptr;
}

// Returns the entry to fill in, or null when nothing may be written. The pointer is good only
// until mValues next changes.
zoMediaInfo::Value* zoMediaInfo::Store(const char* aKey, bool aReplace)
{
    if (aKey == nullptr)
        return nullptr;
    Value* found = const_cast<Value*>(Find(aKey));
    if (found != nullptr)
        return aReplace ? found : nullptr;
    mValues.push_back(Value{aKey, false, 0, std::string()});
    return &mValues.back();
}

bool zoMediaInfo::Has(const char* aKey) const
{
    return Find(aKey) != nullptr;
}

uint32_t zoMediaInfo::GetUInt32(const char* aKey, uint32_t aDefault) const
{
    uint64_t value = GetUInt64(aKey, aDefault);
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)value;
}

uint64_t zoMediaInfo::GetUInt64(const char* aKey, uint64_t aDefault) const
{
    const Value* v = Find(aKey);
    if (v == nullptr)
        return aDefault;
    if (v->mfNumber)
        return v->mNumber;
    // The largest 64-bit number has 20 digits, so longer texts are refused, even those with
    // leading zeros.
    if (v->mText.empty() || v->mText.size() > 20)
        return aDefault;
    uint64_t value = 0;
    for (char c : v->mText) {
        if (c < '0' || c > '9')
            return aDefault;
        uint64_t next = value * 10 + (uint64_t)(c - '0');
        // Detects overflow: for "18446744073709551616" the last step wraps to 0, and 0 / 10 is not
        // the previous value.
        if (next / 10 != value)
            return aDefault;
        value = next;
    }
    return value;
}

zoCString zoMediaInfo::GetCString(const char* aKey, const char* aDefault) const
{
    const Value* v = Find(aKey);
    if (v == nullptr)
        return zoCString(aDefault);
    if (v->mfNumber)
        return zoCString::FromFormat("%llu", (unsigned long long)v->mNumber);
    return zoCString(v->mText.c_str(), (unsigned)v->mText.size());
}

void zoMediaInfo::Set(const char* aKey, const char* aText, bool aReplace)
{
    Value* v = Store(aKey, aReplace);
    if (v == nullptr)
        return;
    v->mfNumber = false;
    v->mNumber = 0;
    v->mText = aText != nullptr ? aText : "";
}

void zoMediaInfo::Set(const char* aKey, uint64_t aValue, bool aReplace)
{
    Value* v = Store(aKey, aReplace);
    if (v == nullptr)
        return;
    v->mfNumber = true;
    v->mNumber = aValue;
    v->mText.clear();
}

void zoMediaInfo::Remove(const char* aKey)
{
    const Value* v = Find(aKey);
    // The pointer from Find is turned into an index, because erase needs an iterator.
    if (v != nullptr)
        mValues.erase(mValues.begin() + (v - mValues.data()));
}

// ---- Filling in from the file ----

void zoMediaInfo::Complete(uint32_t aWhat)
{
    if ((aWhat & kCompleteExtension) != 0 && !Has("fe")) {
        const char* path = mFilePath.c_str();
        const char* slash = strrchr(path, '/');
        const char* name = slash != nullptr ? slash + 1 : path;
        // Only the part after the last slash is searched, so "/a.b/song" has no extension, while
        // "/a.b/Song.MP3" gives "mp3".
        const char* dot = strrchr(name, '.');
        if (dot != nullptr && dot[1] != 0) {
            zoCString extension(dot + 1);
            Set("fe", extension.Lower().c_str());
        }
    }
    if ((aWhat & kCompleteSize) != 0 && !Has("fs") && !mFilePath.IsEmpty()) {
        struct stat info;
        // Directories and devices get no "fs", as their st_size is not a content length.
        if (stat(mFilePath.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            Set("fs", (uint64_t)info.st_size);
    }
}
