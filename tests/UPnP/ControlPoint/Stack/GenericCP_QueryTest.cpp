#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibXML.h"
#include "platform/zo/zoPackedData.h"
#include "platform/zoLog/zoMemory.h"
#include "support/GenericCPTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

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
        {"urn:schemas-upnp-org:service:renderingcontrol:1", false},
        {"urn:schemas-upnp-org:service:RenderingControl:", false},
        {"urn:schemas-upnp-org:service:RenderingControl", false},
        {"RenderingControl", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GenericCP_GetService(d, c.mType) != nullptr, c.mFound) << c.mType;
    const char* typed = "urn:schemas-upnp-org:service:RenderingControl:1 and more";
    EXPECT_NE(GenericCP_GetServiceFull(d, typed, 47), nullptr);
    const char* seventeen = "urn:schemas-upnp-org:service:RenderingControl:17";
    EXPECT_NE(GenericCP_GetServiceFull(d, seventeen, 47), nullptr);
    EXPECT_EQ(GenericCP_GetServiceFull(d, seventeen, 48), nullptr);
    EXPECT_EQ(GenericCP_GetService(d, nullptr), nullptr);
    DestroyTestDevice(d);
}

TEST(GenericCPQuery, StateVariableTexts)
{
    ServiceWithSCPD s(SCPD(Variable("Only", "<defaultValue>X</defaultValue>" + Allowed({"OK"})) +
                           Variable("Def", "<defaultValue>true</defaultValue>" + Allowed({"a", "b"})) +
                           Variable("List", Allowed({"a,b", "c"})) + Variable("Bare", "") +
                           Variable("Range", "<allowedValueRange><minimum>2</minimum><maximum>70000</maximum>"
                                             "</allowedValueRange>") +
                           Variable("Two", "<defaultValue>X</defaultValue>" + Allowed({"1", "0"})) +
                           Variable("Off", "<defaultValue>0</defaultValue>") + Variable("One", Allowed({"yes"})) +
                           Variable("Big", "<allowedValueRange><minimum>-1</minimum><maximum>100</maximum>"
                                           "<step>x</step></allowedValueRange>")));
    EXPECT_STREQ(GenericCP_GetStateVariableAsString(s.mService, "Only"), "OK");
    EXPECT_STREQ(GenericCP_GetStateVariableAsString(s.mService, "Def"), "true");
    EXPECT_EQ(GenericCP_GetStateVariableAsString(s.mService, "Bare"), nullptr);
    EXPECT_EQ(GenericCP_GetStateVariableAsString(s.mService, "None"), nullptr);
    EXPECT_EQ(GenericCP_GetStateVariableAsBool(s.mService, "Def"), 1);
    EXPECT_EQ(GenericCP_GetStateVariableAsBool(s.mService, "Only"), 0);
    EXPECT_EQ(GenericCP_HasStateVariable(s.mService, "Bare"), 1);
    EXPECT_EQ(GenericCP_HasStateVariable(s.mService, "bare"), 0);
    EXPECT_EQ(GenericCP_HasStateVariable(nullptr, "Bare"), 0);
    EXPECT_STREQ(GenericCP_GetStateVariableAsString(s.mService, "Two"), "X");
    EXPECT_EQ(GenericCP_GetStateVariableAsBool(s.mService, "Two"), 0);
    EXPECT_EQ(GenericCP_GetStateVariableAsBool(s.mService, "Off"), 0);
    EXPECT_EQ(GenericCP_GetStateVariableAsBool(s.mService, "One"), 1);
    EXPECT_EQ(GenericCP_GetStateVariableAsBool(s.mService, "None"), 0);
    EXPECT_EQ(GenericCP_GetStateVariableAsString(nullptr, "Only"), nullptr);
    EXPECT_EQ(GenericCP_GetStateVariableAsBool(nullptr, "Def"), 0);

    // Stored order is the description's reversed.
    const char* defaultValue = "unset";
    EXPECT_EQ(Take(GenericCP_GetAllowedValueList(s.mService, "List", &defaultValue)), "c,a\\,b");
    EXPECT_EQ(defaultValue, nullptr);
    EXPECT_EQ(Take(GenericCP_GetAllowedValueList(s.mService, "Def", &defaultValue)), "b,a");
    EXPECT_STREQ(defaultValue, "true");
    EXPECT_EQ(defaultValue, GenericCP_GetStateVariable(s.mService, "Def")->mDefaultValue);   // not a copy
    EXPECT_EQ(Take(GenericCP_GetAllowedValueList(s.mService, "Bare", nullptr)), "");
    EXPECT_EQ(GenericCP_GetAllowedValueList(s.mService, "None", &defaultValue), nullptr);
    EXPECT_EQ(defaultValue, nullptr);
    defaultValue = "unset";
    EXPECT_EQ(GenericCP_GetAllowedValueList(nullptr, "Def", &defaultValue), nullptr);
    EXPECT_EQ(defaultValue, nullptr);

    EXPECT_EQ(GenericCP_IsAllowedValue(s.mService, "List", "a,b"), 1);
    EXPECT_EQ(GenericCP_IsAllowedValue(s.mService, "List", "a"), 0);
    EXPECT_EQ(GenericCP_IsAllowedValue(s.mService, "List", nullptr), 0);
    EXPECT_EQ(GenericCP_IsAllowedValue(nullptr, "List", "c"), 0);

    EXPECT_EQ(GenericCP_GetUInt16VariableMinValue(s.mService, "Range", 9), 2);
    EXPECT_EQ(GenericCP_GetUInt16VariableMaxValue(s.mService, "Range", 9), 9);   // above 65535
    EXPECT_EQ(GenericCP_GetUInt16VariableStepValue(s.mService, "Range", 9), 9);  // absent
    EXPECT_EQ(GenericCP_GetUInt16VariableMinValue(s.mService, "None", 7), 7);
    EXPECT_EQ(GenericCP_GetUInt16VariableMinValue(s.mService, "Big", 3), 3);    // negative
    EXPECT_EQ(GenericCP_GetUInt16VariableStepValue(s.mService, "Big", 3), 3);   // not a number
    EXPECT_EQ(GenericCP_GetUInt16VariableMaxValue(s.mService, "Bare", 100), 100);
    EXPECT_EQ(GenericCP_GetUInt16VariableMaxValue(nullptr, "Range", 100), 100);
}

