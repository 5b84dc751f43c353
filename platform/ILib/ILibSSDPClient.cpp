/*
 * Discovers UPnP devices over SSDP as an object on an ILib chain. PreSelect applies address
 * changes, sends the M-SEARCH requests that are due and registers the sockets; PostSelect drains
 * the readable ones, and each datagram passes through HandleMessage, which updates the table of
 * known UDNs and calls the client's sink. Requests from outside set atomic flags and wake the
 * chain, so the work itself happens in the next PreSelect. The address list and the UDN table have
 * no lock, so code that touches them must run on the chain's thread.
 */
#include "platform/ILib/ILibSSDPClient.h"

#include "platform/ILib/ILibSSDPMessage.h"
#include "platform/ILib/ILibSSDPProtocol.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"
#include "platform/zoOS/zoSocket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace {

const int kLogModule = 5;
const int32_t kDefaultMaxAge = ILibSSDP_AssumedMaxAge;

// One local address: its unicast socket sends searches and receives answers;
// the shared multicast socket joined the group on its interface.
struct LocalAddress {
    // Address and mask are kept in network byte order, as sin_addr holds them; they need ntohl
    // before any comparison by size.
    uint32_t mAddress;
    uint32_t mMask;
    // Interface index; 0 when the interface list had no entry for the address.
    unsigned mIndex;
    // Plain descriptor: copies of this struct share it, and only CloseAddress closes it.
    int mFd;
    bool mfJoined;
};

// An unconfirmed UDN (no description of it parsed yet) keeps its place in
// the table this long at most, whatever max-age it claims.
const uint64_t kUnconfirmedHoldMs = 180000;

// What is remembered of one advertised device. Entries are not removed by a timer: an expired one
// stays until its UDN is seen again, says byebye, or a full table needs room.
struct KnownUDN {
    uint64_t mExpiryMs;    // from the advertised max-age
    uint64_t mFirstSeenMs;
    uint64_t mSequence; // order of first sight: breaks ties of one pass's time
    // Local address on which the device was heard, or the one facing its LOCATION host.
    uint32_t mArrival;
    bool mfConfirmed;
};

// An unconfirmed device can't prolong its stay by advertising again, since mFirstSeenMs does not
// move. First seen at 10000 ms with a max-age of 1800 s, it ends at 190000; once confirmed, the
// same entry lasts until 1810000.
uint64_t EffectiveExpiry(const KnownUDN& aEntry)
{
    if (aEntry.mfConfirmed)
        return aEntry.mExpiryMs;
    return std::min(aEntry.mExpiryMs, aEntry.mFirstSeenMs + kUnconfirmedHoldMs);
}

const uint32_t kMagic = 0x53534450; // "SSDP"

struct SSDPClient {
    ILibChain_Link mLink; // first: the chain's object header
    uint32_t mMagic;      // tells this module from the no-SSDP client, whose
                          // objects reach the same sink as senders
    ILibBaseChain_t* mChain;
    zoSocketPolicy_t* mPolicy;
    // Multicast group in network byte order, whereas mPort is in host order.
    uint32_t mGroup;
    uint16_t mPort;
    uint32_t mMX;
    uint32_t mSearchCount;
    uint32_t mSearchSpacing;
    uint32_t mTTL;
    // Only reported through ILibSSDP_GetMaxDevices; the table here is bounded by mMaxUDNs.
    uint32_t mMaxDevices;
    uint32_t mMaxUDNs;
    uint32_t mMaxPacketsPerPass;
    uint32_t mMaxAgeLimit;
    std::string mTarget;
    // Name used in log lines only; it equals the search target until ILibSSDPClientModule_SetID
    // changes it.
    std::string mID;
    ILibSSDPClientSink mSink;
    void* mUser;

    std::mutex mMutex; // guards the searcher sink
    ILibSSDPSearcherInfoSink mSearcherSink = nullptr;
    void* mSearcherUser = nullptr;

    // Starts out true, so the first PreSelect sends a search without being asked.
    std::atomic<bool> mfSearchRequested{true};
    std::atomic<bool> mfAddressesChanged{false};
    uint32_t mSearchesLeft = 0;
    uint64_t mNextSearchMs = 0;

