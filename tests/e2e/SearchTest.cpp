// Whole searches: Terravane, started as a user starts it, drives the stand-in game on a private X
// server through run-search.sh; the kept maps, the settings file and the stand-in's key log are
// compared with what the search must do.

#include "terravane/DataDefinition.h"
#include "terravane/tests/support/Rules.h"

#include "platform/screen/Jpeg.h"
#include "platform/tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using platform::test::ReadFile;
using platform::test::TempDir;
namespace fs = std::filesystem;

namespace {

const std::string kSaves = std::string(TERRAVANE_TESTDATA) + "/saves";
const std::string kLate = kSaves + "/conquests-1495ad.SAV";  // handed out first (name order)
const std::string kEarly = kSaves + "/conquests-4000bc.SAV";

std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

using tvtest::Rule;

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kLate) || !fs::exists(kEarly)) GTEST_SKIP() << "the real saves are not beside the project";
        if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xwininfo >/dev/null") != 0)
            GTEST_SKIP() << "Xvfb, xdotool or xwininfo is not installed";
        fs::create_directories(dir / "rules");
    }

    void WriteRuleSet(const std::string& name, const std::vector<Rule>& rules) {
        tvtest::WriteRuleSetFile(dir / ("rules/" + name), rules);
    }

    // Runs one search; true when the harness saw it end with the viewer.
    bool Run(const std::vector<std::string>& options, const std::string& saves = kSaves) {
        std::string command = Quoted(TERRAVANE_RUN_SEARCH) + " --bin " + Quoted(TERRAVANE_BIN) + " --saves " +
                              Quoted(saves) + " --rules " + Quoted(dir / "rules") + " --out " + Quoted(Out()) +
                              " --timeout 240";
        for (const auto& o : options) command += " " + Quoted(o);
        command += " > " + Quoted(dir / "harness.out") + " 2>&1";
        const bool ended = std::system(command.c_str()) == 0;
        if (!ended) ADD_FAILURE() << ReadFile(dir / "harness.out");
        return ended;
    }

    std::string Out() const { return dir / "out"; }
    std::string Kept(int counter, const std::string& extension) const {
        return Out() + "/" + FormatIterationNumber(counter) + extension;
    }
    std::vector<std::string> KeptFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Out())) {
            const std::string name = e.path().filename().string();
            if (name != "standin.log" && name != "sent.log" && name != "Terravane.INI") names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    TMapStatistics Statistics(int counter) const {
        TMapStatistics s{};
        const std::string bytes = ReadFile(Kept(counter, ".set"));
        EXPECT_EQ(bytes.size(), sizeof s);
        std::memcpy(&s, bytes.data(), std::min(bytes.size(), sizeof s));
        return s;
    }
    int SavedCounter() const {
        std::istringstream in(ReadFile(Out() + "/Terravane.INI"));
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("Counter=", 0) == 0) return std::atoi(line.c_str() + 8);
        return -1;
    }
    std::vector<std::string> LogLines(const std::string& prefix, const std::string& log = "standin.log") const {
        std::istringstream in(ReadFile(Out() + "/" + log));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
    // The keys the stand-in received, in the notation Terravane types them ("^+Q", "{DOWN}",
    // "~", "^s", "T"), without the modifier keys' own presses.
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const std::string& line : LogLines("key ")) {
            std::istringstream words(line.substr(4));
            std::string mods, name;
            words >> mods >> name;
            if (name == "Control_L" || name == "Shift_L" || name == "Alt_L") continue;
            std::string prefix;
            if (mods.find("ctrl") != std::string::npos) prefix += "^";
            if (mods.find("shift") != std::string::npos && name.size() > 1) prefix += "+";
            if (mods == "ctrl+shift") prefix = "^+";
            if (name == "Down") name = "{DOWN}";
            else if (name == "Return") name = "~";
            else if (name == "Escape") name = "{ESC}";
            else if (name == "period") name = ".";
            keys.push_back(prefix + name);
        }
        return keys;
    }

    TempDir dir;
};

