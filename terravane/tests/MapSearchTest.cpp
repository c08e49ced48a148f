// The search loop with a recording host: the keys, waits and message passes of each pass, the
// loop and its end, the restarts, the retries and the checks before a search starts.

#include "terravane/AppLib.h"
#include "terravane/GameWindow.h"
#include "terravane/MapAnalysis.h"
#include "terravane/MapSearch.h"
#include "terravane/RuleRecord.h"
#include "terravane/tests/support/DamagedRuleSets.h"
#include "terravane/tests/support/FakeView.h"
#include "terravane/tests/support/Messages.h"
#include "terravane/tests/support/Rules.h"
#include "terravane/tests/support/TestHost.h"

#include "platform/ini/IniFile.h"
#include "platform/tests/support/LockHolder.h"
#include "platform/tests/support/SpecialFiles.h"
#include "platform/tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <set>

using platform::test::ReadFile;
using platform::test::TempDir;
using platform::test::WriteFile;
using tvtest::FakeView;
using tvtest::Messages;
using tvtest::TestHost;
using Result = platform::ui::MessageResult;

namespace {

const char* kDetect = "Unable to detect CIV3/PTW/C3C process!  You can not run Terravane without running Civ!";
const char* kNoCriteria = "No search criteria was found!  You need to configure the rule set for map to be accepted.";
const char* kEmptyCriteria = "No search criteria was empty!  You need to configure the rule set for map to be accepted.";
const char* kScenario = "Are you using CivContent/Scenario to generate map?";
const char* kNewGame = "In order for the Terravane to work correctly, Please start a \"New Game\", then activate the "
                       "Terravane during your 4000BC turn!";

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A Wine prefix in the folder, its drive c: a link to drive_c as Wine makes it, named by
// WINEPREFIX while it lives.
class TestPrefix {
public:
    explicit TestPrefix(const std::string& path) : path_(path) {
        std::filesystem::create_directories(path + "/dosdevices");
        std::filesystem::create_directories(path + "/drive_c");
        std::filesystem::create_directory_symlink("../drive_c", path + "/dosdevices/c:");
        if (const char* old = std::getenv("WINEPREFIX")) old_ = old;
        setenv("WINEPREFIX", path.c_str(), 1);
    }
    ~TestPrefix() {
        if (old_) setenv("WINEPREFIX", old_->c_str(), 1);
        else unsetenv("WINEPREFIX");
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::optional<std::string> old_;
};

// What the fake analysis decides for each map, in turn (the last one repeats).
enum class Outcome { Accept, Reject, Fail };

class MapSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        config.RulesDir = dir / "Rules";
        std::filesystem::create_directories(config.RulesDir);
        std::filesystem::create_directories(dir / "Game/Saves/Auto");
        std::filesystem::create_directories(dir / "maps");
        config.AutoSaveDir = dir / "Game/Saves/Auto";
        config.OutputDir = dir / "maps";
        config.Delay4Keystrokes = 400;
        config.Delay4CivDialogs = 4000;
        config.Delay4NewGame = 9000;
        config.Delay4SaveGame = 9000;
        config.Delay4RestartC3C = 15000;
        config.QuickStartGame = true;
        config.MaxAcceptGame = 250;
        config.NoRun2RestartC3C = 50;
        config.Counter = 1;
        host.windows[kTitleConquests] = 7;
        DefineRuleFields(table);
        WriteRuleSet("a.dat", 1);
    }

    // A rule-set file of `rules` rules in the Rules folder.
    void WriteRuleSet(const std::string& name, int rules) {
        std::vector<tvtest::Rule> set;
        for (int i = 0; i < rules; ++i) set.push_back({"And", "river", ">", i});
        tvtest::WriteRuleSetFile(config.RulesDir + "/" + name, set);
    }

    // The search with a fake analysis that counts as the outcomes say.
    MapSearch& Search() {
        MapSearch::Actions actions;
        actions.processGeneratedMap = [this] {
            if (atAnalysis) atAnalysis();
            ++analyses;
            if (analysisLimit && analyses > analysisLimit) {
                // A search that should have ended runs on: end it here rather than at the
                // test runner's timeout.
                ADD_FAILURE() << "the search went on past " << analysisLimit << " analyses";
                search.StopFlag = true;
                search.RetryFlag = false;
                return;
            }
            saveAgesSeen.push_back(search.LastSaveAge);
            host.events.push_back("analyse");
            Outcome o = outcomes.empty() ? Outcome::Accept : outcomes.front();
            if (outcomes.size() > 1) outcomes.erase(outcomes.begin());
            if (o == Outcome::Accept) ++search.Accepted;
            if (o == Outcome::Reject) ++search.Rejected;
            if (o == Outcome::Fail) {
                ++search.Failures;
                search.StopFlag = search.RetryFlag = true;
                search.FailureCause = "no new save";
            } else {
                search.Failures = 0;
            }
        };
        actions.launchReportModule = [this](const std::string& folder) { viewer.push_back(folder); };
        search_ = std::make_unique<MapSearch>(config, search, table, host, view, dir / "Terravane.INI", actions);
        return *search_;
    }

    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& e : host.Events("keys ")) keys.push_back(e.substr(e.find('|') + 1));
        return keys;
    }
    // The events between two analyses (or from the start to the first).
    std::vector<std::string> EventsOfPass(int pass) const {
        std::vector<std::string> out;
        int seen = 0;
        for (const auto& e : host.events) {
            if (e == "analyse") {
                if (seen++ == pass) break;
                out.clear();
                continue;
            }
            out.push_back(e);
        }
        return out;
    }

    TempDir dir;
    TConfigInfo config;
    TSearchState search{};
    TMemDataSet table;
    TestHost host;
    FakeView view;
    std::vector<Outcome> outcomes;
    std::vector<std::string> viewer;
    int analyses = 0;
    std::function<void()> atAnalysis; // run first at each analysis
    int analysisLimit = 0; // when set, a further analysis fails the test and ends the search
    std::vector<std::int32_t> saveAgesSeen; // LastSaveAge as each analysis found it
    std::unique_ptr<MapSearch> search_;
};

TEST_F(MapSearchTest, APassTypesTheGamesKeysBetweenItsWaitsAndPasses) {
    config.MaxAcceptGame = 1; // two accepted maps, two passes
    Messages messages;
    Search().BtnStartClick();
    EXPECT_TRUE(messages.shown.empty());
    const std::string k = "keys Civilization III: Conquests|";
    // Conquests with quick start has its new-game entry at 2; the cursor starts at Top Menu 0.
    const std::vector<std::string> first{
        k + "^+Q", "pass", "sleep 400", k + "{DOWN}", "pass", "sleep 400", k + "~", "pass", "sleep 400",
        k + "{DOWN}", "pass", "sleep 400", k + "{DOWN}", "pass", "sleep 400",
        k + "~", "pass", "sleep 400", "sleep 9000", k + "~", "pass", "sleep 4000"};
    EXPECT_EQ(EventsOfPass(0), first);
    const std::vector<std::string> second{
        "pass", // after the first analysis's counters
        k + "^+Q", "pass", "sleep 400", k + "{DOWN}", "pass", "sleep 400", k + "~", "pass", "sleep 400",
        k + "~", "pass", "sleep 400", "sleep 9000", k + "~", "pass", "sleep 4000"};
    EXPECT_EQ(EventsOfPass(1), second);
    EXPECT_EQ(analyses, 2);
    EXPECT_EQ(search.Accepted, 2);
    EXPECT_EQ(search.MapsGenerated, 2);
    EXPECT_EQ(viewer, std::vector<std::string>{config.OutputDir});
    ASSERT_FALSE(view.events.empty());
    EXPECT_EQ(view.events.front(), "buttons 0 1");
    EXPECT_FALSE(view.startEnabled) << "the buttons stay until Stop";
    ASSERT_GE(view.status[0].size(), 2u);
    EXPECT_EQ(view.status[0].front(), "Starting New Game...");
    EXPECT_EQ(view.status[0][1], "Verifying...");
}

TEST_F(MapSearchTest, TheEditionAndQuickStartChooseTheMenuEntry) {
    struct Case {
        const char* title;
        bool quickStart;
        int topMenu;
        int downs; // extra {DOWN}s of the first pass
        int version;
    } cases[] = {
        {kTitleConquests, true, 0, 2, 2},  {kTitleComplete, true, 1, 1, 2},  {kTitleConquests, false, 0, 1, 2},
        {kTitleBaseGame, true, 0, 1, 0},   {kTitleBaseGame, false, 0, 0, 0}, {kTitlePlayTheWorld, true, 1, 0, 1},
        {kTitleGold, true, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + (c.quickStart ? " quick" : " new game"));
        host.Reset();
        host.windows[c.title] = 3;
        config.QuickStartGame = c.quickStart;
        config.MaxAcceptGame = 0;
        const char* ini = c.version == 2 ? "conquests.ini" : c.version == 1 ? "ptw.ini" : "civilization3.ini";
        const char* section = c.version == 2 ? "Conquests" : c.version == 1 ? "Civ3PTW" : "Civilization III";
        WriteFile(dir / ("Game/" + std::string(ini)), std::string("[") + section + "]\nTop Menu=" +
                                                          std::to_string(c.topMenu) + "\n");
        Messages messages;
        Search().BtnStartClick();
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_EQ(search.GameVersion, c.version);
        std::vector<std::string> keys{"^+Q", "{DOWN}", "~"};
        keys.insert(keys.end(), size_t(c.downs), "{DOWN}");
        keys.push_back("~");
        if (!c.quickStart) keys.insert(keys.end(), {"~", "~"});
        keys.push_back("~");
        EXPECT_EQ(Keys(), keys);
        std::filesystem::remove(dir / ("Game/" + std::string(ini)));
    }
}

