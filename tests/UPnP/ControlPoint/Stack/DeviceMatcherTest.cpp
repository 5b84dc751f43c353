/*
 * Checks how configured rules give a device its matching name, from loading the rules down to
 * comparing a single value. The fixture puts the rule text in a config folder, builds a stack on
 * it and turns parsed descriptions into device objects. A test has to call LoadDeviceMatchingRules
 * before a device can get a name. The parser and the evaluator are also tested alone, without a
 * stack.
 */
#include "UPnP/ControlPoint/Stack/DeviceMatcherParser.h"

#include <gtest/gtest.h>

#include <string>

#include "UPnP/ControlPoint/Stack/DeviceMatcherEvaluator.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/ControlPoint/Stack/StackControlPointModule.h"
#include "support/GenericCPTestSupport.h"
#include "support/LogCapture.h"
#include "support/StackTestSupport.h"

namespace {

// Rules in file order; the first that holds names the device.
const char* const kRules =
    "[upnp]\nallip=1\n"
    "[DeviceMatchingRules]\n"
    "Empty=\n"
    "Derived=FriendlyName derivedfrom \"Ondex\"\n"
    "Broken=ModelName = \n"
    "Presentation=PresentationURL = \"/\"\n"
    "OldRenderer=ModelNumber.d < \"0.5\" and modelname = \"gmediarender\"\n"
    "Renderer=MODELNAME = \"gmediarender\"\n"
    "MiniServer=ModelNumber = \"1.3.0\" and Server contains \"MiniDLNA\"\n"
    "AnyOndex=friendlyName startsWith \"Ondex\"\n";

class DeviceMatcherTest : public ::testing::Test {
protected:
    DeviceMatcherTest() : mConfig(kRules), mStack("Stack.ini") {}

    // A device object with the texts of a description fixture.
    std::unique_ptr<TestDevice> FromFixture(const std::string& aPath, const std::string& aUDN,
                                            const std::string& aServer)
    {
        // Parse yields null when it refuses the document or finds no device with this UDN, so the
        // fixture path and aUDN must belong together.
        UPnPDevice* engine = mControlPoint.Parse(ReadDeviceFixture(aPath), aUDN);
        EXPECT_NE(nullptr, engine);
        if (engine == nullptr)
            return nullptr;
        std::unique_ptr<TestDeviceRecord> record = TestDeviceRecord::FromEngine(&mStack, engine);
        // The server text is set per case, so one description can meet or miss a rule on Server.
        record->mServer = aServer.c_str();
        std::unique_ptr<TestDevice> device(
            new TestDevice(&mStack, kUPnPDevice_ContentServer, nullptr, record.get(), nullptr));
        // The engine device goes last, after the record and the test device have been built from
        // its texts. The test device was given a null engine handle, so it holds no handle to what
        // is destroyed here.
        DestroyTestDevice(engine);
        return device;
    }

    UPnPStackControlPointModule* Module() { return mStack.GetStackModule(); }

    // Declared before mStack so that the rule text is in place when the stack is built, and is
    // removed after the stack is gone.
    TestConfigFolder mConfig;
    UPnPStack mStack;
    BareControlPoint mControlPoint;
};

TEST_F(DeviceMatcherTest, LoadingKeepsTheRulesThatParse)
{
    LogCapture log;
    Module()->LoadDeviceMatchingRules(&mStack);
    // Four of the eight entries remain. Empty has no rule, Derived uses an unknown operator,
    // Broken lacks a value and Presentation names a property outside the table.
    EXPECT_EQ(4u, Module()->GetDeviceMatchingRuleCount());
    EXPECT_EQ(1u, log.Count("Loading device matching rules\n"));
    EXPECT_EQ(1u, log.Count("Invalid device matching rule for 'Derived' (rule: 'FriendlyName derivedfrom \"Ondex\"')"));
    EXPECT_EQ(1u, log.Count("Invalid device matching rule for 'Broken'"));
    EXPECT_EQ(1u, log.Count("Invalid device matching rule for 'Presentation'"));
    // An empty value is skipped without a message.
    EXPECT_EQ(0u, log.Count("'Empty'"));
    EXPECT_EQ(0u, log.Count("rules for Empty"));
    EXPECT_EQ(1u, log.Count("Loading device matching rules for Renderer\n"));
    // Each load starts again from an empty table.
    Module()->LoadDeviceMatchingRules(&mStack);
    // A load that appended to the old table would give 8 here.
    EXPECT_EQ(4u, Module()->GetDeviceMatchingRuleCount());
}

TEST_F(DeviceMatcherTest, FirstRuleInFileOrderNamesTheFixtureDevices)
{
    Module()->LoadDeviceMatchingRules(&mStack);
    struct Case {
        const char* fixture;
        const char* udn;
        const char* server;
        const char* rule;
    } cases[] = {
        // Model number 0.1: OldRenderer and Renderer and AnyOndex hold.
        {"gmediarender/description.xml", "6d656469-6172-656e-6465-720000000001", "Linux UPnP/1.0 GMediaRender/0.1",
         "OldRenderer"},
        // "1.3.0" is no floating-point number: the text rule takes it.
        {"minidlna/rootDesc.xml", "4d696e69-444c-164e-9d41-b827eb000001",
         "Debian DLNADOC/1.50 UPnP/1.0 MiniDLNA/1.3.0", "MiniServer"},
        {"minidlna/rootDesc.xml", "4d696e69-444c-164e-9d41-b827eb000001", "Other/1.0", "AnyOndex"},
    };
    // The last case repeats the MiniDLNA description with another server text. The second half of
    // MiniServer then fails, and the search goes on to AnyOndex, which holds for the friendly name
    // "Ondex Test Server".
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + c.server);
        std::unique_ptr<TestDevice> device = FromFixture(c.fixture, c.udn, c.server);
        ASSERT_NE(nullptr, device);
        EXPECT_STREQ(c.rule, Module()->GetDeviceMatchingRuleName(device.get()).c_str());
        EXPECT_STREQ(c.rule, device->GetMatchingID().c_str());
    }
}