// The keys of one pass of Conquests with quick start, with `downs` extra {DOWN}s on the menu.
std::vector<std::string> PassKeys(int downs) {
    std::vector<std::string> keys{"^+Q", "{DOWN}", "~"};
    keys.insert(keys.end(), size_t(downs), "{DOWN}");
    keys.insert(keys.end(), {"~", "~"});
    return keys;
}

// The game asked to save again under the temporary name, as for a map kept from an autosave.
std::vector<std::string> SaveKeys() {
    std::vector<std::string> keys{"^s"};
    for (char c : std::string("TerravaneTmp.sav")) keys.push_back(std::string(1, c));
    keys.push_back("~");
    return keys;
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(SearchTest, KeepsOneMapMoreThanTheMaximumWithSaveScreenAndStatistics) {
    WriteRuleSet("all.dat", {{"And", "domination limit", ">", 0}});
    ASSERT_TRUE(Run({"--max-accept", "2"}));
    EXPECT_EQ(KeptFiles(), (std::vector<std::string>{"00000001.jpg", "00000001.sav", "00000001.set", "00000002.jpg",
                                                     "00000002.sav", "00000002.set", "00000003.jpg", "00000003.sav",
                                                     "00000003.set"}));
    EXPECT_EQ(ReadFile(Kept(1, ".sav")), ReadFile(kLate));
    EXPECT_EQ(ReadFile(Kept(2, ".sav")), ReadFile(kEarly));
    EXPECT_EQ(ReadFile(Kept(3, ".sav")), ReadFile(kLate));
    for (int n : {1, 2, 3}) {
        platform::screen::Image picture = platform::screen::LoadJpeg(Kept(n, ".jpg"));
        EXPECT_EQ(picture.width, 1024);
        EXPECT_EQ(picture.height, 768);
    }
    const TMapStatistics late = Statistics(1), early = Statistics(2);
    EXPECT_EQ(late.DominationLimit, 1226);
    EXPECT_EQ(late.VisibleTiles, 661);
    EXPECT_EQ(late.River, 77);
    EXPECT_EQ(late.Coast, 176);
    EXPECT_EQ(late.Counter, 1);
    EXPECT_STREQ(late.RuleSetNames, "all.dat");
    EXPECT_EQ(early.VisibleTiles, 9);
    EXPECT_EQ(early.River, 4);
    EXPECT_EQ(early.Counter, 2);
    EXPECT_EQ(Statistics(3).Counter, 3);
    EXPECT_EQ(SavedCounter(), 4);
    // Top Menu 0 and Conquests: two extra {DOWN}s on the first pass only.
    EXPECT_EQ(Keys(), Concat({PassKeys(2), SaveKeys(), PassKeys(0), SaveKeys(), PassKeys(0), SaveKeys()}));
}

TEST_F(SearchTest, RejectedMapsAreCountedAndStopEndsTheSearch) {
    WriteRuleSet("never.dat", {{"And", "domination limit", ">", 100000}});
    ASSERT_TRUE(Run({"--stop-after-analyses", "3"}));
    EXPECT_TRUE(KeptFiles().empty());
    // Stop is pressed once the third world is there; its pass may still be waiting for it then.
    const int analyses = SavedCounter() - 1;
    EXPECT_GE(analyses, 2) << "the iteration number is saved after every analysis";
    EXPECT_LE(size_t(analyses), LogLines("world ").size());
    EXPECT_LE(LogLines("world ").size(), 4u) << "the search ended soon after Stop";
    // Only the passes' keys: a rejected autosave is left alone and never saved again.
    const auto keys = Keys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "^s"), 0);
}

