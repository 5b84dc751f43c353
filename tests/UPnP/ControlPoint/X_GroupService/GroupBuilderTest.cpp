// Group builders, views and managers over device objects that carry group
// records, without network.

#include "UPnP/ControlPoint/X_GroupService/GroupBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UPnP/ControlPoint/Stack/Stack.h"
#include "support/StackTestSupport.h"

namespace {

// Info() and the XML check in BuilderEdits spell this name out as a literal, so a change here has
// to be made there too.
const char kCapability[] = "party";

// Builds a capabilities document with one active entry. Passing another capability, such as
// "stereo", gives a renderer that has a record but no entry for kCapability. The strings go in
// unescaped, so a UDN must not contain markup characters.
std::string CapabilitiesFor(const std::string& aUDN, const char* aCapability = kCapability)
{
    return std::string("<GroupCapabilities><Capability name=\"") + aCapability + "\" active=\"1\"><UDN>" + aUDN +
           "</UDN></Capability></GroupCapabilities>";
}

// A group document: master UDN (none when empty) and slave UDNs.
std::string Info(const std::string& aGroupUDN, const std::string& aMaster, const std::vector<std::string>& aSlaves)
{
    // No FriendlyName element is written, so records parsed from this document have a null
    // mFriendlyName; BuilderFromViewAndClonesAreCopies relies on that.
    std::string xml = "<GroupInfo capability=\"party\"><GroupUDN>" + aGroupUDN + "</GroupUDN>";
    if (!aMaster.empty())
        xml += "<Master udn=\"" + aMaster + "\" name=\"M\"/>";
    for (const std::string& s : aSlaves)
        xml += "<Slave udn=\"" + s + "\" name=\"S\"/>";
    return xml + "</GroupInfo>";
}

// Owns the stack and the devices the tests work on. Views, builders and managers are locals of the
// test bodies, so they are gone before the devices they were given.
class GroupBuilderTest : public ::testing::Test {
protected:
    GroupBuilderTest() : mStack("Stack.ini") {}

    // A renderer object with that UDN; capabilities and information are
    // documents (none when empty).
    UPnPDeviceBase* Device(const std::string& aUDN, const std::string& anInfo,
                           const std::string& aCapabilities = std::string("default"))
    {
        // The fourth argument is the device UDN. The grouped UDN comes from the capabilities
        // document instead, and the two may differ.
        std::unique_ptr<TestDevice> device(new TestDevice(&mStack, kUPnPDevice_Renderer, nullptr, aUDN.c_str()));
        // The word "default" stands for a document that repeats the device UDN as grouped UDN. An
        // empty string has its own meaning, no capabilities record, so it could not serve as the
        // default.
        std::string capabilities = aCapabilities == "default" ? CapabilitiesFor(aUDN) : aCapabilities;
        device->setGroupRecords(capabilities.empty() ? nullptr : UPnPGroupCapabilities_New(capabilities.c_str()),
                                anInfo.empty() ? nullptr : UPnPGroupInfo_New(kCapability, anInfo.c_str()));
        // The vector holds pointers, so the raw pointer returned here stays valid when later calls
        // make the vector grow. The fixture keeps ownership and callers must not delete it.
        mDevices.push_back(std::move(device));
        return mDevices.back().get();
    }

