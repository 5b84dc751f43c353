/*
 * Links an engine control point to the stack for one test device kind. Start creates the control
 * point with the stack's context and the module as its two owner values, and the static callbacks
 * sAdded and sRemoved use these to find their way back. They turn engine events into commands
 * posted through OndexContext, or pass them to the stack when it owns discovery. In the other
 * direction, Perform takes commands from the stack and either calls the engine directly or
 * completes them later on the event loop. Each announced device carries one engine reference,
 * taken in sAdded.
 */
#include "support/TestDeviceKind.h"

#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/CmdManuallyAddDevice.h"
#include "UPnP/ControlPoint/Stack/CmdManuallyRemoveDevice.h"
#include "UPnP/ControlPoint/Stack/Ondex_EventSubscription.h"
#include "UPnP/ControlPoint/Stack/Ondex_EventUnSubscription.h"
#include "UPnP/ControlPoint/Stack/Ondex_Stack.h"
#include "UPnP/ControlPoint/Stack/ServiceCallbackData.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/ILib/ILibSSDPClient.h"
#include "platform/UPnPUtil/UPnPGroup.h"
#include "platform/zoLog/zoConfigFile.h"
#include "platform/zoLog/zoMemory.h"

#include <vector>

// Shared by all instances in the process and only ever increased here, so a count includes devices
// of earlier tests in the same run.
std::atomic<int> TestKindDevice::sRemoved{0};
std::atomic<int> TestKindDevice::sDeleted{0};

TestKindDevice::TestKindDevice(UPnPStack* aStack, int aKind, void* aHandle, const CmdDeviceAdded* anAdded,
                               zoPackedData_t* anIconData)
    : UPnPDeviceBase(aStack, aKind, aHandle, anAdded, anIconData)
{
}

TestKindDevice::~TestKindDevice()
{
    sDeleted.fetch_add(1);
}

UPnPCommand* TestKindDevice::SubscribeToEvents()
{
    return new CmdTestKindSubscribe(this);
}

UPnPCommand* TestKindDevice::UnSubscribeToEvents()
{
    return new CmdTestKindUnSubscribe(this);
}

void TestKindDevice::removed()
{
    sRemoved.fetch_add(1);
}

CmdTestKindAdded::CmdTestKindAdded(UPnPStack* aStack, void* anEngineHandle, int aKind)
    : CmdDeviceAdded(aStack, anEngineHandle, kTestKindAddedID), mKind(aKind)
{
}

// Keeps the new object in mDevice as well as returning it, so a test holding the command can reach
// the device. This class doesn't delete it.
UPnPDeviceBase* CmdTestKindAdded::NewDevice(zoPackedData_t* anIconData)
{
    mDevice = new TestKindDevice(mStack, mKind, mDeviceHandle, this, anIconData);
    return mDevice;
}

TestKindModule::TestKindModule(UPnPStack* aStack, const char* aDeviceType, int aKind)
    : UPnPControlPointModule(aStack, kTestKindFirstCommandID, kTestKindLastCommandID, "TestKind",
                             aStack->getConfigFile()),
      mDeviceType(aDeviceType),
      mKind(aKind),
      mStack(aStack)
{
    // Registration comes last, when mDeviceType, mKind and mStack, which the overrides rely on,
    // already have their values.
    AddModuleToStack(aStack);
}

// Builds the control point in a fixed order: read each configuration section into init, create the
// control point from it, then free the fetched parts and close the file. The frees must stay after
// GenericCP_InitControlPoint, which reads init.
void TestKindModule::Start(UPnPStack* aStack, ILibBaseChain_t* aChain)
{
    zoConfigFile_t* config = zoConfigFile_Open(aStack->getConfigReadOnlyPath().c_str(),
                                               aStack->getConfigReadWritePath().c_str(), GetConfigFile().c_str());
    GenericCP_InitRecord init = {};
    init.mDeviceAdded = &sAdded;
    init.mDeviceRemoved = &sRemoved;
    init.mSearcherInfo = &Ondex_Stack_SearcherInfoSink;
    init.mAlive = &Ondex_Stack_DeviceAliveSink;
    init.mOwner1 = aStack->GetOndexContext();
    // sAdded casts mOwner2 back to TestKindModule, so this must stay the module pointer itself.
    init.mOwner2 = this;
    // Points into the member string, which lives as long as the module; a local copy would be gone
    // after Start.
    init.mDeviceType = mDeviceType.c_str();
    UPnPConfig_FetchControlPointConfig(&init.mControlPoint, config, "ControlPoint", aStack->getSocketPolicy(),
                                       aStack->getUPnPHook());
    UPnPConfig_FetchSSDPConfig(&init.mSSDP, config, "SSDP", aStack->getSocketPolicy());
    UPnPConfig_FetchNoSSDPConfig(&init.mNoSSDP, config, "NOSSDP", aStack->getSocketPolicy());
    UPnPConfig_FetchWebClientConfig(&init.mWebClient, config, "WebClient", aStack->getSocketPolicy());
    UPnPConfig_FetchWebServerConfig(&init.mWebServer, config, "WebServer", aStack->getSocketPolicy(),
                                    aStack->getUPnPHook(), nullptr, 0);
    // Zeroed memory, so that fields start out as null or 0 before the engine fills in the
    // structure.
    mCP = static_cast<GenericCP_CP*>(zoMallocZeroed(sizeof(GenericCP_CP)));
    GenericCP_InitControlPoint(mCP, aChain, &init);
    UPnPConfig_FreeControlPointConfig(&init.mControlPoint);
    UPnPConfig_FreeSSDPConfig(&init.mSSDP);
    UPnPConfig_FreeWebServerConfig(&init.mWebServer);
    zoConfigFile_Close(config);
}

