// The remote-UI layer against the fake remote-UI server: discovery, the two
// actions with their wire forms, subscription, events and removal.
#include "UPnP/ControlPoint/RemoteUIServer/Ondex_RUIServer.h"
#include "UPnP/ControlPoint/RemoteUIServerDevice/Ondex_RUIServerDevice.h"
#include "UPnP/ControlPoint/RemoteUIServerDevice/RUIServer.h"
#include "UPnP/ControlPoint/RemoteUIServerDevice/RUIServerControlPointModule.h"
#include "UPnP/ControlPoint/ServiceStubs/CPInvoke_RemoteUIServer.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "platform/ILib/ILibXmlEscape.h"
#include "support/LogCapture.h"
#include "support/RUIServerHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The buffer gets the length ILibXmlEscapeLength reports plus one spare character, and the string
// is then cut to the length ILibXmlEscape returns, so no padding zeros end up in the scripted
// answer.
std::string Escape(const std::string& aText)
{
    std::string out((size_t)ILibXmlEscapeLength(aText.c_str()) + 1, '\0');
    out.resize((size_t)ILibXmlEscape(&out[0], aText.c_str()));
    return out;
}

// The listing as the server means it: its own entities stand for "<", ">" and "&".
const std::string kListing =
    "<uilist xmlns=\"urn:schemas-upnp-org:remoteui:uilist-1-0\">"
    "<ui><uiID>guide</uiID><name>A &lt;b&gt; &amp; c</name>"
    "<protocol shortName=\"CE-HTML-1.0\"><uri>http://192.168.1.20/guide.html</uri></protocol></ui>"
    "<ui><uiID>photos</uiID><name>Photos</name>"
    "<protocol shortName=\"CE-HTML-1.0\"><uri>http://192.168.1.20/photos.html</uri></protocol></ui>"
    "</uilist>";

// GetCompatibleUIs: the listing escaped once inside the answer for filter
// "*", an empty listing for "empty", fault 702 for "unknown"; SetUILifetime
// answers with an empty response.
std::string Soap()
{
    // Two encodings are nested here and their order matters: Escape makes the listing fit inside
    // an XML element, then Quote makes that text a JSON string for the fake device. The markup
    // "<ui>" therefore becomes "&lt;ui&gt;", while the entity "&lt;" already inside the first name
    // becomes "&amp;lt;".
    return "{\"GetCompatibleUIs\": ["
           "{\"body_contains\": \"<UIFilter>unknown</UIFilter>\", \"fault\": 702},"
           "{\"body_contains\": \"<UIFilter>empty</UIFilter>\", \"response\": {\"UIListing\": \"\"}},"
           "{\"response\": {\"UIListing\": " +
           FakeDevice::Quote(Escape(kListing)) +
           "}}],"
           "\"SetUILifetime\": [{\"response\": {}}]}";
}

std::string Body(const std::string& aRequest)
{
    // The body starts after the first blank line; the 4 skips the two CR LF pairs. A request
    // without that separator gives an empty string, so a later find on it fails the expectation
    // instead of throwing.
    const size_t at = aRequest.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : aRequest.substr(at + 4);
}

TEST(OndexRUIServer, ListingArrivesUnescapedOnceAndParsed)
{
    RUIServerHost host(Soap());
    ASSERT_TRUE(host.Ok());
    ASSERT_TRUE(host.Discover());
    const std::string profile = "<deviceprofile><ui_profile name=\"A&B\"/></deviceprofile>";
    CmdRUIServerGetCompatibleUIs* command = host.Server(false)->GetCompatibleUIs(profile.c_str(), "*");
    // The ID is copied before anything is pumped, because the command is deleted once it has been
    // handled. Afterwards only the RUISeen record, looked up by this ID, can be inspected.
    const unsigned long id = command->mUniqueID;
    const RUISeen* seen = host.WaitFor(id);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(0, seen->mError);
    // The listing as the server wrote it: its own entities untouched...
    EXPECT_EQ(kListing, seen->mText);
    // ...and decoded once by the parser, so no markup comes out of a name.
    ASSERT_TRUE(seen->mfHasList);
    // Two decodings happen in all. The name travels as "A &amp;lt;b&amp;gt; &amp;amp; c"; the
    // action layer turns it into "A &lt;b&gt; &amp; c", which mText must still show, and the
    // listing parser turns that into "A <b> & c". One more decoding before parsing would make
    // "<b>" an element inside the name.
    EXPECT_EQ((std::vector<std::string>{"guide:A <b> & c", "photos:Photos"}), seen->mApplications);

    // Wire form: one POST to the control URL, the profile document escaped.
    ASSERT_TRUE(host.WaitRequests(1));
    const std::string request = host.Requests().at(0);
    // Comparing the find result with 0 demands that the request starts with this line; finding it
    // further on would not pass.
    EXPECT_EQ(0u, request.find("POST /ctl/RemoteUIServer HTTP/1.1\r\n"));
    EXPECT_NE(std::string::npos,
              request.find("SOAPACTION: \"urn:schemas-upnp-org:service:RemoteUIServer:1#GetCompatibleUIs\""));
    // The search text spans both arguments, so it also fixes their order, the profile before the
    // filter, and shows that quotes in the profile are escaped as well as angle brackets.
    EXPECT_NE(std::string::npos,
              Body(request).find("<u:GetCompatibleUIs xmlns:u=\"urn:schemas-upnp-org:service:RemoteUIServer:1\">"
                                 "<InputDeviceProfile>&lt;deviceprofile&gt;&lt;ui_profile name=&quot;A&amp;B&quot;/"
                                 "&gt;&lt;/deviceprofile&gt;</InputDeviceProfile><UIFilter>*</UIFilter>"
                                 "</u:GetCompatibleUIs>"))
        << Body(request);
}

