// Under a private Xvfb: the game window found by its caption through the real host, and the
// screenshot of a known screen.

#include "terravane/GameWindow.h"
#include "terravane/GameWine.h"
#include "terravane/Host.h"
#include "terravane/ScreenShot.h"
#include "terravane/tests/support/Messages.h"
#include "terravane/tests/support/XvfbTest.h"

#include "platform/fs/FileSystem.h"
#include "platform/keys/Desktop.h"
#include "platform/process/Process.h"
#include "platform/screen/Capture.h"
#include "platform/screen/Jpeg.h"
#include "platform/tests/support/TempDir.h"
#include "platform/tests/support/X11Session.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

using namespace platform::test;

namespace {

class DesktopTest : public tvtest::XvfbTest {
protected:
    // A stand-in window with the caption, shown before this returns; its log is `*log` when given.
    ChildProcess Window(const std::string& title, const std::string& geometry, const std::string& color,
                        StandinAs as = StandinAs::Native, std::string* log = nullptr) {
        const std::string path = dir_ / (std::to_string(windows_++) + ".log");
        ChildProcess p = StartStandinGame(xvfb_.Display(), title, path, geometry, color, as);
        EXPECT_TRUE(WaitUntil([&] { return ReadFile(path).find("ready") != std::string::npos; }));
        if (log) *log = path;
        return p;
    }
    // The game: a Wine program.
    ChildProcess Game(const std::string& title, const std::string& geometry, std::string* log = nullptr) {
        return Window(title, geometry, "00ff00", StandinAs::WineProgram, log);
    }

    TempDir dir_;
    int windows_ = 0;
};

// The game is the first caption shown by one Wine program. A window of another program titled
// exactly like the game (a terminal), on top of it, is passed over: its process would tell no Wine
// prefix, or another one than the game's. Two Wine programs of the caption are not told apart.
TEST_F(DesktopTest, TheGameIsTheFirstCaptionShownByOneWineProgram) {
    ChildProcess conquests = Game(kTitleConquests, "0,0,200,200");
    ChildProcess base = Game(kTitleBaseGame, "300,0,200,200");
    // A caption that only begins with a title is not the game.
    ChildProcess editor = Game("Civilization III: Conquests - Editor", "0,300,200,200");
    ChildProcess terminal = Window(kTitleBaseGame, "600,0,200,200", "ffffff");
    Host host;
    TConfigInfo config;
    tvtest::Messages messages;
    EXPECT_EQ(FindGameWindow(config, host), GameFound::Yes);
    EXPECT_EQ(config.GameTitle, kTitleBaseGame);
    EXPECT_EQ(config.GameProcess, base.Pid());
    ASSERT_EQ(host.WindowsTitled(kTitleBaseGame).size(), 2u);
    EXPECT_EQ(config.GameWindow, host.WindowsTitled(kTitleBaseGame).back().window) << "the game's, under the terminal";
    base.Stop();
    ASSERT_TRUE(WaitUntil([&] { return host.WindowsTitled(kTitleBaseGame).size() == 1; }));
    FindGameWindow(config, host);
    EXPECT_EQ(config.GameTitle, kTitleConquests);
    EXPECT_EQ(config.GameProcess, conquests.Pid());
    conquests.Stop();
    ASSERT_TRUE(WaitUntil([&] { return host.WindowsTitled(kTitleConquests).empty(); }));
    EXPECT_EQ(FindGameWindow(config, host), GameFound::No) << "the terminal is no game";
    EXPECT_EQ(config.GameTitle, "");
    EXPECT_EQ(config.GameWindow, 0u);
    EXPECT_EQ(config.GameProcess, 0);
    ASSERT_EQ(messages.shown.size(), 1u) << "the warning once, when no caption matched";
    EXPECT_EQ(messages.shown[0].first, tvtest::Messages::Kind::Warning);

    ChildProcess one = Game(kTitleConquests, "0,0,200,200");
    ChildProcess two = Game(kTitleConquests, "300,300,200,200");
    EXPECT_EQ(FindGameWindow(config, host), GameFound::Ambiguous);
    EXPECT_EQ(config.GameTitle, "");
    EXPECT_EQ(config.GameProcess, 0);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].second, AmbiguousGameText(kTitleConquests));
}

