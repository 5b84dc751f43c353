/*
 * Lets tests drive the control-point engine in two ways: through a bare record that only parses
 * descriptions, or through a full control point on a running loop. In the full one, discovery
 * reports, table counts and device lookups are handed to the ChainRunner. The engine answers
 * through the static added and removed callbacks, which append to lists guarded by mMutex, and the
 * wait methods poll those lists. A helper at the end builds the JSON spec that the fake device is
 * started with.
 */
#include "support/GenericCPTestSupport.h"

#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"
#include "platform/ILib/ILibHashTree.h"
#include "platform/zoLog/zoMemory.h"
#include "platform/zoOS/zoSemaphore.h"

#include <arpa/inet.h>
#include "platform/ILib/ILibWebServer.h"
#include <fstream>
#include <sstream>

// A file that cannot be opened gives an empty string rather than an error, so a mistyped path
// first shows up as a failed parse.
std::string ReadDeviceFixture(const std::string& aRelativePath)
{
    std::ifstream in(std::string(ONDEX_TESTS_DIR) + "/fixtures/devices/" + aRelativePath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The memory is zeroed, so each field not set here stays null or 0.
BareControlPoint::BareControlPoint()
    : mCP(static_cast<GenericCP_CP*>(zoMallocZeroed(sizeof(GenericCP_CP))))
{
    mCP->mLock = zoSemaphore_New(1);
    mCP->mTracker = GenericCP_DeviceTracker_Init();
    mCP->mDeviceTable = ILibInitHashTree();
    mCP->mProbingTable = ILibInitHashTree();
}

BareControlPoint::~BareControlPoint()
{
    GenericCP_DeviceTracker_Check(mCP->mTracker);
    ILibDestroyHashTree(mCP->mDeviceTable);
    ILibDestroyHashTree(mCP->mProbingTable);
    zoSemaphore_Delete(mCP->mLock);
    zoFree(mCP);
}

int BareControlPoint::TrackedDevices() const
{
    return GenericCP_DeviceTracker_Count(mCP->mTracker);
}

// The description goes in with its length, while the UDN and location are passed as C strings and
// end at their first zero byte. The interface address, the 1800 and the server text are the same
// for each parsed device.
UPnPDevice* BareControlPoint::Parse(const std::string& aDescription, const std::string& aUDN,
                                    const std::string& aLocation)
{
    return GenericCP_ParseDescription(mCP, aDescription.data(), (int)aDescription.size(), aLocation.c_str(),
                                      inet_addr("10.0.0.2"), 1800, aUDN.c_str(), "Linux UPnP/1.0 Test/1");
}

void DestroyTestDevice(UPnPDevice* aDevice)
{
    if (aDevice == nullptr)
        return;
    // The loop below needs a reference to drop, so a record that holds none is given one first.
    if (aDevice->mReferenceCount <= 0)
        GenericCP_AddRef(aDevice);
    // A nonzero return means the record is gone, so aDevice must not be used after this loop.
    while (GenericCP_Release(aDevice) == 0) {
    }
}

#include "platform/zo/zoSocketPolicy.h"

#include <algorithm>
#include <vector>

RunningControlPoint::RunningControlPoint() : RunningControlPoint(Options())
{
}

RunningControlPoint::RunningControlPoint(const Options& aOptions)
    : mRunner(new ChainRunner(!aOptions.mRealClock)), mOptions(aOptions)
{
    // Zeroed first, so whatever is not set below reaches the engine as null or 0.
    GenericCP_InitRecord init = {};
    init.mDeviceAdded = &sAdded;
    init.mDeviceRemoved = &sRemoved;
    init.mEventTable = aOptions.mEventTable;
    // The static callbacks find their way back to this object through mOwner1.
    init.mOwner1 = this;
    init.mDeviceType = "urn:schemas-upnp-org:device:MediaServer:1";
    init.mControlPoint.mSocketPolicy = aOptions.mPolicy;
    init.mControlPoint.mUserAgent = const_cast<char*>("OndexTest/1.0 UPnP/1.0");
    init.mControlPoint.mfNoSSDP = aOptions.mNoSSDP ? 1 : 0;
    init.mControlPoint.mfNoNoSSDP = aOptions.mNoManual ? 1 : 0;
    init.mWebClient.retries = aOptions.mRetries;
    init.mWebClient.descriptionTimeout = aOptions.mTimeout;
    init.mWebClient.answerTimeoutSeconds = aOptions.mAnswerTimeout;
    init.mWebClient.maxActionBodyBytes = aOptions.mMaxActionBody;
    // Events arrive on loopback and, with a policy, on each of its addresses
    // (a device in a namespace reaches the control point over its veth).
    std::vector<uint32_t> listen = {htonl(INADDR_LOOPBACK)};
    if (aOptions.mPolicy != nullptr) {
        uint32_t* addresses = nullptr;
        int count = zoSocketPolicy_GetIPAddressList(aOptions.mPolicy, &addresses, 0);
        for (int i = 0; i < count; ++i)
            if (std::find(listen.begin(), listen.end(), addresses[i]) == listen.end())
                listen.push_back(addresses[i]);
        zoFree(addresses);
    }
    // The record points into the vector's own storage, so listen must not grow between here and
    // the init call.
    init.mWebServer.bindAddressCount = (uint32_t)listen.size();
    init.mWebServer.bindAddresses = listen.data();
    if (!aOptions.mNoSSDP) {
        // The configuration is fetched first so that the test's values win. The device maximum is
        // overwritten even when it is 0, while a port of 0 keeps the fetched one.
        UPnPConfig_FetchSSDPConfig(&init.mSSDP, nullptr, "SSDP", aOptions.mPolicy);
        init.mSSDP.mMaxDevices = aOptions.mMaxDevices;
        if (aOptions.mSSDPPort != 0)
            init.mSSDP.mPort = aOptions.mSSDPPort;
    }
    if (!aOptions.mNoManual)
        UPnPConfig_FetchNoSSDPConfig(&init.mNoSSDP, nullptr, "NOSSDP", aOptions.mPolicy);
    mCP = static_cast<GenericCP_CP*>(zoMallocZeroed(sizeof(GenericCP_CP)));
    GenericCP_InitControlPoint(mCP, mRunner->Chain(), &init);
    if (!aOptions.mNoSSDP)
        UPnPConfig_FreeSSDPConfig(&init.mSSDP);
    // Started last, so that mCP is set and the engine is on the chain before the loop runs.
    mRunner->Start();
}

RunningControlPoint::~RunningControlPoint()
{
    // mRunner is the first member and so is destroyed last, after the mutex and the lists.
    // Stopping here ends the callbacks while what they write to still exists.
    Stop();
}

void RunningControlPoint::Stop()
{
    // A test may stop the loop itself; the destructor's call then does nothing.
    if (mStopped)
        return;
    mStopped = true;
    mRunner->Stop();
}

uint16_t RunningControlPoint::EventPort() const
{
    return ILibWebServer_GetPortNumber(mCP->mGENAServer);
}

void RunningControlPoint::sAdded(UPnPDevice* aDevice)
{
    auto* self = static_cast<RunningControlPoint*>(aDevice->mCP->mOwner1);
    {
        // The UDN is stored as a string of its own, so the list stays valid after the device is
        // gone.
        std::lock_guard<std::mutex> lock(self->mMutex);
        self->mAdded.push_back(aDevice->mUDN);
    }
    // Runs after the lock is released, so the hook may call Added() or Removed(), which take the
    // same non-recursive mutex.
    if (self->mOptions.mOnAdded)
        self->mOptions.mOnAdded(aDevice);
}

void RunningControlPoint::sRemoved(UPnPDevice* aDevice)
{
    auto* self = static_cast<RunningControlPoint*>(aDevice->mCP->mOwner1);
    std::lock_guard<std::mutex> lock(self->mMutex);
    self->mRemoved.emplace_back(aDevice->mUDN, aDevice->mRemovalReason);
}

void RunningControlPoint::Advertise(const std::string& aUDN, const std::string& aLocation, int aMaxAge, int aKind)
{
    // The lambda refers to this call's arguments, so it relies on Run returning only after the
    // lambda has finished. The 1 reports the device as present; ByeBye passes 0 with no location.
    mRunner->Run([&] { GenericCP_DiscoverySink(nullptr, aUDN.c_str(), 1, aLocation.c_str(), aMaxAge, aKind, mCP); });
}

void RunningControlPoint::ByeBye(const std::string& aUDN)
{
    mRunner->Run([&] { GenericCP_DiscoverySink(nullptr, aUDN.c_str(), 0, nullptr, 0, 2, mCP); });
}

// Polled on the loop thread: once the count is reached, the pass that made
// the callback has ended, and what the engine wrote after it is visible.
bool RunningControlPoint::WaitAdded(size_t aCount, int aTimeoutMs)
{
    // The count covers the whole life of the object and is never reset: to wait for a second
    // device after the first, pass 2, not 1.
    return mRunner->WaitFor([&] { return Added().size() >= aCount; }, aTimeoutMs);
}

bool RunningControlPoint::WaitRemoved(size_t aCount, int aTimeoutMs)
{
    return mRunner->WaitFor([&] { return Removed().size() >= aCount; }, aTimeoutMs);
}

// Returns a copy, so the caller can go through it without the lock while more callbacks arrive.
std::vector<std::string> RunningControlPoint::Added()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mAdded;
}

std::vector<std::pair<std::string, int>> RunningControlPoint::Removed()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRemoved;
}

