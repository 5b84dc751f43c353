#include "platform/UPnPUtil/UPnPGroup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"
#include "support/LogCapture.h"

namespace {

struct InfoDeleter {
    void operator()(UPnPGroupInfo* anInfo) const { UPnPGroupInfo_Delete(anInfo); }
};
struct CapabilitiesDeleter {
    void operator()(UPnPGroupCapabilities* aRecord) const { UPnPGroupCapabilities_Delete(aRecord); }
};
typedef std::unique_ptr<UPnPGroupInfo, InfoDeleter> Info;
typedef std::unique_ptr<UPnPGroupCapabilities, CapabilitiesDeleter> Capabilities;

std::string ReadFixture(const char* aName)
{
    std::ifstream in(std::string(ONDEX_TESTS_DIR) + "/fixtures/group/" + aName, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string XML(const UPnPGroupInfo* anInfo)
{
    char* text = UPnPGroupInfo_GetXML(anInfo);
    std::string xml = text != nullptr ? text : "(null)";
    zoFree(text);
    return xml;
}

// "(null)" for an absent text.
std::string Text(const char* aText)
{
    return aText != nullptr ? aText : "(null)";
}

size_t Warnings(const LogCapture& aLog)
{
    size_t count = 0;
    for (const LogCapture::Record& r : aLog.Records())
        count += r.level == kzoLog_Warning && r.text.find("Group") != std::string::npos ? 1 : 0;
    return count;
}

TEST(UPnPGroup, FixturesOfBothDocuments)
{
    std::string capabilitiesText = ReadFixture("capabilities.xml");
    ASSERT_FALSE(capabilitiesText.empty());
    Capabilities capabilities(UPnPGroupCapabilities_New(capabilitiesText.c_str()));
    ASSERT_EQ(2u, capabilities->mCount);
    const UPnPGroupCapability* active = UPnPGroupCapabilities_GetActive(capabilities.get());
    ASSERT_NE(nullptr, active);
    EXPECT_STREQ("party", active->mName);
    EXPECT_STREQ("6d656469-6172-656e-6465-720000000b01", active->mUDN);
    const UPnPGroupCapability* stereo = UPnPGroupCapabilities_GetGroup(capabilities.get(), "stereo");
    ASSERT_NE(nullptr, stereo);
    EXPECT_STREQ("stereo-left", stereo->mUDN);
    EXPECT_EQ(0, stereo->mfActive);
    EXPECT_EQ(nullptr, UPnPGroupCapabilities_GetGroup(capabilities.get(), "Party"));
    EXPECT_EQ(1, UPnPGroupCapabilities_Has(capabilities.get(), "stereo"));
    EXPECT_EQ(0, UPnPGroupCapabilities_Has(capabilities.get(), "other"));
    EXPECT_EQ(0, UPnPGroupCapabilities_Has(nullptr, "party"));
    EXPECT_EQ(nullptr, UPnPGroupCapabilities_GetGroup(capabilities.get(), nullptr));

    std::string infoText = ReadFixture("groupinfo.xml");
    ASSERT_FALSE(infoText.empty());
    Info info(UPnPGroupInfo_New(nullptr, infoText.c_str()));
    EXPECT_STREQ("party", info->mCapability);   // from the document when none is given
    EXPECT_STREQ("8c1a4e52-1f2b-4c3d-9e4f-5a6b7c8d9e0f", info->mGroupUDN);
    EXPECT_STREQ("Kitchen & Hall", info->mFriendlyName);
    EXPECT_STREQ("Kitchen", info->mMasterName);
    EXPECT_STREQ("6d656469-6172-656e-6465-720000000b01", info->mMasterUDN);
    ASSERT_EQ(2u, UPnPGroupInfo_GetSlaveCount(info.get()));
    EXPECT_STREQ("Porch", UPnPGroupInfo_GetSlaveAt(info.get(), 1)->mName);
    EXPECT_EQ(nullptr, UPnPGroupInfo_GetSlaveAt(info.get(), 2));
    Info asked(UPnPGroupInfo_New("stereo", infoText.c_str()));
    EXPECT_STREQ("stereo", asked->mCapability);
    EXPECT_STREQ("Kitchen & Hall", asked->mFriendlyName);
}

TEST(UPnPGroup, CapabilitiesDocument)
{
    const char* text =
        "<GroupCapabilities>"
        "<Capability name=\"idle\" active=\"0\"><UDN>uuid:x</UDN></Capability>"
        "<Unknown><Capability name=\"hidden\" active=\"1\"/></Unknown>"
        "<Capability name=\"party\" active=\"true\" extra=\"y\"><Note>n</Note><UDN> uuid:a </UDN>"
        "<UDN>uuid:b</UDN></Capability>"
        "<Capability name=\"later\" active=\"1\"/>"
        "</GroupCapabilities>";
    Capabilities record(UPnPGroupCapabilities_New(text));
    ASSERT_EQ(3u, record->mCount);
    EXPECT_STREQ("idle", record->mCapabilities[0].mName);
    EXPECT_EQ(0, record->mCapabilities[0].mfActive);
    const UPnPGroupCapability* active = UPnPGroupCapabilities_GetActive(record.get());
    ASSERT_NE(nullptr, active);
    EXPECT_STREQ("party", active->mName);
    EXPECT_STREQ("uuid:a", active->mUDN);   // the first UDN, trimmed
    EXPECT_STREQ("", record->mCapabilities[2].mUDN);
    EXPECT_EQ(&record->mCapabilities[2], UPnPGroupCapabilities_GetGroup(record.get(), "later"));
}

TEST(UPnPGroup, NullEmptyAndUnusableTextsGiveEmptyRecords)
{
    const char* texts[] = {nullptr, "", "not xml", "<GroupCapabilities><Capability name=\"a\"",
                           "<Other><Capability name=\"a\" active=\"1\"/></Other>", "<GroupInfo><Slave"};
    for (const char* text : texts) {
        SCOPED_TRACE(Text(text));
        Capabilities record(UPnPGroupCapabilities_New(text));
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(0u, record->mCount);
        EXPECT_EQ(nullptr, UPnPGroupCapabilities_GetActive(record.get()));
        Info info(UPnPGroupInfo_New(nullptr, text));
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(nullptr, info->mCapability);
        EXPECT_EQ(nullptr, info->mGroupUDN);
        EXPECT_EQ(nullptr, info->mFriendlyName);
        EXPECT_EQ(nullptr, info->mMasterUDN);
        EXPECT_EQ(0u, info->mSlaveCount);
        EXPECT_EQ("<GroupInfo></GroupInfo>", XML(info.get()));
        Info kept(UPnPGroupInfo_New("party", text));
        EXPECT_STREQ("party", kept->mCapability);
    }
    // Empty elements and attributes read as absent.
    Info empty(UPnPGroupInfo_New("", "<GroupInfo capability=\"\"><GroupUDN></GroupUDN><FriendlyName/>"
                                     "<Master udn=\"\" name=\"\"/><Slave/></GroupInfo>"));
    EXPECT_EQ(nullptr, empty->mCapability);
    EXPECT_EQ(nullptr, empty->mGroupUDN);
    EXPECT_EQ(nullptr, empty->mFriendlyName);
    EXPECT_EQ(nullptr, empty->mMasterUDN);
    EXPECT_EQ(nullptr, empty->mMasterName);
    ASSERT_EQ(1u, empty->mSlaveCount);
    EXPECT_EQ(nullptr, empty->mSlaves[0].mUDN);
    EXPECT_EQ("<GroupInfo><Slave/></GroupInfo>", XML(empty.get()));

    EXPECT_EQ(nullptr, UPnPGroupCapabilities_GetActive(nullptr));
    EXPECT_EQ(nullptr, UPnPGroupInfo_GetXML(nullptr));
    EXPECT_EQ(nullptr, UPnPGroupInfo_Duplicate(nullptr));
    EXPECT_EQ(0u, UPnPGroupInfo_GetSlaveCount(nullptr));
    EXPECT_EQ(nullptr, UPnPGroupInfo_GetSlaveAt(nullptr, 0));
    EXPECT_EQ(0, UPnPGroupInfo_AddSlave(nullptr, "u", "n"));
    EXPECT_EQ(0, UPnPGroupInfo_RemoveSlave(nullptr, "u"));
    UPnPGroupCapabilities_Delete(nullptr);
    UPnPGroupInfo_Delete(nullptr);
}

TEST(UPnPGroup, DocumentsAboveTheBoundsGiveEmptyRecordsAndAWarning)
{
    auto capabilities = [](int aCount) {
        std::string text = "<GroupCapabilities>";
        for (int i = 0; i < aCount; ++i)
            text += "<Capability name=\"c" + std::to_string(i) + "\" active=\"1\"><UDN>u</UDN></Capability>";
        return text + "</GroupCapabilities>";
    };
    auto slaves = [](int aCount) {
        std::string text = "<GroupInfo><GroupUDN>g</GroupUDN>";
        for (int i = 0; i < aCount; ++i)
            text += "<Slave udn=\"s" + std::to_string(i) + "\" name=\"n\"/>";
        return text + "</GroupInfo>";
    };
    std::string huge = "<GroupInfo><GroupUDN>g</GroupUDN>" + std::string(kUPnPGroup_MaxDocumentBytes, ' ') +
                       "</GroupInfo>";
    {
        LogCapture log;
        Capabilities atBound(UPnPGroupCapabilities_New(capabilities(kUPnPGroup_MaxCapabilities).c_str()));
        EXPECT_EQ((uint32_t)kUPnPGroup_MaxCapabilities, atBound->mCount);
        Info slavesAtBound(UPnPGroupInfo_New("c", slaves(kUPnPGroup_MaxSlaves).c_str()));
        EXPECT_EQ((uint32_t)kUPnPGroup_MaxSlaves, slavesAtBound->mSlaveCount);
        EXPECT_EQ(0u, Warnings(log));
    }
    LogCapture log;
    Capabilities above(UPnPGroupCapabilities_New(capabilities(kUPnPGroup_MaxCapabilities + 1).c_str()));
    EXPECT_EQ(0u, above->mCount);
    EXPECT_EQ(1u, Warnings(log));
    Info tooManySlaves(UPnPGroupInfo_New("c", slaves(kUPnPGroup_MaxSlaves + 1).c_str()));
    EXPECT_EQ(0u, tooManySlaves->mSlaveCount);
    EXPECT_EQ(nullptr, tooManySlaves->mGroupUDN);
    EXPECT_EQ(2u, Warnings(log));
    Info tooLong(UPnPGroupInfo_New("c", huge.c_str()));
    EXPECT_EQ(nullptr, tooLong->mGroupUDN);
    EXPECT_EQ(3u, Warnings(log));

    // A record never grows past what a document may hold.
    Info record(UPnPGroupInfo_NewEx("c"));
    for (int i = 0; i < kUPnPGroup_MaxSlaves; ++i)
        ASSERT_EQ(1, UPnPGroupInfo_AddSlave(record.get(), "s", "n"));
    EXPECT_EQ(0, UPnPGroupInfo_AddSlave(record.get(), "s", "n"));
}

TEST(UPnPGroup, NewExDuplicateAndRoundTrip)
{
    Info fresh(UPnPGroupInfo_NewEx("party"));
    EXPECT_STREQ("party", fresh->mCapability);
    ASSERT_NE(nullptr, fresh->mGroupUDN);
    EXPECT_EQ(36u, strlen(fresh->mGroupUDN));
    EXPECT_EQ(nullptr, fresh->mFriendlyName);
    EXPECT_EQ(nullptr, fresh->mMasterUDN);
    EXPECT_EQ(nullptr, fresh->mMasterName);
    EXPECT_EQ(0u, fresh->mSlaveCount);
    Info other(UPnPGroupInfo_NewEx("party"));
    EXPECT_STRNE(fresh->mGroupUDN, other->mGroupUDN);

    // The builder's edits: fields owned by the record.
    fresh->mFriendlyName = zoStrdup("Living room");
    fresh->mMasterUDN = zoStrdup("m");
    fresh->mMasterName = zoStrdup("Master");
    ASSERT_EQ(1, UPnPGroupInfo_AddSlave(fresh.get(), "s1", "One"));
    ASSERT_EQ(1, UPnPGroupInfo_AddSlave(fresh.get(), "s2", nullptr));
    std::string xml = XML(fresh.get());
    EXPECT_EQ("<GroupInfo capability=\"party\"><GroupUDN>" + std::string(fresh->mGroupUDN) +
                  "</GroupUDN><FriendlyName>Living room</FriendlyName><Master udn=\"m\" name=\"Master\"/>"
                  "<Slave udn=\"s1\" name=\"One\"/><Slave udn=\"s2\"/></GroupInfo>",
              xml);
    Info again(UPnPGroupInfo_New("party", xml.c_str()));
    EXPECT_EQ(xml, XML(again.get()));
    EXPECT_EQ(1, UPnPGroupInfo_SameAs(fresh.get(), again.get()));

    Info copy(UPnPGroupInfo_Duplicate(fresh.get()));
    EXPECT_EQ(xml, XML(copy.get()));
    EXPECT_NE(copy->mSlaves, fresh->mSlaves);
    EXPECT_NE(copy->mGroupUDN, fresh->mGroupUDN);
    EXPECT_EQ(1, UPnPGroupInfo_RemoveSlave(copy.get(), "s1"));
    EXPECT_EQ(0, UPnPGroupInfo_RemoveSlave(copy.get(), "s1"));
    EXPECT_EQ(1u, copy->mSlaveCount);
    EXPECT_STREQ("s2", UPnPGroupInfo_GetSlaveAt(copy.get(), 0)->mUDN);
    EXPECT_EQ(2u, fresh->mSlaveCount);
    EXPECT_EQ(1, UPnPGroupInfo_RemoveSlave(copy.get(), "s2"));
    EXPECT_EQ(0u, UPnPGroupInfo_GetSlaveCount(copy.get()));
}

TEST(UPnPGroup, NamesWithMarkupCharactersStayTexts)
{
    const char* hostile = "A<b>&\"c'</GroupInfo><Slave udn=\"x\"/>";
    Info record(UPnPGroupInfo_NewEx("c<&\""));
    record->mFriendlyName = zoStrdup(hostile);
    record->mMasterName = zoStrdup(hostile);
    record->mMasterUDN = zoStrdup("m\"&");
    UPnPGroupInfo_AddSlave(record.get(), "s<1>", hostile);
    std::string xml = XML(record.get());
    EXPECT_EQ(std::string::npos, xml.find("<b>")) << xml;
    EXPECT_EQ(std::string::npos, xml.find("<Slave udn=\"x\"")) << xml;
    Info again(UPnPGroupInfo_New(nullptr, xml.c_str()));
    EXPECT_STREQ("c<&\"", again->mCapability);
    EXPECT_STREQ(hostile, again->mFriendlyName);
    EXPECT_STREQ(hostile, again->mMasterName);
    EXPECT_STREQ("m\"&", again->mMasterUDN);
    ASSERT_EQ(1u, again->mSlaveCount);
    EXPECT_STREQ("s<1>", again->mSlaves[0].mUDN);
    EXPECT_STREQ(hostile, again->mSlaves[0].mName);

    // Control characters read as blanks, and a text reads back as written.
    Info controls(UPnPGroupInfo_New("c", "<GroupInfo><GroupUDN> g\x01\tu\x01 </GroupUDN></GroupInfo>"));
    EXPECT_STREQ("g  u", controls->mGroupUDN);
    Info reread(UPnPGroupInfo_New("c", XML(controls.get()).c_str()));
    EXPECT_STREQ("g  u", reread->mGroupUDN);
}

TEST(UPnPGroup, SameAsTable)
{
    const char* base = "<GroupInfo capability=\"p\"><GroupUDN>g</GroupUDN><FriendlyName>F</FriendlyName>"
                       "<Master udn=\"m\" name=\"M\"/><Slave udn=\"a\" name=\"A\"/><Slave udn=\"b\"/></GroupInfo>";
    struct Case {
        const char* mName;
        const char* mCapability;
        const char* mOther;
        int mSame;
    } cases[] = {
        {"itself", "p", base, 1},
        {"names and friendly name differ", "p",
         "<GroupInfo><GroupUDN>g</GroupUDN><FriendlyName>X</FriendlyName><Master udn=\"m\" name=\"Z\"/>"
         "<Slave udn=\"a\" name=\"Q\"/><Slave udn=\"b\" name=\"R\"/></GroupInfo>",
         1},
        {"slaves in another order", "p",
         "<GroupInfo><GroupUDN>g</GroupUDN><Master udn=\"m\"/><Slave udn=\"b\"/><Slave udn=\"a\"/></GroupInfo>", 1},
        {"other capability", "q", base, 0},
        {"other group UDN", "p",
         "<GroupInfo><GroupUDN>h</GroupUDN><Master udn=\"m\"/><Slave udn=\"a\"/><Slave udn=\"b\"/></GroupInfo>", 0},
        {"other master", "p",
         "<GroupInfo><GroupUDN>g</GroupUDN><Master udn=\"n\"/><Slave udn=\"a\"/><Slave udn=\"b\"/></GroupInfo>", 0},
        {"no master", "p", "<GroupInfo><GroupUDN>g</GroupUDN><Slave udn=\"a\"/><Slave udn=\"b\"/></GroupInfo>", 0},
        {"a slave less", "p", "<GroupInfo><GroupUDN>g</GroupUDN><Master udn=\"m\"/><Slave udn=\"a\"/></GroupInfo>",
         0},
        {"a slave more", "p",
         "<GroupInfo><GroupUDN>g</GroupUDN><Master udn=\"m\"/><Slave udn=\"a\"/><Slave udn=\"b\"/>"
         "<Slave udn=\"c\"/></GroupInfo>",
         0},
        {"a slave replaced", "p",
         "<GroupInfo><GroupUDN>g</GroupUDN><Master udn=\"m\"/><Slave udn=\"a\"/><Slave udn=\"c\"/></GroupInfo>", 0},
        {"UDNs differ in case", "p",
         "<GroupInfo><GroupUDN>G</GroupUDN><Master udn=\"m\"/><Slave udn=\"a\"/><Slave udn=\"b\"/></GroupInfo>", 0},
    };
    Info first(UPnPGroupInfo_New("p", base));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Info other(UPnPGroupInfo_New(c.mCapability, c.mOther));
        EXPECT_EQ(c.mSame, UPnPGroupInfo_SameAs(first.get(), other.get()));
        EXPECT_EQ(c.mSame, UPnPGroupInfo_SameAs(other.get(), first.get()));
    }
    // Absent and empty texts compare alike; a null record is never the same.
    Info bare(UPnPGroupInfo_New(nullptr, "<GroupInfo/>"));
    Info blank(UPnPGroupInfo_New("", "<GroupInfo><GroupUDN></GroupUDN></GroupInfo>"));
    EXPECT_EQ(1, UPnPGroupInfo_SameAs(bare.get(), blank.get()));
    EXPECT_EQ(0, UPnPGroupInfo_SameAs(first.get(), nullptr));
    EXPECT_EQ(0, UPnPGroupInfo_SameAs(nullptr, nullptr));
}

} // namespace