TEST_F(DeviceMatcherTest, NoRuleHoldingGivesTheEmptyName)
{
    TestDevice device(&mStack, kUPnPDevice_Renderer, nullptr, "udn", "Kitchen");
    EXPECT_STREQ("", device.GetMatchingID().c_str()); // no rule loaded yet
    Module()->LoadDeviceMatchingRules(&mStack);
    // Still empty after loading: "Kitchen" does not start with "Ondex", and the other rules need
    // model texts that this device was not given.
    EXPECT_STREQ("", device.GetMatchingID().c_str());
}

TEST(DeviceMatcherParser, PropertyTableAndRefusedOperator)
{
    UPnPDeviceMatcherParser parser(zoCString("*"));
    const char* names[] = {"FriendlyName", "Manufacturer", "ManufacturerURL", "ModelDescription",
                           "ModelName",    "ModelNumber",  "ModelNumber.d",   "ModelURL",
                           "SerialNumber", "UPC",          "Server"};
    // Property ids start at 1 and follow the order of this list, so id 5 is ModelName. Unknown
    // names give -1, and an id past the end gives a null name.
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(i + 1, parser.GetPropertyID(zoCString(names[i]))) << names[i];
        EXPECT_STREQ(names[i], UPnPDeviceMatcherParser::GetPropertyName(i + 1));
    }
    EXPECT_EQ(5, parser.GetPropertyID(zoCString("modelname")));
    EXPECT_EQ(7, parser.GetPropertyID(zoCString("MODELNUMBER.D")));
    EXPECT_EQ(-1, parser.GetPropertyID(zoCString("PresentationURL")));
    // The suffix is part of the name. An unknown one is refused and does not fall back to
    // ModelNumber.
    EXPECT_EQ(-1, parser.GetPropertyID(zoCString("ModelNumber.x")));
    EXPECT_EQ(nullptr, UPnPDeviceMatcherParser::GetPropertyName(12));
    EXPECT_FALSE(parser.OperandSupported("derivedfrom"));
    EXPECT_TRUE(parser.OperandSupported("contains"));
}

TEST(DeviceMatcherEvaluator, ValueTypesDecideTheComparison)
{
    UPnPDeviceMatcherEvaluator evaluator;
    // The same value is entered as text and as a number. As text "10" sorts before "9" because '1'
    // is less than '9'; as a number 10 is greater than 9.
    evaluator.AddEntry("ModelNumber", "10", UPnPDeviceMatcherEvaluator::kTypeText);
    evaluator.AddEntry("ModelNumber.d", "10", UPnPDeviceMatcherEvaluator::kTypeDouble);
    evaluator.AddEntry("UPC", "0042", UPnPDeviceMatcherEvaluator::kTypeInteger);
    struct Case {
        const char* rule;
        bool holds;
    } cases[] = {
        {"ModelNumber.d > \"9\"", true},   // as numbers
        {"ModelNumber > \"9\"", false},    // as texts
        {"modelnumber < \"9\"", true},
        {"ModelNumber.d = \"10.0\"", true},
        {"UPC = \"42\"", true},
        {"Serialnumber exists true", false}, // not given: false
    };
    for (const Case& c : cases) {
        UPnPDeviceMatcherParser parser{zoCString(c.rule)};
        // Parsing must succeed first, so that a false result below means the comparison failed and
        // not that the rule was refused.
        ASSERT_TRUE(parser.Parse()) << c.rule;
        EXPECT_EQ(c.holds, parser.Evaluate(&evaluator)) << c.rule;
    }
}

} // namespace
