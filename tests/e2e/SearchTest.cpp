// Whole searches: Terravane, started as a user starts it, drives the stand-in game on a private X
// server through run-search.sh; the kept maps, the settings file and the stand-in's key log are
// compared with what the search must do. The game hands out saves the tests build, so that every
// machine runs these searches; the real saves beside the project add theirs.

#include "tests/e2e/SearchHarness.h"

#include "terravane/DataDefinition.h"
#include "terravane/tests/support/DamagedRuleSets.h"
#include "platform/screen/Jpeg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

using namespace e2etest;

namespace {

// The real saves of the game, where they are beside the project: the late one handed out first.
const std::string kSaves = std::string(TERRAVANE_TESTDATA) + "/saves";
const std::string kLate = kSaves + "/conquests-1495ad.SAV";
const std::string kEarly = kSaves + "/conquests-4000bc.SAV";

class RealSaveSearch : public SearchTest {
protected:
    void SetUp() override {
        if (!fs::exists(kLate) || !fs::exists(kEarly)) GTEST_SKIP() << "the real saves are not beside the project";
        SearchTest::SetUp();
    }
};

// "MaxAcceptGame" 3 in the settings file keeps four maps: the number is taken as it stands, and
// the search ends once more maps than it were kept.
TEST_F(SearchTest, KeepsOneMapMoreThanTheMaximumWithSaveScreenAndStatistics) {
    WriteRuleSet("all.dat", {{"And", "domination limit", ">", 0}});
    ASSERT_TRUE(Run({"--max-accept", "3"}));
    std::vector<std::string> kept;
    for (int n = 1; n <= 4; ++n)
        for (const char* extension : {".jpg", ".sav", ".set"}) kept.push_back(FormatIterationNumber(n) + extension);
    EXPECT_EQ(KeptFiles(), kept);
    for (int n = 1; n <= 4; ++n) ExpectKeptAsBuilt(n, HandedOut(n), HandedOutSave(n).world, "all.dat");
    EXPECT_EQ(SavedCounter(), 5);
    EXPECT_NE(ReadFile(Out() + "/Terravane.INI").find("MaxAcceptGame=3"), std::string::npos);
    // Top Menu 0 and Conquests: two extra {DOWN}s on the first pass only.
    EXPECT_EQ(Keys(), Concat({PassKeys(2), SaveKeys(), Repeat(3, Concat({PassKeys(0), SaveKeys()}))}));
}

// The game's own saves kept: their records hold the statistics of the game's worlds, and the
// pictures the game's map.
TEST_F(RealSaveSearch, KeptRealSavesHoldTheGamesStatisticsAndMap) {
    WriteRuleSet("all.dat", {{"And", "domination limit", ">", 0}});
    ASSERT_TRUE(Run({"--max-accept", "1"}, kSaves));
    std::vector<std::string> kept;
    for (int n = 1; n <= 2; ++n)
        for (const char* extension : {".jpg", ".sav", ".set"}) kept.push_back(FormatIterationNumber(n) + extension);
    EXPECT_EQ(KeptFiles(), kept);
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(ReadFile(Kept(n, ".sav")) == ReadFile(n == 1 ? kLate : kEarly));
        platform::screen::Image picture = platform::screen::LoadJpeg(Kept(n, ".jpg"));
        EXPECT_EQ(picture.width, 1024);
        EXPECT_EQ(picture.height, 768);
    }
    // The game's screen with its map: at 4000 BC grassland around the start in the middle.
    const platform::screen::Image early4000 = platform::screen::LoadJpeg(Kept(2, ".jpg"));
    const std::uint8_t* middle = early4000.Pixel(512, 400);
    EXPECT_TRUE(middle[1] > middle[0] + 40 && middle[1] > middle[2] + 40)
        << "rgb " << int(middle[0]) << " " << int(middle[1]) << " " << int(middle[2]);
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
    EXPECT_EQ(SavedCounter(), 3);
}