    // Stays -1 when the port can't be bound. The client then still searches and receives answers
    // on its unicast sockets, so every use tests for it.
    int mMulticastFd = -1;
    std::vector<LocalAddress> mAddresses;
    std::map<std::string, KnownUDN> mKnown;
    uint64_t mNextSequence = 0;
    // Limits the warning to one for each time the table is found full; the next UDN that is
    // tracked resets it.
    bool mfTableFullLogged = false;
};

void SetNonBlocking(int aFd)
{
    int flags = fcntl(aFd, F_GETFL, 0);
    fcntl(aFd, F_SETFL, flags | O_NONBLOCK);
    // Keeps the descriptor from being inherited by programs the process starts with exec.
    fcntl(aFd, F_SETFD, FD_CLOEXEC);
}

std::string Dotted(uint32_t aAddress)
{
    char text[INET_ADDRSTRLEN];
    struct in_addr a;
    a.s_addr = aAddress;
    inet_ntop(AF_INET, &a, text, sizeof(text));
    return text;
}

// Returns the socket that hears NOTIFYs and other clients' searches, or -1. It joins no group
// itself; Join does that for each interface.
int OpenMulticastSocket(SSDPClient* aClient)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    SetNonBlocking(fd);
    int on = 1;
    // Lets other SSDP programs on the same host bind the same port too.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    // Drain relies on this to learn the interface on which a datagram came in.
    setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof(on));
    int off = 0;
    // Without this, Linux would also deliver datagrams of groups that other sockets on the host
    // have joined.
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof(off));
    struct sockaddr_in local;
    memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    local.sin_port = htons(aClient->mPort);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&local), sizeof(local)) != 0) {
        zoLog(kzoLog_Error, kLogModule, "SSDP client: cannot bind the multicast port %u (errno %d)\n", (unsigned)aClient->mPort,
              errno);
        close(fd);
        return -1;
    }
    return fd;
}

// Adds or drops the group membership on the interface of aLocal. A drop has to name the same
// interface as the join did, so it must come before mIndex is changed.
bool Join(SSDPClient* aClient, LocalAddress& aLocal, bool aJoin)
{
    struct ip_mreqn request;
    memset(&request, 0, sizeof(request));
    request.imr_multiaddr.s_addr = aClient->mGroup;
    request.imr_address.s_addr = aLocal.mAddress;
    request.imr_ifindex = (int)aLocal.mIndex;
    return setsockopt(aClient->mMulticastFd, IPPROTO_IP, aJoin ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &request,
                      sizeof(request)) == 0;
}

// Opens the socket that sends searches from aAddress. No port is set, so the system picks a free
// one, and answers to a search come back to that port. If any step fails the socket is closed and
// -1 returned.
int OpenUnicastSocket(SSDPClient* aClient, uint32_t aAddress)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    SetNonBlocking(fd);
    struct sockaddr_in local;
    memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = aAddress;
    struct in_addr interfaceAddress;
    interfaceAddress.s_addr = aAddress;
    int ttl = (int)aClient->mTTL;
    // Looping back lets devices on this same host hear the search. The client's own copy comes
    // back as well and is recognised in HandleMessage.
    unsigned char loop = 1;
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&local), sizeof(local)) != 0 ||
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &interfaceAddress, sizeof(interfaceAddress)) != 0 ||
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl)) != 0 ||
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof(loop)) != 0) {
        zoLog(kzoLog_Warning, kLogModule, "SSDP client: cannot use address %s (errno %d)\n", Dotted(aAddress).c_str(), errno);
        close(fd);
        return -1;
    }
    return fd;
}

// Drops the membership while the multicast socket is still open, then closes the unicast one.
// Resetting the fields makes a second call do nothing.
void CloseAddress(SSDPClient* aClient, LocalAddress& aLocal)
{
    if (aLocal.mfJoined && aClient->mMulticastFd >= 0)
        Join(aClient, aLocal, false);
    if (aLocal.mFd >= 0)
        close(aLocal.mFd);
    aLocal.mFd = -1;
    aLocal.mfJoined = false;
}

