/*
 * Checks how the control point hands events on to callbacks: searcher and alive information, event
 * values chosen by service type, and address changes. The callbacks write to file-level variables,
 * which a test resets before each call it wants to count. Some tests call the sinks directly on a
 * BareControlPoint, while others use a RunningControlPoint, whose loop must get a pass before the
 * outcome can be read.
 */
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibHashTree.h"
#include "platform/zoLog/zoMemory.h"
#include "support/GenericCPTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Holds the arguments of the latest callback, copied into strings, and the number of calls since
// the last reset.
struct Seen {
    void* mOwner = nullptr;
    std::string mFirst;
    std::string mSecond;
    int mCalls = 0;
};
Seen gSeen;

void OnSearcher(void* aOwner, const char* aSearcher, const char* aTarget)
{
    // The right side is built from the old mCalls before the assignment, so the count carries on
    // while the other fields are replaced.
    gSeen = {aOwner, aSearcher, aTarget, gSeen.mCalls + 1};
}

void OnAlive(void* aOwner, const char* aUDN, const char* aType)
{
    gSeen = {aOwner, aUDN, aType, gSeen.mCalls + 1};
}

} // namespace

TEST(GenericCPSinks, SearcherInformationAndAliveReachTheFirstOwnerOrElseTheSecond)
{
    BareControlPoint bare;
    GenericCP_CP* cp = bare.Get();
    int first = 0;
    int second = 0;
    cp->mSearcherInfo = &OnSearcher;
    cp->mAlive = &OnAlive;
    // In the third case both owners are null: the callback is still made, with a null owner.
    struct Case {
        void* mOwner1;
        void* mOwner2;
        void* mExpected;
    } cases[] = {{&first, &second, &first}, {nullptr, &second, &second}, {nullptr, nullptr, nullptr}};
    for (const Case& c : cases) {
        cp->mOwner1 = c.mOwner1;
        cp->mOwner2 = c.mOwner2;
        // Without this reset the count would carry over from the previous round and the check for
        // exactly one call would fail.
        gSeen = {};
        // The control point is the last argument here but the first one of
        // GenericCP_AliveInfoSink.
        GenericCP_SearcherInfoSink(nullptr, "192.0.2.9:1900", "ssdp:all", cp);
        EXPECT_EQ(gSeen.mCalls, 1);
        EXPECT_EQ(gSeen.mOwner, c.mExpected);
        EXPECT_EQ(gSeen.mFirst, "192.0.2.9:1900");
        EXPECT_EQ(gSeen.mSecond, "ssdp:all");
        gSeen = {};
        GenericCP_AliveInfoSink(cp, "udn-7", "urn:schemas-upnp-org:device:MediaRenderer:1");
        EXPECT_EQ(gSeen.mCalls, 1);
        EXPECT_EQ(gSeen.mOwner, c.mExpected);
        EXPECT_EQ(gSeen.mFirst, "udn-7");
        EXPECT_EQ(gSeen.mSecond, "urn:schemas-upnp-org:device:MediaRenderer:1");
    }
    // Without callbacks the sinks do nothing.
    cp->mSearcherInfo = nullptr;
    cp->mAlive = nullptr;
    gSeen = {};
    GenericCP_SearcherInfoSink(nullptr, "a", "b", cp);
    GenericCP_AliveInfoSink(cp, "a", "b");
    EXPECT_EQ(gSeen.mCalls, 0);
}

TEST(GenericCPSinks, AKnownLocationAdvertisedAgainReachesTheAliveCallback)
{
    RunningControlPoint cp;
    int owner = 0;
    gSeen = {};
    // A published record under its UDN and location, as discovery leaves it.
    cp.Runner().Run([&] {
        cp.CP()->mAlive = &OnAlive;
        cp.CP()->mOwner1 = &owner;
        // Zeroed memory leaves the fields not set below at null or 0; the strings are heap copies,
        // so the record does not point at literals.
        UPnPDevice* d = static_cast<UPnPDevice*>(zoMallocZeroed(sizeof(UPnPDevice)));
        d->mTableTag = kGenericCP_Tag_Device;
        d->_mMagicNumber = kGenericCP_DeviceMagic;
        d->mCP = cp.CP();
        d->mUDN = zoStrdup("alive-1");
        d->mDeviceType = zoStrdup("urn:schemas-upnp-org:device:MediaServer:1");
        d->mLocationURL = zoStrdup("http://127.0.0.1:9/d.xml");
        d->mMaxAge = 1800;
        GenericCP_DeviceTracker_Register(cp.CP()->mTracker, d);
        // The location and the UDN are both entered as keys with a null value before
        // GenericCP_AddDeviceToTable gets the record.
        ILibAddEntry(cp.CP()->mDeviceTable, d->mLocationURL, (int)strlen(d->mLocationURL), nullptr);
        ILibAddEntry(cp.CP()->mDeviceTable, d->mUDN, (int)strlen(d->mUDN), nullptr);
        GenericCP_AddDeviceToTable(cp.CP(), d);
    });
    // Both kinds of advertisement must cause one callback each. UDN, location and max-age equal
    // those of the stored record.
    for (int kind : {2, 1}) {
        gSeen = {};
        cp.Advertise("alive-1", "http://127.0.0.1:9/d.xml", 1800, kind);
        // Gives the loop a pass to handle the advertisement before the count is read.
        cp.Runner().Advance(0);
        EXPECT_EQ(gSeen.mCalls, 1) << kind;
        EXPECT_EQ(gSeen.mOwner, &owner);
        EXPECT_EQ(gSeen.mFirst, "alive-1");
        // Advertise was given no device type, so this text can only come from the stored record.
        EXPECT_EQ(gSeen.mSecond, "urn:schemas-upnp-org:device:MediaServer:1");
    }
}