// The game hands out a plain save with two rivers, a compressed one with one river and a save
// without a river, in turn; the rule set asks for a river. The maximum of 2 ends the search at
// the third kept map: the fourth world, the first save again. The rejected third world is
// counted and leaves nothing.
TEST_F(SearchTest, KeepsTheMapsItsRuleSetAcceptsWithTheFilesTheLibraryReads) {
    const fs::path saves = dir / "three saves";
    fs::create_directories(saves);
    std::vector<BuiltSave> built = TwoBuiltSaves();
    built.push_back({"c dry.SAV", {{{4, 2}, {6, 2}, {5, 3}, {7, 3}}, {}, {}, false}});
    for (const BuiltSave& save : built) platform::test::WriteFile(saves / save.name, BuildSave(save.world));
    WriteRuleSet("river.dat", {{"And", "river", ">", 0}});

    ASSERT_TRUE(Run({"--max-accept", "2"}, saves.string()));

    std::vector<std::string> kept;
    for (int n : {1, 2, 4})
        for (const char* extension : {".jpg", ".sav", ".set"}) kept.push_back(FormatIterationNumber(n) + extension);
    EXPECT_EQ(KeptFiles(), kept);
    EXPECT_EQ(SavedCounter(), 5) << "four analyses, the rejected one counted";
    const struct {
        int counter;
        size_t save;
    } maps[] = {{1, 0}, {2, 1}, {4, 0}};
    for (const auto& map : maps)
        ExpectKeptAsBuilt(map.counter, ReadFile(saves / built[map.save].name), built[map.save].world, "river.dat");
    EXPECT_EQ(LogLines("world ").size(), 4u);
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

// The folder settings are relative, in Windows form, to Terravane's folder, and Terravane is
// started from another folder; the restart makes the game's folder current, and every map still
// goes where the first went, where the viewer the search starts lists them.
TEST_F(SearchTest, ConquestsIsRestartedEveryThirdPassAndTwoMapsAnalysed) {
    WriteRuleSet("all.dat", {{"Or", "river", ">", 0}});
    const std::string picture = dir / "viewer.png";
    ASSERT_TRUE(Run({"--max-accept", "3", "--restart-every", "2", "--relative-folders", "--picture-viewer", picture}));
    // Passes 1 and 2 keep a map each, pass 3 two: before and after the restart.
    EXPECT_EQ(KeptFiles().size(), 12u);
    EXPECT_EQ(LogLines("exit").size(), 1u);
    EXPECT_EQ(LogLines("ready").size(), 2u) << "the game was started again from its folder";
    const std::vector<std::string> restart{"~", "~", "{ESC}", "{DOWN}", "~", "~", "~"};
    EXPECT_EQ(Keys(), Concat({PassKeys(2), SaveKeys(), PassKeys(0), SaveKeys(), PassKeys(0), SaveKeys(), restart,
                              SaveKeys()}));
    // The restarted game goes on with the next save.
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(ReadFile(Kept(n, ".sav")) == HandedOut(n)) << "map " << n;
    // The viewer lists the four maps: dark text in the iteration column's first four rows.
    for (int row = 0; row < 4; ++row)
        EXPECT_LT(Darkest(picture, "56x20+74+" + std::to_string(76 + 30 * row)), 0.3) << "map " << row + 1;
    EXPECT_GT(Darkest(picture, "56x20+74+196"), 0.7) << "no fifth row";
}

TEST_F(SearchTest, QuickStartOffGoesThroughTheSetUpDialogs) {
    WriteRuleSet("all.dat", {{"And", "river", ">", 0}});
    ASSERT_TRUE(Run({"--max-accept", "1", "--quick-start", "0", "--edition", "ptw", "--keep", dir / "run"}));
    EXPECT_EQ(KeptFiles().size(), 6u);
    // Play the World without quick start: its "New Game" entry is the first, where the cursor is.
    const std::vector<std::string> pass{"^+Q", "{DOWN}", "~", "~", "~", "~", "~"};
    EXPECT_EQ(Keys(), Repeat(2, Concat({pass, SaveKeys()})));
    // Only Conquests gets "PlayIntro": Play the World's INI is as the harness wrote it.
    EXPECT_EQ(ReadFile(dir / "run/Civilization III/ptw.ini"), "[Civ3PTW]\r\nTop Menu=0\r\n");
}

TEST_F(SearchTest, WithoutAutosavesTheGameSavesUnderTheTemporaryName) {
    WriteRuleSet("all.dat", {{"And", "domination limit", ">", 0}});
    ASSERT_TRUE(Run({"--max-accept", "1", "--no-autosave", "--edition", "base"}));
    EXPECT_EQ(KeptFiles().size(), 6u);
    for (int n = 1; n <= 2; ++n) EXPECT_TRUE(ReadFile(Kept(n, ".sav")) == HandedOut(n)) << "map " << n;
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

// Another window takes the keyboard from the game whenever it is asked to save an accepted map for
// keeping, and the game takes it back only 5.5 s later: after the save dialog's 0.5 s and the 2 s
// that activating the game's window may take, before the next pass (the 25-second pause is cut
// to 7 s). Every pass reads a new autosave and accepts its world, then fails at the keep: nothing
// is kept, each world waits whole in the game's Saves folder, and the sixth failed pass in a row
// ends the search.
TEST_F(SearchTest, ASearchWhoseEveryPassLosesTheKeyboardAtTheSaveForKeepingEnds) {
    WriteRuleSet("all.dat", {{"And", "domination limit", ">", 0}});
    ASSERT_TRUE(Run({"--lose-keyboard-at-save", "5500", "--sleep-cap", "7000", "--keep", dir / "run"}));
    EXPECT_EQ(KeptFiles(), std::vector<std::string>{});
    EXPECT_EQ(LogLines("world ").size(), 6u);
    EXPECT_EQ(LogLines("keyboard lost").size(), 6u);
    EXPECT_EQ(SavedCounter(), 7) << "six analyses, each counted";
    const auto keys = Keys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "^+Q"), 6);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "^s"), 6);
    const auto save = SaveKeys();
    EXPECT_EQ(std::search(keys.begin(), keys.end(), save.begin() + 1, save.end() - 1), keys.end())
        << "the save's name was not typed";
    // Named by the time they were set aside, in the order the worlds were handed out.
    std::vector<std::string> asides;
    for (const auto& e : fs::directory_iterator(dir / "run/Civilization III/Saves"))
        if (e.is_regular_file()) asides.push_back(e.path().filename().string());
    std::sort(asides.begin(), asides.end());
    ASSERT_EQ(asides.size(), 6u);
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(asides[size_t(n - 1)].rfind("TerravaneMap 20", 0), 0u) << asides[size_t(n - 1)];
        EXPECT_TRUE(ReadFile(dir / ("run/Civilization III/Saves/" + asides[size_t(n - 1)])) == HandedOut(n))
            << "world " << n;
    }
}

