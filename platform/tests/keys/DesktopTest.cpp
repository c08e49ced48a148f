#include "platform/keys/Desktop.h"
#include "platform/tests/support/TempDir.h"
#include "platform/tests/support/X11Session.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <memory>
#include <thread>

using platform::keys::Desktop;
using platform::keys::WindowId;
using namespace platform::test;

namespace {

const char* const kConquests = "Civilization III: Conquests";

enum class Manager { Bare, Openbox, Misbehaving };

// Every case runs on a bare X server, under openbox as on a desktop, and under our own small
// window manager that misbehaves on purpose: it gives the keyboard to every window it shows
// itself, also to one that takes the focus itself as Wine's windows do, and does not say that
// it follows the desktop conventions.
class DesktopTest : public ::testing::TestWithParam<Manager> {
protected:
    void SetUp() override {
        if (FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
        if (GetParam() == Manager::Openbox && FindOpenbox().empty()) GTEST_SKIP() << "openbox is not installed";
        std::string error;
        ASSERT_TRUE(xvfb_.Start(1024, 768, &error)) << error;
        probe_ = XOpenDisplay(xvfb_.Display().c_str());
        ASSERT_NE(probe_, nullptr);
        if (GetParam() == Manager::Openbox) {
            windowManager_ = StartWindowManager(xvfb_.Display());
            ASSERT_TRUE(windowManager_.Running()) << "openbox did not start";
        } else if (GetParam() == Manager::Misbehaving) {
            windowManager_ = StartTestWindowManager(TERRAVANE_TEST_WM, xvfb_.Display());
            ASSERT_TRUE(windowManager_.Running()) << "the window manager did not start";
        }
        desktop_ = std::make_unique<Desktop>(xvfb_.Display());
    }
    bool WithWindowManager() const { return GetParam() != Manager::Bare; }

    bool Framed(WindowId w) {
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(probe_, w, &root, &parent, &kids, &n)) return false;
        if (kids) XFree(kids);
        return parent != root;
    }
    // The server's time now, as a property change of a window of the probe tells it.
    Time ServerTime(Window w) {
        XSelectInput(probe_, w, PropertyChangeMask | KeyPressMask);
        Atom stamp = XInternAtom(probe_, "TEST_TIME", False);
        XChangeProperty(probe_, w, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent ev;
        do XWindowEvent(probe_, w, PropertyChangeMask, &ev);
        while (ev.xproperty.atom != stamp);
        return ev.xproperty.time;
    }

    // A window of the probe's own, shown and found by its title: an ordinary one, or one that
    // says it takes the focus itself (input hint off, WM_TAKE_FOCUS) and then never does.
    Window OwnWindow(const std::string& title, bool takesFocusItself) {
        Window w = XCreateSimpleWindow(probe_, DefaultRootWindow(probe_), 600, 0, 200, 200, 0, 0, 0);
        XStoreName(probe_, w, title.c_str());
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = takesFocusItself ? False : True;
        XSetWMHints(probe_, w, &hints);
        Atom protocols[] = {XInternAtom(probe_, "WM_DELETE_WINDOW", False),
                            XInternAtom(probe_, "WM_TAKE_FOCUS", False)};
        XSetWMProtocols(probe_, w, protocols, takesFocusItself ? 2 : 1);
        XSelectInput(probe_, w, PropertyChangeMask | KeyPressMask);
        XMapWindow(probe_, w);
        XSync(probe_, False);
        EXPECT_TRUE(WaitUntil([&] { return desktop_->FindWindow(title) == w && Viewable(w); })) << title;
        return w;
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
        EXPECT_EQ(Framed(id), WithWindowManager()) << "found the client, not a frame";
        // The window manager gives each new window the keyboard; later focus checks must not
        // meet that late.
        if (WithWindowManager()) {
            EXPECT_TRUE(WaitUntil([&] { return Focus() == id; })) << title;
        }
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
    ChildProcess windowManager_;
    std::vector<ChildProcess> windows_;
};

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopTest,
                         ::testing::Values(Manager::Bare, Manager::Openbox, Manager::Misbehaving),
                         [](const ::testing::TestParamInfo<Manager>& info) {
                             switch (info.param) {
                             case Manager::Bare: return "WithoutWindowManager";
                             case Manager::Openbox: return "WithOpenbox";
                             case Manager::Misbehaving: return "WithAManagerThatGivesTheFocusItself";
                             }
                             return "";
                         });

TEST_P(DesktopTest, TypesTheSearchKeysInOrder) {
    const std::string log = dir_ / "game.log";
    const WindowId game = Open(kConquests, log, "0,0,640,480");
    ASSERT_NE(game, 0u);
    // A second listener on the game window: when the pump runs, the server has taken the key,
    // so a round trip of this client already brings its press.
    XSelectInput(probe_, game, KeyPressMask);
    XSync(probe_, False);
    std::vector<int> pressesAtPump;
    int presses = 0;
    desktop_->SetEventPump([&] {
        XSync(probe_, False);
        XEvent ev;
        while (XCheckTypedWindowEvent(probe_, game, KeyPress, &ev))
            if (!IsModifierKey(XLookupKeysym(&ev.xkey, 0))) ++presses;
        pressesAtPump.push_back(presses);
    });
    ASSERT_TRUE(desktop_->AppActivate(kConquests));
    for (const char* keys : {"^+Q", "{DOWN}", "~", "{ESC}", "^s", "TerravaneTmp.sav", "~"})
        ASSERT_TRUE(desktop_->SendKeys(keys, true)) << keys;

    const std::vector<std::string> expected{
        "ctrl+shift Q", "- Down", "- Return", "- Escape", "ctrl s",
        "shift T", "- e", "- r", "- r", "- a", "- v", "- a", "- n", "- e",
        "shift T", "- m", "- p", "- period", "- s", "- a", "- v",
        "- Return"};
    WaitUntil([&] { return KeysIn(log).size() >= expected.size(); });
    EXPECT_EQ(KeysIn(log), expected) << ReadFile(log);
    std::vector<int> oneMorePerPump(expected.size());
    for (size_t i = 0; i < expected.size(); ++i) oneMorePerPump[i] = int(i) + 1;
    EXPECT_EQ(pressesAtPump, oneMorePerPump) << "one event pass after each key, once it is taken";

    ASSERT_TRUE(desktop_->SendKeys("x", false));
    WaitUntil([&] { return KeysIn(log).size() > expected.size(); });
    EXPECT_EQ(KeysIn(log).back(), "- x");
    EXPECT_EQ(pressesAtPump.size(), expected.size()) << "no event pass without waiting";
}

TEST_P(DesktopTest, TypesGroupsNamedKeysAndCharactersMissingFromTheKeyboard) {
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

TEST_P(DesktopTest, ActivatesByExactTitleThenByPrefixIgnoringCase) {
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

// Keys for one program go to its window alone: with the equal title required, a window whose
// title merely begins the same (notes in a terminal, a browser tab) is never activated, also
// when it holds the keyboard and the program's own window is missing.
TEST_P(DesktopTest, AnEqualTitleAloneNeverActivatesOneThatMerelyBeginsTheSame) {
    const std::string notesTitle = std::string(kConquests) + " - strategy notes";
    const std::string notesLog = dir_ / "notes.log", gameLog = dir_ / "game.log";
    const WindowId notes = Open(notesTitle, notesLog, "0,0,400,300");
    ASSERT_NE(notes, 0u);
    ASSERT_TRUE(desktop_->AppActivate(notesTitle));
    EXPECT_FALSE(desktop_->AppActivate(kConquests, platform::keys::TitleMatch::Equal));
    EXPECT_EQ(Focus(), notes);
    ASSERT_TRUE(desktop_->AppActivate(kConquests)) << "the prefix rule takes it";

    const WindowId game = Open(kConquests, gameLog, "420,0,400,300");
    ASSERT_NE(game, 0u);
    ASSERT_TRUE(desktop_->AppActivate(notesTitle));
    ASSERT_TRUE(desktop_->AppActivate(kConquests, platform::keys::TitleMatch::Equal));
    EXPECT_EQ(Focus(), game);
    ASSERT_TRUE(desktop_->SendKeys("k", true));
    WaitUntil([&] { return !KeysIn(gameLog).empty(); });
    EXPECT_EQ(KeysIn(gameLog), std::vector<std::string>{"- k"});
    EXPECT_TRUE(KeysIn(notesLog).empty());
}

// Of two windows of the same title (the game and a terminal named like it), the one chosen is
// activated, also when the other is on top with the keyboard; none when none is chosen.
TEST_P(DesktopTest, ActivatesTheChosenWindowOfATitleAlone) {
    const std::string gameLog = dir_ / "game.log", otherLog = dir_ / "other.log";
    const WindowId game = Open(kConquests, gameLog, "0,0,400,300");
    windows_.push_back(StartStandinGame(xvfb_.Display(), kConquests, otherLog, "420,0,400,300"));
    WindowId other = 0;
    ASSERT_TRUE(WaitUntil([&] {
        const auto found = desktop_->FindWindows(kConquests);
        if (found.size() == 2) other = found[0] == game ? found[1] : found[0];
        return other != 0 && ReadFile(otherLog).find("ready") != std::string::npos;
    }));
    ASSERT_TRUE(desktop_->AppActivate(kConquests)) << "the topmost: the other";
    EXPECT_TRUE(desktop_->HoldsKeyboard(other));
    EXPECT_FALSE(desktop_->HoldsKeyboard(game));

    EXPECT_EQ(desktop_->ActivateWindowOf(kConquests, [&](WindowId w) { return w == game; }), game);
    EXPECT_TRUE(desktop_->HoldsKeyboard(game));
    ASSERT_TRUE(desktop_->SendKeys("k", true));
    EXPECT_EQ(desktop_->ActivateWindowOf(kConquests, [](WindowId) { return false; }), 0u);
    EXPECT_EQ(desktop_->ActivateWindowOf("Civilization III", [](WindowId) { return true; }), 0u)
        << "the title is equal, never a beginning";
    EXPECT_TRUE(desktop_->HoldsKeyboard(game));
    ASSERT_TRUE(desktop_->ActivateWindow(other));
    ASSERT_TRUE(desktop_->SendKeys("o", true));
    ASSERT_TRUE(desktop_->ActivateWindow(game));
    ASSERT_TRUE(desktop_->SendKeys("g", true));
    WaitUntil([&] { return KeysIn(gameLog).size() >= 2 && !KeysIn(otherLog).empty(); });
    EXPECT_EQ(KeysIn(gameLog), (std::vector<std::string>{"- k", "- g"})) << ReadFile(gameLog);
    EXPECT_EQ(KeysIn(otherLog), std::vector<std::string>{"- o"}) << ReadFile(otherLog);

    windows_.back().Stop();
    ASSERT_TRUE(WaitUntil([&] { return desktop_->FindWindows(kConquests).size() == 1; }));
    EXPECT_FALSE(desktop_->ActivateWindow(other)) << "a window that is gone";
    EXPECT_TRUE(desktop_->HoldsKeyboard(game));
}

// The window is asked for before its program has even opened it: activation waits for it to
// appear and for the window manager to take it over, and ends with the keyboard on it.
TEST_P(DesktopTest, ActivatesAWindowThatIsStillAppearing) {
    const std::string log = dir_ / "game.log";
    windows_.push_back(StartStandinGame(xvfb_.Display(), kConquests, log, "0,0,640,480"));
    ASSERT_TRUE(desktop_->AppActivate(kConquests)) << ReadFile(log);
    // The window manager may still be marking the window as its own.
    WindowId game = 0;
    ASSERT_TRUE(WaitUntil([&] { return (game = desktop_->FindWindow(kConquests)) != 0; }));
    EXPECT_EQ(Focus(), game);
    ASSERT_TRUE(desktop_->SendKeys("k", true));
    WaitUntil([&] { return !KeysIn(log).empty(); });
    EXPECT_EQ(KeysIn(log), std::vector<std::string>{"- k"}) << ReadFile(log);
}

TEST_P(DesktopTest, TellsTheProcessOfAWindow) {
    const WindowId game = Open(kConquests, dir_ / "game.log", "0,0,640,480");
    ASSERT_NE(game, 0u);
    EXPECT_EQ(desktop_->WindowPid(game), long(windows_.back().Pid()));

    Window plain = XCreateSimpleWindow(probe_, DefaultRootWindow(probe_), 0, 0, 10, 10, 0, 0, 0);
    XSync(probe_, False);
    EXPECT_EQ(desktop_->WindowPid(plain), 0) << "a window that does not say";
    XDestroyWindow(probe_, plain);
    XSync(probe_, False);
    EXPECT_EQ(desktop_->WindowPid(plain), 0) << "a window that is gone";
}

TEST_P(DesktopTest, RestoresAMinimisedWindow) {
    const std::string log = dir_ / "game.log";
    WindowId conquests = Open(kConquests, log, "0,0,640,480");
    ASSERT_NE(conquests, 0u);
    if (WithWindowManager()) {
        XIconifyWindow(probe_, conquests, DefaultScreen(probe_));
    } else {
        // What a window manager would do to a minimised window: unmap it and mark it iconic.
        Atom wmState = XInternAtom(probe_, "WM_STATE", False);
        long state[2] = {IconicState, None};
        XChangeProperty(probe_, conquests, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(state), 2);
        XUnmapWindow(probe_, conquests);
    }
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

// Wine's windows take the focus themselves when they are sent WM_TAKE_FOCUS, and only then:
// focus set on them from outside leaves the game inactive and its keys lost. Such a window is
// asked, with the server's current time (an old time lets the client's own focus request
// fail), also under a manager that does not ask it; the activation fails when it never takes
// the focus. So also when the window was found while its program was still setting it up (titled,
// but not yet saying how it takes the keyboard) and shown a moment later, as a game's window
// coming up after its restart may be: it is set up only once the activation has found it (its
// request to the window manager is seen), however late the activation starts.
TEST_P(DesktopTest, AWindowThatTakesTheFocusItselfIsAskedAndNeverGivenIt) {
    for (const bool setUpWhileLookedFor : {false, true}) {
        SCOPED_TRACE(setUpWhileLookedFor ? "set up while it is looked for" : "shown before it is looked for");
        const std::string title = setUpWhileLookedFor ? "Late Wine window" : "Wine window";
        Window w = 0;
        if (!setUpWhileLookedFor) {
            w = OwnWindow(title, true);
        } else {
            w = XCreateSimpleWindow(probe_, DefaultRootWindow(probe_), 600, 0, 200, 200, 0, 0, 0);
            XStoreName(probe_, w, title.c_str());
            // The activation's request goes to the root window, where the probe sees it.
            XSelectInput(probe_, DefaultRootWindow(probe_), SubstructureNotifyMask);
            XSync(probe_, False);
        }
        XSetInputFocus(probe_, PointerRoot, RevertToPointerRoot, CurrentTime);
        const Time before = ServerTime(w);
        bool activated = false;
        std::thread looking([&] { activated = desktop_->AppActivate(title); });
        if (setUpWhileLookedFor) {
            const Atom activeWindow = XInternAtom(probe_, "_NET_ACTIVE_WINDOW", False);
            bool found = false;
            EXPECT_TRUE(WaitUntil([&] {
                XEvent ev;
                while (!found && XCheckTypedEvent(probe_, ClientMessage, &ev))
                    found = ev.xclient.window == w && ev.xclient.message_type == activeWindow;
                return found;
            })) << "the activation did not find the window";
            XSelectInput(probe_, DefaultRootWindow(probe_), NoEventMask);
            XWMHints hints{};
            hints.flags = InputHint;
            hints.input = False;
            XSetWMHints(probe_, w, &hints);
            Atom protocols[] = {XInternAtom(probe_, "WM_DELETE_WINDOW", False),
                                XInternAtom(probe_, "WM_TAKE_FOCUS", False)};
            XSetWMProtocols(probe_, w, protocols, 2);
            XMapWindow(probe_, w);
            XSync(probe_, False);
        }
        looking.join();
        // The misbehaving manager sets the focus on it when asked to activate it; nothing tells
        // that apart from the window taking it.
        if (GetParam() != Manager::Misbehaving) {
            EXPECT_FALSE(activated);
            EXPECT_NE(Focus(), w) << "the focus was set on it from outside";
        }
        XSync(probe_, False);
        const Atom protocols = XInternAtom(probe_, "WM_PROTOCOLS", False);
        const Atom takeFocus = XInternAtom(probe_, "WM_TAKE_FOCUS", False);
        // (A window manager also asked it when it first showed it.)
        bool askedNow = false;
        XEvent ev;
        while (XCheckTypedWindowEvent(probe_, w, ClientMessage, &ev))
            askedNow = askedNow || (ev.xclient.message_type == protocols &&
                                    Atom(ev.xclient.data.l[0]) == takeFocus && Time(ev.xclient.data.l[1]) >= before);
        EXPECT_TRUE(askedNow) << "asked with a current time, not CurrentTime or an old one";
    }
}

// The window activated last is not asked again while the keyboard is still inside it (a Wine
// window asked again activates itself anew, and keys typed meanwhile can be lost); once the
// focus went elsewhere it is asked again.
TEST_P(DesktopTest, TheActiveWindowIsAskedAgainOnlyOnceTheFocusLeftIt) {
    const std::string log = dir_ / "game.log";
    const WindowId game = Open(kConquests, log, "0,0,640,480");
    ASSERT_NE(game, 0u);
    const auto asked = [&] {
        const std::string text = ReadFile(log);
        std::size_t n = 0;
        for (std::size_t at = text.find("focus taken"); at != std::string::npos; at = text.find("focus taken", at + 1)) ++n;
        return n;
    };
    ASSERT_TRUE(desktop_->AppActivate(kConquests)) << ReadFile(log);
    // Requests of the window manager and ours may still be arriving.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::size_t once = asked();
    ASSERT_TRUE(desktop_->AppActivate(kConquests));
    ASSERT_TRUE(desktop_->AppActivate(kConquests));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(asked(), once) << ReadFile(log);

    XSetInputFocus(probe_, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(probe_, False);
    ASSERT_TRUE(desktop_->AppActivate(kConquests)) << ReadFile(log);
    EXPECT_TRUE(WaitUntil([&] { return asked() > once; })) << ReadFile(log);
    ASSERT_TRUE(desktop_->SendKeys("k", true));
    WaitUntil([&] { return !KeysIn(log).empty(); });
    EXPECT_EQ(KeysIn(log), std::vector<std::string>{"- k"});
}

// The focus left the game and came back without the game being asked (a manager or the user
// handed it back): a window that takes the focus itself ignores keys until it is asked again,
// so activating it again asks it, though the focus is on it.
TEST_P(DesktopTest, TheActiveWindowIsAskedAgainWhenTheFocusCameBackWithoutIt) {
    const std::string log = dir_ / "game.log";
    const WindowId game = Open(kConquests, log, "0,0,640,480");
    ASSERT_NE(game, 0u);
    ASSERT_TRUE(desktop_->AppActivate(kConquests)) << ReadFile(log);
    XSetInputFocus(probe_, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(probe_, False);
    XSetInputFocus(probe_, game, RevertToParent, CurrentTime);
    XSync(probe_, False);
    ASSERT_TRUE(WaitUntil([&] {
        const std::string text = ReadFile(log);
        return text.rfind("focus in") != std::string::npos && text.rfind("focus in") > text.rfind("focus out");
    })) << ReadFile(log);

    ASSERT_TRUE(desktop_->AppActivate(kConquests)) << ReadFile(log);
    ASSERT_TRUE(desktop_->SendKeys("k", true));
    WaitUntil([&] { return !KeysIn(log).empty(); });
    EXPECT_EQ(KeysIn(log), std::vector<std::string>{"- k"}) << ReadFile(log);
}

// An ordinary window (input hint on, as Qt's) is given the focus as before, also without a
// window manager.
TEST_P(DesktopTest, AnOrdinaryWindowIsGivenTheFocus) {
    ASSERT_NE(Open(kConquests, dir_ / "game.log", "0,0,400,300"), 0u);
    const Window w = OwnWindow("Ordinary window", false);
    ASSERT_TRUE(desktop_->AppActivate(kConquests));
    ASSERT_TRUE(desktop_->AppActivate("Ordinary window"));
    EXPECT_EQ(Focus(), w);
    ASSERT_TRUE(desktop_->SendKeys("k", true));
    XEvent ev;
    ASSERT_TRUE(WaitUntil([&] { return XCheckTypedWindowEvent(probe_, w, KeyPress, &ev) == True; }));
    EXPECT_EQ(XLookupKeysym(&ev.xkey, 0), KeySym(XK_k));
}

// Cases on a server without a window manager only.
class BareDesktopTest : public DesktopTest {};

INSTANTIATE_TEST_SUITE_P(Desktops, BareDesktopTest, ::testing::Values(Manager::Bare),
                         [](const ::testing::TestParamInfo<Manager>&) { return "WithoutWindowManager"; });

// The root window says a manager that activates on request is there, and nobody is behind it
// (a manager that died, or one that ignores the request): a window that takes the focus
// itself is asked directly once the request came to nothing, and the key arrives.
TEST_P(BareDesktopTest, AWindowIsAskedDirectlyWhenTheManagerItsRootNamesIgnoresTheRequest) {
    const std::string log = dir_ / "game.log";
    ASSERT_NE(Open(kConquests, log, "0,0,640,480"), 0u);
    const Window root = DefaultRootWindow(probe_);
    const Window check = XCreateSimpleWindow(probe_, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom checkAtom = XInternAtom(probe_, "_NET_SUPPORTING_WM_CHECK", False);
    for (const Window w : {root, check})
        XChangeProperty(probe_, w, checkAtom, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
    const Atom supported[] = {XInternAtom(probe_, "_NET_WM_STATE", False),
                              XInternAtom(probe_, "_NET_ACTIVE_WINDOW", False)};
    XChangeProperty(probe_, root, XInternAtom(probe_, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(supported), 2);
    XSync(probe_, False);

    ASSERT_TRUE(desktop_->AppActivate(kConquests)) << ReadFile(log);
    ASSERT_TRUE(desktop_->SendKeys("k", true));
    WaitUntil([&] { return !KeysIn(log).empty(); });
    EXPECT_EQ(KeysIn(log), std::vector<std::string>{"- k"}) << ReadFile(log);
}

} // namespace
