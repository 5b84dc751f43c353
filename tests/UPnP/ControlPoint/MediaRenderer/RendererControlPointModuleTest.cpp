// The renderer module: names, variants, refused commands, the next-value
// question and play modes.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "UPnP/ControlPoint/MediaRenderer/PlayModes.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/RendererControlPointModule.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/ControlPoint/Stack/CmdSearchDevices.h"
#include "support/LogCapture.h"
#include "support/RendererStack.h"
#include "support/RendererState.h"
#include "support/GenericCPTestSupport.h"

namespace {

std::string Spec()
{
    return RendererSpec("\"" + std::string(kCMControl) +
                        "\": {\"GetProtocolInfo\": [{\"response\": {\"Source\": \"\", \"Sink\": \"s\"}}], "
                        "\"GetCurrentConnectionInfo\": [{\"fault\": 401}]}");
}

} // namespace

TEST(RendererModule, CommandNames)
{
    const struct {
        unsigned long mID;
        const char* mName;
    } names[] = {{0x2000, "SetNextURI2"},       {0x2001, "RendererSubscribe"},   {0x2003, "Play"},
                 {0x2004, "Pause"},             {0x2005, "Stop"},                {0x2006, "SetVolume"},
                 {0x2007, "SetMute"},           {0x2008, "GetPosition"},         {0x2009, "StateChange"},
                 {0x200A, "Prev"},              {0x200B, "Next"},                {0x200C, "Seek"},
                 {0x200D, "KeyPressed"},        {0x2010, "SetPlayMode"},         {0x2011, "GetParamNextValue"},
                 {0x2012, "SetURI2"},           {0x2013, "RendererAdded"},       {0x2015, "ProtocolInfo"},
                 {0x2016, "RendererUnSubscribe"}, {0x2017, "GetBytePosition"},   {0x5000200E, "RendererRelease"},
                 {0x90002014, "RendererRemoved"}, {0x2002, nullptr},             {0x2014, nullptr}};
    for (const auto& n : names) {
        const char* name = UPnPRendererControlPointModule::GetCommandNameOfID(n.mID);
        if (n.mName == nullptr)
            EXPECT_EQ(name, nullptr) << std::hex << n.mID;
        else
            EXPECT_STREQ(name, n.mName) << std::hex << n.mID;
    }
}

TEST(RendererModule, PlainAndGroupVariantsKeepTheirNames)
{
    TestConfigFolder folder;
    UPnPStack stack("Stack.ini");
    UPnPRendererControlPointModule* plain = new UPnPRendererControlPointModule(&stack, stack.getConfigFile());
    UPnPRendererControlPointModule* group = new UPnPRendererControlPointModule(&stack, stack.getConfigFile(), true);
    EXPECT_STREQ(plain->GetName().c_str(), "Renderer");
    EXPECT_STREQ(group->GetName().c_str(), "RendererGroup");
    EXPECT_TRUE(group->IsGroup());
    EXPECT_EQ(plain->GetFirstID(), 0x2000ul);
    EXPECT_EQ(group->GetLastID(), 0x2FFFul);
}

TEST(RendererModule, NextValueAndRefusedCommands)
{
    LogCapture log;
    RendererStack stack(Spec());
    ASSERT_TRUE(stack.Ok()) << stack.Error();
    stack.Add();
    ASSERT_TRUE(stack.Pump([&] { return stack.Renderer() != nullptr; }));
    UPnPRenderer* renderer = stack.Renderer();
    // Answered at once from the SCPD, nothing sent; the caller owns the command.
    size_t before = stack.Device().Requests().size();
    // gmediarender's CurrentTrack range ends beyond 32 bits: the engine finds
    // no next value in it.
    CmdGetParameterNextValue* next = new CmdGetParameterNextValue(renderer, "CurrentTrack", 0, true);
    EXPECT_EQ(next->mError, 0);
    EXPECT_EQ(next->mfFound, 0);
    delete next;
    next = new CmdGetParameterNextValue(renderer, "NoSuchVariable", 0, true);
    EXPECT_EQ(next->mfFound, 0);
    delete next;
    EXPECT_EQ(stack.Device().Requests().size(), before);
    // A renderer ID that no wrapper serves is refused with -4.
    class KeyPressed : public UPnPCommand {
    public:
        explicit KeyPressed(UPnPRenderer* aRenderer) : UPnPCommand(aRenderer, kCmdKeyPressed_ID, 0) { performCommand(); }
    };
    UPnPCommand* key = new KeyPressed(renderer);
    EXPECT_EQ(stack.WaitFor(key->mUniqueID), -4);
    EXPECT_EQ(log.Count("Sending command 'KeyPressed' to renderer"), 1u);
    EXPECT_EQ(log.Count("Unable to perform renderer command"), 1u);
}

