#ifndef TESTS_SUPPORT_HOSTPUMP_H
#define TESTS_SUPPORT_HOSTPUMP_H

// What every test host does on its own thread: hand the stack's completions
// to the host until a condition holds, and look through what it recorded.

#include <cstddef>
#include <functional>
#include <vector>

class UPnPStack;

// Handles the stack's completions until aDone answers true (true) or
// aTimeoutMs pass (the last answer of aDone, after one more round).
bool PumpStack(UPnPStack& aStack, const std::function<bool()>& aDone, int aTimeoutMs);

// Records with an mCommandID field.
template <class Seen>
size_t CountSeen(const std::vector<Seen>& aSeen, unsigned long aCommandID)
{
    size_t count = 0;
    for (const Seen& s : aSeen)
        count += s.mCommandID == aCommandID ? 1 : 0;
    return count;
}

template <class Seen>
const Seen* LastSeen(const std::vector<Seen>& aSeen, unsigned long aCommandID)
{
    for (auto it = aSeen.rbegin(); it != aSeen.rend(); ++it)
        if (it->mCommandID == aCommandID)
            return &*it;
    return nullptr;
}

// Pumps until a record with aUniqueID (an mUniqueID field) is there; the
// last such record, or null after aTimeoutMs.
template <class Seen>
const Seen* WaitForSeen(UPnPStack& aStack, const std::vector<Seen>& aSeen, unsigned long aUniqueID, int aTimeoutMs)
{
    const Seen* found = nullptr;
    PumpStack(
        aStack,
        [&] {
            for (const Seen& s : aSeen)
                if (s.mUniqueID == aUniqueID)
                    found = &s;
            return found != nullptr;
        },
        aTimeoutMs);
    return found;
}

#endif
