// The main window on a private Xvfb with openbox, as on the user's desktop: hiding it for the
// picture of a kept map and showing it again leaves the keyboard with the game.

#include "terravane/AppLib.h"
#include "terravane/GameWindow.h"
#include "terravane/MapAnalysis.h"
#include "terravane/formMain.h"
#include "terravane/tests/support/Analysis.h"
#include "terravane/tests/support/Messages.h"
#include "terravane/tests/support/XvfbTest.h"

#include "platform/tests/support/TempDir.h"
#include "platform/tests/support/X11Session.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

using namespace platform::test;

namespace {

// The real host; the game's part (its save) is played by the test after each key string.
class GameHost : public Host {
public:
    std::string temporarySave;
    bool SendKeys(const std::string& title, const std::string& keys) override {
        const bool typed = Host::SendKeys(title, keys);
        if (typed && keys == "~") WriteFile(temporarySave, "the game's save");
        return typed;
    }
};

class FormMainDesktopTest : public tvtest::XvfbTest {
protected:
    void TearDown() override {
        SetAppDirForTesting("");
        tvtest::XvfbTest::TearDown();
    }
    TempDir dir_;
};

// The window whose ancestors include the one that has the keyboard, as X says it.
bool KeyboardInside(Display* display, Window window) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    for (Window w = focus; w && w != DefaultRootWindow(display);) {
        if (w == window) return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, w, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        w = parent;
    }
    return false;
}

bool Viewable(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// The window manager gives the keyboard to a window it maps unless the window asks it not to; a
// main window that took it after every picture (some 15 times a search) made the next key wait
// for the game to be activated again, and a key could be lost meanwhile.
TEST_F(FormMainDesktopTest, TheGameKeepsTheKeyboardAcrossAKeep) {
    const std::string log = dir_ / "game.log";
    ChildProcess game = StartStandinGame(xvfb_.Display(), kTitleConquests, log, "0,0,1024,768", "c08040");
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(log).find("ready") != std::string::npos; }));

    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int argc = 1;
    char name[] = "terravane_form_main_desktop_tests";
    char* argv[] = {name, nullptr};
    platform::ui::Application app(argc, argv);
    SetAppDirForTesting(dir_.Path().string());
    tvtest::Messages messages;
    GameHost host;
    TConfigInfo config;
    TSearchState search{};
    TMapStatistics statistics{};
    TfrmMain frmMain(host, config, search, statistics, {dir_ / "Terravane.INI"});
    ASSERT_TRUE(messages.shown.empty()) << messages.shown.front().second;
    Display* probe = XOpenDisplay(xvfb_.Display().c_str());
    ASSERT_NE(probe, nullptr);
    const auto processEventsFor = [&](int milliseconds) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    // Started by the user, the program's window takes the keyboard as any new window does.
    frmMain.show();
    EXPECT_TRUE(WaitUntil([&] {
        QApplication::processEvents();
        return Viewable(probe, Window(frmMain.winId())) && KeyboardInside(probe, Window(frmMain.winId()));
    }));

    // The game has the keyboard, as after the keys of a pass.
    ASSERT_TRUE(host.SendKeys(kTitleConquests, "{DOWN}"));
    const Window gameWindow = Window(host.FindWindow(kTitleConquests));
    ASSERT_TRUE(KeyboardInside(probe, gameWindow));
    const std::size_t focusOuts = ReadFile(log).rfind("focus out");

    tvtest::UseFolders(config, dir_.Path());
    config.GameTitle = kTitleConquests;
    config.JPGCompressionQuality = 70;
    config.Counter = 42;
    config.Delay4CivDialogs = config.Delay4SaveGame = 200;
    host.temporarySave = dir_ / "game/Saves/TerravaneTmp.sav";
    tvtest::RuleSets rules;
    rules.Add("all.dat", {});
    config.RuleStreams = rules.head;
    MapAnalysis analysis(config, search, statistics, frmMain.Library(), frmMain.RuleTable(), host, frmMain);
    analysis.ProcessGeneratedMap();
    ASSERT_EQ(search.Accepted, 1) << "the map was kept";
    ASSERT_TRUE(WaitUntil([&] {
        QApplication::processEvents();
        return Viewable(probe, Window(frmMain.winId()));
    })) << "the main window is shown again";
    // The window manager has mapped it; whatever it does with the focus comes with that.
    processEventsFor(500);
    XSync(probe, False);
    EXPECT_TRUE(KeyboardInside(probe, gameWindow));
    EXPECT_EQ(ReadFile(log).rfind("focus out"), focusOuts) << ReadFile(log);
    config.RuleStreams = nullptr;
    XCloseDisplay(probe);
}

} // namespace