TEST_F(SearchTest, ConquestsIsRestartedEveryThirdPassAndTwoMapsAnalysed) {
    WriteRuleSet("all.dat", {{"Or", "river", ">", 0}});
    ASSERT_TRUE(Run({"--max-accept", "3", "--restart-every", "2"}));
    // Passes 1 and 2 keep a map each, pass 3 two: before and after the restart.
    EXPECT_EQ(KeptFiles().size(), 12u);
    EXPECT_EQ(LogLines("exit").size(), 1u);
    EXPECT_EQ(LogLines("ready").size(), 2u) << "the game was started again from its folder";
    const std::vector<std::string> restart{"~", "~", "{ESC}", "{DOWN}", "~", "~", "~"};
    EXPECT_EQ(Keys(), Concat({PassKeys(2), SaveKeys(), PassKeys(0), SaveKeys(), PassKeys(0), SaveKeys(), restart,
                              SaveKeys()}));
    EXPECT_EQ(ReadFile(Kept(4, ".sav")), ReadFile(kEarly)) << "the restarted game goes on with the next save";
}

TEST_F(SearchTest, QuickStartOffGoesThroughTheSetUpDialogs) {
    WriteRuleSet("all.dat", {{"And", "river", ">", 0}});
    ASSERT_TRUE(Run({"--max-accept", "0", "--quick-start", "0", "--edition", "ptw"}));
    EXPECT_EQ(KeptFiles().size(), 3u);
    // Play the World without quick start: its "New Game" entry is the first, where the cursor is.
    const std::vector<std::string> pass{"^+Q", "{DOWN}", "~", "~", "~", "~", "~"};
    EXPECT_EQ(Keys(), Concat({pass, SaveKeys()}));
}

TEST_F(SearchTest, WithoutAutosavesTheGameSavesUnderTheTemporaryName) {
    WriteRuleSet("all.dat", {{"And", "domination limit", ">", 0}});
    ASSERT_TRUE(Run({"--max-accept", "1", "--no-autosave", "--edition", "base"}));
    EXPECT_EQ(KeptFiles().size(), 6u);
    EXPECT_EQ(ReadFile(Kept(1, ".sav")), ReadFile(kLate));
    EXPECT_EQ(ReadFile(Kept(2, ".sav")), ReadFile(kEarly));
    EXPECT_EQ(LogLines("autosave /").size(), 0u);
    const std::vector<std::string> pass{"^+Q", "{DOWN}", "~", "{DOWN}", "~", "~"};
    const std::vector<std::string> later{"^+Q", "{DOWN}", "~", "~", "~"};
    EXPECT_EQ(Keys(), Concat({pass, SaveKeys(), later, SaveKeys()}));
    EXPECT_FALSE(fs::exists(dir / "out/TerravaneTmp.sav"));
}

TEST_F(SearchTest, SixFailedAnalysesInARowEndTheSearch) {
    WriteRuleSet("all.dat", {{"And", "domination limit", ">", 0}});
    fs::create_directories(dir / "no saves");
    // The game writes nothing; the 25-second pauses are cut to one through the platform's sleep.
    ASSERT_TRUE(Run({"--sleep-cap", "1000"}, dir / "no saves"));
    EXPECT_TRUE(KeptFiles().empty());
    EXPECT_EQ(SavedCounter(), 7) << "six analyses, each counted";
    // Each failure made the game try to save under the temporary name; each pass started anew.
    const auto keys = Keys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "^+Q"), 6);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "^s"), 6);
}

// The darkest grey (0 black, 1 white) in a part of a picture, as ImageMagick measures it.
double Darkest(const std::string& picture, const std::string& geometry) {
    const std::string command = "convert " + Quoted(picture) + " -crop " + geometry + " -colorspace gray -format '%[fx:minima]' info:";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[64];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out.empty() ? -1 : std::atof(out.c_str());
}

