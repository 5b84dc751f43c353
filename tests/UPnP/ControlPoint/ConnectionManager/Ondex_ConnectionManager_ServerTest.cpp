// The media-server side of the ConnectionManager layer, run on the fake
// device's engine record: the probe's outcomes and the protocol-information
// events (masks 1 and 2).

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "UPnP/ControlPoint/ConnectionManager/Ondex_ConnectionManager_Server.h"
#include "UPnP/ControlPoint/ConnectionManager/ProtocolInfoEventCommand.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_ConnectionManager.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/ControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/ILib/ILibChain.h"
#include "support/RendererStack.h"

namespace {

// Pushes itself from its own constructor, so NewCommand only has to construct it. A second push by
// the caller would be one too many.
class ServerProtocolInfo : public UPnPProtocolInfoEventCommand {
public:
    ServerProtocolInfo(UPnPStack* aStack, void* aDevice)
        : UPnPProtocolInfoEventCommand(aStack, aDevice, kOndex_ConnectionManager_ServerProtocolInfoID)
    {
        pushCommand();
    }
};

// Stands in for the content-server module: makes the server's event command.
class ServerEvents : public UPnPControlPointModule {
public:
    // Registers with the stack here, which is why the test can create the module with a bare new
    // and keep no pointer to it.
    explicit ServerEvents(UPnPStack* aStack)
        : UPnPControlPointModule(aStack, 0x4000, 0x41FF, "TestServerEvents", aStack->getConfigFile())
    {
        AddModuleToStack(aStack);
    }
    // Claims exactly one command ID. For any other it sets *aHandled to false and returns null, so
    // null together with false means "not mine" rather than a failed creation.
    UPnPCommand* NewCommand(UPnPStack* aStack, unsigned long anID, void* aDevice, bool* aHandled) override
    {
        *aHandled = anID == kOndex_ConnectionManager_ServerProtocolInfoID;
        return *aHandled ? new ServerProtocolInfo(aStack, aDevice) : nullptr;
    }
    bool Perform(UPnPStack*, UPnPCommand*) override { return false; }
    const char* GetCommandName(UPnPCommand*) override { return nullptr; }
};

// Filled in by ProbeEnd and polled by the test. The starting values 1 and "-" match no expected
// outcome, so a field that was never written cannot pass for a result. mDone is atomic and stored
// last, so whoever reads true also sees the plain fields written before it.
struct ProbeResult {
    std::atomic<bool> mDone{false};
    int mError = 1;
    std::string mSink = "-";
    std::string mSource = "-";
};
// ProbeEnd gets no user pointer, so the result it writes to has to be reachable from here. That
// allows one probe at a time.
ProbeResult* sResult = nullptr;
// The device's own service record, parked here while the probe's record stands in its place.
UPnPDeviceInfo* sSaved = nullptr;

// Runs when discovery on the probe's record ends, with 0, a UPnP error or a negative code. It
// reads the texts out of the record before deleting it, because they are the record's data.
void ProbeEnd(UPnPDevice* aDevice, int anError)
{
    UPnPConnectionManagerInfo_Server* info = reinterpret_cast<UPnPConnectionManagerInfo_Server*>(
        UPnPDeviceInfo_GetServiceInfo(aDevice->mServiceInfo, "ConnectionManager"));
    sResult->mError = anError;
    // Null becomes "(null)", which keeps it apart from an empty text and avoids building a
    // std::string from a null pointer.
    sResult->mSink = info->mSinkProtocolInfo != nullptr ? info->mSinkProtocolInfo : "(null)";
    sResult->mSource = info->mSourceProtocolInfo != nullptr ? info->mSourceProtocolInfo : "(null)";
    UPnPDeviceInfo* probes = aDevice->mServiceInfo;
    // The device gets its own record back before the probe's record is deleted, so mServiceInfo
    // never points at freed memory.
    aDevice->mServiceInfo = sSaved;
    UPnPDeviceInfo_Delete(probes);
    sResult->mDone.store(true);
}

// Scripts two GetProtocolInfo answers. The first is used up before the probe runs, so the probe
// receives aSecond; its "s" for Sink would show up in mSink if the order were different.
std::string ProtocolInfo(const std::string& aSecond)
{
    return RendererSpec("\"" + std::string(kCMControl) +
                        "\": {\"GetProtocolInfo\": [{\"response\": {\"Source\": \"\", \"Sink\": \"s\"}}, " + aSecond +
                        "], \"GetCurrentConnectionInfo\": [{\"fault\": 401}]}");
}

} // namespace

