// The main window on a private Xvfb under window managers of a desktop: hiding it for the picture
// of a kept map and showing it again leaves the keyboard with the game.

#include "terravane/AppLib.h"
#include "terravane/GameWindow.h"
#include "terravane/MapAnalysis.h"
#include "terravane/formMain.h"
#include "terravane/tests/support/Analysis.h"
#include "terravane/tests/support/Messages.h"

#include "platform/keys/Desktop.h"
#include "platform/tests/support/TempDir.h"
#include "platform/tests/support/X11Session.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace platform::test;

namespace {

// The real host; the game's part (its save) is played by the test after each key string.
class GameHost : public Host {
public:
    std::string temporarySave;
    KeysTyped SendKeys(const std::string& title, long process, const std::string& keys) override {
        const KeysTyped typed = Host::SendKeys(title, process, keys);
        if (typed && keys == "~") WriteFile(temporarySave, "the game's save");
        return typed;
    }
};

enum class Manager { Openbox, Fluxbox, Focusing, FocusingLate };

// Openbox shows the window without the keyboard, as it asks; fluxbox and the tests' own small
// manager give the keyboard to every window they show, whatever it asks; the small manager also
// does so a second after it showed the window, as a manager on a loaded machine may.
class FormMainDesktopTest : public ::testing::TestWithParam<Manager> {
protected:
    void SetUp() override {
        if (FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
        if (GetParam() == Manager::Openbox && FindOpenbox().empty()) GTEST_SKIP() << "openbox is not installed";
        if (GetParam() == Manager::Fluxbox && FindFluxbox().empty()) GTEST_SKIP() << "fluxbox is not installed";
        std::string error;
        ASSERT_TRUE(xvfb_.Start(1024, 768, &error)) << error;
        switch (GetParam()) {
        case Manager::Openbox: windowManager_ = StartWindowManager(xvfb_.Display()); break;
        case Manager::Fluxbox:
            std::filesystem::create_directories(dir_ / "home");
            windowManager_ = StartFluxbox(xvfb_.Display(), dir_ / "home");
            break;
        case Manager::Focusing: windowManager_ = StartTestWindowManager(TERRAVANE_TEST_WM, xvfb_.Display()); break;
        case Manager::FocusingLate:
            windowManager_ = StartTestWindowManager(TERRAVANE_TEST_WM, xvfb_.Display(), 1000);
            break;
        }
        ASSERT_TRUE(windowManager_.Running()) << "the window manager did not start";
        if (const char* d = getenv("DISPLAY")) oldDisplay_ = d;
        setenv("DISPLAY", xvfb_.Display().c_str(), 1);
    }
    void TearDown() override {
        SetAppDirForTesting("");
        if (oldDisplay_.empty()) unsetenv("DISPLAY");
        else setenv("DISPLAY", oldDisplay_.c_str(), 1);
    }

    TempDir dir_;
    XvfbServer xvfb_;
    ChildProcess windowManager_;
    std::string oldDisplay_;
};

INSTANTIATE_TEST_SUITE_P(Desktops, FormMainDesktopTest,
                         ::testing::Values(Manager::Openbox, Manager::Fluxbox, Manager::Focusing,
                                           Manager::FocusingLate),
                         [](const ::testing::TestParamInfo<Manager>& info) {
                             switch (info.param) {
                             case Manager::Openbox: return "UnderOpenbox";
                             case Manager::Fluxbox: return "UnderFluxbox";
                             case Manager::Focusing: return "UnderAManagerThatFocusesEveryShownWindow";
                             case Manager::FocusingLate: return "UnderAManagerThatFocusesEveryShownWindowLate";
                             }
                             return "";
                         });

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

// The main window is hidden for the picture of each kept map and shown again while the game has
// the keyboard. A main window that kept the keyboard then (after every keep under fluxbox and
// icewm) left the game without it between two passes, until the next key string activated it
// again: a game that pauses when it loses the keyboard would have noticed.
TEST_P(FormMainDesktopTest, TheGameKeepsTheKeyboardAcrossAKeep) {
    const std::string log = dir_ / "game.log";
    ChildProcess game =
        StartStandinGame(xvfb_.Display(), kTitleConquests, log, "0,0,1024,768", "c08040", StandinAs::WineProgram);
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
    ASSERT_EQ(config.GameProcess, game.Pid()) << "the game was found";
    const DisplayConnection connection = OpenDisplay(xvfb_.Display());
    Display* probe = connection.get();
    ASSERT_NE(probe, nullptr);
    // Started by the user, the program's window takes the keyboard as any new window does.
    frmMain.show();
    EXPECT_TRUE(WaitUntil([&] {
        QApplication::processEvents();
        return Viewable(probe, Window(frmMain.winId())) && KeyboardInside(probe, Window(frmMain.winId()));
    }));

    // The game has the keyboard, as after the keys of a pass.
    const Window gameWindow = Window(host.SendKeys(kTitleConquests, config.GameProcess, "{DOWN}").window);
    ASSERT_NE(gameWindow, 0u);
    ASSERT_EQ(config.GameWindow, gameWindow) << "the window found at start";
    ASSERT_TRUE(KeyboardInside(probe, gameWindow));
    const std::size_t focusOuts = ReadFile(log).rfind("focus out");

    tvtest::UseFolders(config, dir_.Path());
    config.JPGCompressionQuality = 70;
    config.Counter = 42;
    config.Delay4CivDialogs = config.Delay4SaveGame = 200;
    host.temporarySave = dir_ / "game/Saves/TerravaneTmp.sav";
    tvtest::RuleSets rules;
    rules.Add("all.dat", {});
    config.RuleStreams = rules.head;
    // The rule sets are the test's: the window does not free them.
    struct Forget {
        TConfigInfo& c;
        ~Forget() { c.RuleStreams = nullptr; }
    } forget{config};
    MapAnalysis analysis(config, search, statistics, frmMain.Library(), frmMain.RuleTable(), host, frmMain);
    analysis.ProcessGeneratedMap();
    ASSERT_EQ(search.Accepted, 1) << "the map was kept; the pass failed: " << search.FailureCause;
    ASSERT_TRUE(WaitUntil([&] {
        QApplication::processEvents();
        return Viewable(probe, Window(frmMain.winId()));
    })) << "the main window is shown again";
    // A manager that focuses the windows it shows takes the keyboard from the game, a moment or
    // a second late; then it is back with the game. Openbox leaves it with the game throughout.
    if (GetParam() != Manager::Openbox) {
        EXPECT_TRUE(WaitUntil([&] {
            QApplication::processEvents();
            return ReadFile(log).rfind("focus out") != focusOuts;
        })) << ReadFile(log);
    }
    EXPECT_TRUE(WaitUntil([&] {
        QApplication::processEvents();
        return KeyboardInside(probe, gameWindow);
    })) << ReadFile(log);
    // And the game takes a key typed now, without being activated first: it was asked to take the
    // keyboard, not merely given it.
    platform::keys::Desktop keys(xvfb_.Display());
    ASSERT_TRUE(keys.SendKeys("k", true));
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(log).find("key - k") != std::string::npos; })) << ReadFile(log);
    // A manager that shows the window without the keyboard leaves the game alone throughout.
    if (GetParam() == Manager::Openbox) {
        EXPECT_EQ(ReadFile(log).rfind("focus out"), focusOuts) << ReadFile(log);
    }
}

} // namespace
