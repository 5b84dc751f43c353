#include "platform/ILib/ILibWebLink.h"

#include "support/ChainRunner.h"
#include "support/ChainTeardown.h"

#include <gtest/gtest.h>

namespace {

TEST(ILibWebLinkTest, InertModuleWithoutLinkID)
{
    ChainRunner runner(false);
    EXPECT_NE(nullptr, ILibCreateWebLinkModule(runner.Chain(), nullptr));
    EXPECT_EQ(nullptr, ILibCreateWebLinkModule(nullptr, nullptr));
    EXPECT_EQ(nullptr, ILibWebLinkData_GetID());
}

// A chain that refuses the module frees it at once: no handle comes back.
TEST(ILibWebLinkTest, AnswersNullOnAChainThatRefusesIt)
{
    void* module = &module;
    RunWhileChainIsDestroyed([&](ILibBaseChain_t* aChain) { module = ILibCreateWebLinkModule(aChain, nullptr); });
    EXPECT_EQ(nullptr, module);
}

} // namespace