// Clearing the pointer also changes Perform: a search or address change that arrives afterwards is
// still counted and taken, but its null check keeps it from the freed control point.
void TestKindModule::Stop(UPnPStack*)
{
    // The event loop freed the control point.
    mCP = nullptr;
}

// aHandled tells the caller whether the ID belongs to this module; it is true for the added and
// removed IDs and false, with a null result, for others. aData is the engine device handle that
// the command will carry.
UPnPCommand* TestKindModule::NewCommand(UPnPStack* aStack, unsigned long aCommandID, void* aData, bool* aHandled)
{
    *aHandled = true;
    switch (aCommandID) {
    case kTestKindAddedID:
        return new CmdTestKindAdded(aStack, aData, mKind);
    case kTestKindRemovedID:
        return new CmdDeviceRemoved(aStack, aData, kTestKindRemovedID, mKind, kTestKindReleaseID);
    default:
        *aHandled = false;
        return nullptr;
    }
}

void TestKindModule::sAdded(UPnPDevice* aDevice)
{
    GenericCP_CP* cp = aDevice->mCP;
    TestKindModule* self = static_cast<TestKindModule*>(cp->mOwner2);
    // When the stack owns discovery it is only told of the device: no reference is taken and no
    // added command is made here.
    if (cp->mfStackOwnsDiscovery) {
        Ondex_Stack_DeviceSeen(aDevice);
        return;
    }
    if (!self->mGroupCapabilities.empty())
        aDevice->mGroupCapabilities = UPnPGroupCapabilities_New(self->mGroupCapabilities.c_str());
    if (!self->mGroupInfo.empty())
        aDevice->mGroupInfo = UPnPGroupInfo_New("", self->mGroupInfo.c_str());
    // The device object's reference, dropped by its release.
    GenericCP_AddRef(aDevice);
    UPnPCommand* command = OndexContext::GetNewCommand(aDevice, kTestKindAddedID);
    // Without a command no device object will come to hold the reference just taken, so it is
    // given back at once.
    if (command == nullptr) {
        GenericCP_Release(aDevice);
        return;
    }
    static_cast<CmdDeviceAdded*>(command)->FillFromEngineDevice(aDevice);
    OndexContext::SetCommandCompleted(aDevice, command, 0, true);
}

// Reports the loss of a device and, during shutdown, also drops the reference that sAdded took.
// While the chain runs, that reference stays for the device object's own release.
void TestKindModule::sRemoved(UPnPDevice* aDevice)
{
    GenericCP_CP* cp = aDevice->mCP;
    if (cp->mfStackOwnsDiscovery) {
        Ondex_Stack_DeviceLost(aDevice);
        return;
    }
    bool running = !ILibIsChainBeingDestroyed(cp->mChainLink.Chain);
    UPnPCommand* command = OndexContext::GetNewCommand(aDevice, kTestKindRemovedID);
    if (command != nullptr) {
        CmdDeviceRemoved* removed = static_cast<CmdDeviceRemoved*>(command);
        removed->mfRunning = running ? 1 : 0;
        removed->mRemovalReason = (uint32_t)aDevice->mRemovalReason;
        OndexContext::SetCommandCompleted(aDevice, command, 0, true);
    }
    // Must follow the posting above, which still uses aDevice; the release may drop the last
    // reference.
    if (!running)
        GenericCP_Release(aDevice);
}

// Runs on the event loop and owns the callback data that Perform allocated, so it deletes it after
// completing the command with 0.
void TestKindModule::sProbe(void* aUser)
{
    UPnPServiceCallbackData* data = static_cast<UPnPServiceCallbackData*>(aUser);
    data->SetCompleted(0);
    delete data;
}

