#include "UPnP/Utilities/UPnPHook.h"

#include "platform/zoLog/zoMemory.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const char* const kWindowsMedia = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT/5.1)";
const char* const kXbox = "Xbox/2.0.4552.0 UPnP/1.0 Xbox/2.0.4552.0";
const char* const kOther = "VLC/3.0 UPnP/1.0";

struct HookDeleter {
    void operator()(UPnPHook* aHook) const { UPnPHook_Delete(aHook); }
};
using HookPtr = std::unique_ptr<UPnPHook, HookDeleter>;

std::string Take(char* aText)
{
    std::string s = aText != nullptr ? aText : "(null)";
    zoFree(aText);
    return s;
}

} // namespace

TEST(UPnPHook, NewTableHasProductTextAndParentTableHasNone)
{
    HookPtr hook(UPnPHook_New());
    EXPECT_STREQ(UPnPHook_GetProperty(hook.get(), kUPnPHookProperty_ProductText), "Zolt/1.1, UPnP/1.0");
    HookPtr child(UPnPHook_New_WithParent(UPnPHook_New()));
    EXPECT_EQ(UPnPHook_GetProperty(child.get(), kUPnPHookProperty_ProductText), nullptr);
    UPnPHook_SetProperty(child.get(), 3, "NORMAL,SHUFFLE");
    UPnPHook_SetProperty(child.get(), 3, "NORMAL");
    EXPECT_STREQ(UPnPHook_GetProperty(child.get(), 3), "NORMAL");
}

TEST(UPnPHook, FeaturesCountThroughTheParent)
{
    UPnPHook* parent = UPnPHook_New();
    HookPtr hook(UPnPHook_New_WithParent(parent));
    UPnPHook_SetSupportFeature(parent, 5, 1);
    EXPECT_EQ(UPnPHook_SupportFeature(hook.get(), 5), 1);
    UPnPHook_SetSupportFeature(hook.get(), 6, 7);
    EXPECT_EQ(UPnPHook_SupportFeature(hook.get(), 6), 7);
    EXPECT_EQ(UPnPHook_SupportFeature(hook.get(), 18), 0);
}

TEST(UPnPHookDeathTest, OutOfRangeIDsAssert)
{
    HookPtr hook(UPnPHook_New());
    EXPECT_DEATH(UPnPHook_SupportFeature(hook.get(), kUPnPHookFeature_Count),
                 "\\(aFeatureID >= 0\\) && \\(aFeatureID < kUPnPHookFeature_Count\\)");
    EXPECT_DEATH(UPnPHook_SetSupportFeature(hook.get(), -1, 1), "aFeatureID >= 0");
    EXPECT_DEATH(UPnPHook_GetProperty(hook.get(), 4), "aPropertyID < kUPnPHookProperty_Count");
    EXPECT_DEATH(UPnPHook_SupportFeature(nullptr, 1), "aUPnPHook != NULL");
}

TEST(UPnPHook, ClientRecognition)
{
    struct Case {
        const char* mUserAgent;
        bool mXbox;
        bool mWindowsMedia;
    } cases[] = {
        {kXbox, true, true},
        {kWindowsMedia, false, true},
        {"Windows 9x)", false, true},
        {"Windows 2000", false, false},
        {"NT/5.1)", false, false},
        {kOther, false, false},
        {nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mUserAgent != nullptr ? c.mUserAgent : "(null)");
        EXPECT_EQ(UPnPHook_IsXbox(c.mUserAgent), c.mXbox);
        EXPECT_EQ(UPnPHook_IsWindowsMediaClient(c.mUserAgent), c.mWindowsMedia);
        HookPtr hook(UPnPHook_New());
        int notWM = -1, xbox = -1, search = -1;
        UPnPHook_Hook(hook.get(), 2, c.mUserAgent, &notWM);
        UPnPHook_Hook(hook.get(), 3, c.mUserAgent, &xbox);
        UPnPHook_Hook(hook.get(), 8, c.mUserAgent, &search);
        EXPECT_EQ(notWM, c.mWindowsMedia ? 0 : 1);
        EXPECT_EQ(xbox, c.mXbox ? 1 : 0);
        EXPECT_EQ(search, c.mWindowsMedia ? 1 : 0);
        UPnPHook_SetSupportFeature(hook.get(), 2, 1);
        UPnPHook_Hook(hook.get(), 8, c.mUserAgent, &search);
        EXPECT_EQ(search, 1);
    }
}

