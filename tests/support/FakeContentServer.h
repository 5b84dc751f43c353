#ifndef TESTS_SUPPORT_FAKECONTENTSERVER_H
#define TESTS_SUPPORT_FAKECONTENTSERVER_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UPnP/ControlPoint/MediaServer/ContentServer.h"
#include "UPnP/ControlPoint/MediaServer/ContentServerCommands.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/FakeServerScript.h"

// A fixture with a host stack and one scripted fake media server announced to
// it by hand, and readers of the requests the server recorded.
class FakeContentServerTest : public ::testing::Test {
protected:
    void Start(const std::string& aConfig = ServerStackConfig())
    {
        mHost.reset(new ServerStack(aConfig));
        OnStackMade();
        ASSERT_TRUE(mDevice.Start(mScript.Spec())) << mDevice.Error();
        ASSERT_TRUE(mHost->Stack().start());
        mHost->Add(kServerUDN, mDevice.Url("/rootDesc.xml"));
        ASSERT_TRUE(mHost->Pump([&] { return mHost->Count(kCmdContentServerAdded_ID) > 0; }));
        mServer = mHost->Server(kServerUDN);
        ASSERT_NE(nullptr, mServer);
    }
    // Modules a test adds before the stack starts.
    virtual void OnStackMade() {}

    // The stack goes first, while what its completions reach still lives.
    void TearDown() override
    {
        if (mHost) {
            mHost->mOnCompletion = nullptr;
            mHost.reset();
        }
    }

    const ServerSeen* Wait(unsigned long aUniqueID)
    {
        mHost->Pump([&] { return mHost->ByUniqueID(aUniqueID) != nullptr; });
        return mHost->ByUniqueID(aUniqueID);
    }

    static std::string Argument(const std::string& aRequest, const std::string& aName)
    {
        size_t start = aRequest.find("<" + aName + ">");
        if (start == std::string::npos)
            return "(none)";
        start += aName.size() + 2;
        return aRequest.substr(start, aRequest.find("</" + aName + ">", start) - start);
    }
    // One argument of each request of an action, in order.
    std::vector<std::string> Sent(const std::string& anAction, const std::string& anArgument) const
    {
        std::vector<std::string> out;
        for (const std::string& r : mDevice.Requests()) {
            if (r.find("#" + anAction + "\"") != std::string::npos)
                out.push_back(Argument(r, anArgument));
        }
        return out;
    }
    // "StartingIndex/RequestedCount" of each request of an action.
    std::vector<std::string> Pages(const std::string& anAction) const
    {
        std::vector<std::string> out;
        for (const std::string& r : mDevice.Requests()) {
            if (r.find("#" + anAction + "\"") != std::string::npos)
                out.push_back(Argument(r, "StartingIndex") + "/" + Argument(r, "RequestedCount"));
        }
        return out;
    }
    size_t CountSent(const std::string& anAction) const { return Sent(anAction, "SOAP").size(); }

    void BrowseAnswers(const std::string& anAnswers) { mScript.mAnswers["/ctl/ContentDir#Browse"] = anAnswers; }

    FakeServerScript mScript;
    FakeDevice mDevice;
    std::unique_ptr<ServerStack> mHost;
    UPnPContentServer* mServer = nullptr;
};

#endif