TEST(OndexRUIServer, EmptyListingAndFaultAnswers)
{
    RUIServerHost host(Soap());
    ASSERT_TRUE(host.Ok());
    ASSERT_TRUE(host.Discover());
    const unsigned long empty = host.Server(false)->GetCompatibleUIs("", "empty")->mUniqueID;
    const RUISeen* seen = host.WaitFor(empty);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(0, seen->mError);
    EXPECT_EQ("", seen->mText);
    // An empty listing text is still a successful answer: a list object exists and holds no
    // applications. The fault further down leaves no list at all, so callers can tell "nothing
    // offered" from "failed".
    EXPECT_TRUE(seen->mfHasList);
    EXPECT_TRUE(seen->mApplications.empty());

    const unsigned long unknown = host.Server(false)->GetCompatibleUIs("", "unknown")->mUniqueID;
    seen = host.WaitFor(unknown);
    ASSERT_NE(nullptr, seen);
    // The fault code from the device arrives unchanged as the command's error.
    EXPECT_EQ(702, seen->mError);
    EXPECT_EQ("", seen->mText);
    EXPECT_FALSE(seen->mfHasList);
}

TEST(OndexRUIServer, ListingBeyondTheActionBodyLimitLeavesNoList)
{
    std::string big = "<uilist>";
    // The raw listing reaches at least 8192 bytes and escaping only lengthens it, so the answer is
    // more than twice the 4096 bytes that the configuration text below allows.
    while (big.size() < 8192)
        big += "<ui><uiID>x</uiID><name>n</name><protocol shortName=\"P\"><uri>http://h/</uri></protocol></ui>";
    big += "</uilist>";
    RUIServerHost host("{\"GetCompatibleUIs\": [{\"response\": {\"UIListing\": " + FakeDevice::Quote(Escape(big)) +
                           "}}]}",
                       false, "[WebClient]\nMaxActionBodyBytes=4096\n");
    ASSERT_TRUE(host.Ok());
    ASSERT_TRUE(host.Discover());
    const RUISeen* seen = host.WaitFor(host.Server(false)->GetCompatibleUIs("", "*")->mUniqueID);
    ASSERT_NE(nullptr, seen);
    // Any non-zero error will do; what matters is that a cut-off answer leaves neither text nor a
    // partly read list behind.
    EXPECT_NE(0, seen->mError);
    EXPECT_EQ("", seen->mText);
    EXPECT_FALSE(seen->mfHasList);
}

TEST(OndexRUIServer, HostileFilterIsSentEscaped)
{
    RUIServerHost host(Soap());
    ASSERT_TRUE(host.Ok());
    ASSERT_TRUE(host.Discover());
    const unsigned long id =
        host.Server(false)->GetCompatibleUIs("x", "</UIFilter></u:GetCompatibleUIs><evil/>&")->mUniqueID;
    ASSERT_NE(nullptr, host.WaitFor(id));
    ASSERT_TRUE(host.WaitRequests(1));
    const std::string body = Body(host.Requests().at(0));
    // The filter text contains its own closing tags. Left unescaped it would end the UIFilter
    // element and the action early, so the whole value has to sit between one pair of UIFilter
    // tags.
    EXPECT_NE(std::string::npos,
              body.find("<UIFilter>&lt;/UIFilter&gt;&lt;/u:GetCompatibleUIs&gt;&lt;evil/&gt;&amp;</UIFilter>"))
        << body;
    // This covers the rest of the body too: the raw element may not appear in any other place
    // either.
    EXPECT_EQ(std::string::npos, body.find("<evil/>"));
}

