// The X server repeats a key that is down for longer than its repeat delay (660 ms by default).
// The press and release of each key typed leave together, but a server starved of CPU may handle
// them far apart, and the game then gets the key twice or more. Here the press reaches the server
// a second before its release does: this program's XTestFakeKeyEvent wraps the library's, sends a
// press at once and waits before it returns.

#include "platform/keys/Desktop.h"
#include "platform/tests/support/TempDir.h"
#include "platform/tests/support/X11Session.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <dlfcn.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {
bool g_pressesReachTheServerEarly = false;
}

extern "C" int XTestFakeKeyEvent(Display* display, unsigned int keycode, Bool press, unsigned long delay) {
    using Real = int (*)(Display*, unsigned int, Bool, unsigned long);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XTestFakeKeyEvent"));
    const int result = real(display, keycode, press, delay);
    if (g_pressesReachTheServerEarly && press) {
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return result;
}

namespace {

using platform::keys::Desktop;
using namespace platform::test;

const char* const kConquests = "Civilization III: Conquests";

class KeyRepeatTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
        std::string error;
        ASSERT_TRUE(xvfb_.Start(1024, 768, &error)) << error;
        probe_ = XOpenDisplay(xvfb_.Display().c_str());
        ASSERT_NE(probe_, nullptr);
        game_ = StartStandinGame(xvfb_.Display(), kConquests, log_);
        ASSERT_TRUE(WaitUntil([&] { return ReadFile(log_).find("ready") != std::string::npos; }));
        desktop_ = std::make_unique<Desktop>(xvfb_.Display());
        ASSERT_TRUE(desktop_->AppActivate(kConquests));
    }
    void TearDown() override {
        g_pressesReachTheServerEarly = false;
        desktop_.reset();
        if (probe_) XCloseDisplay(probe_);
    }
    // Whether the server repeats the key of the keysym.
    bool Repeats(KeySym keysym) {
        XKeyboardState state{};
        XGetKeyboardControl(probe_, &state);
        const unsigned key = XKeysymToKeycode(probe_, keysym);
        return (state.auto_repeats[key / 8] >> (key % 8)) & 1;
    }
    void SetRepeat(KeySym keysym, bool on) {
        XKeyboardControl control{};
        control.key = XKeysymToKeycode(probe_, keysym);
        control.auto_repeat_mode = on ? AutoRepeatModeOn : AutoRepeatModeOff;
        XChangeKeyboardControl(probe_, KBKey | KBAutoRepeatMode, &control);
        XSync(probe_, False);
    }
    // Every key press the game received, modifiers included.
    std::vector<std::string> Presses() {
        std::vector<std::string> presses;
        const std::string text = ReadFile(log_);
        for (std::size_t at = text.find("key "); at != std::string::npos; at = text.find("\nkey ", at + 1)) {
            const std::size_t start = text[at] == '\n' ? at + 1 : at;
            presses.push_back(text.substr(start + 4, text.find('\n', start) - start - 4));
        }
        return presses;
    }

    TempDir dir_;
    std::string log_ = dir_ / "game.log";
    XvfbServer xvfb_;
    Display* probe_ = nullptr;
    ChildProcess game_;
    std::unique_ptr<Desktop> desktop_;
};

TEST_F(KeyRepeatTest, AKeyWhoseReleaseComesLateIsTypedOnce) {
    ASSERT_TRUE(Repeats(XK_Down)) << "the server repeats the key";
    const std::vector<KeySym> typed{XK_Down, XK_Return, XK_q, XK_Control_L, XK_Shift_L};
    std::vector<bool> before;
    for (const KeySym keysym : typed) before.push_back(Repeats(keysym));
    g_pressesReachTheServerEarly = true;
    struct Case {
        const char* keys;
        std::vector<std::string> presses;
    } cases[] = {
        {"{DOWN}", {"- Down"}},
        {"~", {"- Return"}},
        {"^+Q", {"- Control_L", "ctrl Shift_L", "ctrl+shift Q"}},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        ASSERT_TRUE(desktop_->SendKeys(c.keys, true)) << c.keys;
        expected.insert(expected.end(), c.presses.begin(), c.presses.end());
    }
    g_pressesReachTheServerEarly = false;
    ASSERT_TRUE(desktop_->SendKeys("x", true));
    expected.push_back("- x");
    ASSERT_TRUE(WaitUntil([&] { return Presses().size() >= expected.size() && Presses().back() == "- x"; }))
        << ReadFile(log_);
    EXPECT_EQ(Presses(), expected) << ReadFile(log_);
    // The keys repeat afterwards as they did.
    for (std::size_t i = 0; i < typed.size(); ++i) EXPECT_EQ(Repeats(typed[i]), before[i]) << XKeysymToString(typed[i]);
}

// Only the keys typed are touched, and only while they are down: a key the user set not to repeat
// stays so, and the others keep repeating.
TEST_F(KeyRepeatTest, TheRepeatOfEachKeyIsLeftAsItWas) {
    const bool controlRepeats = Repeats(XK_Control_L);
    SetRepeat(XK_Down, false);
    ASSERT_TRUE(desktop_->SendKeys("{DOWN}^s~", true));
    EXPECT_FALSE(Repeats(XK_Down));
    EXPECT_TRUE(Repeats(XK_Return));
    EXPECT_TRUE(Repeats(XK_s));
    EXPECT_EQ(Repeats(XK_Control_L), controlRepeats);
    EXPECT_TRUE(Repeats(XK_Up)) << "a key not typed";
    SetRepeat(XK_Down, true);
}

} // namespace