// Keys go to the game's own window alone, a window of the game's process or of one it started:
// never to a window of another program, whatever its title (notes in a terminal, a terminal
// titled exactly like the game, where an Enter would run what it holds), also when that one has
// the keyboard and the game's window is missing.
TEST_F(DesktopTest, KeysGoOnlyToTheGamesOwnWindow) {
    for (const std::string& title : {std::string("Editor"), std::string(kTitleConquests) + " - strategy notes",
                                    std::string("CIVILIZATION III: CONQUESTS"), std::string(kTitleConquests)}) {
        SCOPED_TRACE(title);
        std::string gameLog, otherLog;
        ChildProcess game = Game(kTitleConquests, "0,0,300,200", &gameLog);
        ChildProcess other = Window(title, "400,0,300,200", "ffffff", StandinAs::Native, &otherLog);
        Host host;
        ASSERT_TRUE(host.SendKeys(title, other.Pid(), "a")) << "the other window has the keyboard";
        ASSERT_TRUE(host.SendKeys(kTitleConquests, game.Pid(), "k"));
        EXPECT_FALSE(host.OnlyOtherProgramsTitled(kTitleConquests, game.Pid()));
        const long gamePid = game.Pid();
        game.Stop();
        ASSERT_TRUE(host.SendKeys(title, other.Pid(), "b"));
        EXPECT_FALSE(host.SendKeys(kTitleConquests, gamePid, "~"));
        EXPECT_EQ(host.OnlyOtherProgramsTitled(kTitleConquests, gamePid), title == kTitleConquests);
        ASSERT_TRUE(WaitUntil([&] { return ReadFile(otherLog).find("key - b") != std::string::npos; }));
        EXPECT_EQ(KeysIn(otherLog), (std::vector<std::string>{"- a", "- b"})) << ReadFile(otherLog);
        EXPECT_EQ(KeysIn(gameLog), std::vector<std::string>{"- k"}) << ReadFile(gameLog);
    }

    // The game's process started the program whose window it is (Wine's loader through a shell).
    const std::string log = dir_ / "child.log";
    ChildProcess shell({"/bin/sh", "-c", StandinProgram(StandinAs::WineProgram) + " --display " + xvfb_.Display() +
                                             " --title '" + kTitleConquests + "' --log '" + log + "'; true"});
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(log).find("ready") != std::string::npos; }));
    Host host;
    EXPECT_TRUE(host.SendKeys(kTitleConquests, shell.Pid(), "c"));
    ASSERT_TRUE(WaitUntil([&] { return !KeysIn(log).empty(); }));
    EXPECT_EQ(KeysIn(log), std::vector<std::string>{"- c"});
}

// The real host, with something done after each key it types.
class HostBetweenKeys : public Host {
public:
    explicit HostBetweenKeys(std::function<void()> afterKey) {
        Desktop().SetEventPump(std::move(afterKey));
    }
};