// Brings the sockets in line with the socket policy's address list.
void UpdateAddresses(SSDPClient* aClient)
{
    uint32_t* list = nullptr;
    int count = zoSocketPolicy_GetIPAddressList(aClient->mPolicy, &list, 0);
    zoSocketInterface* interfaces = nullptr;
    int interfaceCount = zoSocketGetInterfaceList(&interfaces);

    // The new list is built beside the old one: addresses still wanted move over with their open
    // sockets, the others are closed, new ones are added, and the swap at the end puts it in
    // place.
    std::vector<LocalAddress> kept;
    for (LocalAddress& local : aClient->mAddresses) {
        bool wanted = false;
        for (int i = 0; i < count; ++i)
            wanted = wanted || list[i] == local.mAddress;
        if (wanted) {
            // An address that moved to another interface joins again there.
            for (int j = 0; j < interfaceCount; ++j)
                if (interfaces[j].mAddress == local.mAddress && interfaces[j].mIndex != local.mIndex) {
                    // The old membership is dropped while mIndex still names the old interface.
                    // Clearing mfJoined makes the loop further down join on the new one.
                    if (local.mfJoined && aClient->mMulticastFd >= 0)
                        Join(aClient, local, false);
                    local.mfJoined = false;
                    local.mIndex = interfaces[j].mIndex;
                    local.mMask = interfaces[j].mMask;
                    break;
                }
            kept.push_back(local);
        } else {
            zoLog(kzoLog_Info, kLogModule, "SSDP client %s: leaving address %s\n", aClient->mID.c_str(),
                  Dotted(local.mAddress).c_str());
            CloseAddress(aClient, local);
        }
    }
    for (int i = 0; i < count; ++i) {
        bool present = false;
        for (const LocalAddress& local : kept)
            present = present || local.mAddress == list[i];
        if (present)
            continue;
        // Until the interface is found, the mask covers the address alone and the index is 0, so
        // the address faces no host but itself.
        LocalAddress local = {list[i], 0xFFFFFFFFu, 0, -1, false};
        for (int j = 0; j < interfaceCount; ++j)
            if (interfaces[j].mAddress == list[i]) {
                local.mIndex = interfaces[j].mIndex;
                local.mMask = interfaces[j].mMask;
            }
        local.mFd = OpenUnicastSocket(aClient, list[i]);
        // An address without a socket is not kept, so the next update finds it absent and tries
        // again.
        if (local.mFd < 0)
            continue;
        zoLog(kzoLog_Info, kLogModule, "SSDP client %s: using address %s\n", aClient->mID.c_str(), Dotted(list[i]).c_str());
        kept.push_back(local);
    }
    // One membership per interface: an address joins for its interface
    // unless another address of it already did, also when the one that had
    // joined has just left.
    for (LocalAddress& local : kept) {
        if (local.mfJoined || aClient->mMulticastFd < 0)
            continue;
        // Linux refuses a second membership of one socket in the same group on the same interface.
        // With two addresses on interface 2, the first joins and the second stays unjoined but
        // still sends searches. Index 0 means unknown, so it never counts as shared.
        bool interfaceJoined = false;
        for (const LocalAddress& other : kept)
            interfaceJoined = interfaceJoined || (other.mfJoined && local.mIndex != 0 && other.mIndex == local.mIndex);
        if (interfaceJoined)
            continue;
        // A failed join leaves the address in the list for searching, and the next update tries to
        // join again.
        local.mfJoined = Join(aClient, local, true);
        if (!local.mfJoined)
            zoLog(kzoLog_Warning, kLogModule, "SSDP client: cannot join the multicast group on %s (errno %d)\n",
                  Dotted(local.mAddress).c_str(), errno);
    }
    aClient->mAddresses.swap(kept);
    zoFree(list);
    zoFree(interfaces);
}

// Sends one M-SEARCH from every local address. A failure on one address is logged and the others
// are still served.
void SendSearch(SSDPClient* aClient)
{
    char packet[ILibSSDP_MaxPacket];
    int length = ILibSSDPMessage_BuildSearch(packet, sizeof(packet), aClient->mTarget.c_str(), (int)aClient->mMX);
    if (length < 0)
        return;
    struct sockaddr_in group;
    memset(&group, 0, sizeof(group));
    group.sin_family = AF_INET;
    group.sin_port = htons(aClient->mPort);
    group.sin_addr.s_addr = aClient->mGroup;
    for (const LocalAddress& local : aClient->mAddresses) {
        if (sendto(local.mFd, packet, (size_t)length, 0, reinterpret_cast<struct sockaddr*>(&group),
                   sizeof(group)) < 0)
            zoLog(kzoLog_Warning, kLogModule, "SSDP client: M-SEARCH on %s failed (errno %d)\n", Dotted(local.mAddress).c_str(),
                  errno);
    }
    zoLog(kzoLog_Debug, kLogModule, "SSDP client %s: M-SEARCH for %s on %u addresses\n", aClient->mID.c_str(),
          aClient->mTarget.c_str(), (unsigned)aClient->mAddresses.size());
}

