#pragma once
// The records of Terravane that Quenmoril shares: the configuration, the state of a search,
// the loaded rule sets and the statistics of one analysed map, which is also the ".set" file
// format, and the rule variables that rule sets test.

#include "platform/db/Stream.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// A top-level window of the X display; 0 for none.
using TWindowHandle = unsigned long;

// One loaded rule set, a node of a singly linked list that owns its nodes.
struct TRuleStream {
    std::int32_t Accepted = 0;
    std::int32_t Rejected = 0; // read by nothing
    std::string FileName;      // with extension, without folder
    std::unique_ptr<platform::db::TMemoryStream> Stream; // the rule table as SaveToStream writes it
    TRuleStream* Next = nullptr;
};

inline TRuleStream* NewRuleStream() {
    auto* node = new TRuleStream;
    node->Stream = std::make_unique<platform::db::TMemoryStream>();
    return node;
}

// Frees the rest of the list, then the node's stream, then the node, and sets the head to nil.
// Walks the list instead of recursing, so a long list cannot exhaust the stack.
inline void FreeRuleStreams(TRuleStream*& head) {
    while (head) {
        TRuleStream* next = head->Next;
        delete head;
        head = next;
    }
}

// The settings and run-wide context; delays in milliseconds.
struct TConfigInfo {
    std::int32_t Delay4SaveGame = 0;
    std::int32_t Delay4NewGame = 0;
    std::int32_t Delay4RestartC3C = 0;
    std::int32_t Delay4Keystrokes = 0;
    std::int32_t Delay4CivDialogs = 0;
    std::string OutputDir;   // as the user wrote it ("c:\Civ3Maps" or a native path)
    std::string RulesDir;    // GetAppDir + "Rules"; never saved
    std::string AutoSaveDir; // as the user wrote it
    std::string GameDir;     // derived from AutoSaveDir at each Start; never saved
    // OutputDir and AutoSaveDir as absolute native paths, resolved at each Start and used for the
    // whole search (a relative setting must not follow the current folder); never saved.
    std::string OutputFolder;
    std::string AutoSaveFolder;
    std::int32_t JPGCompressionQuality = 0;
    std::int32_t Counter = 0;
    std::int32_t MaxAcceptGame = 0;
    std::int32_t NoRun2RestartC3C = 0;
    bool QuickStartGame = false;
    std::int32_t IconPositionX = 0; // read, used by nothing
    std::int32_t IconPositionY = 0; // read, used by nothing
    bool DisableRuleSetWarning = false;
    TWindowHandle GameWindow = 0;
    std::string GameTitle;
    // The game's process: the Wine program whose window was found, or the game started again.
    // Keys go only to its windows (or those of a process it started); 0 when there is no game.
    long GameProcess = 0;
    TRuleStream* RuleStreams = nullptr;
};

// The state of one search; zero when the process starts.
struct TSearchState {
    std::int32_t LowestLimit = 0;
    std::int32_t HighestLimit = 0;
    std::int32_t Rejected = 0;
    std::int32_t Accepted = 0;
    bool StopFlag = false;
    std::int32_t GameVersion = 0; // 0 base game, 1 Play the World or Gold, 2 Conquests or Complete
    std::int32_t TopMenu = 0;
    std::int32_t MenuPosition = 0;
    std::int32_t PassesSinceRestart = 0;
    std::int32_t MapsGenerated = 0;
    bool ScenarioFlag = false;
    std::int32_t LastSaveAge = 0; // packed DOS date-time of the last save analysed
    std::int32_t Failures = 0;
    bool RetryFlag = false;
    // Why the last attempt failed, in the few words the status ends a search with ("no new
    // save", "no game window").
    std::string FailureCause;
    // Accepted maps of passes that failed and were not kept: where each one's save was set aside,
    // and how many could not be set aside. The status of a passing step is gone by the search's
    // end, which names them.
    std::vector<std::string> SetAsideMaps;
    std::int32_t LostMaps = 0;
};