TEST(UPnPHook, ObjectIDMapping)
{
    struct Case {
        const char* mUserAgent;
        const char* mObjectID;
        const char* mExpectedID;
        const char* mExpectedFilter;
    } cases[] = {
        {kWindowsMedia, "1", "-musicartist", "dc:title,res"},
        {kWindowsMedia, "F", "-playlist", "dc:title"},
        {kWindowsMedia, "13", "-playlist", "dc:title"},
        {kWindowsMedia, "15", "-videofolder", "dc:title"},
        {kXbox, "16", "-picturefolder", "dc:title"},
        {kWindowsMedia, "7", "-musicalbum", "dc:title"},
        {kWindowsMedia, "0", "0", "dc:title"},
        {kOther, "1", "1", "dc:title"},
    };
    HookPtr hook(UPnPHook_New());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mUserAgent) + " " + c.mObjectID);
        char id[8], filter[16];
        strcpy(id, c.mObjectID);
        strcpy(filter, "dc:title");
        char* idOut = id;
        char* filterOut = filter;
        UPnPHook_Hook(hook.get(), 1, c.mUserAgent, &idOut, &filterOut);
        ASSERT_NE(idOut, id);
        ASSERT_NE(filterOut, filter);
        EXPECT_EQ(Take(idOut), c.mExpectedID);
        EXPECT_EQ(Take(filterOut), c.mExpectedFilter);
    }
    char id[] = "1";
    char* idOut = id;
    UPnPHook_Hook(hook.get(), 1, kWindowsMedia, &idOut, static_cast<char**>(nullptr));
    EXPECT_EQ(Take(idOut), "-musicartist");
}

TEST(UPnPHook, ClassRewrite)
{
    struct Case {
        const char* mUserAgent;
        const char* mClass;
        const char* mExpected;
    } cases[] = {
        {kWindowsMedia, "item.imageItem", "item.imageItem.photo"},
        {kWindowsMedia, "container", nullptr},
        {kOther, "container", "container.storageFolder"},
        {kOther, "item.imageItem", nullptr},
    };
    HookPtr hook(UPnPHook_New());
    for (const auto& c : cases) {
        const char* answer = "unset";
        UPnPHook_Hook(hook.get(), 4, c.mUserAgent, c.mClass, &answer);
        if (c.mExpected == nullptr)
            EXPECT_EQ(answer, nullptr) << c.mClass;
        else
            EXPECT_STREQ(answer, c.mExpected);
    }
}

TEST(UPnPHook, CountLimit)
{
    struct Case {
        const char* mUserAgent;
        uint32_t mCount;
        const char* mObjectID;
        uint32_t mExpected;
    } cases[] = {
        {kOther, 0, "0", 100},         {kOther, 250, "0", 100},          {kOther, 30, "0", 30},
        {kOther, 100, "0", 100},       {kXbox, 0, "-videofolder", 0},    {kXbox, 500, "-picturefolder", 500},
        {kXbox, 0, "-musicall", 100},  {kOther, 0, "-videofolder", 100},
    };
    HookPtr hook(UPnPHook_New());
    for (const auto& c : cases) {
        uint32_t count = c.mCount;
        UPnPHook_Hook(hook.get(), 11, c.mUserAgent, &count, c.mObjectID);
        EXPECT_EQ(count, c.mExpected) << c.mUserAgent << " " << c.mCount << " " << c.mObjectID;
    }
}