// The local address that faces aSource: among ours (on interface aIndex
// when it is not 0) the one whose network holds aSource with the longest
// mask; aFallback when none does.
uint32_t FacingAddress(const SSDPClient* aClient, uint32_t aSource, unsigned aIndex, uint32_t aFallback)
{
    uint32_t best = aFallback;
    uint32_t bestMask = 0;
    bool found = false;
    for (const LocalAddress& local : aClient->mAddresses) {
        if (aIndex != 0 && local.mIndex != aIndex)
            continue;
        uint32_t mask = ntohl(local.mMask);
        // The found flag lets a first match with mask 0 count, as 0 is not greater than the
        // initial bestMask.
        if ((ntohl(local.mAddress) & mask) == (ntohl(aSource) & mask) && (!found || mask > bestMask)) {
            best = local.mAddress;
            bestMask = mask;
            found = true;
        }
    }
    return best;
}

// Takes a tracked UDN or makes room for a new one: expired entries go first,
// then the oldest unconfirmed one. False when the table is full of live
// confirmed entries.
bool TrackUDN(SSDPClient* aClient, const char* aUDN, int32_t aMaxAge, uint32_t aArrival, uint64_t aNow)
{
    // Starting again as new also means that an expired entry loses its confirmation.
    auto found = aClient->mKnown.find(aUDN);
    if (found != aClient->mKnown.end() && EffectiveExpiry(found->second) <= aNow) {
        aClient->mKnown.erase(found); // its hold ended: it starts again as new
        found = aClient->mKnown.end();
    }
    // Only a new UDN needs room; one already in the table is refreshed even when the table is
    // full.
    if (found == aClient->mKnown.end() && aClient->mKnown.size() >= aClient->mMaxUDNs) {
        auto oldest = aClient->mKnown.end();
        // One walk drops expired entries and finds the oldest unconfirmed one. The iterator in
        // oldest stays valid, since erasing from a std::map affects only the erased entry, and
        // oldest was live at the same aNow.
        for (auto it = aClient->mKnown.begin(); it != aClient->mKnown.end();) {
            if (EffectiveExpiry(it->second) <= aNow) {
                it = aClient->mKnown.erase(it);
                continue;
            }
            if (!it->second.mfConfirmed &&
                (oldest == aClient->mKnown.end() || it->second.mFirstSeenMs < oldest->second.mFirstSeenMs ||
                 (it->second.mFirstSeenMs == oldest->second.mFirstSeenMs &&
                  it->second.mSequence < oldest->second.mSequence)))
                oldest = it;
            ++it;
        }
        // Dropping expired entries may have made enough room, so the size is tested again before a
        // live one is given up. Giving way only removes the entry; the sink is not called for it.
        if (aClient->mKnown.size() >= aClient->mMaxUDNs && oldest != aClient->mKnown.end()) {
            zoLog(kzoLog_Debug, kLogModule, "SSDP client %s: table full, %s gives way to %s\n", aClient->mID.c_str(),
                  oldest->first.c_str(), aUDN);
            aClient->mKnown.erase(oldest);
        }
        if (aClient->mKnown.size() >= aClient->mMaxUDNs) {
            if (!aClient->mfTableFullLogged)
                zoLog(kzoLog_Warning, kLogModule, "SSDP client %s: %u devices tracked, ignoring new ones\n", aClient->mID.c_str(),
                      (unsigned)aClient->mMaxUDNs);
            aClient->mfTableFullLogged = true;
            return false;
        }
    }
    aClient->mfTableFullLogged = false;
    bool fresh = found == aClient->mKnown.end();
    KnownUDN& entry = aClient->mKnown[aUDN];
    if (fresh) {
        entry.mFirstSeenMs = aNow;
        entry.mSequence = aClient->mNextSequence++;
        entry.mfConfirmed = false;
    }
    // The product is computed in 64 bits: a max-age of 4294968 s gives 4294968000 ms, which no
    // longer fits in 32.
    entry.mExpiryMs = aNow + (uint64_t)aMaxAge * 1000u;
    // A refresh replaces the arrival address too, so the latest accepted message decides it.
    entry.mArrival = aArrival;
    return true;
}

