// The game's keyboard across a hidden and shown main window, with the window manager played by the
// test host: its clock moves only as the logic sleeps.

#include "terravane/GameWindow.h"
#include "terravane/tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using tvtest::TestHost;

namespace {

constexpr TWindowHandle kGame = 7, kMain = 20, kOther = 30;

// The main window is hidden for a picture and shown again. Whatever the window manager does with
// the keyboard as it shows the window, early or late on a loaded machine, the game that had the
// keyboard has it again once the manager has had its say; no other window's keyboard is taken,
// and every wait is bounded.
TEST(GameKeyboardTest, TheGameThatHadTheKeyboardHasItBackAfterTheShow) {
    constexpr std::int64_t never = -1;
    struct Case {
        const char* name;
        TWindowHandle keyboard;   // as the window is hidden
        std::int64_t shownAt;     // ms after the show was asked
        std::int64_t takenAt;     // ms after that the manager gives the main window the keyboard
        bool activated;           // the game is given the keyboard back
        std::int64_t waitedAtMost;
    } cases[] = {
        {"a manager that leaves the keyboard where it is", kGame, 0, never, false,
         GameKeyboard::kManagerWait + GameKeyboard::kPoll},
        {"a manager that focuses the window as it shows it", kGame, 0, 0, true, GameKeyboard::kPoll},
        {"a manager that focuses it a second late", kGame, 0, 1000, true, 1000 + GameKeyboard::kPoll},
        {"a window shown late and focused then", kGame, 700, 0, true, 700 + GameKeyboard::kPoll},
        // The next key string activates the game.
        {"a manager later than the wait", kGame, 0, GameKeyboard::kManagerWait + 500, false,
         GameKeyboard::kManagerWait + GameKeyboard::kPoll},
        {"a window never shown", kGame, never, 0, false,
         GameKeyboard::kShowWait + GameKeyboard::kManagerWait + 2 * GameKeyboard::kPoll},
        {"the keyboard with another window", kOther, 0, 0, false, 0},
        {"the keyboard nowhere", 0, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host;
        host.keyboard = c.keyboard;
        GameKeyboard keyboard(host);
        keyboard.Hiding(kGame);
        std::int64_t shown = never;
        host.isShown = [&](TWindowHandle w) {
            if (w != kMain || c.shownAt == never || host.steady < c.shownAt) return false;
            if (shown == never) shown = host.steady;
            return true;
        };
        // The manager acts as the events are handled.
        host.onPass = [&] {
            if (shown != never && c.takenAt != never && host.steady >= shown + c.takenAt) {
                host.keyboard = kMain;
                host.onPass = nullptr;
            }
        };
        keyboard.Shown(kGame, kMain);
        EXPECT_EQ(host.Events("activate"), c.activated ? std::vector<std::string>{"activate 7"}
                                                       : std::vector<std::string>{});
        EXPECT_LE(host.steady, c.waitedAtMost);
        if (c.activated) {
            EXPECT_EQ(host.keyboard, kGame);
        }
    }
}

// A manager that left the keyboard with the game at one show is not waited for at the next; one
// that took it is, every time.
TEST(GameKeyboardTest, WhatTheManagerDidAtTheFirstShowDecidesTheWaitAtTheNext) {
    for (const bool takes : {false, true}) {
        SCOPED_TRACE(takes ? "it takes the keyboard" : "it leaves the keyboard");
        TestHost host;
        GameKeyboard keyboard(host);
        for (int show = 0; show < 3; ++show) {
            host.keyboard = kGame;
            host.events.clear();
            const std::int64_t before = host.steady;
            keyboard.Hiding(kGame);
            host.onPass = [&] {
                if (takes && host.steady >= before + 300) host.keyboard = kMain;
            };
            keyboard.Shown(kGame, kMain);
            EXPECT_EQ(host.Events("activate").size(), takes ? 1u : 0u) << "show " << show;
            const std::int64_t waited = host.steady - before;
            if (takes) {
                EXPECT_LE(waited, 300 + GameKeyboard::kPoll) << "show " << show;
            } else {
                EXPECT_EQ(waited, show == 0 ? GameKeyboard::kManagerWait : 0) << "show " << show;
            }
        }
    }
}

} // namespace
