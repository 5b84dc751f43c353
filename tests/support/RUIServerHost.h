#ifndef TESTS_SUPPORT_RUISERVERHOST_H
#define TESTS_SUPPORT_RUISERVERHOST_H

// A host with a stack holding the remote-UI module and a fake remote-UI
// server (tests/fixtures/devices/ruis) that answers GetCompatibleUIs and
// SetUILifetime as scripted and grants subscriptions with a fixed SID.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/FakeDevice.h"
#include "support/StackTestSupport.h"

class UPnPStack;
class UPnPCommand;
class UPnPRUIServer;
class UPnPRUIServerControlPointModule;

extern const char* const kRUIServerUDN;          // with the RemoteUIServer service
extern const char* const kRUIServerBareUDN;      // without it
extern const char* const kRUIServerDeviceType;
extern const char* const kRUIServerSID;

// What the host saw of one completion.
struct RUISeen {
    unsigned long mCommandID;
    unsigned long mUniqueID;
    int mError;
    std::string mText;              // mUIListing, or the listing-update value
    bool mfHasList = false;
    std::vector<std::string> mApplications;   // "uiID:name" of each application
    uint8_t mfRunning = 0;          // removed commands
};

class RUIServerHost {
public:
    // aSoap: the fake server's "soap" member for /ctl/RemoteUIServer (a JSON
    // object keyed by action); aBare: serve the description without service.
    explicit RUIServerHost(const std::string& aSoap = "{}", bool aBare = false, const std::string& aConfig = "");
    ~RUIServerHost();

    bool Ok() const { return mStarted; }
    UPnPStack& Stack() { return *mStack; }
    UPnPRUIServerControlPointModule* Module() { return mModule; }
    FakeDevice& Server() { return mDevice; }
    std::string Location() { return mDevice.Url("/rootDesc.xml"); }
    const char* UDN() const;

    // Handles completions until aDone holds (bounded).
    bool Pump(const std::function<bool()>& aDone, int aTimeoutMs = 5000);
    // Adds the fake server by hand and waits for its device object.
    bool Discover();
    UPnPRUIServer* Server(bool anEvenIfRemoving);
    size_t Count(unsigned long aCommandID) const;
    const RUISeen* Last(unsigned long aCommandID) const;
    // Waits for the completion of that unique ID.
    const RUISeen* WaitFor(unsigned long aUniqueID, int aTimeoutMs = 5000);

    // Requests after discovery (description and SCPD), in order.
    std::vector<std::string> Requests();
    bool WaitRequests(size_t aCount, int aTimeoutMs = 5000);
    // Sends a NOTIFY of UIListingUpdate to the callback of the last SUBSCRIBE.
    int NotifyListingUpdate(const std::string& aValue);

    std::vector<RUISeen> mSeen;
    std::function<void(UPnPCommand*)> mOnCompletion;

private:
    static void sWakeUp(UPnPCommand*, void*) {}
    static void sCompletion(UPnPCommand* aCommand, void* aUser);

    TestConfigFolder mConfig;
    FakeDevice mDevice;
    bool mStarted = false;
    bool mfBare;
    size_t mDiscoveryRequests = 0;
    std::unique_ptr<UPnPStack> mStack;
    UPnPRUIServerControlPointModule* mModule = nullptr;
};

#endif
