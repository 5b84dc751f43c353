// Discovery of many devices: from the first advertisement to the last
// device-added callback, against the scripted fake device serving one
// description and one SCPD per simulated device.

#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibChain.h"
#include "platform/zoLog/zoMemory.h"
#include "support/FakeDevice.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Largest device count of the runs; each run serves its first N devices.
const int kMaxDevices = 1600;

std::atomic<int> gAdded{0};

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

        struct Start {
            GenericCP_CP* mCP;
            std::string mBase;
            int mCount;
        } start{cp, device.Url("/d"), kDevices};
        ILibChain_RunOnChain(
            chain,
            [](void* aUser, int aAborted) {
                if (aAborted != 0)
                    return;
                Start* s = static_cast<Start*>(aUser);
                for (int i = 0; i < s->mCount; ++i) {
                    std::string udn = "bench-" + std::to_string(i);
                    std::string location = s->mBase + std::to_string(i) + "/desc.xml";
                    GenericCP_DiscoverySink(nullptr, udn.c_str(), 1, location.c_str(), 1800, 2, s->mCP);
                }
            },
            &start);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (gAdded.load() < kDevices && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(200));

        aState.PauseTiming();
        bytesPerDevice = (double)(HeapInUse() - before) / kDevices;
        // Devices not announced in time are counted, not fatal.
        missing += kDevices - gAdded.load();
        ILibStopChain(chain);
        loop.join();
        aState.ResumeTiming();
    }
    aState.SetItemsProcessed(aState.iterations() * kDevices);
    aState.counters["devices_per_s"] =
        benchmark::Counter((double)kDevices * (double)aState.iterations(), benchmark::Counter::kIsRate);
    aState.counters["heap_bytes_per_device"] = bytesPerDevice;
    aState.counters["missing_devices"] = missing / (double)aState.iterations();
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
