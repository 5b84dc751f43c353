#include "platform/UPnPUtil/UPnPUtil.h"

#include "platform/zoLog/zoMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(UPnPUtilTest, TruthTexts)
{
    for (const char* t : {"1", "true", "TRUE", "Yes", "on", " true "})
        EXPECT_EQ(1, UPnPUtil_IsStrTrue(t)) << t;
    for (const char* f : {"0", "false", "no", "off", "", "2", "truex", "t"})
        EXPECT_EQ(0, UPnPUtil_IsStrTrue(f)) << f;
    EXPECT_EQ(0, UPnPUtil_IsStrTrue(nullptr));
}

TEST(UPnPUtilTest, UInt16)
{
    struct Case {
        const char* text;
        uint16_t expected;
    } cases[] = {{"0", 0}, {"65535", 65535}, {" 42 ", 42}, {"65536", 7}, {"-1", 7}, {"12a", 7},
                 {"", 7}, {"99999999999", 7}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, UPnPUtil_GetUInt16(c.text, 7)) << c.text;
    EXPECT_EQ(7, UPnPUtil_GetUInt16(nullptr, 7));
}

// "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", lower-case hex, y one of 8, 9, a, b.
bool IsVersion4(const std::string& aText)
{
    if (aText.size() != 36)
        return false;
    for (size_t i = 0; i < aText.size(); ++i) {
        char c = aText[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return aText[14] == '4' && std::string("89ab").find(aText[19]) != std::string::npos;
}

TEST(UPnPUtilTest, RandomVersion4UUIDs)
{
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        char* uuid = UPnPUtil_BuildUUID();
        EXPECT_TRUE(IsVersion4(uuid)) << uuid;
        seen.insert(uuid);
        zoFree(uuid);
    }
    EXPECT_EQ(50u, seen.size());
}

} // namespace

#include "platform/ILib/ILibXML.h"

namespace {

// The start node named aName in a parsed list.
ILibXMLNode* Find(ILibXMLNode* aList, const char* aName)
{
    for (ILibXMLNode* n = aList; n != nullptr; n = n->Next)
        if (n->StartTag && n->NameLength == (int)strlen(aName) && strncmp(n->Name, aName, strlen(aName)) == 0)
            return n;
    return nullptr;
}

TEST(UPnPUtilTest, EventAttributeReaders)
{
    std::string text =
        "<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/AVT/\"><InstanceID val=\"0\">"
        "<TransportState val=\"PLAYING\"/><AVTransportURI val=\"http://h/a?x=1&amp;y=2\"/>"
        "<NumberOfTracks val=\"12\"/><CurrentTrack val=\"x1\"/><CurrentTrackDuration val=\"1:02:03.500\"/>"
        "<CurrentMediaDuration val=\"NOT_IMPLEMENTED\"/><NoVal/></InstanceID></Event>";
    ILibXMLNode* list = ILibParseXML(&text[0], 0, (int)text.size());
    ASSERT_NE(nullptr, list);

    char* state = nullptr;
    EXPECT_EQ(1, UPnPUtil_GetStrAttribute(Find(list, "TransportState"), &state));
    EXPECT_STREQ("PLAYING", state);
    EXPECT_EQ(0, UPnPUtil_GetStrAttribute(Find(list, "TransportState"), &state)); // unchanged
    EXPECT_EQ(1, UPnPUtil_GetStrAttribute(Find(list, "AVTransportURI"), &state));
    EXPECT_STREQ("http://h/a?x=1&y=2", state); // unescaped
    EXPECT_EQ(0, UPnPUtil_GetStrAttribute(Find(list, "NoVal"), &state));
    EXPECT_STREQ("http://h/a?x=1&y=2", state);
    zoFree(state);

    uint32_t number = 0;
    EXPECT_EQ(1, UPnPUtil_GetUInt32Attribute(Find(list, "NumberOfTracks"), &number));
    EXPECT_EQ(12u, number);
    EXPECT_EQ(0, UPnPUtil_GetUInt32Attribute(Find(list, "NumberOfTracks"), &number));
    EXPECT_EQ(0, UPnPUtil_GetUInt32Attribute(Find(list, "CurrentTrack"), &number)); // not a number
    EXPECT_EQ(12u, number);

    int32_t seconds = -1;
    EXPECT_EQ(1, UPnPUtil_GetTimeAttribute(Find(list, "CurrentTrackDuration"), &seconds, -1));
    EXPECT_EQ(3723, seconds);
    EXPECT_EQ(1, UPnPUtil_GetTimeAttribute(Find(list, "CurrentMediaDuration"), &seconds, -1));
    EXPECT_EQ(-1, seconds); // not a time: the default
    EXPECT_EQ(0, UPnPUtil_GetTimeAttribute(Find(list, "CurrentMediaDuration"), &seconds, -1));
    EXPECT_EQ(0, UPnPUtil_GetTimeAttribute(Find(list, "NoVal"), &seconds, -1));
    EXPECT_EQ(0, UPnPUtil_GetTimeAttribute(nullptr, &seconds, -1));
    ILibDestructXMLNodeList(list);
}

TEST(UPnPUtilTest, DurationForms)
{
    struct Case {
        const char* text;
        int32_t seconds;
    } cases[] = {{"0:00:00", 0}, {"00:03:25", 205}, {"10:00:01.25", 36001}, {"0:01:02.1/3", 62},
                 {"123:59:59", 446399}, {"0:60:00", -7}, {"0:1:00", -7}, {"1:00", -7}, {"", -7},
                 {"1:00:00x", -7}, {"9999999:00:00", -7}, {" 0:00:05 ", 5}};
    for (const Case& c : cases) {
        std::string text = std::string("<a val=\"") + c.text + "\"/>";
        ILibXMLNode* node = ILibParseXML(&text[0], 0, (int)text.size());
        ASSERT_NE(nullptr, node) << c.text;
        int32_t value = -100;
        UPnPUtil_GetTimeAttribute(node, &value, -7);
        EXPECT_EQ(c.seconds, value) << c.text;
        ILibDestructXMLNodeList(node);
    }
}

} // namespace
