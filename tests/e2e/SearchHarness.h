#pragma once
// The fixture of whole searches: one search through run-search.sh with the programs of this build,
// and what it left (kept maps, the game's key log, the settings).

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

namespace e2etest {

using platform::test::ReadFile;
using platform::test::TempDir;
namespace fs = std::filesystem;

inline const std::string kSaves = std::string(TERRAVANE_TESTDATA) + "/saves";
inline const std::string kLate = kSaves + "/conquests-1495ad.SAV";  // handed out first (name order)
inline const std::string kEarly = kSaves + "/conquests-4000bc.SAV";

inline std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

using tvtest::Rule;

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kLate) || !fs::exists(kEarly)) GTEST_SKIP() << "the real saves are not beside the project";
        SetUpDesktop();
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

    // Runs one search; true when the harness saw it end with the viewer (or the window of its
    // --until-window). A deadline in seconds bounds each wait of the harness and, a minute later,
    // the whole run.
    bool Run(const std::vector<std::string>& options, const std::string& saves = kSaves, int deadline = 400) {
        std::string command = "timeout -k 10 " + std::to_string(deadline + 60) + " " + Quoted(TERRAVANE_RUN_SEARCH) +
                              " --bin " + Quoted(TERRAVANE_BIN) + " --saves " + Quoted(saves) + " --rules " +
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
