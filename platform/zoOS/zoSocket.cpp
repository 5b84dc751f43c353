#include "platform/zoOS/zoSocket.h"

#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstring>
#include <mutex>

namespace {

const int kLogModule = 5;

std::mutex sInitMutex;
int sInitCount = 0;
struct sigaction sPreviousPipeAction;

std::mutex sResolverMutex;
zoSocketResolver sResolver = nullptr;
void* sResolverUser = nullptr;

int SystemResolve(const char* aName, uint32_t* aAddress)
{
    struct addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* result = nullptr;
    if (getaddrinfo(aName, nullptr, &hints, &result) != 0 || result == nullptr)
        return -1;
    int rc = -1;
    for (struct addrinfo* ai = result; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(struct sockaddr_in)) {
            *aAddress = reinterpret_cast<struct sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
            rc = 0;
            break;
        }
    }
    freeaddrinfo(result);
    return rc;
}

bool IsLoopback(uint32_t aAddress)
{
    return (ntohl(aAddress) >> 24) == 127;
}

} // namespace

void zoSocket_Init()
{
    std::lock_guard<std::mutex> lock(sInitMutex);
    if (sInitCount++ == 0) {
        struct sigaction ignore;
        memset(&ignore, 0, sizeof(ignore));
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &sPreviousPipeAction);
    }
}

void zoSocket_UnInit()
{
    std::lock_guard<std::mutex> lock(sInitMutex);
    if (sInitCount == 0)
        return;
    if (--sInitCount == 0)
        sigaction(SIGPIPE, &sPreviousPipeAction, nullptr);
}

int zoSocketGetInterfaceList(zoSocketInterface** aList)
{
    *aList = nullptr;
    struct ifaddrs* addresses = nullptr;
    if (getifaddrs(&addresses) != 0) {
        zoLog(kzoLog_Error, kLogModule, "zoSocket: cannot list the interfaces\n");
        return -1;
    }
    int count = 0;
    for (struct ifaddrs* a = addresses; a != nullptr; a = a->ifa_next)
        if (a->ifa_addr != nullptr && a->ifa_addr->sa_family == AF_INET)
            ++count;
    zoSocketInterface* list =
        static_cast<zoSocketInterface*>(zoMallocZeroed(sizeof(zoSocketInterface) * (size_t)(count > 0 ? count : 1)));
    int n = 0;
    for (struct ifaddrs* a = addresses; a != nullptr && n < count; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET)
            continue;
        zoSocketInterface& entry = list[n++];
        strncpy(entry.mName, a->ifa_name, sizeof(entry.mName) - 1);
        entry.mIndex = if_nametoindex(a->ifa_name);
        entry.mAddress = reinterpret_cast<struct sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
        entry.mMask = a->ifa_netmask != nullptr
                          ? reinterpret_cast<struct sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr
                          : 0xFFFFFFFFu;
        entry.mfUp = (a->ifa_flags & IFF_UP) != 0;
        entry.mfLoopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        entry.mfMulticast = (a->ifa_flags & IFF_MULTICAST) != 0;
    }
    freeifaddrs(addresses);
    if (n == 0) {
        zoFree(list);
        list = nullptr;
    }
    *aList = list;
    return n;
}

uint32_t zoSocketGetAddressFromDotForm(const char* aHost)
{
    if (aHost == nullptr)
        return 0;
    // Four decimal parts of at most three digits each, nothing else.
    uint32_t parts[4];
    const char* p = aHost;
    for (int i = 0; i < 4; ++i) {
        if (*p < '0' || *p > '9')
            return 0;
        uint32_t value = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + (uint32_t)(*p - '0');
            if (++digits > 3 || value > 255)
                return 0;
            ++p;
        }
        parts[i] = value;
        if (i < 3) {
            if (*p != '.')
                return 0;
            ++p;
        }
    }
    if (*p != '\0')
        return 0;
    return htonl((parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3]);
}

int zoSocketIsLocalIPAddress(const char* aHost)
{
    uint32_t address = zoSocketGetAddressFromDotForm(aHost);
    if (address == 0)
        return 0;
    if (IsLoopback(address))
        return 1;
    zoSocketInterface* list = nullptr;
    int count = zoSocketGetInterfaceList(&list);
    int found = 0;
    for (int i = 0; i < count; ++i)
        if (list[i].mAddress == address)
            found = 1;
    zoFree(list);
    return found;
}

