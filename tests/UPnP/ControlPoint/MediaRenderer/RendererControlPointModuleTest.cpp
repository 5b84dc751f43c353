// The renderer module: names, variants, refused commands, the next-value
// question and play modes.

#include <gtest/gtest.h>

#include <string>

#include "UPnP/ControlPoint/MediaRenderer/PlayModes.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/RendererControlPointModule.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/LogCapture.h"
#include "support/RendererStack.h"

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
