#ifndef TESTS_SUPPORT_SOAPTESTSUPPORT_H
#define TESTS_SUPPORT_SOAPTESTSUPPORT_H

// What a SOAP invoker's callback saw, and a fake device that carries every
// service of the invoker family.

#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "support/FakeDevice.h"
#include "support/GenericCPTestSupport.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One invocation's outcome; the callback's user pointer.
struct SoapOutcome {
    std::mutex mMutex;
    std::condition_variable mCondition;
    int mCalls = 0;
    int mError = 12345;
    std::vector<std::string> mValues;   // out-values as texts; "null" for a null text
    std::thread::id mThread;
    UPnPService* mService = nullptr;

    void Set(UPnPService* aService, int aError, std::vector<std::string> aValues)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mService = aService;
        mError = aError;
        mValues = std::move(aValues);
        mThread = std::this_thread::get_id();
        ++mCalls;
        mCondition.notify_all();
    }
    bool Wait(int aTimeoutMs = 5000)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mCondition.wait_for(lock, std::chrono::milliseconds(aTimeoutMs), [&] { return mCalls > 0; });
    }
    int Calls()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }
    std::string Joined()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::string out;
        for (const std::string& v : mValues)
            out += (out.empty() ? "" : "|") + v;
        return out;
    }
};

inline std::string SoapShow(const char* aText)
{
    return aText != nullptr ? std::string(aText) : std::string("null");
}
inline std::string SoapShow(uint32_t aValue)
{
    return std::to_string(aValue);
}
inline std::string SoapShow(int32_t aValue)
{
    return std::to_string(aValue);
}

// A callback for any action whose out-values are texts and numbers.
template <typename... Outs>
void SoapRecord(UPnPService* aService, int aError, void* aUser, Outs... aOuts)
{
    static_cast<SoapOutcome*>(aUser)->Set(aService, aError, {SoapShow(aOuts)...});
}

// The callback of RegisterDevice: the bytes as hex and their length.
void SoapRecordBytes(UPnPService* aService, int aError, void* aUser, const unsigned char* aBytes, int aLength);

// SCPD text listing these action names.
std::string SoapScpd(const std::vector<std::string>& aActions);

// A SOAP answer body: the response element of aAction holding aInner.
std::string SoapResponse(const std::string& aAction, const std::string& aServiceType, const std::string& aInner);

// A discovered device (handmade/every-service.xml) with the eleven services
// of the family on a fake device; control paths /ctl/<Service>. aSoap is the
// fake device's "soap" member (JSON object keyed by control path, may be
// empty). The SCPDs list every action except X_DLNA_GetBytePositionInfo,
// GetSortCapabilitiesSpec and UpdateObject.
class EveryServiceDevice {
public:
    static const char* const kUDN;

    explicit EveryServiceDevice(const std::string& aSoap, const RunningControlPoint::Options& aOptions = {});
    ~EveryServiceDevice();

    bool Ready() const { return mRecord != nullptr; }
    UPnPDevice* Record() const { return mRecord; }
    UPnPService* Service(const char* aType) { return GenericCP_GetService(mRecord, aType); }
    RunningControlPoint& CP() { return mCP; }
    FakeDevice& Device() { return mDevice; }
    // Requests after discovery (description and SCPDs), in order.
    std::vector<std::string> SoapRequests();
    bool WaitSoapRequests(size_t aCount, int aTimeoutMs = 5000);
    int ReferenceCount();
    // Drops the test's reference (the record may then go with its removal).
    void DropRecord();

private:
    FakeDevice mDevice;
    RunningControlPoint mCP;
    UPnPDevice* mRecord = nullptr;
    size_t mDiscoveryRequests = 0;
};

#endif
