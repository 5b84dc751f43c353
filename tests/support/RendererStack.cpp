/*
 * Runs a control-point stack with the renderer module against a fake renderer and keeps two
 * records of what happens. sCompletion() fills mSeen with the completions reported to the host,
 * while a watcher module fills mHandled with those the modules are told of, including commands
 * that end without notification. WaitFor() needs both lists to see the end of a command. Add()
 * only hands over the device's address; the results arrive while Pump() runs, on which WaitFor()
 * and OnLoop() are built.
 */
#include "support/RendererStack.h"
#include "support/HostPump.h"

#include <chrono>
#include <thread>

#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/RendererControlPointModule.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/ILib/ILibChain.h"
#include "support/GenericCPTestSupport.h"

const char* const kPlainRendererUDN = "6d656469-6172-656e-6465-720000000001";
const char* const kGroupRendererUDN = "6d656469-6172-656e-6465-72000000000a";
const char* const kRendererType = "urn:schemas-upnp-org:device:MediaRenderer:1";
const char* const kCMControl = "/upnp/control/renderconnmgr1";
const char* const kAVTControl = "/upnp/control/rendertransport1";
const char* const kGroupControl = "/upnp/control/group1";

// The three descriptions are served whatever aGroup is; here it only decides, together with
// aGroupSCPD, whether the group service's SCPD is there. Which description the stack reads depends
// on the address that Add() takes from Location(), so both calls need the same aGroup.
std::string RendererSpec(const std::string& aSoap, bool aGroup, bool aGroupSCPD)
{
    std::vector<std::pair<std::string, std::string>> files = {
        {"/description.xml", "gmediarender/description.xml"},
        {"/group.xml", "handmade/renderer-group.xml"},
        {"/roku.xml", "handmade/renderer-roku.xml"},
        {"/upnp/rendertransportSCPD.xml", "gmediarender/transport.xml"},
        {"/upnp/renderconnmgrSCPD.xml", "gmediarender/connmgr.xml"},
        {"/upnp/rendercontrolSCPD.xml", "gmediarender/control.xml"}};
    if (aGroup && aGroupSCPD)
        files.push_back({"/upnp/groupSCPD.xml", "handmade/groupservice.xml"});
    std::string spec = FakeDeviceSpec(files, {});
    spec.pop_back();   // the closing brace
    // The two braces close the soap object and the spec. An empty aSoap leaves a valid, empty
    // object.
    return spec + ", \"soap\": {" + aSoap + "}}";
}

namespace {

// Takes no command; records every command the stack handles.
class HandledWatcher : public UPnPControlPointModule {
public:
    // Registers itself with the stack on construction. It keeps only a pointer to the list, so the
    // list must outlive the stack; mHandled does, as a member declared before mStack.
    HandledWatcher(UPnPStack* aStack, std::vector<RendererStack::Handled>* aList)
        : UPnPControlPointModule(aStack, 0xFF00, 0xFF0F, "TestHandledWatcher", ""), mList(aList)
    {
        AddModuleToStack(aStack);
    }
    bool Perform(UPnPStack*, UPnPCommand*) override { return false; }
    const char* GetCommandName(UPnPCommand*) override { return nullptr; }
    void CommandCompleted(UPnPCommand* aCommand) override
    {
        mList->push_back({aCommand->mCommandID, aCommand->mError, aCommand->mUniqueID, aCommand->mfNotify != 0});
    }

private:
    std::vector<RendererStack::Handled>* mList;
};

} // namespace

// aControlPointKeys lands in section ControlPoint because it follows that section's first key
// directly. It has to end with a newline when a Renderer section comes after it, or the section
// header would join its last line.
RendererStack::RendererStack(const std::string& aSpec, const std::string& aRendererSection, bool aStart,
                             const std::string& aControlPointKeys, const std::function<void(UPnPStack*)>& aFirst)
    : mConfig("[upnp]\nallip=1\nInterfaces=lo\n[ControlPoint]\nDisableSSDP=1\n" + aControlPointKeys +
              (aRendererSection.empty() ? std::string() : "[Renderer]\n" + aRendererSection))
{
    // Ok() reports this result only: whether the fake device came up, not whether the stack was
    // started.
    mStarted = mDevice.Start(aSpec);
    mStack.reset(new UPnPStack(&sWakeUp, &sCompletion, this, "Stack.ini"));
    // Modules are added before start(), in the order aFirst's, the renderer module, the watcher.
    if (aFirst)
        aFirst(mStack.get());
    mModule = new UPnPRendererControlPointModule(mStack.get(), mStack->getConfigFile());
    new HandledWatcher(mStack.get(), &mHandled);
    if (aStart)
        mStack->start();
}

RendererStack::~RendererStack()
{
    mStack->stop();
    mStack.reset();
}

std::string RendererStack::Location(bool aGroup)
{
    return mDevice.Url(aGroup ? "/group.xml" : "/description.xml");
}

void RendererStack::sWakeUp(UPnPCommand*, void*) {}