// Another window takes the keyboard while a key string is typed into the game (the user clicks
// into a terminal titled like the game): no key after that reaches it, where the rest of the
// string (an Enter) would run what it holds, and the string is told as not typed whole.
TEST_F(DesktopTest, AWindowThatTakesTheKeyboardMidStringGetsNoKey) {
    std::string gameLog, otherLog;
    ChildProcess game = Game(kTitleConquests, "0,0,300,200", &gameLog);
    ChildProcess other = Window(kTitleConquests, "400,0,300,200", "ffffff", StandinAs::Native, &otherLog);
    const DisplayConnection connection = OpenDisplay(xvfb_.Display());
    Display* probe = connection.get();
    ASSERT_NE(probe, nullptr);
    TWindowHandle otherWindow = 0;
    for (const TitledWindow& w : Host().WindowsTitled(kTitleConquests))
        if (w.process == other.Pid()) otherWindow = w.window;
    ASSERT_NE(otherWindow, 0u);

    int typed = 0, takenAfter = 2;
    HostBetweenKeys host([&] {
        if (++typed != takenAfter) return;
        XSetInputFocus(probe, ::Window(otherWindow), RevertToParent, CurrentTime);
        XSync(probe, False);
    });
    const KeysTyped keys = host.SendKeys(kTitleConquests, game.Pid(), "ab~c");
    EXPECT_NE(keys.window, 0u) << "the game's window was activated";
    EXPECT_FALSE(keys.whole);
    EXPECT_FALSE(keys);
    EXPECT_EQ(typed, 2);
    // A key the other window is given now comes after anything the string could have sent it.
    ASSERT_TRUE(host.SendKeys(kTitleConquests, other.Pid(), "z"));
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(otherLog).find("key - z") != std::string::npos; }));
    EXPECT_EQ(KeysIn(otherLog), std::vector<std::string>{"- z"}) << ReadFile(otherLog);
    EXPECT_EQ(ReadFile(otherLog).find("ignored"), std::string::npos) << ReadFile(otherLog);
    EXPECT_EQ(KeysIn(gameLog), (std::vector<std::string>{"- a", "- b"})) << ReadFile(gameLog);

    // Kept by the game, the whole string goes there.
    takenAfter = 0;
    ASSERT_TRUE(host.SendKeys(kTitleConquests, game.Pid(), "ab"));
    EXPECT_TRUE(WaitUntil([&] { return KeysIn(gameLog).size() == 4; })) << ReadFile(gameLog);
}

TEST_F(DesktopTest, TheScreenshotIsTheWholeScreenAtTheQuality) {
    ChildProcess game = Window(kTitleConquests, "0,0,512,384", "c08040");
    // Detail in the picture, so the quality makes a difference in size.
    ChildProcess a = Window("a", "600,100,50,300", "20f0f0");
    ChildProcess b = Window("b", "100,500,700,40", "f020a0");
    const std::string low = dir_ / "00000042-25.jpg", high = dir_ / "00000042-100.jpg";
    SaveScreenShotAsJpeg(low, 25);
    SaveScreenShotAsJpeg(high, 100);
    EXPECT_GT(std::filesystem::file_size(high), std::filesystem::file_size(low));
    for (const std::string& path : {low, high}) {
        platform::screen::Image picture = platform::screen::LoadJpeg(path);
        EXPECT_EQ(picture.width, 1024);
        EXPECT_EQ(picture.height, 768);
        const std::uint8_t* p = picture.Pixel(256, 192);
        EXPECT_NEAR(p[0], 0xc0, 12);
        EXPECT_NEAR(p[1], 0x80, 12);
        EXPECT_NEAR(p[2], 0x40, 12);
    }
    platform::screen::Image part;
    CaptureScreenRect(0, 0, 0, 10, part);
    EXPECT_TRUE(part.Empty());
    CaptureScreenRect(500, 380, 20, 10, part);
    EXPECT_EQ(part.width, 20);
    EXPECT_EQ(part.Pixel(0, 0)[0], 0xc0);
}

// Two monitors: the picture is the primary one, where the toolkit places the main window, not the
// whole X screen.
TEST_F(DesktopTest, TheScreenshotIsThePrimaryMonitorWhereTheWindowIsPlaced) {
    std::string error;
    ASSERT_TRUE(ShowPrimaryOutputAt(xvfb_.Display(), 384, 0, 640, 480, &error)) << error;
    // Left of the primary monitor a window of another colour; the window manager's frames lie at
    // the edges, so the points looked at are inside the game's window.
    ChildProcess left = Window("left", "0,0,384,768", "20f0f0");
    ChildProcess game = Window(kTitleConquests, "384,0,640,480", "c08040");
    const std::string path = dir_ / "00000042.jpg";
    SaveScreenShotAsJpeg(path, 90);
    platform::screen::Image picture = platform::screen::LoadJpeg(path);
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    for (auto [x, y] : {std::pair{40, 60}, std::pair{600, 440}}) {
        const std::uint8_t* p = picture.Pixel(x, y);
        EXPECT_NEAR(p[0], 0xc0, 12) << x << "," << y << " shows the game";
        EXPECT_NEAR(p[2], 0x40, 12) << x << "," << y << " shows the game";
    }

    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int argc = 1;
    char name[] = "terravane_desktop_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication toolkit(argc, argv);
    EXPECT_EQ(platform::ui::ScreenRect(), QRect(384, 0, 640, 480));
}

