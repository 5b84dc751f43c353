#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibXML.h"
#include "platform/zo/zoPackedData.h"
#include "platform/zoLog/zoMemory.h"
#include "support/GenericCPTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// A device with one service whose SCPD is aSCPD.
struct ServiceWithSCPD {
    BareControlPoint mCP;
    UPnPDevice* mDevice = nullptr;
    UPnPService* mService = nullptr;

    explicit ServiceWithSCPD(const std::string& aSCPD, const std::string& aType = "urn:x:service:T:1")
    {
        mDevice = mCP.Parse("<root><device><UDN>uuid:q</UDN><serviceList><service><serviceType>" + aType +
                                "</serviceType><SCPDURL>s</SCPDURL><controlURL>c</controlURL><eventSubURL>e"
                                "</eventSubURL></service></serviceList></device></root>",
                            "q");
        mService = mDevice->mFirstService;
        GenericCP_ProcessSCPD(aSCPD.data(), (int)aSCPD.size(), mService);
    }
    ~ServiceWithSCPD() { DestroyTestDevice(mDevice); }
};

std::string Variable(const std::string& aName, const std::string& aInside)
{
    return "<stateVariable><name>" + aName + "</name>" + aInside + "</stateVariable>";
}

std::string SCPD(const std::string& aVariables)
{
    return "<scpd><serviceStateTable>" + aVariables + "</serviceStateTable></scpd>";
}

std::string Allowed(std::initializer_list<const char*> aValues)
{
    std::string s = "<allowedValueList>";
    for (const char* v : aValues)
        s += std::string("<allowedValue>") + v + "</allowedValue>";
    return s + "</allowedValueList>";
}

std::string Take(char* aText)
{
    std::string s = aText != nullptr ? aText : "(null)";
    zoFree(aText);
    return s;
}

} // namespace

