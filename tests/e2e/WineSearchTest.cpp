// Whole searches under real Wine against the Windows stand-in game. They run alone (the test
// command gives them the machine), since Wine's own input handling loses keys when the machine is
// loaded far beyond what a player's desktop is while the game is played.

#include "tests/e2e/SearchHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include <unistd.h>

using namespace e2etest;

namespace {

// Skips without Wine or without the Windows stand-in. A search under Wine leaves no server folder
// of Wine's behind (Debian's Wine keeps them in /run/user/<uid>/wine, or in TMPDIR where that is
// missing, and leaves them when its server ends).
class WineSearchTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        if (IsSkipped()) return;
        if (std::system("command -v wine >/dev/null") != 0) GTEST_SKIP() << "Wine is not installed";
#ifndef TERRAVANE_WINE_GAME
        GTEST_SKIP() << "the Windows stand-in was not built: no x86_64 mingw-w64 cross compiler";
#endif
        runTmpDir = dir / "tmp";
        fs::create_directories(runTmpDir);
        serversBefore_ = WineServerFolders();
    }
    void TearDown() override {
        if (IsSkipped()) return;
        std::string left;
        for (const auto& e : fs::recursive_directory_iterator(runTmpDir))
            if (e.path().string().find("/wine-") != std::string::npos) left += e.path().string() + "\n";
        EXPECT_EQ(left, "") << "Wine's folders left in the search's temporary folder";
        for (const std::string& name : WineServerFolders())
            EXPECT_TRUE(serversBefore_.count(name)) << "Wine's server folder " << name << " left in " << RunFolder();
    }

private:
    static std::string RunFolder() { return "/run/user/" + std::to_string(getuid()) + "/wine"; }
    static std::set<std::string> WineServerFolders() {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(RunFolder(), ec)) names.insert(e.path().filename().string());
        return names;
    }
    std::set<std::string> serversBefore_;
};

// Under Wine: Terravane finds the game's prefix and loader through the game's process, activates
// the Wine window the way Wine accepts, also from a window titled like the game that has the
// keyboard, and restarts Civ3Conquests.exe in that prefix. Two other programs' windows, notes
// titled like the game and a terminal titled exactly so, are on top with the keyboard at Start,
// at the restart while the game is gone and again once its window is back: they get no key.
TEST_F(WineSearchTest, UnderWineEveryKeySentArrivesAndTheKeptSavesAreThoseHandedOut) {
    WriteRuleSet("all.dat", {{"And", "domination limit", ">", 0}});
    const std::string picture = dir / "viewer.png";
    ASSERT_TRUE(Run({"--wine", "--max-accept", "2", "--restart-every", "2", "--picture-viewer", picture, "--decoy",
                     "Civilization III: Conquests - strategy notes", "--decoy", "Civilization III: Conquests"}));
    // Each when they opened, at Start, at the restart and after it.
    EXPECT_GE(LogLines("focus taken", "decoy.log").size(), 8u) << ReadFile(Out() + "/decoy.log");
    EXPECT_TRUE(Concat({LogLines("key ", "decoy.log"), LogLines("ignored ", "decoy.log")}).empty())
        << ReadFile(Out() + "/decoy.log");
    EXPECT_EQ(KeptFiles().size(), 12u);
    // Compared whole, without printing megabytes when they differ; the restarted game goes on
    // with the next save.
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(ReadFile(Kept(n, ".sav")) == HandedOut(n)) << "map " << n;
    EXPECT_EQ(LogLines("exit").size(), 1u);
    EXPECT_EQ(LogLines("ready").size(), 2u) << "the game was started again in its prefix";
    // Every key press the X server was sent, modifiers included, reached the Windows program
    // in order, with the modifiers it was typed with.
    const auto sent = LogLines("key ", "sent.log");
    EXPECT_EQ(LogLines("key "), sent) << "the game's log:\n" << ReadFile(Out() + "/standin.log");
    const std::vector<std::string> restart{"~", "~", "{ESC}", "{DOWN}", "~", "~", "~"};
    EXPECT_EQ(Keys(), Concat({PassKeys(2), SaveKeys(), Repeat(2, Concat({PassKeys(0), SaveKeys()})), restart,
                              SaveKeys()}));
    // The viewer found the maps in the game's prefix: four rows in the iteration column.
    for (int row = 0; row < 4; ++row)
        EXPECT_LT(Darkest(picture, "56x20+74+" + std::to_string(76 + 30 * row)), 0.3) << "map " << row + 1;
    EXPECT_GT(Darkest(picture, "56x20+74+196"), 0.7) << "no fifth row";
    std::printf("key presses sent %zu, received %zu\n", sent.size(), LogLines("key ").size());
}

// The game's program is damaged (as a file replaced by "MZ" and random bytes): Wine starts it at
// the restart and it ends at once, without a window. The search ends there, without the passes
// that would find no window and their pauses (six of 25 seconds), and nothing more is typed.
TEST_F(WineSearchTest, UnderWineADamagedGameEndsTheSearchAtItsRestart) {
    WriteRuleSet("all.dat", {{"And", "domination limit", ">", 0}});
    // Sleeps longer than 20 s (the pauses after failed passes) are noted, and cut short.
    ASSERT_TRUE(Run({"--wine", "--max-accept", "5", "--restart-every", "0", "--damaged-restart", "--sleep-cap",
                     "20000"}));
    EXPECT_EQ(LogLines("exit").size(), 1u);
    EXPECT_EQ(LogLines("ready").size(), 1u) << "no game came up again";
    const std::vector<std::string> quit{"~", "~", "{ESC}", "{DOWN}", "~"};
    EXPECT_EQ(Keys(), Concat({PassKeys(2), SaveKeys(), quit}));
    EXPECT_EQ(LogLines("key ", "sent.log"), LogLines("key ")) << "no key sent after the game quit";
    EXPECT_EQ(KeptFiles().size(), 3u) << "the map of the pass before the restart";
    EXPECT_EQ(ReadFile(Out() + "/sleeps.log"), "") << "no pause after a failed pass";
}

} // namespace