TEST(UPnPHook, SmallQuestions)
{
    HookPtr hook(UPnPHook_New());
    int answer = -1;
    UPnPHook_Hook(hook.get(), 6, "roku", &answer);
    EXPECT_EQ(answer, 0);
    UPnPHook_Hook(hook.get(), 6, "Rokus", &answer);
    EXPECT_EQ(answer, 1);
    UPnPHook_Hook(hook.get(), 6, static_cast<const char*>(nullptr), &answer);
    EXPECT_EQ(answer, 1);

    UPnPHook_Hook(hook.get(), 13, "Kodi XBMC/12", &answer);
    EXPECT_EQ(answer, 0);
    UPnPHook_Hook(hook.get(), 13, static_cast<const char*>(nullptr), &answer);
    EXPECT_EQ(answer, 1);

    UPnPHook_Hook(hook.get(), 14, ":containerupdateids", &answer);
    EXPECT_EQ(answer, 0);
    UPnPHook_Hook(hook.get(), 14, ":search", &answer);
    EXPECT_EQ(answer, 1);
    UPnPHook_SetSupportFeature(hook.get(), 17, 1);
    UPnPHook_Hook(hook.get(), 14, ":containerupdateids", &answer);
    EXPECT_EQ(answer, 1);

    UPnPHook_SetSupportFeature(hook.get(), 3, 9);
    UPnPHook_Hook(hook.get(), 10, &answer);
    EXPECT_EQ(answer, 9);

    unsigned char has = 7;
    UPnPHook_Hook(hook.get(), 15, "SHUFFLE", &has);
    EXPECT_EQ(has, 0);
    UPnPHook_SetProperty(hook.get(), 3, "NORMAL,SHUFFLE");
    UPnPHook_Hook(hook.get(), 15, "SHUFFLE", &has);
    EXPECT_EQ(has, 1);
    UPnPHook_Hook(hook.get(), 15, "RANDOM", &has);
    EXPECT_EQ(has, 0);
}

TEST(UPnPHook, UnknownHooksOnlyLog)
{
    LogCapture capture;
    HookPtr hook(UPnPHook_New());
    int answer = 42;
    for (int id : {0, 7, 16, -1}) {
        capture.Clear();
        UPnPHook_Hook(hook.get(), id, &answer);
        EXPECT_TRUE(capture.Has("UPnPHook: unknown hook ID '" + std::to_string(id) + "'\n"));
        EXPECT_EQ(capture.Records().at(0).level, 2);
        EXPECT_EQ(capture.Records().at(0).module, 1);
    }
    EXPECT_EQ(answer, 42);
}

TEST(UPnPHook, AllowedValueList)
{
    EXPECT_EQ(Take(UPnPHook_BuildAllowedValueList(",a,,b")),
              "<allowedValueList><allowedValue>a</allowedValue><allowedValue>b</allowedValue></allowedValueList>");
    EXPECT_EQ(UPnPHook_BuildAllowedValueList(""), nullptr);
    EXPECT_EQ(UPnPHook_BuildAllowedValueList(","), nullptr);
    EXPECT_EQ(UPnPHook_BuildAllowedValueList(nullptr), nullptr);
}

TEST(UPnPHook, ServiceDescriptionKeepsPartsByFeature)
{
    const std::string statusList =
        "<allowedValueList><allowedValue>OK</allowedValue><allowedValue>ERROR_OCCURRED</allowedValue>"
        "</allowedValueList>";
    const char* templ = "x%@y%@>";
    const char* parts[] = {"T", "ignored", nullptr};
    const char* names[] = {":timeseek", ":transportstatuslist", nullptr};
    const int lengths[] = {1, 7};
    HookPtr hook(UPnPHook_New());
    char* answer = nullptr;
    int length = 0;
    UPnPHook_FillServiceDescription(hook.get(), kOther, templ, 7, parts, names, lengths, &answer, &length);
    std::string expected = "xy" + statusList + ">";
    EXPECT_EQ(length, static_cast<int>(expected.size()));
    EXPECT_EQ(Take(answer), expected);

    UPnPHook_SetSupportFeature(hook.get(), 1, 1);
    UPnPHook_SetProperty(hook.get(), 2, "X");
    UPnPHook_FillServiceDescription(hook.get(), kOther, templ, 7, parts, names, lengths, &answer, &length);
    EXPECT_EQ(Take(answer), "xTy<allowedValueList><allowedValue>OK</allowedValue><allowedValue>ERROR_OCCURRED"
                            "</allowedValue><allowedValue>X</allowedValue></allowedValueList>>");
}

