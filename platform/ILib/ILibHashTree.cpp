#include "platform/ILib/ILibHashTree.h"

#include "platform/zoLog/zoAssert.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

struct ILibHashTree {
    std::map<std::string, void*> mEntries;
    std::recursive_mutex mLock;
    std::atomic<std::thread::id> mOwner;
    int mDepth = 0;
};

// The enumerator remembers the key it stands on rather than an iterator, so
// that keys may be added or deleted during a walk.
struct ILibHashTree_Enumerator {
    ILibHashTree* mTree;
    std::string mKey;
    bool mfStarted;
    bool mfEnded;
};

namespace {

std::string MakeKey(const char* aKey, int aKeyLength)
{
    if (aKey == nullptr || aKeyLength <= 0)
        return std::string();
    return std::string(aKey, static_cast<size_t>(aKeyLength));
}

} // namespace

ILibHashTree* ILibInitHashTree()
{
    return new ILibHashTree();
}

void ILibDestroyHashTree(ILibHashTree* aTree)
{
    delete aTree;
}

int ILibHasEntry(ILibHashTree* aTree, const char* aKey, int aKeyLength)
{
    zoAssert(aTree != nullptr);
    return aTree->mEntries.count(MakeKey(aKey, aKeyLength)) != 0 ? 1 : 0;
}

void ILibAddEntry(ILibHashTree* aTree, const char* aKey, int aKeyLength, void* aValue)
{
    zoAssert(aTree != nullptr);
    aTree->mEntries[MakeKey(aKey, aKeyLength)] = aValue;
}

void* ILibGetEntry(ILibHashTree* aTree, const char* aKey, int aKeyLength)
{
    zoAssert(aTree != nullptr);
    auto it = aTree->mEntries.find(MakeKey(aKey, aKeyLength));
    return it == aTree->mEntries.end() ? nullptr : it->second;
}

void ILibDeleteEntry(ILibHashTree* aTree, const char* aKey, int aKeyLength)
{
    zoAssert(aTree != nullptr);
    aTree->mEntries.erase(MakeKey(aKey, aKeyLength));
}

int ILibHashTree_GetCount(ILibHashTree* aTree)
{
    zoAssert(aTree != nullptr);
    return static_cast<int>(aTree->mEntries.size());
}

ILibHashTree_Enumerator* ILibHashTree_GetEnumerator(ILibHashTree* aTree)
{
    zoAssert(aTree != nullptr);
    ILibHashTree_Enumerator* e = new ILibHashTree_Enumerator();
    e->mTree = aTree;
    e->mfStarted = false;
    e->mfEnded = false;
    return e;
}

int ILibHashTree_MoveNext(ILibHashTree_Enumerator* aEnumerator)
{
    zoAssert(aEnumerator != nullptr);
    if (aEnumerator->mfEnded)
        return 1;
    std::map<std::string, void*>& entries = aEnumerator->mTree->mEntries;
    auto it = aEnumerator->mfStarted ? entries.upper_bound(aEnumerator->mKey) : entries.begin();
    aEnumerator->mfStarted = true;
    if (it == entries.end()) {
        aEnumerator->mfEnded = true;
        aEnumerator->mKey.clear();
        return 1;
    }
    aEnumerator->mKey = it->first;
    return 0;
}

void ILibHashTree_GetValue(ILibHashTree_Enumerator* aEnumerator, char** aKey, int* aKeyLength, void** aValue)
{
    zoAssert(aEnumerator != nullptr);
    char* key = nullptr;
    int length = 0;
    void* value = nullptr;
    if (aEnumerator->mfStarted && !aEnumerator->mfEnded) {
        auto it = aEnumerator->mTree->mEntries.find(aEnumerator->mKey);
        if (it != aEnumerator->mTree->mEntries.end()) {
            // The key copy lives in the map node, which stays put until erased.
            key = const_cast<char*>(it->first.c_str());
            length = static_cast<int>(it->first.size());
            value = it->second;
        }
    }
    if (aKey != nullptr)
        *aKey = key;
    if (aKeyLength != nullptr)
        *aKeyLength = length;
    if (aValue != nullptr)
        *aValue = value;
}

void ILibHashTree_DestroyEnumerator(ILibHashTree_Enumerator* aEnumerator)
{
    delete aEnumerator;
}

void ILibHashTree_Lock(ILibHashTree* aTree)
{
    zoAssert(aTree != nullptr);
    aTree->mLock.lock();
    if (aTree->mDepth++ == 0)
        aTree->mOwner.store(std::this_thread::get_id());
}

void ILibHashTree_UnLock(ILibHashTree* aTree)
{
    zoAssert(aTree != nullptr);
    zoAssertText(aTree->mOwner.load() == std::this_thread::get_id() && aTree->mDepth > 0,
                 "ILibHashTree_UnLock: lock not held by this thread", __FILE__, __LINE__);
    if (--aTree->mDepth == 0)
        aTree->mOwner.store(std::thread::id());
    aTree->mLock.unlock();
}