TEST(PlayModes, ValidateAndValues)
{
    EXPECT_STREQ(UPnPPlayModes::ValidatePlayMode("NORMAL,SHUFFLE", "shuffle").c_str(), "SHUFFLE");
    EXPECT_STREQ(UPnPPlayModes::ValidatePlayMode("NORMAL", "shuffle").c_str(), "NORMAL");
    EXPECT_STREQ(UPnPPlayModes::ValidatePlayMode("NORMAL, SHUFFLE", "SHUFFLE").c_str(), "NORMAL");
    const struct {
        const char* mText;
        UPnPPlayMode mValue;
    } values[] = {{"NORMAL", kUPnPPlayMode_Normal},        {"REPEAT_ALL", kUPnPPlayMode_RepeatAll},
                  {"REPEAT_ONE", kUPnPPlayMode_RepeatOne}, {"RANDOM", kUPnPPlayMode_Random},
                  {"SHUFFLE", kUPnPPlayMode_Shuffle},      {"INTRO", kUPnPPlayMode_Intro},
                  {"shuffle", kUPnPPlayMode_Normal},       {nullptr, kUPnPPlayMode_Normal}};
    for (const auto& v : values)
        EXPECT_EQ(UPnPPlayModes::GetPlayModeValue(v.mText), v.mValue) << (v.mText ? v.mText : "null");
}

namespace {

// A command of any renderer ID on a renderer, performed as built.
class RawCommand : public UPnPCommand {
public:
    RawCommand(UPnPRenderer* aRenderer, unsigned long anID) : UPnPCommand(aRenderer, anID, 0) { performCommand(); }
    RawCommand(UPnPStack* aStack, unsigned long anID) : UPnPCommand(aStack, nullptr, anID) { performCommand(); }
};

// gmediarender's files, connection 0, every action answered with success,
// every event subscription accepted.
std::string OkSpec()
{
    const char ok[] = "\"*\": [{\"response\": {}}]";
    std::string spec = StateRendererSpec(ReadDeviceFixture("gmediarender/transport.xml"),
                                         ReadDeviceFixture("gmediarender/control.xml"), ok, ok);
    std::string events;
    for (const char* path : {"rendertransport1", "renderconnmgr1", "rendercontrol1"})
        events += std::string("\"/upnp/event/") + path + "\": {\"headers\": [[\"SID\", \"uuid:" + path +
                  "\"], [\"TIMEOUT\", \"Second-1800\"]]}, ";
    size_t at = spec.find("\"routes\": {");
    return at == std::string::npos ? spec : spec.insert(at + 11, events);
}

size_t SoapRequests(RendererStack& aStack)
{
    size_t count = 0;
    for (const std::string& r : aStack.Device().Requests())
        count += r.compare(0, 5, "POST ") == 0 ? 1 : 0;
    return count;
}

} // namespace

TEST(RendererModule, NewCommandTable)
{
    TestConfigFolder folder;
    UPnPStack stack("Stack.ini");
    UPnPRendererControlPointModule* module = new UPnPRendererControlPointModule(&stack, stack.getConfigFile());
    FakeEngineDevice engine(stack.GetOndexContext());
    const struct {
        unsigned long mID;
        bool mHandled;
        bool mMade;
    } cases[] = {{kCmdRendererAdded_ID, true, true},
                 {kCmdRendererProtocolInfo_ID, true, true},
                 {kCmdRendererRemoved_ID, true, true},
                 // The host has no renderer object for the device yet: the
                 // event is dropped, and no later module is asked.
                 {kCmdStateChange_ID, true, false},
                 {kCmdPlayMedia_ID, false, false},
                 {kCmdGetPosition_ID, false, false},
                 {kCmdKeyPressed_ID, false, false},
                 {kCmdRendererRelease_ID, false, false}};
    for (const auto& c : cases) {
        bool handled = !c.mHandled;
        UPnPCommand* command = module->NewCommand(&stack, c.mID, engine.Get(), &handled);
        EXPECT_EQ(handled, c.mHandled) << std::hex << c.mID;
        EXPECT_EQ(command != nullptr, c.mMade) << std::hex << c.mID;
        if (command != nullptr) {
            EXPECT_EQ((unsigned long)command->mCommandID, c.mID);
            EXPECT_EQ(command->mDeviceHandle, (void*)engine.Get());
            EXPECT_EQ(command->mfCompleted, 0);
        }
    }
    stack.stop();
}

