/*
 * Checks how a pushed link finds its parser and how host names in links and records turn into
 * dotted addresses. In the module tests ParseURI returns a command, and PushHost::WaitFor takes
 * its unique ID and hands back the outcome. TestParser stands in for a real site and writes its
 * calls to a journal shared by the parsers of a test, so that the order of calls can be compared
 * as text. The resolver tests replace the socket layer's name lookup with FakeNames, which counts
 * its calls and needs no network.
 */
#include "UPnP/ControlPoint/InternetPush/InternetPushModule.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UPnP/ControlPoint/InternetPush/CmdInternetPushInfo.h"
#include "UPnP/ControlPoint/InternetPush/InternetPushParserGeneric.h"
#include "UPnP/ControlPoint/Stack/OndexCommandIDs.h"
#include "UPnP/Utilities/CDSResourceInfo.h"
#include "platform/zoOS/zoSocket.h"
#include "support/InternetPushTestSupport.h"

namespace {

// Accepts links whose host contains its word; completes at once with its
// code, storing records on success.
class TestParser : public InternetPushParserGeneric {
public:
    // aJournal is borrowed, not owned, and has to outlive the parser.
    TestParser(UPnPStack* aStack, const char* aWord, int aCode, std::vector<std::string>* aJournal)
        : InternetPushParserGeneric(aStack, "InternetPush.ini"), mWord(aWord), mCode(aCode), mJournal(aJournal)
    {
    }
    // Writes to the journal before deciding, so a parser that refuses a link still leaves its
    // "asked" entry. A link without a host is refused before strstr would read the null.
    bool CanParse(zoURI* aURI) const override
    {
        const char* host = zoURI_GetHostName(aURI);
        mJournal->push_back(mWord + " asked");
        return host != nullptr && strstr(host, mWord.c_str()) != nullptr;
    }
    // Ends the command inside the call, without any retrieval. The two local records remain this
    // method's to free after SetInfos.
    void Parse(zoURI* aURI, UPnPCommand* aPushCommand) override
    {
        mJournal->push_back(mWord + " parses " + zoURI_GetStr(aURI));
        if (mCode == kInternetPush_Success) {
            zoPackedData_t* entry = CreateEntryInfo("id", "title", "creator", "object.item.videoItem");
            zoPackedData_t* resources = CreateResourceInfo(1);
            AddResource(resources, "http://media.test/a.mp4", "640x360", "video/mp4:*", 0, 0, 0, 0);
            SetInfos(aPushCommand, entry, resources);
            zoPackedData_Free(entry);
            zoPackedData_Free(resources);
        }
        // Ends the command for every code, success included, so the records have to be set before
        // it.
        CommandFailed(aPushCommand, mCode);
    }
    const char* GetParserName() const override { return "Test"; }
    bool HandleCommand(UPnPCommand*, const zoCString&, int&) override { return true; }

