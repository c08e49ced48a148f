// The analysis of a generated world: the tally of tiles, the rules, the newest autosave, and the
// whole analysis against a save library stand-in (and the real library on the real saves).

#include "terravane/AppLib.h"
#include "terravane/GameWindow.h"
#include "terravane/MapAnalysis.h"
#include "terravane/MapSearch.h"
#include "terravane/tests/support/Analysis.h"
#include "terravane/tests/support/Messages.h"
#include "terravane/tests/support/TestHost.h"

#include "platform/fs/FileSystem.h"
#include "platform/ini/IniFile.h"
#include "platform/tests/support/FileSizeLimit.h"
#include "platform/tests/support/SmallTmpfs.h"
#include "platform/tests/support/TempDir.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <functional>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <utility>

using platform::test::ReadFile;
using platform::test::TempDir;
using platform::test::WriteFile;
using tvtest::Rule;

namespace {

using Counter = std::int32_t TMapStatistics::*;

// The counters of the record by name, for readable differences.
const std::pair<const char*, Counter> kCounters[] = {
    {"BonusGrassland", &TMapStatistics::BonusGrassland}, {"Huts", &TMapStatistics::Huts},
    {"Cattle", &TMapStatistics::Cattle}, {"Fish", &TMapStatistics::Fish}, {"Deer", &TMapStatistics::Deer},
    {"GoldResource", &TMapStatistics::GoldResource}, {"Oasis", &TMapStatistics::Oasis},
    {"Sugar", &TMapStatistics::Sugar}, {"Tobacco", &TMapStatistics::Tobacco}, {"Fruit", &TMapStatistics::Fruit},
    {"Wheat", &TMapStatistics::Wheat}, {"Dyes", &TMapStatistics::Dyes}, {"Furs", &TMapStatistics::Furs},
    {"Gems", &TMapStatistics::Gems}, {"Incense", &TMapStatistics::Incense}, {"Ivory", &TMapStatistics::Ivory},
    {"Silks", &TMapStatistics::Silks}, {"Spices", &TMapStatistics::Spices}, {"Wines", &TMapStatistics::Wines},
    {"Grassland", &TMapStatistics::Grassland}, {"FloodPlain", &TMapStatistics::FloodPlain},
    {"Plains", &TMapStatistics::Plains}, {"Forest", &TMapStatistics::Forest}, {"Hills", &TMapStatistics::Hills},
    {"Jungle", &TMapStatistics::Jungle}, {"Desert", &TMapStatistics::Desert}, {"Tundra", &TMapStatistics::Tundra},
    {"Mountains", &TMapStatistics::Mountains}, {"Coast", &TMapStatistics::Coast}, {"Marsh", &TMapStatistics::Marsh},
    {"Lake", &TMapStatistics::Lake}, {"River", &TMapStatistics::River},
    {"DominationLimit", &TMapStatistics::DominationLimit}, {"VisibleTiles", &TMapStatistics::VisibleTiles},
    {"FoodBonus", &TMapStatistics::FoodBonus}, {"Luxury", &TMapStatistics::Luxury},
    {"FoodSum", &TMapStatistics::FoodSum}, {"GoldSum", &TMapStatistics::GoldSum},
    {"ShieldSum", &TMapStatistics::ShieldSum}, {"FoodSumBase", &TMapStatistics::FoodSumBase},
    {"GoldSumBase", &TMapStatistics::GoldSumBase}, {"ShieldSumBase", &TMapStatistics::ShieldSumBase},
    {"CattleOnGrassland", &TMapStatistics::CattleOnGrassland}, {"CattleOnPlains", &TMapStatistics::CattleOnPlains},
    {"WheatOnFloodPlain", &TMapStatistics::WheatOnFloodPlain}, {"DeerOnForest", &TMapStatistics::DeerOnForest},
    {"FiveFood", &TMapStatistics::FiveFood}, {"WinesOnHills", &TMapStatistics::WinesOnHills},
    {"DeerOnMarsh", &TMapStatistics::DeerOnMarsh}, {"FishOnMarsh", &TMapStatistics::FishOnMarsh},
    {"ForestOnGrassland", &TMapStatistics::ForestOnGrassland}, {"ForestOnPlains", &TMapStatistics::ForestOnPlains},
    {"Counter", &TMapStatistics::Counter}, {"Reserved", &TMapStatistics::Reserved},
};

// "Field actual (expected)" for every counter that differs; empty when all agree.
std::string Differences(const TMapStatistics& actual, const TMapStatistics& expected) {
    std::string out;
    for (const auto& [name, counter] : kCounters)
        if (actual.*counter != expected.*counter)
            out += std::string(name) + " " + std::to_string(actual.*counter) + " (" +
                   std::to_string(expected.*counter) + ") ";
    return out;
}

TMapStatistics Zero() {
    TMapStatistics m;
    std::memset(&m, 0, sizeof m);
    return m;
}

TMapStatistics With(std::vector<std::pair<Counter, int>> values) {
    TMapStatistics m = Zero();
    for (const auto& [counter, value] : values) m.*counter = value;
    return m;
}

// ---- one tile

struct TileSpec {
    TileSpec(std::string terrain_, std::string base_ = "", std::string resource_ = "", bool lake_ = false,
             bool hut_ = false, bool bonusShield_ = false, int baseFood_ = 1, int baseIrrigation_ = 0)
        : terrain(std::move(terrain_)), base(std::move(base_)), resource(std::move(resource_)), lake(lake_),
          hut(hut_), bonusShield(bonusShield_), baseFood(baseFood_), baseIrrigation(baseIrrigation_) {}
    std::string terrain;
    std::string base; // empty: the same as terrain
    std::string resource;
    bool lake, hut, bonusShield;
    int baseFood, baseIrrigation;
};

template <std::size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::memcpy(field, text.data(), std::min(N, text.size())); // a full field keeps no NUL
}

TTileInfo MakeTile(const TileSpec& s) {
    TTileInfo t;
    std::memset(&t, 0, sizeof t);
    t.lake = s.lake;
    t.hut = s.hut;
    t.bonusShield = s.bonusShield;
    Put(t.terrain.name, s.terrain);
    Put(t.baseTerrain.name, s.base.empty() ? s.terrain : s.base);
    Put(t.resource, s.resource);
    t.terrain.food = 9; // the shown terrain's yields count for nothing here
    t.terrain.foodBonus = 9;
    t.baseTerrain.food = s.baseFood;
    t.baseTerrain.foodBonus = s.baseIrrigation;
    return t;
}

struct TallyCase {
    const char* name;
    std::vector<TileSpec> tiles;
    std::vector<std::pair<Counter, int>> expected;
};

void PrintTo(const TallyCase& c, std::ostream* out) { *out << c.name; }

class TallyTest : public ::testing::TestWithParam<TallyCase> {};

TEST_P(TallyTest, CountsExactlyTheseFields) {
    TMapStatistics m = Zero();
    for (const TileSpec& spec : GetParam().tiles) TallyTile(m, MakeTile(spec));
    EXPECT_EQ(Differences(m, With(GetParam().expected)), "");
}

using S = TMapStatistics;
const std::string kFullWidthGrassland = "Grassland" + std::string(23, ' '); // 32 bytes, no NUL

