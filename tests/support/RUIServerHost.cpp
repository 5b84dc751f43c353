/*
 * Runs a control-point stack on loopback against a scripted fake remote-UI server and keeps what
 * the stack reports for tests to compare. The constructor starts the fake server and then the
 * stack, and Discover() makes the stack read the description. Completions arrive in sCompletion(),
 * which appends a copy of the fields of interest to mSeen; Count(), Last() and WaitFor() search
 * that list. Requests() and WaitRequests() count from the end of discovery, so they depend on
 * Discover() having run.
 */
#include "support/RUIServerHost.h"
#include "support/HostPump.h"

#include <chrono>
#include <thread>

#include "UPnP/ControlPoint/RemoteUIServerDevice/RUIServer.h"
#include "UPnP/ControlPoint/RemoteUIServerDevice/RUIServerApplicationList.h"
#include "UPnP/ControlPoint/RemoteUIServerDevice/RUIServerControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/GenericCPTestSupport.h"

const char* const kRUIServerUDN = "0de0e5e5-0000-4000-8000-000000000035";
const char* const kRUIServerBareUDN = "0de0e5e5-0000-4000-8000-000000000036";
const char* const kRUIServerDeviceType = "urn:schemas-upnp-org:device:RemoteUIServerDevice:1";
const char* const kRUIServerSID = "uuid:ruis-sub-1";

RUIServerHost::RUIServerHost(const std::string& aSoap, bool aBare, const std::string& aConfig)
    : mConfig("[upnp]\nallip=1\nInterfaces=lo\n[ControlPoint]\nDisableSSDP=1\n" + aConfig), mfBare(aBare)
{
    const std::string event = "\"/evt/RemoteUIServer\": {\"headers\": [[\"SID\", \"" + std::string(kRUIServerSID) +
                              "\"], [\"TIMEOUT\", \"Second-1800\"]]}";
    std::string spec = FakeDeviceSpec({{"/rootDesc.xml", aBare ? "ruis/rootDesc-noservice.xml" : "ruis/rootDesc.xml"},
                                       {"/scpd/RemoteUIServer.xml", "ruis/RemoteUIServer.xml"}},
                                      {event});
    // Drops the spec's closing brace, adds the soap member and closes the spec again. aSoap goes
    // in unchanged, so it must be a complete JSON object.
    spec = spec.substr(0, spec.size() - 1) + ", \"soap\": {\"/ctl/RemoteUIServer\": " + aSoap + "}}";
    mStarted = mDevice.Start(spec);
    mStack.reset(new UPnPStack(&sWakeUp, &sCompletion, this, "Stack.ini"));
    mModule = new UPnPRUIServerControlPointModule(mStack.get(), "Stack.ini");
    // The stack is not started when the fake server failed, so Ok() stands for both.
    mStarted = mStarted && mStack->start();
}

RUIServerHost::~RUIServerHost()
{
    // The stack goes while the fake device, the configuration folder and mSeen, which
    // sCompletion() writes to, still exist.
    mStack->stop();
    mStack.reset();
}

const char* RUIServerHost::UDN() const
{
    return mfBare ? kRUIServerBareUDN : kRUIServerUDN;
}

void RUIServerHost::sCompletion(UPnPCommand* aCommand, void* aUser)
{
    RUIServerHost* self = static_cast<RUIServerHost*>(aUser);
    RUISeen seen;
    seen.mCommandID = aCommand->mCommandID;
    seen.mUniqueID = aCommand->mUniqueID;
    seen.mError = aCommand->mError;
    switch (aCommand->mCommandID) {
    case kCmdRUIServerGetCompatibleUIs_ID: {
        auto* command = static_cast<CmdRUIServerGetCompatibleUIs*>(aCommand);
        seen.mText = command->mUIListing.c_str();
        // A missing list and an empty one both leave mApplications empty; mfHasList tells them
        // apart.
        seen.mfHasList = command->mApplicationList != nullptr;
        if (seen.mfHasList) {
            zoArray_t* apps = command->mApplicationList->mApplications;
            for (uint32_t i = 0; i < zoArray_GetCount(apps); ++i) {
                auto* app = static_cast<RUIServerApplication*>(zoArray_At(apps, i));
                seen.mApplications.push_back(std::string(app->mUIID.c_str()) + ":" + app->mName.c_str());
            }
        }
        break;
    }
    case kCmdRUIServerUIListingUpdate_ID:
        seen.mText = static_cast<CmdRUIServerUIListingUpdate*>(aCommand)->mUIListingUpdate.c_str();
        break;
    case kCmdRUIServerRemoved_ID:
        seen.mfRunning = static_cast<CmdRUIServerRemoved*>(aCommand)->mfRunning;
        break;
    default:
        break;
    }
    // Recorded before the hook runs, so a hook that calls Last() finds this completion.
    self->mSeen.push_back(seen);
    if (self->mOnCompletion)
        self->mOnCompletion(aCommand);
}

