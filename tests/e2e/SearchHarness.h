#pragma once
// The fixture of whole searches: one search through run-search.sh with the programs of this build,
// and what it left (kept maps, the game's key log, the settings). The stand-in game hands out the
// two saves the fixture builds unless a search names other saves.

#include "tests/e2e/BuiltSaves.h"

#include "terravane/DataDefinition.h"
#include "terravane/tests/support/Rules.h"

#include "platform/screen/Jpeg.h"
#include "platform/tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2etest {

using platform::test::ReadFile;
using platform::test::TempDir;
namespace fs = std::filesystem;

inline std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

using tvtest::Rule;

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetUpDesktop();
        if (IsSkipped()) return;
        fs::create_directories(Saves());
        for (const BuiltSave& save : TwoBuiltSaves())
            platform::test::WriteFile(Saves() + "/" + save.name, BuildSave(save.world));
    }

    // What every search needs: the programs that drive the desktop, and a folder of rule sets.
    void SetUpDesktop() {
        if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xwininfo >/dev/null") != 0)
            GTEST_SKIP() << "Xvfb, xdotool or xwininfo is not installed";
        fs::create_directories(dir / "rules");
    }

    void WriteRuleSet(const std::string& name, const std::vector<Rule>& rules) {
        tvtest::WriteRuleSetFile(dir / ("rules/" + name), rules);
    }

    // The folder of the built saves, and the bytes of the `counter`th save handed out from it.
    std::string Saves() const { return dir / "saves"; }
    std::string HandedOut(int counter) const { return ReadFile(Saves() + "/" + HandedOutSave(counter).name); }
    static const BuiltSave& HandedOutSave(int counter) {
        return TwoBuiltSaves()[size_t(counter - 1) % TwoBuiltSaves().size()];
    }

    // Runs one search on the saves of the folder `saves` (the built ones when empty); true when
    // the harness saw it end with the viewer (or the window of its --until-window). A deadline in
    // seconds bounds each wait of the harness and, a minute later, the whole run.
    bool Run(const std::vector<std::string>& options, const std::string& saves = "", int deadline = 400) {
        std::string command = runTmpDir.empty() ? std::string() : "TMPDIR=" + Quoted(runTmpDir) + " ";
        command += "timeout -k 10 " + std::to_string(deadline + 60) + " " + Quoted(TERRAVANE_RUN_SEARCH) +
                              " --bin " + Quoted(TERRAVANE_BIN) + " --saves " +
                              Quoted(saves.empty() ? Saves() : saves) + " --rules " +
                              Quoted(dir / "rules") + " --out " + Quoted(Out()) + " --timeout " +
                              std::to_string(deadline);
        // Appended piece by piece: GCC 12 warns of "text" + a temporary string at -O3.
        for (const auto& o : options) command.append(" ").append(Quoted(o));
        command.append(" > ").append(Quoted(dir / "harness.out")).append(" 2>&1");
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
            if (name != "standin.log" && name != "sent.log" && name != "decoy.log" && name != "sleeps.log" &&
                name != "Terravane.INI")
                names.push_back(name);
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
    // The kept map `counter`, a search's map from a built save: its save is the bytes handed out,
    // its record holds what the library reads from that save and what the world was built to hold,
    // and its picture is the game's screen with the explored land drawn in the middle.
    void ExpectKeptAsBuilt(int counter, const std::string& handedOut, const BuiltWorld& world,
                           const char* ruleSetNames) const {
        SCOPED_TRACE("map " + std::to_string(counter));
        EXPECT_TRUE(ReadFile(Kept(counter, ".sav")) == handedOut) << "the save handed out, compared whole";
        const TMapStatistics record = Statistics(counter);
        const TMapStatistics read = AsTheLibraryReads(Kept(counter, ".sav"));
        EXPECT_EQ(record.DominationLimit, read.DominationLimit);
        EXPECT_EQ(record.VisibleTiles, read.VisibleTiles);
        EXPECT_EQ(record.River, read.River);
        EXPECT_EQ(record.FoodSum, read.FoodSum);
        EXPECT_EQ(record.ShieldSum, read.ShieldSum);
        EXPECT_EQ(record.GoldSum, read.GoldSum);
        EXPECT_EQ(record.VisibleTiles, int(world.explored.size()));
        EXPECT_EQ(record.River, int(world.rivers.size()));
        EXPECT_EQ(record.Forest, int(world.forests.size()));
        EXPECT_EQ(record.ForestOnGrassland, int(world.forests.size()));
        EXPECT_EQ(record.Grassland, int(world.explored.size() - world.forests.size()));
        EXPECT_EQ(record.Counter, counter);
        EXPECT_STREQ(record.RuleSetNames, ruleSetNames);
        const platform::screen::Image picture = platform::screen::LoadJpeg(Kept(counter, ".jpg"));
        ASSERT_EQ(picture.width, 1024);
        ASSERT_EQ(picture.height, 768);
        ExpectGreenInTheMiddle(picture);
    }
    // A grassland tile in the middle of the game's screen.
    static void ExpectGreenInTheMiddle(const platform::screen::Image& picture) {
        std::array<long, 3> sum{};
        for (int y = 392; y < 408; ++y)
            for (int x = 504; x < 520; ++x)
                for (int c = 0; c < 3; ++c) sum[size_t(c)] += picture.Pixel(x, y)[c];
        const long r = sum[0] / 256, g = sum[1] / 256, b = sum[2] / 256;
        EXPECT_TRUE(g > r + 40 && g > b + 40) << "rgb " << r << " " << g << " " << b;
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
    // The TMPDIR a search runs with, when not this process's own.
    std::string runTmpDir;
};

// The keys of one pass of Conquests with quick start, with `downs` extra {DOWN}s on the menu.
inline std::vector<std::string> PassKeys(int downs) {
    std::vector<std::string> keys{"^+Q", "{DOWN}", "~"};
    keys.insert(keys.end(), size_t(downs), "{DOWN}");
    keys.insert(keys.end(), {"~", "~"});
    return keys;
}

// The game asked to save again under the temporary name, as for a map kept from an autosave.
inline std::vector<std::string> SaveKeys() {
    std::vector<std::string> keys{"^s"};
    for (char c : std::string("TerravaneTmp.sav")) keys.push_back(std::string(1, c));
    keys.push_back("~");
    return keys;
}

inline std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The keys `times` times over.
inline std::vector<std::string> Repeat(int times, const std::vector<std::string>& keys) {
    std::vector<std::string> all;
    for (int i = 0; i < times; ++i) all.insert(all.end(), keys.begin(), keys.end());
    return all;
}

// The darkest grey (0 black, 1 white) in a part of a picture, as ImageMagick measures it.
inline double Darkest(const std::string& picture, const std::string& geometry) {
    const std::string command = "convert " + Quoted(picture) + " -crop " + geometry + " -colorspace gray -format '%[fx:minima]' info:";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[64];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out.empty() ? -1 : std::atof(out.c_str());
}

} // namespace e2etest