// The statistics of one analysed map. Written to disk byte for byte as the ".set" file, so its
// layout is a file format: 1248 bytes, little-endian, no pointers.
struct TMapStatistics {
    std::int32_t BonusGrassland;
    std::int32_t Huts;
    std::int32_t Cattle;
    std::int32_t Fish;
    std::int32_t Deer; // resource "Game"
    std::int32_t GoldResource;
    std::int32_t Oasis;
    std::int32_t Sugar;
    std::int32_t Tobacco;
    std::int32_t Fruit;
    std::int32_t Wheat;
    std::int32_t Dyes;
    std::int32_t Furs;
    std::int32_t Gems;
    std::int32_t Incense;
    std::int32_t Ivory;
    std::int32_t Silks;
    std::int32_t Spices;
    std::int32_t Wines;
    std::int32_t Grassland;
    std::int32_t FloodPlain;
    std::int32_t Plains;
    std::int32_t Forest;
    std::int32_t Hills;
    std::int32_t Jungle;
    std::int32_t Desert;
    std::int32_t Tundra;
    std::int32_t Mountains;
    std::int32_t Coast;
    std::int32_t Marsh;
    std::int32_t Lake;
    std::int32_t River;
    std::int32_t DominationLimit;
    std::int32_t VisibleTiles;
    std::int32_t FoodBonus;
    std::int32_t Luxury;
    std::int32_t FoodSum;
    std::int32_t GoldSum;
    std::int32_t ShieldSum;
    std::int32_t FoodSumBase;
    std::int32_t GoldSumBase;
    std::int32_t ShieldSumBase;
    std::int32_t CattleOnGrassland;
    std::int32_t CattleOnPlains;
    std::int32_t WheatOnFloodPlain;
    std::int32_t DeerOnForest;
    std::int32_t FiveFood;
    std::int32_t WinesOnHills;
    std::int32_t DeerOnMarsh;
    std::int32_t FishOnMarsh;
    std::int32_t ForestOnGrassland;
    std::int32_t ForestOnPlains;
    std::int32_t Counter;   // iteration number of the map
    std::int32_t Reserved;  // always 0
    double TimeStamp;       // local date and time as days since 1899-12-30
    char RuleSetNames[1024]; // accepting rule sets' file names, TAB-separated, NUL-ended
};

