#include "platform/zo/zoStringSubstitution.h"

#include "platform/zoLog/zoMemory.h"

#include <cstdlib>
#include <cstring>

namespace {

// A growing malloc buffer; mFailed once an allocation failed.
struct Output {
    char* mData = nullptr;
    size_t mSize = 0;
    size_t mCapacity = 0;
    bool mFailed = false;

    void Append(const char* aBytes, size_t aLength)
    {
        if (mFailed)
            return;
        if (mSize + aLength + 1 > mCapacity) {
            size_t capacity = mCapacity == 0 ? 256 : mCapacity;
            while (capacity < mSize + aLength + 1)
                capacity *= 2;
            char* grown = static_cast<char*>(realloc(mData, capacity));
            if (grown == nullptr) {
                mFailed = true;
                return;
            }
            mData = grown;
            mCapacity = capacity;
        }
        memcpy(mData + mSize, aBytes, aLength);
        mSize += aLength;
        mData[mSize] = '\0';
    }
};

} // namespace

char* zoStringSubstitution_SubstituteEx(const char* aText, const char* aStart, const char* anEnd, int,
                                        zoStringSubstitution_Callback aCallback, void* aUser)
{
    if (aText == nullptr || aStart == nullptr || anEnd == nullptr || aCallback == nullptr || *aStart == '\0' ||
        *anEnd == '\0')
        return nullptr;
    const size_t startLength = strlen(aStart);
    const size_t endLength = strlen(anEnd);
    Output out;
    out.Append("", 0);
    const char* at = aText;
    while (!out.mFailed) {
        const char* start = strstr(at, aStart);
        if (start == nullptr) {
            out.Append(at, strlen(at));
            break;
        }
        out.Append(at, (size_t)(start - at));
        const char* name = start + startLength;
        const char* end = strstr(name, anEnd);
        const char* inner = strstr(name, aStart);
        const bool matched = end != nullptr && (inner == nullptr || inner >= end) &&
                             (size_t)(end - name) <= (size_t)kzoStringSubstitution_MaxName;
        if (!matched) {
            out.Append(start, startLength);
            at = name;
            continue;
        }
        char nameText[kzoStringSubstitution_MaxName + 1];
        memcpy(nameText, name, (size_t)(end - name));
        nameText[end - name] = '\0';
        char* replacement = aCallback(nameText, aUser);
        if (replacement != nullptr) {
            out.Append(replacement, strlen(replacement));
            zoFree(replacement);
        }
        at = end + endLength;
    }
    if (out.mFailed) {
        free(out.mData);
        return nullptr;
    }
    return out.mData;
}