TEST_F(MapSearchTest, AScenarioAnswersOneMoreDialog) {
    WriteFile(dir / "Game/ptw.ini", "[Civ3PTW]\nTop Menu=2\n");
    host.windows = {{kTitlePlayTheWorld, 4}};
    config.MaxAcceptGame = 0;
    Messages messages;
    messages.answers = {Result::Yes};
    Search().BtnStartClick();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{kScenario});
    EXPECT_TRUE(search.ScenarioFlag);
    EXPECT_FALSE(config.QuickStartGame) << "cleared in memory";
    const std::string k = "keys Civilization III: Play the World|";
    // Quick start is now off: the new-game entry is at 0, and the cursor already is beyond it.
    const std::vector<std::string> tail{k + "~", "pass", "sleep 400", "sleep 4000", k + "~", "pass", "sleep 8000",
                                        "sleep 4000", k + "~", "pass", "sleep 4000", k + "~", "pass",
                                        "sleep 9000", k + "~", "pass", "sleep 4000"};
    auto pass = EventsOfPass(0);
    ASSERT_GE(pass.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(pass.end() - std::ptrdiff_t(tail.size()), pass.end()), tail);

    // A Delay4NewGame below 1000 waits nothing rather than a negative time, and the arithmetic on
    // the lowest there is does not wrap round to 24 days.
    for (std::int32_t delay : {600, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(delay);
        host.Reset();
        host.windows = {{kTitlePlayTheWorld, 4}};
        config.QuickStartGame = true;
        config.Delay4NewGame = delay;
        messages.answers = {Result::Yes};
        Search().BtnStartClick();
        EXPECT_NE(std::find(host.events.begin(), host.events.end(), "sleep 0"), host.events.end());
        for (const std::string& sleep : host.Events("sleep "))
            EXPECT_LE(std::stoll(sleep.substr(6)), 9000) << "no wait longer than the settings'";
    }
}

TEST_F(MapSearchTest, WithoutAScenarioTheUserIsToldToStartANewGame) {
    WriteFile(dir / "Game/ptw.ini", "[Civ3PTW]\nTop Menu=2\n");
    host.windows = {{kTitlePlayTheWorld, 4}};
    Messages messages;
    messages.answers = {Result::No};
    Search().BtnStartClick();
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{kScenario, kNewGame}));
    EXPECT_EQ(messages.shown[1].first, Messages::Kind::Information);
    EXPECT_TRUE(Keys().empty());
    EXPECT_TRUE(viewer.empty());
    // The base game is not asked.
    WriteFile(dir / "Game/civilization3.ini", "[Civilization III]\nTop Menu=3\n");
    host.windows = {{kTitleBaseGame, 4}};
    messages.shown.clear();
    Search().BtnStartClick();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{kNewGame});
}

// "Top Menu" is where the game's menu cursor stands; the first pass moves it down to the new-game
// entry. From before the first entry it moves down as from any other place (-1 takes one {DOWN}
// more); only a place that would take more {DOWN}s than the menu has entries is refused, naming the
// setting, its file and its value, before any key. Past the new-game entry the scenario question
// and the information stand.
TEST_F(MapSearchTest, ATopMenuIsRefusedOnlyWhereMoreKeysThanTheMenuHasEntriesWouldReachNoEntry) {
    struct Case {
        const char* title;
        bool quickStart;
        const char* topMenu;
        std::vector<std::string> messages; // the scenario question is answered No
        int downs;                          // -1: refused
    } cases[] = {
        {kTitleConquests, true, "-1", {}, 3},
        {kTitleConquests, true, "-3", {}, 5},
        {kTitleConquests, false, "-4", {}, 5},
        {kTitleConquests, true, "-4", {"Top Menu"}, -1},
        {kTitleConquests, true, "-1000000", {"Top Menu"}, -1},
        {kTitleConquests, true, "-2147483648", {"Top Menu"}, -1},
        {kTitlePlayTheWorld, true, "-1", {}, 2},
        {kTitlePlayTheWorld, true, "-3", {}, 4},
        {kTitlePlayTheWorld, true, "-4", {"Top Menu"}, -1},
        {kTitleBaseGame, true, "-1", {}, 2},
        {kTitleBaseGame, false, "-5", {"Top Menu"}, -1},
        {kTitleConquests, true, "2147483647", {kScenario, kNewGame}, -1},
        {kTitleConquests, true, "0", {}, 2},
        {kTitleConquests, true, "2", {}, 0},
        {kTitleBaseGame, true, "1", {}, 0},
    };
    config.MaxAcceptGame = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + (c.quickStart ? " quick" : "") + " Top Menu=" + c.topMenu);
        host.Reset();
        host.windows = {{c.title, 4}};
        config.QuickStartGame = c.quickStart;
        const bool conquests = c.title == std::string(kTitleConquests);
        const bool ptw = c.title == std::string(kTitlePlayTheWorld);
        const std::string ini = dir / ("Game/" + std::string(conquests ? "conquests.ini" : ptw ? "ptw.ini" : "civilization3.ini"));
        const std::string section = conquests ? "Conquests" : ptw ? "Civ3PTW" : "Civilization III";
        WriteFile(ini, "[" + section + "]\nTop Menu=" + c.topMenu + "\n");
        Messages messages;
        messages.answers = {Result::No};
        viewer.clear();
        Search().BtnStartClick();
        std::vector<std::string> texts = messages.Texts();
        if (c.messages == std::vector<std::string>{"Top Menu"}) {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(messages.shown[0].first, Messages::Kind::Error);
            const std::string named = "The setting \"Top Menu\" in section [" + section + "] of " + ini + " is " +
                                      c.topMenu + ": moving the game's menu cursor from there to its new-game entry "
                                      "would take ";
            EXPECT_EQ(texts[0].substr(0, named.size()), named);
        } else {
            EXPECT_EQ(texts, c.messages);
        }
        if (c.downs < 0) {
            EXPECT_TRUE(Keys().empty());
            EXPECT_TRUE(viewer.empty());
        } else {
            std::vector<std::string> keys{"^+Q", "{DOWN}", "~"};
            keys.insert(keys.end(), size_t(c.downs), "{DOWN}");
            keys.push_back("~");
            if (!c.quickStart) keys.insert(keys.end(), {"~", "~"});
            keys.push_back("~");
            EXPECT_EQ(Keys(), keys);
        }
        std::filesystem::remove(ini);
    }
    // The whole text, for one.
    host.Reset();
    host.windows = {{kTitleConquests, 4}};
    config.QuickStartGame = true;
    WriteFile(dir / "Game/conquests.ini", "[Conquests]\nTop Menu=-1000000\n");
    Messages messages;
    Search().BtnStartClick();
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>{"The setting \"Top Menu\" in section [Conquests] of " + dir / "Game/conquests.ini" +
                                       " is -1000000: moving the game's menu cursor from there to its new-game entry "
                                       "would take 1000002 {DOWN} keys, more than the 5 entries of the menu. Start a "
                                       "\"New Game\" in the game, then press Start during your 4000BC turn."});
}

// Stop, and the main window's closing, are seen between the keys that move the menu cursor.
TEST_F(MapSearchTest, StopIsSeenWhileTheMenuCursorMoves) {
    for (bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closing" : "Stop");
        host.Reset();
        host.windows = {{kTitleConquests, 7}};
        viewer.clear();
        Messages messages;
        MapSearch& s = Search();
        host.onKeys = [&](const std::string&) {
            if (Keys().size() == 4) closing ? s.Abandon() : s.BtnStopClick(); // at the first {DOWN} of the menu
        };
        s.BtnStartClick();
        EXPECT_EQ(Keys(), (std::vector<std::string>{"^+Q", "{DOWN}", "~", "{DOWN}"}));
        EXPECT_EQ(viewer.size(), closing ? 0u : 1u);
        EXPECT_EQ(analyses, 0);
    }
}

TEST_F(MapSearchTest, ConquestsRestartsEveryFewPassesAndAnalysesTwoMaps) {
    config.NoRun2RestartC3C = 2;
    config.MaxAcceptGame = 7; // eight maps: passes 1 to 6, of which 3 and 6 analyse two
    Messages messages;
    Search().BtnStartClick();
    EXPECT_EQ(analyses, 8);
    EXPECT_EQ(search.MapsGenerated, 8);
    EXPECT_EQ(host.Events("start").size(), 2u);
    EXPECT_EQ(host.Events("start")[0], "start \"" + config.GameDir + "Civ3Conquests.Exe\"|" + config.GameDir);
    EXPECT_EQ(config.GameDir, dir / "Game/");
    EXPECT_EQ(host.Events("cd ").front(), "cd " + config.GameDir);
    // The restart's keys come between the two analyses of the third pass.
    auto restart = EventsOfPass(3);
    std::vector<std::string> keys;
    for (const auto& e : restart)
        if (e.rfind("keys ", 0) == 0) keys.push_back(e.substr(e.find('|') + 1));
    EXPECT_EQ(keys, (std::vector<std::string>{"~", "~", "{ESC}", "{DOWN}", "~", "~", "~"}));
    EXPECT_NE(std::find(view.status[0].begin(), view.status[0].end(), "Restarting C3C..."), view.status[0].end());
    EXPECT_NE(std::find(view.status[0].begin(), view.status[0].end(),
                        "Waiting for C3C to terminate...sleepping 15000ms"),
              view.status[0].end());
    EXPECT_NE(std::find(view.events.begin(), view.events.end(), "move"), view.events.end());
    // Conquests gets its intro switched off, so the restarted game takes the keys at once.
    EXPECT_EQ(platform::IniFile(dir / "Game/conquests.ini").ReadInteger("Conquests", "PlayIntro", 1), 0);

    // Other editions are never restarted.
    host.Reset();
    host.windows = {{kTitleBaseGame, 1}};
    analyses = 0;
    Search().BtnStartClick();
    EXPECT_EQ(analyses, 8);
    EXPECT_TRUE(host.Events("start").empty());
}