int RunningControlPoint::DeviceTableCount()
{
    int count = 0;
    // Read through the runner, as the discovery reports are, so that the count is not taken in the
    // middle of a table change.
    mRunner->Run([&] { count = ILibHashTree_GetCount(mCP->mDeviceTable); });
    return count;
}

int RunningControlPoint::ProbingTableCount()
{
    int count = 0;
    mRunner->Run([&] { count = ILibHashTree_GetCount(mCP->mProbingTable); });
    return count;
}

UPnPDevice* RunningControlPoint::Device(const std::string& aUDN)
{
    UPnPDevice* device = nullptr;
    mRunner->Run([&] { device = GenericCP_GetDeviceAtUDN(mCP, aUDN.c_str()); });
    return device;
}

// One file route "/a.xml" to "d/a.xml" gives {"routes": {"/a.xml": {"file": "d/a.xml"}}}. Paths
// are not escaped, so they must not hold quotes or backslashes.
std::string FakeDeviceSpec(const std::vector<std::pair<std::string, std::string>>& aFileRoutes,
                           const std::vector<std::string>& aExtraRoutes, const std::string& aAnswers)
{
    std::string routes;
    for (const auto& r : aFileRoutes) {
        if (!routes.empty())
            routes += ", ";
        routes += "\"" + r.first + "\": {\"file\": \"" + r.second + "\"}";
    }
    for (const auto& r : aExtraRoutes) {
        // Tests the text built so far, not the loop position, so the first extra route gets a
        // comma only if file routes came before it.
        if (!routes.empty())
            routes += ", ";
        routes += r;
    }
    // The outer brace stays open until the return, so that "answers" becomes a sibling of
    // "routes".
    std::string spec = "{\"routes\": {" + routes + "}";
    if (!aAnswers.empty())
        spec += ", \"answers\": " + aAnswers;
    return spec + "}";
}