// Checks one datagram and turns it into a sink call. Sources the socket policy refuses are dropped
// before any parsing. Searches go to the searcher sink; alive messages and answers are tracked and
// reported, each repeat included; a byebye is reported as a loss.
void HandleMessage(SSDPClient* aClient, const char* aData, size_t aLength, uint32_t aArrival,
                   const struct sockaddr_in& aFrom, bool aMulticast)
{
    if (!zoSocketPolicy_AcceptConnection(aClient->mPolicy, aArrival, aFrom.sin_addr.s_addr))
        return;
    ILibSSDPMessage message;
    if (ILibSSDPMessage_Parse(aData, aLength, &message) != 0) {
        zoLog(kzoLog_Debug, kLogModule, "SSDP client: malformed message from %s ignored\n",
              Dotted(aFrom.sin_addr.s_addr).c_str());
        return;
    }
    if (message.mType == ILibSSDP_Search) {
        if (!aMulticast)
            return;
        // The sender's address and port together identify one of our sockets, so a search from
        // another program on this host is still reported.
        for (const LocalAddress& local : aClient->mAddresses) {
            struct sockaddr_in own;
            socklen_t length = sizeof(own);
            if (getsockname(local.mFd, reinterpret_cast<struct sockaddr*>(&own), &length) == 0 &&
                own.sin_addr.s_addr == aFrom.sin_addr.s_addr && own.sin_port == aFrom.sin_port)
                return; // our own search, looped back
        }
        ILibSSDPSearcherInfoSink sink;
        void* user;
        {
            // Sink and user pointer are copied as a pair under the lock and called after its
            // release. The sink may thus call ILibSSDP_SetMSEARCHInfoCallback itself, which would
            // otherwise lock a non-recursive mutex twice.
            std::lock_guard<std::mutex> lock(aClient->mMutex);
            sink = aClient->mSearcherSink;
            user = aClient->mSearcherUser;
        }
        if (sink != nullptr) {
            std::string searcher = Dotted(aFrom.sin_addr.s_addr) + ":" + std::to_string(ntohs(aFrom.sin_port));
            sink(aClient, searcher.c_str(), message.mTarget, user);
        }
        return;
    }
    // Both sides equal means the wrong socket: an answer sent to the group gives true and true, a
    // NOTIFY sent to a unicast socket false and false.
    if ((message.mType == ILibSSDP_SearchResponse) == aMulticast)
        return; // answers come to the unicast sockets, NOTIFYs to the group
    if (message.mType == ILibSSDP_Notify && message.mNTS == ILibSSDP_NTS_Update)
        return;
    if (!ILibSSDPMessage_MatchesTarget(message.mTarget, aClient->mTarget.c_str()))
        return;
    int kind = message.mType == ILibSSDP_Notify ? ILibSSDP_KindNotify : ILibSSDP_KindSearchResponse;
    if (message.mNTS == ILibSSDP_NTS_ByeBye) {
        aClient->mKnown.erase(message.mUDN);
        zoLog(kzoLog_Debug, kLogModule, "SSDP client %s: byebye of %s\n", aClient->mID.c_str(), message.mUDN);
        // Reported even when the UDN was not in the table, with no location and a max-age of 0.
        aClient->mSink(aClient, message.mUDN, 0, nullptr, 0, kind, aClient->mUser);
        return;
    }
    // The description is fetched from the LOCATION host: the address facing
    // it is the one to remember, when one of ours holds it in its network.
    char host[ILibSSDP_MaxField];
    const char* hostBegin = message.mLocation + 7;
    size_t hostLength = strcspn(hostBegin, ":/?");
    memcpy(host, hostBegin, hostLength);
    host[hostLength] = '\0';
    uint32_t locationHost = zoSocketGetAddressFromDotForm(host);
    // A result of 0 keeps the address on which the message arrived.
    if (locationHost != 0)
        aArrival = FacingAddress(aClient, locationHost, 0, aArrival);
    // A negative max-age is replaced by the default. A max-age of 0 ends the handling: nothing is
    // tracked or reported, and an existing entry stays as it is.
    int32_t maxAge = message.mMaxAge < 0 ? kDefaultMaxAge : message.mMaxAge;
    if (maxAge == 0)
        return;
    if ((uint32_t)maxAge > aClient->mMaxAgeLimit)
        maxAge = (int32_t)aClient->mMaxAgeLimit;
    // Tracking comes before the sink call, so the sink can already ask for the arrival address of
    // this UDN or confirm it. A UDN that finds no room is not reported at all.
    if (!TrackUDN(aClient, message.mUDN, maxAge, aArrival, ILibChain_NowMs(aClient->mChain)))
        return;
    zoLog(kzoLog_Debug, kLogModule, "SSDP client %s: %s of %s at %s (max-age %d) on %s\n", aClient->mID.c_str(),
          kind == ILibSSDP_KindNotify ? "alive" : "answer", message.mUDN, message.mLocation, (int)maxAge,
          Dotted(aArrival).c_str());
    aClient->mSink(aClient, message.mUDN, 1, message.mLocation, maxAge, kind, aClient->mUser);
}