TEST(RendererModule, AStateChangeOfAnAnnouncedRendererReachesTheHost)
{
    RendererStack stack(Spec());
    ASSERT_TRUE(stack.Ok()) << stack.Error();
    stack.Add();
    ASSERT_TRUE(stack.Pump([&] { return stack.Renderer() != nullptr; }));
    UPnPDevice* device = stack.EngineDevice();
    bool made = false;
    stack.OnLoop([&] {
        // A command made comes back with the command list locked.
        UPnPCommand* change = OndexContext::GetNewCommand(device, kCmdStateChange_ID);
        made = change != nullptr;
        if (made)
            OndexContext::SetCommandCompleted(device, change, kOndexStatus_OK, true);
    });
    ASSERT_TRUE(made);
    EXPECT_TRUE(stack.Pump([&] { return stack.Count(kCmdStateChange_ID) == 1; }));
}

TEST(RendererModule, PerformDispatchesEveryIDOfTheTableAndRefusesTheOthers)
{
    LogCapture log;
    // No position poller: a play starts it, and its polls would count as requests of later cases.
    RendererStack stack(OkSpec(), "UpdatePositionDelay=-1\n");
    ASSERT_TRUE(stack.Ok()) << stack.Error();
    stack.Add();
    ASSERT_TRUE(stack.Pump([&] { return stack.Renderer() != nullptr; }));
    UPnPRenderer* r = stack.Renderer();
    // The action each command sends ("" none: gmediarender's SCPD lacks it,
    // the invoker answers -4, or the command is no SOAP action).
    const struct {
        unsigned long mID;
        const char* mName;
        std::function<UPnPCommand*()> mMake;
        const char* mAction;
        int mError;  // the completion's code (-2: the empty answer has no out-arguments)
    } cases[] = {
        {0x2000, "SetNextURI2", [&] { return new CmdSetNextURI2(r, zoCString("http://h/n"), nullptr, nullptr); },
         "SetNextAVTransportURI", 0},
        {0x2001, "RendererSubscribe", [&] { return r->SubscribeToEvents(); }, "", 0},
        {0x2003, "Play", [&] { return new CmdPlayMedia(r, 1L); }, "Play", 0},
        {0x2004, "Pause", [&] { return new CmdPauseMedia(r); }, "Pause", 0},
        {0x2005, "Stop", [&] { return new CmdStopMedia(r); }, "Stop", 0},
        {0x2006, "SetVolume", [&] { return new CmdSetVolume(r, kCmdSetVolume_Absolute, 40); }, "SetVolume", 0},
        {0x2007, "SetMute", [&] { return new CmdSetMute(r); }, "SetMute", 0},
        {0x2008, "GetPosition", [&] { return new CmdGetPosition(r, true); }, "GetPositionInfo", kOndexStatus_MissingArgument},
        {0x200A, "Prev", [&] { return new CmdPrev(r); }, "", kOndexStatus_NoSuchService},
        {0x200B, "Next", [&] { return new CmdNext(r); }, "", kOndexStatus_NoSuchService},
        {0x200C, "Seek", [&] { return new CmdSeek(r, 10L); }, "Seek", 0},
        {0x2010, "SetPlayMode", [&] { return new CmdSetPlayMode(r, kUPnPPlayMode_Normal); }, "", kOndexStatus_NoSuchService},
        {0x2012, "SetURI2", [&] { return new CmdSetURI2(r, zoCString("http://h/a"), nullptr, nullptr, false); },
         "SetAVTransportURI", 0},
        {0x2016, "RendererUnSubscribe", [&] { return r->UnSubscribeToEvents(); }, "", 0},
        {0x2017, "GetBytePosition", [&] { return new CmdGetBytePosition(r, true); }, "", kOndexStatus_NoSuchService},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        log.Clear();
        size_t soap = SoapRequests(stack);
        size_t sent = std::string(c.mAction).empty() ? 0 : stack.Requests(c.mAction).size();
        UPnPCommand* command = c.mMake();
        EXPECT_EQ((unsigned long)command->mCommandID, c.mID);
        EXPECT_EQ(stack.WaitFor(command->mUniqueID), c.mError);
        EXPECT_EQ(log.Count(std::string("Sending command '") + c.mName + "' to renderer"), 1u);
        EXPECT_EQ(log.Count("Unable to perform renderer command"), 0u);
        if (std::string(c.mAction).empty())
            EXPECT_EQ(SoapRequests(stack), soap);
        else
            EXPECT_EQ(stack.Requests(c.mAction).size(), sent + 1);
    }
    // The next-value question is executed, not listed.
    log.Clear();
    CmdGetParameterNextValue* next = new CmdGetParameterNextValue(r, "CurrentPlayMode", 0, true);
    EXPECT_EQ(log.Count("Sending command 'GetParamNextValue' to renderer"), 1u);
    delete next;

    // IDs outside the dispatch table, and a command without device, are
    // refused with -4 (still named).
    // (The added and protocol-information IDs are refused the same way; the
    // fixture's completion callback reads their fields, so they are left out.)
    const unsigned long refused[] = {kCmdStateChange_ID, kCmdKeyPressed_ID, 0x2002, 0x2FFF};
    for (unsigned long id : refused) {
        log.Clear();
        size_t soap = SoapRequests(stack);
        UPnPCommand* command = new RawCommand(r, id);
        EXPECT_EQ(stack.WaitFor(command->mUniqueID), -4) << std::hex << id;
        EXPECT_EQ(log.Count("Unable to perform renderer command"), 1u) << std::hex << id;
        EXPECT_EQ(SoapRequests(stack), soap);
    }
    EXPECT_STREQ(UPnPRendererControlPointModule::GetCommandNameOfID(kCmdKeyPressed_ID), "KeyPressed");
    log.Clear();
    UPnPCommand* orphan = new RawCommand(&stack.Stack(), kCmdPlayMedia_ID);
    EXPECT_EQ(stack.WaitFor(orphan->mUniqueID), -4);
    EXPECT_EQ(log.Count("Unable to perform renderer command"), 1u);
    EXPECT_EQ(log.Count("Sending command"), 0u);
}

