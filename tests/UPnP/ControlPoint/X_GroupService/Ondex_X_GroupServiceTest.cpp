// The renderer-group probe on the fake renderer: its outcome table and the
// records reaching the device object.

#include <gtest/gtest.h>

#include <string>

#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "platform/UPnPUtil/UPnPGroup.h"
#include "support/LogCapture.h"
#include "support/RendererStack.h"

namespace {

// The fake device takes response values as raw XML: the documents go escaped.
const char kCapabilitiesActive[] =
    "&lt;GroupCapabilities&gt;&lt;Capability name=&quot;party&quot; active=&quot;1&quot;&gt;&lt;UDN&gt;uuid:a&lt;/"
    "UDN&gt;&lt;/Capability&gt;&lt;/GroupCapabilities&gt;";
// The capability is listed but not active, so the probe keeps the record and has no capability to
// ask GetGroupInfo about.
const char kCapabilitiesIdle[] =
    "&lt;GroupCapabilities&gt;&lt;Capability name=&quot;party&quot; active=&quot;0&quot;/&gt;&lt;/"
    "GroupCapabilities&gt;";
const char kGroupInfo[] =
    "&lt;GroupInfo capability=&quot;party&quot;&gt;&lt;GroupUDN&gt;uuid:g&lt;/GroupUDN&gt;&lt;FriendlyName&gt;"
    "Living room&lt;/FriendlyName&gt;&lt;Master udn=&quot;uuid:a&quot; name=&quot;A&quot;/&gt;&lt;/GroupInfo&gt;";

// The ConnectionManager answers that all cases share. The result is a bare JSON member without
// outer braces, so that GroupAnswers() can be appended after a comma.
std::string CMAnswers()
{
    return "\"" + std::string(kCMControl) +
           "\": {\"GetProtocolInfo\": [{\"response\": {\"Source\": \"\", \"Sink\": \"http-get:*:audio/wav:*\"}}], "
           "\"GetCurrentConnectionInfo\": [{\"response\": [[\"RcsID\", \"0\"], [\"AVTransportID\", \"0\"], "
           "[\"ProtocolInfo\", \"\"], [\"PeerConnectionManager\", \"\"], [\"PeerConnectionID\", \"-1\"], "
           "[\"Direction\", \"Input\"], [\"Status\", \"OK\"]]}]}";
}

// Scripts the group service. With an empty anInfo the GetGroupInfo entry is left out altogether,
// which suits the cases that never get as far as that action.
std::string GroupAnswers(const std::string& aCapabilities, const std::string& anInfo)
{
    std::string soap = "\"" + std::string(kGroupControl) + "\": {\"GetGroupCapabilities\": [" + aCapabilities + "]";
    if (!anInfo.empty())
        soap += ", \"GetGroupInfo\": [" + anInfo + "]";
    return soap + "}";
}

// The value goes into a JSON string as it is, so it must not contain plain double quotes; the
// documents above use entities for theirs.
std::string Response(const std::string& aName, const std::string& aValue)
{
    return "{\"response\": {\"" + aName + "\": \"" + aValue + "\"}}";
}

// One row of the table: what the fake renderer offers and answers, then what must come of it.
struct GroupCase {
    const char* mName;
    bool mGroupService;      // the handmade description with the service
    bool mGroupSCPD;         // its SCPD is served
    // This and mInfo are ready-made JSON answers: a response, a fault or a reset.
    std::string mCapabilities;
    std::string mInfo;
    // Whether the renderer is reported as added; if not, it is dropped before the end of
    // discovery.
    bool mAnnounced;
    bool mHasCapabilities;
    bool mHasInfo;
    // Requests for both group actions together, with repeated attempts counted.
    size_t mGroupRequests;
};

} // namespace