// Reads at most the configured number of datagrams from one socket.
void Drain(SSDPClient* aClient, int aFd, uint32_t aUnicastAddress)
{
    // An aUnicastAddress of 0 stands for the multicast socket.
    bool multicast = aUnicastAddress == 0;
    // The limit keeps a flooded socket from holding up the other objects on the chain. Skipped
    // datagrams count as well, and what remains is read in a later pass.
    for (uint32_t n = 0; n < aClient->mMaxPacketsPerPass; ++n) {
        // The extra byte exposes oversized datagrams: one byte too many shows in the length,
        // anything longer sets MSG_TRUNC. Both are skipped, not parsed in part.
        char data[ILibSSDP_MaxPacket + 1];
        char control[256];
        struct sockaddr_in from;
        struct iovec vector = {data, sizeof(data)};
        struct msghdr header;
        // The header is filled in anew for each datagram, because recvmsg overwrites its name
        // length, control length and flags.
        memset(&header, 0, sizeof(header));
        header.msg_name = &from;
        header.msg_namelen = sizeof(from);
        header.msg_iov = &vector;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof(control);
        ssize_t length = recvmsg(aFd, &header, MSG_DONTWAIT);
        // Usually this just means that the socket is empty; any other error ends the pass in the
        // same way.
        if (length < 0)
            return;
        if ((header.msg_flags & MSG_TRUNC) != 0 || length > ILibSSDP_MaxPacket || from.sin_family != AF_INET)
            continue;
        uint32_t arrival = FacingAddress(aClient, from.sin_addr.s_addr, 0, aUnicastAddress);
        if (multicast) {
            // Stays -1 when no packet information came along; that matches no interface, so the
            // datagram is dropped.
            int index = -1;
            for (struct cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c))
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                    struct in_pktinfo info;
                    memcpy(&info, CMSG_DATA(c), sizeof(info));
                    index = info.ipi_ifindex;
                }
            // Only from an interface joined for it: the group membership of
            // one interface also delivers the other interfaces' traffic.
            arrival = 0;
            for (const LocalAddress& local : aClient->mAddresses)
                if (local.mfJoined && (int)local.mIndex == index) {
                    arrival = FacingAddress(aClient, from.sin_addr.s_addr, local.mIndex, local.mAddress);
                    break;
                }
            if (arrival == 0)
                continue;
        }
        HandleMessage(aClient, data, (size_t)length, arrival, from, multicast);
    }
}