    // Declaration order matters: members are destroyed in reverse, so the devices, which were
    // given the address of mStack, go first, then the stack, then the config folder.
    TestConfigFolder mConfig;
    UPnPStack mStack;
    std::vector<std::unique_ptr<TestDevice>> mDevices;
};

// Each row fills a fresh view and checks its master state, slave state, combined state and record.
// In these rows the combined state is the sum of the two parts, plus 1 when either is set: a
// missing master gives 2 + 0 + 1 = 3, a missing slave 0 + 4 + 1 = 5, differing masters 8 + 16 + 1
// = 25.
TEST_F(GroupBuilderTest, ViewStates)
{
    // Shared by the rows whose renderers agree: master m with slaves a and b. Leaving one of the
    // three out of a row makes that member count as missing.
    const std::string group = Info("g", "m", {"a", "b"});
    // One renderer of a row. Rows that leave out mGrouped get the null default.
    struct Member {
        const char* mUDN;
        std::string mInfo;
        const char* mGrouped = nullptr;   // the grouped UDN when it is not the device UDN
    };
    // One row: the renderers in the order they are added, then the expected values. mHasInfo is
    // false for the empty view and for rows whose records disagree (8 or 16); a merely missing
    // member (2 or 4) still leaves the view a record.
    struct Case {
        const char* mName;
        std::vector<Member> mMembers;
        int mMaster;
        int mSlave;
        int mState;
        bool mHasInfo;
    } cases[] = {
        {"empty view", {}, 2, 0, 3, false},
        {"own master, no slave", {{"m", Info("g", "m", {})}}, 0, 0, 0, true},
        {"master and both slaves", {{"m", group}, {"a", group}, {"b", group}}, 0, 0, 0, true},
        {"a slave missing", {{"m", group}, {"a", group}}, 0, 4, 5, true},
        {"master missing", {{"a", group}, {"b", group}}, 2, 0, 3, true},
        {"different masters", {{"m", Info("g", "m", {"a"})}, {"a", Info("g", "a", {"m"})}}, 8, 16, 25, false},
        {"different masters, same slaves", {{"m", Info("g", "m", {})}, {"a", Info("g", "x", {})}}, 8, 16, 25, false},
        {"different information", {{"m", group}, {"a", Info("g", "m", {"a"})}}, 0, 16, 17, false},
        {"no master named", {{"m", Info("g", "", {"m"})}}, 2, 0, 3, true},
        {"a slave without UDN", {{"m", "<GroupInfo><GroupUDN>g</GroupUDN><Master udn=\"m\"/><Slave/></GroupInfo>"}},
         0, 4, 5, true},
        {"a renderer with an empty UDN", {{"", Info("g", "", {""})}}, 2, 4, 7, true},
        // Documents name renderers by their grouped UDNs.
        {"grouped UDNs other than the device UDNs",
         {{"uuid:dev-m", group, "m"}, {"uuid:dev-a", group, "a"}, {"uuid:dev-b", group, "b"}}, 0, 0, 0, true},
        {"device UDNs that a document names do not count",
         {{"m", group, "uuid:grp-m"}, {"a", group, "uuid:grp-a"}, {"b", group, "b"}}, 2, 4, 7, true},
        {"no entry for the capability", {{"m", Info("g", "m", {}), ""}}, 2, 0, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        UPnPGroupView view("g");
        for (const Member& m : c.mMembers) {
            std::string capabilities = "default";
            // Three cases: null keeps the device UDN as grouped UDN, a non-empty string replaces
            // it, and an empty string gives the renderer a "stereo" entry alone. In the last case
            // m is named as master by its own record and still counts as missing.
            if (m.mGrouped != nullptr)
                capabilities = m.mGrouped[0] != '\0' ? CapabilitiesFor(m.mGrouped) : CapabilitiesFor("m", "stereo");
            view.AddDevice(Device(m.mUDN, m.mInfo, capabilities));
        }
        EXPECT_EQ(c.mMaster, view.GetMasterState());
        EXPECT_EQ(c.mSlave, view.GetSlaveState());
        EXPECT_EQ(c.mState, view.GetState());
        EXPECT_EQ(c.mHasInfo, view.GetGroupInfo() != nullptr);
        if (c.mHasInfo) {
            // Compares addresses: the view hands out the record of its first renderer, not a copy,
            // so the pointer depends on that renderer.
            EXPECT_EQ(view.GetDeviceAt(0)->GetGroupInfo(), view.GetGroupInfo());
        }
    }
}

// Membership of a view: lookup by UDN is case-sensitive, removing a renderer twice reports false
// the second time, and an index past the end answers null.
TEST_F(GroupBuilderTest, ViewMembers)
{
    UPnPGroupView view("g");
    EXPECT_EQ(zoCString("g"), view.GetGroupUDN());
    UPnPDeviceBase* m = Device("m", Info("g", "m", {}));
    UPnPDeviceBase* a = Device("a", Info("g", "m", {}));
    view.AddDevice(m);
    view.AddDevice(a);
    EXPECT_EQ(2u, view.GetDeviceCount());
    EXPECT_EQ(a, view.GetDeviceByUDN("a"));
    EXPECT_EQ(nullptr, view.GetDeviceByUDN("A"));
    EXPECT_TRUE(view.RemoveDevice(m));
    EXPECT_FALSE(view.RemoveDevice(m));
    // Removal closes the gap: a was at index 1 behind m and is now at index 0.
    EXPECT_EQ(a, view.GetDeviceAt(0));
    EXPECT_EQ(nullptr, view.GetDeviceAt(1));
}

// Edits one builder step by step, so each block depends on the master and slaves left by the block
// before it.
TEST_F(GroupBuilderTest, BuilderEdits)
{
    UPnPDeviceBase* m = Device("m", "");
    UPnPDeviceBase* a = Device("a", "");
    UPnPDeviceBase* none = Device("n", "", "");
    UPnPDeviceBase* other = Device("o", "", CapabilitiesFor("o", "stereo"));
    UPnPGroupBuilder builder(kCapability, "Living room");
    EXPECT_EQ(zoCString(kCapability), builder.GetCapability());
    EXPECT_STREQ("Living room", builder.GetGroupFriendlyName());
    // Filled with text beforehand to show that a failed fetch clears both outputs instead of
    // leaving old values in them.
    zoCString name("x");
    zoCString udn("y");
    EXPECT_FALSE(builder.FetchMasterInfo(name, udn));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_TRUE(udn.IsEmpty());

    // Renderers without an entry for the capability change nothing.
    EXPECT_FALSE(builder.SetMaster(none, "N"));
    EXPECT_FALSE(builder.AddSlave(other, "O"));
    EXPECT_FALSE(builder.SetMaster(nullptr, "N"));
    // RemoveSlave returns the number of slaves removed, so 0 means that nothing matched.
    EXPECT_EQ(0, builder.RemoveSlave(other));
    EXPECT_EQ(0u, builder.GetSlaveCount());

    // A slave that becomes master leaves the slaves.
    EXPECT_TRUE(builder.AddSlave(a, "A"));
    EXPECT_TRUE(builder.AddSlave(m, "M"));
    // An assertion that stops the test, because the steps below build on these two slaves.
    ASSERT_EQ(2u, builder.GetSlaveCount());
    EXPECT_TRUE(builder.SetMaster(m, "Master"));
    EXPECT_TRUE(builder.FetchMasterInfo(name, udn));
    EXPECT_EQ(zoCString("Master"), name);
    EXPECT_EQ(zoCString("m"), udn);
    ASSERT_EQ(1u, builder.GetSlaveCount());
    EXPECT_TRUE(builder.FetchSlaveInfo(0, name, udn));
    EXPECT_EQ(zoCString("A"), name);
    EXPECT_EQ(zoCString("a"), udn);
    EXPECT_FALSE(builder.FetchSlaveInfo(1, name, udn));

    // The master added as slave is no longer master.
    EXPECT_TRUE(builder.AddSlave(m, "M"));
    EXPECT_FALSE(builder.FetchMasterInfo(name, udn));
    EXPECT_EQ(2u, builder.GetSlaveCount());
    // The slaves are a and m here. m goes by device and a by UDN, each counting 1; the repeated
    // removal of a then finds nothing and gives 0.
    EXPECT_EQ(1, builder.RemoveSlave(m));
    EXPECT_EQ(1, builder.RemoveSlave(zoCString("a")));
    EXPECT_EQ(0, builder.RemoveSlave(zoCString("a")));
    EXPECT_TRUE(builder.SetMaster(a, "A"));
    builder.RemoveMaster();
    EXPECT_FALSE(builder.FetchMasterInfo(name, udn));

    builder.SetGroupFriendlyName("Kitchen");
    EXPECT_STREQ("Kitchen", builder.GetGroupFriendlyName());
    std::string xml = builder.GetXML().c_str();
    // Position 0 means the document starts with this text. The value of the group UDN is left
    // open, as this builder was given none.
    EXPECT_EQ(0u, xml.find("<GroupInfo capability=\"party\"><GroupUDN>")) << xml;
    EXPECT_NE(std::string::npos, xml.find("<FriendlyName>Kitchen</FriendlyName>")) << xml;
    EXPECT_EQ(std::string::npos, xml.find("<Master")) << xml;
}

// A builder made from a view takes over the group, including its UDN, but edits its own copy. The
// same holds between a builder and its clone.
TEST_F(GroupBuilderTest, BuilderFromViewAndClonesAreCopies)
{
    UPnPDeviceBase* m = Device("m", Info("g", "m", {"a"}));
    UPnPDeviceBase* a = Device("a", Info("g", "m", {"a"}));
    UPnPGroupView view("g");
    view.AddDevice(m);
    view.AddDevice(a);
    UPnPGroupBuilder builder(&view);
    std::string original = builder.GetXML().c_str();
    EXPECT_NE(std::string::npos, original.find("<GroupUDN>g</GroupUDN>"));
    builder.RemoveSlave(a);
    builder.SetGroupFriendlyName("Changed");
    // The renderer's record still has its one slave and no friendly name, although the builder has
    // changed both.
    EXPECT_EQ(1u, UPnPGroupInfo_GetSlaveCount(m->GetGroupInfo()));
    EXPECT_EQ(nullptr, m->GetGroupInfo()->mFriendlyName);

    // Clone() returns a raw pointer that the caller owns.
    std::unique_ptr<UPnPGroupBuilder> clone(builder.Clone());
    EXPECT_EQ(builder.GetXML(), clone->GetXML());
    clone->SetGroupFriendlyName("Clone");
    EXPECT_STREQ("Changed", builder.GetGroupFriendlyName());
}

// A builder with no record to start from must accept every call made here without effect: edits
// report false or 0, and getters give empty values.
TEST_F(GroupBuilderTest, BuilderWithoutRecordAnswersEmpty)
{
    UPnPDeviceBase* m = Device("m", Info("g", "m", {}));
    UPnPDeviceBase* x = Device("x", Info("g", "x", {}));
    UPnPGroupView inconsistent("g");
    // The two records name different masters, m and x, so the view offers no record to copy.
    inconsistent.AddDevice(m);
    inconsistent.AddDevice(x);
    ASSERT_EQ(nullptr, inconsistent.GetGroupInfo());
    UPnPGroupView empty("e");
    // Four ways to get no record: no argument, a view whose records disagree, a view without
    // renderers, and a null view. The cast gives the null a type, so that the view constructor is
    // chosen.
    std::unique_ptr<UPnPGroupBuilder> builders[] = {
        std::unique_ptr<UPnPGroupBuilder>(new UPnPGroupBuilder()),
        std::unique_ptr<UPnPGroupBuilder>(new UPnPGroupBuilder(&inconsistent)),
        std::unique_ptr<UPnPGroupBuilder>(new UPnPGroupBuilder(&empty)),
        std::unique_ptr<UPnPGroupBuilder>(new UPnPGroupBuilder(static_cast<UPnPGroupView*>(nullptr)))};
    for (auto& builder : builders) {
        EXPECT_EQ(nullptr, builder->GetGroupInfo());
        EXPECT_FALSE(builder->SetMaster(m, "M"));
        EXPECT_FALSE(builder->AddSlave(m, "M"));
        EXPECT_EQ(0, builder->RemoveSlave(m));
        EXPECT_EQ(0, builder->RemoveSlave(zoCString("m")));
        builder->RemoveMaster();
        builder->SetGroupFriendlyName("F");
        // The name set just before is dropped, and the answer is an empty string rather than null,
        // so callers can use it without a check.
        EXPECT_STREQ("", builder->GetGroupFriendlyName());
        EXPECT_TRUE(builder->GetCapability().IsEmpty());
        EXPECT_EQ(0u, builder->GetSlaveCount());
        zoCString name("x");
        zoCString udn("y");
        EXPECT_FALSE(builder->FetchSlaveInfo(0, name, udn));
        EXPECT_FALSE(builder->FetchMasterInfo(name, udn));
        EXPECT_TRUE(name.IsEmpty() && udn.IsEmpty());
        EXPECT_TRUE(builder->GetXML().IsEmpty());
        // Cloning still yields an object, itself without a record.
        std::unique_ptr<UPnPGroupBuilder> clone(builder->Clone());
        EXPECT_TRUE(clone->GetXML().IsEmpty());
    }
}

// The manager keeps renderers that have an entry for its capability and sorts those with a group
// record into one view per group UDN.
TEST_F(GroupBuilderTest, ManagerFilesRenderersIntoViews)
{
    UPnPGroupServiceManager manager(kCapability);
    EXPECT_EQ(zoCString(kCapability), manager.GetCapabilityName());
    UPnPDeviceBase* m = Device("m", Info("g", "m", {"a"}));
    UPnPDeviceBase* a = Device("a", Info("g", "m", {"a"}));
    UPnPDeviceBase* lone = Device("l", Info("h", "l", {}));
    UPnPDeviceBase* idle = Device("f", "");
    UPnPDeviceBase* other = Device("o", Info("g", "m", {}), CapabilitiesFor("o", "stereo"));
    UPnPDeviceBase* none = Device("n", Info("g", "m", {}), "");
    for (UPnPDeviceBase* d : {m, a, a, lone, idle, other, none})
        manager.AddDevice(d);
    manager.AddDevice(nullptr);
    // Kept are m, a, lone and idle. The renderers other and none carry a record for group g, but
    // without a "party" entry they are refused.
    EXPECT_EQ(4u, manager.GetDeviceCount());   // the same renderer twice keeps one
    EXPECT_TRUE(manager.HasDevice(idle));      // offers the capability, in no view
    EXPECT_FALSE(manager.HasDevice(other));
    EXPECT_FALSE(manager.HasDevice(none));
    // One view for g with m and a, one for h with lone.
    ASSERT_EQ(2u, manager.GetGroupViewCount());
    // The manager owns the view. This pointer is good until the last renderer of g is removed, and
    // must not be used after that.
    UPnPGroupView* g = manager.GetGroupViewByGroupUDN("g");
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(g, manager.GetGroupViewAt(0));
    EXPECT_EQ(2u, g->GetDeviceCount());
    EXPECT_EQ(0, g->GetState());
    EXPECT_EQ(g, manager.GetGroupView(a->GetGroupInfo()));
    EXPECT_EQ(nullptr, manager.GetGroupView(nullptr));
    EXPECT_EQ(nullptr, manager.GetGroupViewByGroupUDN("G"));
    EXPECT_EQ(nullptr, manager.GetGroupViewAt(2));
    for (unsigned int i = 0; i < manager.GetGroupViewCount(); ++i)
        EXPECT_EQ(nullptr, manager.GetGroupViewAt(i)->GetDeviceByUDN("f"));

    // Removing the last renderer of a view deletes it, the other stays.
    manager.RemoveDevice(lone);
    EXPECT_EQ(1u, manager.GetGroupViewCount());
    EXPECT_EQ(g, manager.GetGroupViewAt(0));
    manager.RemoveDevice(idle);
    manager.RemoveDevice(m);
    EXPECT_EQ(1u, g->GetDeviceCount());
    // a remains and its record still names m as master: 2 for the missing master plus 1.
    EXPECT_EQ(3, g->GetState());   // master missing now
    manager.RemoveDevice(a);
    EXPECT_EQ(0u, manager.GetGroupViewCount());
    EXPECT_EQ(0u, manager.GetDeviceCount());
    // Removing a renderer that is no longer held is allowed, even after its view has been deleted.
    manager.RemoveDevice(a);
}

} // namespace