// The game started again shows its window only after the restart's first key is due (later than
// the restart delay of 1.5 s and the activation's wait of 2 s), and meanwhile a window titled like
// the game (notes in a terminal) holds the keyboard. That key is typed nowhere: every key the X
// server was sent is one the game received while it had the keyboard, so none went to the notes
// or another window, nor to the game before its window was up. The pass fails, and after the
// pause the search goes on from the game's main menu, where the restarted game is.
TEST_F(SearchTest, AGameThatShowsItsWindowLateAfterARestartGetsNoKeyTooEarly) {
    WriteRuleSet("all.dat", {{"And", "domination limit", ">", 0}});
    // The third pass restarts the game, which comes up late. The 25-second pause is cut to 7 s,
    // the other delays stay.
    ASSERT_TRUE(Run({"--max-accept", "3", "--restart-every", "2", "--late-restart", "6000", "--sleep-cap", "7000",
                     "--record-keys", "--decoy", "Civilization III: Conquests - strategy notes"}));
    // The notes took the keyboard when they opened and at the restart.
    EXPECT_GE(LogLines("focus taken", "decoy.log").size(), 2u);
    const auto decoyKeys = Concat({LogLines("key ", "decoy.log"), LogLines("ignored ", "decoy.log")});
    EXPECT_TRUE(decoyKeys.empty()) << "the notes' log:\n" << ReadFile(Out() + "/decoy.log");
    const auto sent = LogLines("key ", "sent.log");
    EXPECT_EQ(LogLines("key "), sent) << "the game's log:\n" << ReadFile(Out() + "/standin.log");
    EXPECT_TRUE(LogLines("ignored ").empty());
    const std::vector<std::string> quit{"~", "~", "{ESC}", "{DOWN}", "~"};
    // The pass after the restart failed before any key; the next one starts at the main menu and
    // stands for the analysis after the restart.
    const std::vector<std::string> restarted = Concat({quit, {"~", "~"}, SaveKeys()});
    const std::vector<std::string> pass = Concat({PassKeys(0), SaveKeys()});
    EXPECT_EQ(Keys(), Concat({PassKeys(2), SaveKeys(), pass, pass, restarted}));
    EXPECT_EQ(LogLines("ready").size(), 2u);
    EXPECT_EQ(LogLines("wrong-entry").size(), 0u);
    // Four maps kept (the last one takes the count past 3), one analysis each: the failed pass
    // analysed nothing.
    EXPECT_EQ(KeptFiles().size(), 12u);
    // Compared whole, without printing megabytes when they differ.
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(ReadFile(Kept(n, ".sav")) == HandedOut(n)) << "map " << n;
    EXPECT_EQ(SavedCounter(), 5);
}