// The game still runs after the wait for it to quit for its restart (its exit keys went astray,
// or it would not quit): no second copy is started beside it, which would leave the game another
// program's window of its title. The pass fails saying so, the running game stays the game, and
// the retry's pass starts a new game in it; its next restart goes on as usual.
TEST_F(MapSearchTest, AGameThatDidNotQuitForItsRestartStaysTheGame) {
    config.NoRun2RestartC3C = 0; // every pass restarts
    config.MaxAcceptGame = 2;    // three maps
    host.quitsAtExitDialog = false;
    const long game = host.gamePid;
    std::string cause;
    atAnalysis = [&] {
        if (analyses == 1) {
            cause = search.FailureCause;
            host.quitsAtExitDialog = true; // it quits at its second restart
        }
    };
    Messages messages;
    Search().BtnStartClick();
    EXPECT_EQ(analyses, 3);
    const std::string status = "The game did not quit for its restart: it still runs, and no second copy was started";
    EXPECT_EQ(std::count(view.status[0].begin(), view.status[0].end(), status), 1);
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "sleep 25000"), 1);
    EXPECT_EQ(cause, "the game did not quit for its restart");
    // The restart's keys up to the game's exit, none for a started game; then the retry's pass
    // leaves the running game's world for its menu, as every pass does.
    std::vector<std::string> keys;
    for (const auto& e : EventsOfPass(1))
        if (e.rfind("keys ", 0) == 0) keys.push_back(e.substr(e.find('|') + 1));
    EXPECT_EQ(keys, (std::vector<std::string>{"~", "~", "{ESC}", "{DOWN}", "~", "^+Q", "{DOWN}", "~", "~", "~"}));
    ASSERT_EQ(host.Events("start").size(), 1u) << "only at the restart where the game quit";
    EXPECT_NE(config.GameProcess, game);
    EXPECT_EQ(search.Failures, 0);
    EXPECT_EQ(viewer.size(), 1u);
    atAnalysis = nullptr;
}

// The search keeps one map more than "MaxAcceptGame", the number as it stands: 0 keeps one, a
// negative one none (no pass is made). The largest number there is ends the search too, where no
// count of maps could be more than it.
TEST_F(MapSearchTest, TheMaximumAsItStandsEndsTheSearch) {
    struct Case {
        std::int32_t maximum;
        int analyses;
        std::int32_t accepted;
    } cases[] = {
        {3, 4, 4},
        {0, 1, 1},
        {-1, 0, 0},
        {std::numeric_limits<std::int32_t>::max(), 1, std::numeric_limits<std::int32_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximum);
        host.Reset();
        host.windows = {{kTitleBaseGame, 1}};
        config.MaxAcceptGame = c.maximum;
        analyses = 0;
        analysisLimit = c.analyses;
        viewer.clear();
        // The largest count a search could reach, in one step.
        if (c.maximum == std::numeric_limits<std::int32_t>::max())
            atAnalysis = [this] { search.Accepted = std::numeric_limits<std::int32_t>::max() - 1; };
        Messages messages;
        Search().BtnStartClick();
        atAnalysis = nullptr;
        EXPECT_EQ(analyses, c.analyses);
        EXPECT_EQ(search.Accepted, c.accepted);
        EXPECT_EQ(viewer.size(), 1u);
    }
}

// The waits of the passes and the restart are the delay settings as they stand; only below
// nothing they wait nothing, and beyond Setup's maximum that maximum, so the window is never deaf
// to Stop and its close box for days.
TEST_F(MapSearchTest, WaitsAreTheSettingsWithinNothingAndSetupsMaximum) {
    constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int32_t keystrokes, dialogs, newGame, restart;
        int keyWait, dialogWait, newGameWait, restartWait;
    } cases[] = {
        {80, 200, 1000, 1500, 80, 200, 1000, 1500},
        {-1, -5, -most - 1, -1, 0, 0, 0, 0},
        {most, most, most, most, 10000, 20000, 120000, 90000},
        {10001, 20001, 120001, 90001, 10000, 20000, 120000, 90000},
    };
    config.NoRun2RestartC3C = 0; // the first pass restarts
    config.MaxAcceptGame = 1;    // and its two maps end the search
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.keystrokes) + " " + std::to_string(c.dialogs) + " " + std::to_string(c.newGame) +
                     " " + std::to_string(c.restart));
        host.Reset();
        view = FakeView();
        host.windows = {{kTitleConquests, 7}};
        config.Delay4Keystrokes = c.keystrokes;
        config.Delay4CivDialogs = c.dialogs;
        config.Delay4NewGame = c.newGame;
        config.Delay4RestartC3C = c.restart;
        Messages messages;
        Search().BtnStartClick();
        const std::string k = "keys Civilization III: Conquests|";
        const std::string key = "sleep " + std::to_string(c.keyWait);
        EXPECT_EQ(EventsOfPass(0), (std::vector<std::string>{
                                       k + "^+Q", "pass", key, k + "{DOWN}", "pass", key, k + "~", "pass", key,
                                       k + "{DOWN}", "pass", key, k + "{DOWN}", "pass", key, k + "~", "pass", key,
                                       "sleep " + std::to_string(c.newGameWait), k + "~", "pass",
                                       "sleep " + std::to_string(c.dialogWait)}));
        std::vector<std::string> restart;
        for (const std::string& e : EventsOfPass(1))
            if (e.rfind("sleep ", 0) == 0) restart.push_back(e);
        const std::string wait = "sleep " + std::to_string(c.restartWait);
        EXPECT_EQ(restart, (std::vector<std::string>{"sleep 1000", "sleep 500", "sleep 500", key, key, wait, wait,
                                                     wait, "sleep " + std::to_string(c.dialogWait)}));
        EXPECT_NE(std::find(view.status[0].begin(), view.status[0].end(),
                            "Waiting for C3C to terminate...sleepping " + std::to_string(c.restartWait) + "ms"),
                  view.status[0].end());
    }
}

TEST_F(MapSearchTest, StopIsSeenAtTheNextCheck) {
    Messages messages;
    MapSearch& s = Search();
    int passes = 0;
    host.onPass = [&] {
        if (++passes == 2) s.BtnStopClick(); // during the second message pass of the first pass
    };
    s.BtnStartClick();
    EXPECT_EQ(Keys(), (std::vector<std::string>{"^+Q", "{DOWN}"}));
    EXPECT_EQ(analyses, 0);
    EXPECT_EQ(viewer, std::vector<std::string>{config.OutputDir});
    EXPECT_TRUE(view.startEnabled);
    EXPECT_FALSE(view.stopEnabled);
}

TEST_F(MapSearchTest, ClosingTheWindowEndsTheSearchWithoutTheViewer) {
    Messages messages;
    outcomes = {Outcome::Fail}; // even a failed analysis's retry does not keep it going
    MapSearch& s = Search();
    host.onPass = [&] {
        if (analyses == 1) s.Abandon();
    };
    s.BtnStartClick();
    EXPECT_EQ(analyses, 1);
    EXPECT_TRUE(viewer.empty());
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "sleep 25000"), 0);
    s.Abandon(); // not running: nothing
    outcomes = {Outcome::Accept};
    host.onPass = nullptr;
    config.MaxAcceptGame = 0;
    s.BtnStartClick();
    EXPECT_EQ(viewer.size(), 1u) << "the next search is not abandoned";
}

TEST_F(MapSearchTest, AStartDuringARunningSearchIsRefused) {
    Messages messages;
    config.MaxAcceptGame = 1;
    MapSearch& s = Search();
    int starts = 0;
    host.onPass = [&] {
        if (starts++ == 3) s.BtnStartClick(); // re-entered from a message pass
    };
    s.BtnStartClick();
    EXPECT_EQ(analyses, 2);
    EXPECT_EQ(viewer.size(), 1u);
    EXPECT_FALSE(s.Running());
}

// One search at a time: while another Terravane searches with the same output folder, settings
// file or game, Start is refused with a message saying so, and nothing is typed. Once that search
// has been killed (in the middle of keeping a map), Start searches and first finishes the map it
// left, and sets aside the game's save it left under the temporary name.
TEST_F(MapSearchTest, OneSearchAtATime) {
    config.MaxAcceptGame = 0;
    struct Case {
        const char* what;
        std::string folder; // what the other search holds
        std::string named;  // in the message
    } cases[] = {
        {"the output folder", dir / "maps", "the output folder " + config.OutputDir},
        {"the settings file", dir.Path().string(), "the settings file " + dir / "Terravane.INI"},
        // Another Terravane, with settings and maps of its own, driving the same game.
        {"the game's Saves folder", dir / "Game/Saves", "the game's Saves folder " + dir / "Game/Saves"},
    };
    const std::string aside = dir / "Game/Saves/TerravaneMap 2023-03-15 12-00-00.sav";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir / "maps");
        std::filesystem::create_directory(dir / "maps");
        std::filesystem::remove(aside);
        // It was killed while it kept a map: the save in place, the picture and the record still
        // beside their names; and after the game saved the next one.
        platform::test::LockHolder other({c.folder}, [this] {
            const std::string id = std::to_string(getpid());
            WriteFile(dir / "maps/00000007.sav", "save");
            WriteFile(dir / ("maps/.00000007.jpg." + id + "-0~"), "picture");
            WriteFile(dir / ("maps/.00000007.set." + id + "-0~"), "record");
            WriteFile(dir / "Game/Saves/TerravaneTmp.sav", "the next map");
        });
        ASSERT_TRUE(other.Held());

        host.events.clear();
        analyses = 0;
        viewer.clear();
        Messages messages;
        Search().BtnStartClick();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].first, Messages::Kind::Error);
        const std::string& text = messages.shown[0].second;
        EXPECT_NE(text.find("Another search is running with " + c.named), std::string::npos) << text;
        EXPECT_TRUE(Keys().empty());
        EXPECT_EQ(analyses, 0);
        EXPECT_TRUE(viewer.empty());
        EXPECT_FALSE(search_->Running());
        EXPECT_EQ(ReadFile(dir / "Game/Saves/TerravaneTmp.sav"), "the next map") << "left as it is";

        other.Kill();
        Search().BtnStartClick();
        EXPECT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(analyses, 1);
        EXPECT_EQ(viewer.size(), 1u);
        EXPECT_EQ(ReadFile(dir / "maps/00000007.jpg"), "picture");
        EXPECT_EQ(ReadFile(dir / "maps/00000007.set"), "record");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "maps"), {}), 3);
        EXPECT_EQ(ReadFile(aside), "the next map");
        EXPECT_FALSE(std::filesystem::exists(dir / "Game/Saves/TerravaneTmp.sav"));
    }
}

