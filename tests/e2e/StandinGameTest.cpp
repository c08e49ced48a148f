// The stand-in game driven with the key strings a search types, activating the window by its
// title before each string as the search does.

#include "platform/ini/IniFile.h"
#include "platform/keys/Desktop.h"
#include "platform/tests/support/TempDir.h"
#include "platform/tests/support/X11Session.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>

#include <sys/stat.h>

using platform::keys::Desktop;
using namespace platform::test;
namespace fs = std::filesystem;

namespace {

const char* const kConquestsAutosave = "Conquests Autosave 4000 BC.SAV";

std::string TitleOf(const std::string& edition) {
    if (edition == "base") return "Civilization III";
    if (edition == "ptw") return "Civilization III: Play the World";
    return "Civilization III: Conquests";
}

std::string ShellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class StandinGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
        std::string error;
        ASSERT_TRUE(xvfb_.Start(800, 600, &error)) << error;
        desktop_ = std::make_unique<Desktop>(xvfb_.Display());
        fs::create_directories(gameDir_ + "/Saves/Auto");
        fs::create_directories(savesDir_ + "/folders are not saves");
        // Written out of order: they are handed out in name order.
        for (int n : {3, 1, 2}) {
            std::string bytes("CIV3\0\r\n", 7);
            bytes += std::string(size_t(500 + n), char('a' + n));
            saves_[n - 1] = bytes;
            WriteFile(savesDir_ + "/" + SaveName(n), bytes);
        }
    }

    static std::string SaveName(int n) { return "0000000" + std::to_string(n) + ".sav"; }
    // The n-th save of the list, from 1.
    const std::string& Save(int n) const { return saves_[size_t(n - 1)]; }

    std::vector<std::string> Arguments(const std::string& edition,
                                       const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> args{TERRAVANE_STANDIN_GAME, "--display", xvfb_.Display(),
                                      "--game-dir", gameDir_, "--edition", edition,
                                      "--saves", savesDir_, "--log", log_};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // Starts the game as the harness does and waits until its window is shown.
    void Launch(const std::string& edition, const std::vector<std::string>& extra = {}) {
        title_ = TitleOf(edition);
        game_ = ChildProcess(Arguments(edition, extra));
        WaitShown();
    }

    void WaitShown() {
        const size_t shown = Count("ready") + 1;
        ASSERT_TRUE(WaitUntil([&] { return Count("ready") >= shown && desktop_->FindWindow(title_); }))
            << "the game window was not shown";
    }

    // The game's own executable, written as the harness writes it: it starts the game again
    // with the same options.
    void WriteRestartProgram(const std::string& edition) {
        std::string script = "#!/bin/sh\nexec";
        for (const std::string& a : Arguments(edition)) script += " " + ShellQuoted(a);
        WriteFile(exe_, script + "\n");
        fs::permissions(exe_, fs::perms::owner_all, fs::perm_options::add);
    }

    void Type(const std::vector<std::string>& strings) {
        for (const std::string& keys : strings) {
            desktop_->AppActivate(title_);
            ASSERT_TRUE(desktop_->SendKeys(keys, true)) << keys;
        }
    }

    size_t Count(const std::string& line) const {
        size_t n = 0;
        for (const std::string& l : Lines())
            if (l == line) ++n;
        return n;
    }

    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(log_));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The log without its key and focus lines.
    std::vector<std::string> Events() const {
        std::vector<std::string> events;
        for (const std::string& line : Lines())
            if (line.rfind("key ", 0) != 0 && line.rfind("focus ", 0) != 0) events.push_back(line);
        return events;
    }

    // Adds the lines to what the log should say and compares, once it says that much.
    void Expect(const std::vector<std::string>& more) {
        expected_.insert(expected_.end(), more.begin(), more.end());
        WaitUntil([&] { return Events().size() >= expected_.size(); });
        EXPECT_EQ(Events(), expected_);
    }

    std::string Autosave(const std::string& name = kConquestsAutosave) const {
        return gameDir_ + "/Saves/Auto/" + name;
    }

    // The file's modification time lies within the last `seconds`.
    static bool StampedNow(const std::string& path, int seconds = 10) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) return false;
        const std::time_t now = std::time(nullptr);
        return st.st_mtime <= now && st.st_mtime >= now - seconds;
    }

    TempDir dir_;
    const std::string gameDir_ = dir_ / "Civilization III";
    const std::string savesDir_ = dir_ / "saves";
    const std::string log_ = dir_ / "game.log";
    const std::string exe_ = gameDir_ + "/Civ3Conquests.Exe";
    std::string saves_[3];
    XvfbServer xvfb_;
    std::unique_ptr<Desktop> desktop_;
    ChildProcess game_;
    std::string title_;
    std::vector<std::string> expected_;
};

