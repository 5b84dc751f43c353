// The service-manager module on a media server of the scripted fake device.

#include <gtest/gtest.h>

#include <string>

#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/Stack/OndexStatus.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/ControlPoint/X_ServiceManager/X_ServiceManagerCommands.h"
#include "UPnP/ControlPoint/X_ServiceManager/X_ServiceManagerControlPointModule.h"
#include "support/FakeServerScript.h"
#include "support/LogCapture.h"
#include "support/ScratchDir.h"

namespace {

class DeviceCommand : public UPnPCommand {
public:
    DeviceCommand(UPnPDeviceBase* aDevice, unsigned long anID) : UPnPCommand(aDevice, anID, 0) { performCommand(); }
};

class X_ServiceManagerModuleTest : public ::testing::Test {
protected:
    void Start()
    {
        mScript.mRoot = "mediaserver/rootDescAll.xml";
        ASSERT_TRUE(mDevice.Start(mScript.Spec())) << mDevice.Error();
        ASSERT_TRUE(mHost.Stack().start());
        mHost.Add(kServerUDN, mDevice.Url("/rootDesc.xml"));
        ASSERT_TRUE(mHost.Pump([&] { return mHost.Count(kCmdContentServerAdded_ID) > 0; }));
        mServer = mHost.Server(kServerUDN);
        ASSERT_NE(nullptr, mServer);
    }

    const ServerSeen* Wait(unsigned long aUniqueID)
    {
        mHost.Pump([&] { return mHost.ByUniqueID(aUniqueID) != nullptr; });
        return mHost.ByUniqueID(aUniqueID);
    }

    std::string Arguments(const std::string& anAction) const
    {
        for (const std::string& r : mDevice.Requests()) {
            if (r.find("#" + anAction + "\"") == std::string::npos)
                continue;
            size_t at = r.find("<u:" + anAction);
            size_t open = r.find('>', at);
            size_t close = r.find("</u:" + anAction, open);
            return r.substr(open + 1, close - open - 1);
        }
        return std::string();
    }

    FakeServerScript mScript;
    FakeDevice mDevice;
    ServerStack mHost;
    UPnPContentServer* mServer = nullptr;
};

TEST_F(X_ServiceManagerModuleTest, ActionsSendTheirArgumentsInOrderEscaped)
{
    // The GetProperty answer waits for the gate: the value is read while
    // nothing can write it.
    ScratchDir dir;
    const std::string gate = dir.File("gate");
    mScript.mAnswers["/ctl/X_ServiceManager#GetProperty"] =
        "{\"hold_until\": " + FakeDevice::Quote(gate) + ", " + Response({{"Value", "v1"}}).substr(1);
    Start();
    unsigned long set = (new CmdXServiceManagerSetProperty(mServer, "s<1>", "p&", "x\"y", "v"))->mUniqueID;
    CmdXServiceManagerGetProperty* get = new CmdXServiceManagerGetProperty(mServer, "s", "prop", "a,b");
    EXPECT_TRUE(get->mValue.IsEmpty());
    unsigned long getID = get->mUniqueID;
    dir.Write("gate", "");
    unsigned long act = (new CmdXServiceManagerPerformAction(mServer, "s", "go", "<p/>"))->mUniqueID;
    ASSERT_NE(nullptr, Wait(set));
    ASSERT_NE(nullptr, Wait(getID));
    ASSERT_NE(nullptr, Wait(act));
    EXPECT_EQ(kOndexStatus_OK, mHost.ByUniqueID(set)->mError);
    EXPECT_EQ(kOndexStatus_OK, mHost.ByUniqueID(getID)->mError);
    EXPECT_EQ("v1", mHost.ByUniqueID(getID)->mText) << "the answer's Value is copied";
    EXPECT_EQ(kOndexStatus_OK, mHost.ByUniqueID(act)->mError);
    EXPECT_EQ("<ServiceID>s&lt;1&gt;</ServiceID><PropertyID>p&amp;</PropertyID><Parameter>x&quot;y</Parameter>"
              "<PropertyValue>v</PropertyValue>",
              Arguments("SetProperty"));
    EXPECT_EQ("<ServiceID>s</ServiceID><Property>prop</Property><Parameters>a,b</Parameters>",
              Arguments("GetProperty"));
    EXPECT_EQ("<ServiceID>s</ServiceID><ActionID>go</ActionID><Parameter>&lt;p/&gt;</Parameter>",
              Arguments("PerformAction"));
}

TEST_F(X_ServiceManagerModuleTest, UnknownIDOfTheRangeIsRefusedWithMinusFour)
{
    Start();
    LogCapture log;
    DeviceCommand* command = new DeviceCommand(mServer, 0x3005);
    unsigned long id = command->mUniqueID;
    X_ServiceManagerControlPointModule* module =
        static_cast<X_ServiceManagerControlPointModule*>(mHost.Stack().GetModule("X_ServiceManager"));
    ASSERT_NE(nullptr, module);
    EXPECT_EQ(nullptr, module->GetCommandName(command));
    ASSERT_NE(nullptr, Wait(id));
    EXPECT_EQ(kOndexStatus_NoSuchService, mHost.ByUniqueID(id)->mError);
    EXPECT_EQ(1u, log.Count("Unable to perform X_ServiceManager command ''(ID=0x3005)"));
}

TEST_F(X_ServiceManagerModuleTest, ServerBeingRemovedGivesMinusSevenAndSendsNothing)
{
    Start();
    size_t before = mDevice.Requests().size();
    mServer->setRemoveInProgress();
    unsigned long id = (new CmdXServiceManagerSetProperty(mServer, "s", "p", "", "v"))->mUniqueID;
    ASSERT_NE(nullptr, Wait(id));
    EXPECT_EQ(kOndexStatus_DeviceRemoved, mHost.ByUniqueID(id)->mError);
    EXPECT_EQ(before, mDevice.Requests().size());
}

TEST_F(X_ServiceManagerModuleTest, ASecondModuleOfTheNameLeavesOne)
{
    Start();
    UPnPControlPointModule* first = mHost.Stack().GetModule("X_ServiceManager");
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->GetConfigFile().IsEmpty());
    EXPECT_EQ(0x3000ul, first->GetFirstID());
    EXPECT_EQ(0x30FFul, first->GetLastID());
    new X_ServiceManagerControlPointModule(&mHost.Stack());
    EXPECT_EQ(first, mHost.Stack().GetModule("X_ServiceManager"));
    // The kept module still serves its commands.
    unsigned long id = (new CmdXServiceManagerPerformAction(mServer, "s", "a", "p"))->mUniqueID;
    ASSERT_NE(nullptr, Wait(id));
    EXPECT_EQ(kOndexStatus_OK, mHost.ByUniqueID(id)->mError);
}

} // namespace