void RendererStack::sCompletion(UPnPCommand* aCommand, void* aUser)
{
    RendererStack* self = static_cast<RendererStack*>(aUser);
    // The values follow the member order of RendererSeen, error before unique ID. Commands other
    // than the two handled below keep the empty strings and zeros.
    RendererSeen seen = {aCommand->mCommandID, aCommand->mError, aCommand->mUniqueID, "", "", 0, 0, 0, "", ""};
    if (aCommand->mCommandID == kCmdRendererAdded_ID) {
        CmdRendererAdded* added = static_cast<CmdRendererAdded*>(aCommand);
        seen.mSink = added->mSinkProtocolInfo.c_str();
        seen.mSource = added->mSourceProtocolInfo.c_str();
        seen.mUpdatePositionDelay = added->mUpdatePositionDelay;
        seen.mfInterpolate = added->mfInterpolatePosition;
        seen.mPlaySpeeds = added->mTransportPlaySpeeds.c_str();
        seen.mPlayModes = added->mCurrentPlayModes.c_str();
    } else if (aCommand->mCommandID == kCmdRendererProtocolInfo_ID) {
        CmdRendererProtocolInfo* info = static_cast<CmdRendererProtocolInfo*>(aCommand);
        seen.mSink = info->mSink.c_str();
        seen.mSource = info->mSource.c_str();
        seen.mMask = info->mMask;
    }
    self->mSeen.push_back(seen);
    if (self->mOnCompletion)
        self->mOnCompletion(aCommand);
}

bool RendererStack::Pump(const std::function<bool()>& aDone, int aTimeoutMs)
{
    return PumpStack(*mStack, aDone, aTimeoutMs);
}

void RendererStack::Add(bool aGroup)
{
    mStack->addDevice(aGroup ? kGroupRendererUDN : kPlainRendererUDN, Location(aGroup).c_str(), kRendererType);
}

UPnPRenderer* RendererStack::Renderer(bool aGroup)
{
    return static_cast<UPnPRenderer*>(
        mStack->getDeviceByUDN(aGroup ? kGroupRendererUDN : kPlainRendererUDN, kUPnPDevice_Renderer, false));
}

int RendererStack::WaitFor(unsigned long aUniqueID, int aTimeoutMs)
{
    // Finds the end of a command the host is not told of. The pointer goes into mHandled and is
    // used at once, as a later completion may move the vector's elements.
    auto silent = [&]() -> const Handled* {
        for (const Handled& h : mHandled) {
            // A set-URI's first attempt handed on to a retry is not notified;
            // its request ends later under the same unique ID.
            if (h.mUniqueID == aUniqueID && !h.mfNotify && h.mCommandID != kCmdSetURI2_ID)
                return &h;
        }
        return nullptr;
    };
    if (!Pump([&] { return Find(aUniqueID) != nullptr || silent() != nullptr; }, aTimeoutMs))
        return 1;
    // Pump() succeeded, so one of the two lookups finds a record; the one reported to the host
    // takes precedence.
    return Find(aUniqueID) != nullptr ? Find(aUniqueID)->mError : silent()->mError;
}

size_t RendererStack::HandledCount(unsigned long aCommandID) const
{
    size_t count = 0;
    for (const Handled& h : mHandled)
        count += h.mCommandID == aCommandID ? 1 : 0;
    return count;
}

size_t RendererStack::Count(unsigned long aCommandID) const
{
    return CountSeen(mSeen, aCommandID);
}

const RendererSeen* RendererStack::Last(unsigned long aCommandID) const
{
    // Searches from the back, so the newest record wins. The pointer holds until the next
    // completion is appended to mSeen.
    for (auto it = mSeen.rbegin(); it != mSeen.rend(); ++it) {
        if (it->mCommandID == aCommandID)
            return &*it;
    }
    return nullptr;
}

const RendererSeen* RendererStack::Find(unsigned long aUniqueID) const
{
    // Searches from the front: if several records share a unique ID, the first one counts, unlike
    // in Last().
    for (const RendererSeen& s : mSeen) {
        if (s.mUniqueID == aUniqueID)
            return &s;
    }
    return nullptr;
}

std::vector<std::string> RendererStack::Requests(const std::string& anAction) const
{
    std::vector<std::string> found;
    for (const std::string& r : mDevice.Requests()) {
        // The number sign and the closing quote enclose the whole action name, so asking for
        // SetAVTransportURI does not also return requests for SetNextAVTransportURI.
        if (r.find("#" + anAction + "\"") != std::string::npos)
            found.push_back(r);
    }
    return found;
}

void RendererStack::OnLoop(const std::function<void()>& aTask)
{
    struct Job {
        std::function<void()> mTask;
        std::atomic<bool> mDone{false};
    } job;
    // The lambda below captures nothing, so that it can be passed as a plain function pointer; the
    // task travels in job instead. mDone is set after the task has run and is atomic, so whoever
    // reads true also sees what the task wrote.
    job.mTask = aTask;
    ILibChain_RunOnChain(mStack->GetOndexContext()->GetBaseChain(),
                         [](void* aUser, int) {
                             Job* j = static_cast<Job*>(aUser);
                             j->mTask();
                             j->mDone.store(true);
                         },
                         &job);
    // Pumping instead of blocking lets completions be handled while the task is pending.
    Pump([&] { return job.mDone.load(); });
}

UPnPDevice* RendererStack::EngineDevice(bool aGroup)
{
    // Null while the stack has no such renderer; ReadConnection() accepts that.
    UPnPRenderer* renderer = Renderer(aGroup);
    return renderer != nullptr ? static_cast<UPnPDevice*>(renderer->getEngineHandle()) : nullptr;
}
