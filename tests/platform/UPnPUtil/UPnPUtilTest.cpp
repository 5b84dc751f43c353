#include "platform/UPnPUtil/UPnPUtil.h"

#include "platform/zoLog/zoMemory.h"

#include <gtest/gtest.h>

#include <regex>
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

TEST(UPnPUtilTest, RandomVersion4UUIDs)
{
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        char* uuid = UPnPUtil_BuildUUID();
        EXPECT_TRUE(std::regex_match(uuid, form)) << uuid;
        seen.insert(uuid);
        zoFree(uuid);
    }
    EXPECT_EQ(50u, seen.size());
}

} // namespace
