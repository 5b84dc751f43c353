/*
 * Feeds UI listings, read from fixtures or built in memory, to RUIServerApplicationList and checks
 * the tree it makes: applications, their protocols, then URIs and profiles, then AV profiles.
 * Small accessors cast the untyped zoArray entries at each level. A table pairs each fixture with
 * the uiIDs that must survive and an optional deeper check, which runs only if those IDs match.
 * Other tests hand parsed XML nodes straight to single classes, or build oversized and deeply
 * nested listings to fix the bounds, their single warning and the parser's limits.
 */
#include "UPnP/ControlPoint/RemoteUIServerDevice/RUIServerApplicationList.h"

#include "platform/ILib/ILibXML.h"
#include "platform/zo/zoURI.h"
#include "support/LogCapture.h"
#include "support/TestTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The port and the /desc/ directory both matter for resolving relative URLs: the icon case expects
// one icon under /desc/icons/ and another under /icons/, which a base URL without a directory
// could not tell apart.
const char* const kBaseURL = "http://192.168.1.20:8080/desc/device.xml";

// Reads in binary mode so that the parser sees the exact bytes. The check is an EXPECT because
// ASSERT cannot be used in a function that returns a value. It is needed, since a missing file
// gives an empty string, and the cases that expect no uiIDs would then pass without testing
// anything.
std::string ReadListing(const std::string& aName)
{
    std::ifstream in(std::string(ONDEX_TESTS_DIR) + "/fixtures/ruis/" + aName, std::ios::binary);
    EXPECT_TRUE(in.good()) << aName;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The index is passed on unchecked, so callers must know the count, either from the compared uiIDs
// or from an ASSERT on zoArray_GetCount. The result points at the list's own entry, and callers do
// not delete it.
RUIServerApplication* App(const RUIServerApplicationList& aList, uint32_t anIndex)
{
    return static_cast<RUIServerApplication*>(zoArray_At(aList.mApplications, anIndex));
}

RUIServerApplicationProtocolInfo* Protocol(const RUIServerApplication* anApp, uint32_t anIndex)
{
    return static_cast<RUIServerApplicationProtocolInfo*>(zoArray_At(anApp->mProtocols, anIndex));
}

RUIServerApplicationProfileInfo* Profile(const RUIServerApplicationProtocolInfo* aProtocol, uint32_t anIndex)
{
    return static_cast<RUIServerApplicationProfileInfo*>(zoArray_At(aProtocol->mProfiles, anIndex));
}

RUIServerApplicationAVProfileInfo* AVProfile(const RUIServerApplicationProfileInfo* aProfile, uint32_t anIndex)
{
    return static_cast<RUIServerApplicationAVProfileInfo*>(zoArray_At(aProfile->mAVProfiles, anIndex));
}

// Returning a std::string makes EXPECT_EQ compare the characters; on two plain char pointers it
// would compare addresses.
std::string URIText(const RUIServerApplicationProtocolInfo* aProtocol, uint32_t anIndex)
{
    return zoURI_GetStr(static_cast<zoURI*>(zoArray_At(aProtocol->mURIs, anIndex)));
}

// The uiIDs of the list, joined with ",".
std::string IDs(const RUIServerApplicationList& aList)
{
    std::string ids;
    // The comma goes in front of each ID but the first, so "guide" and "photos" give
    // "guide,photos". An empty list gives "", which is what the cases that must keep nothing
    // expect.
    for (uint32_t i = 0; i < zoArray_GetCount(aList.mApplications); ++i)
        ids += (i > 0 ? "," : "") + std::string(App(aList, i)->mUIID.c_str());
    return ids;
}

struct ListingCase {
    const char* file;
    const char* ids; // the uiIDs kept, in order
    // May be left empty, written as nullptr in the table, when the uiIDs alone say enough.
    std::function<void(const RUIServerApplicationList&)> check;
};

// Each entry relies on FixtureTable to compare the uiIDs first; that is why a check may index the
// applications named in its own ids without testing the count. When a fixture gains or loses a ui,
// its ids text has to change with it.
const ListingCase kCases[] = {
    {"empty.xml", "", nullptr},
    {"not-xml.xml", "", nullptr},
    {"other-root.xml", "", nullptr},
    {"ui-ui-other-ui.xml", "guide,photos",
     [](const RUIServerApplicationList& aList) {
         const RUIServerApplication* guide = App(aList, 0);
         EXPECT_STREQ("Programme guide", guide->mName.c_str());
         EXPECT_STREQ("What is on tonight", guide->mDescription.c_str());
         EXPECT_FALSE(guide->mFork);
         EXPECT_EQ(0xFFFFFFFFul, guide->mLifetime);
         EXPECT_STREQ(kBaseURL, guide->mBaseURL.c_str());
         EXPECT_TRUE(App(aList, 1)->mDescription.IsEmpty());
     }},
    // A protocol without shortName, or with an empty one, is dropped; a ui
    // keeps its valid protocols and needs one.
    {"shortname.xml", "one-good",
     [](const RUIServerApplicationList& aList) {
         // ASSERT leaves only this lambda, so the cases after it in the table still run.
         ASSERT_EQ(1u, zoArray_GetCount(App(aList, 0)->mProtocols));
         EXPECT_STREQ("VNC", Protocol(App(aList, 0), 0)->mShortName.c_str());
     }},
    {"ids.xml", "renamed",
     [](const RUIServerApplicationList& aList) { EXPECT_STREQ("Second", App(aList, 0)->mName.c_str()); }},
    // A lifetime that does not read keeps the default and the ui.
    {"lifetime.xml", "minus-one,hour,letters,empty,absent,too-big,max",
     [](const RUIServerApplicationList& aList) {
         // The values follow the order of the ids. "hour" at index 1 gives 3600 and "max" at index
         // 6 gives 4294967294, the highest value distinct from the default. The other five all end
         // up as 0xFFFFFFFF, so a value that is too big is not wrapped or cut to fit.
         const unsigned long expected[] = {0xFFFFFFFFul, 3600ul,       0xFFFFFFFFul, 0xFFFFFFFFul,
                                           0xFFFFFFFFul, 0xFFFFFFFFul, 4294967294ul};
         for (uint32_t i = 0; i < 7; ++i)
             EXPECT_EQ(expected[i], App(aList, i)->mLifetime) << i;
     }},
    // A fork that does not read keeps the default, and the rest of the ui is read.
    {"fork.xml", "fork-true,fork-zero,fork-bad,no-fork",
     [](const RUIServerApplicationList& aList) {
         EXPECT_TRUE(App(aList, 0)->mFork);
         EXPECT_FALSE(App(aList, 1)->mFork);
         EXPECT_FALSE(App(aList, 2)->mFork);
         EXPECT_STREQ("C", App(aList, 2)->mName.c_str());
         EXPECT_FALSE(App(aList, 3)->mFork);
     }},
    {"icons.xml", "icons,no-icons,empty-icons",
     [](const RUIServerApplicationList& aList) {
         unsigned long width = 0;
         unsigned long height = 0;
         // The second iconList replaced the first; URLs resolve against the location.
         EXPECT_STREQ("http://192.168.1.20:8080/desc/icons/large.jpg",
                      App(aList, 0)->GetIconURL(2 | 8, &width, &height).c_str());
         // Width and height describe the icon that was chosen, and are written through the
         // pointers passed in.
         EXPECT_EQ(120ul, width);
         EXPECT_EQ(90ul, height);
         // The size pointers may be null when the caller only wants the URL.
         EXPECT_STREQ("http://192.168.1.20:8080/icons/small.png", App(aList, 0)->GetIconURL(1 | 4, nullptr, nullptr).c_str());
         // The 7 is a marker: when no icon matches, the URL is empty and the width the caller
         // passed in must stay as it was. Callers therefore have to test the URL before they use
         // the sizes.
         width = 7;
         EXPECT_TRUE(App(aList, 1)->GetIconURL(1, &width, nullptr).IsEmpty());
         EXPECT_EQ(7ul, width);
         EXPECT_TRUE(App(aList, 2)->GetIconURL(1, nullptr, nullptr).IsEmpty());
     }},
    {"cehtml.xml", "cehtml",
     [](const RUIServerApplicationList& aList) {
         const RUIServerApplication* app = App(aList, 0);
         ASSERT_EQ(3u, zoArray_GetCount(app->mProtocols));
         const RUIServerApplicationProtocolInfo* exact = Protocol(app, 0);
         // The content of a protocolInfo ends up in one of two places. Recognised as CE-HTML it
         // becomes profiles and the text stays empty; otherwise the text is kept and there are no
         // profiles, as with the next protocol.
         EXPECT_TRUE(exact->mProtocolInfo.IsEmpty());
         ASSERT_EQ(1u, zoArray_GetCount(exact->mProfiles));
         EXPECT_STREQ("CEHTML_HD", Profile(exact, 0)->mName.c_str());
         // Another namespace text: the content is kept as written, not read as profiles.
         const RUIServerApplicationProtocolInfo* other = Protocol(app, 1);
         EXPECT_EQ(0u, zoArray_GetCount(other->mProfiles));
         EXPECT_EQ(0u, std::string(other->mProtocolInfo.c_str()).find("<relatedData xmlns="));
         EXPECT_NE(std::string::npos, std::string(other->mProtocolInfo.c_str()).find("CEHTML_SD"));
         // The "&amp;" is still there: protocolInfo keeps its content as written, whereas names
         // and descriptions are decoded. Code that uses this text must allow for the entities.
         EXPECT_STREQ("http-get:*:application/ce-html+xml:DLNA.ORG_PN=CE_HTML&amp;X=1",
                      Protocol(app, 2)->mProtocolInfo.c_str());
     }},
    {"profiles.xml", "profiles",
     [](const RUIServerApplicationList& aList) {
         const RUIServerApplicationProtocolInfo* protocol = Protocol(App(aList, 0), 0);
         ASSERT_EQ(3u, zoArray_GetCount(protocol->mProfiles));
         const RUIServerApplicationProfileInfo* sd = Profile(protocol, 0);
         EXPECT_STREQ("CEHTML_SD", sd->mName.c_str());
         ASSERT_EQ(2u, zoArray_GetCount(sd->mAVProfiles));
         // The order of the AV profiles is kept, and mKind tells the element types apart: 2 for
         // the video/mp4 entry, 1 for the MP3 entry.
         EXPECT_EQ(2, AVProfile(sd, 0)->mKind);
         EXPECT_STREQ("video/mp4", AVProfile(sd, 0)->mType.c_str());
         EXPECT_STREQ("AVC_MP4_BL_CIF15_AAC_520", AVProfile(sd, 0)->mName.c_str());
         EXPECT_EQ(1, AVProfile(sd, 1)->mKind);
         EXPECT_STREQ("MP3", AVProfile(sd, 1)->mName.c_str());
         EXPECT_STREQ("LAST", Profile(protocol, 1)->mName.c_str());
         // Pointers are compared here, so the lookup has to return the stored entry itself and not
         // a copy. A name that no profile has gives null.
         EXPECT_EQ(sd, protocol->GetRUIServerApplicationProfileInfo("CEHTML_SD"));
         EXPECT_EQ(nullptr, protocol->GetRUIServerApplicationProfileInfo("FIRST"));
     }},
    {"two-protocols.xml", "twice",
     [](const RUIServerApplicationList& aList) {
         const RUIServerApplication* app = App(aList, 0);
         const RUIServerApplicationProtocolInfo* first = app->GetRUIServerApplicationProtocolInfo("CE-HTML-1.0");
         // The lookup by short name must return the very entry at index 0. This is an ASSERT
         // because the next line reads through the pointer.
         ASSERT_EQ(Protocol(app, 0), first);
         EXPECT_EQ("http://192.168.1.20/first.html", URIText(first, 0));
         EXPECT_EQ(Protocol(app, 1), app->GetRUIServerApplicationProtocolInfo("VNC"));
         EXPECT_EQ(nullptr, app->GetRUIServerApplicationProtocolInfo("RDP"));
         EXPECT_EQ(2u, zoArray_GetCount(Protocol(app, 2)->mURIs));
     }},
    // "(null)" as a whole text is empty; in fork or lifetime it leaves the
    // default. A ui whose uiID or name is "(null)" has none and is dropped.
    {"null-texts.xml", "first,second,third,fourth",
     [](const RUIServerApplicationList& aList) {
         EXPECT_EQ(60ul, App(aList, 0)->mLifetime);
         EXPECT_STREQ("Kept", App(aList, 0)->mDescription.c_str());
         const RUIServerApplication* second = App(aList, 1);
         EXPECT_TRUE(second->mDescription.IsEmpty());
         EXPECT_FALSE(second->mFork);
         EXPECT_EQ(0xFFFFFFFFul, second->mLifetime);
         EXPECT_TRUE(Protocol(second, 0)->mProtocolInfo.IsEmpty());
         EXPECT_TRUE(App(aList, 2)->mDescription.IsEmpty());
         EXPECT_STREQ("(null) and more", App(aList, 3)->mDescription.c_str());
     }},
    // A server's whole listing with "(null)" in every empty field.
    {"null-server.xml", "1001,1002",
     [](const RUIServerApplicationList& aList) {
         const RUIServerApplication* home = App(aList, 0);
         EXPECT_STREQ("Home menu", home->mName.c_str());
         EXPECT_TRUE(home->mDescription.IsEmpty());
         EXPECT_FALSE(home->mFork);
         EXPECT_EQ(0xFFFFFFFFul, home->mLifetime);
         EXPECT_STREQ("http://192.168.1.20:8080/icons/home.png", home->GetIconURL(1, nullptr, nullptr).c_str());
         ASSERT_EQ(1u, zoArray_GetCount(Protocol(home, 0)->mProfiles));
         EXPECT_STREQ("CEHTML_SD", Profile(Protocol(home, 0), 0)->mName.c_str());
         EXPECT_EQ("http://192.168.1.20:8080/ui/weather.html", URIText(Protocol(App(aList, 1), 0), 0));
         EXPECT_TRUE(Protocol(App(aList, 1), 0)->mProtocolInfo.IsEmpty());
     }},
    {"uris.xml", "uris",
     [](const RUIServerApplicationList& aList) {
         const RUIServerApplicationProtocolInfo* protocol = Protocol(App(aList, 0), 0);
         ASSERT_EQ(2u, zoArray_GetCount(protocol->mURIs));
         // The "&" between the query parameters is a plain character here, so the URI text has
         // been decoded before it is stored.
         EXPECT_EQ("http://192.168.1.20/ok.html?a=1&b=2", URIText(protocol, 0));
         EXPECT_EQ("rtsp://192.168.1.20:554/stream", URIText(protocol, 1));
     }},
    // The listing's own entities are decoded once, in texts and attributes.
    {"escaped.xml", "a&b",
     [](const RUIServerApplicationList& aList) {
         EXPECT_STREQ("Tom & Jerry <HD>", App(aList, 0)->mName.c_str());
         EXPECT_STREQ("<b>bold</b> & raw", App(aList, 0)->mDescription.c_str());
         EXPECT_STREQ("CE&HTML", Protocol(App(aList, 0), 0)->mShortName.c_str());
     }},
};

TEST(RUIServerApplicationListTest, FixtureTable)
{
    for (const ListingCase& c : kCases) {
        // Adds the file name to each failure below, which would otherwise point only at shared
        // lines of the loop or of a lambda.
        SCOPED_TRACE(c.file);
        const std::string listing = ReadListing(c.file);
        RUIServerApplicationList list(listing.c_str(), kBaseURL);
        EXPECT_EQ(c.ids, IDs(list));
        // The checks index applications by position, so with a different set of IDs they could
        // read past the end of the array. The mismatch has already been reported by the line
        // above.
        if (c.check && std::string(c.ids) == IDs(list))
            c.check(list);
    }
}

TEST(RUIServerApplicationListTest, NullListingGivesEmptyList)
{
    // Both the listing and the base URL may be null; the result is a usable list with no entries.
    RUIServerApplicationList list(nullptr, nullptr);
    EXPECT_EQ(0u, zoArray_GetCount(list.mApplications));
}

// A fork or lifetime it cannot read does not stop reading a ui: what follows
// is taken.
TEST(RUIServerApplicationListTest, BadForkOrLifetimeKeepsReadingTheUI)
{
    // The two unreadable values stand before the name and the protocol on purpose of order: if
    // reading stopped at either, both later parts would be lost and the ui would not be valid.
    std::string text = "<ui><uiID>x</uiID><fork>maybe</fork><lifetime>soon</lifetime><name>after</name>"
                       "<protocol shortName=\"P\"><uri>http://h/</uri></protocol></ui>";
    // ILib nodes point into the text they were parsed from, so the text is a modifiable local that
    // must stay alive and unchanged until the nodes are destroyed.
    ILibXMLNode* nodes = ILibParseXML(&text[0], 0, (int)text.size());
    ASSERT_NE(nullptr, nodes);
    // The constructor takes the first child of the ui element and goes on from there; it is not
    // given the ui node itself.
    RUIServerApplication app(ILibXMLNode_FirstChild(nodes), kBaseURL);
    EXPECT_TRUE(app.mValid);
    EXPECT_STREQ("x", app.mUIID.c_str());
    EXPECT_STREQ("after", app.mName.c_str());
    EXPECT_FALSE(app.mFork);
    EXPECT_EQ(0xFFFFFFFFul, app.mLifetime);
    EXPECT_EQ(1u, zoArray_GetCount(app.mProtocols));
    // The nodes are freed while app still exists, so its destructor must not reach back into them.
    ILibDestructXMLNodeList(nodes);
}

TEST(RUIServerApplicationListTest, ProtocolInfoIsCEHTMLNeedsTheExactElementAndNamespace)
{
    // Four siblings, each but the first wrong in one way: the exact element, a namespace that
    // differs only in the case of "URN", no namespace, and another element name with the right
    // namespace. Each Peer step below moves on to the next one.
    std::string text = "<p><relatedData xmlns=\"urn:schemas-ce-org:ce-html-server-caps-1-0\"/>"
                       "<relatedData xmlns=\"URN:schemas-ce-org:ce-html-server-caps-1-0\"/>"
                       "<relatedData/>"
                       "<other xmlns=\"urn:schemas-ce-org:ce-html-server-caps-1-0\"/></p>";
    ILibXMLNode* nodes = ILibParseXML(&text[0], 0, (int)text.size());
    ASSERT_NE(nullptr, nodes);
    ILibXMLNode* n = ILibXMLNode_FirstChild(nodes);
    EXPECT_TRUE(RUIServerApplicationProtocolInfo::ProtocolInfoIsCEHTML(n));
    EXPECT_FALSE(RUIServerApplicationProtocolInfo::ProtocolInfoIsCEHTML(n->Peer));
    EXPECT_FALSE(RUIServerApplicationProtocolInfo::ProtocolInfoIsCEHTML(n->Peer->Peer));
    EXPECT_FALSE(RUIServerApplicationProtocolInfo::ProtocolInfoIsCEHTML(n->Peer->Peer->Peer));
    // A null node counts as "not CE-HTML", so an empty protocolInfo needs no test by the caller.
    EXPECT_FALSE(RUIServerApplicationProtocolInfo::ProtocolInfoIsCEHTML(nullptr));
    ILibDestructXMLNodeList(nodes);
}

// ---- Hostile listings: bounded lists, one warning, no crash ----

std::string UI(int anIndex, const std::string& aInner = "")
{
    // The smallest ui that is kept: an ID, a name and one protocol with a short name and a URI.
    // Dropping one of these would make the tests of the bounds count nothing.
    return "<ui><uiID>" + std::to_string(anIndex) + "</uiID><name>n</name><protocol shortName=\"P\">"
           "<uri>http://h/" + std::to_string(anIndex) + "</uri></protocol>" + aInner + "</ui>";
}

std::string Repeat(const std::string& aPart, size_t aCount)
{
    std::string out;
    out.reserve(aPart.size() * aCount);
    for (size_t i = 0; i < aCount; ++i)
        out += aPart;
    return out;
}

TEST(RUIServerApplicationListTest, HundredThousandUIsGiveABoundedList)
{
    std::string listing = "<uilist>";
    for (int i = 0; i < 100000; ++i)
        listing += UI(i);
    listing += "</uilist>";
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    RUIServerApplicationList list(listing.c_str(), kBaseURL);
    // The limit is generous, but work that grew with the square of the 100000 entries would not
    // fit in it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, ScaledMs(5000));
    ASSERT_EQ((uint32_t)kRUIServerListing_MaxApplications, zoArray_GetCount(list.mApplications));
    // IDs were numbered from 0, so entry 255 having ID 255 shows that the first entries are kept,
    // in order, and the tail is cut.
    EXPECT_STREQ("255", App(list, 255)->mUIID.c_str());
    // One warning for the whole listing, not one for each ui left out; otherwise this input would
    // flood the log.
    EXPECT_EQ(1u, log.Count("UI listing holds more than its bounds allow"));
}

TEST(RUIServerApplicationListTest, InnerBoundsEachCutTheirOwnLevel)
{
    // 70 of each level: over every bound, within the parser's node limit.
    const size_t kOver = 70;
    const std::string avProfiles = Repeat("<audio_profile type=\"audio/mpeg\" name=\"MP3\"/>", kOver);
    const std::string profileList = "<profilelist><ui_profile name=\"SD\"/>" + avProfiles + "</profilelist>";
    const std::string protocol = "<protocol shortName=\"P\">" + Repeat("<uri>http://h/x</uri>", kOver) +
                                 "<protocolInfo><relatedData xmlns=\"" kRUIServerListing_CEHTMLNamespace "\">" +
                                 Repeat(profileList, kOver) + "</relatedData></protocolInfo></protocol>";
    // The levels multiply: 70 protocols with 70 profile lists of 70 audio profiles each make
    // 343000 audio_profile elements, while each parent alone is only slightly over its bound.
    const std::string listing = "<uilist><ui><uiID>1</uiID><name>n</name>" + Repeat(protocol, kOver) + "</ui></uilist>";
    LogCapture log;
    RUIServerApplicationList list(listing.c_str(), kBaseURL);
    ASSERT_EQ(1u, zoArray_GetCount(list.mApplications));
    const RUIServerApplication* app = App(list, 0);
    ASSERT_EQ((uint32_t)kRUIServerListing_MaxProtocols, zoArray_GetCount(app->mProtocols));
    // A late entry is examined because the bounds count per parent. If URIs or profiles were
    // counted over the whole listing, the first protocols would use up the allowance and entry 63
    // would be empty.
    const RUIServerApplicationProtocolInfo* p = Protocol(app, 63);
    EXPECT_EQ((uint32_t)kRUIServerListing_MaxURIs, zoArray_GetCount(p->mURIs));
    ASSERT_EQ((uint32_t)kRUIServerListing_MaxProfileLists, zoArray_GetCount(p->mProfiles));
    EXPECT_EQ((uint32_t)kRUIServerListing_MaxAVProfiles, zoArray_GetCount(Profile(p, 63)->mAVProfiles));
    // Several levels were cut, many of them repeatedly, and the warning still appears once.
    EXPECT_EQ(1u, log.Count("UI listing holds more than its bounds allow"));
}

TEST(RUIServerApplicationListTest, ListingsWithinTheBoundsLogNothing)
{
    LogCapture log;
    // Exactly the maximum is allowed, so the bound is inclusive. All these entries share the uiID
    // "1" and all are kept: duplicates are neither merged nor dropped.
    const std::string listing = "<uilist>" + Repeat(UI(1), kRUIServerListing_MaxApplications) + "</uilist>";
    RUIServerApplicationList list(listing.c_str(), kBaseURL);
    EXPECT_EQ((uint32_t)kRUIServerListing_MaxApplications, zoArray_GetCount(list.mApplications));
    EXPECT_EQ(0u, log.Count("UI listing holds more than its bounds allow"));
}

TEST(RUIServerApplicationListTest, DeepNestingAndLongTextsStayHarmless)
{
    // Nesting beyond the parser's depth: refused as a whole.
    const std::string deep = "<uilist>" + Repeat("<ui>", 10000) + Repeat("</ui>", 10000) + "</uilist>";
    RUIServerApplicationList deepList(deep.c_str(), kBaseURL);
    EXPECT_EQ(0u, zoArray_GetCount(deepList.mApplications));

    // Nesting within it: the inner ui elements are not children of uilist.
    const std::string nested = "<uilist>" + Repeat("<ui><uiID>1</uiID><name>n</name>", 200) +
                               Repeat("</ui>", 200) + "</uilist>";
    RUIServerApplicationList nestedList(nested.c_str(), kBaseURL);
    EXPECT_EQ(0u, zoArray_GetCount(nestedList.mApplications));

    // 1 << 20 is 1048576 characters. Neither the name nor the URI below may be shortened, as the
    // later checks on length and content require.
    const std::string longName(1 << 20, 'x');
    const std::string longURI = "http://h/" + std::string(1 << 20, 'a');
    // The control characters 1, 0x7F and 13 are written as character references, so they appear
    // only after decoding. The check on a URI therefore has to look at the decoded text, and all
    // three are dropped, which leaves the long URI alone.
    const std::string controlURIs = "<uri>http://h/&#1;</uri><uri>http://h/a&#x7F;b</uri><uri>http://h/&#13;x</uri>";
    const std::string listing = "<uilist><ui><uiID>1</uiID><name>" + longName + "</name><protocol shortName=\"P\"><uri>" +
                                longURI + "</uri>" + controlURIs + "</protocol></ui></uilist>";
    RUIServerApplicationList list(listing.c_str(), kBaseURL);
    ASSERT_EQ(1u, zoArray_GetCount(list.mApplications));
    EXPECT_EQ(longName.size(), App(list, 0)->mName.length());
    const RUIServerApplicationProtocolInfo* p = Protocol(App(list, 0), 0);
    ASSERT_EQ(1u, zoArray_GetCount(p->mURIs));
    EXPECT_EQ(longURI, URIText(p, 0));
}

} // namespace