// Runs before each wait of the chain. Addresses are updated before the search is started, so a new
// address takes part in it.
void PreSelect(void* aObject, ILibChain_PollSet* aSet, int* aBlockTimeMs)
{
    SSDPClient* client = static_cast<SSDPClient*>(aObject);
    // The exchange clears the flag before the work starts, so a change announced meanwhile sets it
    // again and is handled in the next pass.
    if (client->mfAddressesChanged.exchange(false)) {
        UpdateAddresses(client);
        client->mfSearchRequested.store(true);
    }
    uint64_t now = ILibChain_NowMs(client->mChain);
    if (client->mfSearchRequested.exchange(false)) {
        // A new request restarts the full count, even in the middle of a running round.
        client->mSearchesLeft = client->mSearchCount;
        client->mNextSearchMs = now;
    }
    // At most one search goes out per pass. With a count of 3 and a spacing of 200, a round begun
    // at time 0 sends at 0, 200 and 400, or later if the chain wakes late.
    if (client->mSearchesLeft > 0 && now >= client->mNextSearchMs) {
        SendSearch(client);
        --client->mSearchesLeft;
        client->mNextSearchMs = now + client->mSearchSpacing;
    }
    if (client->mSearchesLeft > 0) {
        uint64_t wait = client->mNextSearchMs > now ? client->mNextSearchMs - now : 0;
        // The wait is only ever shortened, since other objects on the chain may need an earlier
        // wake-up. A negative value counts as no limit.
        if (*aBlockTimeMs < 0 || (uint64_t)*aBlockTimeMs > wait)
            *aBlockTimeMs = (int)wait;
    }
    if (client->mMulticastFd >= 0)
        ILibChain_PollSet_Add(aSet, client->mMulticastFd, ILibChain_Readable);
    for (const LocalAddress& local : client->mAddresses)
        ILibChain_PollSet_Add(aSet, local.mFd, ILibChain_Readable);
}

void PostSelect(void* aObject, int aPollResult, ILibChain_PollSet* aSet)
{
    SSDPClient* client = static_cast<SSDPClient*>(aObject);
    // Zero or less means that no socket became ready.
    if (aPollResult <= 0)
        return;
    if (client->mMulticastFd >= 0 && (ILibChain_PollSet_Ready(aSet, client->mMulticastFd) & ILibChain_Readable))
        Drain(client, client->mMulticastFd, 0);
    std::vector<LocalAddress> addresses = client->mAddresses; // a sink may change the list
    for (const LocalAddress& local : addresses)
        if (ILibChain_PollSet_Ready(aSet, local.mFd) & ILibChain_Readable)
            Drain(client, local.mFd, local.mAddress);
}

// The module behind a handle, or null for anything else (a no-SSDP client).
SSDPClient* FromHandle(void* aClient)
{
    SSDPClient* client = static_cast<SSDPClient*>(aClient);
    return client != nullptr && client->mMagic == kMagic ? client : nullptr;
}

void Destroy(void* aObject)
{
    SSDPClient* client = static_cast<SSDPClient*>(aObject);
    client->mMagic = 0;
    // The addresses go first, because leaving the group needs the multicast socket still open.
    for (LocalAddress& local : client->mAddresses)
        CloseAddress(client, local);
    if (client->mMulticastFd >= 0)
        close(client->mMulticastFd);
    // The object was constructed in place, so its destructor is called by hand. The memory block
    // itself is not released here.
    client->~SSDPClient();
}

} // namespace