TEST(RendererModule, SearchAgainWithoutSSDPClientIsTakenAndDoesNothing)
{
    LogCapture log;
    // The fixture's stack runs without SSDP: the control point has no SSDP
    // client module.
    RendererStack stack(Spec());
    ASSERT_TRUE(stack.Ok()) << stack.Error();
    UPnPCommand search(&stack.Stack(), nullptr, kCmdSearchDevices_ID);
    EXPECT_TRUE(stack.Module().Perform(&stack.Stack(), &search));
    EXPECT_EQ(search.mfCompleted, 0);
    EXPECT_EQ(log.Count("Unable to perform renderer command"), 0u);
    // The whole road: the stack module completes it.
    size_t before = stack.Device().Requests().size();
    stack.Stack().searchDevices();
    ASSERT_TRUE(stack.Pump([&] { return stack.HandledCount(kCmdSearchDevices_ID) == 1; }));
    EXPECT_EQ(stack.mHandled.back().mError, 0);
    EXPECT_EQ(stack.Device().Requests().size(), before);
}

TEST(RendererModule, PlainAndGroupVariantOnOneStack)
{
    for (bool groupFirst : {true, false}) {
        SCOPED_TRACE(groupFirst ? "group module first" : "plain module first");
        LogCapture log;
        std::function<void(UPnPStack*)> first;
        UPnPRendererControlPointModule* group = nullptr;
        if (groupFirst)
            first = [&](UPnPStack* s) { group = new UPnPRendererControlPointModule(s, s->getConfigFile(), true); };
        RendererStack stack(OkSpec(), "", false, "", first);
        if (!groupFirst)
            group = new UPnPRendererControlPointModule(&stack.Stack(), stack.Stack().getConfigFile(), true);
        stack.Stack().start();
        ASSERT_TRUE(stack.Ok()) << stack.Error();
        // Both run their own control point.
        EXPECT_NE(group->GetControlPoint(), nullptr);
        EXPECT_NE(stack.Module().GetControlPoint(), nullptr);
        EXPECT_NE(group->GetControlPoint(), stack.Module().GetControlPoint());
        stack.Add();
        ASSERT_TRUE(stack.Pump([&] { return stack.Renderer() != nullptr; }));
        // One renderer, announced once, its commands performed once.
        EXPECT_EQ(stack.Count(kCmdRendererAdded_ID), 1u);
        UPnPCommand* pause = new CmdPauseMedia(stack.Renderer());
        EXPECT_EQ(stack.WaitFor(pause->mUniqueID), 0);
        EXPECT_EQ(log.Count("Sending command 'Pause' to renderer"), 1u);
        EXPECT_EQ(stack.Requests("Pause").size(), 1u);
    }
}
