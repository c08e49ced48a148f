/*
 * Tests CIV::Game: its defaults when new and after Clear, what Clear frees and resets, and the
 * built-in rule tables it points into without owning. It also covers replacing a table from file
 * data checked against the bytes left, the sorted name lookup, city and capital lookups, and
 * SetTradeFlags. FakeSet supplies a static rules set, so freeing or changing its rows shows up.
 * OpenFile gives ReplaceRulesTable a File with a known count of zero bytes after the magic.
 */
#include "civ/Game.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "support/ReaderError.h"
#include "support/SaveBuilder.h"

using CIV::File;
using CIV::Game;
using TestFiles::Bytes;
using TestFiles::ReaderError;
using TestFiles::TempFile;

namespace {

// A stand-in built-in set with static rows, so a game that frees one of them by mistake shows
// up under the sanitizer and as changed rows.
struct FakeSet {
  CIV::BuildingType buildings[3];
  CIV::Tech techs[2];
  CIV::UnitType units[4];
  CIV::WorldSizeInfo sizes[5];
  RulesSet record{};

  // Only buildings[1] and techs[0] get texts, and those are the rows checked after the games are
  // gone. The record points at each array along with its length.
  FakeSet() {
    buildings[1].name = "Temple";
    techs[0].civilopediaEntry = "TECH_Bronze_Working";
    record.buildingTypes = buildings;
    record.buildingTypeCount = 3;
    record.techs = techs;
    record.techCount = 2;
    record.unitTypes = units;
    record.unitTypeCount = 4;
    record.worldSizeInfos = sizes;
    record.worldSizeInfoCount = 5;
  }
};

// A function-local static, built once, shared by every test and kept until the program ends.
FakeSet& Fake() {
  static FakeSet set;
  return set;
}

// A file with `bytes` of data after the magic, for readers that check counts against it.
struct OpenFile {
  // temp is declared before file, so the bytes exist before the constructor body opens them.
  explicit OpenFile(size_t bytes) : temp(TestFiles::Concat({Bytes{'C', 'I', 'V', '3'}, Bytes(bytes, 0)})) {
    file.OpenFile(temp.path());
  }
  TempFile temp;
  File file;
};

}  // namespace

TEST(GameModel, NewAndClearedGamesHoldTheDefaults) {
  Game game;
  // The second pass runs after Clear, so Clear must restore the constructor's values, including
  // non-zero ones such as TurnLimit 540 and the growth settings.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(game.buildingTypes, nullptr);
    EXPECT_EQ(game.techCount, 0);
    EXPECT_EQ(game.tiles, nullptr);
    EXPECT_EQ(game.players, nullptr);
    EXPECT_EQ(game.cities.Count(), 0);
    EXPECT_EQ(game.TurnLimit, 540);
    EXPECT_EQ(game.CultureValueFor1City, 20000);
    EXPECT_EQ(game.CultureValueForCivilization, 100000);
    EXPECT_EQ(game.TerrainForDomination, 66);
    EXPECT_EQ(game.PopulationForDomination, 66);
    EXPECT_EQ(game.builtInRules, nullptr);
    EXPECT_EQ(game.cities.GrowBy(), 16);
    EXPECT_EQ(game.nameLookup.ShrinkSlack(), 32);
    EXPECT_TRUE(game.scenario.DefaultGameRules);
    game.Clear();
  }
}

TEST(GameModel, ClearFreesWhatTheGameOwnsAndResetsIt) {
  Game game;
  // The arrays are made with new[], and afterwards each pointer must be null with its count reset.
  // 32 players are allocated while playerCount is only 3.
  game.tiles = new CIV::Tile[10];
  game.tileCount = 10;
  game.players = new CIV::Player[32];
  game.playerCount = 3;
  game.TechMask = new int32_t[4];
  game.histogram = new CIV::HistogramEntry[2];
  game.histogram[0].players = new CIV::HistogramEntry::PlayerInfo[3];
  game.histogramCount = 2;
  game.Width = 10;
  game.TurnLimit = 1;
  game.savMajorVersion = 24;
  game.version.Title = "Title";
  game.scenario.TimePlayed = 99;
  CIV::Unit unit;
  unit.ID = 5;
  game.units.Insert(unit, INT32_MAX);
  // unitsByPosition takes an entry from units, and both must be emptied.
  game.unitsByPosition.Insert(game.units.At(0), INT32_MAX);
  game.useDefaultNames = true;

  game.Clear();
  EXPECT_EQ(game.tiles, nullptr);
  EXPECT_EQ(game.tileCount, 0);
  EXPECT_EQ(game.players, nullptr);
  EXPECT_EQ(game.playerCount, 0);
  EXPECT_EQ(game.TechMask, nullptr);
  EXPECT_EQ(game.histogram, nullptr);
  EXPECT_EQ(game.Width, 0);
  EXPECT_EQ(game.TurnLimit, 540);
  EXPECT_EQ(game.savMajorVersion, 0);
  EXPECT_STREQ(game.version.Title.c_str(), "");
  EXPECT_EQ(game.scenario.TimePlayed, 0);
  EXPECT_EQ(game.units.Count(), 0);
  EXPECT_EQ(game.unitsByPosition.Count(), 0);
  EXPECT_FALSE(game.useDefaultNames);
}