// One search holds both its folders when they are one: Terravane unpacked into its maps folder,
// or the output folder named as Terravane's own folder, also through a link. Another process
// holding that folder still refuses it.
TEST_F(MapSearchTest, AnOutputFolderThatIsTheSettingsFilesFolderIsTheSearchsAlone) {
    config.MaxAcceptGame = 0;
    std::filesystem::create_directory_symlink(dir.Path(), dir / "link to here");
    for (const std::string& output : {dir.Path().string(), dir / "link to here", dir.Path().string() + "/"}) {
        SCOPED_TRACE(output);
        config.OutputDir = output;
        analyses = 0;
        viewer.clear();
        Messages messages;
        Search().BtnStartClick();
        EXPECT_EQ(messages.Texts(), std::vector<std::string>{});
        EXPECT_EQ(analyses, 1);
        EXPECT_EQ(viewer.size(), 1u);
    }

    platform::test::LockHolder other({dir.Path().string()});
    ASSERT_TRUE(other.Held());
    analyses = 0;
    Messages messages;
    Search().BtnStartClick();
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0].rfind("Another search is running with ", 0), 0u) << messages.Texts()[0];
    EXPECT_EQ(analyses, 0);
}

// A Start that another search refuses writes nothing first: not the game's INI (its "PlayIntro",
// which the running game writes too), and not an output folder it would make; it asks nothing.
TEST_F(MapSearchTest, ARefusedSearchWritesNothing) {
    config.MaxAcceptGame = 0;
    const std::string gameIni = dir / "Game/conquests.ini";
    const std::string written = "[Conquests]\nTop Menu=2\nPlayIntro=1\n";
    struct Case {
        const char* what;
        std::string held;
        std::string outputDir;
    } cases[] = {
        {"the settings file's folder, the output folder not made yet", dir.Path().string(), dir / "new maps"},
        {"the game's Saves folder, the output folder not made yet", dir / "Game/Saves", dir / "new maps"},
        {"the output folder", dir / "maps", dir / "maps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(gameIni, written);
        config.OutputDir = c.outputDir;
        platform::test::LockHolder other({c.held}, [] {});
        ASSERT_TRUE(other.Held());
        Messages messages;
        messages.answers = {Result::Yes};
        Search().BtnStartClick();
        ASSERT_EQ(messages.Texts().size(), 1u);
        EXPECT_EQ(messages.Texts()[0].rfind("Another search is running with ", 0), 0u) << messages.Texts()[0];
        EXPECT_EQ(ReadFile(gameIni), written);
        EXPECT_TRUE(std::filesystem::is_directory(dir / "maps"));
        EXPECT_FALSE(std::filesystem::exists(dir / "new maps"));
        EXPECT_TRUE(Keys().empty());
    }
}

TEST_F(MapSearchTest, FailuresPauseAndTheSixthInARowEndsTheSearch) {
    outcomes = {Outcome::Fail, Outcome::Fail, Outcome::Accept, Outcome::Fail, Outcome::Fail, Outcome::Fail,
                Outcome::Fail, Outcome::Fail, Outcome::Fail};
    Messages messages;
    Search().BtnStartClick();
    EXPECT_EQ(analyses, 9);
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "sleep 25000"), 8);
    EXPECT_EQ(search.Failures, 6);
    EXPECT_EQ(viewer.size(), 1u);
    // The iteration number grows for failed analyses too, and is saved at once.
    EXPECT_EQ(config.Counter, 10);
    EXPECT_EQ(platform::IniFile(dir / "Terravane.INI").ReadInteger("Config", "Counter", 0), 10);
}

// The game's window cannot be activated for one key string, or another window takes the keyboard
// from it while the string is typed: the rest of that string and of its pass is not typed (it
// would go to whatever window has the keyboard), the pass fails as a failed analysis does, with
// the pause and a status saying which (and, for a missing window, after which key string of the
// pass nothing was typed), and the search goes on. A game started again whose first key was not
// typed is at its main menu: the retry goes on from there.
TEST_F(MapSearchTest, KeysTheGamesWindowCannotTakeFailThePass) {
    using Strings = std::vector<std::string>;
    const Strings first{"^+Q", "{DOWN}", "~", "{DOWN}", "{DOWN}", "~", "~"};
    const Strings later{"^+Q", "{DOWN}", "~", "~", "~"};
    const Strings quit{"~", "~", "{ESC}", "{DOWN}", "~"}; // the restart up to the game's start
    struct Case {
        const char* name;
        int restartEvery;
        int maxAccept;
        int lost;     // the key string, counted from 1, for which the window is not there
        Strings typed; // every key string typed in the search
        int analyses;
        int starts;   // of the game
        const char* before; // the key string of the pass typed last before the lost one ("": none)
    } cases[] = {
        {"the first key", 50, 0, 1, first, 1, 0, ""},
        {"a menu key of the first pass", 50, 0, 5, Concat({{"^+Q", "{DOWN}", "~", "{DOWN}"}, later}), 1, 0, "{DOWN}"},
        {"the key after the new world", 50, 0, 7, Concat({{"^+Q", "{DOWN}", "~", "{DOWN}", "{DOWN}", "~"}, later}), 1,
         0, "~"},
        // Nothing of the restart goes on: the game is not started a second time beside the one
        // that did not quit, and the retry restarts it again.
        {"a key of the restart", 1, 2, 15, Concat({first, later, {"~", "~"}, later, quit, {"~", "~"}}), 4, 1, "~"},
        // Nothing was typed into the game started again.
        {"the first key after the restart", 1, 2, 18, Concat({first, later, quit, {"~", "~"}}), 3, 1, ""},
    };
    for (const bool taken : {false, true})
    for (const Case& c : cases) {
        const char* lostEvent = taken ? "keyboard taken " : "no window ";
        const std::string status =
            taken ? std::string(kGameWindowLostKeyboard)
                  : kGameWindowNotFound + (*c.before ? " after \"" + std::string(c.before) + "\"" : std::string());
        SCOPED_TRACE(std::string(c.name) + (taken ? ", keyboard taken" : ", no window"));
        host.Reset();
        host.windows[kTitleConquests] = 7;
        int sent = 0;
        (taken ? host.keepsKeyboard : host.activates) = [&](const std::string&) { return ++sent != c.lost; };
        view = FakeView();
        analyses = 0;
        config.NoRun2RestartC3C = c.restartEvery;
        config.MaxAcceptGame = c.maxAccept;
        std::filesystem::remove(dir / "Game/conquests.ini");
        Messages messages;
        Search().BtnStartClick();
        EXPECT_EQ(Keys(), c.typed);
        EXPECT_EQ(analyses, c.analyses);
        EXPECT_EQ(host.Events("start").size(), size_t(c.starts));
        ASSERT_EQ(host.Events(lostEvent).size(), 1u);
        // Nothing is typed between the lost key string and the pause.
        const auto lost = std::find_if(host.events.begin(), host.events.end(),
                                       [&](const std::string& e) { return e.rfind(lostEvent, 0) == 0; });
        const auto pause = std::find(lost, host.events.end(), "sleep 25000");
        ASSERT_NE(pause, host.events.end()) << "the retry's pause";
        EXPECT_EQ(std::count_if(lost, pause, [](const std::string& e) { return e.rfind("keys ", 0) == 0; }), 0);
        EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "sleep 25000"), 1);
        // The status says why, until the retry's pass begins.
        const auto shown = std::find(view.status[0].begin(), view.status[0].end(), status);
        ASSERT_NE(shown, view.status[0].end());
        ASSERT_NE(shown + 1, view.status[0].end());
        EXPECT_EQ(shown[1], "Starting New Game...");
        EXPECT_EQ(search.Failures, 0) << "the later analysis succeeded";
        EXPECT_EQ(viewer.size(), 1u);
        viewer.clear();
    }
}

// A game whose window never comes back gets no key at all: six passes fail, each after one try,
// and the search ends. Failed analyses and lost windows count together.
TEST_F(MapSearchTest, SixPassesInARowWithoutTheGamesWindowEndTheSearch) {
    host.activates = [](const std::string&) { return false; };
    Messages messages;
    Search().BtnStartClick();
    EXPECT_TRUE(Keys().empty());
    EXPECT_EQ(host.Events("no window "), std::vector<std::string>(6, "no window " + std::string(kTitleConquests) + "|^+Q"));
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "sleep 25000"), 6);
    EXPECT_EQ(search.Failures, 6);
    EXPECT_EQ(analyses, 0);
    ASSERT_GE(view.status[0].size(), 2u);
    EXPECT_EQ(view.status[0].end()[-2], kGameWindowNotFound);
    EXPECT_EQ(view.status[0].back(),
              "Search ended: 6 failures in a row, the last: no game window");
    EXPECT_EQ(viewer.size(), 1u);

    host.Reset();
    host.windows[kTitleConquests] = 7;
    outcomes = {Outcome::Fail};
    int passes = 0;
    host.activates = [&](const std::string& keys) { return keys != "^+Q" || ++passes <= 3; };
    analyses = 0;
    viewer.clear();
    Search().BtnStartClick();
    EXPECT_EQ(analyses, 3);
    EXPECT_EQ(host.Events("no window ").size(), 3u);
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "sleep 25000"), 6);
    EXPECT_EQ(search.Failures, 6);
    EXPECT_EQ(viewer.size(), 1u);
}