TEST(UPnPHook, ServiceDescriptionListsAndSearch)
{
    const char* templ = "<a>%@%@%@%@</a>";
    const char* parts[] = {"<S/>", "", "", "<U/>", nullptr};
    const char* names[] = {":search", ":playspeedlist", ":playmodelist", ":upload", nullptr};
    const int lengths[] = {4, 0, 0, 4};
    HookPtr hook(UPnPHook_New());
    char* answer = nullptr;
    int length = 0;
    UPnPHook_FillServiceDescription(hook.get(), kOther, templ, (int)strlen(templ), parts, names, lengths, &answer,
                                    &length);
    EXPECT_EQ(Take(answer), "<a></a>");
    UPnPHook_SetProperty(hook.get(), 1, "1,2");
    UPnPHook_SetProperty(hook.get(), 3, ",");
    UPnPHook_FillServiceDescription(hook.get(), kWindowsMedia, templ, (int)strlen(templ), parts, names, lengths,
                                    &answer, &length);
    EXPECT_EQ(Take(answer), "<a><S/><allowedValueList><allowedValue>1</allowedValue><allowedValue>2</allowedValue>"
                            "</allowedValueList></a>");
}

TEST(UPnPHookDeathTest, TemplateWithMoreSlotsThanPartsAsserts)
{
    HookPtr hook(UPnPHook_New());
    const char* parts[] = {"A", nullptr};
    const char* names[] = {":srs", nullptr};
    const int lengths[] = {1};
    EXPECT_DEATH(UPnPHook_FillDeviceDescription(hook.get(), parts, names, lengths, "%@%@>"),
                 "theOptionalIndex < theOptionalCount");
    EXPECT_DEATH(UPnPHook_FillDeviceDescription(hook.get(), parts, names, lengths, "%@x"),
                 "theBuffer\\[theTotalDeviceDescriptionLength - 1\\] == '>'");
}

TEST(UPnPHook, DeviceDescriptionKeepsPartsByFeature)
{
    HookPtr hook(UPnPHook_New());
    const char* parts[] = {"<srs/>", "<reg/>", "<grp/>", "<other/>", nullptr};
    const char* names[] = {":srs", ":msregistrar", ":groupservice", ":search", nullptr};
    const int lengths[] = {6, 6, 6, 8};
    char* answer = nullptr;
    UPnPHook_Hook(hook.get(), 12, nullptr, parts, names, lengths, "<d>%@%@%@%@</d>", &answer);
    EXPECT_EQ(Take(answer), "<d></d>");
    UPnPHook_SetSupportFeature(hook.get(), 7, 1);
    UPnPHook_SetSupportFeature(hook.get(), 14, 1);
    // Lengths bound the copies.
    const int shortLengths[] = {3, 6, 6, 8};
    UPnPHook_Hook(hook.get(), 12, nullptr, parts, names, shortLengths, "<d>%@%@%@%@</d>", &answer);
    EXPECT_EQ(Take(answer), "<d><sr<grp/></d>");
}

TEST(UPnPHook, WebLinkState)
{
    // The platform has no web-link source: the state is always "nok".
    HookPtr hook(UPnPHook_New());
    for (const char* userAgent : {"", kXbox, kOther}) {
        char* answer = nullptr;
        UPnPHook_Hook(hook.get(), 9, userAgent, &answer);
        EXPECT_EQ(Take(answer), "<state value=\"nok\"/>");
    }
}

TEST(UPnPHook, ServiceDescriptionHookWithoutSession)
{
    HookPtr hook(UPnPHook_New());
    const char* parts[] = {"<S/>", nullptr};
    const char* names[] = {":search", nullptr};
    const int lengths[] = {4};
    char* answer = nullptr;
    int length = -1;
    UPnPHook_Hook(hook.get(), 5, static_cast<void*>(nullptr), static_cast<void*>(nullptr), "<a>%@</a>", 9, parts,
                  names, lengths, &answer, &length);
    EXPECT_EQ(Take(answer), "<a></a>");
    EXPECT_EQ(length, 7);
}