TEST(GameModel, BuiltInTablesAreSharedAndNeverFreedByTheGame) {
  FakeSet& set = Fake();
  OpenFile data(64);
  // Round 1 clears the game by hand; the other rounds leave it to the destructor when the
  // unique_ptr is replaced or goes out of scope.
  for (int round = 0; round < 3; ++round) {
    auto game = std::make_unique<Game>();
    game->builtInRules = &set.record;
    game->InstallBuiltInRules();
    EXPECT_EQ(game->buildingTypes, set.buildings);
    EXPECT_EQ(game->buildingTypeCount, 3);
    EXPECT_EQ(game->techs, set.techs);
    EXPECT_EQ(game->worldSizeInfoCount, 5);
    EXPECT_TRUE(game->IsBuiltInTable(game->techs, &RulesSet::techs));

    // A section of the file replaces one table; the other tables stay the set's.
    game->ReplaceRulesTable(game->buildingTypes, game->buildingTypeCount, &RulesSet::buildingTypes,
                            2, data.file);
    EXPECT_NE(game->buildingTypes, set.buildings);
    EXPECT_EQ(game->buildingTypeCount, 2);
    EXPECT_FALSE(game->IsBuiltInTable(game->buildingTypes, &RulesSet::buildingTypes));
    // This second replace starts from a table the game already holds from the file, not from a set
    // row.
    game->ReplaceRulesTable(game->buildingTypes, game->buildingTypeCount, &RulesSet::buildingTypes,
                            1, data.file);
    EXPECT_EQ(game->buildingTypeCount, 1);

    // A second VER# keeps the table read from the file.
    CIV::BuildingType* own = game->buildingTypes;
    game->InstallBuiltInRules();
    EXPECT_EQ(game->buildingTypes, own);
    EXPECT_EQ(game->techs, set.techs);
    if (round == 1) game->Clear();
  }
  // The set rows are unchanged after three games, so none of the games freed or overwrote the
  // shared tables.
  EXPECT_STREQ(set.buildings[1].name.c_str(), "Temple");
  EXPECT_STREQ(set.techs[0].civilopediaEntry.c_str(), "TECH_Bronze_Working");
}

TEST(GameModel, ReplacingARulesTable) {
  OpenFile data(40);  // room for 10 rows of a 4-byte length each
  Game game;
  // The pointer and count are passed so they can be replaced in place. The RulesSet member is
  // passed alongside the table it belongs to.
  game.ReplaceRulesTable(game.techs, game.techCount, &RulesSet::techs, 10, data.file);
  EXPECT_NE(game.techs, nullptr);
  EXPECT_EQ(game.techCount, 10);
  // A count of 0 or less leaves no table and keeps the count as read.
  game.ReplaceRulesTable(game.techs, game.techCount, &RulesSet::techs, -3, data.file);
  EXPECT_EQ(game.techs, nullptr);
  EXPECT_EQ(game.techCount, -3);
  // A count the data cannot hold is refused before anything is allocated or replaced.
  game.ReplaceRulesTable(game.techs, game.techCount, &RulesSet::techs, 2, data.file);
  CIV::Tech* before = game.techs;
  EXPECT_EQ(ReaderError([&] {
              game.ReplaceRulesTable(game.techs, game.techCount, &RulesSet::techs, 11, data.file);
            }),
            "CIV::File::CheckCount : Count exceeds the data left");
  EXPECT_EQ(game.techs, before);
  EXPECT_EQ(game.techCount, 2);
}

TEST(GameModel, NameLookup) {
  Game game;
  EXPECT_EQ(game.LookupName("PRTO_Settler"), nullptr);
  const char* keys[] = {"PRTO_Worker", "PRTO_Settler", "PRTO_Archer", "PRTO_Warrior"};
  const char* names[] = {"Worker", "Settler", "Archer", "Warrior"};
  // The entries go in unsorted, and Sort runs before any lookup.
  for (int i = 0; i < 4; ++i) game.nameLookup.Insert({keys[i], names[i]}, INT32_MAX);
  game.nameLookup.Sort();
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(game.LookupName(keys[i]), names[i]);
  // Only whole keys match: a prefix and a longer key both miss.
  EXPECT_EQ(game.LookupName("PRTO_Worke"), nullptr);
  EXPECT_EQ(game.LookupName("PRTO_Workers"), nullptr);

  Game::CivilopediaEntryToNameLookup a{"A\xC0", nullptr}, b{"A\x10", nullptr};
  EXPECT_GT(Game::CompareLookupKeys(&a, &b), 0);  // bytes compare unsigned
  EXPECT_EQ(Game::CompareLookupKeys(&a, &a), 0);
}