static_assert(std::endian::native == std::endian::little, "the .set file is written from memory");
static_assert(std::is_trivially_copyable_v<TMapStatistics> && std::is_standard_layout_v<TMapStatistics>);
static_assert(sizeof(double) == 8);
static_assert(sizeof(TMapStatistics) == 1248);
// Every field at its offset in the file.
static_assert(offsetof(TMapStatistics, BonusGrassland) == 0);
static_assert(offsetof(TMapStatistics, Huts) == 4);
static_assert(offsetof(TMapStatistics, Cattle) == 8);
static_assert(offsetof(TMapStatistics, Fish) == 12);
static_assert(offsetof(TMapStatistics, Deer) == 16);
static_assert(offsetof(TMapStatistics, GoldResource) == 20);
static_assert(offsetof(TMapStatistics, Oasis) == 24);
static_assert(offsetof(TMapStatistics, Sugar) == 28);
static_assert(offsetof(TMapStatistics, Tobacco) == 32);
static_assert(offsetof(TMapStatistics, Fruit) == 36);
static_assert(offsetof(TMapStatistics, Wheat) == 40);
static_assert(offsetof(TMapStatistics, Dyes) == 44);
static_assert(offsetof(TMapStatistics, Furs) == 48);
static_assert(offsetof(TMapStatistics, Gems) == 52);
static_assert(offsetof(TMapStatistics, Incense) == 56);
static_assert(offsetof(TMapStatistics, Ivory) == 60);
static_assert(offsetof(TMapStatistics, Silks) == 64);
static_assert(offsetof(TMapStatistics, Spices) == 68);
static_assert(offsetof(TMapStatistics, Wines) == 72);
static_assert(offsetof(TMapStatistics, Grassland) == 76);
static_assert(offsetof(TMapStatistics, FloodPlain) == 80);
static_assert(offsetof(TMapStatistics, Plains) == 84);
static_assert(offsetof(TMapStatistics, Forest) == 88);
static_assert(offsetof(TMapStatistics, Hills) == 92);
static_assert(offsetof(TMapStatistics, Jungle) == 96);
static_assert(offsetof(TMapStatistics, Desert) == 100);
static_assert(offsetof(TMapStatistics, Tundra) == 104);
static_assert(offsetof(TMapStatistics, Mountains) == 108);
static_assert(offsetof(TMapStatistics, Coast) == 112);
static_assert(offsetof(TMapStatistics, Marsh) == 116);
static_assert(offsetof(TMapStatistics, Lake) == 120);
static_assert(offsetof(TMapStatistics, River) == 124);
static_assert(offsetof(TMapStatistics, DominationLimit) == 128);
static_assert(offsetof(TMapStatistics, VisibleTiles) == 132);
static_assert(offsetof(TMapStatistics, FoodBonus) == 136);
static_assert(offsetof(TMapStatistics, Luxury) == 140);
static_assert(offsetof(TMapStatistics, FoodSum) == 144);
static_assert(offsetof(TMapStatistics, GoldSum) == 148);
static_assert(offsetof(TMapStatistics, ShieldSum) == 152);
static_assert(offsetof(TMapStatistics, FoodSumBase) == 156);
static_assert(offsetof(TMapStatistics, GoldSumBase) == 160);
static_assert(offsetof(TMapStatistics, ShieldSumBase) == 164);
static_assert(offsetof(TMapStatistics, CattleOnGrassland) == 168);
static_assert(offsetof(TMapStatistics, CattleOnPlains) == 172);
static_assert(offsetof(TMapStatistics, WheatOnFloodPlain) == 176);
static_assert(offsetof(TMapStatistics, DeerOnForest) == 180);
static_assert(offsetof(TMapStatistics, FiveFood) == 184);
static_assert(offsetof(TMapStatistics, WinesOnHills) == 188);
static_assert(offsetof(TMapStatistics, DeerOnMarsh) == 192);
static_assert(offsetof(TMapStatistics, FishOnMarsh) == 196);
static_assert(offsetof(TMapStatistics, ForestOnGrassland) == 200);
static_assert(offsetof(TMapStatistics, ForestOnPlains) == 204);
static_assert(offsetof(TMapStatistics, Counter) == 208);
static_assert(offsetof(TMapStatistics, Reserved) == 212);
static_assert(offsetof(TMapStatistics, TimeStamp) == 216);
static_assert(offsetof(TMapStatistics, RuleSetNames) == 224);

// The iteration number as the kept maps' base name: "%8.8d" ("00000042").
inline std::string FormatIterationNumber(std::int32_t counter) {
    char text[16];
    std::snprintf(text, sizeof text, "%8.8d", counter);
    return text;
}

// The food-bonus and luxury resources in sight, as the record stores them and rules test them.
inline std::int64_t FoodBonusOf(const TMapStatistics& m) {
    return std::int64_t(m.Cattle) + m.Fish + m.Deer + m.Oasis + m.Fruit + m.Wheat;
}
inline std::int64_t LuxuryOf(const TMapStatistics& m) {
    return std::int64_t(m.Dyes) + m.Furs + m.Gems + m.Incense + m.Ivory + m.Silks + m.Spices + m.Wines;
}

// A statistic that rule sets can test. Values are computed in 64 bits: a failed query (-1) or a
// saturated sum never overflows a difference.
struct TRuleVariable {
    const char* Name;
    std::int64_t (*Value)(const TMapStatistics&);
};