// Under Wine "00000001.SAV" and "00000001.sav" are one file, to the game and to the player: an
// output folder holding a map named in capitals keeps the search's maps under other numbers, and
// that map's files stay as they were.
TEST_F(SearchTest, AMapNamedInCapitalsKeepsItsNumberAndItsFiles) {
    WriteRuleSet("all.dat", {{"And", "domination limit", ">", 0}});
    fs::create_directories(Out());
    TMapStatistics record{};
    record.Counter = 1;
    std::strcpy(record.RuleSetNames, "mine.dat");
    const std::map<std::string, std::string> before{
        {"00000001.SAV", HandedOut(2)},
        {"00000001.JPG", "a picture"},
        {"00000001.SET", std::string(reinterpret_cast<const char*>(&record), sizeof record)},
    };
    for (const auto& [name, bytes] : before) platform::test::WriteFile(Out() + "/" + name, bytes);
    ASSERT_TRUE(Run({"--max-accept", "10"}));
    std::vector<std::string> kept;
    for (const auto& entry : before) kept.push_back(entry.first);
    for (int n = 2; n <= 12; ++n)
        for (const char* extension : {".jpg", ".sav", ".set"}) kept.push_back(FormatIterationNumber(n) + extension);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(KeptFiles(), kept);
    for (const auto& [name, bytes] : before) EXPECT_TRUE(ReadFile(Out() + "/" + name) == bytes) << name;
    // The first map handed out went under the second number, and so on.
    for (int n = 2; n <= 12; ++n) {
        EXPECT_TRUE(ReadFile(Kept(n, ".sav")) == HandedOut(n - 1)) << "map " << n;
        EXPECT_EQ(Statistics(n).Counter, n);
    }
    EXPECT_EQ(SavedCounter(), 13);
}

