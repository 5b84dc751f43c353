#ifndef TESTS_SUPPORT_KINDSTACK_H
#define TESTS_SUPPORT_KINDSTACK_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/FakeDevice.h"
#include "support/StackTestSupport.h"
#include "support/TestDeviceKind.h"

class UPnPStack;
class UPnPCommand;
class UPnPDeviceBase;

// The fake media server of the minidlna fixtures, its UDN and type; extra
// routes (event URLs, for one) may be added.
extern const char* const kKindServerUDN;
extern const char* const kKindServerType;
std::string KindServerSpec(const std::vector<std::string>& anExtraRoutes = {});

// Stack configuration for loopback-only tests: no SSDP, interface lo.
std::string KindStackConfig(const std::string& aMore = "");

// One completion as the host saw it.
struct KindSeen {
    unsigned long mCommandID;
    int mError;
    uint32_t mReason;   // removed commands
    uint8_t mfRunning;  // removed commands
};

// A host with a stack holding a test device kind and a fake server.
class KindStack {
public:
    explicit KindStack(const std::string& aConfig = KindStackConfig(),
                       const std::vector<std::string>& anExtraRoutes = {});
    ~KindStack();

    bool Ok() const { return mStarted; }
    const std::string& Error() const { return mDevice.Error(); }
    UPnPStack& Stack() { return *mStack; }
    TestKindModule& Module() { return *mModule; }
    FakeDevice& Server() { return mDevice; }
    std::string Location() { return mDevice.Url("/rootDesc.xml"); }

    // Handles completions until aDone holds (bounded).
    bool Pump(const std::function<bool()>& aDone, int aTimeoutMs = 5000);
    // Adds the fake server by hand and waits for its device object.
    bool Discover();
    UPnPDeviceBase* Device();

    size_t Count(unsigned long aCommandID) const;
    const KindSeen* Last(unsigned long aCommandID) const;

    std::vector<KindSeen> mSeen;
    std::function<void(UPnPCommand*)> mOnCompletion;
    // Wake-ups, any thread.
    std::atomic<int> mWakeUps{0};

private:
    static void sWakeUp(UPnPCommand*, void* aUser);
    static void sCompletion(UPnPCommand* aCommand, void* aUser);

    TestConfigFolder mConfig;
    FakeDevice mDevice;
    bool mStarted = false;
    std::unique_ptr<UPnPStack> mStack;
    TestKindModule* mModule = nullptr;
};

#endif