// Faults and a missing element still let the renderer be announced, just without the record
// concerned. A missing action or a connection without an answer drops it, even when the
// capabilities had already arrived. That last case makes 3 requests: one for the capabilities and
// two attempts at GetGroupInfo.
TEST(GroupProbe, OutcomeTable)
{
    const GroupCase cases[] = {
        {"no service", false, true, "", "", true, false, false, 0},
        {"-4: action missing from the SCPD", true, false, Response("Capabilities", kCapabilitiesActive), "", false,
         false, false, 0},
        // A reset connection is tried once more by the HTTP client.
        {"-1: no answer", true, true, "{\"reset\": true}", "", false, false, false, 2},
        {"-2: no Capabilities element, now announced", true, true, "{\"response\": {}}", "", true, false, false, 1},
        {"401", true, true, "{\"fault\": 401}", "", true, false, false, 1},
        {"no active capability", true, true, Response("Capabilities", kCapabilitiesIdle), "", true, true, false, 1},
        {"both records", true, true, Response("Capabilities", kCapabilitiesActive), Response("GroupInfo", kGroupInfo),
         true, true, true, 2},
        {"GetGroupInfo fault 402", true, true, Response("Capabilities", kCapabilitiesActive), "{\"fault\": 402}",
         true, true, false, 2},
        {"GetGroupInfo without answer", true, true, Response("Capabilities", kCapabilitiesActive),
         "{\"reset\": true}", false, false, false, 3},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // Created before the stack, so it is already there when the stack starts and outlives it.
        LogCapture log;
        RendererStack stack(RendererSpec(CMAnswers() + ", " + GroupAnswers(c.mCapabilities, c.mInfo), c.mGroupService,
                                         c.mGroupSCPD));
        ASSERT_TRUE(stack.Ok()) << stack.Error();
        stack.Add(c.mGroupService);
        // Waits for either outcome, the announcement or the log line about removal. Waiting for
        // the announcement alone would leave the dropped cases with nothing to end the wait.
        ASSERT_TRUE(stack.Pump([&] {
            return stack.Count(kCmdRendererAdded_ID) == 1 || log.Count("Removing renderer before end of discovery") == 1;
        }));
        EXPECT_EQ(stack.Count(kCmdRendererAdded_ID), c.mAnnounced ? 1u : 0u);
        size_t requests = stack.Requests("GetGroupCapabilities").size() + stack.Requests("GetGroupInfo").size();
        EXPECT_EQ(requests, c.mGroupRequests);
        // A dropped renderer leaves no device object to look at, so the row ends here.
        if (!c.mAnnounced)
            continue;
        UPnPRenderer* renderer = stack.Renderer(c.mGroupService);
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->GetGroupCapabilities() != nullptr, c.mHasCapabilities);
        EXPECT_EQ(renderer->GetGroupInfo() != nullptr, c.mHasInfo);
        if (c.mHasInfo) {
            const UPnPGroupCapability* active = UPnPGroupCapabilities_GetActive(renderer->GetGroupCapabilities());
            ASSERT_NE(active, nullptr);
            EXPECT_STREQ(active->mName, "party");
            EXPECT_STREQ(renderer->GetGroupInfo()->mFriendlyName, "Living room");
            EXPECT_STREQ(renderer->GetGroupInfo()->mCapability, "party");
        }
        // The capabilities are asked for with an empty GroupID, since no capability is known yet.
        if (c.mGroupRequests > 0) {
            std::string first = stack.Requests("GetGroupCapabilities")[0];
            EXPECT_NE(first.find("<GroupID></GroupID>"), std::string::npos) << first;
        }
        // The index is valid because dropped renderers were skipped above. The "-1: no answer" row
        // also counts 2 requests, but both are for GetGroupCapabilities, so element 0 would not
        // exist. Here the GroupID carries the name of the active capability.
        if (c.mGroupRequests > 1) {
            std::string second = stack.Requests("GetGroupInfo")[0];
            EXPECT_NE(second.find("<GroupID>party</GroupID>"), std::string::npos) << second;
        }
    }
}
