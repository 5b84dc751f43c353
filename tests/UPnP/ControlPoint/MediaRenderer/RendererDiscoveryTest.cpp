// The renderer control point on the scripted fake renderer: ConnectionManager
// probe and connections, protocol-information events, the group probe, the
// added and removed commands.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UPnP/ControlPoint/ConnectionManager/Ondex_ConnectionManager_Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/RendererControlPointModule.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/ILib/ILibChain.h"
#include "support/LogCapture.h"
#include "support/RendererStack.h"

namespace {

const char kSink[] = "http-get:*:audio/wav:*,http-get:*:audio/mpeg:*";

std::string ProtocolInfoAnswer(const std::string& aSource = "", const std::string& aSink = kSink)
{
    return "\"GetProtocolInfo\": [{\"response\": {\"Source\": \"" + aSource + "\", \"Sink\": \"" + aSink + "\"}}]";
}

// A GetCurrentConnectionInfo answer.
std::string Info(int aRcs, int anAVT, const std::string& aProtocolInfo = "")
{
    return "{\"response\": [[\"RcsID\", \"" + std::to_string(aRcs) + "\"], [\"AVTransportID\", \"" +
           std::to_string(anAVT) + "\"], [\"ProtocolInfo\", \"" + aProtocolInfo +
           "\"], [\"PeerConnectionManager\", \"\"], [\"PeerConnectionID\", \"-1\"], [\"Direction\", \"Input\"], "
           "[\"Status\", \"OK\"]]}";
}

std::string CMSoap(const std::string& aActions)
{
    return "\"" + std::string(kCMControl) + "\": {" + aActions + "}";
}

std::string PlainSpec(const std::string& aInfo = Info(4, 5, "http-get:*:audio/wav:*"))
{
    return RendererSpec(CMSoap(ProtocolInfoAnswer() + ", \"GetCurrentConnectionInfo\": [" + aInfo + "]"));
}

// The ConnectionIDs each GetCurrentConnectionInfo request asked for, in order.
std::vector<std::string> QueriedIDs(RendererStack& aStack)
{
    std::vector<std::string> ids;
    for (const std::string& r : aStack.Requests("GetCurrentConnectionInfo")) {
        size_t start = r.find("<ConnectionID>");
        size_t end = r.find("</ConnectionID>");
        if (start != std::string::npos && end != std::string::npos)
            ids.push_back(r.substr(start + 14, end - start - 14));
    }
    return ids;
}

struct ConnectionView {
    int32_t mID;
    int32_t mAVT;
    int32_t mRcs;
    std::string mProtocolInfo;
};

// The renderer's connections, read on the event loop.
std::vector<ConnectionView> Connections(RendererStack& aStack, bool aGroup = false)
{
    std::vector<ConnectionView> list;
    UPnPRenderer* renderer = aStack.Renderer(aGroup);
    if (renderer == nullptr)
        return list;
    UPnPDevice* device = static_cast<UPnPDevice*>(renderer->getEngineHandle());
    Ondex_ConnectionManager_Lock(device);
    for (MediaRendererConnection* c = Ondex_ConnectionManager_GetRendererInfo(device)->mFirstConnection; c != nullptr;
         c = c->mNext)
        list.push_back({c->mConnectionID, c->mAVTransportID, c->mRcsID, c->mProtocolInfo ? c->mProtocolInfo : "(null)"});
    Ondex_ConnectionManager_Unlock(device);
    return list;
}

} // namespace

TEST(RendererDiscovery, OneConnectionWithIDsZeroAndTheProbedProtocolInformation)
{
    RendererStack stack(PlainSpec());
    ASSERT_TRUE(stack.Ok()) << stack.Error();
    stack.Add();
    ASSERT_TRUE(stack.Pump([&] { return stack.Count(kCmdRendererAdded_ID) == 1; }));
    const RendererSeen* added = stack.Last(kCmdRendererAdded_ID);
    EXPECT_EQ(added->mError, 0);
    EXPECT_EQ(added->mSink, kSink);
    EXPECT_EQ(added->mSource, "");
    EXPECT_EQ(added->mUpdatePositionDelay, 5);
    EXPECT_EQ(added->mfInterpolate, 1);
    ASSERT_NE(stack.Renderer(), nullptr);
    // The instance IDs of the answer are not taken for connection 0.
    std::vector<ConnectionView> list = Connections(stack);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].mID, 0);
    EXPECT_EQ(list[0].mAVT, 0);
    EXPECT_EQ(list[0].mRcs, 0);
    EXPECT_EQ(list[0].mProtocolInfo, "http-get:*:audio/wav:*");
    EXPECT_EQ(QueriedIDs(stack), std::vector<std::string>({"0"}));
    EXPECT_TRUE(stack.Requests("GetCurrentConnectionIDs").empty());
}