// Conquests with quick start and "Top Menu" 0: the first pass moves the cursor to Quick Start,
// later passes find it there; each pass autosaves the next save of the list, round the list.
TEST_F(StandinGameTest, QuickStartPassesAutosaveTheSavesInNameOrder) {
    const std::string ini = gameDir_ + "/Conquests.INI"; // found whatever the case of its name
    WriteFile(ini, "[Conquests]\r\nTop Menu=0\r\nPlayIntro=0\r\n");
    Launch("conquests");
    Expect({"state in-game", "ready"});

    Type({"^+Q", "{DOWN}", "~", "{DOWN}", "{DOWN}", "~"});
    Expect({"state quit-dialog no", "state quit-dialog yes", "state main-menu 0",
            "state main-menu 1", "state main-menu 2", "top-menu 2", "world 00000001.sav",
            "state world-generated"});
    EXPECT_FALSE(fs::exists(Autosave())) << "nothing is saved before the world starts";
    Type({"~"});
    Expect({"state in-game", "autosave " + Autosave()});
    EXPECT_EQ(ReadFile(Autosave()), Save(1));
    EXPECT_TRUE(StampedNow(Autosave()));
    EXPECT_EQ(platform::IniFile(ini).ReadInteger("Conquests", "Top Menu", -1), 2);
    EXPECT_FALSE(fs::exists(gameDir_ + "/conquests.ini"));

    for (int save : {2, 3, 1}) {
        Type({"^+Q", "{DOWN}", "~", "~", "~"});
        Expect({"state quit-dialog no", "state quit-dialog yes", "state main-menu 2",
                "top-menu 2", "world " + SaveName(save), "state world-generated", "state in-game",
                "autosave " + Autosave()});
        EXPECT_EQ(ReadFile(Autosave()), Save(save));
    }
    size_t autosaves = 0;
    for (const auto& entry : fs::directory_iterator(gameDir_ + "/Saves/Auto")) {
        EXPECT_EQ(entry.path().filename().string(), kConquestsAutosave);
        ++autosaves;
    }
    EXPECT_EQ(autosaves, 1u) << "the autosave is replaced, not added to";
}

// Quick start off and the scenario route, across the editions: the entry, its set-up dialogs,
// the INI and the autosave name of each edition.
struct MenuCase {
    const char* edition;
    const char* iniName;
    const char* section;
    int topMenu;
    std::vector<std::string> keys; // after the quit dialog, up to the world
    std::vector<std::string> events;
    const char* autosave;
};

void PrintTo(const MenuCase& c, std::ostream* os) {
    *os << c.edition << " Top Menu " << c.topMenu;
}

class StandinMenuTest : public StandinGameTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(StandinMenuTest, EntryLeadsThroughItsDialogsToTheWorld) {
    const MenuCase& c = GetParam();
    const std::string ini = gameDir_ + "/" + c.iniName;
    WriteFile(ini, std::string("[") + c.section + "]\nTop Menu=" + std::to_string(c.topMenu) +
                       "\n");
    Launch(c.edition);
    Expect({"state in-game", "ready"});
    Type({"^+Q", "{DOWN}", "~"});
    Expect({"state quit-dialog no", "state quit-dialog yes",
            "state main-menu " + std::to_string(c.topMenu)});
    Type(c.keys);
    std::vector<std::string> events = c.events;
    events.insert(events.end(), {"world 00000001.sav", "state world-generated"});
    Expect(events);
    Type({"~"});
    Expect({"state in-game", "autosave " + Autosave(c.autosave)});
    EXPECT_EQ(ReadFile(Autosave(c.autosave)), Save(1));
}