    std::string mWord;
    int mCode;
    std::vector<std::string>* mJournal;
};

class InternetPushModuleTest : public ::testing::Test {
protected:
    // The module joins the stack before the host starts. Parsers are added later, by the tests
    // themselves.
    InternetPushModuleTest()
    {
        mModule = new UPnPInternetPushModule(&mHost.Stack(), "InternetPush.ini");
        mHost.Start();
    }
    PushHost mHost;
    UPnPInternetPushModule* mModule;
    std::vector<std::string> mJournal;
};

TEST_F(InternetPushModuleTest, NoParserCompletesWithNoAvailableParser)
{
    CmdInternetPushInfo* command = mModule->ParseURI("http://www.example.com/watch?v=1");
    // The ID is copied out first: the command is deleted once its completion has been handled,
    // whereas the number stays valid for the wait.
    unsigned long id = command->mUniqueID;
    PushResult r = mHost.WaitFor(id);
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(kInternetPush_NoParser, r.error);
    EXPECT_FALSE(r.hasEntry);
}

// The choice rests on CanParse alone. The first parser accepts and then fails with a status error,
// yet the second, which would succeed, does not even get an "asked" entry.
TEST_F(InternetPushModuleTest, FirstAcceptingParserWinsAndTheSecondIsNotAsked)
{
    mModule->AddParser(new TestParser(&mHost.Stack(), "example", kInternetPush_StatusError, &mJournal));
    mModule->AddParser(new TestParser(&mHost.Stack(), "example", kInternetPush_Success, &mJournal));
    PushResult r = mHost.WaitFor(mModule->ParseURI("http://www.example.com/a")->mUniqueID);
    EXPECT_EQ(kInternetPush_StatusError, r.error);
    EXPECT_EQ((std::vector<std::string>{"example asked", "example parses http://www.example.com/a"}), mJournal);
}

TEST_F(InternetPushModuleTest, LinkWithoutSchemeIsRetriedWithHttp)
{
    mModule->AddParser(new TestParser(&mHost.Stack(), "other", kInternetPush_Success, &mJournal));
    mModule->AddParser(new TestParser(&mHost.Stack(), "example", kInternetPush_MediaNotFound, &mJournal));
    PushResult r = mHost.WaitFor(mModule->ParseURI("www.example.com/watch?v=1")->mUniqueID);
    EXPECT_EQ(kInternetPush_MediaNotFound, r.error);
    EXPECT_EQ("http://www.example.com/watch?v=1", r.uri);
    EXPECT_EQ((std::vector<std::string>{"other asked", "example asked",
                                        "example parses http://www.example.com/watch?v=1"}),
              mJournal);
}

TEST_F(InternetPushModuleTest, ResultTextsAndCommandName)
{
    const char* texts[] = {"Success", "No Available Parser Found", "Status Error", "Invalid Format",
                           "Retrieve URL Error", "Error Need Authentication", "Error During Authentication",
                           "Bad URI", "Private Media", "Media Not Found", "Media Protected"};
    // The codes run from 0 to 10. One step beyond either end, 11 and -1, gives an empty text and
    // not null, so callers can print the result directly.
    for (int i = 0; i <= 10; i++)
        EXPECT_STREQ(texts[i], UPnPInternetPush_GetErrorStr(i)) << i;
    EXPECT_STREQ("", UPnPInternetPush_GetErrorStr(11));
    EXPECT_STREQ("", UPnPInternetPush_GetErrorStr(-1));

    // No parser is registered, but the command stays usable until the host is pumped. That is why
    // the wait comes last in this test.
    CmdInternetPushInfo* command = mModule->ParseURI("http://nobody.test/");
    EXPECT_STREQ("InternetPushInfo", mModule->GetCommandName(command));
    EXPECT_STREQ("InternetPushInfo", mHost.Stack().GetCommandName(command));
    // The ID is altered on a copy, so the pending command keeps its own and can still complete.
    std::unique_ptr<CmdInternetPushInfo> copy(new CmdInternetPushInfo(command));
    // These IDs differ from one another in the first digit or the last. Null for all of them shows
    // that a partly matching ID gets no name.
    for (unsigned long other : {0x0000D000ul, 0x1000D000ul, 0x3000D000ul, 0x2000D001ul}) {
        copy->mCommandID = (uint32_t)other;
        EXPECT_EQ(nullptr, mModule->GetCommandName(copy.get())) << std::hex << other;
    }
    EXPECT_FALSE(mModule->Perform(&mHost.Stack(), command));
    mHost.WaitFor(command->mUniqueID);
}

// A copy of a completed successful command duplicates both records and
// starts afresh; it is the host's to delete.
TEST_F(InternetPushModuleTest, CopyOfASuccessfulCommand)
{
    mModule->AddParser(new TestParser(&mHost.Stack(), "example", kInternetPush_Success, &mJournal));
    std::unique_ptr<CmdInternetPushInfo> copy;
    std::unique_ptr<CmdInternetPushInfo> emptyCopy;
    // The copies are made inside the hook, while the completed command still exists. A command
    // with an entry record goes to copy, one without to emptyCopy.
    mHost.mOnPush = [&](CmdInternetPushInfo* aPush) {
        if (aPush->GetEntryInfo() != nullptr) {
            // Given values before the copy is made, so that the empty page and the step of 0
            // checked below prove a fresh start and not just defaults carried over.
            aPush->mAuthenticationPageURI = "http://auth.test/";
            aPush->mStep = 3;
            copy.reset(new CmdInternetPushInfo(aPush));
        } else {
            emptyCopy.reset(new CmdInternetPushInfo(aPush));
        }
    };
    PushResult r = mHost.WaitFor(mModule->ParseURI("http://www.example.com/a")->mUniqueID);
    ASSERT_EQ(kInternetPush_Success, r.error);
    ASSERT_TRUE(copy);
    EXPECT_EQ("http://www.example.com/a", std::string(copy->mURI.c_str()));
    EXPECT_EQ(0, copy->mStep);
    EXPECT_TRUE(copy->mAuthenticationPageURI.IsEmpty());
    EXPECT_TRUE(copy->mSourceText.IsEmpty());
    ASSERT_NE(nullptr, copy->GetEntryInfo());
    ASSERT_NE(nullptr, copy->GetResourceInfo());
    EXPECT_EQ("title", std::string(copy->GetEntryInfo()->GetInfoAsCString(0).c_str()));
    EXPECT_EQ(1ul, copy->GetResourceInfo()->GetResourceCount());
    EXPECT_EQ("http://media.test/a.mp4", std::string(copy->GetResourceInfo()->GetInfoAsCString(0, 0).c_str()));
    // Never handed to the stack: nothing completes it.
    mHost.PumpFor(50);
    EXPECT_FALSE(copy->mfCompleted);

    // The host does not contain "example", so the parser refuses it and the command completes
    // without records. This takes the hook's other branch.
    r = mHost.WaitFor(mModule->ParseURI("http://nobody.test/")->mUniqueID);
    ASSERT_TRUE(emptyCopy);
    EXPECT_EQ(nullptr, emptyCopy->GetEntryInfo());
    EXPECT_EQ(nullptr, emptyCopy->GetResourceInfo());
}

// Knows two names and fails for the rest with -1. Success is 0 with the address filled in.
struct FakeNames {
    int lookUps = 0;
    static int Resolve(const char* aName, uint32_t* anAddress, void* aUser)
    {
        FakeNames* self = static_cast<FakeNames*>(aUser);
        // Counted before the name is compared, so failed lookups count too.
        self->lookUps++;
        if (strcmp(aName, "localhost") == 0) {
            // Copied byte by byte in written order, which is network order on any machine;
            // assigning an integer would depend on its byte order.
            const uint8_t bytes[4] = {127, 0, 0, 1};
            memcpy(anAddress, bytes, 4);
            return 0;
        }
        if (strcmp(aName, "media.test") == 0) {
            const uint8_t bytes[4] = {10, 1, 2, 3};
            memcpy(anAddress, bytes, 4);
            return 0;
        }
        return -1;
    }
};

class ResolveDomainNameTest : public ::testing::Test {
protected:
    void SetUp() override { zoSocket_SetResolver(FakeNames::Resolve, &mNames); }
    // The resolver is global to the process and holds a pointer to mNames, so it has to be removed
    // before the fixture goes away.
    void TearDown() override { zoSocket_SetResolver(nullptr, nullptr); }
    FakeNames mNames;
};

TEST_F(ResolveDomainNameTest, HostNamesBecomeDottedAddresses)
{
    // Only the host part is replaced; port, path and query stay. An empty result means failure,
    // and the lookup count tells the failures apart: "unknown.test" is well formed, so it is
    // looked up once and not found. A bad character, a leading hyphen or a name of 254 characters,
    // one above the DNS limit of 253, is refused with no lookup at all. A host that is already
    // dotted also needs none.
    struct Case {
        std::string uri;
        std::string expected;
        int lookUps;
    } cases[] = {
        {"http://localhost:8080/a/b?c=1", "http://127.0.0.1:8080/a/b?c=1", 1},
        {"http://127.0.0.1/x", "http://127.0.0.1/x", 0},
        {"file:///etc/hosts", "", 0},
        {"no host at all", "", 0},
        {"http://unknown.test/", "", 1},
        {"http://bad_name!/", "", 0},
        {"http://" + std::string(254, 'a') + "/", "", 0},
        {"http://-lead.test/", "", 0},
    };
    for (const Case& c : cases) {
        // The counter is shared by all cases, so it starts again at 0 for each.
        mNames.lookUps = 0;
        EXPECT_EQ(c.expected, std::string(UPnPInternetPushModule::ResolveDomainName(c.uri.c_str()).c_str()))
            << c.uri;
        EXPECT_EQ(c.lookUps, mNames.lookUps) << c.uri;
    }
}

TEST_F(ResolveDomainNameTest, RecordsAreResolvedInPlace)
{
    PushHost host;
    zoPackedData_t* entryData = InternetPushParserGeneric::CreateEntryInfo("0", "t", "", "object.item.imageItem");
    CDSEntryInfo entry(entryData);
    // Without resource records there is nothing to resolve: the result is false and the entry
    // keeps its title.
    EXPECT_FALSE(UPnPInternetPushModule::ResolveDomainName(&entry, nullptr));
    EXPECT_EQ("t", std::string(entry.GetInfoAsCString(0).c_str()));

    zoPackedData_t* failing = InternetPushParserGeneric::CreateResourceInfo(2);
    InternetPushParserGeneric::AddResource(failing, "http://unknown.test/a", "", "image/jpeg:*", 0, 0, 0, 0);
    InternetPushParserGeneric::AddResource(failing, "http://other.test/b", "", "image/jpeg:*", 0, 0, 0, 0);
    CDSResourceInfo failingInfo(failing, nullptr);
    // No address could be resolved, so the result is false and the URIs stay as they were.
    EXPECT_FALSE(UPnPInternetPushModule::ResolveDomainName(&entry, &failingInfo));
    EXPECT_EQ("http://unknown.test/a", std::string(failingInfo.GetInfoAsCString(0, 0).c_str()));

    zoPackedData_t* data = InternetPushParserGeneric::CreateResourceInfo(2);
    InternetPushParserGeneric::AddResource(data, "http://media.test:81/v.mp4?x=1", "", "video/mp4:*", 0, 0, 0, 0);
    InternetPushParserGeneric::AddResource(data, "http://unknown.test/b", "", "image/jpeg:*", 0, 0, 0, 0);
    CDSResourceInfo resources(data, nullptr);
    EXPECT_TRUE(UPnPInternetPushModule::ResolveDomainName(&entry, &resources));
    EXPECT_EQ("http://10.1.2.3:81/v.mp4?x=1", std::string(resources.GetInfoAsCString(0, 0).c_str()));
    EXPECT_EQ("http://unknown.test/b", std::string(resources.GetInfoAsCString(1, 0).c_str()));
    // The entry may be null. The first resource is already dotted by now, which counts as
    // resolved.
    EXPECT_TRUE(UPnPInternetPushModule::ResolveDomainName(nullptr, &resources));
}

} // namespace