INSTANTIATE_TEST_SUITE_P(Tiles, TallyTest, ::testing::Values(
    TallyCase{"ForestOverGrassland", {{"Forest", "Grassland"}},
              {{&S::Forest, 1}, {&S::ForestOnGrassland, 1}}},
    TallyCase{"ForestOverPlainsAndOthers",
              {{"Forest", "Plains"}, {"Forest", "Tundra"}, {"Forest", " Grassland"}, {"Forest"}},
              {{&S::Forest, 4}, {&S::ForestOnPlains, 1}}},
    TallyCase{"GameOnForestIsNotOnMarsh", {{"Forest", "Grassland", "Game"}},
              {{&S::Forest, 1}, {&S::ForestOnGrassland, 1}, {&S::Deer, 1}, {&S::DeerOnForest, 1}}},
    TallyCase{"GameOnMarshAndElsewhere", {{"Marsh", "", "Game"}, {"Plains", "", "Game"}},
              {{&S::Marsh, 1}, {&S::Plains, 1}, {&S::Deer, 2}, {&S::DeerOnMarsh, 1}}},
    TallyCase{"ResourcesWithATerrainOfTheirOwn",
              {{"Grassland", "", "Cattle"}, {"Plains", "", "Cattle"}, {"Hills", "", "Cattle"},
               {"Flood Plain", "", "Wheat"}, {"Plains", "", "Wheat"}, {"Hills", "", "Wines"},
               {"Grassland", "", "Wines"}, {"Marsh", "", "Fish"}, {"Coast", "", "Fish"}},
              {{&S::Grassland, 2}, {&S::Plains, 2}, {&S::Hills, 2}, {&S::FloodPlain, 1}, {&S::Marsh, 1},
               {&S::Coast, 1}, {&S::Cattle, 3}, {&S::CattleOnGrassland, 1}, {&S::CattleOnPlains, 1},
               {&S::Wheat, 2}, {&S::WheatOnFloodPlain, 1}, {&S::Wines, 2}, {&S::WinesOnHills, 1},
               {&S::Fish, 2}, {&S::FishOnMarsh, 1}}},
    TallyCase{"ResourcesOnAnyTerrain",
              {{"Desert", "", "Gold"}, {"Desert", "", "Oasis"}, {"Jungle", "", "Sugar"},
               {"Jungle", "", "Tobacco"}, {"Jungle", "", "Fruit"}, {"Tundra", "", "Dyes"},
               {"Tundra", "", "Furs"}, {"Mountains", "", "Gems"}, {"Mountains", "", "Incense"},
               {"Mountains", "", "Ivory"}, {"Mountains", "", "Silks"}, {"Mountains", "", "Spices"}},
              {{&S::Desert, 2}, {&S::Jungle, 3}, {&S::Tundra, 2}, {&S::Mountains, 5}, {&S::GoldResource, 1},
               {&S::Oasis, 1}, {&S::Sugar, 1}, {&S::Tobacco, 1}, {&S::Fruit, 1}, {&S::Dyes, 1}, {&S::Furs, 1},
               {&S::Gems, 1}, {&S::Incense, 1}, {&S::Ivory, 1}, {&S::Silks, 1}, {&S::Spices, 1}}},
    TallyCase{"FlagsAndBonusGrasslandOnlyOnGrassland",
              {{"Coast", "", "", true}, {"Plains", "", "", false, true}, {"Grassland", "", "", false, false, true},
               {"Plains", "", "", false, false, true}, {"Sea", "", "", true, true, true}},
              {{&S::Coast, 1}, {&S::Plains, 2}, {&S::Grassland, 1}, {&S::Lake, 2}, {&S::Huts, 2},
               {&S::BonusGrassland, 1}}},
    TallyCase{"NamesAreTrimmedThenExact",
              {{" Grassland\t", "", "\x01" "Cattle ", false, false, true}, {"grassland", "", "cattle"},
               {"Grass land", "", "Cat tle"}, {"Plains\n", "", " Game"}},
              {{&S::Grassland, 1}, {&S::BonusGrassland, 1}, {&S::Cattle, 1}, {&S::CattleOnGrassland, 1},
               {&S::Plains, 1}, {&S::Deer, 1}}},
    // The names end at their field even without a NUL; the base terrain's food behind the name
    // is no part of it.
    TallyCase{"FullWidthNames",
              {{kFullWidthGrassland, "Grassland", "Cattle" + std::string(18, ' '), false, false, false,
                0x41414141, -0x41414141}},
              {{&S::Grassland, 1}, {&S::Cattle, 1}, {&S::CattleOnGrassland, 1}}},
    TallyCase{"FiveFoodFromTheBaseTerrain",
              {{"Grassland", "", "", false, false, false, 3, 2}, {"Grassland", "", "", false, false, false, 4, 0},
               {"Grassland", "", "", false, false, false, 5, 0}, {"Forest", "Grassland", "", false, false, false, 2, 2},
               {"Flood Plain", "", "", false, false, false, 4, 7}},
              {{&S::Grassland, 3}, {&S::Forest, 1}, {&S::ForestOnGrassland, 1}, {&S::FloodPlain, 1},
               {&S::FiveFood, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResetMapStatistics, ClearsAllButVisibleTilesCounterAndTimeStamp) {
    TMapStatistics m;
    std::memset(&m, 0x5A, sizeof m);
    m.VisibleTiles = 661;
    m.Counter = 42;
    m.Reserved = 0;
    m.TimeStamp = 45000.25;
    ResetMapStatistics(m);
    TMapStatistics expected = With({{&S::VisibleTiles, 661}, {&S::Counter, 42}});
    EXPECT_EQ(Differences(m, expected), "");
    EXPECT_EQ(m.TimeStamp, 45000.25);
    EXPECT_EQ(std::string(m.RuleSetNames, sizeof m.RuleSetNames), std::string(1024, '\0'));
}

// ---- rules

struct RuleCase {
    const char* name;
    std::vector<std::pair<Counter, int>> map;
    std::vector<Rule> rules;
    bool accepted;
};

void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

class RuleSetTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleSetTest, Evaluates) {
    TMemDataSet table;
    DefineRuleFields(table);
    table.Open();
    tvtest::AddRules(table, GetParam().rules);
    table.Last(); // evaluation starts at the first record wherever the table stands
    EXPECT_EQ(EvaluateRuleSet(With(GetParam().map), table), GetParam().accepted);
}

const std::vector<Rule> kThreeRules{{"And", "domination limit", ">", 100}, {"Or", "hut", ">", 0},
                                    {"Or", "river", ">", 2}};

INSTANTIATE_TEST_SUITE_P(Rules, RuleSetTest, ::testing::Values(
    RuleCase{"ThreeRulesAccept", {{&S::DominationLimit, 150}, {&S::River, 3}}, kThreeRules, true},
    RuleCase{"ThreeRulesTwoRiverTiles", {{&S::DominationLimit, 150}, {&S::River, 2}}, kThreeRules, false},
    RuleCase{"ThreeRulesLimitTooLow", {{&S::DominationLimit, 100}, {&S::Huts, 1}, {&S::River, 3}}, kThreeRules,
             false},
    RuleCase{"OnlyOrNoneHolds", {{&S::Huts, 1}},
             {{"Or", "hut", ">", 1}, {"Or", "river", "=", 1}, {"Or", "lake", "<", 0}}, false},
    RuleCase{"OnlyOrTheLastHolds", {{&S::Lake, 2}}, {{"Or", "hut", ">", 1}, {"Or", "lake", "=", 2}}, true},
    RuleCase{"OnlyAndAllHold", {{&S::Huts, 2}, {&S::Coast, 30}},
             {{"And", "hut", "=", 2}, {"And", "coast", "<", 31}, {"And", "desert", "<", 1}}, true},
    RuleCase{"AndFailsAfterAnOrHeld", {{&S::Huts, 2}}, {{"Or", "hut", ">", 0}, {"And", "river", ">", 0}}, false},
    RuleCase{"EmptyAccepts", {}, {}, true},
    RuleCase{"UnknownNameIsFalseWhateverTheOperator", {},
             {{"Or", "Hut", "=", 0}, {"Or", "huts", "<", 5}, {"Or", "fish", ">", -1}}, false},
    RuleCase{"UnknownNameFailsAnAnd", {}, {{"And", "river ", "<", 9}}, false},
    RuleCase{"NegativeValueIsFalse", {{&S::DominationLimit, -1}, {&S::River, -2}},
             {{"Or", "domination limit", "<", 5}, {"Or", "domination limit", "=", -1}, {"Or", "river", "<", 0}},
             false},
    RuleCase{"NegativeDifferenceIsFalse", {{&S::FoodSum, 5}, {&S::FoodSumBase, 7}},
             {{"And", "GetFood-Base", "<", 100}}, false},
    RuleCase{"UnknownOperatorIsFalse", {{&S::Huts, 3}}, {{"Or", "hut", "!", 3}, {"Or", "hut", "", 3}}, false},
    RuleCase{"ComparisonsAreStrict", {{&S::Huts, 3}},
             {{"And", "hut", "=", 3}, {"And", "hut", ">", 2}, {"And", "hut", "<", 4}}, true},
    RuleCase{"ComparisonsAreStrictFail", {{&S::Huts, 3}}, {{"And", "hut", ">", 3}}, false},
    // Only "And" is an And rule; any other kind is tested as an Or rule.
    RuleCase{"OtherKindsAreOrRules", {{&S::Huts, 3}}, {{"AND", "river", ">", 0}, {"", "lake", ">", 0}}, false},
    RuleCase{"OtherKindsAreOrRulesHolding", {{&S::Huts, 3}}, {{"and", "river", ">", 0}, {"x", "hut", ">", 0}},
             true},
    RuleCase{"SumsAreComputedAtEachTest",
             {{&S::Cattle, 1}, {&S::Fish, 2}, {&S::Deer, 3}, {&S::GoldResource, 4}, {&S::Oasis, 5},
              {&S::Sugar, 6}, {&S::Tobacco, 7}, {&S::Fruit, 8}, {&S::Wheat, 9}, {&S::Dyes, 10}, {&S::Furs, 20},
              {&S::Gems, 30}, {&S::Incense, 40}, {&S::Ivory, 50}, {&S::Silks, 60}, {&S::Spices, 70},
              {&S::Wines, 80}, {&S::Lake, 4}, {&S::River, 77}, {&S::ShieldSum, 50}, {&S::ShieldSumBase, 20},
              {&S::GoldSum, 9}, {&S::GoldSumBase, 9}},
             {{"And", "bonus resources", "=", 45}, {"And", "food bonus", "=", 28}, {"And", "luxury", "=", 360},
              {"And", "fresh water", "=", 81}, {"And", "GetShield-Base", "=", 30},
              {"And", "GetGold-Base", "=", 0}, {"And", "GetShield", "=", 50}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A rule set is read record by record: an empty one accepts even when its file defines other
// fields than the rule record's.
TEST(EvaluateRuleSet, AnEmptyTableAcceptsWhateverFieldsItDefines) {
    TMemDataSet table;
    table.FieldsDefinition().Add("Note", platform::db::ftString, 20);
    table.Open();
    EXPECT_TRUE(EvaluateRuleSet(Zero(), table));
}

// Every variable reads the counter it names: each counter in turn set to 7 is seen only by its
// own variables (the sums see it too).
TEST(TestRuleVariable, EachVariableReadsItsCounter) {
    const std::map<std::string, Counter> reads{
        {"5food", &S::FiveFood}, {"bonus grassland", &S::BonusGrassland}, {"cattle", &S::Cattle},
        {"cattle on grassland", &S::CattleOnGrassland}, {"cattle on plain", &S::CattleOnPlains},
        {"coast", &S::Coast}, {"deer", &S::Deer}, {"deer on forest", &S::DeerOnForest},
        {"deer on marsh", &S::DeerOnMarsh}, {"desert", &S::Desert}, {"domination limit", &S::DominationLimit},
        {"fish on marsh", &S::FishOnMarsh}, {"floodplain", &S::FloodPlain}, {"forest", &S::Forest},
        {"forest on grassland", &S::ForestOnGrassland}, {"forest on plain", &S::ForestOnPlains},
        {"furs", &S::Furs}, {"GetFood", &S::FoodSum}, {"GetGold", &S::GoldSum},
        {"GetShield", &S::ShieldSum}, {"gold", &S::GoldResource}, {"grassland", &S::Grassland},
        {"hill", &S::Hills}, {"hut", &S::Huts}, {"ivory", &S::Ivory}, {"jungle", &S::Jungle},
        {"lake", &S::Lake}, {"marsh", &S::Marsh}, {"mountain", &S::Mountains}, {"plain", &S::Plains},
        {"river", &S::River}, {"tundra", &S::Tundra}, {"wheat", &S::Wheat},
        {"wheat on floodplain", &S::WheatOnFloodPlain}, {"wines", &S::Wines},
        {"wines on hill", &S::WinesOnHills},
    };
    for (const auto& [name, own] : reads) {
        TMapStatistics m = With({{own, 7}});
        EXPECT_TRUE(TestRuleVariable(m, name, "=", 7)) << name;
        for (const auto& [other, counter] : kCounters) {
            if (counter == own) continue;
            EXPECT_TRUE(TestRuleVariable(With({{counter, 7}}), name, "=", 0)) << name << " also reads " << other;
        }
    }
    // The editor's list and the evaluator are one table: every name in it is known.
    for (const TRuleVariable& v : RuleVariables) EXPECT_TRUE(TestRuleVariable(Zero(), v.Name, "=", 0)) << v.Name;
}

// ---- the save library stand-in

struct FakeSave {
    int handle = 5;
    int limit = 150, river = 3, visible = 0;
    int food[2] = {20, 30}, shields[2] = {8, 12}, gold[2] = {4, 6}; // by level 0, 1
    std::vector<TTileInfo> tiles;
    std::vector<std::string> calls;
    std::function<void(const std::string& path)> onOpen; // the save at the path becomes the one read
};
FakeSave* fake = nullptr;

// `to` reads as the world of `from`; what it was asked and answers on opening stay its own.
void SameWorld(FakeSave& to, const FakeSave& from) {
    to.handle = from.handle;
    to.limit = from.limit, to.river = from.river, to.visible = from.visible;
    std::copy(std::begin(from.food), std::end(from.food), std::begin(to.food));
    std::copy(std::begin(from.shields), std::end(from.shields), std::begin(to.shields));
    std::copy(std::begin(from.gold), std::end(from.gold), std::begin(to.gold));
    to.tiles = from.tiles;
}

std::string Args(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += ' ' + std::to_string(v);
    return out;
}

void BindFake(SaveLibrary& lib) {
    lib.OpenSavFile = [](const char* path) -> int {
        fake->calls.push_back(std::string("open ") + path);
        if (fake->onOpen) fake->onOpen(path);
        return fake->handle;
    };
    lib.CloseSavFile = [](std::int32_t h) -> int {
        fake->calls.push_back("close" + Args({h}));
        return 1;
    };
    lib.GetDominationLimit = [](std::int32_t h) -> int {
        fake->calls.push_back("limit" + Args({h}));
        return fake->limit;
    };
    lib.GetFood = [](std::int32_t h, std::int32_t p, std::uint8_t d, std::int32_t l) -> int {
        fake->calls.push_back("food" + Args({h, p, d, l}));
        return fake->food[l];
    };
    lib.GetShields = [](std::int32_t h, std::int32_t p, std::uint8_t d, std::int32_t l) -> int {
        fake->calls.push_back("shields" + Args({h, p, d, l}));
        return fake->shields[l];
    };
    lib.GetGold = [](std::int32_t h, std::int32_t p, std::uint8_t d, std::int32_t l) -> int {
        fake->calls.push_back("gold" + Args({h, p, d, l}));
        return fake->gold[l];
    };
    lib.GetRiverTileCount = [](std::int32_t h, std::int32_t p) -> int {
        fake->calls.push_back("river" + Args({h, p}));
        return fake->river;
    };
    lib.GetVisibleTileCount = [](std::int32_t h, std::int32_t p) -> int {
        fake->calls.push_back("visible" + Args({h, p}));
        return fake->visible;
    };
    lib.GetTileInfo = [](TTileInfo* buffer, std::int32_t h, std::int32_t p, std::int32_t i) -> TTileInfo* {
        fake->calls.push_back("tile" + Args({h, p, i}));
        if (i >= 0 && std::size_t(i) < fake->tiles.size()) *buffer = fake->tiles[std::size_t(i)];
        return buffer;
    };
}

// The name of a path for the steps: its file name, a temporary file as "~" and the name it
// stands for.
std::string StepName(const std::string& path) {
    std::string name = path.substr(path.rfind('/') + 1);
    if (name.size() > 2 && name.front() == '.' && name.back() == '~') {
        name = name.substr(1, name.find_last_of("-+"));
        name = "~" + name.substr(0, name.rfind('.'));
    }
    return name;
}

// The test host with a screen: the picture is a few bytes, or a failure. The steps of keeping a
// map are recorded apart from the other events, by the name they make ("stage 00000042.jpg",
// "link 00000042.sav", "copy TerravaneMap 2023-03-15 12-00-00.sav", "move TerravaneMap 2023-03-15 12-00-00.sav",
// "delete ~00000042.set"); a test may act before a step (raise in its place, put a file in its
// way) or after it, and after each wait.
class AnalysisHost : public tvtest::TestHost {
public:
    bool screenFails = false;
    std::string picture = "JPEG";
    std::vector<std::string> steps;
    std::function<void(const std::string& step)> beforeStep, afterStep;
    std::function<void()> afterSleep, afterListing;

    void Sleep(int milliseconds) override {
        TestHost::Sleep(milliseconds);
        if (afterSleep) afterSleep();
    }
    std::optional<std::vector<platform::fs::SearchRec>> FindFiles(const std::string& pattern, int attr) override {
        auto found = TestHost::FindFiles(pattern, attr);
        if (afterListing) afterListing();
        return found;
    }

    std::vector<std::uint8_t> ScreenShotJpeg(int quality) override {
        events.push_back("screenshot|" + std::to_string(quality));
        if (screenFails) throw std::runtime_error("Cannot read the screen");
        return std::vector<std::uint8_t>(picture.begin(), picture.end());
    }
    std::string WriteBeside(const std::string& path, const void* data, std::size_t size) override {
        Before("stage " + StepName(path));
        std::string staged = Host::WriteBeside(path, data, size);
        After();
        return staged;
    }
    void LinkOrCopyNew(const std::string& from, const std::string& to) override {
        Before("link " + StepName(to));
        Host::LinkOrCopyNew(from, to);
        After();
    }
    void CopyNew(const std::string& from, const std::string& to) override {
        Before("copy " + StepName(to));
        Host::CopyNew(from, to);
        After();
    }
    void MoveFileWhole(const std::string& from, const std::string& to) override {
        Before("move " + StepName(to));
        Host::MoveFileWhole(from, to);
        After();
    }
    bool DeleteFile(const std::string& path) override {
        Before("delete " + StepName(path));
        const bool deleted = Host::DeleteFile(path);
        After();
        return deleted;
    }

private:
    void Before(const std::string& step) {
        steps.push_back(step);
        if (beforeStep) beforeStep(step);
    }
    void After() {
        if (afterStep) afterStep(steps.back());
    }
};

const std::string kConquests = kTitleConquests;
// The name an accepted map's save waits under in the game's folder, at the test host's time, and
// the name of a second one then (the game's save beside the autosave's copy).
const std::string kAside = "TerravaneMap 2023-03-15 12-00-00.sav";
const std::string kAside2 = "TerravaneMap 2023-03-15 12-00-00 (2).sav";
// What a failed pass's status adds about its accepted map.
std::string SetAsideNote(const std::string& path) {
    return ". The accepted map's autosave is set aside as " + path +
           ", where no search writes: load it in the game from there";
}
const std::string kLostNote = ". The accepted map's autosave could not be set aside: the accepted map was lost";
// What typing the temporary save's name looks like in the events.
const std::vector<std::string> kMakeTemporarySave{
    "status 0|Saving Game...", "keys " + kConquests + "|^s", "pass", "sleep 4000",
    "keys " + kConquests + "|TerravaneTmp.sav", "sleep 4000", "keys " + kConquests + "|~", "pass", "sleep 9000",
    "pass"};
const std::vector<std::string> kSaveAgain{
    "keys " + kConquests + "|^s", "pass", "sleep 4000", "keys " + kConquests + "|TerravaneTmp.sav", "pass",
    "sleep 4000", "pass", "keys " + kConquests + "|~", "pass", "sleep 9000"};
const std::vector<std::string> kFailure{"pass", "status 0|Waiting for Civ to launch...", "pass"};

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

void SetAge(const std::string& path, std::time_t when) {
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() +
                  std::chrono::seconds(when - std::time(nullptr)));
}

std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        tvtest::UseFolders(config, dir.Path());
        config.GameTitle = kConquests;
        config.Delay4CivDialogs = 4000;
        config.Delay4SaveGame = 9000;
        config.JPGCompressionQuality = 70;
        config.Counter = 42;
        search.LowestLimit = 99999;
        std::memset(&statistics, 0, sizeof statistics);
        DefineRuleFields(ruleTable);
        fake = &save;
        BindFake(library);
        // Tiles: a lake, a forest over grassland with game, cattle and dyes on grassland.
        save.tiles = {MakeTile({"Coast", "", "", true}), MakeTile({"Forest", "Grassland", "Game"}),
                      MakeTile({"Grassland", "", "Cattle", false, true, true, 2, 1}),
                      MakeTile({"Grassland", "", "Dyes"})};
        save.visible = 4;
        // The game's answer to Enter in its save dialog.
        host.onKeys = [this](const std::string& keys) {
            if (keys == "~" && gameSaves) WriteFile(dir / "game/Saves/TerravaneTmp.sav", "the game's save");
        };
    }
    void TearDown() override { fake = nullptr; }

    MapAnalysis Analysis() {
        config.RuleStreams = rules.head;
        MapAnalysis analysis(config, search, statistics, library, ruleTable, host, view);
        analysis.SetIniFileName(Ini());
        return analysis;
    }
    std::string Ini() const { return dir / "Terravane.INI"; }
    std::string Autosave(const std::string& name, std::time_t when) {
        const std::string path = dir / ("auto/" + name);
        WriteFile(path, "autosave " + name);
        SetAge(path, when);
        return path;
    }
    TMapStatistics Expected() const {
        TMapStatistics m = With({{&S::Coast, 1}, {&S::Lake, 1}, {&S::Forest, 1}, {&S::ForestOnGrassland, 1},
                                 {&S::Deer, 1}, {&S::DeerOnForest, 1}, {&S::Grassland, 2}, {&S::Cattle, 1},
                                 {&S::CattleOnGrassland, 1}, {&S::Huts, 1}, {&S::BonusGrassland, 1},
                                 {&S::Dyes, 1}, {&S::DominationLimit, 150}, {&S::River, 3},
                                 {&S::VisibleTiles, 4}, {&S::FoodBonus, 2}, {&S::Luxury, 1}, {&S::FoodSum, 30},
                                 {&S::GoldSum, 6}, {&S::ShieldSum, 12}, {&S::FoodSumBase, 20},
                                 {&S::GoldSumBase, 4}, {&S::ShieldSumBase, 8}});
        return m;
    }
    std::string Out(const std::string& name) const { return dir / ("out/" + name); }

    TempDir dir;
    AnalysisHost host;
    tvtest::RecordingView view{host.events};
    TConfigInfo config;
    TSearchState search{};
    TMapStatistics statistics;
    SaveLibrary library;
    TMemDataSet ruleTable;
    tvtest::RuleSets rules;
    FakeSave save;
    bool gameSaves = true;
};

const std::string kSummary = "status 1|Recent Limit: 150 River: 3 Lake: 1 Food Bonus: 2 Luxury: 1 Despot FSG: 10,4,2";

TEST_F(ProcessTest, AnAcceptedAutosaveIsKeptStepByStep) {
    Autosave("older.SAV", std::time(nullptr) - 3600);
    const std::string newest = Autosave("Auto 4000 BC.SAV", std::time(nullptr) - 60);
    TRuleStream* node = rules.Add("a.dat", {{"And", "domination limit", ">", 100}});
    search.Failures = 3;
    search.HighestLimit = 140;
    Analysis().ProcessGeneratedMap();

    EXPECT_EQ(host.events, Concat({{kSummary, "status 0|Saving Acceptable Map..."}, kSaveAgain,
                                   {"hide", "pass", "sleep 300", "pass",
                                    "screenshot|70", "show", "pass"}}));
    std::vector<std::string> calls{"open " + newest, "limit 5", "river 5 1", "visible 5 1", "food 5 1 1 1",
                                   "gold 5 1 1 1", "shields 5 1 1 1", "food 5 1 1 0", "gold 5 1 1 0",
                                   "shields 5 1 1 0", "tile 5 1 0", "tile 5 1 1", "tile 5 1 2", "tile 5 1 3",
                                   "close 5",
                                   // The game's save for keeping is read too: it must hold this world.
                                   "open " + dir / "game/Saves/TerravaneTmp.sav", "limit 5", "river 5 1",
                                   "visible 5 1", "tile 5 1 0", "tile 5 1 1", "tile 5 1 2", "tile 5 1 3", "close 5"};
    EXPECT_EQ(save.calls, calls);

    TMapStatistics expected = Expected();
    expected.Counter = 42;
    EXPECT_EQ(Differences(statistics, expected), "");
    EXPECT_EQ(statistics.TimeStamp, host.now);
    EXPECT_STREQ(statistics.RuleSetNames, "a.dat");
    EXPECT_EQ(search.Accepted, 1);
    EXPECT_EQ(search.Rejected, 0);
    EXPECT_EQ(search.Failures, 0);
    EXPECT_EQ(search.LastSaveAge, platform::fs::FileAge(newest));
    EXPECT_EQ(search.HighestLimit, 150);
    EXPECT_EQ(search.LowestLimit, 150);
    EXPECT_FALSE(search.StopFlag || search.RetryFlag);
    EXPECT_EQ(node->Accepted, 1);
    EXPECT_EQ(node->Rejected, 0);

    // The game's new save is kept, the autosave left where it is.
    EXPECT_EQ(Listing(dir / "out"), (std::vector<std::string>{"00000042.jpg", "00000042.sav", "00000042.set"}));
    EXPECT_EQ(ReadFile(Out("00000042.sav")), "the game's save");
    EXPECT_TRUE(Listing(dir / "game/Saves").empty());
    EXPECT_EQ(ReadFile(newest), "autosave Auto 4000 BC.SAV");
    const std::string set = ReadFile(Out("00000042.set"));
    ASSERT_EQ(set.size(), 1248u);
    EXPECT_EQ(std::memcmp(set.data(), &statistics, sizeof statistics), 0);
    // The autosave copied under a name no search writes before anything else; the game's save
    // given such a name (the copy's is taken) before the copy goes; the picture and the record
    // ready beside their places before the save is put in place; the record last.
    EXPECT_EQ(host.steps, (std::vector<std::string>{"copy " + kAside, "move " + kAside, "move " + kAside2,
                                                    "delete " + kAside,
                                                    "stage 00000042.jpg", "stage 00000042.set", "link 00000042.sav",
                                                    "move 00000042.jpg", "move 00000042.set", "delete " + kAside2}));
}

class FileNameTest : public ProcessTest, public ::testing::WithParamInterface<std::pair<int, const char*>> {};

TEST_P(FileNameTest, TheKeptFilesAreNamedByTheIteration) {
    config.Counter = GetParam().first;
    const std::string base = GetParam().second;
    Autosave("a.SAV", std::time(nullptr) - 60);
    rules.Add("all.dat", {});
    Analysis().ProcessGeneratedMap();
    EXPECT_EQ(Listing(dir / "out"), (std::vector<std::string>{base + ".jpg", base + ".sav", base + ".set"}));
    EXPECT_EQ(statistics.Counter, GetParam().first);
}

INSTANTIATE_TEST_SUITE_P(Counters, FileNameTest,
                         ::testing::Values(std::pair<int, const char*>{42, "00000042"},
                                           std::pair<int, const char*>{123456789, "123456789"},
                                           std::pair<int, const char*>{0, "00000000"}),
                         [](const auto& info) { return std::string("Counter") + info.param.second; });

TEST_F(ProcessTest, TwoAcceptingRuleSetsKeepOneMap) {
    Autosave("a.SAV", std::time(nullptr) - 60);
    TRuleStream* a = rules.Add("a.dat", {{"Or", "hut", ">", 0}});
    TRuleStream* r = rules.Add("r.dat", {{"And", "hut", ">", 1}});
    TRuleStream* b = rules.Add("b.dat", {{"And", "river", "=", 3}, {"Or", "lake", "=", 1}});
    Analysis().ProcessGeneratedMap();

    EXPECT_EQ(Listing(dir / "out"), (std::vector<std::string>{"00000042.jpg", "00000042.sav", "00000042.set"}));
    EXPECT_EQ(host.Events("keys " + kConquests + "|^s").size(), 1u);
    EXPECT_EQ(host.Events("screenshot").size(), 1u);
    EXPECT_EQ(search.Accepted, 1);
    EXPECT_EQ(search.Rejected, 0);
    EXPECT_EQ(std::make_pair(a->Accepted, a->Rejected), std::make_pair(1, 0));
    EXPECT_EQ(std::make_pair(r->Accepted, r->Rejected), std::make_pair(0, 1));
    EXPECT_EQ(std::make_pair(b->Accepted, b->Rejected), std::make_pair(1, 0));
    const std::string set = ReadFile(Out("00000042.set"));
    ASSERT_EQ(set.size(), 1248u);
    EXPECT_EQ(set.substr(224), "a.dat\tb.dat" + std::string(1024 - 11, '\0'));
    // The rule table holds the last rule set.
    EXPECT_EQ(ruleTable.RecordCount(), 2);
}

TEST_F(ProcessTest, TheSameAutosaveTwiceIsAFailure) {
    const std::string autosave = Autosave("a.SAV", std::time(nullptr) - 600);
    TRuleStream* node = rules.Add("none.dat", {{"And", "hut", ">", 5}});
    Analysis().ProcessGeneratedMap();
    EXPECT_EQ(host.events, (std::vector<std::string>{kSummary, "status 0|Rejecting Map..."}));
    EXPECT_EQ(search.Rejected, 1);
    const TMapStatistics first = statistics;

    host.events.clear();
    save.calls.clear();
    Analysis().ProcessGeneratedMap();
    EXPECT_EQ(host.events, kFailure);
    EXPECT_TRUE(save.calls.empty());
    EXPECT_EQ(search.Failures, 1);
    EXPECT_TRUE(search.StopFlag);
    EXPECT_TRUE(search.RetryFlag);
    EXPECT_EQ(search.Rejected, 1);
    EXPECT_EQ(search.Accepted, 0);
    EXPECT_EQ(node->Rejected, 1);
    EXPECT_EQ(std::memcmp(&first, &statistics, sizeof statistics), 0) << "the record keeps the previous map";
    EXPECT_TRUE(Listing(dir / "out").empty());

    // A newer save is analysed again; the limits follow it.
    SetAge(autosave, std::time(nullptr) - 300);
    save.limit = 120;
    Analysis().ProcessGeneratedMap();
    EXPECT_EQ(search.Failures, 0);
    EXPECT_EQ(search.Rejected, 2);
    EXPECT_EQ(search.HighestLimit, 150);
    EXPECT_EQ(search.LowestLimit, 120);
}

TEST_F(ProcessTest, WithoutAnAutosaveTheGameSavesUnderTheTemporaryName) {
    // A folder is the newest entry: it is no save. The game's folder is named in another case,
    // and a stale temporary save is deleted before the game is asked.
    Autosave("old.SAV", std::time(nullptr) - 3600);
    std::filesystem::create_directories(dir / "auto/newer folder");
    std::filesystem::rename(dir / "game/Saves", dir / "game/saves");
    const std::string temporary = dir / "game/saves/TerravaneTmp.sav";
    WriteFile(temporary, "stale");
    SetAge(temporary, std::time(nullptr) - 7200);
    bool staleGone = false;
    std::int32_t gameSaveAge = 0;
    host.onKeys = [&](const std::string& keys) {
        if (keys == "^s") staleGone = !platform::fs::FileExists(temporary);
        if (keys != "~") return;
        WriteFile(temporary, "the game's save");
        gameSaveAge = platform::fs::FileAge(temporary);
    };
    rules.Add("none.dat", {{"And", "hut", ">", 5}});
    Analysis().ProcessGeneratedMap();

    EXPECT_TRUE(staleGone);
    EXPECT_EQ(host.events, Concat({kMakeTemporarySave, {kSummary, "status 0|Rejecting Map...", "pass"}}));
    EXPECT_EQ(save.calls.front(), "open " + temporary);
    EXPECT_EQ(search.LastSaveAge, gameSaveAge);
    EXPECT_FALSE(platform::fs::FileExists(temporary)) << "a rejected temporary save is deleted";
    EXPECT_TRUE(platform::fs::FileExists(dir / "auto/old.SAV"));
    EXPECT_EQ(search.Rejected, 1);
}

TEST_F(ProcessTest, AnAcceptedTemporarySaveIsMovedToTheOutputFolder) {
    rules.Add("all.dat", {});
    Analysis().ProcessGeneratedMap();
    EXPECT_EQ(host.events, Concat({kMakeTemporarySave,
                                   {kSummary, "status 0|Saving Acceptable Map...", "pass", "hide", "pass",
                                    "sleep 300", "pass", "screenshot|70", "show",
                                    "pass"}}));
    EXPECT_EQ(ReadFile(Out("00000042.sav")), "the game's save");
    EXPECT_FALSE(platform::fs::FileExists(dir / "game/Saves/TerravaneTmp.sav"));
    EXPECT_EQ(search.Accepted, 1);
}

TEST_F(ProcessTest, NoSaveAtAllIsAFailure) {
    gameSaves = false;
    rules.Add("all.dat", {});
    search.Failures = 2;
    Analysis().ProcessGeneratedMap();
    EXPECT_EQ(host.events, Concat({kMakeTemporarySave, kFailure}));
    EXPECT_TRUE(save.calls.empty());
    EXPECT_EQ(search.Failures, 3);
    EXPECT_TRUE(search.StopFlag && search.RetryFlag);
    EXPECT_EQ(search.Accepted + search.Rejected, 0);
}

// The save dialog's waits are the settings as they stand; only below nothing they wait nothing, and
// beyond Setup's maximum that maximum, so the window is never deaf to Stop for days.
TEST_F(ProcessTest, TheSaveDialogsWaitsAreTheSettingsWithinNothingAndSetupsMaximum) {
    struct Case {
        std::int32_t dialogs, save;
        std::vector<std::string> sleeps;
    } cases[] = {
        {200, 600, {"sleep 200", "sleep 200", "sleep 600"}},
        {-1, -2147483647 - 1, {"sleep 0", "sleep 0", "sleep 0"}},
        {2147483647, 2147483647, {"sleep 20000", "sleep 20000", "sleep 120000"}},
        {20001, 120001, {"sleep 20000", "sleep 20000", "sleep 120000"}},
    };
    gameSaves = false;
    rules.Add("all.dat", {});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dialogs) + " " + std::to_string(c.save));
        host.events.clear();
        config.Delay4CivDialogs = c.dialogs;
        config.Delay4SaveGame = c.save;
        Analysis().ProcessGeneratedMap();
        EXPECT_EQ(host.Events("sleep "), c.sleeps);
    }
}

// The game's window cannot be activated for one key string of its save dialog, or another window
// takes the keyboard from it while the string is typed: the rest is not typed (it would go to
// another window), nothing is kept, and the analysis fails, so the search pauses and tries a new
// game; the failure counts with those before it, also after a new save was read. A temporary save
// left from before is not taken for the game's. The status says which, and after which key
// string of the dialog nothing was typed.
TEST_F(ProcessTest, SaveKeysTheGamesWindowCannotTakeFailTheAnalysis) {
    const std::string temporary = dir / "game/Saves/TerravaneTmp.sav";
    TRuleStream* node = rules.Add("all.dat", {});
    // Room in the game's folder to set the autosave aside: for its copy; only to rename it; none.
    enum class Room { copy, rename, none };
    struct Case {
        bool autosave; // the game saves again for the kept map; else it makes the temporary save
        const char* lost;
        std::vector<std::string> typed;
        Room room = Room::copy;
        bool taken = false; // another window took the keyboard; else the game's window was missing
    } cases[] = {
        {false, "^s", {}},
        {false, "TerravaneTmp.sav", {"^s"}},
        {false, "~", {"^s", "TerravaneTmp.sav"}},
        {true, "^s", {}},
        {true, "TerravaneTmp.sav", {"^s"}},
        {true, "~", {"^s", "TerravaneTmp.sav"}},
        {true, "~", {"^s", "TerravaneTmp.sav"}, Room::rename},
        {true, "~", {"^s", "TerravaneTmp.sav"}, Room::none},
        {false, "TerravaneTmp.sav", {"^s"}, Room::copy, true},
        {true, "TerravaneTmp.sav", {"^s"}, Room::copy, true},
    };
    for (const Case& c : cases) {
        const bool noRoom = c.room == Room::none;
        SCOPED_TRACE(std::string(c.autosave ? "saved again" : "temporary save") + ", lost at " + c.lost +
                     (c.room == Room::rename ? ", no room to copy the autosave"
                      : noRoom               ? ", no room to set the autosave aside"
                                             : "") +
                     (c.taken ? ", keyboard taken" : ""));
        std::filesystem::remove_all(dir / "auto");
        std::filesystem::create_directories(dir / "auto");
        if (c.autosave) Autosave("a.SAV", std::time(nullptr) - 60);
        std::filesystem::remove_all(dir / "game/Saves");
        std::filesystem::create_directories(dir / "game/Saves");
        WriteFile(temporary, "stale");
        host.events.clear();
        host.activates = host.keepsKeyboard = nullptr;
        (c.taken ? host.keepsKeyboard : host.activates) = [&](const std::string& keys) { return keys != c.lost; };
        host.beforeStep = [&](const std::string& step) {
            if ((noRoom || (c.room == Room::rename && step.rfind("copy ", 0) == 0)) &&
                step.find(" " + std::string(kSetAsidePrefix)) != std::string::npos)
                throw platform::fs::EInOutError(101, "Disk full");
        };
        search = TSearchState{};
        search.Failures = 2;
        Analysis().ProcessGeneratedMap();

        std::vector<std::string> typed;
        for (const auto& e : host.Events("keys ")) typed.push_back(e.substr(e.find('|') + 1));
        EXPECT_EQ(typed, c.typed);
        const std::string lost = c.taken ? "keyboard taken " : "no window ";
        EXPECT_EQ(host.Events(lost), std::vector<std::string>{lost + kConquests + "|" + c.lost});
        EXPECT_TRUE(Listing(dir / "out").empty());
        EXPECT_EQ(search.Accepted, 0);
        EXPECT_EQ(node->Accepted, 0);
        EXPECT_EQ(search.Failures, 3);
        EXPECT_TRUE(search.StopFlag && search.RetryFlag);
        // The stale save was deleted before the game was asked to save, so it is never kept as the
        // game's. An accepted map's autosave, which the game writes over with its next world, stays
        // set aside, and the status says where, or that the map was lost; so does the search's end.
        const std::string status =
            "status 0|" + (c.taken ? std::string(kGameWindowLostKeyboard)
                                   : kGameWindowNotFound + (c.typed.empty() ? "" : " after \"" + c.typed.back() + "\""));
        const std::string aside = dir / ("game/Saves/" + kAside);
        if (c.autosave && !noRoom) {
            EXPECT_EQ(Listing(dir / "game/Saves"), std::vector<std::string>{kAside});
            EXPECT_EQ(ReadFile(aside), "autosave a.SAV");
            // Renamed when it could not be copied.
            EXPECT_EQ(Listing(dir / "auto"),
                      c.room == Room::rename ? std::vector<std::string>{} : std::vector<std::string>{"a.SAV"});
            EXPECT_EQ(host.events.back(), status + SetAsideNote(aside));
            EXPECT_EQ(search.SetAsideMaps, std::vector<std::string>{aside});
        } else {
            EXPECT_TRUE(Listing(dir / "game/Saves").empty());
            EXPECT_EQ(host.events.back(), status + (c.autosave ? kLostNote : ""));
            EXPECT_TRUE(search.SetAsideMaps.empty());
        }
        EXPECT_EQ(search.LostMaps, noRoom ? 1 : 0);
    }
}

// A whole search in which another window takes the keyboard from the game at every save for
// keeping: each pass reads a new autosave and accepts its map, fails at the keep and sets the map
// aside. The passes fail in a row, and the sixth ends the search, saying why and where the maps
// wait.
TEST_F(ProcessTest, ASearchWhosePassesAllFailAtTheSaveForKeepingEnds) {
    config.AutoSaveDir = dir / "game/Saves/Auto";
    std::filesystem::create_directories(config.AutoSaveDir);
    WriteFile(dir / "game/Civ3Conquests.exe", "MZ"); // the folder of the game that runs
    config.RulesDir = dir / "Rules";
    std::filesystem::create_directories(config.RulesDir);
    tvtest::WriteRuleSetFile(config.RulesDir + "/a.dat", {{"And", "river", ">", 0}});
    config.QuickStartGame = true;
    config.MaxAcceptGame = 250;
    config.NoRun2RestartC3C = 50;
    host.windows[kConquests] = 7;
    host.keepsKeyboard = [](const std::string& keys) { return keys != kTemporarySaveName; };
    MapAnalysis analysis = Analysis();
    int analyses = 0;
    MapSearch::Actions actions;
    actions.processGeneratedMap = [&] {
        if (++analyses > 10) {
            ADD_FAILURE() << "the search went on past 10 failed passes";
            search.StopFlag = true;
            search.RetryFlag = false;
            return;
        }
        // The game autosaved the pass's new world over the last one.
        const std::string autosave = config.AutoSaveDir + "/Conquests Autosave 4000 BC.SAV";
        WriteFile(autosave, "autosave " + std::to_string(analyses));
        SetAge(autosave, std::time(nullptr) - 600 + 10 * analyses);
        analysis.ProcessGeneratedMap();
    };
    std::vector<std::string> viewer;
    actions.launchReportModule = [&](const std::string& folder) { viewer.push_back(folder); };
    MapSearch(config, search, ruleTable, host, view, Ini(), actions).BtnStartClick();
    FreeRuleStreams(config.RuleStreams);

    EXPECT_EQ(analyses, 6);
    EXPECT_EQ(search.Failures, 6);
    EXPECT_EQ(search.Accepted, 0);
    EXPECT_TRUE(Listing(dir / "out").empty());
    ASSERT_EQ(search.SetAsideMaps.size(), 6u);
    for (int pass = 1; pass <= 6; ++pass)
        EXPECT_EQ(ReadFile(search.SetAsideMaps[std::size_t(pass - 1)]), "autosave " + std::to_string(pass));
    EXPECT_EQ(viewer, std::vector<std::string>{config.OutputDir});
    const std::vector<std::string> status = host.Events("status 0|Search ended: ");
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].rfind("status 0|Search ended: 6 failures in a row, the last: another window took the "
                              "keyboard from the game's. 6 accepted maps that were not kept are set aside in " +
                                  dir / "game/Saves/",
                              0),
              0u)
        << status[0];
}