// Sets an environment variable (unsets it for nullptr) until the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        Set(value);
    }
    ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    void Set(const char* value) { value ? setenv(name_, value, 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The game runs in a Wine prefix of its own, not the one Terravane was started with: its drives
// resolve through the prefix of the game's process, and Windows programs start through the
// game's Wine in it; both for the window a search finds and for a program that looks for the
// running game itself (Quenmoril).
TEST_F(DesktopTest, TheGamesWineIsTakenFromTheGamesProcess) {
    const std::string gamePrefix = dir_ / "game prefix", ourPrefix = dir_ / "our prefix";
    const std::string gameWine = dir_ / "game-wine", pathWine = dir_ / "bin/wine", started = dir_ / "started.txt";
    // Either Wine writes itself and the prefix it runs a program in.
    std::filesystem::create_directories(dir_ / "bin");
    for (const std::string& wine : {gameWine, pathWine}) {
        platform::test::WriteFile(wine, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$WINEPREFIX\" > '" + started + ".part'\nmv '" +
                                            started + ".part' '" + started + "'\n");
        std::filesystem::permissions(wine, std::filesystem::perms::owner_all);
    }
    platform::test::WriteFile(dir_ / "Tool.exe", std::string("MZ\x90\0\x03", 5));
    // What an earlier test of this process found is forgotten, and what this one finds too.
    struct Forget {
        Forget() { Now(); }
        ~Forget() { Now(); }
        static void Now() {
            platform::fs::SetGameWinePrefix("");
            platform::process::SetWineRuntime(std::nullopt);
        }
    } forget;

    ScopedEnv prefix("WINEPREFIX", gamePrefix.c_str());
    ScopedEnv loader("WINELOADER", gameWine.c_str());
    ChildProcess game = Game(kTitleConquests, "0,0,200,200");
    // Ours differs, and a Wine on the path is not the game's.
    prefix.Set(ourPrefix.c_str());
    loader.Set(nullptr);
    const std::string path = dir_ / "bin:" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
    ScopedEnv searchPath("PATH", path.c_str());
    ASSERT_EQ(platform::fs::WinePrefix(), ourPrefix);

    Host host;
    TConfigInfo config;
    tvtest::Messages messages;
    FindGameWindow(config, host);
    ASSERT_NE(config.GameWindow, 0u);
    EXPECT_EQ(platform::fs::WinePrefix(), gamePrefix);
    ASSERT_TRUE(platform::process::StartProgram("Tool.exe", platform::process::ShowState::Normal, dir_.Path()));
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(started); }));
    EXPECT_EQ(ReadFile(started), gameWine + "\n" + gamePrefix + "\n");

    Forget::Now();
    EXPECT_TRUE(UseWineOfRunningGame());
    EXPECT_EQ(platform::fs::WinePrefix(), gamePrefix);
}

TEST_F(DesktopTest, AScreenThatCannotBeReadWritesNothing) {
    const std::string path = dir_ / "00000001.jpg";
    platform::test::WriteFile(path, "the picture of an earlier map");
    setenv("DISPLAY", ":9999", 1); // nothing listens there
    EXPECT_THROW(SaveScreenShotAsJpeg(path, 70), platform::screen::CaptureError);
    EXPECT_EQ(ReadFile(path), "the picture of an earlier map");
}

} // namespace
