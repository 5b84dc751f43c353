#ifndef TESTS_SUPPORT_TESTDEVICEKIND_H
#define TESTS_SUPPORT_TESTDEVICEKIND_H

#include <atomic>
#include <string>

#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Device.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"

// A device kind for tests, built the way the real kinds are: a module whose
// Start makes an engine control point on the stack's event loop, glue that
// posts added and removed commands (or, when the stack owns discovery, the
// stack's found and lost), a device class with subscribe and unsubscribe
// commands over every service of the device, and the kind's answer to the
// four stack commands.
enum : unsigned long {
    kTestKindFirstCommandID = 0x5000,
    kTestKindLastCommandID = 0x50FF,
    kTestKindAddedID = 0x5001,
    kTestKindRemovedID = 0x90005002,
    kTestKindReleaseID = 0x50005003,
    kTestKindSubscribeID = 0x5004,
    kTestKindUnSubscribeID = 0x5005,
    kTestKindProbeID = 0x5006 // completed with 0 on the event loop
};

class TestKindDevice : public UPnPDeviceBase {
public:
    TestKindDevice(UPnPStack* aStack, int aKind, void* aHandle, const CmdDeviceAdded* anAdded,
                   zoPackedData_t* anIconData);
    ~TestKindDevice() override;

    UPnPCommand* SubscribeToEvents() override;
    UPnPCommand* UnSubscribeToEvents() override;
    void removed() override;

    static std::atomic<int> sRemoved;
    static std::atomic<int> sDeleted;
};

class CmdTestKindAdded : public CmdDeviceAdded {
public:
    CmdTestKindAdded(UPnPStack* aStack, void* anEngineHandle, int aKind);
    UPnPDeviceBase* NewDevice(zoPackedData_t* anIconData) override;

    int mKind;
    UPnPDeviceBase* mDevice = nullptr;
};

class CmdTestKindSubscribe : public CmdDeviceSubscribe {
public:
    explicit CmdTestKindSubscribe(UPnPDeviceBase* aDevice)
        : CmdDeviceSubscribe(aDevice, kTestKindSubscribeID, aDevice->getDeviceType())
    {
    }
};

class CmdTestKindUnSubscribe : public CmdDeviceUnSubscribe {
public:
    explicit CmdTestKindUnSubscribe(UPnPDeviceBase* aDevice)
        : CmdDeviceUnSubscribe(aDevice, kTestKindUnSubscribeID, aDevice->getDeviceType())
    {
    }
};

// A command on a device that the module completes on the event loop.
class CmdTestKindProbe : public UPnPCommand {
public:
    explicit CmdTestKindProbe(UPnPDeviceBase* aDevice) : UPnPCommand(aDevice, kTestKindProbeID, 0)
    {
        performCommand();
    }
};

class TestKindModule : public UPnPControlPointModule {
public:
    // The control point searches for aDeviceType; its devices get aKind.
    TestKindModule(UPnPStack* aStack, const char* aDeviceType = "urn:schemas-upnp-org:device:MediaServer:1",
                   int aKind = kUPnPDevice_ContentServer);

    UPnPCommand* NewCommand(UPnPStack* aStack, unsigned long aCommandID, void* aData, bool* aHandled) override;
    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override;
    void Start(UPnPStack* aStack, ILibBaseChain_t* aChain) override;
    void Stop(UPnPStack* aStack) override;
    const char* GetCommandName(UPnPCommand* aCommand) override;
    // Records the completion error of the stack commands it was offered.
    void CommandCompleted(UPnPCommand* aCommand) override;

    GenericCP_CP* CP() const { return mCP; }

    // Texts the glue parses into the engine record's group records before
    // the added command takes them (empty: none).
    std::string mGroupCapabilities;
    std::string mGroupInfo;
    std::atomic<int> mStackCommands{0};
    std::atomic<int> mManualStatus{1};
    std::atomic<int> mLastStackCommandError{1};

private:
    static void sAdded(UPnPDevice* aDevice);
    static void sRemoved(UPnPDevice* aDevice);
    static void sProbe(void* aUser);

    std::string mDeviceType;
    int mKind;
    UPnPStack* mStack;
    GenericCP_CP* mCP = nullptr;
};

#endif