// The last iteration number there is names one more map; then the search ends with a message
// instead of counting past it.
TEST_F(MapSearchTest, TheLastIterationNumberEndsTheSearch) {
    outcomes = {Outcome::Reject};
    config.Counter = std::numeric_limits<std::int32_t>::max() - 1;
    analysisLimit = 2;
    Messages messages;
    Search().BtnStartClick();
    EXPECT_EQ(analyses, 2);
    EXPECT_EQ(config.Counter, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(platform::IniFile(dir / "Terravane.INI").ReadInteger("Config", "Counter", 0), 2147483647);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, Messages::Kind::Error);
    EXPECT_NE(messages.shown[0].second.find("2147483647"), std::string::npos) << messages.shown[0].second;
    EXPECT_EQ(view.counters[CounterPanel::IterationId], " 2147483647");
    EXPECT_EQ(viewer.size(), 1u) << "the search ended as after Stop";
}

// A search ended by six failures leaves its count behind; the next Start counts afresh, so its
// first failure is retried.
TEST_F(MapSearchTest, EachStartCountsFailuresAfresh) {
    outcomes = {Outcome::Fail};
    Messages messages;
    Search().BtnStartClick();
    ASSERT_EQ(analyses, 6);
    analyses = 0;
    outcomes = {Outcome::Fail, Outcome::Accept};
    config.MaxAcceptGame = 0;
    search_->BtnStartClick();
    EXPECT_EQ(analyses, 2);
}

// The save analysed last in an earlier search is forgotten: the first save of this one is new.
TEST_F(MapSearchTest, StartForgetsTheLastSaveAnalysed) {
    search.LastSaveAge = 0x32EF6DAF;
    config.MaxAcceptGame = 0;
    Messages messages;
    Search().BtnStartClick();
    EXPECT_EQ(saveAgesSeen, std::vector<std::int32_t>{0});
}

TEST_F(MapSearchTest, CountersAreShownAfterEveryAnalysis) {
    outcomes = {Outcome::Reject, Outcome::Accept};
    config.MaxAcceptGame = 0;
    config.Counter = 41;
    search.HighestLimit = 5; // reset at Start
    Messages messages;
    Search().BtnStartClick();
    EXPECT_EQ(view.counters[CounterPanel::IterationId], " 43");
    EXPECT_EQ(view.counters[CounterPanel::MapGenerated], " 2");
    EXPECT_EQ(view.counters[CounterPanel::NumAccept], " 1");
    EXPECT_EQ(view.counters[CounterPanel::NumReject], " 1");
    EXPECT_EQ(view.counters[CounterPanel::HighestDomFound], " 0");
    EXPECT_EQ(view.counters[CounterPanel::LowestDomFound], " 99999");
}

TEST_F(MapSearchTest, NoGameWindowRefusesToStart) {
    host.windows.clear();
    Messages messages;
    Search().BtnStartClick();
    EXPECT_EQ(messages.Texts(),
              (std::vector<std::string>{
                  "CIV3/PTW/C3C is not currently running!  Please remember to start CIV before activating Terravane.",
                  kDetect}));
    EXPECT_TRUE(Keys().empty());
    EXPECT_TRUE(viewer.empty());
}

// The game is the Wine program whose window bears its caption. Another program's window of that
// caption (a terminal) is not it, and is passed over whether it is above the game or alone; a
// second Wine program of the caption cannot be told from the game: nothing starts, and no key is
// typed.
TEST_F(MapSearchTest, TheGameIsTheOneWineProgramShowingItsCaption) {
    const std::string ambiguous = AmbiguousGameText(kTitleConquests);
    const std::string notRunning =
        "CIV3/PTW/C3C is not currently running!  Please remember to start CIV before activating Terravane.";
    struct Case {
        const char* name;
        bool game; // the game's own window is there
        bool wine; // the other window is a Wine program's
        std::vector<std::string> messages;
        bool searched;
    } cases[] = {
        {"a terminal titled like the game, above it", true, false, {}, true},
        {"a terminal titled like the game, alone", false, false, {notRunning, kDetect}, false},
        {"a second Wine program titled like the game", true, true, {ambiguous}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.Reset();
        if (c.game) host.windows[kTitleConquests] = 7;
        host.strangers = {{kTitleConquests, 9, 4100, c.wine}};
        config.MaxAcceptGame = 0;
        viewer.clear();
        Messages messages;
        Search().BtnStartClick();
        EXPECT_EQ(messages.Texts(), c.messages);
        EXPECT_EQ(viewer.size(), c.searched ? 1u : 0u);
        EXPECT_EQ(config.GameProcess, c.searched ? 4000 : 0);
        EXPECT_EQ(config.GameWindow, c.searched ? 7u : 0u);
        EXPECT_EQ(Keys().empty(), !c.searched);
        const std::vector<TWindowHandle> wineOf = c.searched ? std::vector<TWindowHandle>{7, 7} : std::vector<TWindowHandle>{};
        EXPECT_EQ(host.wineOf, wineOf) << "the prefix is the game's alone";
    }
}

// Start looks for the game twice, the second time to tell its edition. A second Wine program
// whose window of the game's caption shows up in between is seen there: the game cannot be told
// among them, so nothing starts, nothing of the game's is written and no key is typed.
TEST_F(MapSearchTest, ASecondWineProgramShownBetweenStartsTwoLooksRefusesTheStart) {
    config.MaxAcceptGame = 0;
    host.onUseWine = [this] { host.strangers = {{kTitleConquests, 9, 4100, true}}; };
    Messages messages;
    Search().BtnStartClick();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{AmbiguousGameText(kTitleConquests)});
    EXPECT_EQ(host.wineOf, std::vector<TWindowHandle>{7}) << "the game was found at the first look only";
    EXPECT_TRUE(Keys().empty());
    EXPECT_TRUE(viewer.empty());
    EXPECT_EQ(config.GameWindow, 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "Game/conquests.ini"));
}

TEST_F(MapSearchTest, RuleSetsMustExistAndTheLastMustHoldRules) {
    Messages messages;
    std::filesystem::remove(config.RulesDir + "/a.dat");
    Search().BtnStartClick();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{kNoCriteria});
    EXPECT_EQ(config.RuleStreams, nullptr);

    // An empty rule set earlier in the listing passes; the last one decides.
    messages.shown.clear();
    WriteRuleSet("a.dat", 0);
    WriteRuleSet("B.dat", 2);
    WriteRuleSet("c.dat", 0);
    Search().BtnStartClick();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{kEmptyCriteria});
    ASSERT_NE(config.RuleStreams, nullptr);
    EXPECT_EQ(config.RuleStreams->FileName, "a.dat");
    EXPECT_EQ(config.RuleStreams->Next->FileName, "B.dat");
    EXPECT_EQ(config.RuleStreams->Next->Next->FileName, "c.dat");
    messages.shown.clear();
    std::filesystem::remove(config.RulesDir + "/c.dat");
    config.MaxAcceptGame = 0;
    Search().BtnStartClick();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(analyses, 1);
    EXPECT_EQ(table.RecordCount(), 2) << "the table holds the last rule set loaded";
    EXPECT_TRUE(Keys().size() > 0);
}

// Every map reads every rule set again, so together they hold no more than one file holds: 16642
// plain rules (as Setup writes them), a rule set of fewer than 10 rules counting as 10 (reading
// one costs about that much). Rule sets with index lines or other fields count as many times
// over as a plain file holds more than theirs may (64 KiB), so that together they hold no more
// than one such file. What is past the limit refuses the Start before anything is typed, naming
// the rule set where it was passed.
TEST_F(MapSearchTest, RuleSetsTogetherHoldTheRulesOfOneFile) {
    config.MaxAcceptGame = 0;
    // Rule sets whose Variable is one character wider than the rule record's (64-byte rules).
    auto writeWide = [&](const std::string& name, int rules) {
        TMemDataSet table;
        table.FieldsDefinition().Add(kRuleOperatorField, platform::db::ftString, 3);
        table.FieldsDefinition().Add(kVariableField, platform::db::ftString, 33);
        table.FieldsDefinition().Add(kOperatorField, platform::db::ftString, 1);
        table.FieldsDefinition().Add(kValueField, platform::db::ftInteger);
        table.Open();
        tvtest::AddRules(table, std::vector<tvtest::Rule>(std::size_t(rules), {"And", "river", ">", 1}));
        SaveRuleSetFile(table, config.RulesDir + "/" + name);
    };
    // As many rules as a file with an index line holds.
    auto writeIndexed = [&](const std::string& name) {
        TMemDataSet table;
        DefineRuleFields(table);
        table.Open();
        tvtest::AddRules(table, std::vector<tvtest::Rule>(1038, {"And", "river", ">", 1}));
        table.Indexes().AddIndex("I", kValueField, 0);
        SaveRuleSetFile(table, config.RulesDir + "/" + name);
    };
    struct Case {
        const char* name;
        std::function<void()> write;
        std::string passedAt; // empty: the search starts
    } cases[] = {
        {"100 rule sets of 100 rules",
         [&] {
             for (int i = 0; i < 100; ++i) WriteRuleSet(std::string("r").append(std::to_string(100 + i)).append(".dat"), 100);
         },
         ""},
        {"a rule set of one rule counting as 10, and 16632 rules",
         [&] {
             WriteRuleSet("a.dat", 1);
             WriteRuleSet("b.dat", kMaxRules - 10);
         },
         ""},
        {"a rule set of one rule counting as 10, and 16633 rules",
         [&] {
             WriteRuleSet("a.dat", 1);
             WriteRuleSet("b.dat", kMaxRules - 9);
         },
         "b.dat"},
        {"the most rules, and a rule set without rules counting as 10",
         [&] {
             WriteRuleSet("a.dat", kMaxRules);
             WriteRuleSet("b.dat", 0);
         },
         "b.dat"},
        {"a rule set with an index line as large as one may be", [&] { writeIndexed("a.dat"); }, ""},
        {"a rule set with an index line as large as one may be, and one rule",
         [&] {
             writeIndexed("a.dat");
             WriteRuleSet("b.dat", 1);
         },
         "b.dat"},
        {"a rule set with other fields of 38514 bytes", [&] { writeWide("a.dat", 600); }, ""},
        {"two rule sets with other fields of 38514 bytes",
         [&] {
             writeWide("a.dat", 600);
             writeWide("b.dat", 600);
         },
         "b.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(config.RulesDir);
        std::filesystem::create_directories(config.RulesDir);
        c.write();
        const int before = analyses;
        const std::size_t keys = Keys().size();
        try {
            Search().BtnStartClick();
            EXPECT_TRUE(c.passedAt.empty()) << "the search started";
            EXPECT_EQ(analyses, before + 1);
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The rule sets in " + config.RulesDir +
                          " hold more than a search takes (16642 rules in all, as one rule-set file holds, a rule set "
                          "of fewer than 10 rules counting as 10, and rule sets with index lines or other fields "
                          "together no more than one file with index lines holds (64 KiB); passed at " +
                          c.passedAt + "). Move the rule sets you do not need out of the folder.");
            EXPECT_EQ(config.RuleStreams, nullptr);
            EXPECT_EQ(Keys().size(), keys);
            EXPECT_EQ(analyses, before);
        }
    }
}