INSTANTIATE_TEST_SUITE_P(
    Editions, StandinMenuTest,
    ::testing::Values(
        MenuCase{"conquests", "conquests.ini", "Conquests", 0, {"{DOWN}", "~", "~", "~"},
                 {"state main-menu 1", "top-menu 1", "state setup-dialog 1",
                  "state setup-dialog 2"},
                 kConquestsAutosave},
        MenuCase{"conquests", "conquests.ini", "Conquests", 3, {"~", "~", "~", "~"},
                 {"top-menu 3", "state setup-dialog 1", "state setup-dialog 2",
                  "state setup-dialog 3"},
                 kConquestsAutosave},
        MenuCase{"ptw", "PTW.ini", "Civ3PTW", 0, {"{DOWN}", "~"},
                 {"state main-menu 1", "top-menu 1"}, "Civ3 Autosave 4000 BC.SAV"},
        MenuCase{"ptw", "ptw.ini", "Civ3PTW", 2, {"~", "~", "~", "~"},
                 {"top-menu 2", "state setup-dialog 1", "state setup-dialog 2",
                  "state setup-dialog 3"},
                 "Civ3 Autosave 4000 BC.SAV"},
        MenuCase{"base", "civilization3.ini", "Civilization III", 0, {"~", "~", "~"},
                 {"top-menu 0", "state setup-dialog 1", "state setup-dialog 2"},
                 "Civ3 Autosave 4000 BC.SAV"}),
    [](const ::testing::TestParamInfo<MenuCase>& info) {
        return std::string(info.param.edition) + "TopMenu" + std::to_string(info.param.topMenu);
    });

// Keys that start nothing: game keys outside their state, "~" on No, the menu's bounds and the
// entries that start no new game (which leave "Top Menu" alone).
TEST_F(StandinGameTest, KeysThatStartNothingChangeNothing) {
    const std::string ini = gameDir_ + "/conquests.ini";
    WriteFile(ini, "[Conquests]\nTop Menu=0\n");
    Launch("conquests");
    Type({"~", "{DOWN}", "x", "^+Q", "~"});
    Expect({"state in-game", "ready", "state quit-dialog no", "state in-game"});
    Type({"^+Q", "{DOWN}", "{DOWN}", "{UP}", "{UP}", "{DOWN}", "~", "{UP}", "~"});
    Expect({"state quit-dialog no", "state quit-dialog yes", "state quit-dialog no",
            "state quit-dialog yes", "state main-menu 0", "wrong-entry 0 Tutorial"});
    Type({"{DOWN}", "{DOWN}", "{DOWN}", "{DOWN}", "{DOWN}", "^+Q", "{ESC}", "~"});
    Expect({"state main-menu 1", "state main-menu 2", "state main-menu 3", "state main-menu 4",
            "wrong-entry 4 Load Game"});
    EXPECT_EQ(platform::IniFile(ini).ReadInteger("Conquests", "Top Menu", -1), 0);
    EXPECT_TRUE(fs::is_empty(gameDir_ + "/Saves/Auto"));
}

// Without autosaves the world reaches the disk only through the save dialog, under the name
// typed; a save before any world, or with a name that leaves the folder, writes nothing.
TEST_F(StandinGameTest, SaveDialogWritesTheWorldUnderTheTypedName) {
    WriteFile(gameDir_ + "/conquests.ini", "[Conquests]\nTop Menu=2\n");
    Launch("conquests", {"--no-autosave"});
    Type({"^s", "TerravaneTmp.sav", "~"});
    Expect({"state in-game", "ready", "state save-dialog", "save none", "state in-game"});

    Type({"^+Q", "{DOWN}", "~", "~", "~"});
    Expect({"state quit-dialog no", "state quit-dialog yes", "state main-menu 2", "top-menu 2",
            "world 00000001.sav", "state world-generated", "state in-game"});
    EXPECT_TRUE(fs::is_empty(gameDir_ + "/Saves/Auto"));

    const std::string tmp = gameDir_ + "/Saves/TerravaneTmp.sav";
    Type({"^s", "TerravaneTmp.sav", "~"});
    Expect({"state save-dialog", "save " + tmp, "state in-game"});
    EXPECT_EQ(ReadFile(tmp), Save(1));

    Type({"^s", "../Escaped.sav", "~"});
    Expect({"state save-dialog", "save none", "state in-game"});
    EXPECT_FALSE(fs::exists(gameDir_ + "/Escaped.sav"));
    EXPECT_TRUE(fs::is_empty(gameDir_ + "/Saves/Auto"));
}