namespace {

std::vector<std::string> gEventValues;

void OnLastChange(UPnPService*, const char* aValue)
{
    gEventValues.push_back(aValue);
}

// The 10 is the length of "LastChange"; an entry with a null name ends the table.
const GenericCP_EventVariable kAVTVariables[] = {{"LastChange", 10, &OnLastChange}, {nullptr, 0, nullptr}};
const char kAVTPrefix[] = "urn:schemas-upnp-org:service:AVTransport:";
// sizeof counts the terminating zero, hence the - 1. This works because kAVTPrefix is an array;
// for a pointer, sizeof would give the pointer size.
const GenericCP_EventTableEntry kTable[] = {{kAVTPrefix, sizeof kAVTPrefix - 1, kAVTVariables},
                                           {nullptr, 0, nullptr}};

} // namespace

TEST(GenericCPSinks, EventTablePrefixMatchesEveryVersionButNotTheBarePrefix)
{
    // The prefix ends with a colon, so "AVTransportX:1" differs from it at the X. A type must also
    // have text after the prefix, which is why the bare prefix yields 0 events.
    struct Case {
        const char* mType;
        size_t mEvents;
    } cases[] = {
        {"urn:schemas-upnp-org:service:AVTransport:1", 1},
        {"urn:schemas-upnp-org:service:AVTransport:2", 1},
        {"urn:schemas-upnp-org:service:AVTransport:", 0},   // equal to the prefix
        {"urn:schemas-upnp-org:service:AVTransportX:1", 0},
    };
    for (const Case& c : cases) {
        BareControlPoint bare;
        GenericCP_CP* cp = bare.Get();
        cp->mEventTable = kTable;
        // The event is matched to its service through this table, so it is created here and filled
        // with the SID below.
        cp->mSIDTable = ILibInitHashTree();
        UPnPDevice* d = bare.Parse(std::string("<root><device><UDN>uuid:ev</UDN><serviceList><service><serviceType>") +
                                       c.mType +
                                       "</serviceType><SCPDURL>s</SCPDURL><controlURL>c</controlURL><eventSubURL>e"
                                       "</eventSubURL></service></serviceList></device></root>",
                                   "ev");
        ASSERT_NE(d, nullptr);
        UPnPService* service = d->mFirstService;
        ASSERT_NE(service, nullptr);
        // The parser stores the type as given; an empty version stays empty.
        ASSERT_STREQ(service->mServiceType, c.mType);
        service->mSID = zoStrdup("uuid:sid-1");
        ILibAddEntry(cp->mSIDTable, service->mSID, (int)strlen(service->mSID), service);
        // Kept in a non-const string because GenericCP_ProcessEvent is given a pointer to its
        // characters through &body[0].
        std::string body = "<e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\"><e:property><LastChange>v"
                           "</LastChange></e:property></e:propertyset>";
        gEventValues.clear();
        GenericCP_ProcessEvent(cp, service->mSID, &body[0], (unsigned)body.size());
        EXPECT_EQ(gEventValues.size(), c.mEvents) << c.mType;
        // The table goes before the device, so no entry outlives the service it points to; the
        // pointer is then cleared because cp still exists.
        ILibDestroyHashTree(cp->mSIDTable);
        cp->mSIDTable = nullptr;
        DestroyTestDevice(d);
    }
}

namespace {

// Starts at -1, a value that means the hook has not run; a final 0 therefore proves both that it
// ran and that the flag stayed down.
std::atomic<int> gFlagWhileDestroyed{-1};

// A loop object whose stop hook reports an address change while the loop is
// being destroyed (the control point is stopped then, not yet freed).
struct LateReporter {
    // Must stay the first member: the chain treats the object's address as that of its link.
    ILibChain_Link mLink;
    GenericCP_CP* mCP;
};

void ReportWhileDestroyed(void* aObject)
{
    GenericCP_CP* cp = static_cast<LateReporter*>(aObject)->mCP;
    GenericCP_IPAddressListChanged(cp);
    gFlagWhileDestroyed = __atomic_load_n(&cp->mfAddressListChanged, __ATOMIC_ACQUIRE);
}

} // namespace

TEST(GenericCPSinks, AnAddressChangeWhileTheLoopIsBeingDestroyedDoesNothing)
{
    RunningControlPoint cp;
    // While running: raised, then taken by the next pass.
    GenericCP_IPAddressListChanged(cp.CP());
    cp.Runner().Advance(0);
    // Starting from -1 shows that the lambda really ran when 0 is found afterwards.
    int flag = -1;
    cp.Runner().Run([&] { flag = __atomic_load_n(&cp.CP()->mfAddressListChanged, __ATOMIC_ACQUIRE); });
    EXPECT_EQ(flag, 0);
    // Zeroed memory leaves the link's other hooks null, so Stop is the one hook set.
    LateReporter* reporter = static_cast<LateReporter*>(zoMallocZeroed(sizeof(LateReporter)));
    reporter->mLink.Stop = &ReportWhileDestroyed;
    reporter->mCP = cp.CP();
    // A failing ASSERT inside the lambda leaves the lambda only, not the test.
    cp.Runner().Run([&] { ASSERT_EQ(ILibAddToChain(cp.CP()->mChainLink.Chain, reporter), 0); });
    // Destroys the loop and so runs the reporter's hook; the result is read once this has
    // returned.
    cp.Stop();
    EXPECT_EQ(gFlagWhileDestroyed.load(), 0);
}