void zoSocket_SetResolver(zoSocketResolver aResolver, void* aUser)
{
    std::lock_guard<std::mutex> lock(sResolverMutex);
    sResolver = aResolver;
    sResolverUser = aUser;
}

int zoSocketGetAddressInfo_Debug(const char* aName, uint32_t* aAddress, const char* aCaller)
{
    if (aName == nullptr || aName[0] == '\0' || aAddress == nullptr)
        return -1;
    uint32_t address = zoSocketGetAddressFromDotForm(aName);
    int rc = address != 0 ? 0 : -1;
    if (rc != 0) {
        zoSocketResolver resolver;
        void* user;
        {
            std::lock_guard<std::mutex> lock(sResolverMutex);
            resolver = sResolver;
            user = sResolverUser;
        }
        rc = resolver != nullptr ? resolver(aName, &address, user) : SystemResolve(aName, &address);
        if (rc == 0 && address == 0)
            rc = -1;
    }
    if (rc != 0) {
        zoLog(kzoLog_Warning, kLogModule, "%s: cannot resolve '%s'\n", aCaller != nullptr ? aCaller : "zoSocket",
              aName);
        return -1;
    }
    *aAddress = address;
    zoLog(kzoLog_Debug, kLogModule, "%s: '%s' is %u.%u.%u.%u\n", aCaller != nullptr ? aCaller : "zoSocket", aName,
          (unsigned)(ntohl(address) >> 24), (unsigned)((ntohl(address) >> 16) & 0xFF),
          (unsigned)((ntohl(address) >> 8) & 0xFF), (unsigned)(ntohl(address) & 0xFF));
    return 0;
}

uint32_t zoSocketGetAddressByName(const char* aName)
{
    uint32_t address = 0;
    zoSocketGetAddressInfo_Debug(aName, &address, "zoSocketGetAddressByName");
    return address;
}

int zoSocketGetLocalHostIPAddressList(zoSocketPolicy_t* /*aPolicy*/, uint32_t** aList)
{
    *aList = nullptr;
    zoSocketInterface* interfaces = nullptr;
    int count = zoSocketGetInterfaceList(&interfaces);
    if (count <= 0)
        return 0;
    uint32_t* list = static_cast<uint32_t*>(zoMalloc(sizeof(uint32_t) * (size_t)count));
    int n = 0;
    for (int i = 0; i < count; ++i) {
        if (!interfaces[i].mfUp || !IsLoopback(interfaces[i].mAddress))
            continue;
        bool seen = false;
        for (int j = 0; j < n; ++j)
            seen = seen || list[j] == interfaces[i].mAddress;
        if (!seen)
            list[n++] = interfaces[i].mAddress;
    }
    zoFree(interfaces);
    if (n == 0) {
        zoFree(list);
        list = nullptr;
    }
    *aList = list;
    return n;
}

int zoSocketGetIPAddressListAndMask(zoSocketPolicy_t* aPolicy, uint32_t** aAddresses, uint32_t** aMasks,
                                    uint32_t** aNetworks, int aFlags)
{
    *aAddresses = nullptr;
    *aMasks = nullptr;
    *aNetworks = nullptr;
    uint32_t* addresses = nullptr;
    int count = zoSocketPolicy_GetIPAddressList(aPolicy, &addresses, aFlags);
    if (count <= 0) {
        zoFree(addresses);
        return 0;
    }
    zoSocketInterface* interfaces = nullptr;
    int interfaceCount = zoSocketGetInterfaceList(&interfaces);
    uint32_t* masks = static_cast<uint32_t*>(zoMalloc(sizeof(uint32_t) * (size_t)count));
    uint32_t* networks = static_cast<uint32_t*>(zoMalloc(sizeof(uint32_t) * (size_t)count));
    for (int i = 0; i < count; ++i) {
        masks[i] = 0xFFFFFFFFu;
        for (int j = 0; j < interfaceCount; ++j)
            if (interfaces[j].mAddress == addresses[i]) {
                masks[i] = interfaces[j].mMask;
                break;
            }
        networks[i] = addresses[i] & masks[i];
    }
    zoFree(interfaces);
    *aAddresses = addresses;
    *aMasks = masks;
    *aNetworks = networks;
    return count;
}