bool RUIServerHost::Pump(const std::function<bool()>& aDone, int aTimeoutMs)
{
    return PumpStack(*mStack, aDone, aTimeoutMs);
}

bool RUIServerHost::Discover()
{
    // Counting from the present total allows repeated discovery: with one added command already
    // seen, the wait is for the second.
    size_t before = Count(kCmdRUIServerAdded_ID);
    mStack->addDevice(UDN(), Location().c_str(), kRUIServerDeviceType);
    bool ok = Pump([&] { return Count(kCmdRUIServerAdded_ID) == before + 1; }) && Server(false) != nullptr;
    // The bare description costs one request; the full one also has its SCPD fetched. Requests()
    // skips this many from the front.
    mDiscoveryRequests = mfBare ? 1 : 2;
    mDevice.WaitForRequests(mDiscoveryRequests);
    return ok;
}

UPnPRUIServer* RUIServerHost::Server(bool anEvenIfRemoving)
{
    return static_cast<UPnPRUIServer*>(mStack->getDeviceByUDN(UDN(), kUPnPDevice_RUIServer, anEvenIfRemoving));
}

size_t RUIServerHost::Count(unsigned long aCommandID) const
{
    return CountSeen(mSeen, aCommandID);
}

const RUISeen* RUIServerHost::Last(unsigned long aCommandID) const
{
    return LastSeen(mSeen, aCommandID);
}

const RUISeen* RUIServerHost::WaitFor(unsigned long aUniqueID, int aTimeoutMs)
{
    return WaitForSeen(*mStack, mSeen, aUniqueID, aTimeoutMs);
}

std::vector<std::string> RUIServerHost::Requests()
{
    std::vector<std::string> all = mDevice.Requests();
    // With 2 discovery requests and 5 received, the last 3 are returned. With 2 or fewer the
    // result is empty, which also keeps the start iterator within the vector.
    if (all.size() <= mDiscoveryRequests)
        return {};
    return std::vector<std::string>(all.begin() + (long)mDiscoveryRequests, all.end());
}

bool RUIServerHost::WaitRequests(size_t aCount, int aTimeoutMs)
{
    return mDevice.WaitForRequests(mDiscoveryRequests + aCount, aTimeoutMs);
}

int RUIServerHost::NotifyListingUpdate(const std::string& aValue)
{
    std::string callback;
    for (const std::string& r : mDevice.Requests()) {
        // The match at position 0 leaves UNSUBSCRIBE out. A later callback replaces an earlier
        // one; a renewal without a CALLBACK field leaves it as it was.
        if (r.compare(0, 10, "SUBSCRIBE ") != 0)
            continue;
        size_t at = r.find("CALLBACK: <http://");
        if (at == std::string::npos)
            at = r.find("Callback: <http://");
        // 18 is the length of the searched prefix, so what remains is host, port and path, such as
        // host:5000/a. There the colon is at 4 and the slash at 9, giving port 5000 and path /a.
        if (at != std::string::npos)
            callback = r.substr(at + 18, r.find('>', at) - at - 18);
    }
    if (callback.empty())
        return -1;
    const size_t colon = callback.find(':');
    const size_t slash = callback.find('/');
    const uint16_t port = (uint16_t)std::stoi(callback.substr(colon + 1, slash - colon - 1));
    return mDevice.Notify(port, callback.substr(slash), kRUIServerSID,
                          FakeDevice::PropertySet("UIListingUpdate", aValue));
}
