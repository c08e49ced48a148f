#pragma once
// A test on a private Xvfb with openbox, a desktop as the user has one: DISPLAY points at it for
// the length of the test, so the real host finds windows, types keys and captures the screen
// there. Skips when Xvfb or openbox is not installed.

#include "platform/tests/support/X11Session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tvtest {

class XvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (platform::test::FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
        if (platform::test::FindOpenbox().empty()) GTEST_SKIP() << "openbox is not installed";
        std::string error;
        ASSERT_TRUE(xvfb_.Start(1024, 768, &error)) << error;
        windowManager_ = platform::test::StartWindowManager(xvfb_.Display());
        ASSERT_TRUE(windowManager_.Running()) << "openbox did not start";
        if (const char* d = getenv("DISPLAY")) oldDisplay_ = d;
        setenv("DISPLAY", xvfb_.Display().c_str(), 1);
    }
    void TearDown() override {
        if (oldDisplay_.empty()) unsetenv("DISPLAY");
        else setenv("DISPLAY", oldDisplay_.c_str(), 1);
    }

    platform::test::XvfbServer xvfb_;
    platform::test::ChildProcess windowManager_;
    std::string oldDisplay_;
};

} // namespace tvtest
