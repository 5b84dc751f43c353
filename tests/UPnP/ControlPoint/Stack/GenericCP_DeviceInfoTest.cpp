/*
 * Runs chains of scripted probes through UPnPDeviceInfo and checks which of them run, which error
 * the end callback gets and in what order the records are freed. RunProbes links one probe per
 * error and starts discovery; Start logs the probe and hands its error to
 * UPnPDeviceInfo_EndOfDiscovery, which moves the chain on or ends it. The log, the errors and the
 * device are globals, so they hold one run at a time.
 */
#include "UPnP/ControlPoint/Stack/GenericCP_DeviceInfo.h"

#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "platform/zoLog/zoMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A probe that ends at once with its scripted error.
struct ScriptedProbe {
    // Must stay the first member: Free casts the record's address back to the whole probe.
    UPnPServiceInfo mHead;
    int mError;
};

std::vector<std::string> gLog;
std::vector<int> gErrors;
UPnPDevice gDevice;

std::vector<ScriptedProbe*> gProbes;

void Start(UPnPDevice* aDevice)
{
    // The probe finds its own record by name, as real probes do.
    ScriptedProbe* next = nullptr;
    // The log's length tells whose turn it is: with one entry logged, 'A' + 1 picks "B".
    for (ScriptedProbe* p : gProbes)
        if (gLog.size() < gProbes.size() && std::string(p->mHead.mName) == std::string(1, (char)('A' + gLog.size())))
            next = p;
    ASSERT_NE(next, nullptr);
    UPnPServiceInfo* found = UPnPDeviceInfo_GetServiceInfo(aDevice->mServiceInfo, next->mHead.mName);
    ASSERT_EQ(found, &next->mHead);
    gLog.push_back(next->mHead.mName);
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
}

const char* const kNames[] = {"A", "B", "C"};

UPnPDeviceInfo* RunProbes(const std::vector<int>& aErrors)
{
    gLog.clear();
    gErrors.clear();
    gProbes.clear();
    gDevice = UPnPDevice();
    UPnPDeviceInfo* info = UPnPDeviceInfo_New(&gDevice, &End);
    // Set before the start, because Start looks its record up through the device.
    gDevice.mServiceInfo = info;
    for (size_t i = 0; i < aErrors.size(); ++i) {
        ScriptedProbe* p = new ScriptedProbe{{kNames[i], &Free, &Start}, aErrors[i]};
        gProbes.push_back(p);
        UPnPDeviceInfo_AddServiceInfo(info, &p->mHead);
    }
    UPnPDeviceInfo_StartDiscovery(info);
    return info;
}

} // namespace

TEST(UPnPDeviceInfo, ProbesRunInOrderUntilAnErrorBelow300)
{
    // The end error is that of the last probe that ran: 299 stops the chain and is reported, 300
    // lets the next probe run and is forgotten, and 714 from the last probe is still reported.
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
    };
    for (const auto& c : cases) {
        UPnPDeviceInfo* info = RunProbes(c.mErrors);
        EXPECT_EQ(gLog, c.mRan);
        EXPECT_EQ(gErrors, std::vector<int>{c.mEnd});
        gLog.clear();
        UPnPDeviceInfo_Delete(info);
        std::vector<std::string> freed;
        for (size_t i = 0; i < c.mErrors.size(); ++i)
            freed.push_back(std::string("free ") + kNames[i]);
        EXPECT_EQ(gLog, freed);
    }
    UPnPDeviceInfo_Delete(nullptr);
}

TEST(UPnPDeviceInfoDeathTest, MissingNamesAndNamelessRecordsAssert)
{
    UPnPDeviceInfo* info = RunProbes({});
    EXPECT_DEATH(UPnPDeviceInfo_GetServiceInfo(info, "AVTransport"), "Cannot find UPnP service");
    UPnPServiceInfo nameless = {nullptr, nullptr, nullptr};
    EXPECT_DEATH(UPnPDeviceInfo_AddServiceInfo(info, &nameless), "aServiceInfo->mName != NULL");
    UPnPDeviceInfo_Delete(info);
}