TEST(GenericCPQuery, AllowedValueTestLooksAtEveryVariableOfTheName)
{
    ServiceWithSCPD s(SCPD(Variable("Medium", Allowed({"NETWORK", "HDD"})) + Variable("Medium", Allowed({"CD-DA"})) +
                           Variable("Other", Allowed({"NONE"}))));
    struct Case {
        const char* mName;
        const char* mValue;
        int mAllowed;
    } cases[] = {
        {"Medium", "HDD", 1}, {"Medium", "CD-DA", 1}, {"Medium", "hdd", 0}, {"Medium", "NONE", 0},
        {"Medium", " HDD", 0}, {"Missing", "HDD", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GenericCP_IsAllowedValue(s.mService, c.mName, c.mValue), c.mAllowed) << c.mName << " " << c.mValue;
}

namespace {

std::string Range(const std::string& aName, const char* aMin, const char* aMax, const char* aStep)
{
    std::string inside = "<allowedValueRange>";
    if (aMin != nullptr)
        inside += std::string("<minimum>") + aMin + "</minimum>";
    if (aMax != nullptr)
        inside += std::string("<maximum>") + aMax + "</maximum>";
    if (aStep != nullptr)
        inside += std::string("<step>") + aStep + "</step>";
    return Variable(aName, inside + "</allowedValueRange>");
}

struct StepCase {
    const char* mName;
    long mCurrent;
    int mUp;
    int mFound;
    long mResult;
};

// One service and the next-value questions asked of it.
struct StepGroup {
    const char* mWhat;
    std::string mVariables;
    std::vector<StepCase> mCases;
};

// Each question is asked with and without a result pointer (the answer is
// the same; nothing is written when none is found) and of no service (none).
void ExpectSteps(UPnPService* aService, const std::vector<StepCase>& aCases, const char* aWhat)
{
    for (const StepCase& c : aCases) {
        long result = -777;
        std::string where =
            std::string(aWhat) + ": " + c.mName + " " + std::to_string(c.mCurrent) + (c.mUp ? " up" : " down");
        EXPECT_EQ(GenericCP_GetNextValidParameterValue(aService, c.mName, c.mCurrent, c.mUp, &result), c.mFound)
            << where;
        EXPECT_EQ(result, c.mFound != 0 ? c.mResult : -777) << where;
        EXPECT_EQ(GenericCP_GetNextValidParameterValue(aService, c.mName, c.mCurrent, c.mUp, nullptr), c.mFound)
            << where;
        EXPECT_EQ(GenericCP_GetNextValidParameterValue(nullptr, c.mName, c.mCurrent, c.mUp, &result), 0) << where;
    }
}

std::vector<StepCase> NothingAnywhere(std::initializer_list<const char*> aNames)
{
    std::vector<StepCase> cases;
    for (const char* name : aNames)
        for (long current : {-5L, 50L, 150L})
            for (int up : {0, 1})
                cases.push_back({name, current, up, 0, 0});
    return cases;
}

} // namespace

TEST(GenericCPQuery, NextValidValue)
{
    const std::vector<StepGroup> groups = {
        {"range",
         Range("Volume", "0", "100", "5"),
         {
             {"Volume", 12, 1, 1, 15},        {"Volume", 12, 0, 1, 10},
             {"Volume", 10, 0, 1, 5},         {"Volume", 10, 1, 1, 15},
             {"Volume", 100, 1, 0, 0},        {"Volume", 100, 0, 1, 95},
             {"Volume", -3, 1, 1, 0},         {"Volume", -3, 0, 1, 0},
             {"Volume", 150, 1, 1, 100},      {"Volume", 150, 0, 1, 100},
             {"Volume", 97, 1, 1, 100},       {"Volume", 95, 1, 1, 100},
             {"Volume", 0, 0, 1, 0},          {"Volume", LONG_MIN / 2, 1, 1, 0},
             {"Volume", 99, 0, 1, 95},        {"Volume", 0, 1, 1, 5},
             {"Volume", 3, 0, 1, 0},          {"Volume", 96, 0, 1, 95},
             {"Volume", LONG_MAX, 1, 1, 100}, {"Volume", LONG_MIN, 0, 1, 0},
         }},
        {"edge ranges",
         Range("Zero", "0", "10", "0") + Range("Negative", "0", "10", "-2") + Range("Swapped", "10", "0", "3") +
             Range("Wide", "-2147483648", "2147483647", "2147483647") + Range("NoStep", "0", "10", nullptr),
         {
             {"Zero", 5, 1, 0, 0},
             {"Negative", 5, 0, 0, 0},
             {"NoStep", 5, 1, 0, 0},
             {"Swapped", 4, 1, 1, 6},
             {"Wide", 2147483000L, 1, 1, 2147483646L},
             {"Wide", 2147483646L, 1, 1, 2147483647L},
             {"Wide", -5, 1, 1, -1},
             {"Missing", 5, 1, 0, 0},
         }},
        // Stored as "2", "4", "1"; "2147483647" is a value like any other. The
        // first stored value (the description's last) decides whether the list
        // is numeric.
        {"allowed values",
         Variable("N", Allowed({"1", "4", "2"})) + Variable("Max", Allowed({"2147483647", "3"})) +
             Variable("TextFirst", Allowed({"1", "x"})) + Variable("Text", Allowed({"x", "1"})) +
             Variable("Mixed", Allowed({"x", "7", "3"})) + Variable("Top", Allowed({"2147483647", "-2147483648"})),
         {
             {"N", 2, 1, 1, 4},
             {"N", 2, 0, 1, 1},
             {"N", 4, 1, 0, 0},
             {"N", 1, 0, 0, 0},
             {"Max", 3, 1, 1, 2147483647},
             {"Text", 0, 1, 1, 1},
             {"TextFirst", 0, 1, 0, 0},
             {"N", -7, 1, 1, 1},
             {"N", 9, 0, 1, 4},
             {"TextFirst", 9, 0, 0, 0},
             // Values that are not numbers are skipped once the first stored one is.
             {"Mixed", 3, 1, 1, 7},
             {"Mixed", 7, 0, 1, 3},
             // The largest value is a real answer, not a marker.
             {"Top", 0, 1, 1, 2147483647},
             {"Top", 0, 0, 1, -2147483648L},
             {"Top", 2147483647, 1, 0, 0},
             {"Volume", 12, 1, 0, 0},
         }},
        // Maximum off the grid, bounds given the wrong way round, a coarse step
        // over the whole 32-bit range.
        {"other range shapes",
         Range("OffGrid", "0", "98", "5") + Range("Swapped", "10", "-10", "4") +
             Range("Coarse", "-2147483648", "2147483647", "1000000000"),
         {
             {"OffGrid", 97, 1, 1, 98},
             {"OffGrid", 98, 0, 1, 95},
             {"OffGrid", 98, 1, 0, 0},
             {"OffGrid", 95, 1, 1, 98},
             {"Swapped", -10, 1, 1, -6},
             {"Swapped", 10, 0, 1, 6},
             {"Swapped", 7, 1, 1, 10},
             {"Swapped", -20, 0, 1, -10},
             {"Coarse", 2147483000L, 1, 1, 2147483647L},
             {"Coarse", -2147483648L, 1, 1, -1147483648L},
             {"Coarse", 0, 0, 1, -147483648L},
         }},
        {"unusable ranges, wherever the current value lies",
         Range("Zero", "0", "100", "0") + Range("Negative", "0", "100", "-5") + Range("NoStep", "0", "100", nullptr) +
             Range("NoMax", "0", nullptr, "1") + Range("Text", "low", "100", "1") + Variable("Free", ""),
         NothingAnywhere({"Zero", "Negative", "NoStep", "NoMax", "Text", "Free", "Missing"})},
        // Stored order: the later description entry first.
        {"search over several variables of one name",
         Range("V", "0", "10", "1") + Range("V", "5", "5", "1") + Range("W", "0", "10", "1") +
             Variable("W", Allowed({"3"})),
         {
             // The range 5..5 finds nothing above or below 5; the range 0..10 answers.
             {"V", 5, 1, 1, 6},
             {"V", 5, 0, 1, 4},
             {"V", 7, 1, 1, 5},
             // An allowed-value variable ends the search even without an answer.
             {"W", 3, 1, 0, 0},
             {"W", 5, 0, 1, 3},
         }},
    };
    for (const StepGroup& group : groups) {
        ServiceWithSCPD s(SCPD(group.mVariables));
        ExpectSteps(s.mService, group.mCases, group.mWhat);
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
        uint32_t mHeight;
    } cases[] = {
        {4, "http://10.0.0.5:49152/icons/sm.png", 48, 40},
        {10, "http://10.0.0.5:49152/dev/icons/lrg.jpg", 120, 110},
        {0, "http://10.0.0.5:49152/icons/sm.png", 48, 40},
        {1, "http://10.0.0.5:49152/icons/sm.png", 48, 40},
        {2, "http://10.0.0.5:49152/dev/icons/lrg.jpg", 120, 110},
        {8, "http://10.0.0.5:49152/dev/icons/lrg.jpg", 120, 110},
        {1 | 8, "http://10.0.0.5:49152/icons/sm.png", 48, 40},    // 2+1 against 1+2: the earlier
        {3 | 12, "http://10.0.0.5:49152/icons/sm.png", 48, 40},   // bits 0 and 2 take precedence
    };
    for (const auto& c : cases) {
        uint32_t width = 0, height = 0;
        EXPECT_EQ(Take(GenericCP_GetIconURL(d->mIconData, "http://10.0.0.5:49152/dev/desc.xml", c.mPreferences, &width,
                                            &height)),
                  c.mURL)
            << c.mPreferences;
        EXPECT_EQ(width, c.mWidth) << c.mPreferences;
        EXPECT_EQ(height, c.mHeight) << c.mPreferences;
    }
    EXPECT_EQ(Take(GenericCP_GetIconURL(d->mIconData, "http://10.0.0.5:49152/dev/desc.xml", 10, nullptr, nullptr)),
              "http://10.0.0.5:49152/dev/icons/lrg.jpg");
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

TEST(GenericCPQuery, IconMimetypeIgnoresCaseAndWidthIsSigned)
{
    BareControlPoint cp;
    UPnPDevice* d = cp.Parse("<root><device><UDN>uuid:o</UDN><iconList>"
                             "<icon><mimetype>image/gif</mimetype><width>32</width><url>a.gif</url></icon>"
                             "<icon><mimetype>IMAGE/PNG</mimetype><width>4294967295</width><height>7</height>"
                             "<url>b.png</url></icon>"
                             "</iconList></device></root>",
                             "o");
    ASSERT_NE(d, nullptr);
    const char* base = "http://10.0.0.5:49152/dev/desc.xml";
    uint32_t width = 0, height = 0;
    // The png scores 2 and its width (-1) counts as small: 2 + 2 against 1 + 2.
    EXPECT_EQ(Take(GenericCP_GetIconURL(d->mIconData, base, 1 | 4, &width, &height)),
              "http://10.0.0.5:49152/dev/b.png");
    EXPECT_EQ(width, 0xFFFFFFFFu);
    EXPECT_EQ(height, 7u);
    // Both count as small for "large": 1 against 1, the earlier wins.
    EXPECT_EQ(Take(GenericCP_GetIconURL(d->mIconData, base, 8, nullptr, nullptr)), "http://10.0.0.5:49152/dev/a.gif");
    DestroyTestDevice(d);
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

TEST(GenericCPQuery, DeviceDumpIsSilentBelowDetailLevel)
{
    ServiceWithSCPD s(ReadDeviceFixture("handmade/scpd-small.xml"));
    LogCapture capture(3); // up to level 3: level-4 records are not produced
    GenericCP_PrintUPnPDevice(1, s.mDevice);
    EXPECT_EQ(capture.Count("Device:"), 0u);
    EXPECT_EQ(capture.Count("Action:"), 0u);
}

TEST(GenericCPQuery, DeviceDumpListsActionsInStoredOrder)
{
    ServiceWithSCPD s(ReadDeviceFixture("handmade/scpd-small.xml"));
    LogCapture capture;
    GenericCP_PrintUPnPDevice(0, s.mDevice);
    std::vector<std::string> actions;
    for (const auto& r : capture.Records())
        if (r.module == 5 && r.level == 4 && r.text.find("Action:") != std::string::npos)
            actions.push_back(r.text);
    EXPECT_EQ(actions, (std::vector<std::string>{"      Action: Stop\r\n", "      Action: Play\r\n"}));
}

TEST(GenericCPQuery, LaterServiceOfTheDescriptionIsFoundFirst)
{
    BareControlPoint cp;
    UPnPDevice* d = cp.Parse("<root><device><UDN>uuid:dup</UDN><serviceList>"
                             "<service><serviceType>urn:x:service:Dup:1</serviceType><SCPDURL>s</SCPDURL>"
                             "<controlURL>first</controlURL><eventSubURL>e</eventSubURL></service>"
                             "<service><serviceType>urn:x:service:Dup:2</serviceType><SCPDURL>s</SCPDURL>"
                             "<controlURL>second</controlURL><eventSubURL>e</eventSubURL></service>"
                             "</serviceList></device></root>",
                             "dup");
    ASSERT_NE(d, nullptr);
    for (const char* type : {"urn:x:service:Dup:1", "urn:x:service:Dup:2"}) {
        UPnPService* found = GenericCP_GetService(d, type);
        ASSERT_NE(found, nullptr) << type;
        EXPECT_NE(std::string(found->mControlURL).find("second"), std::string::npos) << type;
    }
    DestroyTestDevice(d);
}

TEST(GenericCPQuery, ServicesOfRealDevices)
{
    BareControlPoint cp;
    UPnPDevice* server = cp.Parse(ReadDeviceFixture("minidlna/rootDesc.xml"), "4d696e69-444c-164e-9d41-b827eb000001");
    ASSERT_NE(server, nullptr);
    UPnPDevice* box = cp.Parse(ReadDeviceFixture("handmade/embedded.xml"), "renderer-0003");
    ASSERT_NE(box, nullptr);
    struct Case {
        UPnPDevice* mDevice;
        const char* mType;
        bool mFound;
    } cases[] = {
        {server, "urn:schemas-upnp-org:service:ContentDirectory:1", true},
        {server, "urn:microsoft.com:service:X_MS_MediaReceiverRegistrar:1", true},
        {server, "urn:schemas-upnp-org:service:AVTransport:1", false},
        {server, "urn:schemas-upnp-org:service:ContentDirectory:2", false},
        // The embedded renderer offers RenderingControl at version 2 only.
        {box, "urn:schemas-upnp-org:service:RenderingControl:1", true},
        {box, "urn:schemas-upnp-org:service:AVTransport:1", true},
        {box, "urn:schemas-upnp-org:service:RenderingControl:3", false},
        {box, "urn:schemas-upnp-org:service:Root:1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GenericCP_GetService(c.mDevice, c.mType) != nullptr, c.mFound) << c.mType;
    DestroyTestDevice(server);
    DestroyTestDevice(box);
}

TEST(GenericCPQuery, ActionsAndVariablesOfRealSCPDs)
{
    ServiceWithSCPD avt(ReadDeviceFixture("gmediarender/transport.xml"));
    ServiceWithSCPD rcs(ReadDeviceFixture("gmediarender/control.xml"));
    ServiceWithSCPD cds(ReadDeviceFixture("minidlna/ContentDir.xml"));
    struct Case {
        UPnPService* mService;
        const char* mName;
        bool mAction;
        bool mVariable;
    } cases[] = {
        {avt.mService, "Play", true, false},
        {avt.mService, "TransportState", false, true},
        {avt.mService, "transportstate", false, false},
        {avt.mService, "CurrentPlayMode", false, true},
        {rcs.mService, "SetVolume", true, false},
        {rcs.mService, "Volume", false, true},
        {cds.mService, "Browse", true, false},
        {cds.mService, "SystemUpdateID", false, true},
        {cds.mService, "FreeFormQuery", false, false},
        {nullptr, "Play", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GenericCP_HasAction(c.mService, c.mName) != 0, c.mAction) << c.mName;
        EXPECT_EQ(GenericCP_HasStateVariable(c.mService, c.mName), c.mVariable ? 1 : 0) << c.mName;
        EXPECT_EQ(GenericCP_GetStateVariable(c.mService, c.mName) != nullptr, c.mVariable) << c.mName;
    }
    EXPECT_EQ(GenericCP_GetUInt16VariableMaxValue(rcs.mService, "Volume", 7), 100);
    EXPECT_EQ(GenericCP_GetUInt16VariableMinValue(rcs.mService, "Volume", 7), 0);
    EXPECT_EQ(GenericCP_GetUInt16VariableStepValue(rcs.mService, "Volume", 7), 1);
    ExpectSteps(rcs.mService, {{"Volume", 50, 1, 1, 51}, {"Volume", 50, 0, 1, 49}, {"Volume", 100, 1, 0, 0}},
                "gmediarender");
}

TEST(GenericCPQuery, AllowedValuesOfRealSCPDsInStoredOrder)
{
    ServiceWithSCPD avt(ReadDeviceFixture("gmediarender/transport.xml"));
    const UPnPStateVariable* state = GenericCP_GetStateVariable(avt.mService, "TransportState");
    ASSERT_NE(state, nullptr);
    std::string expected;
    for (uint32_t i = 0; i < state->mAllowedValueCount; ++i)
        expected += (i > 0 ? "," : "") + std::string(state->mAllowedValues[i]);
    EXPECT_EQ(Take(GenericCP_GetAllowedValueList(avt.mService, "TransportState", nullptr)), expected);
    EXPECT_EQ(expected.substr(expected.rfind(',') + 1), "STOPPED");   // first in the description
    EXPECT_EQ(GenericCP_IsAllowedValue(avt.mService, "TransportState", "PLAYING"), 1);
    EXPECT_EQ(GenericCP_IsAllowedValue(avt.mService, "TransportState", "playing"), 0);

    ServiceWithSCPD small(ReadDeviceFixture("handmade/scpd-small.xml"));
    const char* defaultValue = nullptr;
    EXPECT_EQ(Take(GenericCP_GetAllowedValueList(small.mService, "CurrentPlayMode", &defaultValue)),
              "REPEAT_ONE,SHUFFLE,NORMAL");
    EXPECT_STREQ(defaultValue, "NORMAL");
    EXPECT_EQ(Take(GenericCP_GetAllowedValueList(small.mService, "Volume", &defaultValue)), "");
    EXPECT_EQ(defaultValue, nullptr);
}

TEST(GenericCPQueryDeathTest, ServiceLookUpAssertsTheDevice)
{
    UPnPDevice stale{};
    EXPECT_DEATH(GenericCP_GetService(&stale, "urn:x:service:T:1"),
                 "\\(\\(aDevice\\) != NULL\\) && \\(\\(aDevice\\)->_mMagicNumber == \\(0xCAFECAFE\\)\\)");
}