// The restart: the exit dialog ends the program, the game's executable started in the game
// folder starts it again at its intro or main menu with the cursor on the remembered entry,
// and the list of saves goes on.
struct RestartCase {
    const char* edition;
    const char* ini; // the INI's content, with "Top Menu" 0
    int quickStart;  // the entry's position
    bool intro;
};

void PrintTo(const RestartCase& c, std::ostream* os) {
    *os << c.edition << (c.intro ? " with intro" : " without intro");
}

class StandinRestartTest : public StandinGameTest,
                           public ::testing::WithParamInterface<RestartCase> {};

TEST_P(StandinRestartTest, ExitDialogEndsAndTheExecutableStartsAgain) {
    const RestartCase& c = GetParam();
    const std::string autosave =
        Autosave(std::string(c.edition) == "conquests" ? kConquestsAutosave
                                                        : "Civ3 Autosave 4000 BC.SAV");
    WriteFile(gameDir_ + "/" + (std::string(c.edition) == "conquests" ? "conquests.ini" : "ptw.ini"),
              c.ini);
    WriteRestartProgram(c.edition);
    const std::string entry = std::to_string(c.quickStart);
    Launch(c.edition);
    Type({"^+Q", "{DOWN}", "~"});
    Expect({"state in-game", "ready", "state quit-dialog no", "state quit-dialog yes",
            "state main-menu 0"});
    for (int i = 1; i <= c.quickStart; ++i) {
        Type({"{DOWN}"});
        Expect({"state main-menu " + std::to_string(i)});
    }
    Type({"~", "~"});
    Expect({"top-menu " + entry, "world 00000001.sav", "state world-generated", "state in-game",
            "autosave " + autosave});

    Type({"~", "~", "{ESC}", "{DOWN}", "~"});
    Expect({"state exit-dialog no", "state exit-dialog yes", "exit"});
    ASSERT_TRUE(WaitUntil([&] { return game_.Ended(); })) << "the game did not end";

    game_ = ChildProcess({exe_}, gameDir_);
    WaitShown();
    Type({"~", "~"});
    if (c.intro) {
        // Two "~" only get past the intro and start the world: nothing is autosaved.
        Expect({"state intro", "ready", "state main-menu " + entry, "top-menu " + entry,
                "world 00000002.sav", "state world-generated"});
        EXPECT_EQ(ReadFile(autosave), Save(1));
        Type({"~"});
        Expect({"state in-game", "autosave " + autosave});
    } else {
        Expect({"state main-menu " + entry, "ready", "top-menu " + entry, "world 00000002.sav",
                "state world-generated", "state in-game", "autosave " + autosave});
    }
    EXPECT_EQ(ReadFile(autosave), Save(2));

    // Ended from outside, it is the player's running game again at the next start.
    game_.Stop();
    Launch(c.edition);
    Type({"^+Q", "{DOWN}", "~", "~", "~"});
    Expect({"state in-game", "ready", "state quit-dialog no", "state quit-dialog yes",
            "state main-menu " + entry, "top-menu " + entry, "world 00000003.sav",
            "state world-generated", "state in-game", "autosave " + autosave});
    EXPECT_EQ(ReadFile(autosave), Save(3));
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, StandinRestartTest,
    ::testing::Values(RestartCase{"conquests", "[Conquests]\nTop Menu=0\nPlayIntro=0\n", 2, false},
                      RestartCase{"conquests", "[Conquests]\nTop Menu=0\n", 2, true},
                      RestartCase{"ptw", "[Civ3PTW]\nTop Menu=0\nPlayIntro=1\n", 1, false}),
    [](const ::testing::TestParamInfo<RestartCase>& info) {
        return std::string(info.param.edition) + (info.param.intro ? "WithIntro" : "WithoutIntro");
    });

// Without a game folder it is the plain logging window the key tests use, titled by --title.
TEST_F(StandinGameTest, WithoutGameFolderOnlyLogs) {
    title_ = "Some Window";
    game_ = StartStandinGame(xvfb_.Display(), title_, log_);
    WaitShown();
    Type({"^+Q", "~"});
    ASSERT_TRUE(WaitUntil([&] { return Count("key - Return") == 1; }));
    EXPECT_EQ(Events(), std::vector<std::string>{"ready"});
}

} // namespace
