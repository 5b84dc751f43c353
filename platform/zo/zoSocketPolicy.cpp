#include "platform/zo/zoSocketPolicy.h"

#include "platform/zoLog/zoMemory.h"
#include "platform/zoOS/zoSocket.h"

#include <arpa/inet.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

struct zoSocketPolicy {
    int mFlags;
    void* mUserData;
    zoSocketPolicy_AcceptConnectionFunc mAccept;
    zoSocketPolicy_GetIPAddressListFunc mGetList;
    zoSocketPolicy_MapAddressFunc mMapLocal;
    std::mutex mMutex; // guards the filter
    std::vector<std::string> mInterfaces;
    int mfLoopback;
};

namespace {

bool IsLoopbackAddress(uint32_t aAddress)
{
    return (ntohl(aAddress) >> 24) == 127;
}

bool Selected(const std::vector<std::string>& aFilter, const zoSocketInterface& aInterface)
{
    if (aFilter.empty())
        return true;
    for (const std::string& entry : aFilter) {
        if (entry == aInterface.mName)
            return true;
        uint32_t address = zoSocketGetAddressFromDotForm(entry.c_str());
        if (address != 0 && address == aInterface.mAddress)
            return true;
    }
    return false;
}

} // namespace

zoSocketPolicy_t* zoSocketPolicy_New(int aFlags, void* aUserData)
{
    zoSocketPolicy_t* policy = new zoSocketPolicy;
    policy->mFlags = aFlags;
    policy->mUserData = aUserData;
    policy->mAccept = zoSocketPolicy_Default_AcceptConnection;
    policy->mGetList = zoSocketPolicy_Default_GetIPAddressList;
    policy->mMapLocal = zoSocketPolicy_Default_MapLocalIPAddressToLoopBack;
    policy->mfLoopback = 1;
    return policy;
}

void zoSocketPolicy_Delete(zoSocketPolicy_t* aPolicy)
{
    delete aPolicy;
}

void zoSocketPolicy_SetFilter(zoSocketPolicy_t* aPolicy, const char* aInterfaces, int aLoopback)
{
    if (aPolicy == nullptr)
        return;
    std::vector<std::string> filter;
    if (aInterfaces != nullptr) {
        std::string text(aInterfaces);
        size_t start = 0;
        while (start <= text.size()) {
            size_t comma = text.find(',', start);
            if (comma == std::string::npos)
                comma = text.size();
            std::string entry = text.substr(start, comma - start);
            size_t first = entry.find_first_not_of(" \t");
            size_t last = entry.find_last_not_of(" \t");
            if (first != std::string::npos)
                filter.push_back(entry.substr(first, last - first + 1));
            start = comma + 1;
        }
    }
    std::lock_guard<std::mutex> lock(aPolicy->mMutex);
    aPolicy->mInterfaces = filter;
    aPolicy->mfLoopback = aLoopback != 0;
}

int zoSocketPolicy_Configure(zoSocketPolicy_t* aPolicy, zoConfigFile_t* aConfigFile, const char* aSection)
{
    if (aPolicy == nullptr || aConfigFile == nullptr || aSection == nullptr)
        return -1;
    const char* interfaces = zoConfigFile_GetString(aConfigFile, aSection, "Interfaces", "");
    bool loopback = zoConfigFile_OptionIsSet(aConfigFile, aSection, "Loopback", true);
    zoSocketPolicy_SetFilter(aPolicy, interfaces, loopback ? 1 : 0);
    return 0;
}

void zoSocketPolicy_SetFunc(zoSocketPolicy_t* aPolicy, zoSocketPolicy_AcceptConnectionFunc aAccept,
                            zoSocketPolicy_GetIPAddressListFunc aGetList, zoSocketPolicy_MapAddressFunc aMapLocal)
{
    if (aPolicy == nullptr)
        return;
    aPolicy->mAccept = aAccept != nullptr ? aAccept : zoSocketPolicy_Default_AcceptConnection;
    aPolicy->mGetList = aGetList != nullptr ? aGetList : zoSocketPolicy_Default_GetIPAddressList;
    aPolicy->mMapLocal = aMapLocal != nullptr ? aMapLocal : zoSocketPolicy_Default_MapLocalIPAddressToLoopBack;
}