TEST(GameModel, CitiesByIdAndCapitals) {
  Game game;
  // The IDs go in out of order, and Sort orders them before FindCityById.
  for (int id : {40, 7, 19}) {
    CIV::City city;
    city.ID = id;
    city.Name = id == 19 ? "Rome" : "Other";
    game.cities.Insert(city, INT32_MAX);
  }
  game.cities.Sort();
  ASSERT_NE(game.FindCityById(19), nullptr);
  EXPECT_STREQ(game.FindCityById(19)->Name.c_str(), "Rome");
  EXPECT_EQ(game.FindCityById(20), nullptr);

  game.players = new CIV::Player[32];
  game.playerCount = 2;
  game.players[1].CapitalCityID = 19;
  // Player 0's capital ID 3 names no city, so its lookup gives null.
  game.players[0].CapitalCityID = 3;
  EXPECT_STREQ(game.GetCapitalCity(1)->Name.c_str(), "Rome");
  EXPECT_EQ(game.GetCapitalCity(0), nullptr);
  // Indexes below 0 or at playerCount give null even though 32 players are allocated.
  EXPECT_EQ(game.GetCapitalCity(-1), nullptr);
  EXPECT_EQ(game.GetCapitalCity(2), nullptr);
}

TEST(GameModel, TradeFlagsComeFromTechsAndLighthouses) {
  Game game;
  // Tech 0 carries both trade bits, tech 1 only 0x2000, which gives sea trade, and tech 2 neither.
  game.techCount = 3;
  game.techs = new CIV::Tech[3];
  game.techs[0].flagBits = 0x6000;  // both
  game.techs[1].flagBits = 0x2000;  // sea
  game.techs[2].flagBits = 0x0001;
  // TechMask holds one bit per player for each tech. Player 1 has tech 0 and player 2 has tech 1,
  // while players 3 and 31 hold only tech 2, which grants no trade.
  game.TechMask = new int32_t[3]{1 << 1, 1 << 2, 1 << 3 | int32_t(0x80000000u)};
  game.buildingTypeCount = 2;
  game.buildingTypes = new CIV::BuildingType[2];
  // Building type 1 carries wonder bit 0x1, and a player with a completed count for it gets sea
  // trade.
  game.buildingTypes[1].greatWondersBits = 0x1;
  game.players = new CIV::Player[32];
  game.playerCount = 32;
  // Player 4 completed the lighthouse; player 5 holds counts for more building types than the
  // rules have (only the known ones are looked at); player 6 had its flags set before.
  game.players[4].CompletedBuildingCount.Insert(0, INT32_MAX);
  game.players[4].CompletedBuildingCount.Insert(1, INT32_MAX);
  // Player 5 has 40 counts, but index 1 is zero, so it lacks that building.
  for (int i = 0; i < 40; ++i) game.players[5].CompletedBuildingCount.Insert(i == 1 ? 0 : 5, INT32_MAX);
  game.players[6].HasSeaTrade = game.players[6].HasOceanTrade = true;

  game.SetTradeFlags();
  struct Expect {
    int player;
    bool sea;
    bool ocean;
  } expected[] = {{0, false, false}, {1, true, true},  {2, true, false}, {3, false, false},
                  {4, true, false},  {5, false, false}, {6, true, true},  {31, false, false}};
  // Player 6 is expected to keep both flags it had, so SetTradeFlags leaves set flags in place
  // here.
  for (const Expect& e : expected) {
    EXPECT_EQ(game.players[e.player].HasSeaTrade, e.sea) << e.player;
    EXPECT_EQ(game.players[e.player].HasOceanTrade, e.ocean) << e.player;
  }
}

TEST(GameModel, TradeFlagsLookOnlyAtThePlayersInPlay) {
  Game game;
  game.techCount = 1;
  game.techs = new CIV::Tech[1];
  game.techs[0].flagBits = 0x6000;
  // A mask of -1 gives every player the tech, so only playerCount limits who gets the flags.
  game.TechMask = new int32_t[1]{-1};
  game.players = new CIV::Player[32];
  game.playerCount = 2;
  game.SetTradeFlags();
  EXPECT_TRUE(game.players[1].HasOceanTrade);
  // Player 2 is at playerCount 2 and stays unset.
  EXPECT_FALSE(game.players[2].HasOceanTrade);
  // A damaged count larger than the table never reaches past its 32 slots.
  game.playerCount = 1000;
  game.SetTradeFlags();
  EXPECT_TRUE(game.players[31].HasOceanTrade);
}
