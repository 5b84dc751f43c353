#ifndef TESTS_SUPPORT_RENDERERSTACK_H
#define TESTS_SUPPORT_RENDERERSTACK_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/FakeDevice.h"
#include "support/StackTestSupport.h"

class UPnPStack;
class UPnPCommand;
class UPnPRenderer;
class UPnPRendererControlPointModule;
struct UPnPDevice;

// UDNs and control paths of the renderer fixtures (gmediarender's files,
// and the handmade one that adds the vendor group service).
extern const char* const kPlainRendererUDN;
extern const char* const kGroupRendererUDN;
extern const char* const kRendererType;
extern const char* const kCMControl;
extern const char* const kAVTControl;
extern const char* const kGroupControl;

// A fake renderer spec: its description, SCPDs and the SOAP answers (a JSON
// object of control path to action answers, without braces; may be empty).
// aGroup selects the handmade description with the group service;
// aGroupSCPD false leaves that service's SCPD out (404).
std::string RendererSpec(const std::string& aSoap, bool aGroup = false, bool aGroupSCPD = true);

// One completion as the host saw it, with the fields tests look at.
struct RendererSeen {
    unsigned long mCommandID;
    int mError;
    unsigned long mUniqueID;
    std::string mSink;
    std::string mSource;
    uint32_t mMask;
    int32_t mUpdatePositionDelay;
    uint8_t mfInterpolate;
    std::string mPlaySpeeds;
    std::string mPlayModes;
};

// A host with a stack holding the renderer module and a fake renderer on
// loopback (no SSDP; found by manual address).
class RendererStack {
public:
    // aRendererSection: keys of section "Renderer"; aControlPointKeys: more
    // keys of section "ControlPoint".
    // aFirst (may be empty) adds modules before the renderer module.
    RendererStack(const std::string& aSpec, const std::string& aRendererSection = "", bool aStart = true,
                  const std::string& aControlPointKeys = "",
                  const std::function<void(UPnPStack*)>& aFirst = std::function<void(UPnPStack*)>());
    ~RendererStack();

    bool Ok() const { return mStarted; }
    const std::string& Error() const { return mDevice.Error(); }
    UPnPStack& Stack() { return *mStack; }
    UPnPRendererControlPointModule& Module() { return *mModule; }
    FakeDevice& Device() { return mDevice; }
    std::string Location(bool aGroup = false);

    bool Pump(const std::function<bool()>& aDone, int aTimeoutMs = 5000);
    // Adds the fake renderer by hand.
    void Add(bool aGroup = false);
    UPnPRenderer* Renderer(bool aGroup = false);
    // Waits for the command to complete (notified to the host, or handled
    // without notification); its error, or 1 on time-out.
    int WaitFor(unsigned long aUniqueID, int aTimeoutMs = 5000);

    size_t Count(unsigned long aCommandID) const;
    // Commands of that ID the stack handled, notified or not.
    size_t HandledCount(unsigned long aCommandID) const;
    const RendererSeen* Last(unsigned long aCommandID) const;
    const RendererSeen* Find(unsigned long aUniqueID) const;
    // The raw SOAP requests the fake device received whose SOAPACTION names
    // the action.
    std::vector<std::string> Requests(const std::string& anAction) const;
    // Runs aTask on the event loop and waits for it.
    void OnLoop(const std::function<void()>& aTask);
    // The renderer's engine device, or null.
    UPnPDevice* EngineDevice(bool aGroup = false);

    std::vector<RendererSeen> mSeen;
    // Every command the stack handled, notified or not, in order (ID, error,
    // unique ID and notify flag as the modules saw them).
    struct Handled {
        unsigned long mCommandID;
        int mError;
        unsigned long mUniqueID;
        bool mfNotify;
    };
    std::vector<Handled> mHandled;
    std::function<void(UPnPCommand*)> mOnCompletion;

private:
    static void sWakeUp(UPnPCommand*, void* aUser);
    static void sCompletion(UPnPCommand* aCommand, void* aUser);

    TestConfigFolder mConfig;
    FakeDevice mDevice;
    bool mStarted = false;
    std::unique_ptr<UPnPStack> mStack;
    UPnPRendererControlPointModule* mModule = nullptr;
};

#endif
