#ifndef TESTS_SUPPORT_GENERICCPTESTSUPPORT_H
#define TESTS_SUPPORT_GENERICCPTESTSUPPORT_H

#include "UPnP/ControlPoint/Stack/GenericCP.h"

#include <string>

// Contents of a file under tests/fixtures/devices/.
std::string ReadDeviceFixture(const std::string& aRelativePath);

// A control-point record with a lock, a tracker and empty tables, enough for
// the device record, parsing and query code (no event loop).
class BareControlPoint {
public:
    BareControlPoint();
    ~BareControlPoint();
    BareControlPoint(const BareControlPoint&) = delete;
    BareControlPoint& operator=(const BareControlPoint&) = delete;

    GenericCP_CP* Get() const { return mCP; }
    int TrackedDevices() const;

    // Builds the record of aUDN from a description text (no publishing).
    UPnPDevice* Parse(const std::string& aDescription, const std::string& aUDN,
                      const std::string& aLocation = "http://10.0.0.5:49152/desc.xml");

private:
    GenericCP_CP* mCP;
};

// Releases the device's references until it is destroyed.
void DestroyTestDevice(UPnPDevice* aDevice);


#include "support/ChainRunner.h"

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

struct zoSocketPolicy;

// A control point on a running event loop with a test clock, without SSDP
// (devices are reported to its discovery sink by the test). Records the
// device-added and device-removed callbacks.
class RunningControlPoint {
public:
    struct Options {
        uint32_t mRetries = 0;
        uint32_t mTimeout = 5;
        const GenericCP_EventTableEntry* mEventTable = nullptr;
        zoSocketPolicy* mPolicy = nullptr;
        bool mNoSSDP = true;          // no SSDP client
        bool mNoManual = true;        // no manual-discovery client
        bool mRealClock = false;      // the system clock instead of the test clock
        uint32_t mMaxDevices = 0;     // the SSDP client's device maximum
        uint32_t mAnswerTimeout = 0;  // the HTTP client's answer time-out, seconds (0: its default)
        uint32_t mMaxActionBody = 0;  // the HTTP client's SOAP answer body limit (0: its default)
        uint16_t mSSDPPort = 0;       // the SSDP client's port; 0: the configured one
        // Called from the device-added callback (loop thread).
        std::function<void(UPnPDevice*)> mOnAdded;
    };

    RunningControlPoint();
    explicit RunningControlPoint(const Options& aOptions);
    ~RunningControlPoint();

    GenericCP_CP* CP() const { return mCP; }
    ChainRunner& Runner() { return *mRunner; }
    uint16_t EventPort() const;

    void Advertise(const std::string& aUDN, const std::string& aLocation, int aMaxAge = 1800, int aKind = 2);
    void ByeBye(const std::string& aUDN);
    bool WaitAdded(size_t aCount, int aTimeoutMs = 5000);
    bool WaitRemoved(size_t aCount, int aTimeoutMs = 5000);
    std::vector<std::string> Added();
    // UDN and stored removal reason of each device-removed callback.
    std::vector<std::pair<std::string, int>> Removed();
    // Keys of the device table and the probing table (loop thread).
    int DeviceTableCount();
    int ProbingTableCount();
    // The published device's record, with a reference the test drops.
    UPnPDevice* Device(const std::string& aUDN);
    // Stops the loop: stop and destroy hooks run.
    void Stop();

private:
    static void sAdded(UPnPDevice* aDevice);
    static void sRemoved(UPnPDevice* aDevice);

    std::unique_ptr<ChainRunner> mRunner;
    GenericCP_CP* mCP = nullptr;
    Options mOptions;
    std::mutex mMutex;
    std::vector<std::string> mAdded;
    std::vector<std::pair<std::string, int>> mRemoved;
    bool mStopped = false;
};

// A fake-device spec serving a description and its SCPDs from fixtures.
// aRoutes holds extra JSON route members ("\"/x\": {...}") added as they are.
std::string FakeDeviceSpec(const std::vector<std::pair<std::string, std::string>>& aFileRoutes,
                           const std::vector<std::string>& aExtraRoutes = {},
                           const std::string& aAnswers = "");

#endif