// A rule set that cannot be read, lacks some of its rules, holds more than its count gives or
// lacks the rule fields refuses the Start before anything is typed, naming the file and what is
// wrong with it: a cut or miscounted file that loaded as far as it goes would accept maps that no
// rule chose, and one without the rule fields would stop the search at its first map.
TEST_F(MapSearchTest, ARuleSetThatCannotBeReadWholeRefusesTheStart) {
    config.MaxAcceptGame = 0;
    const std::string three =
        tvtest::RuleSetBytes({{"And", "river", ">", 2}, {"And", "hut", ">", 0}, {"Or", "lake", ">", 0}});
    const std::size_t data = three.find("[DATA]\r") + 7; // where the count begins
    // As many rules as the count gives after a head.
    auto ruleSet = [&](const std::string& head, std::int32_t rules) {
        std::string bytes = head + std::string(reinterpret_cast<const char*>(&rules), 4);
        for (int i = 0; i < rules; ++i) bytes += three.substr(data + 4, 63);
        return bytes + "\r[BLOB]\r";
    };
    const std::string large = ruleSet(three.substr(0, data), kMaxRules + 1);
    const std::string largeIndexed =
        ruleSet(three.substr(0, data - 7) + "I;Value;0\r" + three.substr(data - 7, 7), 1100);
    std::string indexes;
    for (int i = 0; i < 17; ++i) indexes.append("I").append(std::to_string(i)).append(";Value;0\r");
    const std::string bcd = std::string("[INFO]\rVersion=2\r[FIELD]\rB;8;0;0\r[INDEX]\rI;B;0\r[DATA]\r\x02\0\0\0", 58) +
                            "\xff" + std::string(50, '\0') + "\xff" + std::string(50, '\0') + "\r[BLOB]\r";
    std::vector<tvtest::DamagedRuleSet> cases = tvtest::DamagedRuleSets();
    cases.insert(cases.end(),
                 {{"too large", large, "cannot be read: Data file too large (1048623 bytes; the limit is 1 MiB)."},
                  {"too large with an index line", largeIndexed,
                   "cannot be read: it is 69424 bytes, more than the 64 KiB a rule set with index lines or fields "
                   "other than the rule record's may be."},
                  {"17 indexes", three.substr(0, data - 7) + indexes + three.substr(data - 7),
                   "cannot be read: Too many index definitions (the limit is 16)."},
                  {"a BCD value", bcd, "cannot be read: Invalid BCD value."}});
    ASSERT_EQ(large.size(), 1048623u);
    WriteRuleSet("b.dat", 2);
    for (const tvtest::DamagedRuleSet& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(config.RulesDir + "/a.dat", c.bytes);
        Messages messages;
        try {
            Search().BtnStartClick();
            ADD_FAILURE() << "the search started";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "The rule set \"" + config.RulesDir + "/a.dat\" " + c.what +
                                                 " Start uses every rule set in " + config.RulesDir +
                                                 ": replace this one or move it out of the folder.");
        }
        EXPECT_EQ(config.RuleStreams, nullptr);
        EXPECT_TRUE(Keys().empty());
        EXPECT_EQ(analyses, 0);
        EXPECT_EQ(ReadFile(config.RulesDir + "/a.dat"), c.bytes) << "left as it is";
    }
    // Whole again, it is taken.
    WriteFile(config.RulesDir + "/a.dat", three);
    Search().BtnStartClick();
    EXPECT_EQ(analyses, 1);
}

// Entries outside the usual kinds (here a link that leads nowhere) are no rule sets.
TEST_F(MapSearchTest, TheRulesListingPassesOverOtherEntries) {
    std::filesystem::create_symlink(dir / "nowhere.dat", config.RulesDir + "/zz.dat");
    config.MaxAcceptGame = 0;
    Messages messages;
    Search().BtnStartClick();
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_NE(config.RuleStreams, nullptr);
    EXPECT_EQ(config.RuleStreams->FileName, "a.dat");
    EXPECT_EQ(config.RuleStreams->Next, nullptr);
    EXPECT_EQ(analyses, 1);
}

// The game has quit for its restart and cannot be started again (its folder cannot be opened,
// its program is not there, no Wine runs it, or it ends before its window shows): the search ends
// at once, saying why, instead of passes that find no window; the viewer shows what was kept.
TEST_F(MapSearchTest, AGameThatCannotBeStartedAgainEndsTheSearchSayingWhy) {
    const std::string program = dir / "Game/Civ3Conquests.exe";
    struct Case {
        const char* name;
        bool cd, start, programThere;
        std::string why;
        bool showsWindow = true;
    } cases[] = {
        {"its folder cannot be opened", false, true, true,
         "its folder " + dir / "Game/" + " cannot be opened"},
        {"no Wine runs it", true, false, true, program + " could not be run (is Wine installed?)"},
        {"its program is not there", true, false, false, "there is no Civ3Conquests.Exe in " + dir / "Game/"},
        // A damaged program: Wine starts, and ends without a window.
        {"it ends before its window shows", true, true, true, program + " ended before its window showed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.Reset();
        host.windows[kTitleConquests] = 7;
        host.cdSucceeds = c.cd;
        host.startSucceeds = c.start;
        host.restartShowsWindow = c.showsWindow;
        if (c.programThere) WriteFile(program, "MZ");
        else std::filesystem::remove(program);
        config.NoRun2RestartC3C = 0; // the first pass restarts
        analyses = 0;
        viewer.clear();
        view = FakeView();
        Messages messages;
        Search().BtnStartClick();
        EXPECT_EQ(analyses, 1) << "nothing after the restart";
        // The restart's keys up to the game's exit, then none.
        EXPECT_EQ(Keys(), Concat({{"^+Q", "{DOWN}", "~", "{DOWN}", "{DOWN}", "~", "~"},
                                  {"~", "~", "{ESC}", "{DOWN}", "~"}}));
        EXPECT_EQ(host.Events("start").size(), c.cd ? 1u : 0u);
        EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "sleep 25000"), 0);
        EXPECT_EQ(view.status[0].back(), "Search ended: the game could not be started again: " + c.why);
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_EQ(viewer.size(), 1u);
    }
}

