#include "platform/UPnPUtil/UPnPGroup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UPnPGroup, CapabilitiesDocument)
{
    const char* text =
        "<GroupCapabilities>"
        "<Capability name=\"idle\" active=\"0\"><UDN>uuid:x</UDN></Capability>"
        "<Unknown><Capability name=\"hidden\" active=\"1\"/></Unknown>"
        "<Capability name=\"party\" active=\"true\" extra=\"y\"><UDN>uuid:a</UDN><Note>n</Note>"
        "<UDN> uuid:b </UDN></Capability>"
        "<Capability name=\"later\" active=\"1\"/>"
        "</GroupCapabilities>";
    UPnPGroupCapabilities* record = UPnPGroupCapabilities_New(text);
    ASSERT_NE(nullptr, record);
    ASSERT_EQ(3u, record->mCount);
    EXPECT_STREQ("idle", record->mCapabilities[0].mName);
    EXPECT_EQ(0, record->mCapabilities[0].mfActive);
    const UPnPGroupCapability* active = UPnPGroupCapabilities_GetActive(record);
    ASSERT_NE(nullptr, active);
    EXPECT_STREQ("party", active->mName);
    ASSERT_EQ(2u, active->mUDNCount);
    EXPECT_STREQ("uuid:a", active->mUDNs[0]);
    EXPECT_STREQ("uuid:b", active->mUDNs[1]);
    EXPECT_EQ(0u, record->mCapabilities[2].mUDNCount);
    UPnPGroupCapabilities_Delete(record);
}

TEST(UPnPGroup, UnusableTextsGiveEmptyRecords)
{
    std::string huge = "<GroupCapabilities>" + std::string(kUPnPGroup_MaxDocumentBytes, ' ') +
                       "<Capability name=\"a\" active=\"1\"/></GroupCapabilities>";
    const char* texts[] = {nullptr, "", "not xml", "<GroupCapabilities><Capability name=\"a\"",
                           "<Other><Capability name=\"a\" active=\"1\"/></Other>", huge.c_str()};
    for (const char* text : texts) {
        UPnPGroupCapabilities* record = UPnPGroupCapabilities_New(text);
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(0u, record->mCount);
        EXPECT_EQ(nullptr, UPnPGroupCapabilities_GetActive(record));
        UPnPGroupCapabilities_Delete(record);
        UPnPGroupInfo* info = UPnPGroupInfo_New(nullptr, text);
        ASSERT_NE(nullptr, info);
        EXPECT_STREQ("", info->mCapability);
        EXPECT_STREQ("", info->mGroupUDN);
        EXPECT_EQ(0, info->mfHasMaster);
        EXPECT_EQ(0u, info->mSlaveCount);
        UPnPGroupInfo_Delete(info);
    }
    EXPECT_EQ(nullptr, UPnPGroupCapabilities_GetActive(nullptr));
    UPnPGroupCapabilities_Delete(nullptr);
    UPnPGroupInfo_Delete(nullptr);
}

TEST(UPnPGroup, EntryCountsAreBounded)
{
    std::string text = "<GroupCapabilities>";
    for (int i = 0; i < kUPnPGroup_MaxCapabilities + 5; ++i) {
        text += "<Capability name=\"c" + std::to_string(i) + "\">";
        for (int j = 0; j < kUPnPGroup_MaxUDNs + 3; ++j)
            text += "<UDN>u</UDN>";
        text += "</Capability>";
    }
    text += "</GroupCapabilities>";
    UPnPGroupCapabilities* record = UPnPGroupCapabilities_New(text.c_str());
    EXPECT_EQ((uint32_t)kUPnPGroup_MaxCapabilities, record->mCount);
    EXPECT_EQ((uint32_t)kUPnPGroup_MaxUDNs, record->mCapabilities[0].mUDNCount);
    UPnPGroupCapabilities_Delete(record);

    std::string info = "<GroupInfo>";
    for (int i = 0; i < kUPnPGroup_MaxSlaves + 2; ++i)
        info += "<Slave udn=\"s\" name=\"n\"/>";
    info += "</GroupInfo>";
    UPnPGroupInfo* record2 = UPnPGroupInfo_New("c", info.c_str());
    EXPECT_EQ((uint32_t)kUPnPGroup_MaxSlaves, record2->mSlaveCount);
    UPnPGroupInfo_Delete(record2);
}

TEST(UPnPGroup, InfoDocument)
{
    const char* text = "<GroupInfo capability=\"party\"><GroupUDN>uuid:g</GroupUDN>"
                       "<FriendlyName>Party &amp; more</FriendlyName><Extra/>"
                       "<Master udn=\"uuid:a\" name=\"Kitchen\"/><Master udn=\"uuid:z\" name=\"Second\"/>"
                       "<Slave udn=\"uuid:b\" name=\"Hall\"/><Slave udn=\"uuid:c\"/></GroupInfo>";
    UPnPGroupInfo* info = UPnPGroupInfo_New("party", text);
    EXPECT_STREQ("party", info->mCapability);
    EXPECT_STREQ("uuid:g", info->mGroupUDN);
    EXPECT_STREQ("Party & more", info->mFriendlyName);
    EXPECT_EQ(1, info->mfHasMaster);
    EXPECT_STREQ("uuid:a", info->mMaster.mUDN);
    EXPECT_STREQ("Kitchen", info->mMaster.mName);
    ASSERT_EQ(2u, info->mSlaveCount);
    EXPECT_STREQ("Hall", info->mSlaves[0].mName);
    EXPECT_STREQ("uuid:c", info->mSlaves[1].mUDN);
    EXPECT_STREQ("", info->mSlaves[1].mName);
    UPnPGroupInfo_Delete(info);
}

} // namespace