// The rule variables in the order the rule-set editor lists them; the evaluator knows exactly
// these names (compared exactly and case-sensitively).
inline constexpr std::array<TRuleVariable, 43> RuleVariables{{
    {"5food", [](const TMapStatistics& m) -> std::int64_t { return m.FiveFood; }},
    {"bonus grassland", [](const TMapStatistics& m) -> std::int64_t { return m.BonusGrassland; }},
    {"bonus resources", [](const TMapStatistics& m) -> std::int64_t {
         return std::int64_t(m.Cattle) + m.Fish + m.Deer + m.GoldResource + m.Oasis + m.Sugar +
                m.Tobacco + m.Fruit + m.Wheat;
     }},
    {"cattle", [](const TMapStatistics& m) -> std::int64_t { return m.Cattle; }},
    {"cattle on grassland", [](const TMapStatistics& m) -> std::int64_t { return m.CattleOnGrassland; }},
    {"cattle on plain", [](const TMapStatistics& m) -> std::int64_t { return m.CattleOnPlains; }},
    {"coast", [](const TMapStatistics& m) -> std::int64_t { return m.Coast; }},
    {"deer", [](const TMapStatistics& m) -> std::int64_t { return m.Deer; }},
    {"deer on forest", [](const TMapStatistics& m) -> std::int64_t { return m.DeerOnForest; }},
    {"deer on marsh", [](const TMapStatistics& m) -> std::int64_t { return m.DeerOnMarsh; }},
    {"desert", [](const TMapStatistics& m) -> std::int64_t { return m.Desert; }},
    {"domination limit", [](const TMapStatistics& m) -> std::int64_t { return m.DominationLimit; }},
    {"fish on marsh", [](const TMapStatistics& m) -> std::int64_t { return m.FishOnMarsh; }},
    {"floodplain", [](const TMapStatistics& m) -> std::int64_t { return m.FloodPlain; }},
    {"food bonus", FoodBonusOf},
    {"forest", [](const TMapStatistics& m) -> std::int64_t { return m.Forest; }},
    {"forest on grassland", [](const TMapStatistics& m) -> std::int64_t { return m.ForestOnGrassland; }},
    {"forest on plain", [](const TMapStatistics& m) -> std::int64_t { return m.ForestOnPlains; }},
    {"fresh water", [](const TMapStatistics& m) -> std::int64_t { return std::int64_t(m.Lake) + m.River; }},
    {"furs", [](const TMapStatistics& m) -> std::int64_t { return m.Furs; }},
    {"GetFood", [](const TMapStatistics& m) -> std::int64_t { return m.FoodSum; }},
    {"GetFood-Base", [](const TMapStatistics& m) -> std::int64_t { return std::int64_t(m.FoodSum) - m.FoodSumBase; }},
    {"GetGold", [](const TMapStatistics& m) -> std::int64_t { return m.GoldSum; }},
    {"GetGold-Base", [](const TMapStatistics& m) -> std::int64_t { return std::int64_t(m.GoldSum) - m.GoldSumBase; }},
    {"GetShield", [](const TMapStatistics& m) -> std::int64_t { return m.ShieldSum; }},
    {"GetShield-Base", [](const TMapStatistics& m) -> std::int64_t { return std::int64_t(m.ShieldSum) - m.ShieldSumBase; }},
    {"gold", [](const TMapStatistics& m) -> std::int64_t { return m.GoldResource; }},
    {"grassland", [](const TMapStatistics& m) -> std::int64_t { return m.Grassland; }},
    {"hill", [](const TMapStatistics& m) -> std::int64_t { return m.Hills; }},
    {"hut", [](const TMapStatistics& m) -> std::int64_t { return m.Huts; }},
    {"ivory", [](const TMapStatistics& m) -> std::int64_t { return m.Ivory; }},
    {"jungle", [](const TMapStatistics& m) -> std::int64_t { return m.Jungle; }},
    {"lake", [](const TMapStatistics& m) -> std::int64_t { return m.Lake; }},
    {"luxury", LuxuryOf},
    {"marsh", [](const TMapStatistics& m) -> std::int64_t { return m.Marsh; }},
    {"mountain", [](const TMapStatistics& m) -> std::int64_t { return m.Mountains; }},
    {"plain", [](const TMapStatistics& m) -> std::int64_t { return m.Plains; }},
    {"river", [](const TMapStatistics& m) -> std::int64_t { return m.River; }},
    {"tundra", [](const TMapStatistics& m) -> std::int64_t { return m.Tundra; }},
    {"wheat", [](const TMapStatistics& m) -> std::int64_t { return m.Wheat; }},
    {"wheat on floodplain", [](const TMapStatistics& m) -> std::int64_t { return m.WheatOnFloodPlain; }},
    {"wines", [](const TMapStatistics& m) -> std::int64_t { return m.Wines; }},
    {"wines on hill", [](const TMapStatistics& m) -> std::int64_t { return m.WinesOnHills; }},
}};