// Every search that ends by itself says, last in the status, that it ended and why; the step's own
// status comes before it. The maximum reached wins over a failure of the pass that reached it
// (the game's window missing after that pass's restart). The accepted maps that failed passes set
// aside and did not keep are named there (one by its path, more by their count and folder), and
// those that could not be set aside are said to be lost; a search before this one's are not.
TEST_F(MapSearchTest, EverySearchEndsWithAStatusSayingWhy) {
    struct Case {
        const char* name;
        int maxAccept;
        std::vector<Outcome> outcomes;
        std::function<void(MapSearch&)> setUp;
        std::string ending;
    } cases[] = {
        {"the maximum", 1, {Outcome::Accept}, nullptr, "Search ended: 2 maps kept, more than the maximum of 1"},
        {"one map over a maximum of 0", 0, {Outcome::Accept}, nullptr,
         "Search ended: 1 map kept, more than the maximum of 0"},
        {"Stop", 250, {Outcome::Reject},
         [this](MapSearch& s) {
             host.onPass = [&s, this] {
                 if (analyses == 2) s.BtnStopClick();
             };
         },
         "Search ended: Stop was pressed"},
        // The maximum reached is no more than it: the search would go on.
        {"Stop at the map that reached the maximum", 2, {Outcome::Accept},
         [this](MapSearch& s) {
             host.onPass = [&s, this] {
                 if (analyses == 2) s.BtnStopClick();
             };
         },
         "Search ended: Stop was pressed"},
        {"six failures", 250, {Outcome::Fail}, nullptr,
         "Search ended: 6 failures in a row, the last: no new save"},
        {"the last iteration number", 250, {Outcome::Reject},
         [this](MapSearch&) { config.Counter = std::numeric_limits<std::int32_t>::max(); },
         "Search ended: no iteration number is left after 2147483647"},
        {"the game's window missing after the last pass's restart", 0, {Outcome::Accept},
         [this](MapSearch&) {
             config.NoRun2RestartC3C = 0;
             host.activates = [this](const std::string&) { return host.Events("start").empty(); };
         },
         "Search ended: 1 map kept, more than the maximum of 0"},
        // The game closed by the user, a terminal of its title left: no key goes there.
        {"only another program's window of the game's title", 250, {Outcome::Reject},
         [this](MapSearch&) {
             host.strangers = {{kTitleConquests, 9, 4100, false}};
             atAnalysis = [this] { host.windows.clear(); };
         },
         "Search ended: 6 failures in a row, the last: no game window, only another program's titled "
         "\"Civilization III: Conquests\""},
        // The user's terminal takes the keyboard whenever the game is given it.
        {"another window taking the keyboard from the game's", 250, {Outcome::Reject},
         [this](MapSearch&) { host.keepsKeyboard = [](const std::string&) { return false; }; },
         "Search ended: 6 failures in a row, the last: another window took the keyboard from the game's"},
        {"an accepted map set aside", 250, {Outcome::Fail},
         [this](MapSearch&) {
             atAnalysis = [this] {
                 if (analyses == 2) search.SetAsideMaps.push_back("/g/Saves/TerravaneMap 2023-03-15 12-00-00.sav");
             };
         },
         "Search ended: 6 failures in a row, the last: no new save. An accepted map that was not kept is set aside "
         "as /g/Saves/TerravaneMap 2023-03-15 12-00-00.sav: load it in the game from there"},
        {"accepted maps set aside and lost", 250, {Outcome::Reject},
         [this](MapSearch& s) {
             atAnalysis = [this] {
                 if (analyses < 3)
                     search.SetAsideMaps.push_back("/g/Saves/TerravaneMap " + std::to_string(analyses) + ".sav");
                 else ++search.LostMaps;
             };
             host.onPass = [&s, this] {
                 if (analyses == 5) s.BtnStopClick();
             };
         },
         "Search ended: Stop was pressed. 3 accepted maps that were not kept are set aside in /g/Saves/ as "
         "\"TerravaneMap <date> <time>.sav\": load them in the game from there. 2 accepted maps could not be set "
         "aside: they were lost"},
        {"an accepted map lost", 0, {Outcome::Accept},
         [this](MapSearch&) { atAnalysis = [this] { search.LostMaps = 1; }; },
         "Search ended: 1 map kept, more than the maximum of 0. An accepted map could not be set aside: it was lost"},
        {"the maps a search before set aside", 0, {Outcome::Accept},
         [this](MapSearch&) {
             search.SetAsideMaps = {"/g/Saves/TerravaneMap 1.sav"};
             search.LostMaps = 1;
         },
         "Search ended: 1 map kept, more than the maximum of 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.Reset();
        host.windows[kTitleConquests] = 7;
        config.MaxAcceptGame = c.maxAccept;
        config.NoRun2RestartC3C = 50;
        config.Counter = 1;
        outcomes = c.outcomes;
        analyses = 0;
        view = FakeView();
        viewer.clear();
        Messages messages;
        atAnalysis = nullptr;
        MapSearch& s = Search();
        if (c.setUp) c.setUp(s);
        s.BtnStartClick();
        ASSERT_FALSE(view.status[0].empty());
        EXPECT_EQ(view.status[0].back(), c.ending);
        EXPECT_EQ(viewer.size(), 1u);
    }
    atAnalysis = nullptr;
}

// A map that cannot be kept ends the search with its error in place of the ending text: the error
// names, after its own, the accepted maps that earlier passes set aside or lost.
TEST_F(MapSearchTest, AKeepErrorThatEndsTheSearchNamesWhatEarlierPassesSetAside) {
    const std::string error = "The accepted map 00000001 could not be kept in /o: Disk full.";
    struct Case {
        const char* name;
        std::vector<std::string> setAside;
        int lost;
        std::string said;
    } cases[] = {
        {"nothing set aside before", {}, 0, error},
        {"one map set aside and one lost before",
         {"/g/Saves/TerravaneMap 1.sav"},
         1,
         error + " Earlier in this search: An accepted map that was not kept is set aside as "
                 "/g/Saves/TerravaneMap 1.sav: load it in the game from there. An accepted map could not be set "
                 "aside: it was lost."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.Reset();
        host.windows[kTitleConquests] = 7;
        config.MaxAcceptGame = 250;
        config.NoRun2RestartC3C = 50;
        outcomes = {Outcome::Fail};
        analyses = 0;
        Messages messages;
        atAnalysis = [&] {
            if (analyses == 1) throw EKeepMapError(error);
            search.SetAsideMaps = c.setAside;
            search.LostMaps = c.lost;
        };
        try {
            Search().BtnStartClick();
            ADD_FAILURE() << "the search ended without the error";
        } catch (const EKeepMapError& e) {
            EXPECT_EQ(e.what(), c.said);
        }
        EXPECT_EQ(analyses, 1);
    }
    atAnalysis = nullptr;
}

TEST_F(MapSearchTest, AMissingOutputFolderIsCreatedWhenTheUserSaysSo) {
    config.OutputDir = dir / "new maps/night 1";
    config.MaxAcceptGame = 0;
    const std::string ask = "Directory \"" + config.OutputDir + "\" does not exist!  Do you wish to create it?";
    Messages messages;
    messages.answers = {Result::No};
    Search().BtnStartClick();
    EXPECT_EQ(messages.Texts(),
              (std::vector<std::string>{ask, "Unable to create output \"" + config.OutputDir + "\" directory!  Wrenfallow:("}));
    EXPECT_TRUE(Keys().empty());
    EXPECT_TRUE(viewer.empty());

    messages.shown.clear();
    messages.answers = {Result::Yes};
    Search().BtnStartClick();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{ask});
    EXPECT_TRUE(std::filesystem::is_directory(config.OutputDir));
    EXPECT_EQ(viewer, std::vector<std::string>{config.OutputDir});

    // A folder that cannot be created raises, and the handler ends there.
    WriteFile(dir / "blocker", "");
    config.OutputDir = dir / "blocker/maps";
    messages.answers = {Result::Yes};
    viewer.clear();
    EXPECT_THROW(Search().BtnStartClick(), std::runtime_error);
    EXPECT_TRUE(viewer.empty());
    EXPECT_FALSE(search_->Running()) << "a later Start is not refused";
}

TEST_F(MapSearchTest, AnErrorDuringThePassesEndsTheSearchButNotTheNextOne) {
    Messages messages;
    config.MaxAcceptGame = 0;
    MapSearch& s = Search();
    outcomes = {Outcome::Accept};
    bool fail = true;
    host.onKeys = [&](const std::string& keys) {
        if (keys == "~" && fail) {
            fail = false;
            throw std::runtime_error("Disk full");
        }
    };
    EXPECT_THROW(s.BtnStartClick(), std::runtime_error);
    EXPECT_TRUE(viewer.empty());
    EXPECT_FALSE(view.startEnabled) << "the buttons stay as the search set them";
    s.BtnStartClick();
    EXPECT_EQ(viewer.size(), 1u);
}

// Folder settings keep Windows semantics and are checked before anything is created: ".." stops
// at the drive's root and never leaves a folder on the way, a relative folder in either form is
// taken from the program's folder, network and drive-relative paths and text that is no text are
// refused naming the setting, and a create that fails part of the way leaves nothing.
TEST_F(MapSearchTest, FolderSettingsCreateOnlyTheFolderTheyName) {
    const TestPrefix prefix(dir / "wine/prefix");
    std::filesystem::create_directories(dir / "prog/bin");
    SetAppDirForTesting(dir / "prog/bin");
    // A literal folder name would land here.
    const auto oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    auto folders = [this] {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path()))
            if (e.is_directory() && !e.is_symlink()) out.insert(std::filesystem::relative(e.path(), dir.Path()).string());
        return out;
    };
    const std::string autoSave = config.AutoSaveDir;
    const std::string tooLong(300, 'x');
    struct Case {
        std::string outputDir;
        std::string autoSaveDir;
        std::string error; // empty: the search starts
        std::set<std::string> made;
    } cases[] = {
        {"c:\\..\\..\\maps", autoSave, "", {"wine/prefix/drive_c/maps"}},
        {"C:\\new\\..\\Night 1\\", autoSave, "", {"wine/prefix/drive_c/Night 1"}},
        {dir / "a/../b", autoSave, "", {"b"}},
        {"\\\\server\\share\\maps", autoSave,
         "The setting OutputDir \"\\\\server\\share\\maps\" is a network path, which Terravane cannot use: give a "
         "folder on a drive (such as c:\\Civ3Maps) or a Linux folder",
         {}},
        {"//server/share/maps", autoSave,
         "The setting OutputDir \"//server/share/maps\" is a network path, which Terravane cannot use: give a "
         "folder on a drive (such as c:\\Civ3Maps) or a Linux folder",
         {}},
        {"c:maps", autoSave,
         "The setting OutputDir \"c:maps\" is relative to the current folder of drive c:, which Terravane cannot use: "
         "give the whole path (such as c:\\maps)",
         {}},
        {"c:m", autoSave,
         "The setting OutputDir \"c:m\" is relative to the current folder of drive c:, which Terravane cannot use: "
         "give the whole path (such as c:\\m)",
         {}},
        {"c:\\fresh", "\\\\server\\share\\Saves\\Auto",
         "The setting AutoSaveDir \"\\\\server\\share\\Saves\\Auto\" is a network path, which Terravane cannot use: "
         "give a folder on a drive (such as C:\\Program Files\\Infogrames Interactive\\Civilization III\\Saves\\Auto) "
         "or a Linux folder",
         {}},
        {dir / ("new/deeper/" + tooLong), autoSave, "Cannot create " + dir / ("new/deeper/" + tooLong) + "!", {}},
        {"..\\..\\kept\\night 1", autoSave, "", {"kept", "kept/night 1"}},
        {"maps\\sub/", autoSave, "", {"prog/bin/maps", "prog/bin/maps/sub"}},
        {"../out", autoSave, "", {"prog/out"}},
        {"ma\tps", autoSave,
         "The setting OutputDir \"ma\\x09ps\" holds a control character or bytes that are not text (shown here as "
         "\\xNN), so it names no folder Terravane can use: give the folder again in Setup",
         {}},
        {"maps\xE9t\xC3", autoSave,
         "The setting OutputDir \"maps\\xE9t\\xC3\" holds a control character or bytes that are not text (shown here "
         "as \\xNN), so it names no folder Terravane can use: give the folder again in Setup",
         {}},
        {"c:\\fresh", dir / "Game/Saves/Auto\x7F",
         "The setting AutoSaveDir \"" + dir / "Game/Saves/Auto\\x7F\" holds a control character or bytes that are not "
         "text (shown here as \\xNN), so it names no folder Terravane can use: give the folder again in Setup",
         {}},
        {"Cartes \xC3\xA9t\xC3\xA9", autoSave, "", {"prog/bin/Cartes \xC3\xA9t\xC3\xA9"}},
    };
    config.MaxAcceptGame = 0;
    for (const Case& c : cases) {
        config.OutputDir = c.outputDir;
        config.AutoSaveDir = c.autoSaveDir;
        const std::set<std::string> before = folders();
        Messages messages;
        messages.answers = {Result::Yes};
        std::string error;
        try {
            Search().BtnStartClick();
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error) << c.outputDir;
        std::set<std::string> made;
        for (const std::string& f : folders())
            if (!before.count(f)) made.insert(f);
        EXPECT_EQ(made, c.made) << c.outputDir;
        // Only a folder that may be created is asked about.
        EXPECT_EQ(messages.shown.size(), c.error.rfind("Cannot create", 0) == 0 || !c.made.empty() ? 1u : 0u) << c.outputDir;
    }
    std::filesystem::current_path(oldCwd);
    SetAppDirForTesting("");
}