// The game runs in a prefix of its own, not the ~/.wine of Terravane's user, and the settings
// name the output folder as the game's drive path: the kept maps are in the game's drive C, and
// the viewer that the search starts lists them.
TEST_F(SearchTest, TheViewerListsTheMapsKeptInTheGamesPrefix) {
    WriteRuleSet("all.dat", {{"And", "domination limit", ">", 0}});
    const fs::path prefix = dir / "game prefix";
    fs::create_directories(prefix / "drive_c/Civ3Maps");
    fs::create_directories(prefix / "dosdevices");
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices/c:");
    const std::string picture = dir / "viewer.png";
    ASSERT_TRUE(Run({"--max-accept", "1", "--game-prefix", prefix.string(), "--picture-viewer", picture}));
    const fs::path kept = prefix / "drive_c/Civ3Maps";
    EXPECT_EQ(ReadFile(kept / "00000001.sav"), ReadFile(kLate));
    EXPECT_EQ(ReadFile(kept / "00000002.sav"), ReadFile(kEarly));
    EXPECT_EQ(KeptFiles().size(), 0u) << "nothing kept beside the logs";
    // The iteration column: dark text in the first two rows, the third row blank.
    EXPECT_LT(Darkest(picture, "56x20+74+76"), 0.3) << "the first map is listed";
    EXPECT_LT(Darkest(picture, "56x20+74+106"), 0.3) << "the second map is listed";
    EXPECT_GT(Darkest(picture, "56x20+74+136"), 0.7) << "no third row";
}

// Under Wine: Terravane finds the game's prefix and loader through the game's process, activates
// the Wine window the way Wine accepts, and restarts Civ3Conquests.exe in that prefix.
TEST_F(SearchTest, UnderWineEveryKeySentArrivesAndTheKeptSavesAreThoseHandedOut) {
    if (std::system("command -v wine >/dev/null") != 0) GTEST_SKIP() << "Wine is not installed";
#ifndef TERRAVANE_WINE_GAME
    GTEST_SKIP() << "the Windows stand-in was not built: no x86_64 mingw-w64 cross compiler";
#else
    WriteRuleSet("all.dat", {{"And", "domination limit", ">", 0}});
    const std::string picture = dir / "viewer.png";
    ASSERT_TRUE(Run({"--wine", "--max-accept", "2", "--restart-every", "2", "--picture-viewer", picture}));
    // Passes 1 and 2 keep a map each, pass 3 two: before and after the restart.
    EXPECT_EQ(KeptFiles().size(), 12u);
    // Compared whole, without printing megabytes when they differ.
    for (int n : {1, 3}) EXPECT_TRUE(ReadFile(Kept(n, ".sav")) == ReadFile(kLate)) << "map " << n;
    for (int n : {2, 4}) EXPECT_TRUE(ReadFile(Kept(n, ".sav")) == ReadFile(kEarly)) << "map " << n;
    EXPECT_EQ(LogLines("exit").size(), 1u);
    EXPECT_EQ(LogLines("ready").size(), 2u) << "the game was started again in its prefix";
    // Every key press the X server was sent, modifiers included, reached the Windows program
    // in order, with the modifiers it was typed with.
    const auto sent = LogLines("key ", "sent.log");
    EXPECT_EQ(LogLines("key "), sent) << "the game's log:\n" << ReadFile(Out() + "/standin.log");
    const std::vector<std::string> restart{"~", "~", "{ESC}", "{DOWN}", "~", "~", "~"};
    EXPECT_EQ(Keys(), Concat({PassKeys(2), SaveKeys(), PassKeys(0), SaveKeys(), PassKeys(0), SaveKeys(), restart,
                              SaveKeys()}));
    // The viewer found the maps in the game's prefix: four rows in the iteration column.
    for (int row = 0; row < 4; ++row)
        EXPECT_LT(Darkest(picture, "56x20+74+" + std::to_string(76 + 30 * row)), 0.3) << "map " << row + 1;
    EXPECT_GT(Darkest(picture, "56x20+74+196"), 0.7) << "no fifth row";
    std::printf("key presses sent %zu, received %zu\n", sent.size(), LogLines("key ").size());
#endif
}

} // namespace