TEST_F(ProcessTest, WithoutTheLibraryTheRecordIsOnlyCleared) {
    const std::string autosave = Autosave("a.SAV", std::time(nullptr) - 60);
    library.Unbind();
    TRuleStream* node = rules.Add("all.dat", {});
    std::memset(&statistics, 0x11, offsetof(TMapStatistics, Counter));
    search.Failures = 2;
    Analysis().ProcessGeneratedMap();
    EXPECT_EQ(search.Failures, 0) << "a new save was read";
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(Differences(statistics, With({{&S::VisibleTiles, 0x11111111}})), "");
    EXPECT_EQ(search.LastSaveAge, platform::fs::FileAge(autosave));
    EXPECT_EQ(search.Accepted + search.Rejected + node->Accepted + node->Rejected, 0);
    EXPECT_TRUE(Listing(dir / "out").empty());
}

class FailedOpenTest : public ProcessTest, public ::testing::WithParamInterface<int> {};

TEST_P(FailedOpenTest, TheClearedRecordIsEvaluated) {
    save.handle = GetParam();
    Autosave("a.SAV", std::time(nullptr) - 60);
    rules.Add("zeros.dat", {{"And", "domination limit", "=", 0}, {"And", "hut", "<", 1}});
    std::memset(&statistics, 0x22, offsetof(TMapStatistics, Counter));
    statistics.VisibleTiles = 661;
    search.HighestLimit = 7;
    Analysis().ProcessGeneratedMap();
    EXPECT_EQ(save.calls.size(), 1u) << "nothing is asked of a save that did not open";
    EXPECT_EQ(search.Accepted, 1);
    EXPECT_EQ(search.HighestLimit, 7);
    const std::string set = ReadFile(Out("00000042.set"));
    ASSERT_EQ(set.size(), 1248u);
    TMapStatistics written;
    std::memcpy(&written, set.data(), sizeof written);
    EXPECT_EQ(Differences(written, With({{&S::VisibleTiles, 661}, {&S::Counter, 42}})), "");
    EXPECT_EQ(host.Events("status 1"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Handles, FailedOpenTest, ::testing::Values(0, -1),
                         [](const auto& info) { return info.param == 0 ? "Zero" : "Negative"; });

// After a lost key the game may already play the next world when it is asked to save the one an
// autosave showed: a map is kept only from a save of the world analysed, as the library reads it
// (the map's domination limit, player 1's counts and explored tiles); otherwise nothing is kept,
// the game's save is not set aside, and the analysis fails as one without a new save does. The
// autosave's copy, the accepted world's one whole save once the game autosaves the other world,
// stays set aside, and the status says where. Without room for the copy the autosave itself is
// set aside while it holds the world analysed; when the game has autosaved the other world over
// it, the status says that the map was lost.
// With no world read from the autosave there is nothing to compare: its cleared record keeps the
// map, also when the same analysis read a world from the save before.
TEST_F(ProcessTest, AMapIsKeptOnlyFromASaveOfTheWorldAnalysed) {
    const std::string temporary = dir / "game/Saves/TerravaneTmp.sav";
    struct Case {
        const char* name;
        std::function<void(FakeSave&)> gameSaved; // how the game's save differs from the autosave
        bool kept;
        bool autosaveRead = true;
        bool afterAWorldRead = false; // a map read and kept first by the same analysis
        bool noRoom = false;          // the game's folder takes no copy of the autosave
        bool autosavedOver = false;   // the game's autosave holds the world it saved
    } cases[] = {
        {"the same world", [](FakeSave&) {}, true},
        {"a tile elsewhere", [](FakeSave& f) { f.tiles[2].x += 2; }, false},
        {"another resource", [](FakeSave& f) { std::memcpy(f.tiles[3].resource, "Furs", 5); }, false},
        {"a tile more", [](FakeSave& f) { f.tiles.push_back(MakeTile({"Plains"})), ++f.visible; }, false},
        {"another domination limit", [](FakeSave& f) { ++f.limit; }, false},
        {"another river count", [](FakeSave& f) { ++f.river; }, false},
        {"another world, no room to copy the autosave", [](FakeSave& f) { ++f.river; }, false, true, false, true},
        {"another world autosaved over the one analysed, no room to copy it", [](FakeSave& f) { ++f.river; }, false,
         true, false, true, true},
        // Bytes behind a name are no part of it, and yields are what the terrain makes them.
        {"the same world read with other bytes",
         [](FakeSave& f) {
             for (TTileInfo& t : f.tiles) t.terrain.name[31] = 'x', t.terrain.food += 1;
         },
         true},
        {"no world read from the autosave", [](FakeSave& f) { f.handle = -1; }, true, false},
        {"no world read from the autosave after one was", [](FakeSave& f) { f.handle = -1; }, true, false, true},
    };
    const FakeSave autosave = save;
    TRuleStream* node = rules.Add("zeros too.dat", {});
    auto clearFolders = [this] {
        for (const char* folder : {"out", "game/Saves", "auto"}) {
            std::filesystem::remove_all(dir / folder);
            std::filesystem::create_directories(dir / folder);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapAnalysis analysis = Analysis();
        save = autosave;
        if (c.afterAWorldRead) {
            clearFolders();
            Autosave("first.SAV", std::time(nullptr) - 120);
            search = TSearchState{};
            analysis.ProcessGeneratedMap();
            ASSERT_EQ(search.Accepted, 1);
        }
        clearFolders();
        Autosave("a.SAV", std::time(nullptr) - 60);
        host.events.clear();
        search = TSearchState{};
        node->Accepted = 0;
        if (!c.autosaveRead) save.handle = -1;
        // The autosave read again after the game's save holds the world analysed, unless the game
        // autosaved over it.
        bool gameSaveRead = false;
        save.onOpen = [&](const std::string& path) {
            if (path == temporary) c.gameSaved(save), gameSaveRead = true;
            else if (gameSaveRead && !c.autosavedOver) SameWorld(save, autosave);
        };
        host.beforeStep = [&](const std::string& step) {
            if (c.noRoom && step == "copy " + kAside) throw platform::fs::EInOutError(101, "Disk full");
        };
        analysis.ProcessGeneratedMap();

        EXPECT_EQ(host.Events("keys " + kConquests + "|^s").size(), 1u) << "the game was asked to save";
        if (c.kept) {
            EXPECT_EQ(Listing(dir / "out"), (std::vector<std::string>{"00000042.jpg", "00000042.sav", "00000042.set"}));
            EXPECT_EQ(search.Accepted, 1);
            EXPECT_EQ(search.Failures, 0);
            EXPECT_FALSE(search.RetryFlag);
            continue;
        }
        EXPECT_TRUE(Listing(dir / "out").empty());
        const std::string aside = dir / ("game/Saves/" + kAside);
        EXPECT_EQ(Listing(dir / "auto"), c.noRoom && !c.autosavedOver ? std::vector<std::string>{}
                                                                       : std::vector<std::string>{"a.SAV"});
        if (c.autosavedOver) {
            EXPECT_EQ(Listing(dir / "game/Saves"), std::vector<std::string>{"TerravaneTmp.sav"});
            EXPECT_EQ(host.events.back(), "status 0|" + std::string(kAnotherWorldSaved) + kLostNote);
            EXPECT_TRUE(search.SetAsideMaps.empty());
            EXPECT_EQ(search.LostMaps, 1);
        } else {
            EXPECT_EQ(Listing(dir / "game/Saves"), (std::vector<std::string>{kAside, "TerravaneTmp.sav"}));
            EXPECT_EQ(ReadFile(aside), "autosave a.SAV");
            EXPECT_EQ(host.events.back(), "status 0|" + std::string(kAnotherWorldSaved) + SetAsideNote(aside));
            EXPECT_EQ(search.SetAsideMaps, std::vector<std::string>{aside});
            EXPECT_EQ(search.LostMaps, 0);
        }
        EXPECT_TRUE(host.Events("screenshot").empty());
        EXPECT_EQ(search.Accepted, 0);
        EXPECT_EQ(node->Accepted, 0);
        EXPECT_EQ(search.Failures, 1);
        EXPECT_TRUE(search.StopFlag && search.RetryFlag);
        EXPECT_EQ(search.FailureCause, "another world saved");
    }
}

// Analyses with the real library, of maps that one rule set accepts whatever they hold, kept as
// 00000007 on: the game, asked to save, writes the save `saved` under the temporary name.
struct RealSaveRun {
    class NoScreen : public tvtest::TestHost {
    public:
        std::vector<std::uint8_t> ScreenShotJpeg(int) override { return {}; }
    };

    explicit RealSaveRun(std::string saved_) : saved(std::move(saved_)) {
        tvtest::UseFolders(config, dir.Path());
        config.Counter = 7;
        host.onKeys = [this](const std::string& keys) {
            if (keys == "~")
                std::filesystem::copy_file(saved, dir / "game/Saves/TerravaneTmp.sav",
                                           std::filesystem::copy_options::overwrite_existing);
        };
        DefineRuleFields(table);
        rules.Add("everything.dat", {});
        config.RuleStreams = rules.head;
    }
    // A save of the game's as its newest autosave, read in place.
    void Autosave(const std::string& save, const std::string& name) {
        std::filesystem::create_symlink(save, dir / ("auto/" + name));
    }
    void Analyse() { MapAnalysis(config, search, statistics, lib, table, host, view).ProcessGeneratedMap(); }

    std::string saved;
    TempDir dir;
    TConfigInfo config;
    SaveLibrary lib;
    NoScreen host;
    tvtest::RecordingView view{host.events};
    TSearchState search{};
    TMapStatistics statistics{};
    TMemDataSet table;
    tvtest::RuleSets rules;
};

// The same with the real library on the real saves: the game, asked to save the world of its
// 4000 BC autosave, saved the one of 1495 AD.
TEST(RealSaves, AnotherWorldSavedForKeepingKeepsNothing) {
    const std::string early = std::string(TERRAVANE_TESTDATA) + "/saves/conquests-4000bc.SAV";
    const std::string late = std::string(TERRAVANE_TESTDATA) + "/saves/conquests-1495ad.SAV";
    if (!platform::fs::FileExists(early) || !platform::fs::FileExists(late))
        GTEST_SKIP() << "the real saves are not beside the project";
    RealSaveRun run(late);
    ASSERT_TRUE(tvtest::BindSaveLibrary(run.lib));
    run.Autosave(early, "Conquests Autosave 4000 BC.SAV");
    run.Analyse();
    EXPECT_TRUE(Listing(run.dir / "out").empty());
    // The world analysed stays set aside whole.
    const std::string aside = run.dir / ("game/Saves/" + kAside);
    EXPECT_EQ(run.host.events.back(), "status 0|" + std::string(kAnotherWorldSaved) + SetAsideNote(aside));
    EXPECT_TRUE(ReadFile(aside) == ReadFile(early));
    EXPECT_EQ(run.search.Failures, 1);

    // The game saves the world of its next autosave, the one analysed: the map is kept.
    std::filesystem::remove(run.dir / "auto/Conquests Autosave 4000 BC.SAV");
    const std::string next = run.dir / "auto/Conquests Autosave 1495 AD.SAV";
    std::filesystem::copy_file(late, next);
    SetAge(next, std::time(nullptr) + 60); // newer than the last one analysed
    run.Analyse();
    EXPECT_EQ(Listing(run.dir / "out"), (std::vector<std::string>{"00000007.jpg", "00000007.sav", "00000007.set"}));
    EXPECT_EQ(run.search.Failures, 0);
}

// The same with the real library: the game's drive filled while it saved the world of its autosave,
// and its save is cut short. The library cannot read it; the autosave is set aside whole.
TEST(RealSaves, ASaveCutShortSetsTheAutosaveAside) {
    const std::string early = std::string(TERRAVANE_TESTDATA) + "/saves/conquests-4000bc.SAV";
    if (!platform::fs::FileExists(early)) GTEST_SKIP() << "the real saves are not beside the project";
    TempDir cut;
    WriteFile(cut / "cut.SAV", ReadFile(early).substr(0, 100000));
    RealSaveRun run(cut / "cut.SAV");
    ASSERT_TRUE(tvtest::BindSaveLibrary(run.lib));
    run.Autosave(early, "Conquests Autosave 4000 BC.SAV");
    try {
        run.Analyse();
        ADD_FAILURE() << "kept from a save cut short";
    } catch (const EKeepMapError& e) {
        EXPECT_NE(std::string(e.what()).find("could not be read"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(Listing(run.dir / "out").empty());
    const std::vector<std::string> saves = Listing(run.dir / "game/Saves");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_TRUE(ReadFile(run.dir / ("game/Saves/" + saves[0])) == ReadFile(early));
}

TEST_F(ProcessTest, AScreenThatCannotBeReadLeavesTheWindowShown) {
    Autosave("a.SAV", std::time(nullptr) - 60);
    rules.Add("all.dat", {});
    host.screenFails = true;
    EXPECT_THROW(Analysis().ProcessGeneratedMap(), std::runtime_error);
    const auto at = std::find(host.events.begin(), host.events.end(), "hide");
    ASSERT_NE(at, host.events.end());
    EXPECT_EQ(std::vector<std::string>(at, host.events.end()),
              (std::vector<std::string>{"hide", "pass", "sleep 300", "pass",
                                        "screenshot|70", "show"}));
    EXPECT_TRUE(Listing(dir / "out").empty());
    EXPECT_EQ(ReadFile(dir / ("game/Saves/" + kAside2)), "the game's save");
}

// Kept maps are never overwritten: the files go under the first iteration number whose three
// names are all free, and the number moved on to is saved at once.
TEST_F(ProcessTest, AKeptMapNeverReplacesAnother) {
    WriteFile(Out("00000042.jpg"), "an earlier picture");
    WriteFile(Out("00000043.set"), "earlier statistics");
    std::filesystem::create_directory(Out("00000044.sav"));
    Autosave("a.SAV", std::time(nullptr) - 60);
    rules.Add("all.dat", {});
    Analysis().ProcessGeneratedMap();
    EXPECT_EQ(config.Counter, 45);
    EXPECT_EQ(platform::IniFile(Ini()).ReadInteger("Config", "Counter", 0), 45);
    EXPECT_EQ(statistics.Counter, 45);
    EXPECT_EQ(Listing(dir / "out"), (std::vector<std::string>{"00000042.jpg", "00000043.set", "00000044.sav",
                                                              "00000045.jpg", "00000045.sav", "00000045.set"}));
    EXPECT_EQ(ReadFile(Out("00000042.jpg")), "an earlier picture");
    EXPECT_EQ(ReadFile(Out("00000043.set")), "earlier statistics");

    // At the last number there is, with its names taken, the map cannot be kept; its autosave, which
    // the game writes over, stays set aside.
    config.Counter = std::numeric_limits<std::int32_t>::max();
    WriteFile(Out("2147483647.set"), "the last map");
    Autosave("b.SAV", std::time(nullptr) - 30);
    host.events.clear();
    try {
        Analysis().ProcessGeneratedMap();
        ADD_FAILURE() << "kept over the last map";
    } catch (const EKeepMapError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("every iteration number from 2147483647 to 2147483647 is taken"), std::string::npos) << text;
        EXPECT_NE(text.find("The autosave the map was analysed from is set aside as " + dir / ("game/Saves/" + kAside)),
                  std::string::npos)
            << text;
    }
    EXPECT_EQ(config.Counter, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(ReadFile(Out("2147483647.set")), "the last map");
    EXPECT_EQ(ReadFile(dir / ("game/Saves/" + kAside)), "autosave b.SAV");
    EXPECT_TRUE(host.Events("keys").empty()) << "the game was not asked to save again";

    // Without an autosave the game has saved already: its save is set aside and the error says
    // that no number is left, not that another program took a name meanwhile.
    const std::vector<std::string> before = Listing(dir / "out");
    std::filesystem::remove_all(dir / "auto");
    std::filesystem::create_directory(dir / "auto");
    try {
        Analysis().ProcessGeneratedMap();
        ADD_FAILURE() << "kept over the last map";
    } catch (const EKeepMapError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("every iteration number from 2147483647 to 2147483647 is taken"), std::string::npos) << text;
        EXPECT_NE(text.find("The map's save is in " + dir / ("game/Saves/" + kAside2)), std::string::npos) << text;
        EXPECT_EQ(text.find("Another program"), std::string::npos) << text;
    }
    EXPECT_EQ(Listing(dir / "out"), before) << "nothing of the map in the output folder";
    EXPECT_EQ(ReadFile(dir / ("game/Saves/" + kAside2)), "the game's save");
}

// Each step of keeping a map, failing in turn: the map is whole in the output folder, or nothing
// of it is there (no part, no temporary file) and its save waits in the game's folder under a
// name no search writes. The error says what failed, where the save is and what to do.
TEST_F(ProcessTest, AMapIsKeptWholeOrItsSaveIsSetAside) {
    const std::string saveBytes(200 * 1024, 's');
    const std::string temporary = dir / "game/Saves/TerravaneTmp.sav";
    const std::string aside = dir / ("game/Saves/" + kAside);
    auto raise = [](int code) { return [code] { throw platform::fs::EInOutError(code, "Injected " + std::to_string(code)); }; };
    auto linkAt = [this](const char* name) {
        return [this, name] { std::filesystem::create_symlink(dir / "elsewhere", config.OutputDir + "/" + name); };
    };
    // What the game writes under the temporary name when it saves: nothing (its drive is full), its
    // whole save, or a save cut short (its drive filled meanwhile, or it was still writing).
    enum class GameSave { none, whole, cut };
    using enum GameSave;
    struct Case {
        const char* what;
        int kib;            // the output folder on a file system of its own of this size; 0: none
        bool readOnly;
        bool autosave;      // kept from an autosave: the game is asked to save again
        GameSave gameSaves;
        std::size_t pictureKib;
        std::string step;   // the step before which `act` runs
        std::function<void()> act;
        std::vector<std::string> saying; // empty: kept
    } cases[] = {
        {"one file system", 0, false, true, whole, 1, "", nullptr, {}},
        {"another file system with room: a whole copy", 1024, false, false, whole, 100, "", nullptr, {}},
        {"no save after saving", 0, false, true, none, 1, "", nullptr,
         {"was not there after saving", "did not follow the keys", "another window", "another menu entry",
          "\"save game\" delay in Setup", "too short", "the game's drive is full", "give the game's drive room",
          "The autosave the map was analysed from is set aside as " + aside + ", where no search writes"}},
        {"a save cut short", 0, false, true, cut, 1, "", nullptr,
         {"the game's save " + temporary + " could not be read", "the game's drive is full", "still writing",
          "\"save game\" delay in Setup", "make that delay longer",
          "The autosave the map was analysed from is set aside as " + aside + ", where no search writes"}},
        {"no save after saving, no room to copy the autosave first", 0, false, true, none, 1, "copy " + kAside,
         raise(101), {"was not there after saving", "The autosave the map was analysed from is set aside as " + aside}},
        {"the save cannot be set aside", 0, false, false, whole, 1, "move " + kAside, raise(5),
         {"Injected 5", "It is still in " + temporary, "writes over"}},
        // The autosave's copy stays until the game's save has a name of its own.
        {"the save of an autosave's map cannot be set aside", 0, false, true, whole, 1, "move " + kAside2, raise(5),
         {"Injected 5", "It is still in " + temporary, "writes over",
          "The autosave the map was analysed from is set aside as " + aside + ", where no search writes"}},
        {"the screen cannot be read", 0, false, true, whole, 1, "", nullptr, {"Cannot read the screen"}},
        {"a full disk: no room for the picture", 64, false, false, whole, 100, "", nullptr,
         {"Disk full", "00000042.jpg", "room"}},
        {"the record cannot be written", 0, false, false, whole, 1, "stage 00000042.set", raise(101),
         {"Injected 101", "room"}},
        {"a full disk once the picture and the record are written: no room for the save", 200, false, false, whole, 4,
         "", nullptr, {"Disk full", "00000042.sav", "room"}},
        {"a read-only folder", 64, true, true, whole, 1, "", nullptr, {"File access denied", "writable"}},
        {"a link put in the picture's way", 0, false, false, whole, 1, "move 00000042.jpg", linkAt("00000042.jpg"),
         {"File exists", "00000042.jpg", "Another program made a file of that name"}},
        {"a link put in the record's way", 0, false, true, whole, 1, "move 00000042.set", linkAt("00000042.set"),
         {"File exists", "00000042.set", "Another program"}},
        {"the record cannot be put in place", 0, false, false, whole, 1, "move 00000042.set", raise(5),
         {"Injected 5", "writable"}},
    };
    std::string skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<platform::test::SmallTmpfs> disk;
        if (c.kib > 0) {
            disk.emplace(c.kib, c.readOnly);
            if (!disk->Mounted()) {
                skipped += std::string(skipped.empty() ? "" : "; ") + c.what;
                continue;
            }
            config.OutputDir = config.OutputFolder = disk->Path();
        }
        for (const char* folder : {"auto", "game/Saves", "out"}) {
            std::filesystem::remove_all(dir / folder);
            std::filesystem::create_directory(dir / folder);
        }
        config.Counter = 42;
        if (c.autosave) Autosave("a.SAV", std::time(nullptr) - 60);
        host.onKeys = [&](const std::string& keys) {
            if (keys == "~" && c.gameSaves != none)
                WriteFile(temporary, c.gameSaves == cut ? saveBytes.substr(0, 1000) : saveBytes);
        };
        save.onOpen = [&](const std::string& path) { save.handle = c.gameSaves == cut && path == temporary ? -1 : 5; };
        host.picture = std::string(c.pictureKib * 1024, 'j');
        host.screenFails = std::string(c.what) == "the screen cannot be read";
        host.steps.clear();
        host.beforeStep = [&](const std::string& step) {
            if (step == c.step) c.act();
        };
        search = TSearchState{};
        FreeRuleStreams(rules.head);
        TRuleStream* node = rules.Add("all.dat", {});
        host.events.clear();
        std::string error;
        try {
            Analysis().ProcessGeneratedMap();
        } catch (const EKeepMapError& e) {
            error = e.what();
        }
        std::vector<std::string> outFiles = Listing(config.OutputDir);
        EXPECT_EQ(host.Events("hide").size(), host.Events("show").size()) << "the main window is shown again";
        EXPECT_FALSE(platform::fs::FileExists(dir / "elsewhere")) << "nothing written through a link";
        if (c.saying.empty()) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(outFiles, (std::vector<std::string>{"00000042.jpg", "00000042.sav", "00000042.set"}));
            EXPECT_TRUE(ReadFile(config.OutputDir + "/00000042.sav") == saveBytes);
            EXPECT_TRUE(ReadFile(config.OutputDir + "/00000042.jpg") == host.picture);
            EXPECT_EQ(ReadFile(config.OutputDir + "/00000042.set").size(), 1248u);
            EXPECT_TRUE(Listing(dir / "game/Saves").empty());
            EXPECT_EQ(search.Accepted, 1);
            EXPECT_EQ(node->Accepted, 1);
        } else {
            for (const std::string& part : c.saying) EXPECT_NE(error.find(part), std::string::npos) << error;
            EXPECT_NE(error.find("could not be kept in " + config.OutputDir), std::string::npos) << error;
            // Nothing of the map in the output folder; a link the test put there stays as it was.
            if (std::string(c.what).rfind("a link put", 0) == 0) {
                ASSERT_EQ(outFiles, std::vector<std::string>{std::string(c.step).substr(5)});
                EXPECT_TRUE(std::filesystem::is_symlink(config.OutputDir + "/" + outFiles[0]));
            } else {
                EXPECT_EQ(outFiles, std::vector<std::string>{});
            }
            if (c.gameSaves != whole && c.autosave) {
                // The autosave the map was analysed from is its only whole save: set aside (copied,
                // or moved where there was no room for a copy), and nothing else is left.
                EXPECT_EQ(Listing(dir / "game/Saves"), std::vector<std::string>{kAside});
                EXPECT_EQ(ReadFile(aside), "autosave a.SAV");
                EXPECT_EQ(Listing(dir / "auto"),
                          c.step == "copy " + kAside ? std::vector<std::string>{} : std::vector<std::string>{"a.SAV"});
            } else if (c.gameSaves == none) {
                EXPECT_TRUE(Listing(dir / "game/Saves").empty());
            } else if (c.step.rfind("move " + std::string(kSetAsidePrefix), 0) == 0) {
                EXPECT_TRUE(ReadFile(temporary) == saveBytes);
                if (c.autosave) {
                    EXPECT_EQ(Listing(dir / "game/Saves"), (std::vector<std::string>{kAside, "TerravaneTmp.sav"}));
                    EXPECT_EQ(ReadFile(aside), "autosave a.SAV");
                } else {
                    EXPECT_FALSE(platform::fs::EntryExists(aside));
                }
            } else {
                // The game's save, under the second name when the autosave's copy had the first.
                const std::string name = c.autosave ? kAside2 : kAside;
                EXPECT_EQ(Listing(dir / "game/Saves"), std::vector<std::string>{name});
                EXPECT_TRUE(ReadFile(dir / ("game/Saves/" + name)) == saveBytes);
                EXPECT_NE(error.find("The map's save is in " + dir / ("game/Saves/" + name) + ", where no search writes"),
                          std::string::npos)
                    << error;
            }
            EXPECT_EQ(search.Accepted, 0);
            EXPECT_EQ(node->Accepted, 0);
        }
        config.OutputDir = config.OutputFolder = dir / "out";
    }
    // Every other case has run.
    if (!skipped.empty())
        GTEST_SKIP() << "no right to mount a small file system here, so these cases did not run: " << skipped;
}

// An old save under the temporary name is not taken for the accepted autosave's map when the
// game does not save again.
TEST_F(ProcessTest, AnOldTemporarySaveIsNeverKeptForANewMap) {
    Autosave("a.SAV", std::time(nullptr) - 60);
    WriteFile(dir / "game/Saves/TerravaneTmp.sav", "an old save");
    gameSaves = false;
    rules.Add("all.dat", {});
    std::string error;
    try {
        Analysis().ProcessGeneratedMap();
    } catch (const EKeepMapError& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("was not there after saving"), std::string::npos) << error;
    EXPECT_TRUE(Listing(dir / "out").empty());
    EXPECT_EQ(search.Accepted, 0);
}

// The game's save for keeping, of the world analysed from a plain autosave, that lacks the last
// bytes of its last section (PEER), or that ends before it, is cut short: the library reads the
// world in it all the same (as the fake does here), but it is no whole save of the map. It is not
// kept and deleted; the autosave's world stays set aside, as for a save that cannot be read. A
// whole save, one with more after it, and saves that end as the autosave does (PEER as the game
// writes it, as the tests' saves have it, or none at all) are kept, as are compressed ones, whose
// end only the library's decoder sees.
TEST_F(ProcessTest, AGameSaveCutShortOfTheAutosavesEndIsNotKept) {
    const std::string body = "CIV3" + std::string(300, 'w');
    const std::string peer = "PEER" + std::string("\x18\0\0\0", 4) + std::string(24, '\0');
    const std::string builtPeer = "PEER" + std::string("\x18\0\0\0", 4) + std::string(16, '\0');
    const std::string prefixed = std::string(128, 'p') + body;
    const std::string compressed = std::string("\0\x06\x86\x24", 4) + std::string(300, 'c');
    struct Case {
        const char* what;
        std::string autosave, saved;
        bool kept;
    } cases[] = {
        {"whole", body + peer, body + peer, true},
        {"one byte short", body + peer, body + peer.substr(0, 31), false},
        {"eight bytes short", body + peer, body + peer.substr(0, 24), false},
        {"ending before its last section", body + peer, body, false},
        {"after a prefix, one byte short", prefixed + peer, prefixed + peer.substr(0, 31), false},
        {"with more after it", body + peer, body + peer + "more", true},
        {"as the tests' saves end", body + builtPeer, body + builtPeer, true},
        {"without a last section, as its autosave", body, body, true},
        {"compressed", compressed, compressed.substr(0, 200), true},
    };
    rules.Add("all.dat", {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* folder : {"out", "game/Saves", "auto"}) {
            std::filesystem::remove_all(dir / folder);
            std::filesystem::create_directory(dir / folder);
        }
        search = TSearchState{};
        config.Counter = 42;
        WriteFile(dir / "auto/a.SAV", c.autosave);
        SetAge(dir / "auto/a.SAV", std::time(nullptr) - 60);
        host.onKeys = [&](const std::string& keys) {
            if (keys == "~") WriteFile(dir / "game/Saves/TerravaneTmp.sav", c.saved);
        };
        std::string error;
        try {
            Analysis().ProcessGeneratedMap();
        } catch (const EKeepMapError& e) {
            error = e.what();
        }
        if (c.kept) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(ReadFile(Out("00000042.sav")), c.saved);
            EXPECT_EQ(search.Accepted, 1);
            EXPECT_TRUE(Listing(dir / "game/Saves").empty());
            continue;
        }
        EXPECT_NE(error.find("the game's save " + std::string(dir / "game/Saves/TerravaneTmp.sav") + " is cut short"),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find("is set aside as"), std::string::npos) << error;
        EXPECT_TRUE(Listing(dir / "out").empty());
        EXPECT_EQ(Listing(dir / "game/Saves"), std::vector<std::string>{kAside}) << "the cut save is gone";
        EXPECT_EQ(ReadFile(dir / ("game/Saves/" + kAside)), c.autosave);
        EXPECT_EQ(search.Accepted, 0);
    }
}

// A save set aside stays as it is: the next pass makes and deletes its own temporary save, the
// next search that cannot keep its map sets that one aside under another name, and a search that
// starts later leaves both. Their names carry the time they were set aside, never an iteration
// number, which a map kept later has.
TEST_F(ProcessTest, ASetAsideSaveIsLeftAloneByLaterPassesAndSearches) {
    const std::string saves = dir / "game/Saves/";
    int saved = 0;
    host.onKeys = [&](const std::string& keys) {
        if (keys == "~") WriteFile(saves + "TerravaneTmp.sav", "save " + std::to_string(++saved));
    };
    const std::time_t start = std::time(nullptr) - 600;
    host.onPass = [&] {
        // Each save of the game is newer than the one before it.
        if (platform::fs::FileExists(saves + "TerravaneTmp.sav")) SetAge(saves + "TerravaneTmp.sav", start + 10 * saved);
    };
    rules.Add("all.dat", {});
    auto keepFails = [&] {
        host.beforeStep = [](const std::string& step) {
            if (step == "stage 00000042.jpg") throw platform::fs::EInOutError(101, "Disk full");
        };
        EXPECT_THROW(Analysis().ProcessGeneratedMap(), EKeepMapError);
        host.beforeStep = nullptr;
    };
    keepFails();
    EXPECT_EQ(ReadFile(saves + kAside), "save 1");

    // The next pass: a rejected map.
    FreeRuleStreams(rules.head);
    rules.Add("none.dat", {{"And", "hut", ">", 5}});
    Analysis().ProcessGeneratedMap();
    EXPECT_EQ(search.Rejected, 1);

    // The next search, at the same number, fails again; then one keeps its map.
    FreeRuleStreams(rules.head);
    rules.Add("all.dat", {});
    keepFails();
    Analysis().ProcessGeneratedMap();
    EXPECT_EQ(ReadFile(Out("00000042.sav")), "save 4");
    const std::string second = "TerravaneMap 2023-03-15 12-00-00 (2).sav";
    FinishInterruptedKeeps(host, config.OutputFolder, config.GameDir);
    EXPECT_EQ(Listing(dir / "game/Saves"), (std::vector<std::string>{second, kAside}));
    EXPECT_EQ(ReadFile(saves + kAside), "save 1");
    EXPECT_EQ(ReadFile(saves + second), "save 3");
}

TEST(SetAsideName, IsTheLocalTimeOfSettingAside) {
    EXPECT_EQ(SetAsideName(45000.5, 1), "TerravaneMap 2023-03-15 12-00-00.sav");
    EXPECT_EQ(SetAsideName(45000.5, 3), "TerravaneMap 2023-03-15 12-00-00 (3).sav");
    EXPECT_EQ(SetAsideName(36526 + (23 * 3600 + 59 * 60 + 59.4) / 86400, 1), "TerravaneMap 2000-01-01 23-59-59.sav");
}

// Links in the output folder: an entry of any kind takes its name's number, a link that leads
// nowhere too, so no kept file is ever made through one and no later search fails on it.
TEST_F(ProcessTest, LinksInTheOutputFolderTakeTheirNumbers) {
    std::filesystem::create_directory(dir / "elsewhere");
    std::filesystem::create_symlink(dir / "elsewhere/x.sav", Out("00000042.sav"));
    std::filesystem::create_symlink(dir / "elsewhere/y.jpg", Out("00000043.jpg"));
    std::filesystem::create_symlink(dir / "elsewhere", Out("00000044.set"));
    rules.Add("all.dat", {});
    for (const char* name : {"a.SAV", "b.SAV"}) {
        Autosave(name, std::time(nullptr) - (name[0] == 'a' ? 60 : 30));
        Analysis().ProcessGeneratedMap();
        config.Counter = 42; // a later search starting on the same numbers
    }
    EXPECT_EQ(search.Accepted, 2);
    EXPECT_EQ(Listing(dir / "out"),
              (std::vector<std::string>{"00000042.sav", "00000043.jpg", "00000044.set", "00000045.jpg",
                                        "00000045.sav", "00000045.set", "00000046.jpg", "00000046.sav",
                                        "00000046.set"}));
    EXPECT_TRUE(Listing(dir / "elsewhere").empty()) << "nothing written where a link leads";
    for (const char* link : {"00000042.sav", "00000043.jpg", "00000044.set"})
        EXPECT_TRUE(std::filesystem::is_symlink(Out(link))) << link;
}

// Terravane killed at any moment from the first save of an accepted map's world or from its
// acceptance on (after each key string, wait, message pass, listing and file step, during the
// autosave's copy, and as a save is opened), also while it undoes a failed step, for a map analysed
// from the game's save or from an autosave: what the viewer lists is whole at every moment, and
// once the next Start has finished what the killed search left, the map is whole in the output
// folder (and nothing of it is left in the game's folder) or nothing of it is there and its world
// is set aside in the game's folder (twice at most, killed while the autosave's copy and the
// game's save were both there). Killed while the autosave was copied, its world is in the autosave
// alone, as a moment before it was accepted, and the Start removes what the copy had written.
TEST_F(ProcessTest, AKillAtAnyMomentLeavesAWholeMapOrItsSetAsideSave) {
    const std::string temporary = dir / "game/Saves/TerravaneTmp.sav";
    host.picture = std::string(4096, 'j');
    rules.Add("all.dat", {});
    struct Case {
        bool autosave;
        const char* failing; // the step that fails; empty: none
    } cases[] = {{false, ""}, {false, "move 00000042.set"}, {true, ""}, {true, "move 00000042.set"}};
    for (const Case& c : cases) {
        for (int kill = 1;; ++kill) {
            SCOPED_TRACE(std::string(c.autosave ? "from an autosave" : "from the game's save") + ", failing at \"" +
                         c.failing + "\", killed at moment " + std::to_string(kill));
            for (const char* folder : {"out", "game/Saves", "auto"}) {
                std::filesystem::remove_all(dir / folder);
                std::filesystem::create_directory(dir / folder);
            }
            if (c.autosave) Autosave("a.SAV", std::time(nullptr) - 60);
            const pid_t child = fork();
            if (child == 0) {
                // The moments count once the game has saved the world, or once the save analysed
                // was read: the map is accepted then.
                bool counting = false, read = false;
                int moments = 0;
                auto moment = [&](const std::function<void()>& beforeKill) {
                    counting = counting || read || platform::fs::FileExists(temporary);
                    if (!counting || ++moments != kill) return;
                    if (beforeKill) beforeKill();
                    raise(SIGKILL);
                };
                host.beforeStep = [&](const std::string& step) {
                    if (step == c.failing) throw platform::fs::EInOutError(5, "Injected");
                    // Killed during a copy: what it wrote waits under its temporary name.
                    if (step.rfind("copy ", 0) == 0)
                        moment([&] {
                            WriteFile(dir / ("game/Saves/." + step.substr(5) + "." + std::to_string(getpid()) + "-0~"),
                                      "autosave");
                        });
                };
                host.afterStep = [&](const std::string&) { moment(nullptr); };
                const auto gameAnswers = host.onKeys;
                host.onKeys = [&](const std::string& keys) {
                    gameAnswers(keys);
                    moment(nullptr);
                };
                host.onPass = [&] { moment(nullptr); };
                host.afterSleep = [&] { moment(nullptr); };
                host.afterListing = [&] { moment(nullptr); };
                save.onOpen = [&](const std::string&) {
                    moment(nullptr);
                    read = true;
                };
                try {
                    Analysis().ProcessGeneratedMap();
                } catch (const EKeepMapError&) {
                    _exit(3);
                }
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            const bool killed = WIFSIGNALED(status);

            for (const std::string& name : Listing(dir / "out")) {
                if (name.size() < 4 || name.compare(name.size() - 4, 4, ".set") != 0) continue;
                const std::string base = Out(name.substr(0, name.size() - 4));
                EXPECT_TRUE(platform::fs::FileExists(base + ".sav") && platform::fs::FileExists(base + ".jpg"))
                    << name << " is listed in part";
            }
            const std::vector<std::string> left = Listing(dir / "game/Saves");
            const bool duringCopy =
                std::any_of(left.begin(), left.end(), [](const std::string& name) { return name.back() == '~'; });
            FinishInterruptedKeeps(host, dir / "out", config.GameDir);
            const std::vector<std::string> out = Listing(dir / "out");
            const std::vector<std::string> saves = Listing(dir / "game/Saves");
            const bool whole = out == std::vector<std::string>{"00000042.jpg", "00000042.sav", "00000042.set"} &&
                               ReadFile(Out("00000042.sav")) == "the game's save" &&
                               ReadFile(Out("00000042.jpg")) == host.picture &&
                               ReadFile(Out("00000042.set")).size() == 1248u && saves.empty();
            const bool setAside =
                out.empty() && !saves.empty() && saves.size() <= (c.autosave ? 2u : 1u) &&
                std::all_of(saves.begin(), saves.end(), [&](const std::string& name) {
                    const std::string bytes = ReadFile(dir / ("game/Saves/" + name));
                    return name.rfind(kSetAsidePrefix, 0) == 0 && (bytes == "the game's save" || bytes == "autosave a.SAV");
                });
            const bool asBeforeAccepted = duringCopy && out.empty() && saves.empty() &&
                                          ReadFile(dir / "auto/a.SAV") == "autosave a.SAV";
            EXPECT_TRUE(whole || setAside || asBeforeAccepted)
                << testing::PrintToString(left) << " " << testing::PrintToString(out) << " "
                << testing::PrintToString(saves);
            if (!killed) {
                ASSERT_TRUE(WIFEXITED(status));
                EXPECT_EQ(WEXITSTATUS(status), *c.failing ? 3 : 0);
                EXPECT_EQ(*c.failing ? setAside : whole, true);
                break;
            }
        }
    }
}

// At Start the search holds its lock: every temporary file of a kept map's name in the output
// folder, and of a set-aside save's in the game's folder, is a dead search's, also one whose
// process id another process has now (after a restart), ours included. The maps whose saves are in
// place are finished (from the staged files of the keep, not from the part of a copy of one that
// a kill left beside it; from the plain temporary files of an earlier version's keep), the other
// temporaries of kept maps and set-aside saves go, and other files' temporaries stay.
TEST_F(ProcessTest, UnderTheLockEveryTemporaryOfAKeptMapIsADeadSearchs) {
    const std::string running = std::to_string(getpid());
    WriteFile(Out("00000007.sav"), "save 7");
    WriteFile(Out(".00000007.jpg.1-0~"), "picture 7");
    WriteFile(Out(".00000007.set." + running + "-0~"), std::string(1248, 'r'));
    WriteFile(Out("00000009.sav"), "save 9");
    WriteFile(Out(".00000009.set.1-0~"), "part of a copy");
    WriteFile(Out(".00000009.set.1+0~"), std::string(1248, 's'));
    WriteFile(Out(".00000009.jpg.1-0~"), "part");
    WriteFile(Out(".00000009.jpg.1+0~"), "picture 9");
    WriteFile(Out(".00000008.set.1-0~"), "record of a map never put in place");
    WriteFile(Out(".Terravane.INI.1-0~"), "another writer's");
    const std::string saves = dir / "game/Saves/";
    WriteFile(saves + "." + kAside + "." + running + "-0~", "part of an autosave's copy");
    WriteFile(saves + ".notes.txt.1-0~", "another writer's");
    FinishInterruptedKeeps(host, config.OutputFolder, config.GameDir);
    EXPECT_EQ(Listing(saves), std::vector<std::string>{".notes.txt.1-0~"});
    EXPECT_EQ(Listing(dir / "out"),
              (std::vector<std::string>{".Terravane.INI.1-0~", "00000007.jpg", "00000007.sav", "00000007.set",
                                        "00000009.jpg", "00000009.sav", "00000009.set"}));
    EXPECT_EQ(ReadFile(Out("00000007.jpg")), "picture 7");
    EXPECT_EQ(ReadFile(Out("00000007.set")), std::string(1248, 'r'));
    EXPECT_EQ(ReadFile(Out("00000009.jpg")), "picture 9");
    EXPECT_EQ(ReadFile(Out("00000009.set")), std::string(1248, 's'));
}

// A search killed before its map's record was moved in leaves the picture in place and the record
// staged. The next Start cannot move the record in (another program made a file of its name for a
// moment): the staged record waits for the Start after it, through every write beside it meanwhile
// (the next map's staged files and copies, Setup's rule set and settings, the viewer's copy of a
// map), and that Start finishes the map.
TEST_F(ProcessTest, AKilledKeepsStagedRecordWaitsThroughOtherWritesForTheNextStart) {
    host.picture = "picture 42";
    rules.Add("all.dat", {});
    Autosave("a.SAV", std::time(nullptr) - 60);
    const pid_t child = fork();
    if (child == 0) {
        host.beforeStep = [](const std::string& step) {
            if (step == "move 00000042.set") raise(SIGKILL);
        };
        Analysis().ProcessGeneratedMap();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    int refused = 0;
    host.beforeStep = [&](const std::string& step) {
        if (step == "move 00000042.set" && refused++ == 0) throw platform::fs::EInOutError(80, "File exists");
    };
    FinishInterruptedKeeps(host, config.OutputFolder, config.GameDir);
    ASSERT_EQ(refused, 1);
    ASSERT_FALSE(platform::fs::EntryExists(Out("00000042.set")));

    Autosave("b.SAV", std::time(nullptr) - 30);
    Analysis().ProcessGeneratedMap();
    EXPECT_EQ(search.Accepted, 1);
    platform::fs::WriteFileSafely(Out("default.dat"), "rules", 5);
    platform::fs::WriteFileSafely(Out("Terravane.INI"), "[Config]", 8);
    ASSERT_TRUE(platform::fs::CopyFile(Out("00000043.sav"), Out("My Map.sav"), true));

    FinishInterruptedKeeps(host, config.OutputFolder, config.GameDir);
    EXPECT_EQ(Listing(dir / "out"),
              (std::vector<std::string>{"00000042.jpg", "00000042.sav", "00000042.set", "00000043.jpg",
                                        "00000043.sav", "00000043.set", "My Map.sav", "Terravane.INI",
                                        "default.dat"}));
    EXPECT_EQ(ReadFile(Out("00000042.jpg")), "picture 42");
    EXPECT_EQ(ReadFile(Out("00000042.set")).size(), 1248u);
    EXPECT_TRUE(Listing(dir / "game/Saves").empty()) << "both maps are whole: no save waits set aside";
}

// A map whose picture or record cannot be moved in at Start (a full disk) is left as it is for
// the next Start, its temporary files and its set-aside save with it: a kept save without its
// record is no whole map, and the next Start finishes it.
TEST_F(ProcessTest, AMapThatCannotBeFinishedAtStartKeepsItsFilesForTheNext) {
    const std::string aside = dir / ("game/Saves/" + kAside);
    for (const char* failing : {"move 00000007.jpg", "move 00000007.set"}) {
        SCOPED_TRACE(failing);
        for (const char* folder : {"out", "game/Saves"}) {
            std::filesystem::remove_all(dir / folder);
            std::filesystem::create_directory(dir / folder);
        }
        // Killed once the save was in place: the picture and the record still beside their names.
        WriteFile(aside, "save 7");
        std::filesystem::create_hard_link(aside, Out("00000007.sav"));
        WriteFile(Out(".00000007.jpg.1-0~"), "picture 7");
        WriteFile(Out(".00000007.set.1-0~"), std::string(1248, 'r'));
        const std::vector<std::string> left = Listing(dir / "out");
        host.beforeStep = [&](const std::string& step) {
            if (step == failing) throw platform::fs::EInOutError(101, "Disk full");
        };
        FinishInterruptedKeeps(host, config.OutputFolder, config.GameDir);
        std::vector<std::string> expected = left;
        if (std::string(failing) == "move 00000007.set")
            expected = {".00000007.set.1-0~", "00000007.jpg", "00000007.sav"};
        EXPECT_EQ(Listing(dir / "out"), expected);
        EXPECT_EQ(ReadFile(aside), "save 7") << "the set-aside save stays while the map has no record";

        host.beforeStep = nullptr;
        FinishInterruptedKeeps(host, config.OutputFolder, config.GameDir);
        EXPECT_EQ(Listing(dir / "out"), (std::vector<std::string>{"00000007.jpg", "00000007.sav", "00000007.set"}));
        EXPECT_EQ(ReadFile(Out("00000007.jpg")), "picture 7");
        EXPECT_EQ(ReadFile(Out("00000007.set")), std::string(1248, 'r'));
        EXPECT_TRUE(Listing(dir / "game/Saves").empty()) << "the map is whole: its set-aside save goes";
    }
}

// The game's save under the temporary name, left by a search killed before it had a set-aside
// name, is set aside at Start (it may be an accepted map's only save), before anything deletes
// it; where it cannot be, Start is refused with an error naming it, and it stays.
TEST_F(ProcessTest, AStartSetsAsideTheGamesSaveADeadSearchLeft) {
    const std::string temporary = dir / "game/Saves/TerravaneTmp.sav";
    WriteFile(temporary, "a world");
    WriteFile(dir / ("game/Saves/" + kAside), "set aside before");
    FinishInterruptedKeeps(host, config.OutputFolder, config.GameDir);
    const std::string second = "TerravaneMap 2023-03-15 12-00-00 (2).sav";
    EXPECT_EQ(Listing(dir / "game/Saves"), (std::vector<std::string>{second, kAside}));
    EXPECT_EQ(ReadFile(dir / ("game/Saves/" + second)), "a world");

    WriteFile(temporary, "another world");
    host.beforeStep = [](const std::string& step) {
        if (step.rfind("move " + std::string(kSetAsidePrefix), 0) == 0)
            throw platform::fs::EInOutError(5, "File access denied");
    };
    try {
        FinishInterruptedKeeps(host, config.OutputFolder, config.GameDir);
        ADD_FAILURE() << "started without setting the save aside";
    } catch (const EKeepMapError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("The game's save " + temporary), std::string::npos) << text;
        EXPECT_NE(text.find("File access denied"), std::string::npos) << text;
        EXPECT_NE(text.find("Copy it elsewhere"), std::string::npos) << text;
    }
    EXPECT_EQ(ReadFile(temporary), "another world");
}

// Under Wine "00000042.SAV" and "00000042.sav" are one file, to the game and to the player. In an
// output folder of names in several cases: the number the next map is kept under, from 42 (a
// number is taken by an entry of any kind with one of its names in any case, and those entries
// stay as they were), and the save and the picture that the viewer takes for each record (those
// of its own case first, else of any case, never those another record has in its own case).
TEST_F(ProcessTest, KeptMapsNamesInAnyCase) {
    using Files = std::pair<std::string, std::string>; // the save, the picture
    struct Case {
        const char* what;
        std::vector<std::string> entries; // "->" before a name makes it a link that leads nowhere
        int kept;
        std::map<std::string, Files> rows;
    } cases[] = {
        {"other names", {"0000004.SAV", "00000042.SAV.bak", "x00000042.sav"}, 42, {}},
        {"a save in capitals", {"00000042.SAV"}, 43, {}},
        {"a picture in mixed case", {"00000042.Jpg"}, 43, {}},
        {"a link that leads nowhere", {"->00000042.SeT"}, 43, {}},
        {"a record in capitals alone", {"00000042.SET", "00000043.sav"}, 44,
         {{"00000042.SET", {"00000042.SAV", "00000042.JPG"}}}},
        {"one map in capitals, another in small letters",
         {"00000042.sav", "00000042.jpg", "00000042.set", "00000042.SAV", "00000042.JPG", "00000042.SET"}, 43,
         {{"00000042.set", {"00000042.sav", "00000042.jpg"}}, {"00000042.SET", {"00000042.SAV", "00000042.JPG"}}}},
        {"a record in capitals beside files in small letters", {"00000042.SET", "00000042.sav", "00000042.jpg"}, 43,
         {{"00000042.SET", {"00000042.sav", "00000042.jpg"}}}},
        {"two records, the files of one", {"00000042.set", "00000042.SET", "00000042.sav", "00000042.jpg"}, 43,
         {{"00000042.set", {"00000042.sav", "00000042.jpg"}}, {"00000042.SET", {"00000042.SAV", "00000042.JPG"}}}},
        {"mixed cases", {"00000042.Set", "00000042.sAV", "00000042.JPG"}, 43,
         {{"00000042.Set", {"00000042.sAV", "00000042.JPG"}}}},
    };
    rules.Add("all.dat", {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directory(dir / "out");
        for (const std::string& entry : c.entries) {
            if (entry.rfind("->", 0) == 0) std::filesystem::create_symlink(dir / "nowhere", Out(entry.substr(2)));
            else WriteFile(Out(entry), entry);
        }
        config.Counter = 42;
        search = TSearchState{};
        Autosave("a.SAV", std::time(nullptr) - 60);
        Analysis().ProcessGeneratedMap();
        EXPECT_EQ(search.Accepted, 1);
        const std::string kept = FormatIterationNumber(c.kept);
        for (const char* extension : {".sav", ".jpg", ".set"})
            EXPECT_TRUE(platform::fs::FileExists(Out(kept + extension))) << kept << extension;
        for (const std::string& entry : c.entries)
            EXPECT_TRUE(entry.rfind("->", 0) == 0 || ReadFile(Out(entry)) == entry) << entry << " left as it was";
        EXPECT_EQ(Listing(dir / "out").size(), c.entries.size() + 3);

        for (const auto& [record, files] : c.rows) {
            EXPECT_EQ(MapFileBeside(Out(record), ".sav"), Out(files.first)) << record;
            EXPECT_EQ(MapFileBeside(Out(record), ".jpg"), Out(files.second)) << record;
        }
    }
}

// The accepting names fill the field up to its last byte before the NUL; a name that does not fit
// is left out whole, and a later one that fits is still kept.
TEST_F(ProcessTest, RuleSetNamesKeepWholeNamesThatFit) {
    Autosave("a.SAV", std::time(nullptr) - 60);
    std::vector<std::string> names;
    for (char c : std::string("pqrs")) names.push_back(std::string(246, c) + ".dat"); // 4 x 250 + 3 TABs
    names.push_back(std::string(15, 't') + ".dat"); // 1003 + TAB + 19 = 1023 bytes
    names.push_back("u.dat");                        // no room left
    for (const std::string& n : names) rules.Add(n, {});
    Analysis().ProcessGeneratedMap();
    std::string joined = names[0] + "\t" + names[1] + "\t" + names[2] + "\t" + names[3] + "\t" + names[4];
    ASSERT_EQ(joined.size(), 1023u);
    EXPECT_EQ(std::string(statistics.RuleSetNames, 1024), joined + '\0');

    // A long name in the way, a short one after it.
    FreeRuleStreams(rules.head);
    names[4] = std::string(30, 'v') + ".dat";
    names[5] = "w.dat";
    for (const std::string& n : names) rules.Add(n, {});
    config.Counter = 43;
    Autosave("b.SAV", std::time(nullptr) - 30);
    Analysis().ProcessGeneratedMap();
    joined = names[0] + "\t" + names[1] + "\t" + names[2] + "\t" + names[3] + "\tw.dat";
    EXPECT_EQ(std::string(statistics.RuleSetNames, 1024), joined + std::string(1024 - joined.size(), '\0'));
    for (TRuleStream* n = rules.head; n; n = n->Next) EXPECT_EQ(n->Accepted, 1) << "every acceptance counts";
}

// The ".set" read back byte by byte at the offsets of its format, the time stamp as local days
// since 1899-12-30.
TEST_F(ProcessTest, TheRecordIsWrittenByteForByte) {
    class ClockHost : public AnalysisHost {
    public:
        double Now() override { return Host::Now(); }
    } clock;
    clock.onKeys = host.onKeys;
    const char* oldTz = getenv("TZ");
    const std::string savedTz = oldTz ? oldTz : "";
    setenv("TZ", "XYZ-05:30", 1); // half an hour and five ahead of UTC, no summer time
    tzset();

    Autosave("a.SAV", std::time(nullptr) - 60);
    rules.Add("a.dat", {});
    rules.Add("b.dat", {{"Or", "luxury", "=", 1}});
    search.HighestLimit = 0;
    save.limit = 1226;
    save.river = 77;
    save.food[1] = -2; // a failed query is written as it came
    config.Counter = 0x01020304;
    config.RuleStreams = rules.head;
    const std::time_t before = std::time(nullptr);
    MapAnalysis(config, search, statistics, library, ruleTable, clock, view).ProcessGeneratedMap();
    const std::time_t after = std::time(nullptr);

    if (oldTz) setenv("TZ", savedTz.c_str(), 1);
    else unsetenv("TZ");
    tzset();

    const std::string set = ReadFile(Out("16909060.set"));
    ASSERT_EQ(set.size(), 1248u);
    auto int32At = [&](std::size_t at) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(set.data() + at);
        return std::int32_t(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                            std::uint32_t(b[3]) << 24);
    };
    const std::map<std::size_t, std::int32_t> expected{
        {0, 1},  {4, 1},  {8, 1},   {12, 0},   {16, 1},   {20, 0},   {24, 0},      {28, 0},  {32, 0},
        {36, 0}, {40, 0}, {44, 1},  {48, 0},   {52, 0},   {56, 0},   {60, 0},      {64, 0},  {68, 0},
        {72, 0}, {76, 2}, {80, 0},  {84, 0},   {88, 1},   {92, 0},   {96, 0},      {100, 0}, {104, 0},
        {108, 0}, {112, 1}, {116, 0}, {120, 1}, {124, 77}, {128, 1226}, {132, 4},  {136, 2}, {140, 1},
        {144, -2}, {148, 6}, {152, 12}, {156, 20}, {160, 4}, {164, 8}, {168, 1},   {172, 0}, {176, 0},
        {180, 1}, {184, 0}, {188, 0}, {192, 0}, {196, 0}, {200, 1}, {204, 0}, {208, 0x01020304}, {212, 0},
    };
    for (const auto& [offset, value] : expected) EXPECT_EQ(int32At(offset), value) << "at offset " << offset;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | std::uint8_t(set[216 + std::size_t(i)]);
    double stamp;
    std::memcpy(&stamp, &bits, sizeof stamp);
    const double offset = 5.5 * 3600;
    EXPECT_GE(stamp, (double(before) + offset) / 86400 + 25569);
    EXPECT_LE(stamp, (double(after) + 1 + offset) / 86400 + 25569);
    EXPECT_EQ(set.substr(224), "a.dat\tb.dat" + std::string(1024 - 11, '\0'));
}

TEST(FindNewestAutosave, TakesTheNewestEntryLaterOnesWinningATie) {
    TempDir dir;
    std::filesystem::create_directories(dir / "Auto");
    tvtest::TestHost host;
    tvtest::RecordingView view(host.events);
    TConfigInfo config;
    TSearchState search{};
    TMapStatistics statistics{};
    SaveLibrary library;
    TMemDataSet table;
    MapAnalysis analysis(config, search, statistics, library, table, host, view);
    const std::time_t now = std::time(nullptr);
    auto file = [&](const std::string& name, std::time_t when) {
        WriteFile(dir / ("Auto/" + name), name);
        SetAge(dir / ("Auto/" + name), when);
    };

    config.AutoSaveFolder = dir / "missing";
    EXPECT_EQ(analysis.FindNewestAutosave(), "");
    config.AutoSaveFolder = dir / "auto"; // the setting's case differs from the folder's
    EXPECT_EQ(analysis.FindNewestAutosave(), "") << "an empty folder";

    file("b.SAV", now - 600);
    file("A.sav", now - 60);
    file("c.SAV", now - 3600);
    EXPECT_EQ(analysis.FindNewestAutosave(), dir / "Auto/A.sav");
    file("B2.SAV", now - 60); // the same time stamp, listed after A.sav
    EXPECT_EQ(analysis.FindNewestAutosave(), dir / "Auto/B2.SAV");
    // Entries outside the usual kinds are passed over; folders take part.
    ASSERT_EQ(mkfifo((dir / "Auto/z.SAV").c_str(), 0600), 0);
    SetAge(dir / "Auto/z.SAV", now);
    EXPECT_EQ(analysis.FindNewestAutosave(), dir / "Auto/B2.SAV");
    std::filesystem::create_directories(dir / "Auto/Saves");
    SetAge(dir / "Auto/Saves", now);
    EXPECT_EQ(analysis.FindNewestAutosave(), dir / "Auto/Saves");
    config.AutoSaveFolder = dir / "auto/"; // a trailing separator adds none
    EXPECT_EQ(analysis.FindNewestAutosave(), dir / "Auto/Saves");
}

// ---- the real library on the real saves

struct RealTally {
    std::map<std::string, int> terrain, resource, pairs, forestBase;
    int lake = 0, hut = 0, bonusGrassland = 0, fiveFood = 0;
};

// Trims blanks and control characters, as the game's names may carry them.
std::string Trim(std::string s) {
    while (!s.empty() && std::uint8_t(s.back()) <= ' ') s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && std::uint8_t(s[i]) <= ' ') ++i;
    return s.substr(i);
}

// Counts the tiles of an open save from the raw bytes of the tile record, at the offsets of its
// layout, without the analysis' own tally.
RealTally TallyRaw(const SaveLibrary& lib, int handle, int count) {
    RealTally t;
    for (int i = 0; i < count; ++i) {
        alignas(8) std::uint8_t raw[152];
        std::memset(raw, 0, sizeof raw);
        lib.GetTileInfo(reinterpret_cast<TTileInfo*>(raw), handle, 1, i);
        auto text = [&](std::size_t at, std::size_t width) {
            std::string s(reinterpret_cast<const char*>(raw + at), width);
            return s.substr(0, s.find('\0'));
        };
        auto int32 = [&](std::size_t at) {
            return std::int32_t(raw[at] | raw[at + 1] << 8 | raw[at + 2] << 16 | std::uint32_t(raw[at + 3]) << 24);
        };
        const std::string terrain = Trim(text(40, 32)), base = text(96, 32), resource = Trim(text(128, 24));
        ++t.terrain[terrain];
        if (!resource.empty()) ++t.resource[resource], ++t.pairs[resource + " on " + terrain];
        if (terrain == "Forest") ++t.forestBase[base];
        t.lake += raw[9] != 0;
        t.hut += raw[10] != 0;
        t.bonusGrassland += raw[12] != 0 && terrain == "Grassland";
        t.fiveFood += int32(72) + int32(84) >= 5;
    }
    return t;
}

class RealSaveTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RealSaveTest, TheStatisticsAreThoseOfTheSave) {
    const std::string save = std::string(TERRAVANE_TESTDATA) + "/saves/" + GetParam();
    if (!platform::fs::FileExists(save)) GTEST_SKIP() << "the real saves are not beside the project";
    // The game saves again for keeping: the same world under the temporary name.
    RealSaveRun run(save);
    SaveLibrary& lib = run.lib;
    ASSERT_TRUE(tvtest::BindSaveLibrary(lib));
    ASSERT_TRUE(lib.OpenSavFile && lib.GetTileInfo);
    run.Autosave(save, "Conquests Autosave.SAV");
    run.Analyse();
    const std::string set = ReadFile(run.dir / "out/00000007.set");
    ASSERT_EQ(set.size(), 1248u);
    TMapStatistics m;
    std::memcpy(&m, set.data(), sizeof m);

    const int handle = lib.OpenSavFile(save.c_str());
    ASSERT_GT(handle, 0);
    TMapStatistics e = Zero();
    e.DominationLimit = lib.GetDominationLimit(handle);
    e.River = lib.GetRiverTileCount(handle, 1);
    e.VisibleTiles = lib.GetVisibleTileCount(handle, 1);
    e.FoodSum = lib.GetFood(handle, 1, 1, 1);
    e.GoldSum = lib.GetGold(handle, 1, 1, 1);
    e.ShieldSum = lib.GetShields(handle, 1, 1, 1);
    e.FoodSumBase = lib.GetFood(handle, 1, 1, 0);
    e.GoldSumBase = lib.GetGold(handle, 1, 1, 0);
    e.ShieldSumBase = lib.GetShields(handle, 1, 1, 0);
    RealTally t = TallyRaw(lib, handle, e.VisibleTiles);
    lib.CloseSavFile(handle);

    for (const auto& [name, counter] :
         std::initializer_list<std::pair<const char*, Counter>>{
             {"Grassland", &S::Grassland}, {"Flood Plain", &S::FloodPlain}, {"Plains", &S::Plains},
             {"Forest", &S::Forest}, {"Hills", &S::Hills}, {"Jungle", &S::Jungle}, {"Desert", &S::Desert},
             {"Tundra", &S::Tundra}, {"Mountains", &S::Mountains}, {"Coast", &S::Coast}, {"Marsh", &S::Marsh}})
        e.*counter = t.terrain[name];
    for (const auto& [name, counter] : std::initializer_list<std::pair<const char*, Counter>>{
             {"Cattle", &S::Cattle}, {"Fish", &S::Fish}, {"Game", &S::Deer}, {"Gold", &S::GoldResource},
             {"Oasis", &S::Oasis}, {"Sugar", &S::Sugar}, {"Tobacco", &S::Tobacco}, {"Fruit", &S::Fruit},
             {"Wheat", &S::Wheat}, {"Dyes", &S::Dyes}, {"Furs", &S::Furs}, {"Gems", &S::Gems},
             {"Incense", &S::Incense}, {"Ivory", &S::Ivory}, {"Silks", &S::Silks}, {"Spices", &S::Spices},
             {"Wines", &S::Wines}})
        e.*counter = t.resource[name];
    for (const auto& [name, counter] : std::initializer_list<std::pair<const char*, Counter>>{
             {"Cattle on Grassland", &S::CattleOnGrassland}, {"Cattle on Plains", &S::CattleOnPlains},
             {"Wheat on Flood Plain", &S::WheatOnFloodPlain}, {"Game on Forest", &S::DeerOnForest},
             {"Wines on Hills", &S::WinesOnHills}, {"Game on Marsh", &S::DeerOnMarsh},
             {"Fish on Marsh", &S::FishOnMarsh}})
        e.*counter = t.pairs[name];
    e.ForestOnGrassland = t.forestBase["Grassland"];
    e.ForestOnPlains = t.forestBase["Plains"];
    e.Lake = t.lake;
    e.Huts = t.hut;
    e.BonusGrassland = t.bonusGrassland;
    e.FiveFood = t.fiveFood;
    e.FoodBonus = e.Cattle + e.Fish + e.Deer + e.Oasis + e.Fruit + e.Wheat;
    e.Luxury = e.Dyes + e.Furs + e.Gems + e.Incense + e.Ivory + e.Silks + e.Spices + e.Wines;
    e.Counter = 7;
    EXPECT_EQ(Differences(m, e), "");
    EXPECT_STREQ(m.RuleSetNames, "everything.dat");
    int named = 0;
    for (const auto& [name, count] : t.terrain) named += name.empty() ? 0 : count;
    EXPECT_EQ(named, e.VisibleTiles) << "every explored tile has its terrain";
    if (std::string(GetParam()) == "conquests-1495ad.SAV") {
        EXPECT_EQ(m.DominationLimit, 1226);
        EXPECT_EQ(m.VisibleTiles, 661);
        EXPECT_EQ(m.River, 77);
    }
    EXPECT_EQ(run.search.HighestLimit, m.DominationLimit);
}

INSTANTIATE_TEST_SUITE_P(Saves, RealSaveTest, ::testing::Values("conquests-4000bc.SAV", "conquests-1495ad.SAV"),
                         [](const auto& info) { return info.index == 0 ? "At4000BC" : "At1495AD"; });

} // namespace
