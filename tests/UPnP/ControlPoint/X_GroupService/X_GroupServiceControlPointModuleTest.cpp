// The group-service module against fake group renderers (each a fake device
// on its own port): commands, renderer bookkeeping, commits, stop and
// restart.

#include "UPnP/ControlPoint/X_GroupService/X_GroupServiceControlPointModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "UPnP/ControlPoint/MediaRenderer/Renderer.h"
#include "UPnP/ControlPoint/MediaRenderer/RendererControlPointModule.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "UPnP/ControlPoint/Stack/ServiceCallbackData.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/ControlPoint/X_GroupService/GroupBuilder.h"
#include "UPnP/ControlPoint/X_GroupService/Ondex_X_GroupService.h"
#include "UPnP/ControlPoint/X_GroupService/X_GroupServiceCommands.h"
#include "platform/ILib/ILibChain.h"
#include "platform/zoLog/zoLog.h"
#include "support/FakeDevice.h"
#include "support/LogCapture.h"
#include "support/RendererStack.h"
#include "support/StackTestSupport.h"

namespace {

const char kCapability[] = "party";
const char kMaster[] = "6d656469-6172-656e-6465-7200000000b1";
const char kSlave1[] = "6d656469-6172-656e-6465-7200000000b2";
const char kSlave2[] = "6d656469-6172-656e-6465-7200000000b3";
const char kGroupUDN[] = "5f0c2a8e-7d41-4b6a-9c3e-2b1d0e9f8a70";

std::string Escape(const std::string& aText)
{
    std::string out;
    for (char c : aText) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string Capabilities(const std::string& aUDN)
{
    return "<GroupCapabilities><Capability name=\"party\" active=\"1\"><UDN>" + aUDN +
           "</UDN></Capability><Capability name=\"stereo\" active=\"0\"><UDN>s-" + aUDN +
           "</UDN></Capability></GroupCapabilities>";
}

// The group of the master and both slaves, as each of them describes it.
std::string GroupDocument()
{
    return std::string("<GroupInfo capability=\"party\"><GroupUDN>") + kGroupUDN +
           "</GroupUDN><FriendlyName>Living room</FriendlyName><Master udn=\"" + kMaster +
           "\" name=\"Master\"/><Slave udn=\"" + kSlave1 + "\" name=\"One\"/><Slave udn=\"" + kSlave2 +
           "\" name=\"Two\"/></GroupInfo>";
}

std::string Response(const std::string& aName, const std::string& aValue)
{
    return "{\"response\": {\"" + aName + "\": " + FakeDevice::Quote(Escape(aValue)) + "}}";
}

const char kSetOK[] = "{\"response\": {}}";

// One fake group renderer: its UDN, its capabilities and group documents
// (the group information "" for none), and its answers (JSON list items).
struct Member {
    std::string mUDN;
    std::string mCapabilities;
    std::string mInfo;
    std::string mSetAnswers = kSetOK;
    std::string mMoreInfoAnswers;    // GetGroupInfo answers after discovery's
    std::string mCapabilityAnswers;  // GetGroupCapabilities answers after discovery's
};

Member GroupMember(const std::string& aUDN, const std::string& aSetAnswers = kSetOK)
{
    Member m;
    m.mUDN = aUDN;
    m.mCapabilities = Capabilities(aUDN);
    m.mInfo = GroupDocument();
    m.mSetAnswers = aSetAnswers;
    return m;
}

std::string CMAnswers()
{
    return "\"" + std::string(kCMControl) +
           "\": {\"GetProtocolInfo\": [{\"response\": {\"Source\": \"\", \"Sink\": \"http-get:*:audio/wav:*\"}}], "
           "\"GetCurrentConnectionInfo\": [{\"response\": [[\"RcsID\", \"0\"], [\"AVTransportID\", \"0\"], "
           "[\"ProtocolInfo\", \"\"], [\"PeerConnectionManager\", \"\"], [\"PeerConnectionID\", \"-1\"], "
           "[\"Direction\", \"Input\"], [\"Status\", \"OK\"]]}]}";
}

std::string Spec(const Member& aMember)
{
    std::string capabilities = Response("Capabilities", aMember.mCapabilities);
    if (!aMember.mCapabilityAnswers.empty())
        capabilities += ", " + aMember.mCapabilityAnswers;
    std::string info = Response("GroupInfo", aMember.mInfo);
    if (!aMember.mMoreInfoAnswers.empty())
        info += ", " + aMember.mMoreInfoAnswers;
    return "{\"group_renderer\": {\"udn\": \"uuid:" + aMember.mUDN + "\", \"name\": \"R " + aMember.mUDN.substr(34) +
           "\"}, \"soap\": {" + CMAnswers() + ", \"" + kGroupControl + "\": {\"GetGroupCapabilities\": [" +
           capabilities + "], \"GetGroupInfo\": [" + info + "], \"SetGroupInfo\": [" + aMember.mSetAnswers + "]}}}";
}

struct Seen {
    unsigned long mCommandID;
    int mError;
    unsigned long mUniqueID;
    std::string mText;
};

// A host with the renderer and group-service modules, the fake group
// renderers and, when asked, gmediarender's description without the group
// service.
class GroupStack {
public:
    explicit GroupStack(const std::vector<Member>& aMembers, bool aPlain = false)
        : mConfig("[upnp]\nallip=1\nInterfaces=lo\n[ControlPoint]\nDisableSSDP=1\n"), mMembers(aMembers)
    {
        for (const Member& m : aMembers) {
            mFakes.emplace_back(new FakeDevice());
            mOk = mFakes.back()->Start(Spec(m)) && mOk;
        }
        if (aPlain) {
            mPlain.reset(new FakeDevice());
            mOk = mPlain->Start(RendererSpec(CMAnswers())) && mOk;
        }
        mStack.reset(new UPnPStack(&sWakeUp, &sCompletion, this, "Stack.ini"));
        new UPnPRendererControlPointModule(mStack.get(), mStack->getConfigFile());
        mModule = new X_GroupServiceControlPointModule(mStack.get());
        mOk = mStack->start() && mOk;
    }
    ~GroupStack()
    {
        mStack->stop();
        mStack.reset();
    }

    bool Ok() const { return mOk; }
    UPnPStack& Stack() { return *mStack; }
    X_GroupServiceControlPointModule& Module() { return *mModule; }

    // Adds every fake by hand and waits until each is announced.
    bool AddAll()
    {
        size_t before = Count(kCmdRendererAdded_ID);
        for (size_t i = 0; i < mMembers.size(); ++i)
            mStack->addDevice(mMembers[i].mUDN.c_str(), mFakes[i]->Url("/group-renderer.xml").c_str(),
                              kRendererType);
        size_t expected = before + mMembers.size();
        if (mPlain) {
            mStack->addDevice(kPlainRendererUDN, mPlain->Url("/description.xml").c_str(), kRendererType);
            ++expected;
        }
        return Pump([&] { return Count(kCmdRendererAdded_ID) == expected; });
    }
    UPnPDeviceBase* Renderer(const std::string& aUDN)
    {
        return mStack->getDeviceByUDN(aUDN.c_str(), kUPnPDevice_Renderer, false);
    }
    UPnPDeviceBase* Plain() { return Renderer(kPlainRendererUDN); }
    void Remove(size_t anIndex)
    {
        mStack->removeDevice(mMembers[anIndex].mUDN.c_str(), mFakes[anIndex]->Url("/group-renderer.xml").c_str());
    }

    bool Pump(const std::function<bool()>& aDone, int aTimeoutMs = 5000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            mStack->handleEvent();
            if (aDone())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        mStack->handleEvent();
        return aDone();
    }
    // The completion of that unique ID, null until the host received it.
    const Seen* Find(unsigned long aUniqueID) const
    {
        for (const Seen& s : mSeen)
            if (s.mUniqueID == aUniqueID)
                return &s;
        return nullptr;
    }
    const Seen* WaitFor(unsigned long aUniqueID, int aTimeoutMs = 5000)
    {
        Pump([&] { return Find(aUniqueID) != nullptr; }, aTimeoutMs);
        return Find(aUniqueID);
    }
    size_t Count(unsigned long aCommandID) const
    {
        size_t count = 0;
        for (const Seen& s : mSeen)
            count += s.mCommandID == aCommandID ? 1 : 0;
        return count;
    }
    // The SOAP requests of that action one fake received (the plain one for
    // an index past the members).
    std::vector<std::string> Requests(size_t anIndex, const std::string& anAction) const
    {
        const FakeDevice& device = anIndex < mFakes.size() ? *mFakes[anIndex] : *mPlain;
        std::vector<std::string> found;
        for (const std::string& r : device.Requests())
            if (r.find("#" + anAction + "\"") != std::string::npos)
                found.push_back(r);
        return found;
    }
    void OnLoop(const std::function<void()>& aTask)
    {
        struct Job {
            std::function<void()> mTask;
            std::atomic<bool> mDone{false};
        } job;
        job.mTask = aTask;
        ILibChain_RunOnChain(mStack->GetOndexContext()->GetBaseChain(),
                             [](void* aUser, int) {
                                 Job* j = static_cast<Job*>(aUser);
                                 j->mTask();
                                 j->mDone.store(true);
                             },
                             &job);
        Pump([&] { return job.mDone.load(); });
    }

    std::vector<Seen> mSeen;

private:
    static void sWakeUp(UPnPCommand*, void*) {}
    static void sCompletion(UPnPCommand* aCommand, void* aUser)
    {
        GroupStack* self = static_cast<GroupStack*>(aUser);
        Seen seen = {aCommand->mCommandID, aCommand->mError, aCommand->mUniqueID, ""};
        // Raw test commands never carry these two IDs.
        if (aCommand->mCommandID == kCmdXGroupServiceGetGroupInfo_ID)
            seen.mText = static_cast<CmdXGroupServiceGetGroupInfo*>(aCommand)->mGroupInfo.c_str();
        else if (aCommand->mCommandID == kCmdXGroupServiceGetGroupCapabilities_ID)
            seen.mText = static_cast<CmdXGroupServiceGetGroupCapabilities*>(aCommand)->mCapabilities.c_str();
        self->mSeen.push_back(seen);
    }

    TestConfigFolder mConfig;
    std::vector<Member> mMembers;
    std::vector<std::unique_ptr<FakeDevice>> mFakes;
    std::unique_ptr<FakeDevice> mPlain;
    bool mOk = true;
    std::unique_ptr<UPnPStack> mStack;
    X_GroupServiceControlPointModule* mModule = nullptr;
};

std::vector<Member> ThreeMembers(const std::string& aMasterSet = kSetOK, const std::string& aSlave1Set = kSetOK,
                                 const std::string& aSlave2Set = kSetOK)
{
    return {GroupMember(kMaster, aMasterSet), GroupMember(kSlave1, aSlave1Set), GroupMember(kSlave2, aSlave2Set)};
}

// A command the module has no operation for.
class CmdRaw : public UPnPCommand {
public:
    CmdRaw(UPnPDeviceBase* aDevice, unsigned long anID) : UPnPCommand(aDevice, anID, 0) { performCommand(); }
    CmdRaw(UPnPStack* aStack, unsigned long anID, int aCarried) : UPnPCommand(aStack, nullptr, anID)
    {
        mError = aCarried;
        performCommand();
    }
};

} // namespace

TEST(X_GroupServiceModule, DiscoveryFilesRenderersIntoViews)
{
    GroupStack stack(ThreeMembers(), true);
    ASSERT_TRUE(stack.Ok());
    ASSERT_TRUE(stack.AddAll());
    X_GroupServiceControlPointModule& module = stack.Module();
    EXPECT_EQ(4u, module.GetDeviceCount());   // the renderer without group service too
    ASSERT_EQ(1u, zoPtrList_GetCount(module.GetGroupServiceManagerList()));
    UPnPGroupServiceManager* manager = module.GetGroupServiceManager(kCapability);
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(nullptr, module.GetGroupServiceManager("stereo"));
    EXPECT_EQ(3u, manager->GetDeviceCount());
    ASSERT_EQ(1u, manager->GetGroupViewCount());
    UPnPGroupView* view = manager->GetGroupViewAt(0);
    EXPECT_EQ(zoCString(kGroupUDN), view->GetGroupUDN());
    EXPECT_EQ(3u, view->GetDeviceCount());
    EXPECT_EQ(0, view->GetState());

    // The records read at discovery live on the renderer object now.
    UPnPDeviceBase* master = stack.Renderer(kMaster);
    ASSERT_NE(nullptr, master);
    ASSERT_NE(nullptr, master->GetGroupInfo());
    EXPECT_STREQ("Living room", master->GetGroupInfo()->mFriendlyName);
    EXPECT_STREQ(kMaster, master->GetGroupInfo()->mMasterUDN);
    EXPECT_EQ(view->GetGroupInfo(), view->GetDeviceAt(0)->GetGroupInfo());
    UPnPDevice* engine = static_cast<UPnPDevice*>(master->getEngineHandle());
    ASSERT_NE(nullptr, engine);
    EXPECT_EQ(nullptr, engine->mGroupInfo);
    EXPECT_EQ(nullptr, engine->mGroupCapabilities);
    EXPECT_EQ(nullptr, stack.Plain()->GetGroupCapabilities());

    EXPECT_EQ(master, module.GetDeviceByGroupedUDN(kMaster, kCapability));
    EXPECT_EQ(stack.Renderer(kSlave1), module.GetDeviceByGroupedUDN((std::string("s-") + kSlave1).c_str(), "stereo"));
    EXPECT_EQ(nullptr, module.GetDeviceByGroupedUDN(kMaster, "stereo"));
    EXPECT_EQ(nullptr, module.GetDeviceByGroupedUDN("", kCapability));

    // Removals: a slave leaves the view, the last removal drops the manager.
    stack.Remove(2);
    ASSERT_TRUE(stack.Pump([&] { return module.GetDeviceCount() == 3; }));
    EXPECT_EQ(2u, view->GetDeviceCount());
    EXPECT_EQ(5, view->GetState());
    EXPECT_NE(nullptr, view->GetGroupInfo());
    stack.Remove(0);
    stack.Remove(1);
    ASSERT_TRUE(stack.Pump([&] { return module.GetDeviceCount() == 1; }));
    EXPECT_EQ(0u, zoPtrList_GetCount(module.GetGroupServiceManagerList()));
    EXPECT_EQ(nullptr, module.GetGroupServiceManager(kCapability));
}

TEST(X_GroupServiceModule, Commands)
{
    std::vector<Member> members = {GroupMember(kMaster)};
    members[0].mMoreInfoAnswers = "{\"response\": {\"GroupInfo\": \"\"}}";
    members[0].mCapabilityAnswers = Response("Capabilities", "<GroupCapabilities/>");
    GroupStack stack(members, true);
    ASSERT_TRUE(stack.Ok());
    ASSERT_TRUE(stack.AddAll());
    UPnPDeviceBase* renderer = stack.Renderer(kMaster);
    ASSERT_NE(nullptr, renderer);

    // An empty GroupInfo element: 0, and nothing written.
    CmdXGroupServiceGetGroupInfo* info = new CmdXGroupServiceGetGroupInfo(renderer, "stereo");
    const Seen* seen = stack.WaitFor(info->mUniqueID);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(0, seen->mError);
    EXPECT_EQ("", seen->mText);
    std::vector<std::string> requests = stack.Requests(0, "GetGroupInfo");
    ASSERT_EQ(2u, requests.size());
    EXPECT_NE(std::string::npos, requests[1].find("<GroupID>stereo</GroupID>")) << requests[1];

    CmdXGroupServiceGetGroupCapabilities* capabilities = new CmdXGroupServiceGetGroupCapabilities(renderer, "x&y");
    seen = stack.WaitFor(capabilities->mUniqueID);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(0, seen->mError);
    EXPECT_EQ("<GroupCapabilities/>", seen->mText);
    requests = stack.Requests(0, "GetGroupCapabilities");
    ASSERT_EQ(2u, requests.size());
    EXPECT_NE(std::string::npos, requests[1].find("<GroupID>x&amp;y</GroupID>")) << requests[1];

    // What SetGroupInfo carries: both texts escaped.
    const std::string document = "<GroupInfo capability=\"party\"><FriendlyName>A &amp; B</FriendlyName></GroupInfo>";
    CmdXGroupServiceSetGroupInfo* set = new CmdXGroupServiceSetGroupInfo(renderer, "party<", document.c_str());
    seen = stack.WaitFor(set->mUniqueID);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(0, seen->mError);
    requests = stack.Requests(0, "SetGroupInfo");
    ASSERT_EQ(1u, requests.size());
    EXPECT_NE(std::string::npos, requests[0].find("<GroupID>party&lt;</GroupID>")) << requests[0];
    EXPECT_NE(std::string::npos, requests[0].find("<GroupInfo>" + Escape(document) + "</GroupInfo>")) << requests[0];

    // A renderer without the group service: -4 at once, nothing sent.
    UPnPDeviceBase* plain = stack.Plain();
    ASSERT_NE(nullptr, plain);
    unsigned long ids[] = {(new CmdXGroupServiceGetGroupInfo(plain, "party"))->mUniqueID,
                           (new CmdXGroupServiceGetGroupCapabilities(plain, ""))->mUniqueID,
                           (new CmdXGroupServiceSetGroupInfo(plain, "party", document.c_str()))->mUniqueID};
    for (unsigned long id : ids) {
        seen = stack.WaitFor(id);
        ASSERT_NE(nullptr, seen);
        EXPECT_EQ(kOndexStatus_NoSuchService, seen->mError);
    }
    EXPECT_EQ(0u, stack.Requests(1, "GetGroupInfo").size() + stack.Requests(1, "SetGroupInfo").size() +
                      stack.Requests(1, "GetGroupCapabilities").size());
}

TEST(X_GroupServiceModule, AnswerForACommandThatIsGoneTouchesNothing)
{
    GroupStack stack({GroupMember(kMaster)});
    ASSERT_TRUE(stack.Ok());
    ASSERT_TRUE(stack.AddAll());
    UPnPDeviceBase* renderer = stack.Renderer(kMaster);
    ASSERT_NE(nullptr, renderer);
    UPnPDevice* engine = static_cast<UPnPDevice*>(renderer->getEngineHandle());
    typedef void (*Answer)(UPnPServiceCallbackData*);
    Answer answers[] = {
        [](UPnPServiceCallbackData* d) { Ondex_X_GroupService_CB_GetGroupInfo(nullptr, 0, d, "<GroupInfo/>"); },
        [](UPnPServiceCallbackData* d) { Ondex_X_GroupService_CB_GetGroupCapabilities(nullptr, 0, d, "<x/>"); },
        [](UPnPServiceCallbackData* d) { Ondex_X_GroupService_CB_SetGroupInfo(nullptr, 0, d); },
    };
    for (Answer answer : answers) {
        // A second record for the command, answered after it was handled and
        // deleted.
        CmdXGroupServiceGetGroupInfo* command = new CmdXGroupServiceGetGroupInfo(renderer, "party");
        UPnPServiceCallbackData* late = new UPnPServiceCallbackData(engine, command);
        ASSERT_NE(nullptr, stack.WaitFor(command->mUniqueID));
        size_t seen = stack.mSeen.size();
        stack.OnLoop([&] { answer(late); });
        stack.Pump([] { return false; }, 50);
        EXPECT_EQ(seen, stack.mSeen.size());
    }
}

TEST(X_GroupServiceModule, PerformRefusesWhatItCannotSend)
{
    GroupStack stack({GroupMember(kMaster)});
    ASSERT_TRUE(stack.Ok());
    ASSERT_TRUE(stack.AddAll());
    UPnPDeviceBase* renderer = stack.Renderer(kMaster);
    ASSERT_NE(nullptr, renderer);
    LogCapture log;
    // Commands are deleted once handled: only their unique IDs are kept.
    struct Case {
        const char* mName;
        unsigned long mUniqueID;
        int mError;
    } cases[] = {
        {"an ID of the range without command", (new CmdRaw(renderer, 0xE5FF))->mUniqueID, kOndexStatus_NoSuchService},
        {"a device command without device", (new CmdRaw(&stack.Stack(), kCmdXGroupServiceSetGroupInfo_ID, 0))->mUniqueID,
         kOndexStatus_NoSuchService},
        {"a commit parent with a device", (new CmdRaw(renderer, kCmdXGroupServiceGroupInfoCommit_ID))->mUniqueID,
         kOndexStatus_NoSuchService},
        {"a commit parent keeps its error", (new CmdRaw(&stack.Stack(), kCmdXGroupServiceGroupInfoCommit_ID, 42))->mUniqueID, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const Seen* seen = stack.WaitFor(c.mUniqueID);
        ASSERT_NE(nullptr, seen);
        EXPECT_EQ(c.mError, seen->mError);
    }
    EXPECT_EQ(3u, log.Count("Unable to perform X_GroupService command"));
    EXPECT_EQ(1u, log.Count("Unable to perform X_GroupService command ''(ID=0xe5ff)"));
    for (const LogCapture::Record& r : log.Records()) {
        if (r.text.find("Unable to perform X_GroupService") != std::string::npos) {
            EXPECT_EQ(kzoLog_Error, r.level);
        }
    }

    CmdRaw* beyond = new CmdRaw(renderer, 0xE505);
    const unsigned long beyondID = beyond->mUniqueID;
    EXPECT_EQ(nullptr, stack.Module().GetCommandName(beyond));
    CmdXGroupServiceGetGroupInfo* named = new CmdXGroupServiceGetGroupInfo(renderer, "party");
    const unsigned long namedID = named->mUniqueID;
    EXPECT_STREQ("XGroupServiceGetGroupInfo", stack.Module().GetCommandName(named));
    EXPECT_NE(nullptr, stack.WaitFor(beyondID));
    EXPECT_NE(nullptr, stack.WaitFor(namedID));
}

TEST(X_GroupServiceModule, CommitReachesMasterThenBothSlaves)
{
    GroupStack stack(ThreeMembers(kSetOK, kSetOK, "{\"response\": {}, \"delay_ms\": 400}"));
    ASSERT_TRUE(stack.Ok());
    ASSERT_TRUE(stack.AddAll());
    UPnPGroupView* view = stack.Module().GetGroupServiceManager(kCapability)->GetGroupViewAt(0);
    UPnPGroupBuilder* builder = new UPnPGroupBuilder(view);
    builder->SetGroupFriendlyName("Kitchen & <Hall>");
    const std::string document = builder->GetXML().c_str();
    CmdXGroupServiceGroupInfoCommit* parent = stack.Module().Commit(&stack.Stack(), builder);
    const unsigned long id = parent->mUniqueID;
    // The commit works on its own copy.
    builder->RemoveMaster();
    builder->SetGroupFriendlyName("Changed");
    delete builder;

    // The first slave has answered, the second not yet: no completion.
    ASSERT_TRUE(stack.Pump([&] { return stack.Requests(1, "SetGroupInfo").size() == 1; }));
    stack.Pump([] { return false; }, 150);
    EXPECT_EQ(nullptr, stack.Find(id));
    const Seen* seen = stack.WaitFor(id);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(0, seen->mError);
    EXPECT_EQ(kCmdXGroupServiceGroupInfoCommit_ID, seen->mCommandID);
    // The host receives only the parent.
    EXPECT_EQ(0u, stack.Count(kCmdXGroupServiceSetGroupInfoCommit_ID));
    EXPECT_EQ(1u, stack.Count(kCmdXGroupServiceGroupInfoCommit_ID));

    // Master and slaves all receive the document under the capability name.
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        std::vector<std::string> requests = stack.Requests(i, "SetGroupInfo");
        ASSERT_EQ(1u, requests.size());
        EXPECT_NE(std::string::npos, requests[0].find("<GroupID>party</GroupID>")) << requests[0];
        EXPECT_NE(std::string::npos, requests[0].find("<GroupInfo>" + Escape(document) + "</GroupInfo>"))
            << requests[0];
    }
    EXPECT_NE(std::string::npos, document.find("Kitchen &amp; &lt;Hall&gt;"));
    EXPECT_NE(std::string::npos, document.find(std::string("<Master udn=\"") + kMaster));
}

TEST(X_GroupServiceModule, CommitOutcomes)
{
    struct Case {
        const char* mName;
        std::string mMasterSet;
        std::string mSlaveSet;
        // Builds the builder from the view (may be null).
        std::function<UPnPGroupBuilder*(GroupStack&, UPnPGroupView*)> mBuild;
        int mError;
        size_t mMasterRequests;
        size_t mSlaveRequests;   // per known slave
        bool mSecondSlaveGone = false;   // its renderer is removed before the commit
    };
    auto fromView = [](GroupStack&, UPnPGroupView* aView) { return new UPnPGroupBuilder(aView); };
    const Case cases[] = {
        {"master refuses with 501", "{\"fault\": 501}", kSetOK, fromView, 501, 1, 0},
        {"a slave refuses: its error", kSetOK, "{\"fault\": 402}", fromView, 402, 1, 1},
        {"a slave without renderer: -27 whatever the other answers", kSetOK, kSetOK, fromView,
         kOndexStatus_GroupSlaveNotFound, 1, 1, true},
        {"master only", kSetOK, kSetOK,
         [](GroupStack& aStack, UPnPGroupView*) {
             UPnPGroupBuilder* b = new UPnPGroupBuilder(kCapability, "Solo");
             b->SetMaster(aStack.Renderer(kMaster), "Master");
             return b;
         },
         0, 1, 0},
        {"empty document", kSetOK, kSetOK, [](GroupStack&, UPnPGroupView*) { return new UPnPGroupBuilder(); },
         kOndexStatus_EmptyGroupDocument, 0, 0},
        {"no master", kSetOK, kSetOK,
         [](GroupStack& aStack, UPnPGroupView*) {
             UPnPGroupBuilder* b = new UPnPGroupBuilder(kCapability, "Headless");
             b->AddSlave(aStack.Renderer(kSlave1), "One");
             return b;
         },
         kOndexStatus_GroupMasterNotFound, 0, 0},
        {"master of another capability", kSetOK, kSetOK,
         [](GroupStack& aStack, UPnPGroupView*) {
             UPnPGroupBuilder* b = new UPnPGroupBuilder("stereo", "Pair");
             EXPECT_TRUE(b->SetMaster(aStack.Renderer(kMaster), "Master"));
             return b;
         },
         0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        GroupStack stack(ThreeMembers(c.mMasterSet, c.mSlaveSet, c.mSlaveSet));
        ASSERT_TRUE(stack.Ok());
        ASSERT_TRUE(stack.AddAll());
        UPnPGroupView* view = stack.Module().GetGroupServiceManager(kCapability)->GetGroupViewAt(0);
        std::unique_ptr<UPnPGroupBuilder> builder(c.mBuild(stack, view));
        if (c.mSecondSlaveGone) {
            stack.Remove(2);
            ASSERT_TRUE(stack.Pump([&] { return stack.Module().GetDeviceCount() == 2; }));
            EXPECT_EQ(2u, builder->GetSlaveCount());
        }
        const unsigned long id = stack.Module().Commit(&stack.Stack(), builder.get())->mUniqueID;
        const Seen* seen = stack.WaitFor(id);
        ASSERT_NE(nullptr, seen);
        EXPECT_EQ(c.mError, seen->mError);
        stack.Pump([] { return false; }, 50);
        EXPECT_EQ(c.mMasterRequests, stack.Requests(0, "SetGroupInfo").size());
        EXPECT_EQ(c.mSlaveRequests, stack.Requests(1, "SetGroupInfo").size());
        EXPECT_EQ(c.mSecondSlaveGone ? 0u : c.mSlaveRequests, stack.Requests(2, "SetGroupInfo").size());
        EXPECT_EQ(1u, stack.Count(kCmdXGroupServiceGroupInfoCommit_ID));
        EXPECT_EQ(0u, stack.Count(kCmdXGroupServiceSetGroupInfoCommit_ID));
    }
}

TEST(X_GroupServiceModule, StopAndRestartKeepNoStaleRenderer)
{
    // The master answers the first commit late, the stop comes first.
    GroupStack stack(ThreeMembers(std::string("{\"response\": {}, \"delay_ms\": 1500}, ") + kSetOK));
    ASSERT_TRUE(stack.Ok());
    ASSERT_TRUE(stack.AddAll());
    X_GroupServiceControlPointModule& module = stack.Module();
    ASSERT_EQ(3u, module.GetDeviceCount());
    {
        UPnPGroupBuilder pending(module.GetGroupServiceManager(kCapability)->GetGroupViewAt(0));
        const unsigned long id = module.Commit(&stack.Stack(), &pending)->mUniqueID;
        ASSERT_TRUE(stack.Pump([&] { return stack.Requests(0, "SetGroupInfo").size() == 1; }));
        stack.Stack().stop();
        const Seen* cancelled = stack.Find(id);
        ASSERT_NE(nullptr, cancelled);
        EXPECT_NE(0, cancelled->mError);
        EXPECT_EQ(1u, stack.Count(kCmdXGroupServiceGroupInfoCommit_ID));
        EXPECT_EQ(0u, stack.Count(kCmdXGroupServiceSetGroupInfoCommit_ID));
        EXPECT_EQ(0u, stack.Requests(1, "SetGroupInfo").size());
    }
    EXPECT_EQ(0u, module.GetDeviceCount());
    EXPECT_EQ(0u, zoPtrList_GetCount(module.GetGroupServiceManagerList()));
    EXPECT_EQ(nullptr, module.GetDeviceByGroupedUDN(kMaster, kCapability));

    ASSERT_TRUE(stack.Stack().start());
    EXPECT_EQ(0u, module.GetDeviceCount());
    ASSERT_TRUE(stack.AddAll());
    ASSERT_EQ(3u, module.GetDeviceCount());
    for (unsigned int i = 0; i < module.GetDeviceCount(); ++i) {
        UPnPDeviceBase* device = module.GetDeviceAt(i);
        EXPECT_EQ(device, stack.Renderer(device->mUDN.c_str()));
    }
    UPnPGroupServiceManager* manager = module.GetGroupServiceManager(kCapability);
    ASSERT_NE(nullptr, manager);
    ASSERT_EQ(1u, manager->GetGroupViewCount());
    UPnPGroupView* view = manager->GetGroupViewAt(0);
    EXPECT_EQ(3u, view->GetDeviceCount());
    EXPECT_EQ(0, view->GetState());
    EXPECT_EQ(stack.Renderer(kMaster), module.GetDeviceByGroupedUDN(kMaster, kCapability));

    // A commit after the restart reaches the new renderers.
    std::unique_ptr<UPnPGroupBuilder> builder(new UPnPGroupBuilder(view));
    const Seen* seen = stack.WaitFor(module.Commit(&stack.Stack(), builder.get())->mUniqueID);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(0, seen->mError);
}
