#include "UPnP/ControlPoint/Stack/GenericCP_DeviceInfo.h"

#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "platform/zoLog/zoMemory.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// A probe that ends at once with its scripted error.
struct ScriptedProbe {
    UPnPServiceInfo mHead;
    int mError;
};

std::vector<std::string> gLog;
std::vector<int> gErrors;
UPnPDevice gDevice;

std::vector<ScriptedProbe*> gProbes;
bool gLater = false;                  // probes end when the test ends them, not inside their start hook
ScriptedProbe* gWaiting = nullptr;    // the started probe the test has yet to end
bool gEndDeletesSet = false;

void Start(UPnPDevice* aDevice)
{
    // The probe finds its own record by name, as real probes do.
    ScriptedProbe* next = nullptr;
    for (ScriptedProbe* p : gProbes)
        if (gLog.size() < gProbes.size() && std::string(p->mHead.mName) == std::string(1, (char)('A' + gLog.size())))
            next = p;
    ASSERT_NE(next, nullptr);
    UPnPServiceInfo* found = UPnPDeviceInfo_GetServiceInfo(aDevice->mServiceInfo, next->mHead.mName);
    ASSERT_EQ(found, &next->mHead);
    gLog.push_back(next->mHead.mName);
    if (gLater)
        gWaiting = next;
    else
        UPnPDeviceInfo_EndOfDiscovery(aDevice, next->mError);
}

void Free(UPnPServiceInfo* aInfo)
{
    gLog.push_back(std::string("free ") + aInfo->mName);
    delete reinterpret_cast<ScriptedProbe*>(aInfo);
}

void End(UPnPDevice* aDevice, int aError)
{
    EXPECT_EQ(aDevice, &gDevice);
    gErrors.push_back(aError);
    if (gEndDeletesSet) {
        UPnPDeviceInfo_Delete(aDevice->mServiceInfo);
        aDevice->mServiceInfo = nullptr;
    }
}

const char* const kNames[] = {"A", "B", "C"};

// A set of probes named A, B, C ending with the given errors, not started.
UPnPDeviceInfo* NewSet(const std::vector<int>& aErrors, bool aLater = false)
{
    gLog.clear();
    gErrors.clear();
    gProbes.clear();
    gLater = aLater;
    gWaiting = nullptr;
    gEndDeletesSet = false;
    gDevice = UPnPDevice();
    UPnPDeviceInfo* info = UPnPDeviceInfo_New(&gDevice, &End);
    gDevice.mServiceInfo = info;
    for (size_t i = 0; i < aErrors.size(); ++i) {
        ScriptedProbe* p = new ScriptedProbe{{kNames[i], &Free, &Start}, aErrors[i]};
        gProbes.push_back(p);
        UPnPDeviceInfo_AddServiceInfo(info, &p->mHead);
    }
    return info;
}

// Starts the run; probes that end later are ended one by one, as their answers would arrive.
UPnPDeviceInfo* RunProbes(const std::vector<int>& aErrors, bool aLater = false)
{
    UPnPDeviceInfo* info = NewSet(aErrors, aLater);
    UPnPDeviceInfo_StartDiscovery(info);
    while (gWaiting != nullptr) {
        ScriptedProbe* p = gWaiting;
        gWaiting = nullptr;
        UPnPDeviceInfo_EndOfDiscovery(&gDevice, p->mError);
    }
    return info;
}

} // namespace

TEST(UPnPDeviceInfo, ProbesRunInOrderUntilAnErrorBelow300)
{
    struct Case {
        std::vector<int> mErrors;
        std::vector<std::string> mRan;
        int mEnd;
    } cases[] = {
        {{}, {}, 0},
        {{0, 402, 0}, {"A", "B", "C"}, 0},
        {{-1, 0, 0}, {"A"}, -1},
        {{0, 299}, {"A", "B"}, 299},
        {{300, 0}, {"A", "B"}, 0},
        {{0, 0, 714}, {"A", "B", "C"}, 714},
        {{0, -13, 0}, {"A", "B"}, -13},
        {{1}, {"A"}, 1},
        {{0, 0, 0}, {"A", "B", "C"}, 0},
        {{0, 300, 0}, {"A", "B", "C"}, 0},
        {{INT_MIN, 0}, {"A"}, INT_MIN},
        {{402, 500}, {"A", "B"}, 500},
        {{718, 0}, {"A", "B"}, 0},
    };
    for (bool later : {false, true})
        for (const auto& c : cases) {
            UPnPDeviceInfo* info = RunProbes(c.mErrors, later);
            EXPECT_EQ(gLog, c.mRan) << (later ? "ending later" : "ending at once");
            EXPECT_EQ(gErrors, std::vector<int>{c.mEnd}) << (later ? "ending later" : "ending at once");
            gLog.clear();
            UPnPDeviceInfo_Delete(info);
            std::vector<std::string> freed;
            for (size_t i = 0; i < c.mErrors.size(); ++i)
                freed.push_back(std::string("free ") + kNames[i]);
            EXPECT_EQ(gLog, freed);
        }
    UPnPDeviceInfo_Delete(nullptr);
}

