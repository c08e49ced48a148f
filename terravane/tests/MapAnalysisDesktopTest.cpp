// Under a private Xvfb: the analysis types the game's save dialog into the stand-in game window
// through the real host, and keeps the map with a picture of the real screen.

#include "terravane/GameWindow.h"
#include "terravane/MapAnalysis.h"
#include "terravane/tests/support/Analysis.h"
#include "terravane/tests/support/XvfbTest.h"

#include "platform/fs/FileSystem.h"
#include "platform/screen/Jpeg.h"
#include "platform/tests/support/TempDir.h"
#include "platform/tests/support/X11Session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace platform::test;

namespace {

// The real host; after each key string the test plays the game's part.
class GameHost : public Host {
public:
    std::function<void(const std::string&)> onKeys;
    KeysTyped SendKeys(const std::string& title, long process, const std::string& keys) override {
        const KeysTyped typed = Host::SendKeys(title, process, keys);
        if (typed && onKeys) onKeys(keys);
        return typed;
    }
};

class MapAnalysisDesktopTest : public tvtest::XvfbTest {
protected:
    TempDir dir_;
};

// The save dialog's keys as the window receives them: Ctrl+S, the name, Enter.
const std::vector<std::string> kSaveKeys{"ctrl s", "shift T", "- e", "- r", "- r", "- a", "- v", "- a", "- n",
                                         "- e", "shift T", "- m", "- p", "- period", "- s", "- a", "- v",
                                         "- Return"};

TEST_F(MapAnalysisDesktopTest, TheGameIsAskedToSaveAndTheMapIsKept) {
    const std::string log = dir_ / "game.log";
    ChildProcess game = StartStandinGame(xvfb_.Display(), kTitleConquests, log, "0,0,1024,768", "c08040");
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(log).find("ready") != std::string::npos; }));

    GameHost host;
    const std::string temporary = dir_ / "game/Saves/TerravaneTmp.sav";
    int saves = 0;
    host.onKeys = [&](const std::string& keys) {
        if (keys == "~") WriteFile(temporary, "the game's save " + std::to_string(++saves));
    };
    std::vector<std::string> events;
    tvtest::RecordingView view(events);
    TConfigInfo config;
    tvtest::UseFolders(config, dir_.Path());
    config.GameTitle = kTitleConquests;
    config.GameProcess = game.Pid();
    config.JPGCompressionQuality = 70;
    config.Counter = 42;
    TSearchState search{};
    TMapStatistics statistics{};
    SaveLibrary library;
    ASSERT_TRUE(tvtest::BindSaveLibrary(library));
    TMemDataSet table;
    DefineRuleFields(table);
    tvtest::RuleSets rules;
    rules.Add("all.dat", {});
    config.RuleStreams = rules.head;
    MapAnalysis analysis(config, search, statistics, library, table, host, view);

    // No autosave: the game saves under the temporary name, which becomes the kept save.
    analysis.ProcessGeneratedMap();
    ASSERT_TRUE(WaitUntil([&] { return KeysIn(log).size() >= kSaveKeys.size(); }));
    EXPECT_EQ(KeysIn(log), kSaveKeys);
    EXPECT_EQ(ReadFile(dir_ / "out/00000042.sav"), "the game's save 1");
    EXPECT_FALSE(platform::fs::FileExists(temporary));
    EXPECT_EQ(search.Accepted, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"status 0|Saving Game...", "status 0|Saving Acceptable Map...",
                                                "hide", "show"}));

    // An autosave: the game saves again for the kept copy.
    const std::string autosave = dir_ / "auto/Conquests Autosave 4000 BC.SAV";
    WriteFile(autosave, "the autosave");
    // Older than the first save, so its time stamp differs from the last one analysed.
    std::filesystem::last_write_time(autosave, std::filesystem::last_write_time(autosave) - std::chrono::minutes(5));
    config.Counter = 43;
    analysis.ProcessGeneratedMap();
    std::vector<std::string> twice = kSaveKeys;
    twice.insert(twice.end(), kSaveKeys.begin(), kSaveKeys.end());
    ASSERT_TRUE(WaitUntil([&] { return KeysIn(log).size() >= twice.size(); }));
    EXPECT_EQ(KeysIn(log), twice);
    EXPECT_EQ(ReadFile(dir_ / "out/00000043.sav"), "the game's save 2");
    EXPECT_EQ(ReadFile(autosave), "the autosave");

    for (const char* picture : {"out/00000042.jpg", "out/00000043.jpg"}) {
        platform::screen::Image image = platform::screen::LoadJpeg(dir_ / picture);
        EXPECT_EQ(image.width, 1024);
        EXPECT_EQ(image.height, 768);
        const std::uint8_t* p = image.Pixel(512, 384);
        EXPECT_NEAR(p[0], 0xc0, 12) << "the game's window is in the picture";
    }
    for (const char* record : {"out/00000042.set", "out/00000043.set"})
        EXPECT_EQ(std::filesystem::file_size(dir_ / record), 1248u);
}

} // namespace