// An accepted map that cannot be kept is not lost: with the output folder read-only, or on a disk
// that has room for the save but not for its picture and record too, nothing of the map (no
// part, no temporary file) is in the output folder, the game's save waits in its Saves folder
// under a name no search writes, and the search ends with an error (the run ends once its box is
// up).
TEST_F(SearchTest, AMapThatCannotBeKeptIsSetAsideInTheGamesFolder) {
    // The folder is made read-only, or small, by a mount: root's writes ignore file modes.
    if (std::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no right to mount here";
    WriteRuleSet("all.dat", {{"And", "domination limit", ">", 0}});
    const std::uintmax_t saveKib = (HandedOut(1).size() + 4095) / 4096 * 4;
    const std::vector<std::vector<std::string>> cases{
        {"--read-only-out"},
        {"--out-disk", std::to_string(saveKib + 8)}, // the save and the record, not the picture too
    };
    for (const auto& disk : cases) {
        SCOPED_TRACE(disk.front());
        fs::remove_all(Out());
        fs::remove_all(dir / "run");
        std::vector<std::string> options{"--no-autosave", "--edition", "base",
                                         "--until-window", "Error", "--keep", dir / "run"};
        options.insert(options.end(), disk.begin(), disk.end());
        ASSERT_TRUE(Run(options));
        EXPECT_EQ(KeptFiles(), std::vector<std::string>{}) << "no kept map, no part of one";
        const fs::path saves = dir / "run/Civilization III/Saves";
        // Set aside under the time it was set aside: the number it was to go under is no name of it.
        std::vector<std::string> asides;
        for (const auto& e : fs::directory_iterator(saves))
            if (e.is_regular_file()) asides.push_back(e.path().filename().string());
        ASSERT_EQ(asides.size(), 1u) << "the map's save alone, no temporary save";
        EXPECT_EQ(asides[0].rfind("TerravaneMap 20", 0), 0u) << asides[0];
        EXPECT_EQ(asides[0].find("00000001"), std::string::npos) << asides[0];
        EXPECT_TRUE(ReadFile(saves / asides[0]) == HandedOut(1));
        EXPECT_EQ(SavedCounter(), 1) << "the iteration number of a map not kept is not used up";
        EXPECT_EQ(LogLines("world ").size(), 1u) << "the search ended at the first map";
    }
}

// The game's drive fills whenever it saves for keeping: its save is cut short (to half its bytes)
// and cannot be read. The accepted world is not lost as another world: the autosave it was
// analysed from waits whole in the game's Saves folder under a name no search writes, nothing is
// in the output folder, the cut save is gone, and the search ends with an error.
TEST_F(SearchTest, AGameThatCutsItsSaveForKeepingHasTheAcceptedWorldSetAside) {
    WriteRuleSet("all.dat", {{"And", "domination limit", ">", 0}});
    const std::string cut = std::to_string(HandedOut(1).size() / 2);
    ASSERT_TRUE(Run({"--cut-saves", cut, "--until-window", "Error", "--keep", dir / "run"}));
    EXPECT_EQ(KeptFiles(), std::vector<std::string>{});
    EXPECT_EQ(LogLines("save /").size(), 1u) << "the game was asked to save once";
    std::vector<std::string> saves;
    for (const auto& e : fs::directory_iterator(dir / "run/Civilization III/Saves"))
        if (e.is_regular_file()) saves.push_back(e.path().filename().string());
    ASSERT_EQ(saves.size(), 1u) << "the world alone, not the cut save";
    EXPECT_EQ(saves[0].rfind("TerravaneMap 20", 0), 0u) << saves[0];
    EXPECT_TRUE(ReadFile(dir / ("run/Civilization III/Saves/" + saves[0])) == HandedOut(1));
    EXPECT_EQ(SavedCounter(), 1);
}

// The game's drive fills when it has all but the last bytes of its save for keeping written: the
// library reads the world in the cut save all the same (its last section, PEER, lacks bytes that
// the library does not read), but it is no whole save. As with a save that cannot be read, nothing is kept and the accepted
// world waits whole in the game's Saves folder; the real save, one byte short, likewise.
TEST_F(SearchTest, AGameThatCutsTheLastBytesOfItsSaveForKeepingHasTheWorldSetAside) {
    WriteRuleSet("all.dat", {{"And", "domination limit", ">", 0}});
    const fs::path one = dir / "one save";
    fs::create_directories(one);
    std::string handedOut = HandedOut(1);
    platform::test::WriteFile((one / "a.SAV").string(), handedOut);
    struct Case {
        const char* what;
        std::string saves;
        std::size_t cut; // the bytes of the save written
    } cases[] = {
        {"a built save one byte short", one.string(), handedOut.size() - 1},
        {"the real save one byte short", kEarly, 1348157},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!fs::exists(c.saves)) continue;
        fs::remove_all(Out());
        fs::remove_all(dir / "run");
        const std::string folder = c.saves == kEarly ? dir / "real" : c.saves;
        if (c.saves == kEarly) {
            fs::create_directories(folder);
            fs::copy_file(kEarly, folder + "/conquests-4000bc.SAV", fs::copy_options::overwrite_existing);
        }
        ASSERT_TRUE(Run({"--max-accept", "0", "--cut-saves", std::to_string(c.cut), "--until-window", "Error",
                         "--keep", dir / "run"},
                        folder));
        EXPECT_EQ(KeptFiles(), std::vector<std::string>{});
        std::vector<std::string> saves;
        for (const auto& e : fs::directory_iterator(dir / "run/Civilization III/Saves"))
            if (e.is_regular_file()) saves.push_back(e.path().filename().string());
        ASSERT_EQ(saves.size(), 1u) << "the world alone, not the cut save";
        EXPECT_EQ(saves[0].rfind("TerravaneMap 20", 0), 0u) << saves[0];
        const std::string world = ReadFile(dir / ("run/Civilization III/Saves/" + saves[0]));
        EXPECT_TRUE(world == (c.saves == kEarly ? ReadFile(kEarly) : handedOut)) << "the whole autosave";
    }
}

