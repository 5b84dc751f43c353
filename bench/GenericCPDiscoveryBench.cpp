// Discovery of many devices: from the first advertisement to the last
// device-added callback, against the scripted fake device serving one
// description and one SCPD per simulated device. The advertisements come in
// waves below the control point's cap of devices under discovery (each wave
// once the one before it is added), so every device is really discovered;
// devices_found counts them and the heap is divided by it. The device
// tracker's "Too Many Devices" records (it tracks a fixed number of devices)
// are counted per run, not printed; other records go to standard error.

#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibChain.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"
#include "support/FakeDevice.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Largest device count of the runs; each run serves its first N devices.
const int kMaxDevices = 1600;
// Advertisements per wave: below the cap of devices under discovery.
const int kWave = kGenericCP_MaxProbingStates / 2;

std::atomic<int> gAdded{0};
std::atomic<int> gTrackerFull{0};

void CountingSink(void*, int, int, const char*, int, const char* aText)
{
    if (strstr(aText, "Too Many Devices") != nullptr)
        ++gTrackerFull;
    else
        fputs(aText, stderr);
}

void Added(UPnPDevice*)
{
    ++gAdded;
}

std::string Spec()
{
    std::string routes;
    for (int i = 0; i < kMaxDevices; ++i) {
        std::string dir = "/d" + std::to_string(i) + "/";
        std::string desc = "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>"
                           "<deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType><friendlyName>Server " +
                           std::to_string(i) + "</friendlyName><UDN>uuid:bench-" + std::to_string(i) +
                           "</UDN><serviceList><service><serviceType>urn:schemas-upnp-org:service:ContentDirectory:1"
                           "</serviceType><serviceId>urn:upnp-org:serviceId:ContentDirectory</serviceId>"
                           "<SCPDURL>cd.xml</SCPDURL><controlURL>ctl</controlURL><eventSubURL>evt</eventSubURL>"
                           "</service></serviceList></device></root>";
        if (!routes.empty())
            routes += ", ";
        routes += "\"" + dir + "desc.xml\": {\"body\": " + FakeDevice::Quote(desc) + "}, \"" + dir +
                  "cd.xml\": {\"file\": \"minidlna/ContentDir.xml\"}";
    }
    return "{\"routes\": {" + routes + "}}";
}

size_t HeapInUse()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// One fake device process serves every run.
FakeDevice* SharedDevice()
{
    static FakeDevice* device = nullptr;
    static bool started = false;
    if (!started) {
        started = true;
        device = new FakeDevice;
        if (!device->Start(Spec())) {
            fprintf(stderr, "fake device: %s\n", device->Error().c_str());
            delete device;
            device = nullptr;
        }
    }
    return device;
}

void BM_DiscoverDevices(benchmark::State& aState)
{
    const int kDevices = (int)aState.range(0);
    FakeDevice* shared = SharedDevice();
    if (shared == nullptr) {
        aState.SkipWithError("the fake device did not start");
        return;
    }
    FakeDevice& device = *shared;
    double bytesPerDevice = 0;
    double missing = 0;
    double foundTotal = 0;
    zoLog_SetSink(CountingSink, nullptr);
    gTrackerFull = 0;
    for (auto _ : aState) {
        aState.PauseTiming();
        gAdded = 0;
        ILibBaseChain_t* chain = ILibCreateChain();
        GenericCP_InitRecord init = {};
        init.mDeviceAdded = &Added;
        init.mDeviceType = "urn:schemas-upnp-org:device:MediaServer:1";
        init.mControlPoint.mUserAgent = const_cast<char*>("OndexBench/1.0 UPnP/1.0");
        init.mControlPoint.mfNoSSDP = 1;
        init.mControlPoint.mfNoNoSSDP = 1;
        static const uint32_t kLoopback = htonl(INADDR_LOOPBACK);
        init.mWebServer.bindAddressCount = 1;
        init.mWebServer.bindAddresses = &kLoopback;
        GenericCP_CP* cp = static_cast<GenericCP_CP*>(zoMallocZeroed(sizeof(GenericCP_CP)));
        GenericCP_InitControlPoint(cp, chain, &init);
        std::thread loop([chain] { ILibStartChain(chain); });
        size_t before = HeapInUse();
        aState.ResumeTiming();

        struct Wave {
            GenericCP_CP* mCP;
            std::string mBase;
            int mFirst;
            int mCount;
        };
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int first = 0; first < kDevices && std::chrono::steady_clock::now() < end; first += kWave) {
            Wave wave{cp, device.Url("/d"), first, std::min(kWave, kDevices - first)};
            ILibChain_RunOnChain(
                chain,
                [](void* aUser, int aAborted) {
                    if (aAborted != 0)
                        return;
                    Wave* w = static_cast<Wave*>(aUser);
                    for (int i = w->mFirst; i < w->mFirst + w->mCount; ++i) {
                        std::string udn = "bench-" + std::to_string(i);
                        std::string location = w->mBase + std::to_string(i) + "/desc.xml";
                        GenericCP_DiscoverySink(nullptr, udn.c_str(), 1, location.c_str(), 1800, 2, w->mCP);
                    }
                },
                &wave);
            // The wave lives on this stack: wait until it is added (or the time is up).
            while (gAdded.load() < first + wave.mCount && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }

        aState.PauseTiming();
        int found = gAdded.load();
        bytesPerDevice = found > 0 ? (double)(HeapInUse() - before) / found : 0;
        // Devices not announced in time are counted, not fatal.
        missing += kDevices - found;
        foundTotal += found;
        ILibStopChain(chain);
        loop.join();
        aState.ResumeTiming();
    }
    aState.SetItemsProcessed(aState.iterations() * kDevices);
    aState.counters["devices_per_s"] = benchmark::Counter(foundTotal, benchmark::Counter::kIsRate);
    aState.counters["heap_bytes_per_device"] = bytesPerDevice;
    aState.counters["missing_devices"] = missing / (double)aState.iterations();
    aState.counters["devices_found"] = foundTotal / (double)aState.iterations();
    aState.counters["tracker_full_records"] = gTrackerFull.load() / (double)aState.iterations();
    zoLog_SetSink(nullptr, nullptr);
}

} // namespace

BENCHMARK(BM_DiscoverDevices)
    ->Arg(50)
    ->Arg(200)
    ->Arg(800)
    ->Arg(kMaxDevices)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

BENCHMARK_MAIN();