TEST(UPnPDeviceInfo, EndCallbackMayDeleteTheSet)
{
    for (bool later : {false, true})
        for (int lastError : {0, -1, 714}) {
            UPnPDeviceInfo* info = NewSet({0, lastError}, later);
            gEndDeletesSet = true;
            UPnPDeviceInfo_StartDiscovery(info);
            if (gWaiting != nullptr) {
                gWaiting = nullptr;
                UPnPDeviceInfo_EndOfDiscovery(&gDevice, 0);
                ASSERT_NE(gWaiting, nullptr);
                gWaiting = nullptr;
                UPnPDeviceInfo_EndOfDiscovery(&gDevice, lastError);
            }
            EXPECT_EQ(gDevice.mServiceInfo, nullptr);
            EXPECT_EQ(gErrors, std::vector<int>{lastError});
            EXPECT_EQ(gLog, (std::vector<std::string>{"A", "B", "free A", "free B"}));
        }
}

TEST(UPnPDeviceInfo, StartingAgainContinuesAtTheStoredIndex)
{
    UPnPDeviceInfo* info = NewSet({0, 0}, true);
    UPnPDeviceInfo_StartDiscovery(info);
    UPnPDeviceInfo_StartDiscovery(info);
    EXPECT_EQ(gLog, (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(gErrors.empty());
    // Every probe has been started: a further start does nothing.
    UPnPDeviceInfo_StartDiscovery(info);
    EXPECT_EQ(gLog.size(), 2u);
    EXPECT_TRUE(gErrors.empty());
    UPnPDeviceInfo_EndOfDiscovery(&gDevice, 0);
    EXPECT_EQ(gErrors, std::vector<int>{0});
    gWaiting = nullptr;
    UPnPDeviceInfo_Delete(info);
}

TEST(UPnPDeviceInfo, LookUpByExactNameTakesTheFirst)
{
    UPnPDeviceInfo* info = NewSet({});
    UPnPServiceInfo records[] = {{"ConnectionManager", nullptr, &Start},
                                 {"AVTransport", nullptr, &Start},
                                 {"AVTransport", nullptr, &Start}};
    for (UPnPServiceInfo& r : records)
        UPnPDeviceInfo_AddServiceInfo(info, &r);
    EXPECT_EQ(UPnPDeviceInfo_GetServiceInfo(info, "AVTransport"), &records[1]);
    EXPECT_EQ(UPnPDeviceInfo_GetServiceInfo(info, "ConnectionManager"), &records[0]);
    UPnPDeviceInfo_Delete(info);   // records without a free hook stay the caller's
}

TEST(UPnPDeviceInfoDeathTest, EndingAProbeNeedsADeviceWithASet)
{
    UPnPDevice bare = UPnPDevice();
    EXPECT_DEATH(UPnPDeviceInfo_EndOfDiscovery(&bare, 0), "aDevice->mServiceInfo != NULL");
    EXPECT_DEATH(UPnPDeviceInfo_EndOfDiscovery(nullptr, 0), "aDevice != NULL");
}

TEST(UPnPDeviceInfoDeathTest, MissingNamesAndNamelessRecordsAssert)
{
    UPnPDeviceInfo* info = RunProbes({});
    EXPECT_DEATH(UPnPDeviceInfo_GetServiceInfo(info, "AVTransport"), "Cannot find UPnP service");
    UPnPServiceInfo avt = {"AVTransport", nullptr, &Start};
    UPnPDeviceInfo_AddServiceInfo(info, &avt);
    EXPECT_DEATH(UPnPDeviceInfo_GetServiceInfo(info, "avtransport"), "Cannot find UPnP service");
    UPnPServiceInfo nameless = {nullptr, nullptr, nullptr};
    EXPECT_DEATH(UPnPDeviceInfo_AddServiceInfo(info, &nameless), "aServiceInfo->mName != NULL");
    UPnPDeviceInfo_Delete(info);
}