void* ILibCreateSSDPClientModule(ILibBaseChain_t* aChain, const UPnPSSDPConfig* aConfig, const char* aSearchTarget,
                                 ILibSSDPClientSink aSink, void* aUser)
{
    if (aChain == nullptr || aConfig == nullptr || aSearchTarget == nullptr || aSearchTarget[0] == '\0' ||
        aSink == nullptr)
        return nullptr;
    uint32_t group = zoSocketGetAddressFromDotForm(
        aConfig->mMulticastAddress != nullptr ? aConfig->mMulticastAddress : ILibSSDP_MulticastAddress);
    if ((ntohl(group) >> 28) != 0xE) {
        zoLog(kzoLog_Error, kLogModule, "SSDP client: '%s' is not a multicast address\n",
              aConfig->mMulticastAddress != nullptr ? aConfig->mMulticastAddress : "");
        return nullptr;
    }
    SSDPClient* client = new (zoMallocZeroed(sizeof(SSDPClient))) SSDPClient();
    client->mMagic = kMagic;
    client->mLink.PreSelect = PreSelect;
    client->mLink.PostSelect = PostSelect;
    client->mLink.Destroy = Destroy;
    client->mChain = aChain;
    client->mPolicy = aConfig->mSocketPolicy;
    client->mGroup = group;
    // A 0 in the configuration selects the default for most settings; the search spacing and
    // mMaxDevices are taken over as they are.
    client->mPort = aConfig->mPort != 0 ? aConfig->mPort : ILibSSDP_Port;
    client->mMX = aConfig->mMX != 0 ? aConfig->mMX : 3;
    client->mSearchCount = aConfig->mSearchCount != 0 ? aConfig->mSearchCount : 1;
    client->mSearchSpacing = aConfig->mSearchSpacing;
    client->mTTL = aConfig->mTTL != 0 ? aConfig->mTTL : 4;
    client->mMaxDevices = aConfig->mMaxDevices;
    client->mMaxUDNs = aConfig->mMaxUDNs != 0 ? aConfig->mMaxUDNs : ILibSSDP_DefaultMaxUDNs;
    client->mMaxPacketsPerPass = aConfig->mMaxPacketsPerPass != 0 ? aConfig->mMaxPacketsPerPass : ILibSSDP_DefaultMaxPacketsPerPass;
    client->mMaxAgeLimit = aConfig->mMaxAgeLimit != 0 ? aConfig->mMaxAgeLimit : ILibSSDP_DefaultMaxAgeLimit;
    client->mTarget = aSearchTarget;
    client->mID = aSearchTarget;
    client->mSink = aSink;
    client->mUser = aUser;
    // The settings above must be in place by now, since opening sockets uses the port, TTL and
    // policy. The multicast socket comes before the addresses because they join the group through
    // it.
    client->mMulticastFd = OpenMulticastSocket(client);
    UpdateAddresses(client);
    if (ILibAddToChain(aChain, client) != 0)
        return nullptr; // refused: already destroyed and freed
    return client;
}

void ILibSSDPClientModule_SetID(void* aClient, const char* aID)
{
    SSDPClient* client = FromHandle(aClient);
    if (client != nullptr && aID != nullptr)
        client->mID = aID;
}

// Only sets a flag and wakes the chain; PreSelect does the sending. Several calls before the next
// pass result in one round.
void ILibSSDPClientModule_SearchAgain(void* aClient)
{
    SSDPClient* client = FromHandle(aClient);
    if (client == nullptr)
        return;
    client->mfSearchRequested.store(true);
    ILibForceUnBlockChain(client->mChain);
}

// Replaces the sink for other clients' searches; a null aSink turns the reports off. A call
// already under way may still use the previous pair.
void ILibSSDP_SetMSEARCHInfoCallback(void* aClient, ILibSSDPSearcherInfoSink aSink, void* aUser)
{
    SSDPClient* client = FromHandle(aClient);
    if (client == nullptr)
        return;
    std::lock_guard<std::mutex> lock(client->mMutex);
    client->mSearcherSink = aSink;
    client->mSearcherUser = aUser;
}

// Has the next PreSelect read the policy's address list again and then start a new round of
// searches.
void ILibSSDP_IPAddressListChanged(void* aClient)
{
    SSDPClient* client = FromHandle(aClient);
    if (client == nullptr)
        return;
    client->mfAddressesChanged.store(true);
    ILibForceUnBlockChain(client->mChain);
}

int ILibSSDP_GetMaxDevices(void* aClient)
{
    SSDPClient* client = FromHandle(aClient);
    if (client == nullptr)
        return 0;
    // Capped so that a large unsigned setting can't come out as a negative int.
    return client->mMaxDevices > 0x7FFFFFFFu ? 0x7FFFFFFF : (int)client->mMaxDevices;
}

// Lifts the limit on unconfirmed entries, so the advertised max-age counts in full, and protects
// the entry from giving way to new devices. A UDN not in the table is ignored.
void ILibSSDP_ConfirmUDN(void* aClient, const char* aUDN)
{
    SSDPClient* client = FromHandle(aClient);
    if (client == nullptr || aUDN == nullptr)
        return;
    auto found = client->mKnown.find(aUDN);
    if (found != client->mKnown.end())
        found->second.mfConfirmed = true;
}

// Returns the address in network byte order, or 0 for an unknown UDN. Expiry is not checked, so an
// entry past its time still answers while it is in the table.
uint32_t ILibSSDP_GetArrivalAddress(void* aClient, const char* aUDN)
{
    SSDPClient* client = FromHandle(aClient);
    if (client == nullptr || aUDN == nullptr)
        return 0;
    auto found = client->mKnown.find(aUDN);
    return found != client->mKnown.end() ? found->second.mArrival : 0;
}