TEST(GenericCPQuery, ServiceLookUpByTypeAndVersion)
{
    BareControlPoint cp;
    UPnPDevice* d = cp.Parse("<root><device><UDN>uuid:r</UDN><serviceList><service><serviceType>"
                             "urn:schemas-upnp-org:service:RenderingControl:2</serviceType><SCPDURL>s</SCPDURL>"
                             "<controlURL>c</controlURL><eventSubURL>e</eventSubURL></service></serviceList>"
                             "</device></root>",
                             "r");
    ASSERT_NE(d, nullptr);
    struct Case {
        const char* mType;
        bool mFound;
    } cases[] = {
        {"urn:schemas-upnp-org:service:RenderingControl:1", true},
        {"urn:schemas-upnp-org:service:RenderingControl:2", true},
        {"urn:schemas-upnp-org:service:RenderingControl:3", false},
        {"urn:schemas-upnp-org:service:RenderingControl1:1", false},
        {"urn:schemas-upnp-org:service:RenderingContro:1", false},
        {"urn:schemas-upnp-org:service:RenderingControl:x", false},
        {"RenderingControl", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GenericCP_GetService(d, c.mType) != nullptr, c.mFound) << c.mType;
    const char* typed = "urn:schemas-upnp-org:service:RenderingControl:1 and more";
    EXPECT_NE(GenericCP_GetServiceFull(d, typed, 47), nullptr);
    DestroyTestDevice(d);
}

TEST(GenericCPQuery, StateVariableTexts)
{
    ServiceWithSCPD s(SCPD(Variable("Only", "<defaultValue>X</defaultValue>" + Allowed({"OK"})) +
                           Variable("Def", "<defaultValue>true</defaultValue>" + Allowed({"a", "b"})) +
                           Variable("List", Allowed({"a,b", "c"})) + Variable("Bare", "") +
                           Variable("Range", "<allowedValueRange><minimum>2</minimum><maximum>70000</maximum>"
                                             "</allowedValueRange>")));
    EXPECT_STREQ(GenericCP_GetStateVariableAsString(s.mService, "Only"), "OK");
    EXPECT_STREQ(GenericCP_GetStateVariableAsString(s.mService, "Def"), "true");
    EXPECT_EQ(GenericCP_GetStateVariableAsString(s.mService, "Bare"), nullptr);
    EXPECT_EQ(GenericCP_GetStateVariableAsString(s.mService, "None"), nullptr);
    EXPECT_EQ(GenericCP_GetStateVariableAsBool(s.mService, "Def"), 1);
    EXPECT_EQ(GenericCP_GetStateVariableAsBool(s.mService, "Only"), 0);
    EXPECT_EQ(GenericCP_HasStateVariable(s.mService, "Bare"), 1);
    EXPECT_EQ(GenericCP_HasStateVariable(s.mService, "bare"), 0);
    EXPECT_EQ(GenericCP_HasStateVariable(nullptr, "Bare"), 0);

    // Stored order is the description's reversed.
    const char* defaultValue = "unset";
    EXPECT_EQ(Take(GenericCP_GetAllowedValueList(s.mService, "List", &defaultValue)), "c,a\\,b");
    EXPECT_EQ(defaultValue, nullptr);
    EXPECT_EQ(Take(GenericCP_GetAllowedValueList(s.mService, "Def", &defaultValue)), "b,a");
    EXPECT_STREQ(defaultValue, "true");
    EXPECT_EQ(Take(GenericCP_GetAllowedValueList(s.mService, "Bare", nullptr)), "");
    EXPECT_EQ(GenericCP_GetAllowedValueList(s.mService, "None", &defaultValue), nullptr);
    EXPECT_EQ(defaultValue, nullptr);

    EXPECT_EQ(GenericCP_IsAllowedValue(s.mService, "List", "a,b"), 1);
    EXPECT_EQ(GenericCP_IsAllowedValue(s.mService, "List", "a"), 0);
    EXPECT_EQ(GenericCP_IsAllowedValue(s.mService, "List", nullptr), 0);
    EXPECT_EQ(GenericCP_IsAllowedValue(nullptr, "List", "c"), 0);

    EXPECT_EQ(GenericCP_GetUInt16VariableMinValue(s.mService, "Range", 9), 2);
    EXPECT_EQ(GenericCP_GetUInt16VariableMaxValue(s.mService, "Range", 9), 9);   // above 65535
    EXPECT_EQ(GenericCP_GetUInt16VariableStepValue(s.mService, "Range", 9), 9);  // absent
    EXPECT_EQ(GenericCP_GetUInt16VariableMinValue(s.mService, "None", 7), 7);
}

TEST(GenericCPQuery, NextValidValueInARange)
{
    ServiceWithSCPD s(SCPD(Variable("Volume", "<allowedValueRange><minimum>0</minimum><maximum>100</maximum>"
                                              "<step>5</step></allowedValueRange>")));
    struct Case {
        long mCurrent;
        int mUp;
        int mFound;
        long mResult;
    } cases[] = {
        {12, 1, 1, 15}, {12, 0, 1, 10}, {10, 0, 1, 5},   {10, 1, 1, 15},  {100, 1, 0, 0},
        {100, 0, 1, 95}, {-3, 1, 1, 0}, {-3, 0, 1, 0},   {150, 1, 1, 100}, {150, 0, 1, 100},
        {97, 1, 1, 100}, {95, 1, 1, 100}, {0, 0, 1, 0},  {LONG_MIN / 2, 1, 1, 0},
    };
    for (const auto& c : cases) {
        long result = -777;
        EXPECT_EQ(GenericCP_GetNextValidParameterValue(s.mService, "Volume", c.mCurrent, c.mUp, &result), c.mFound)
            << c.mCurrent << (c.mUp ? " up" : " down");
        if (c.mFound != 0) {
            EXPECT_EQ(result, c.mResult) << c.mCurrent << (c.mUp ? " up" : " down");
        }
    }
}

TEST(GenericCPQuery, NextValidValueEdgeRanges)
{
    ServiceWithSCPD s(SCPD(
        Variable("Zero", "<allowedValueRange><minimum>0</minimum><maximum>10</maximum><step>0</step></allowedValueRange>") +
        Variable("Negative", "<allowedValueRange><minimum>0</minimum><maximum>10</maximum><step>-2</step>"
                             "</allowedValueRange>") +
        Variable("Swapped", "<allowedValueRange><minimum>10</minimum><maximum>0</maximum><step>3</step>"
                            "</allowedValueRange>") +
        Variable("Wide", "<allowedValueRange><minimum>-2147483648</minimum><maximum>2147483647</maximum>"
                         "<step>2147483647</step></allowedValueRange>") +
        Variable("NoStep", "<allowedValueRange><minimum>0</minimum><maximum>10</maximum></allowedValueRange>")));
    long result = -1;
    EXPECT_EQ(GenericCP_GetNextValidParameterValue(s.mService, "Zero", 5, 1, &result), 0);
    EXPECT_EQ(GenericCP_GetNextValidParameterValue(s.mService, "Negative", 5, 0, &result), 0);
    EXPECT_EQ(GenericCP_GetNextValidParameterValue(s.mService, "NoStep", 5, 1, &result), 0);
    ASSERT_EQ(GenericCP_GetNextValidParameterValue(s.mService, "Swapped", 4, 1, &result), 1);
    EXPECT_EQ(result, 6);
    ASSERT_EQ(GenericCP_GetNextValidParameterValue(s.mService, "Wide", 2147483000L, 1, &result), 1);
    EXPECT_EQ(result, 2147483646L);
    ASSERT_EQ(GenericCP_GetNextValidParameterValue(s.mService, "Wide", 2147483646L, 1, &result), 1);
    EXPECT_EQ(result, 2147483647L);
    ASSERT_EQ(GenericCP_GetNextValidParameterValue(s.mService, "Wide", -5, 1, &result), 1);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(GenericCP_GetNextValidParameterValue(s.mService, "Missing", 5, 1, &result), 0);
    EXPECT_EQ(GenericCP_GetNextValidParameterValue(nullptr, "Zero", 5, 1, &result), 0);
}

TEST(GenericCPQuery, NextValidValueAmongAllowedValues)
{
    // Stored as "2", "4", "1"; "2147483647" is a value like any other. The
    // first stored value (the description's last) decides whether the list
    // is numeric.
    ServiceWithSCPD s(SCPD(Variable("N", Allowed({"1", "4", "2"})) + Variable("Max", Allowed({"2147483647", "3"})) +
                           Variable("TextFirst", Allowed({"1", "x"})) + Variable("Text", Allowed({"x", "1"}))));
    struct Case {
        const char* mName;
        long mCurrent;
        int mUp;
        int mFound;
        long mResult;
    } cases[] = {
        {"N", 2, 1, 1, 4},          {"N", 2, 0, 1, 1},          {"N", 4, 1, 0, 0},   {"N", 1, 0, 0, 0},
        {"Max", 3, 1, 1, 2147483647}, {"Text", 0, 1, 1, 1},     {"TextFirst", 0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        long result = -777;
        EXPECT_EQ(GenericCP_GetNextValidParameterValue(s.mService, c.mName, c.mCurrent, c.mUp, &result), c.mFound)
            << c.mName << " " << c.mCurrent;
        if (c.mFound != 0) {
            EXPECT_EQ(result, c.mResult) << c.mName << " " << c.mCurrent;
        }
    }
}

TEST(GenericCPQuery, IconChoice)
{
    BareControlPoint cp;
    UPnPDevice* d = cp.Parse("<root><device><UDN>uuid:i</UDN><iconList>"
                             "<icon><mimetype>image/png</mimetype><width>48</width><height>40</height>"
                             "<depth>24</depth><url>/icons/sm.png</url></icon>"
                             "<icon><mimetype>image/jpeg</mimetype><width>120</width><height>110</height>"
                             "<url>icons/lrg.jpg</url></icon>"
                             "</iconList></device></root>",
                             "i");
    ASSERT_NE(d, nullptr);
    struct Case {
        uint32_t mPreferences;
        const char* mURL;
        uint32_t mWidth;
    } cases[] = {
        {4, "http://10.0.0.5:49152/icons/sm.png", 48},
        {10, "http://10.0.0.5:49152/dev/icons/lrg.jpg", 120},
        {0, "http://10.0.0.5:49152/icons/sm.png", 48},
        {1, "http://10.0.0.5:49152/icons/sm.png", 48},
        {2, "http://10.0.0.5:49152/dev/icons/lrg.jpg", 120},
        {8, "http://10.0.0.5:49152/dev/icons/lrg.jpg", 120},
    };
    for (const auto& c : cases) {
        uint32_t width = 0, height = 0;
        EXPECT_EQ(Take(GenericCP_GetIconURL(d->mIconData, "http://10.0.0.5:49152/dev/desc.xml", c.mPreferences, &width,
                                            &height)),
                  c.mURL)
            << c.mPreferences;
        EXPECT_EQ(width, c.mWidth);
    }
    zoPackedData* record = zoPackedData_NewDataDuplicate(static_cast<const char*>(d->mIconData));
    ASSERT_EQ(zoPackedData_GetEntryCount(record), 2u);
    EXPECT_STREQ(zoPackedData_GetData(record, 1, 0), "image/jpeg");
    EXPECT_EQ(zoPackedData_GetDataAsUInt32(record, 1, 3), 0u);   // no depth
    EXPECT_EQ(zoPackedData_GetDataAsUInt32(record, 0, 2), 40u);
    zoPackedData_Free(record);
    EXPECT_EQ(GenericCP_GetIconURL(nullptr, "http://h/", 0, nullptr, nullptr), nullptr);
    DestroyTestDevice(d);
}

TEST(GenericCPQuery, EmptyIconListAndOnlyEightIconsCount)
{
    BareControlPoint cp;
    std::string icons;
    for (int i = 0; i < 8; ++i)
        icons += "<icon><mimetype>image/jpeg</mimetype><width>200</width><url>/j" + std::to_string(i) + "</url></icon>";
    icons += "<icon><mimetype>image/png</mimetype><width>16</width><url>/ninth.png</url></icon>";
    UPnPDevice* many = cp.Parse("<root><device><UDN>uuid:m</UDN><iconList>" + icons + "</iconList></device></root>", "m");
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(Take(GenericCP_GetIconURL(many->mIconData, "http://h:1/", 5, nullptr, nullptr)), "http://h:1/j0");
    UPnPDevice* none = cp.Parse("<root><device><UDN>uuid:n</UDN><iconList/></device></root>", "n");
    ASSERT_NE(none, nullptr);
    uint32_t width = 99;
    EXPECT_EQ(Take(GenericCP_GetIconURL(none->mIconData, "http://h:1/base/", 5, &width, nullptr)), "http://h:1/base/");
    EXPECT_EQ(width, 99u);
    DestroyTestDevice(many);
    DestroyTestDevice(none);
}

TEST(GenericCPQuery, DeviceDump)
{
    ServiceWithSCPD s("<scpd><actionList><action><name>Play</name></action></actionList></scpd>");
    LogCapture capture;
    GenericCP_PrintUPnPDevice(2, s.mDevice);
    std::vector<std::string> texts;
    for (const auto& r : capture.Records())
        texts.push_back(r.text);
    EXPECT_EQ(texts, (std::vector<std::string>{" ", " ", "Device: \r\n", " ", " ", "Name  : \r\n", " ", " ",
                                               "   Service: urn:x:service:T:1\r\n", " ", " ", "      Action: Play\r\n"}));
}