TEST(ConnectionManagerServer, ProbeOutcomes)
{
    // An empty text in an answer ends up as null: "both texts" sends Sink "" and expects "(null)".
    // A fault hands its own code on, 401 here, while an answer lacking both arguments still ends
    // with 0 and two nulls.
    const struct {
        const char* mName;
        std::string mAnswer;
        int mError;   // 2: any negative code
        const char* mSink;
        const char* mSource;
    } cases[] = {
        {"both texts", "{\"response\": {\"Source\": \"http-get:*:audio/mpeg:*\", \"Sink\": \"\"}}", 0, "(null)",
         "http-get:*:audio/mpeg:*"},
        {"401 goes on", "{\"fault\": 401}", 401, "(null)", "(null)"},
        {"-2 counts like an action error", "{\"response\": {}}", 0, "(null)", "(null)"},
        {"no answer drops", "{\"reset\": true}", 2, "(null)", "(null)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        RendererStack stack(ProtocolInfo(c.mAnswer));
        ASSERT_TRUE(stack.Ok()) << stack.Error();
        stack.Add();
        ASSERT_TRUE(stack.Pump([&] { return stack.Renderer() != nullptr; }));
        UPnPDevice* device = static_cast<UPnPDevice*>(stack.Renderer()->getEngineHandle());
        ProbeResult result;
        // Set before the probe is queued, since ProbeEnd writes through it without a check.
        sResult = &result;
        // The record is swapped on the chain rather than from the test. The lambda captures
        // nothing, so it converts to a plain function pointer, and the device travels as the user
        // pointer.
        ILibChain_RunOnChain(stack.Stack().GetOndexContext()->GetBaseChain(),
                             [](void* aUser, int) {
                                 UPnPDevice* d = static_cast<UPnPDevice*>(aUser);
                                 // The order matters: save the old record, install the new one,
                                 // add its single service, and only then start discovery, because
                                 // ProbeEnd relies on both the saved pointer and the service being
                                 // there.
                                 sSaved = d->mServiceInfo;
                                 d->mServiceInfo = UPnPDeviceInfo_New(d, &ProbeEnd);
                                 UPnPDeviceInfo_AddServiceInfo(d->mServiceInfo, UPnPConnectionManagerInfo_Server_New());
                                 UPnPDeviceInfo_StartDiscovery(d->mServiceInfo);
                             },
                             device);
        ASSERT_TRUE(stack.Pump([&] { return result.mDone.load(); }));
        if (c.mError == 2)
            EXPECT_LT(result.mError, 0);
        else
            EXPECT_EQ(result.mError, c.mError);
        EXPECT_EQ(result.mSink, c.mSink);
        EXPECT_EQ(result.mSource, c.mSource);
        sResult = nullptr;
    }
}

TEST(ConnectionManagerServer, EventsPostTheServerCommandWithItsMask)
{
    // The last argument, false, goes with the explicit start() below: ServerEvents is added to the
    // stack in between.
    RendererStack stack(ProtocolInfo("{\"fault\": 401}"), "", false);
    ASSERT_TRUE(stack.Ok()) << stack.Error();
    new ServerEvents(&stack.Stack());
    stack.Stack().start();
    stack.Add();
    ASSERT_TRUE(stack.Pump([&] { return stack.Renderer() != nullptr; }));
    UPnPDevice* device = static_cast<UPnPDevice*>(stack.Renderer()->getEngineHandle());
    std::vector<std::pair<uint32_t, std::string>> seen;
    // Other commands complete through this hook too, and the cast is valid only once the ID has
    // matched.
    stack.mOnCompletion = [&](UPnPCommand* aCommand) {
        if (aCommand->mCommandID != kOndex_ConnectionManager_ServerProtocolInfoID)
            return;
        UPnPProtocolInfoEventCommand* c = static_cast<UPnPProtocolInfoEventCommand*>(aCommand);
        // Joins both texts around a bar so that the empty side is checked as well: a sink event
        // reads "text|", a source event "|text".
        seen.push_back({c->mMask, std::string(c->mSink.c_str()) + "|" + c->mSource.c_str()});
    };
    // Both callbacks run in one chain call, sink first, so the order of the two commands is known
    // when they are compared.
    ILibChain_RunOnChain(stack.Stack().GetOndexContext()->GetBaseChain(),
                         [](void* aUser, int) {
                             UPnPService* s = CP_GetService_ConnectionManager(static_cast<UPnPDevice*>(aUser));
                             Ondex_EventCB_ConnectionManager_SinkProtocolInfo_Server(s, "http-get:*:image/jpeg:*");
                             Ondex_EventCB_ConnectionManager_SourceProtocolInfo_Server(s, "http-get:*:audio/mpeg:*");
                         },
                         device);
    // Two events give two commands with masks 1 and 2; they are not merged into one command with
    // both bits set.
    ASSERT_TRUE(stack.Pump([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[0].first, 1u);
    EXPECT_EQ(seen[0].second, "http-get:*:image/jpeg:*|");
    EXPECT_EQ(seen[1].first, 2u);
    EXPECT_EQ(seen[1].second, "|http-get:*:audio/mpeg:*");
}
