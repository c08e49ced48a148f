// The library builds the built-in rules sets when it is loaded and frees them when it is
// unloaded. The civ tests link the static parts without that hook, so this environment stands
// in for it: every test of this program runs with the three sets built, and they are freed
// before the leak check at exit.
#include <gtest/gtest.h>

#include "rules/BuiltInRules.h"

namespace {

class BuiltInRulesEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        BuildRulesSetA();
        BuildRulesSetB();
        BuildRulesSetC();
    }

    void TearDown() override
    {
        FreeRulesSetA();
        FreeRulesSetB();
        FreeRulesSetC();
    }
};

// Registered before main runs; gtest owns it from here.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new BuiltInRulesEnvironment);

} // namespace