// A FIFO where the search reads a file never holds it up: one among the rule sets is passed over
// by the listing, a folder named like a rule set gives its file error instead of being taken as
// a file of absurd size, and the game's INI as a FIFO reads as missing and is not replaced.
TEST_F(MapSearchTest, SpecialFilesGiveTheirFileErrorWithoutWaiting) {
    platform::test::HangGuard guard;
    auto startError = [this] {
        try {
            Search().BtnStartClick();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    platform::test::MakeSpecial(platform::test::Special::fifo, config.RulesDir + "/pipe.dat");
    platform::test::MakeSpecial(platform::test::Special::folder, config.RulesDir + "/x.dat");
    EXPECT_EQ(startError(), "Cannot open file \"" + config.RulesDir + "/x.dat\". Is a directory. Start uses every rule set in " +
                                config.RulesDir + ": replace this one or move it out of the folder.");
    std::filesystem::remove(config.RulesDir + "/x.dat");

    const std::string gameIni = dir / "Game/conquests.ini";
    platform::test::MakeSpecial(platform::test::Special::fifo, gameIni);
    EXPECT_EQ(startError(), "Unable to write to " + gameIni + ": Not a regular file");
    EXPECT_TRUE(std::filesystem::is_fifo(gameIni));
    EXPECT_TRUE(Keys().empty());
}

TEST(GameDirTest, TwoLevelsAboveTheAutosaveFolder) {
    EXPECT_EQ(MapSearch::GameDirOf("/c/Civilization III/Saves/Auto"), "/c/Civilization III/");
    EXPECT_EQ(MapSearch::GameDirOf("/c/Civilization III/Saves/Auto/"), "/c/Civilization III/")
        << "a trailing separator names the same folder";
    for (const char* setting : {"/x", "/", "", "c:\\x", "z:\\", "C:"}) {
        try {
            MapSearch::GameDirOf(setting);
            ADD_FAILURE() << setting << " gave a game folder";
        } catch (const std::runtime_error& e) {
            const std::string named = std::string("The setting AutoSaveDir \"") + setting + "\" is not two folders";
            EXPECT_EQ(std::string(e.what()).substr(0, named.size()), named);
        }
    }
    // The root folder is no game's folder, whatever leads to it: the game's INI would be written
    // there and the game started from it.
    TempDir dir;
    const TestPrefix wine(dir / "wine");
    std::filesystem::create_directory_symlink("/", dir / "wine/dosdevices/z:");
    std::filesystem::create_directory_symlink("/", dir / "root");
    SetAppDirForTesting(dir / "prog");
    EXPECT_EQ(MapSearch::GameDirOf("z:\\games\\Civ3\\Auto"), dir / "wine/dosdevices/z:/games/");
    EXPECT_EQ(MapSearch::GameDirOf("..\\Civ3\\Saves\\Auto"), dir / "Civ3/") << "from the program's folder";
    for (std::string setting : {std::string("/games/Auto"), std::string("/Saves/Auto/"), std::string("z:\\games\\Auto"),
                                dir / "root/games/Auto"}) {
        try {
            MapSearch::GameDirOf(setting);
            ADD_FAILURE() << setting << " gave a game folder";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "The setting AutoSaveDir \"" + setting +
                                                 "\" makes the root folder / the game's folder (two levels above it), "
                                                 "where Terravane would write the game's INI file and start Conquests: "
                                                 "give the game's autosave folder (such as " + kDefaultAutoSaveDir + ")");
        }
    }
    SetAppDirForTesting("");
}

// The game's folder is two levels above the autosave folder within its drive: an autosave folder
// closer to the drive's root is refused, naming the setting, before anything is written (the
// game's INI went to the prefix's "dosdevices", or the prefix itself).
TEST_F(MapSearchTest, TheGamesFolderIsOnTheGamesDrive) {
    const TestPrefix wine(dir / "wine/prefix");
    const std::string& prefix = wine.Path();
    std::filesystem::create_directories(prefix + "/drive_c/Civ3/Saves/Auto");
    std::filesystem::create_directory_symlink("../drive_c", prefix + "/dosdevices/z:");
    auto files = [this] {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path()))
            if (e.is_regular_file()) out.insert(std::filesystem::relative(e.path(), dir.Path()).string());
        return out;
    };
    struct Case {
        const char* autoSaveDir;
        std::string gameDir; // empty: refused
    } cases[] = {
        {"c:\\x", ""},
        {"z:\\", ""},
        {"C:", ""},
        {"c:\\..\\..\\Auto", ""},
        {"", ""},
        {"C:\\CIV3\\Saves\\Auto", prefix + "/dosdevices/c:/Civ3/"},
        {"c:\\Civ3\\Saves\\Auto\\", prefix + "/dosdevices/c:/Civ3/"},
        {"c:\\x\\..\\..\\Civ3\\Saves\\Auto", prefix + "/dosdevices/c:/Civ3/"},
    };
    config.MaxAcceptGame = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.autoSaveDir);
        config.AutoSaveDir = c.autoSaveDir;
        config.GameDir.clear();
        const std::set<std::string> before = files();
        Messages messages;
        std::string error;
        try {
            Search().BtnStartClick();
        } catch (const std::exception& e) {
            error = e.what();
        }
        std::set<std::string> written;
        for (const std::string& f : files())
            if (!before.count(f)) written.insert(f);
        if (c.gameDir.empty()) {
            const std::string named = std::string("The setting AutoSaveDir \"") + c.autoSaveDir + "\" is not two folders";
            EXPECT_EQ(error.substr(0, named.size()), named);
            EXPECT_TRUE(written.empty()) << *written.begin();
            EXPECT_TRUE(Keys().empty());
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(config.GameDir, c.gameDir);
            EXPECT_EQ(platform::IniFile(c.gameDir + "conquests.ini").ReadInteger("Conquests", "PlayIntro", 1), 0);
        }
        std::filesystem::remove(prefix + "/drive_c/Civ3/conquests.ini");
    }
}

// Relative folder settings are taken from the program's folder, as the viewer takes them, once at
// Start for the whole search: the folder current at Start is another, and restarting the game
// makes its folder current, and the same settings must still name the same folders (the analyses
// after a restart found no autosave and kept maps elsewhere).
TEST_F(MapSearchTest, RelativeFoldersAreTakenFromTheProgramsFolderOnceAtStart) {
    const auto oldCwd = std::filesystem::current_path();
    std::filesystem::create_directories(dir / "prog");
    std::filesystem::create_directories(dir / "elsewhere/Game/Saves/Auto");
    std::filesystem::create_directories(dir / "elsewhere/maps");
    std::filesystem::current_path(dir / "elsewhere");
    SetAppDirForTesting(dir / "prog");
    WriteFile(dir / "Game/Saves/Auto/Conquests of 4000 BC.SAV", "the game's autosave");
    config.AutoSaveDir = "..\\Game\\Saves\\Auto";
    config.OutputDir = "../maps";
    config.NoRun2RestartC3C = 0; // the first pass restarts
    config.MaxAcceptGame = 1;    // and its two maps end the search
    host.cdChanges = true;
    std::vector<std::string> autosaves, outputFolders;
    TMapStatistics statistics{};
    SaveLibrary library;
    atAnalysis = [&] {
        autosaves.push_back(MapAnalysis(config, search, statistics, library, table, host, view).FindNewestAutosave());
        outputFolders.push_back(config.OutputFolder);
    };
    Messages messages;
    Search().BtnStartClick();
    const std::string kept = std::filesystem::current_path().string();
    std::filesystem::current_path(oldCwd);
    SetAppDirForTesting("");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(kept, (dir / "Game")) << "the restart made the game's folder current";
    EXPECT_EQ(autosaves, std::vector<std::string>(2, dir / "Game/Saves/Auto/Conquests of 4000 BC.SAV"));
    EXPECT_EQ(outputFolders, std::vector<std::string>(2, dir / "maps"));
    EXPECT_EQ(config.GameDir, dir / "Game/");
    EXPECT_EQ(viewer, std::vector<std::string>{"../maps"}) << "the viewer is told the setting as written";
}

} // namespace
