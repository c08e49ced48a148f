#include "platform/keys/Desktop.h"
#include "platform/tests/support/TempDir.h"
#include "platform/tests/support/X11Session.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <set>
#include <sstream>

using platform::keys::Desktop;
using platform::keys::WindowId;
using namespace platform::test;

namespace {

const char* const kConquests = "Civilization III: Conquests";

// The key lines of a stand-in's log without the modifier keys themselves, as "MODS NAME".
std::vector<std::string> KeysIn(const std::string& log) {
    static const std::set<std::string> modifiers{"Shift_L", "Control_L", "Alt_L", "Meta_L"};
    std::vector<std::string> keys;
    std::istringstream in(ReadFile(log));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("key ", 0) != 0) continue;
        std::string rest = line.substr(4);
        if (!modifiers.count(rest.substr(rest.find(' ') + 1))) keys.push_back(rest);
    }
    return keys;
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
        std::string error;
        ASSERT_TRUE(xvfb_.Start(1024, 768, &error)) << error;
        desktop_ = std::make_unique<Desktop>(xvfb_.Display());
        probe_ = XOpenDisplay(xvfb_.Display().c_str());
        ASSERT_NE(probe_, nullptr);
    }
    void TearDown() override {
        desktop_.reset();
        if (probe_) XCloseDisplay(probe_);
    }

    // Starts a stand-in window and waits until it is shown; gives its window.
    WindowId Open(const std::string& title, const std::string& log, const std::string& geometry) {
        windows_.push_back(StartStandinGame(xvfb_.Display(), title, log, geometry));
        WindowId id = 0;
        EXPECT_TRUE(WaitUntil([&] {
            id = desktop_->FindWindow(title);
            return id != 0 && ReadFile(log).find("ready") != std::string::npos;
        })) << title;
        return id;
    }

    WindowId Focus() {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(probe_, &focus, &revert);
        return focus;
    }

    bool Viewable(WindowId w) {
        XWindowAttributes a{};
        return XGetWindowAttributes(probe_, w, &a) && a.map_state == IsViewable;
    }

    TempDir dir_;
    XvfbServer xvfb_;
    std::unique_ptr<Desktop> desktop_;
    Display* probe_ = nullptr;
    std::vector<ChildProcess> windows_;
};

TEST_F(DesktopTest, TypesTheSearchKeysInOrder) {
    const std::string log = dir_ / "game.log";
    ASSERT_NE(Open(kConquests, log, "0,0,640,480"), 0u);
    int pumps = 0;
    desktop_->SetEventPump([&] { ++pumps; });
    ASSERT_TRUE(desktop_->AppActivate(kConquests));
    for (const char* keys : {"^+Q", "{DOWN}", "~", "{ESC}", "^s", "TerravaneTmp.sav", "~"})
        ASSERT_TRUE(desktop_->SendKeys(keys, true)) << keys;

    const std::vector<std::string> expected{
        "ctrl+shift Q", "- Down", "- Return", "- Escape", "ctrl s",
        "shift T", "- e", "- r", "- r", "- a", "- v", "- a", "- n", "- e",
        "shift T", "- m", "- p", "- period", "- s", "- a", "- v",
        "- Return"};
    WaitUntil([&] { return KeysIn(log).size() >= expected.size(); });
    EXPECT_EQ(KeysIn(log), expected);
    EXPECT_EQ(pumps, int(expected.size())) << "one event pass after each key";

    ASSERT_TRUE(desktop_->SendKeys("x", false));
    WaitUntil([&] { return KeysIn(log).size() > expected.size(); });
    EXPECT_EQ(KeysIn(log).back(), "- x");
    EXPECT_EQ(pumps, int(expected.size())) << "no event pass without waiting";
}

TEST_F(DesktopTest, TypesGroupsNamedKeysAndCharactersMissingFromTheKeyboard) {
    const std::string log = dir_ / "game.log";
    ASSERT_NE(Open(kConquests, log, "0,0,640,480"), 0u);
    ASSERT_TRUE(desktop_->AppActivate(kConquests));
    EXPECT_FALSE(desktop_->SendKeys("ab{DOWN", false)) << "nothing is typed from a bad string";
    ASSERT_TRUE(desktop_->SendKeys("+(ab)%{LEFT}{F5}{TAB 2}{+}{{}\xC3\xA9\xC3\xA9\xE2\x82\xAC", false));
    const std::vector<std::string> expected{
        "shift A", "shift B", "alt Left", "- F5", "- Tab", "- Tab",
        "shift plus", "shift braceleft", "- eacute", "- eacute", "- U20AC"};
    WaitUntil([&] { return KeysIn(log).size() >= expected.size(); });
    EXPECT_EQ(KeysIn(log), expected);
}

TEST_F(DesktopTest, ActivatesByExactTitleThenByPrefixIgnoringCase) {
    const std::string conquestsLog = dir_ / "conquests.log", baseLog = dir_ / "base.log";
    WindowId conquests = Open(kConquests, conquestsLog, "0,0,400,300");
    WindowId base = Open("Civilization III", baseLog, "420,0,400,300");
    ASSERT_NE(conquests, 0u);
    ASSERT_NE(base, 0u);
    EXPECT_EQ(desktop_->FindWindow("civilization iii"), 0u) << "finding needs the exact title";
    EXPECT_EQ(desktop_->FindWindow("Civilization"), 0u);

    ASSERT_TRUE(desktop_->AppActivate(kConquests));
    EXPECT_EQ(Focus(), conquests);
    // The topmost window's title also begins with the text; the equal title still wins.
    ASSERT_TRUE(desktop_->AppActivate("Civilization III"));
    EXPECT_EQ(Focus(), base);
    ASSERT_TRUE(desktop_->AppActivate("civilization iii: c"));
    EXPECT_EQ(Focus(), conquests);
    EXPECT_FALSE(desktop_->AppActivate("Sid Meier's Railroads"));
    EXPECT_EQ(Focus(), conquests);

    ASSERT_TRUE(desktop_->SendKeys("k", true));
    WaitUntil([&] { return !KeysIn(conquestsLog).empty(); });
    EXPECT_EQ(KeysIn(conquestsLog), std::vector<std::string>{"- k"});
    EXPECT_TRUE(KeysIn(baseLog).empty());
}

TEST_F(DesktopTest, RestoresAMinimisedWindow) {
    const std::string log = dir_ / "game.log";
    WindowId conquests = Open(kConquests, log, "0,0,640,480");
    ASSERT_NE(conquests, 0u);
    // What a window manager does to a minimised window: unmap it and mark it iconic.
    Atom wmState = XInternAtom(probe_, "WM_STATE", False);
    long state[2] = {IconicState, None};
    XChangeProperty(probe_, conquests, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(state), 2);
    XUnmapWindow(probe_, conquests);
    XSync(probe_, False);
    ASSERT_TRUE(WaitUntil([&] { return !Viewable(conquests); }));
    EXPECT_EQ(desktop_->FindWindow(kConquests), conquests) << "minimised windows are found too";

    ASSERT_TRUE(desktop_->AppActivate(kConquests));
    EXPECT_TRUE(Viewable(conquests));
    EXPECT_EQ(Focus(), conquests);
    ASSERT_TRUE(desktop_->SendKeys("{ESC}", true));
    WaitUntil([&] { return !KeysIn(log).empty(); });
    EXPECT_EQ(KeysIn(log), std::vector<std::string>{"- Escape"});
}

} // namespace