TEST(OndexRUIServer, LifetimeAllOnesIsSentAsMinusOne)
{
    RUIServerHost host(Soap());
    ASSERT_TRUE(host.Ok());
    ASSERT_TRUE(host.Discover());
    // Creating the command is enough to have it carried out; the test neither queues nor deletes
    // it. The same holds for the commands that the server object's own methods return.
    const unsigned long forever = (new CmdRUIServerSetUILifetime(host.Server(false), "guide", 0xFFFFFFFFul))->mUniqueID;
    const RUISeen* seen = host.WaitFor(forever);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(0, seen->mError);
    const unsigned long hour = (new CmdRUIServerSetUILifetime(host.Server(false), "guide", 3600))->mUniqueID;
    ASSERT_NE(nullptr, host.WaitFor(hour));
    ASSERT_TRUE(host.WaitRequests(2));
    // The service takes a signed lifetime, so 0xFFFFFFFF, all ones in 32 bits, has to go out as
    // -1. Where unsigned long is 64 bits wide, plain printing would give 4294967295 instead. The
    // 3600 below shows that ordinary values pass through unchanged.
    EXPECT_NE(std::string::npos, Body(host.Requests().at(0)).find("<UI>guide</UI><Lifetime>-1</Lifetime>"));
    EXPECT_NE(std::string::npos, Body(host.Requests().at(1)).find("<UI>guide</UI><Lifetime>3600</Lifetime>"));
}

TEST(OndexRUIServer, SubscriptionEventsAndUnsubscription)
{
    RUIServerHost host(Soap());
    ASSERT_TRUE(host.Ok());
    ASSERT_TRUE(host.Discover());
    UPnPRUIServer* server = host.Server(false);
    const unsigned long subscribe = server->SubscribeToEvents()->mUniqueID;
    const RUISeen* seen = host.WaitFor(subscribe);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(0, seen->mError);
    // The flag on the server object is read only after the command has completed, since the
    // device's answer decides it.
    EXPECT_TRUE(server->mfSubscribed);
    ASSERT_TRUE(host.WaitRequests(1));
    EXPECT_EQ(0u, host.Requests().at(0).find("SUBSCRIBE /evt/RemoteUIServer HTTP/1.1\r\n"));

    EXPECT_EQ(200, host.NotifyListingUpdate("guide,photos"));
    // The 200 above only says that the notification was accepted. The update reaches the host as a
    // command of its own, so the loop has to be pumped until it is counted.
    ASSERT_TRUE(host.Pump([&] { return host.Count(kCmdRUIServerUIListingUpdate_ID) == 1; }));
    EXPECT_EQ("guide,photos", host.Last(kCmdRUIServerUIListingUpdate_ID)->mText);
    EXPECT_EQ(0, host.Last(kCmdRUIServerUIListingUpdate_ID)->mError);

    const unsigned long unsubscribe = server->UnSubscribeToEvents()->mUniqueID;
    seen = host.WaitFor(unsubscribe);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(0, seen->mError);
    EXPECT_FALSE(server->mfSubscribed);
    ASSERT_TRUE(host.WaitRequests(2));
    // Index 1 directly follows the SUBSCRIBE because the notification went the other way, from
    // device to control point, and is not among the requests the device received.
    EXPECT_EQ(0u, host.Requests().at(1).find("UNSUBSCRIBE /evt/RemoteUIServer HTTP/1.1\r\n"));
}

TEST(OndexRUIServer, ListingUpdateValueIsCutAndNeedsAServerObject)
{
    RUIServerHost host(Soap());
    ASSERT_TRUE(host.Ok());
    ASSERT_TRUE(host.Discover());
    UPnPDevice* record = static_cast<UPnPDevice*>(host.Server(false)->getEngineHandle());
    UPnPService* service = CP_GetService_RemoteUIServer(record);
    ASSERT_NE(nullptr, service);
    const std::string huge(100000, 'u');
    // Calling the callback directly gives full control over the value and leaves the network and
    // the subscription out of it.
    Ondex_RemoteUIServer_CB_Event_UIListingUpdate(service, huge.c_str());
    ASSERT_TRUE(host.Pump([&] { return host.Count(kCmdRUIServerUIListingUpdate_ID) == 1; }));
    // An overlong value is shortened to its first kCmdRUIServerUIListingUpdate_MaxValue
    // characters, not dropped. The check is only meaningful while that limit stays below the
    // 100000 characters sent.
    EXPECT_EQ(huge.substr(0, kCmdRUIServerUIListingUpdate_MaxValue), host.Last(kCmdRUIServerUIListingUpdate_ID)->mText);

    // The same engine record once the host no longer holds its object.
    UPnPRUIServer* server = host.Server(false);
    // This cuts the link between the object and the engine record, while the service pointer taken
    // earlier is used once more below.
    server->clearEngineHandle();
    LogCapture log;
    Ondex_RemoteUIServer_CB_Event_UIListingUpdate(service, "later");
    // The predicate is never true, so the loop runs out its time limit and a wrongly created
    // command would get the chance to show up. The count must stay at the 1 left by the first
    // event.
    host.Pump([] { return false; }, 200);
    EXPECT_EQ(1u, host.Count(kCmdRUIServerUIListingUpdate_ID));
    EXPECT_EQ(1u, log.Count("/RemoteUIServer/UIListingUpdate: later"));
}

