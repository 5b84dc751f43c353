#include "UPnP/ControlPoint/Stack/ControlPointModule.h"

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/StackTestSupport.h"
#include "UPnP/ControlPoint/Stack/CPContext.h"
#include "UPnP/ControlPoint/Stack/Stack.h"
#include "UPnP/ControlPoint/Stack/StackControlPointModule.h"

namespace {

class ControlPointModuleTest : public ::testing::Test {
protected:
    UPnPStack mStack{"Stack.ini"};
};

TEST_F(ControlPointModuleTest, RangeIgnoresFlagBitsAndAdmitsTheStackRangeUnlessExact)
{
    TestModule& module = *new TestModule(&mStack, "ContentServer", 0x40004000, 0x41FF);
    EXPECT_EQ(0x4000ul, module.GetFirstID());
    struct Case {
        unsigned long id;
        bool loose;
        bool exact;
    } cases[] = {
        {0x90004007, true, true}, {0x4000, true, true},  {0x41FF, true, true},   {0x4200, false, false},
        {0x3FFF, false, false},   {0x1005, true, false}, {0x30001000, true, false}, {0x2000, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TestCommand command(&mStack, c.id, nullptr, TestCommand::kNone);
        EXPECT_EQ(c.loose, module.IsModuleCommand(&command, false));
        EXPECT_EQ(c.exact, module.IsModuleCommand(&command, true));
    }
}

TEST_F(ControlPointModuleTest, TheStackModuleIsThereUnderItsName)
{
    // The stack module is made by the library (built without RTTI): the test
    // compares pointers only, since the sanitizer's type check cannot follow
    // calls into such objects.
    UPnPControlPointModule* stackModule = mStack.GetModule("Stack");
    ASSERT_NE(nullptr, stackModule);
    EXPECT_EQ((void*)mStack.GetStackModule(), (void*)stackModule);
    TestModule* other = new TestModule(&mStack, "Other");
    EXPECT_EQ(other, mStack.GetModule("Other"));
    EXPECT_EQ(nullptr, mStack.GetModule("stack"));
    EXPECT_FALSE(mStack.HasModule("ContentServer"));
}

TEST_F(ControlPointModuleTest, SecondModuleOfANameIsRefusedAndKeptAliveUntilTheStackGoes)
{
    LogCapture log;
    TestModule* first = new TestModule(&mStack, "ContentServer");
    TestModule* second = new TestModule(&mStack, "ContentServer");
    EXPECT_TRUE(first->mAddedToStack);
    EXPECT_FALSE(second->mAddedToStack);
    EXPECT_EQ(first, mStack.GetModule("ContentServer"));
    EXPECT_TRUE(log.Has("Added module ContentServer to the stack\n"));
    EXPECT_TRUE(log.Has("Module ContentServer already in the stack (deleting it)\n"));
    // The refused module is still usable memory (its constructor went on).
    EXPECT_EQ("ContentServer", std::string(second->GetName().c_str()));
}

TEST_F(ControlPointModuleTest, OverlappingRangesGoToTheFirstModuleAdded)
{
    std::vector<std::string> journal;
    TestModule& push = *new TestModule(&mStack, "Push", 0x2200, 0x31FF);
    TestModule& renderer = *new TestModule(&mStack, "Renderer", 0x2000, 0x2FFF);
    push.mJournal = &journal;
    renderer.mJournal = &journal;
    push.mCompleteOnLoop = false;
    renderer.mCompleteOnLoop = false;
    TestCommand command(&mStack, 0x2204, nullptr, TestCommand::kNone);
    EXPECT_TRUE(mStack.doPerformCommand(&command, false));
    EXPECT_EQ(1, push.mPerformed.load());
    EXPECT_EQ(0, renderer.mPerformed.load());
    TestCommand rendererOnly(&mStack, 0x2004, nullptr, TestCommand::kNone);
    EXPECT_TRUE(mStack.doPerformCommand(&rendererOnly, false));
    EXPECT_EQ(1, renderer.mPerformed.load());
}

// Answers true to every stack command it sees.
class StackCommandTaker : public TestModule {
public:
    using TestModule::TestModule;
    bool Perform(UPnPStack* aStack, UPnPCommand* aCommand) override
    {
        if (IsModuleCommand(aCommand, true))
            return TestModule::Perform(aStack, aCommand);
        ++stackCommands;
        return true;
    }
    int stackCommands = 0;
};

TEST_F(ControlPointModuleTest, StackCommandsAreOfferedUntilOneModuleTakesThem)
{
    TestModule& a = *new TestModule(&mStack, "A");
    StackCommandTaker& b = *new StackCommandTaker(&mStack, "B", 0x8000, 0x81FF);
    StackCommandTaker& c = *new StackCommandTaker(&mStack, "C", 0x9000, 0x91FF);
    LogCapture log;
    TestCommand command(&mStack, 0x1005, nullptr, TestCommand::kNone);
    // The stack module comes first and takes it: on a stopped stack it is not
    // offered further.
    EXPECT_TRUE(mStack.doPerformCommand(&command, false));
    EXPECT_EQ(0, b.stackCommands);
    EXPECT_EQ(-8, command.mError);
    command.mfCompleted = 0;
    // Offered to every module but the stack module, whatever they answer.
    EXPECT_FALSE(a.PerformStackCommand(&mStack, &command));
    EXPECT_EQ(1, b.stackCommands);
    EXPECT_EQ(1, c.stackCommands);
}

TEST_F(ControlPointModuleTest, CommandOfADeviceBeingRemovedCompletesWithMinus7WithoutPerform)
{
    LogCapture log;
    TestModule& module = *new TestModule(&mStack, "Test");
    module.mCompleteOnLoop = false;
    FakeEngineDevice device(mStack.GetOndexContext());
    device.SetRemoving(true);
    TestCommand command(&mStack, kTestCommandID, nullptr, TestCommand::kNone, device.Get());
    EXPECT_TRUE(module.DoPerform(&mStack, &command));
    EXPECT_EQ(0, module.mPerformed.load());
    EXPECT_EQ(1, command.mfCompleted);
    EXPECT_EQ(-7, command.mError);
    EXPECT_EQ(1u, log.Count("Device is being removed: cannot perform 'Test'"));
    EXPECT_EQ(0, mStack.GetOndexContext()->GetLockDepth());
}

TEST_F(ControlPointModuleTest, ReleaseCommandDropsTheEngineReferenceAndCompletesWith0)
{
    TestModule& module = *new TestModule(&mStack, "Test");
    FakeEngineDevice device(mStack.GetOndexContext());
    device.SetRemoving(true);
    TestCommand release(&mStack, 0x40000000 | kTestCommandID, nullptr, TestCommand::kNone, device.Get());
    EXPECT_TRUE(module.DoPerform(&mStack, &release));
    EXPECT_EQ(0, module.mPerformed.load());
    EXPECT_EQ(1, device.ReferenceCount());
    EXPECT_EQ(1, release.mfCompleted);
    EXPECT_EQ(0, release.mError);
}

TEST_F(ControlPointModuleTest, OutOfRangeCommandIsNotAsked)
{
    TestModule& module = *new TestModule(&mStack, "Test");
    TestCommand command(&mStack, 0x4000, nullptr, TestCommand::kNone);
    EXPECT_FALSE(module.DoPerform(&mStack, &command));
    EXPECT_EQ(0, module.mPerformed.load());
}

} // namespace