void* zoSocketPolicy_GetUserData(zoSocketPolicy_t* aPolicy)
{
    return aPolicy != nullptr ? aPolicy->mUserData : nullptr;
}

int zoSocketPolicy_GetIPAddressList(zoSocketPolicy_t* aPolicy, uint32_t** aList, int aFlags)
{
    if (aPolicy == nullptr)
        return zoSocketPolicy_Default_GetIPAddressList(nullptr, aList, aFlags);
    return aPolicy->mGetList(aPolicy, aList, aFlags);
}

int zoSocketPolicy_AcceptConnection(zoSocketPolicy_t* aPolicy, uint32_t aLocal, uint32_t aPeer)
{
    if (aPolicy == nullptr)
        return zoSocketPolicy_Default_AcceptConnection(nullptr, aLocal, aPeer);
    return aPolicy->mAccept(aPolicy, aLocal, aPeer);
}

uint32_t zoSocketPolicy_MapLocalIPAddress(zoSocketPolicy_t* aPolicy, uint32_t aAddress)
{
    if (aPolicy == nullptr)
        return zoSocketPolicy_Default_MapLocalIPAddressToLoopBack(nullptr, aAddress);
    return aPolicy->mMapLocal(aPolicy, aAddress);
}

int zoSocketPolicy_Default_GetIPAddressList(zoSocketPolicy_t* aPolicy, uint32_t** aList, int /*aFlags*/)
{
    *aList = nullptr;
    std::vector<std::string> filter;
    int loopback = 1;
    if (aPolicy != nullptr) {
        std::lock_guard<std::mutex> lock(aPolicy->mMutex);
        filter = aPolicy->mInterfaces;
        loopback = aPolicy->mfLoopback;
    }
    zoSocketInterface* interfaces = nullptr;
    int count = zoSocketGetInterfaceList(&interfaces);
    if (count <= 0)
        return 0;
    uint32_t* list = static_cast<uint32_t*>(zoMalloc(sizeof(uint32_t) * (size_t)count));
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const zoSocketInterface& entry = interfaces[i];
        if (!entry.mfUp || entry.mAddress == 0)
            continue;
        if (IsLoopbackAddress(entry.mAddress) && !loopback)
            continue;
        if (!Selected(filter, entry))
            continue;
        bool seen = false;
        for (int j = 0; j < n; ++j)
            seen = seen || list[j] == entry.mAddress;
        if (!seen)
            list[n++] = entry.mAddress;
    }
    zoFree(interfaces);
    if (n == 0) {
        zoFree(list);
        list = nullptr;
    }
    *aList = list;
    return n;
}

int zoSocketPolicy_Default_AcceptConnection(zoSocketPolicy_t* aPolicy, uint32_t aLocal, uint32_t aPeer)
{
    uint32_t peer = ntohl(aPeer);
    if (peer == 0 || peer == 0xFFFFFFFFu || (peer >> 28) == 0xE)
        return 0;
    if (aLocal == 0)
        return 1;
    uint32_t* list = nullptr;
    int count = zoSocketPolicy_GetIPAddressList(aPolicy, &list, 0);
    int accepted = 0;
    for (int i = 0; i < count; ++i)
        if (list[i] == aLocal)
            accepted = 1;
    zoFree(list);
    return accepted;
}

uint32_t zoSocketPolicy_Default_MapLocalIPAddressToLoopBack(zoSocketPolicy_t* /*aPolicy*/, uint32_t aAddress)
{
    if (aAddress == 0 || IsLoopbackAddress(aAddress))
        return aAddress;
    zoSocketInterface* interfaces = nullptr;
    int count = zoSocketGetInterfaceList(&interfaces);
    bool own = false;
    for (int i = 0; i < count; ++i)
        own = own || interfaces[i].mAddress == aAddress;
    zoFree(interfaces);
    return own ? htonl(0x7F000001u) : aAddress;
}
