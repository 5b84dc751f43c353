#include "platform/UPnPUtil/UPnPIPAddressMonitor.h"

#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

const int kLogModule = 5;
// Periodic check: the only one without netlink, a safety net with it.
const uint64_t kPollMs = 5000;
const uint64_t kNetlinkPollMs = 60000;

struct Monitor {
    ILibChain_Link mLink; // first: the chain's object header
    ILibBaseChain_t* mChain;
    UPnPIPAddressMonitor_Callback mCallback;
    void* mUser;
    zoSocketPolicy_t* mPolicy;
    int mNetlinkFd;
    uint64_t mNextCheckMs;
    std::vector<uint32_t> mLast;
};

std::vector<uint32_t> CurrentList(zoSocketPolicy_t* aPolicy)
{
    uint32_t* list = nullptr;
    int count = zoSocketPolicy_GetIPAddressList(aPolicy, &list, 0);
    std::vector<uint32_t> result(list, list + (count > 0 ? count : 0));
    zoFree(list);
    std::sort(result.begin(), result.end());
    return result;
}

int OpenNetlink()
{
    int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return -1;
    struct sockaddr_nl local;
    memset(&local, 0, sizeof(local));
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_IPV4_IFADDR | RTMGRP_LINK;
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&local), sizeof(local)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

uint64_t Period(const Monitor* aMonitor)
{
    return aMonitor->mNetlinkFd >= 0 ? kNetlinkPollMs : kPollMs;
}

void PreSelect(void* aObject, ILibChain_PollSet* aSet, int* aBlockTimeMs)
{
    Monitor* monitor = static_cast<Monitor*>(aObject);
    uint64_t now = ILibChain_NowMs(monitor->mChain);
    if (now >= monitor->mNextCheckMs) {
        UPnPIPAddressMonitor_Check(monitor);
        monitor->mNextCheckMs = now + Period(monitor);
    }
    uint64_t wait = monitor->mNextCheckMs - now;
    if (*aBlockTimeMs < 0 || (uint64_t)*aBlockTimeMs > wait)
        *aBlockTimeMs = (int)wait;
    if (monitor->mNetlinkFd >= 0)
        ILibChain_PollSet_Add(aSet, monitor->mNetlinkFd, ILibChain_Readable);
}

void PostSelect(void* aObject, int aPollResult, ILibChain_PollSet* aSet)
{
    Monitor* monitor = static_cast<Monitor*>(aObject);
    if (aPollResult <= 0 || monitor->mNetlinkFd < 0 ||
        (ILibChain_PollSet_Ready(aSet, monitor->mNetlinkFd) & (ILibChain_Readable | ILibChain_Error)) == 0)
        return;
    // The events only say that something changed: drain them (bounded), then
    // compare the lists.
    char buffer[8192];
    bool any = false;
    for (int i = 0; i < 64; ++i) {
        ssize_t n = recv(monitor->mNetlinkFd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n < 0 && errno == ENOBUFS) {
            any = true; // events were lost: the comparison still tells
            continue;
        }
        if (n <= 0)
            break;
        any = true;
    }
    if (any)
        UPnPIPAddressMonitor_Check(monitor);
}

void Destroy(void* aObject)
{
    Monitor* monitor = static_cast<Monitor*>(aObject);
    if (monitor->mNetlinkFd >= 0)
        close(monitor->mNetlinkFd);
    monitor->~Monitor();
}

} // namespace

void* UPnPIPAddressMonitor_Create(ILibBaseChain_t* aChain, UPnPIPAddressMonitor_Callback aCallback, void* aUser,
                                  zoSocketPolicy_t* aPolicy)
{
    if (aChain == nullptr || aCallback == nullptr)
        return nullptr;
    Monitor* monitor = new (zoMallocZeroed(sizeof(Monitor))) Monitor();
    monitor->mLink.PreSelect = PreSelect;
    monitor->mLink.PostSelect = PostSelect;
    monitor->mLink.Destroy = Destroy;
    monitor->mChain = aChain;
    monitor->mCallback = aCallback;
    monitor->mUser = aUser;
    monitor->mPolicy = aPolicy;
    monitor->mNetlinkFd = OpenNetlink();
    if (monitor->mNetlinkFd < 0)
        zoLog(kzoLog_Warning, kLogModule, "IP address monitor: no netlink (errno %d), checking every %u ms\n", errno,
              (unsigned)kPollMs);
    monitor->mLast = CurrentList(aPolicy);
    monitor->mNextCheckMs = ILibChain_NowMs(aChain) + Period(monitor);
    if (ILibAddToChain(aChain, monitor) != 0)
        return nullptr; // refused: already destroyed and freed
    return monitor;
}

void UPnPIPAddressMonitor_Check(void* aMonitor)
{
    Monitor* monitor = static_cast<Monitor*>(aMonitor);
    if (monitor == nullptr)
        return;
    std::vector<uint32_t> now = CurrentList(monitor->mPolicy);
    if (now == monitor->mLast)
        return;
    monitor->mLast.swap(now);
    zoLog(kzoLog_Info, kLogModule, "IP address list changed (%u addresses)\n", (unsigned)monitor->mLast.size());
    monitor->mCallback(monitor->mUser);
}