// A search killed before its first map's record was renamed in leaves the record staged. The next
// search's Start cannot rename it in (its name was taken for a moment) and leaves it for the Start
// after; that search keeps maps of its own meanwhile. The Start of the search after it finishes
// the first map: every kept map is whole, and nothing of theirs is left beside them.
TEST_F(SearchTest, AMapLeftForTheNextStartIsWholeAfterItThroughTheMapsKeptMeanwhile) {
    WriteRuleSet("all.dat", {{"And", "domination limit", ">", 0}});
    ASSERT_TRUE(Run({"--rename-fault", "kill:.00000001.set.", "--until-ended"}));
    std::vector<std::string> left = KeptFiles();
    ASSERT_EQ(left.size(), 3u) << testing::PrintToString(left);
    EXPECT_EQ(left[0].rfind(".00000001.set.", 0), 0u) << left[0];
    EXPECT_EQ(left[1], "00000001.jpg");
    EXPECT_EQ(left[2], "00000001.sav");
    ASSERT_TRUE(Run({"--rename-fault", "17:.00000001.set.", "--max-accept", "1"}));
    EXPECT_FALSE(fs::exists(Kept(1, ".set"))) << "the rename was to fail at this Start";
    EXPECT_TRUE(fs::exists(Kept(3, ".set")));
    ASSERT_TRUE(Run({"--max-accept", "0"}));
    std::vector<std::string> kept;
    for (int n = 1; n <= 4; ++n)
        for (const char* extension : {".jpg", ".sav", ".set"}) kept.push_back(FormatIterationNumber(n) + extension);
    EXPECT_EQ(KeptFiles(), kept);
    const int handedOut[] = {1, 1, 2, 1}; // each search hands out the saves from the first on
    for (int n = 1; n <= 4; ++n)
        ExpectKeptAsBuilt(n, HandedOut(handedOut[n - 1]), HandedOutSave(handedOut[n - 1]).world, "all.dat");
}

// Terravane's own folder, where its settings file is, as the output folder: the search holds the
// folder once, for both, and keeps its maps there.
TEST_F(SearchTest, AnOutputFolderThatIsTerravanesOwnFolderKeepsItsMaps) {
    WriteRuleSet("all.dat", {{"And", "domination limit", ">", 0}});
    ASSERT_TRUE(Run({"--max-accept", "1", "--out-in-program-folder"}));
    std::vector<std::string> kept;
    for (int n = 1; n <= 2; ++n)
        for (const char* extension : {".jpg", ".sav", ".set"}) kept.push_back(FormatIterationNumber(n) + extension);
    EXPECT_EQ(KeptFiles(), kept);
    for (int n = 1; n <= 2; ++n) EXPECT_TRUE(ReadFile(Kept(n, ".sav")) == HandedOut(n)) << "map " << n;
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
    for (int n = 1; n <= 2; ++n)
        EXPECT_TRUE(ReadFile(kept / (FormatIterationNumber(n) + ".sav")) == HandedOut(n)) << "map " << n;
    EXPECT_EQ(KeptFiles().size(), 0u) << "nothing kept beside the logs";
    // The iteration column: dark text in the first two rows, the third blank.
    for (int row = 0; row < 2; ++row)
        EXPECT_LT(Darkest(picture, "56x20+74+" + std::to_string(76 + 30 * row)), 0.3) << "map " << row + 1;
    EXPECT_GT(Darkest(picture, "56x20+74+136"), 0.7) << "no third row";
}