// Returning true means the command was taken, even if it then fails. The four stack commands are
// matched by ID before the range check, and the commands of this kind follow after it.
bool TestKindModule::Perform(UPnPStack* aStack, UPnPCommand* aCommand)
{
    OndexContext* context = aStack->GetOndexContext();
    switch (aCommand->mCommandID) {
    case kCmdManuallyAddDevice_ID:
        mStackCommands.fetch_add(1);
        mManualStatus.store(OndexStack_ManuallyAddDevice(mCP, static_cast<CmdManuallyAddDevice*>(aCommand)));
        return true;
    case kCmdManuallyRemoveDevice_ID:
        mStackCommands.fetch_add(1);
        mManualStatus.store(
            OndexStack_ManuallyRemoveDevice(mCP, static_cast<CmdManuallyRemoveDevice*>(aCommand)));
        return true;
    case kCmdSearchDevices_ID:
        mStackCommands.fetch_add(1);
        if (mCP != nullptr && mCP->mSSDPClient != nullptr)
            ILibSSDPClientModule_SearchAgain(mCP->mSSDPClient);
        return true;
    case kEvtIPAddressChanged_ID:
        mStackCommands.fetch_add(1);
        if (mCP != nullptr)
            GenericCP_IPAddressListChanged(mCP);
        return true;
    default:
        break;
    }
    if (!IsModuleCommand(aCommand, true))
        return false;
    UPnPDevice* device = static_cast<UPnPDevice*>(aCommand->mDeviceHandle);
    // A command of this kind needs an engine device to work on, so a null handle is completed with
    // -4 through the variant that takes no device.
    if (device == nullptr) {
        context->SetCommandCompletedNoDevice(aCommand, -4, false);
        return true;
    }
    switch (aCommand->mCommandID) {
    case kTestKindSubscribeID:
    case kTestKindUnSubscribeID: {
        bool subscribe = aCommand->mCommandID == kTestKindSubscribeID;
        // The services are collected first because the event info is created with their number.
        // With none, the setup loop is skipped and the info is still finished.
        std::vector<UPnPService*> services;
        for (UPnPService* s = device->mFirstService; s != nullptr; s = s->mNext)
            services.push_back(s);
        CPEventInfo* info = subscribe ? CPSubscribeEventInfo_New((unsigned)services.size(), device, aCommand)
                                      : CPUnSubscribeEventInfo_New((unsigned)services.size(), device, aCommand);
        for (size_t i = 0; i < services.size(); ++i) {
            if (subscribe)
                CPSubscribeEventInfo_Setup(info, (unsigned)i, services[i], services[i]->mServiceTypeNoVersion);
            else
                CPUnSubscribeEventInfo_Setup(info, (unsigned)i, services[i], services[i]->mServiceTypeNoVersion);
        }
        // Called once all services are set up, as the closing step for the whole group.
        if (subscribe)
            CPSubscribeEventInfo_FinishedSetup(info);
        else
            CPUnSubscribeEventInfo_FinishedSetup(info);
        return true;
    }
    case kTestKindProbeID: {
        UPnPServiceCallbackData* data = new UPnPServiceCallbackData(device, aCommand);
        // The lambda drops the extra int argument, which sProbe doesn't take. Ownership of data
        // passes to sProbe, so it must not be used here afterwards.
        ILibChain_RunOnChain(device->mCP->mChainLink.Chain, [](void* aUser, int) { sProbe(aUser); }, data);
        return true;
    }
    // Reached by IDs that pass the range check but have no case above, such as kTestKindAddedID;
    // they fail with -4 and don't stay pending.
    default:
        context->SetCommandCompletedNoDevice(aCommand, -4, false);
        return true;
    }
}

const char* TestKindModule::GetCommandName(UPnPCommand* aCommand)
{
    switch (aCommand->mCommandID) {
    case kTestKindAddedID:
        return "TestKindAdded";
    case kTestKindRemovedID:
        return "TestKindRemoved";
    case kTestKindReleaseID:
        return "TestKindRelease";
    case kTestKindSubscribeID:
        return "TestKindSubscribe";
    case kTestKindUnSubscribeID:
        return "TestKindUnSubscribe";
    case kTestKindProbeID:
        return "TestKindProbe";
    default:
        return nullptr;
    }
}

void TestKindModule::CommandCompleted(UPnPCommand* aCommand)
{
    switch (aCommand->mCommandID) {
    case kCmdManuallyAddDevice_ID:
    case kCmdManuallyRemoveDevice_ID:
    case kCmdSearchDevices_ID:
    case kEvtIPAddressChanged_ID:
        // The member starts at 1, so a 0 shows that a stack command has completed without error.
        mLastStackCommandError.store(aCommand->mError);
        break;
    default:
        break;
    }
}