TEST(OndexRUIServer, ServerWithoutTheServiceIsAnnouncedButRefusesEverything)
{
    RUIServerHost host(Soap(), true);
    ASSERT_TRUE(host.Ok());
    ASSERT_TRUE(host.Discover());
    UPnPRUIServer* server = host.Server(false);
    const unsigned long get = server->GetCompatibleUIs("", "*")->mUniqueID;
    const RUISeen* seen = host.WaitFor(get);
    ASSERT_NE(nullptr, seen);
    // Each kind of refusal has its own code in this test: -4 for the two actions, -12 for
    // subscribing and -14 for unsubscribing.
    EXPECT_EQ(-4, seen->mError);
    EXPECT_FALSE(seen->mfHasList);
    const unsigned long lifetime = (new CmdRUIServerSetUILifetime(server, "x", 5))->mUniqueID;
    ASSERT_NE(nullptr, host.WaitFor(lifetime));
    EXPECT_EQ(-4, host.WaitFor(lifetime)->mError);

    const unsigned long subscribe = server->SubscribeToEvents()->mUniqueID;
    ASSERT_NE(nullptr, host.WaitFor(subscribe));
    EXPECT_EQ(-12, host.WaitFor(subscribe)->mError);
    EXPECT_FALSE(server->mfSubscribed);
    // A failed attempt must clear the pending flag as well; left set, it would claim that a
    // subscription is still under way.
    EXPECT_FALSE(server->mfSubscribing);
    // As if subscribed: the unsubscription fails the same way.
    server->mfSubscribed = 1;
    const unsigned long unsubscribe = server->UnSubscribeToEvents()->mUniqueID;
    ASSERT_NE(nullptr, host.WaitFor(unsubscribe));
    EXPECT_EQ(-14, host.WaitFor(unsubscribe)->mError);
    host.Pump([] { return false; }, 200);
    // The refusals are decided locally. After some extra pumping the device has still received
    // nothing, neither an action nor a subscription request.
    EXPECT_TRUE(host.Requests().empty());
}

TEST(OndexRUIServer, RemovalWhileRunningReleasesThroughTheHost)
{
    RUIServerHost host(Soap());
    ASSERT_TRUE(host.Ok());
    // The capture has to exist before Discover, because the discovery message checked next is
    // written during that call.
    LogCapture log(4);
    ASSERT_TRUE(host.Discover());
    EXPECT_EQ(1u, log.Count("RUI server discovered: Living-room UI server (" + std::string(kRUIServerUDN) + ")"));
    host.Stack().removeDevice(kRUIServerUDN, "");
    ASSERT_TRUE(host.Pump([&] { return host.Count(kCmdRUIServerRemoved_ID) == 1; }));
    EXPECT_EQ(1, host.Last(kCmdRUIServerRemoved_ID)->mfRunning);
    // The removed command is seen first and the object is destroyed later, so a second pump waits
    // for the log line before the host is asked for the object.
    ASSERT_TRUE(host.Pump([&] { return log.Count("RUI Server removed (destroying it)") == 1; }));
    EXPECT_EQ(nullptr, host.Server(true));
}

TEST(OndexRUIServer, RemovalWhileTheLoopIsDestroyedDropsTheReferenceAtOnce)
{
    // The capture sits outside the inner block so that it outlives the host.
    LogCapture log(4);
    {
        RUIServerHost host(Soap());
        ASSERT_TRUE(host.Ok());
        ASSERT_TRUE(host.Discover());
        // No pump follows: by the time stop returns, the removed command must have been delivered
        // and the reference dropped, because no loop is left to do it later.
        host.Stack().stop();
        EXPECT_EQ(1u, host.Count(kCmdRUIServerRemoved_ID));
        // The count above is an EXPECT and does not end the test, so the pointer is checked before
        // it is used.
        if (host.Last(kCmdRUIServerRemoved_ID) != nullptr) {
            EXPECT_EQ(0, host.Last(kCmdRUIServerRemoved_ID)->mfRunning);
        }
        EXPECT_EQ(1u, log.Count("(Running=0)"));
        EXPECT_EQ(1u, log.Count("RUI Server removed (destroying it)"));
    }
}

} // namespace