// A "Top Menu" further above the menu than it is long is refused at Start, naming the setting,
// well within the run's own deadline of a minute: the game gets no key (it was sent a million
// {DOWN}s, with Stop and the window's close box dead meanwhile).
TEST_F(SearchTest, ATopMenuFarBeforeTheFirstEntryIsRefusedAtStart) {
    WriteRuleSet("all.dat", {{"And", "domination limit", ">", 0}});
    ASSERT_TRUE(Run({"--top-menu", "-1000000", "--until-window", "Error"}, Saves(), 60));
    EXPECT_TRUE(Keys().empty());
    EXPECT_TRUE(KeptFiles().empty());
}

// On a Complete install the game plays Conquests from the folder "Conquests" below the base
// game's, and the default AutoSaveDir names the base game's autosave folder. Start is refused
// with an error box before any key: the game's menu keys counted from a "Top Menu" read from no
// INI went to the wrong entry pass after pass, and the base game's folder got a conquests.ini.
TEST_F(SearchTest, TheBaseGamesFolderOfACompleteInstallIsRefusedAtStart) {
    WriteRuleSet("all.dat", {{"And", "domination limit", ">", 0}});
    const std::string kept = dir / "work";
    EXPECT_TRUE(Run({"--complete-install", "--keep", kept, "--until-window", "Error"}, Saves(), 60));
    EXPECT_TRUE(Keys().empty());
    EXPECT_TRUE(KeptFiles().empty());
    EXPECT_TRUE(fs::exists(kept + "/Civilization III/civilization3.ini"));
    EXPECT_FALSE(fs::exists(kept + "/Civilization III/conquests.ini")) << "written into the base game's folder";
    EXPECT_EQ(ReadFile(kept + "/Civilization III/Conquests/conquests.ini"), "[Conquests]\r\nTop Menu=0\r\n");
}

// A plain rule set is known by its content: a copy of 1,100 plain rules with CR LF line ends
// (69,425 bytes) and one of the first version, without a count of rules (69,410 bytes), both past
// the 64 KiB of a rule set with index lines, start a search that keeps the maps both accept.
TEST_F(SearchTest, CopiesOfPlainRulesWithCrLfAndOfTheFirstVersionKeepMaps) {
    const std::string plain = tvtest::RuleSetBytes(std::vector<Rule>(1100, Rule{"And", "domination limit", ">", 0}));
    platform::test::WriteFile(dir / "rules/crlf.dat", tvtest::CrLfCopy(plain));
    platform::test::WriteFile(dir / "rules/first.dat", tvtest::VersionOneCopy(plain));
    ASSERT_EQ(fs::file_size(dir / "rules/crlf.dat"), 69425u);
    ASSERT_EQ(fs::file_size(dir / "rules/first.dat"), 69410u);
    ASSERT_TRUE(Run({"--max-accept", "1"}));
    std::vector<std::string> kept;
    for (int n = 1; n <= 2; ++n)
        for (const char* extension : {".jpg", ".sav", ".set"}) kept.push_back(FormatIterationNumber(n) + extension);
    EXPECT_EQ(KeptFiles(), kept);
    for (int n = 1; n <= 2; ++n) ExpectKeptAsBuilt(n, HandedOut(n), HandedOutSave(n).world, "crlf.dat\tfirst.dat");
}

// A rule set whose count of rules damage lowered to 0, its two rules still there, would load as
// no rule and accept every map. Beside two rule sets that accept none, the Start is refused with
// an error box: no key reaches the game and no map is kept.
TEST_F(SearchTest, ARuleSetWhoseCountWasLoweredKeepsNoMap) {
    WriteRuleSet("never.dat", {{"And", "domination limit", ">", 100000}});
    WriteRuleSet("nothing.dat", {{"Or", "river", "<", 0}});
    const std::string lowered = dir / "rules/lowered.dat";
    tvtest::WriteRuleSetFile(lowered, {{"And", "domination limit", ">", 100000}, {"And", "hut", ">", 1000}});
    std::string bytes = ReadFile(lowered);
    const std::size_t count = bytes.find("[DATA]\r") + 7;
    ASSERT_EQ(bytes.substr(count, 4), std::string("\x02\0\0\0", 4));
    bytes[count] = '\0';
    platform::test::WriteFile(lowered, bytes);
    ASSERT_TRUE(Run({"--until-window", "Error"}, Saves(), 60));
    EXPECT_TRUE(Keys().empty());
    EXPECT_TRUE(KeptFiles().empty());
}

} // namespace
