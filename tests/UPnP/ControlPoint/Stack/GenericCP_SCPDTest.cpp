/*
 * Feeds SCPD documents to GenericCP_ProcessSCPD and checks the action list, state variables,
 * allowed values and error value that end up on the parsed device. ParsedService first parses a
 * minimal device description, because the SCPD results are stored on an existing service and its
 * device. The Actions and Allowed helpers copy the resulting list and array into string vectors,
 * so that one comparison covers both content and order.
 */
#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "support/GenericCPTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ParsedService {
    BareControlPoint mCP;
    UPnPDevice* mDevice = nullptr;
    UPnPService* mService = nullptr;

    // A fresh device is built for each instance, so mSCPDError and the lists show the effect of
    // this one document only.
    explicit ParsedService(const std::string& aSCPD)
    {
        mDevice = mCP.Parse("<root><device><UDN>uuid:s</UDN><serviceList><service><serviceType>urn:x:service:T:1"
                            "</serviceType><SCPDURL>s</SCPDURL><controlURL>c</controlURL><eventSubURL>e"
                            "</eventSubURL></service></serviceList></device></root>",
                            "s");
        mService = mDevice->mFirstService;
        GenericCP_ProcessSCPD(aSCPD.data(), (int)aSCPD.size(), mService);
    }
    // The device goes in the destructor body, before the member mCP that parsed it is destroyed.
    ~ParsedService() { DestroyTestDevice(mDevice); }
};

std::vector<std::string> Actions(UPnPService* aService)
{
    std::vector<std::string> names;
    for (UPnPAction* a = aService->mActions; a != nullptr; a = a->mNext)
        names.push_back(a->mName);
    return names;
}

std::vector<std::string> Allowed(UPnPStateVariable* aVariable)
{
    std::vector<std::string> values;
    // Bounded by the count alone, so a variable with a null array and count 0 gives an empty
    // vector.
    for (uint32_t i = 0; i < aVariable->mAllowedValueCount; ++i)
        values.push_back(aVariable->mAllowedValues[i]);
    return values;
}

} // namespace

TEST(GenericCPSCPD, ActionsAndVariablesInReverseOrderWithoutNamelessEntries)
{
    ParsedService p(ReadDeviceFixture("handmade/scpd-small.xml"));
    EXPECT_EQ(p.mDevice->mSCPDError, 0);
    EXPECT_EQ(Actions(p.mService), (std::vector<std::string>{"Stop", "Play"}));
    std::vector<std::string> names;
    for (UPnPStateVariable* v = p.mService->mStateVariables; v != nullptr; v = v->mNext) {
        names.push_back(v->mName);
        EXPECT_EQ(v->mService, p.mService);
    }
    // New entries go to the head of the list, so the variable that comes last in the document is
    // met first.
    EXPECT_EQ(names, (std::vector<std::string>{"Volume", "Empty", "CurrentPlayMode"}));
    UPnPStateVariable* volume = p.mService->mStateVariables;
    EXPECT_STREQ(volume->mMinimum, "0");
    EXPECT_STREQ(volume->mMaximum, "100");
    EXPECT_STREQ(volume->mStep, "5");
    EXPECT_EQ(volume->mDefaultValue, nullptr);
    UPnPStateVariable* empty = volume->mNext;
    EXPECT_EQ(empty->mAllowedValues, nullptr);
    EXPECT_EQ(empty->mAllowedValueCount, 0u);
    UPnPStateVariable* mode = empty->mNext;
    EXPECT_STREQ(mode->mDefaultValue, "NORMAL");
    EXPECT_EQ(Allowed(mode), (std::vector<std::string>{"REPEAT_ONE", "SHUFFLE", "NORMAL"}));
}

TEST(GenericCPSCPD, RealRendererTransport)
{
    ParsedService p(ReadDeviceFixture("gmediarender/transport.xml"));
    EXPECT_EQ(p.mDevice->mSCPDError, 0);
    EXPECT_NE(GenericCP_HasAction(p.mService, "SetAVTransportURI"), 0);
    EXPECT_NE(GenericCP_HasAction(p.mService, "Play"), 0);
    // Action names are compared with case: "Play" is found, "play" is not.
    EXPECT_EQ(GenericCP_HasAction(p.mService, "play"), 0);
    UPnPStateVariable* state = nullptr;
    for (UPnPStateVariable* v = p.mService->mStateVariables; v != nullptr; v = v->mNext)
        if (std::string(v->mName) == "TransportState")
            state = v;
    ASSERT_NE(state, nullptr);
    // Checked before the next line, where count - 1 would wrap around for an unsigned count of 0.
    ASSERT_GT(state->mAllowedValueCount, 2u);
    EXPECT_STREQ(state->mAllowedValues[state->mAllowedValueCount - 1], "STOPPED");
}

TEST(GenericCPSCPD, LaterAllowedValueListReplacesEarlier)
{
    ParsedService p("<scpd><serviceStateTable><stateVariable><name>V</name>"
                    "<allowedValueList><allowedValue>a</allowedValue><allowedValue>b</allowedValue></allowedValueList>"
                    "<allowedValueList><allowedValue>c</allowedValue></allowedValueList>"
                    "</stateVariable></serviceStateTable></scpd>");
    ASSERT_NE(p.mService->mStateVariables, nullptr);
    // Appending would leave three values here; the second list discards a and b and leaves c.
    EXPECT_EQ(Allowed(p.mService->mStateVariables), (std::vector<std::string>{"c"}));
}

TEST(GenericCPSCPD, UnusableDocumentsSetTheError)
{
    // The inputs are plain text, markup that ends with its elements still open, and a document of
    // length 0.
    for (const char* doc : {"not xml at all", "<scpd><actionList>", ""}) {
        ParsedService p(doc);
        EXPECT_EQ(p.mDevice->mSCPDError, 2) << doc;
        EXPECT_EQ(p.mService->mActions, nullptr);
    }
}
