// The save sections read by version code: values written at their offsets in builder-made
// saves arrive in the right fields, for each layout variant.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "civ/Game.h"
#include "rules/BuiltInRules.h"
#include "support/ReaderError.h"
#include "support/SaveSectionsBuilder.h"

using CIV::Game;
using namespace TestFiles;

namespace {

// Writes the bytes to a temporary file and loads it with both flags false. It returns an empty
// string or the reader's error text.
std::string Load(Game& game, const Bytes& save) {
  TempFile file(save);
  return ReaderError([&] { game.Load(file.path(), false, false); });
}

// A save of `code` whose player 1 is in play, on a 4 x 2 map of ocean.
SaveContents Basic(int code) {
  // Slot 0 plus player 1. The builder's playerCount of 1 is read back as game.playerCount 2, and
  // 31 is the largest count the reader accepts.
  SaveContents s;
  s.code = code;
  s.game.playerCount = 1;
  s.players.resize(2);
  s.players[1].playerNo = 1;
  s.players[1].raceNo = 3;
  return s;
}

// Runs one reader over a file of "CIV3" followed by `sections`.
template <class Read>
std::string ReadSections(const Bytes& sections, Read read) {
  // The "CIV3" prefix stands in front of the chunks so the reader sees the file's leading tag.
  // `read` then drives one section reader directly, without a full load.
  TempFile file(Concat({Bytes{'C', 'I', 'V', '3'}, sections}));
  CIV::File reader;
  reader.OpenFile(file.path());
  return ReaderError([&] { read(reader); });
}

// Fields stored only from code 6 read 0, an empty password and a TurnLimit of 540 in older saves.
// The culture and domination thresholds are stored only from code 9; older saves keep 20000,
// 100000, 66 and 66. The values this test does not set, such as 0x11 and 3, come from the
// builder's own defaults.
TEST(GameSection, LayoutByVersionCode) {
  for (int code : {1, 4, 6, 8, 9, 11}) {
    SCOPED_TRACE(code);
    SaveContents s = Basic(code);
    s.game.rulesBits = 0x12345;
    s.game.techMask = {0x2, 0x6};
    s.game.greatWonderCityID = {7};
    Game game;
    ASSERT_EQ(Load(game, BuildSaveOf(s)), "");
    EXPECT_EQ(game.PreferencesBits, 0x11);
    EXPECT_EQ(game.RulesBits, 0x12345);
    EXPECT_EQ(game.Difficulty, 3);
    EXPECT_EQ(game.VictoryType, 5);
    EXPECT_EQ(game.WinLoss, 6);
    EXPECT_EQ(game.Turn, 7);
    EXPECT_EQ(game.RandomSeed, 8);
    EXPECT_EQ(game.AIPlayersBits, 0x1E);
    EXPECT_EQ(game.RemainingPlayersBits, 0x1F);
    EXPECT_EQ(game.PowerBarCheck, 0xA1);
    EXPECT_EQ(game.MegaTrainerXLCheck, 0xA2);
    EXPECT_EQ(game.playerCount, 2);
    EXPECT_EQ(game.ContinentCount, 1);
    bool from18 = code >= 6;
    EXPECT_EQ(game.AirBaseCount, from18 ? 11 : 0);
    EXPECT_EQ(game.OutpostCount, from18 ? 14 : 0);
    EXPECT_STREQ(game.AdminPassword.c_str(), from18 ? "secret" : "");
    EXPECT_EQ(game.VictoryPointLimit, from18 ? 15 : 0);
    EXPECT_EQ(game.TurnLimit, from18 ? 16 : 540);
    EXPECT_EQ(game.scenario.TimePlayed, from18 ? 17 : 0);
    bool from24 = code >= 9;
    EXPECT_EQ(game.CultureValueFor1City, from24 ? 18 : 20000);
    EXPECT_EQ(game.CultureValueForCivilization, from24 ? 19 : 100000);
    EXPECT_EQ(game.TerrainForDomination, from24 ? 20 : 66);
    EXPECT_EQ(game.PopulationForDomination, from24 ? 21 : 66);
    // The arrays after the chunk follow the tables of the save's rules.
    if (game.techCount > 0) {
      ASSERT_NE(game.TechMask, nullptr);
      EXPECT_EQ(game.TechMask[0], 0x2);
      EXPECT_EQ(game.TechMask[1], 0x6);
      EXPECT_EQ(game.TechMask[game.techCount - 1], 0);
    } else {
      EXPECT_EQ(game.TechMask, nullptr);
    }
    if (game.buildingTypeCount > 0) {
      EXPECT_EQ(game.GreatWonderCityID[0], 7);
      EXPECT_EQ(game.GreatWonderCityID[game.buildingTypeCount - 1], -1);
    } else {
      EXPECT_EQ(game.GreatWonderCityID, nullptr);
    }
  }
}

// A stated length of 900 goes past the fields, and the rest is skipped. A length of 840 ends
// before the fields do, which forces a backward skip. Player counts 31 and 32 bracket the accepted
// range, and a negative count is refused as well.
TEST(GameSection, LengthAndCounts) {
  struct Case {
    const char* what;
    void (*change)(SaveContents&);
    const char* error;
  } cases[] = {
      {"longer chunk", [](SaveContents& s) { s.game.length = 900; }, ""},
      {"chunk shorter than its fields", [](SaveContents& s) { s.game.length = 840; },
       "CIV::File::SkipBytes : Trying to skip backwards"},
      {"31 players", [](SaveContents& s) { s.game.playerCount = 31; }, ""},
      {"32 players", [](SaveContents& s) { s.game.playerCount = 32; },
       "CIV::Game::ReadGameSection : PlayerCount out of range"},
      {"negative players", [](SaveContents& s) { s.game.playerCount = -1; },
       "CIV::Game::ReadGameSection : PlayerCount out of range"},
  };
  for (const Case& c : cases) {
    SaveContents s = Basic(11);
    c.change(s);
    Game game;
    EXPECT_EQ(Load(game, BuildSaveOf(s)), c.error) << c.what;
  }
}

// Each count in the GAME body is checked against the bytes left before any array is sized. For
// example, a count of 0x10000000 at offset 28 is positive yet still too large, and negative counts
// get their own message.
TEST(GameSection, CountsBeyondTheFileFailBeforeAnythingIsSized) {
  struct Case {
    size_t offset;
    int32_t value;
    const char* error;
  } cases[] = {
      {24, 0x7FFFFFFF, "CIV::File::CheckCount : Count exceeds the data left"},
      {24, -5, "CIV::File::CheckCount : Negative count"},
      {28, 0x10000000, "CIV::File::CheckCount : Count exceeds the data left"},
      {292, 0x7FFFFFFF, "CIV::File::CheckCount : Count exceeds the data left"},
      {292, -1, "CIV::File::CheckCount : Negative count"},
  };
  for (const Case& c : cases) {
    Record body(848);
    // Long writes a 32-bit value at the given offset and returns the record, so the calls chain.
    body.Long(c.offset, c.value).Long(296, 1);
    Game game;
    EXPECT_EQ(ReadSections(SaveChunk("GAME", body.bytes()),
                           [&](CIV::File& f) { game.ReadGameSection(f); }),
              c.error)
        << c.offset;
  }
}

// The tiles are stored in index order, with tile i at (xs[i], ys[i]) and index (Width * y + x) /
// 2. For a width of 4: (0,0) gives 0, (2,0) gives 1, (1,1) gives 5/2 = 2, and (3,1) gives 7/2 = 3.
// Each row therefore uses every other x. ResourceIndex holds 10x + y, so any misplaced tile shows.
TEST(MapSections, FourByTwoMapIndexesTilesRowByRow) {
  SaveContents s = Basic(11);
  s.tiles.resize(4);
  const int32_t xs[4] = {0, 2, 1, 3}, ys[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) s.tiles[size_t(i)].resourceIndex = 10 * xs[i] + ys[i];
  s.tiles[2].cityID = 0xFFFF;
  s.tiles[3].cityID = 0x1234;
  Game game;
  ASSERT_EQ(Load(game, BuildSaveOf(s)), "");
  ASSERT_EQ(game.tileCount, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(game.tiles[i].ResourceIndex, 10 * xs[i] + ys[i]) << i;
    EXPECT_EQ((game.Width * ys[i] + xs[i]) / 2, i);
  }
  // CityID is read as a signed 16-bit value, so 0xFFFF becomes -1 while 0x1234 stays as it is.
  EXPECT_EQ(game.tiles[2].CityID, -1);
  EXPECT_EQ(game.tiles[3].CityID, 0x1234);
  EXPECT_EQ(game.WorldSize, 2);
}

// The 16-bit fields are sign-extended: 0xFFFE gives -2 and 0x8000 gives -32768. From code 9 the
// overlay and bonus bits keep bits beyond the low byte, as with 0x12345 and 0x10203. Terrain byte
// 0x21 splits into Terrain 2 from the high nibble and BaseTerrain 1 from the low one.
TEST(MapSections, TileFieldsByVersionCode) {
  for (int code : {4, 8, 9, 11}) {
    SCOPED_TRACE(code);
    SaveContents s = Basic(code);
    TileSpec& t = s.tiles.emplace_back();
    t.riverInfo = 0x41;
    t.ownerCiv = 200;
    t.topUnitID = 77;
    t.overlayBits = code >= 9 ? 0x12345 : 0x45;
    t.terrainBits = 0x21;
    t.bonusBits = code >= 9 ? 0x10203 : 0x23;
    t.riverData = 9;
    t.barbCampID = 0xFFFE;
    t.colonyID = 3;
    t.continent = 0x8000;
    t.exploredByBits = 0x80000003;
    t.cityWorkingTileID = 0x11;
    t.tradeRoute.fill(-1);
    t.tradeRoute[31] = 0x7FFF;
    t.knownBonusBits[0] = 0xFF;
    t.knownBonusBits[31] = 5;
    Game game;
    ASSERT_EQ(Load(game, BuildSaveOf(s)), "");
    const CIV::Tile& tile = game.tiles[0];
    EXPECT_EQ(tile.RiverInfo, 0x41);
    EXPECT_EQ(tile.OwnerCiv, 200);
    EXPECT_EQ(tile.ResourceIndex, -1);
    EXPECT_EQ(tile.TopUnitID, 77);
    EXPECT_EQ(tile.Image, 1);
    EXPECT_EQ(tile.File, 2);
    EXPECT_EQ(tile.OverlayBits, code >= 9 ? 0x12345 : 0x45);
    EXPECT_EQ(tile.BonusBits, code >= 9 ? 0x10203 : 0x23);
    EXPECT_EQ(tile.Terrain, 2);
    EXPECT_EQ(tile.BaseTerrain, 1);
    EXPECT_EQ(tile.RiverData, 9);
    EXPECT_EQ(tile.BarbCampID, -2);
    EXPECT_EQ(tile.ColonyID, 3);
    EXPECT_EQ(tile.Continent, -32768);
    EXPECT_EQ(tile.ExploredByBits, int32_t(0x80000003));
    EXPECT_EQ(tile.CityWorkingTileID, 0x11);
    EXPECT_EQ(tile.TradeRoute[0], -1);
    EXPECT_EQ(tile.TradeRoute[31], 0x7FFF);
    EXPECT_EQ(tile.KnownBonusBits[0], 0xFF);
    EXPECT_EQ(tile.KnownBonusBits[31], 5);
  }
}

// From code 9, the high nibble (StoredTerrain) and the low nibble (StoredBaseTerrain) are
// remapped; codes 4 and 8 keep them. For example, 0xCD gives 12 and 13, which become 10 and 11.
// From 0x9A, 9 and 10 become 15 and 16, and 14 and 15 both become 0. Values such as 8, 2 and 7
// stay unchanged.
TEST(MapSections, TerrainOfVersion24SavesIsRemapped) {
  struct Case {
    int code;
    int32_t byte;
    int32_t storedTerrain, terrain, storedBase, base;
  } cases[] = {
      {11, 0xB7, 11, 9, 7, 7},   {8, 0xB7, 11, 11, 7, 7},  {9, 0xCD, 12, 10, 13, 11},
      {11, 0x9A, 9, 15, 10, 16}, {11, 0xEF, 14, 0, 15, 0}, {11, 0x82, 8, 8, 2, 2},
      {4, 0xEF, 14, 14, 15, 15},
  };
  for (const Case& c : cases) {
    SaveContents s = Basic(c.code);
    s.tiles.emplace_back().terrainBits = c.byte;
    Game game;
    ASSERT_EQ(Load(game, BuildSaveOf(s)), "");
    const CIV::Tile& tile = game.tiles[0];
    EXPECT_EQ(tile.StoredTerrain, c.storedTerrain) << c.code << " " << c.byte;
    EXPECT_EQ(tile.Terrain, c.terrain) << c.code << " " << c.byte;
    EXPECT_EQ(tile.StoredBaseTerrain, c.storedBase) << c.code << " " << c.byte;
    EXPECT_EQ(tile.BaseTerrain, c.base) << c.code << " " << c.byte;
  }
}

// An odd width, a negative side or a zero side fails the size check. Sizes that pass it but need
// more tiles than the file holds fail the count check instead. 0x40000000 by 0x40000000, whose
// tile count does not fit in 32 bits, and 1000 by 1000 are both refused there.
TEST(MapSections, MapSizesThatCannotBeTiledAreRefused) {
  struct Case {
    int32_t width, height;
    const char* error;
  } cases[] = {
      {5, 2, "CIV::Game::ReadTiles : Bad map size"},
      {-4, 2, "CIV::Game::ReadTiles : Bad map size"},
      {4, -2, "CIV::Game::ReadTiles : Bad map size"},
      {0, 0x7FFFFFFF, "CIV::Game::ReadTiles : Bad map size"},
      {4, 0, "CIV::Game::ReadTiles : Bad map size"},
      {0x40000000, 0x40000000, "CIV::File::CheckCount : Count exceeds the data left"},
      {1000, 1000, "CIV::File::CheckCount : Count exceeds the data left"},
  };
  for (const Case& c : cases) {
    SaveContents s = Basic(11);
    s.world = {c.width, c.height, 2};
    s.tiles.resize(1);
    Game game;
    // The builder writes the few tiles it can; the reader must refuse before reading them.
    SaveContents small = s;
    small.world = {4, 2, 2};
    // The builder makes a valid 4 by 2 save. The WRLD section is then found by its bytes and
    // overwritten at that position with the bad dimensions.
    Bytes save = BuildSaveOf(small);
    Bytes wrld = WorldSection(WorldSpec{4, 2, 2});
    Bytes bad = WorldSection(s.world);
    auto at = std::search(save.begin(), save.end(), wrld.begin(), wrld.end());
    ASSERT_NE(at, save.end());
    std::copy(bad.begin(), bad.end(), at);
    EXPECT_EQ(Load(game, save), c.error) << c.width << " x " << c.height;
  }
}

// The limit changes only when all of these hold: the code is at least 9, the flag is set, the
// world size names an existing row, row 2 exists, and row 2 has a non-zero width. With world size
// 4 at 100 by 100 and row 2 at 70 by 70, the expected value is 100000 * 100 / 70 = 142857. Each
// comment on a case marks which condition it breaks.
TEST(MapSections, CultureLimitScalesWithTheMapInVersion24Saves) {
  struct Case {
    int code;
    bool scales;
    int32_t worldSize;
    int32_t rows;
    int32_t standardWidth;
    int32_t expected;
  } cases[] = {
      {9, true, 4, 5, 70, 100000 * 100 / 70},
      {11, true, 4, 5, 70, 100000 * 100 / 70},
      {11, true, 2, 5, 70, 100000},  // the standard size itself
      {9, false, 4, 5, 70, 100000},
      {8, true, 4, 5, 70, 100000},
      {9, true, 5, 5, 70, 100000},   // no such world size
      {9, true, -1, 5, 70, 100000},
      {9, true, 1, 2, 70, 100000},   // no standard size
      {9, true, 4, 5, 0, 100000},    // a standard size of no extent
  };
  for (const Case& c : cases) {
    Game game;
    // The game's fields are set by hand so that ReadWorldDetails can be run on the WRLD section
    // alone.
    game.savVersionCode = int8_t(c.code);
    game.civilizationCultureLimitScalesWithMapSize = c.scales;
    game.worldSizeInfoCount = c.rows;
    game.worldSizeInfos = new CIV::WorldSizeInfo[size_t(c.rows)];
    for (int32_t r = 0; r < c.rows; ++r) {
      game.worldSizeInfos[r].width = r == 2 ? c.standardWidth : 100;
      game.worldSizeInfos[r].height = r == 2 ? c.standardWidth : 100;
    }
    EXPECT_EQ(ReadSections(WorldSection(WorldSpec{4, 2, c.worldSize}),
                           [&](CIV::File& f) { game.ReadWorldDetails(f); }),
              "");
    EXPECT_EQ(game.CultureValueForCivilization, c.expected)
        << c.code << " " << c.worldSize << " " << c.rows;
  }
}

TEST(MapSections, ContinentsAndResourceCounts) {
  SaveContents s = Basic(11);
  // Each pair is a continent's type and its tile count.
  s.continents = {{0, 3}, {1, 5}, {1, 7}};
  Game game;
  ASSERT_EQ(Load(game, BuildSaveOf(s)), "");
  ASSERT_EQ(game.ContinentCount, 3);
  EXPECT_EQ(game.continents[0].Type, 0);
  EXPECT_EQ(game.continents[0].TileCount, 3);
  EXPECT_EQ(game.continents[2].Type, 1);
  EXPECT_EQ(game.continents[2].TileCount, 7);
}

TEST(Players, RecordLayoutByVersionCode) {
  for (int code : {1, 2, 4, 6, 8, 11}) {
    SCOPED_TRACE(code);
    SaveContents s = Basic(code);
    s.game.playerCount = 2;
    s.players.resize(3);
    PlayerSpec& p = s.players[1];
    p.capitalCityID = 41;
    p.gold1 = 100;
    p.gold2 = 25;
    p.score = 12.5f;
    p.government = 4;
    p.era = 2;
    p.currentResearch = 17;
    p.armyCount = 3;
    p.cityCount = 9;
    p.taxRate = 60;
    p.warStatus[2] = 2;
    p.embargos[2] = 1;
    p.contact[31] = 0x55;
    p.colour = 12;
    p.name = "Bismarck";
    p.adjective = "German";
    p.victoryPoints = 250;
    p.password = "pw";
    p.citiesFoundedCount = 6;
    p.totalCulture = 4321;
    p.diploEntries = {{2, 5, 3, 0}, {2, 6, 4, 1}, {31, 1, 0, 0}};
    p.firstCompletedBuilding = 2;
    p.firstSpaceshipPart = 3;
    p.firstResourceAvailable = 4;
    p.techQueue = {5, 6};
    s.players[2].playerNo = 2;
    s.players[2].raceNo = 7;
    s.players[2].score = 12.49f;
    Game game;
    ASSERT_EQ(Load(game, BuildSaveOf(s)), "");
    ASSERT_NE(game.players, nullptr);
    const CIV::Player& player = game.players[1];
    EXPECT_EQ(player.PlayerNo, 1);
    EXPECT_EQ(player.RaceNo, 3);
    EXPECT_EQ(player.CapitalCityID, 41);
    EXPECT_EQ(player.Gold, 125);
    EXPECT_EQ(player.Score, 13);
    EXPECT_EQ(game.players[2].Score, 12);
    EXPECT_EQ(player.Government, 4);
    EXPECT_EQ(player.Era, 2);
    EXPECT_EQ(player.CurrentResearch, 17);
    EXPECT_EQ(player.ArmyCount, 3);
    EXPECT_EQ(player.CityCount, 9);
    EXPECT_EQ(player.TaxRate, 60);
    EXPECT_EQ(player.WarStatus[2], 2);
    EXPECT_EQ(player.WarStatus[3], 0);
    EXPECT_EQ(player.Embargos[2], 1);
    EXPECT_EQ(player.Contact[31], 0x55);
    EXPECT_EQ(player.Colour, 12);
    EXPECT_STREQ(player.Name.c_str(), "Bismarck");
    EXPECT_STREQ(player.Adjective.c_str(), "German");
    bool from18 = code >= 6;
    EXPECT_EQ(player.VictoryPoints, from18 ? 250 : 0);
    EXPECT_STREQ(player.Password.c_str(), from18 ? "pw" : "");
    EXPECT_EQ(player.CitiesFoundedCount, from18 ? 6 : 0);
    EXPECT_EQ(player.TotalCulture, 4321);
    // The entry {2, 6, 4, 1} is the second in player 2's list, and it is read back as type 6, data
    // 4 and 1.
    ASSERT_EQ(player.DiploEntries[2].Count(), 2);
    EXPECT_EQ(player.DiploEntries[2][1].EntryType, 6);
    EXPECT_EQ(player.DiploEntries[2][1].Data1, 4);
    EXPECT_EQ(player.DiploEntries[2][1].Data2, 1);
    EXPECT_EQ(player.DiploEntries[31].Count(), 1);
    EXPECT_EQ(player.DiploEntries[0].Count(), 0);

    ASSERT_EQ(player.CompletedBuildingCount.Count(), game.buildingTypeCount);
    ASSERT_EQ(player.Resources.Count(), game.naturalResourceCount);
    if (game.buildingTypeCount > 0) {
      EXPECT_EQ(player.CompletedBuildingCount[0], 2);
    }
    if (player.SpaceShipPartCount.Count() > 0) {
      EXPECT_EQ(player.SpaceShipPartCount[0], 3);
    }
    if (game.naturalResourceCount > 0) {
      EXPECT_EQ(player.Resources[0].NumberAvailable, 4);
      EXPECT_TRUE(player.Resources[0].HasResource[1]);
      EXPECT_FALSE(player.Resources[0].HasResource[2]);
      EXPECT_TRUE(player.Resources[0].Tradeable[2]);
      EXPECT_FALSE(player.Resources[0].ImportExport[1]);
    }
    // An empty slot has no extended data.
    EXPECT_EQ(game.players[5].RaceNo, -1);
    EXPECT_EQ(game.players[5].CompletedBuildingCount.Count(), 0);
    EXPECT_EQ(game.players[5].Resources.Count(), 0);
    EXPECT_EQ(game.players[5].SpaceShipPartCount.Count(), 0);
  }
}

// -0.5 gives 0, so halves round upward rather than away from zero. NaN gives 0, and out-of-range
// floats clamp to INT32_MAX or INT32_MIN. The gold sum wraps: INT32_MAX + 1 gives INT32_MIN, and
// INT32_MIN - 1 gives INT32_MAX.
TEST(Players, ScoreRoundsAndDamagedValuesStayDefined) {
  struct Case {
    float score;
    int32_t gold1, gold2;
    int32_t expectedScore, expectedGold;
  } cases[] = {
      {12.5f, 100, 25, 13, 125},
      {12.49f, -10, 3, 12, -7},
      {-0.5f, 0, 0, 0, 0},
      {std::numeric_limits<float>::quiet_NaN(), INT32_MAX, 1, 0, INT32_MIN},
      {1e20f, 0, 0, INT32_MAX, 0},
      {-1e20f, INT32_MIN, -1, INT32_MIN, INT32_MAX},
  };
  for (const Case& c : cases) {
    SaveContents s = Basic(11);
    s.players[1].score = c.score;
    s.players[1].gold1 = c.gold1;
    s.players[1].gold2 = c.gold2;
    Game game;
    ASSERT_EQ(Load(game, BuildSaveOf(s)), "");
    EXPECT_EQ(game.players[1].Score, c.expectedScore) << c.score;
    EXPECT_EQ(game.players[1].Gold, c.expectedGold) << c.gold1 << " + " << c.gold2;
  }
}

TEST(Players, ExtendedDataFollowsTheRulesTables) {
  // Set B has every table the extended data repeats; a 24.10 save reads it all.
  TableCounts b = CountsOf(*BuiltInRulesB());
  ASSERT_GT(b.buildings, 0);
  ASSERT_GT(b.unitTypes, 0);
  ASSERT_GT(b.resources, 0);
  ASSERT_GT(b.spaceshipParts, 0);
  SaveContents s = Basic(11);
  s.players[1].firstSpaceshipPart = 9;
  Game game;
  ASSERT_EQ(Load(game, BuildSaveOf(s)), "");
  EXPECT_EQ(game.players[1].SpaceShipPartCount.Count(), b.spaceshipParts);
  EXPECT_EQ(game.players[1].SpaceShipPartCount[0], 9);
  // One slot too few repeated values and the next chunk is read in the wrong place.
  s.countsGiven = true;
  s.counts = b;
  s.counts.unitTypes -= 1;
  Game other;
  EXPECT_NE(Load(other, BuildSaveOf(s)), "");
}

// seaTech is the first tech whose bits under 0x6000 are exactly 0x2000. oceanTech is the first
// with 0x4000 set. In techMask, bit n of a tech's value marks player n as knowing it. Player 1
// thus knows the ocean tech and player 2 the sea tech. Player 1's sea flag depends on whether the
// ocean tech also carries 0x2000. Players 0 and 3 know neither tech.
TEST(Players, TradeFlagsFollowTheTechsKnownAtTheEndOfTheLoad) {
  // Techs of set B that carry sea trade alone and ocean trade.
  const RulesSet* b = BuiltInRulesB();
  int32_t seaTech = -1, oceanTech = -1;
  for (int32_t t = 0; t < b->techCount; ++t) {
    int32_t bits = b->techs[t].flagBits & 0x6000;
    if (bits == 0x2000 && seaTech < 0) seaTech = t;
    if ((bits & 0x4000) && oceanTech < 0) oceanTech = t;
  }
  ASSERT_GE(seaTech, 0);
  ASSERT_GE(oceanTech, 0);
  SaveContents s = Basic(11);
  s.game.playerCount = 2;
  s.players.resize(3);
  s.players[2].raceNo = 5;
  s.game.techMask.assign(size_t(b->techCount), 0);
  s.game.techMask[size_t(seaTech)] = 1 << 2;
  s.game.techMask[size_t(oceanTech)] = 1 << 1;
  Game game;
  ASSERT_EQ(Load(game, BuildSaveOf(s)), "");
  EXPECT_EQ(game.players[1].HasSeaTrade, (b->techs[oceanTech].flagBits & 0x2000) != 0);
  EXPECT_TRUE(game.players[1].HasOceanTrade);
  EXPECT_TRUE(game.players[2].HasSeaTrade);
  EXPECT_FALSE(game.players[2].HasOceanTrade);
  EXPECT_FALSE(game.players[0].HasSeaTrade);
  EXPECT_FALSE(game.players[3].HasOceanTrade);
}

TEST(Players, HostileCountsFailCleanly) {
  // A diplomatic-entry count and a queue size beyond the data left.
  for (size_t which : {0u, 1u}) {
    SaveContents s = Basic(11);
    Bytes save = BuildSaveOf(s);
    // The first slot's first DiploEntryCount sits right after its LEAD record; its queue size
    // right before the second LEAD chunk.
    const char lead[] = "LEAD";
    auto first = std::search(save.begin(), save.end(), lead, lead + 4);
    ASSERT_NE(first, save.end());
    size_t at;
    // The offset counts 8 + 5532 bytes from where the first LEAD name starts.
    if (which == 0) {
      at = size_t(first - save.begin()) + 8 + 5532;
    } else {
      auto second = std::search(first + 4, save.end(), lead, lead + 4);
      at = size_t(second - save.begin()) - 4;
    }
    // The four bytes, least significant first, make the count 0x7FFFFFFF.
    save[at] = 0xFF;
    save[at + 1] = 0xFF;
    save[at + 2] = 0xFF;
    save[at + 3] = 0x7F;
    Game game;
    EXPECT_EQ(Load(game, save), "CIV::File::CheckCount : Count exceeds the data left") << which;
  }
}

// Units are sorted by ID into 3, 5, 7. unitsByPosition gives 5 at (2,3), then 3 at (2,9), then 7
// at (4,2), which matches ordering by x and then by y. flags1 0x24 sets Flags1Bit20 and
// Flags1Bit04, and unit 5's 0x20 leaves Flags1Bit04 clear. Unit 7's owner is not set here and
// reads 1.
TEST(Units, RecordsByVersionCodeSortedByIdAndPosition) {
  for (int code : {1, 3, 8, 11}) {
    SCOPED_TRACE(code);
    SaveContents s = Basic(code);
    UnitSpec a;
    a.id = 7;
    a.x = 4;
    a.y = 2;
    a.flags1 = 0x24;
    a.flags2 = 0x01;
    a.name = "Seven";
    a.unitType = 12;
    a.workerJob = 3;
    a.gotoX = 9;
    a.gotoY = 11;
    a.loadedOnUnitID = 5;
    UnitSpec b;
    b.id = 3;
    b.x = 2;
    b.y = 9;
    b.owner = 2;
    b.c3cFlags = 0x02000000;  // followed by IDLS
    b.length = code >= 9 ? 472 : -1;
    UnitSpec c;
    c.id = 5;
    c.x = 2;
    c.y = 3;
    c.flags1 = 0x20;
    s.units = {a, b, c};
    Game game;
    ASSERT_EQ(Load(game, BuildSaveOf(s)), "");
    ASSERT_EQ(game.units.Count(), 3);
    EXPECT_EQ(game.units[0].ID, 3);
    EXPECT_EQ(game.units[1].ID, 5);
    EXPECT_EQ(game.units[2].ID, 7);
    const CIV::Unit& seven = game.units[2];
    EXPECT_EQ(seven.X, 4);
    EXPECT_EQ(seven.Y, 2);
    EXPECT_EQ(seven.Owner, 1);
    EXPECT_EQ(seven.UnitType, 12);
    EXPECT_TRUE(seven.Flags1Bit20);
    EXPECT_TRUE(seven.Flags1Bit04);
    EXPECT_TRUE(seven.Flags2Bit01);
    EXPECT_FALSE(game.units[1].Flags1Bit04);
    EXPECT_STREQ(seven.Name.c_str(), "Seven");
    EXPECT_EQ(seven.WorkerJob, 3);
    EXPECT_EQ(seven.LoadedOnUnitID, 5);
    EXPECT_EQ(seven.GotoX, 9);
    EXPECT_EQ(seven.GotoY, 11);
    EXPECT_EQ(game.units[0].Owner, 2);
    ASSERT_EQ(game.unitsByPosition.Count(), 3);
    EXPECT_EQ(game.unitsByPosition[0]->ID, 5);
    EXPECT_EQ(game.unitsByPosition[1]->ID, 3);
    EXPECT_EQ(game.unitsByPosition[2]->ID, 7);
  }
}

// A stated length shorter than the version's fields forces a backward skip. The pairs bracket each
// minimum: 391 loads and 390 fails at code 3, and 455 loads and 454 fails at code 9. Code 8 also
// fails at 390, and code 11 fails at 454.
TEST(Units, ShortestRecordOfEachVersion) {
  struct Case {
    int code;
    int32_t length;
    bool loads;
  } cases[] = {
      {1, 279, true},  {2, 278, false}, {3, 391, true},  {3, 390, false}, {8, 390, false},
      {9, 455, true},  {9, 454, false},  {11, 454, false}, {11, 600, true},
  };
  for (const Case& c : cases) {
    SaveContents s = Basic(c.code);
    UnitSpec u;
    u.length = c.length;
    s.units = {u};
    Game game;
    std::string error = Load(game, BuildSaveOf(s));
    EXPECT_EQ(error, c.loads ? "" : "CIV::File::SkipBytes : Trying to skip backwards")
        << c.code << " " << c.length;
  }
}

TEST(Units, FlaggedUnitWithoutItsIdlsChunkFails) {
  SaveContents s = Basic(11);
  UnitSpec u;
  u.c3cFlags = 0x02000000;
  s.units = {u};
  Bytes save = BuildSaveOf(s);
  const char idls[] = "IDLS";
  auto at = std::search(save.begin(), save.end(), idls, idls + 4);
  ASSERT_NE(at, save.end());
  *at = 'X';
  Game game;
  EXPECT_EQ(Load(game, save), "CIV::File::SeekChunk : EOF");
}

// Cities are sorted by ID into 4, 9, 12. X 0xFFFE is read as a signed 16-bit value, -2. City 12 is
// built with strayChunkFirst set, and its load must still succeed. Year reads -2000 from code 6
// and 1000 before that. Only the sum of the corrupt and uncorrupt gold is checked.
TEST(Cities, ChunksByVersionCodeSortedById) {
  for (int code : {4, 6, 11}) {
    SCOPED_TRACE(code);
    SaveContents s = Basic(code);
    CitySpec a;
    a.id = 12;
    a.x = 0xFFFE;
    a.y = 3;
    a.owner = 200;
    a.flags = 0x10002;
    a.name = "Twelve";
    a.strayChunkFirst = true;
    a.citizens = {{3, 1}, {0, 2}};
    a.buildingEntries = {{10, -1, 0}, {20, 2, 5}, {30, -1, 0}, {40, 0, 6}, {50, 3, 7}};
    CitySpec b;
    b.id = 4;
    b.shieldsPerTurn = 8;
    b.cultureOfOwner = 77;
    CitySpec c;
    c.id = 9;
    s.cities = {a, b, c};
    Game game;
    ASSERT_EQ(Load(game, BuildSaveOf(s)), "");
    ASSERT_EQ(game.cities.Count(), 3);
    EXPECT_EQ(game.cities[0].ID, 4);
    EXPECT_EQ(game.cities[1].ID, 9);
    EXPECT_EQ(game.cities[2].ID, 12);
    const CIV::City& twelve = game.cities[2];
    EXPECT_EQ(twelve.X, -2);
    EXPECT_EQ(twelve.Y, 3);
    EXPECT_EQ(twelve.Owner, 200);
    EXPECT_EQ(twelve.CityFlags, 0x10002);
    EXPECT_STREQ(twelve.Name.c_str(), "Twelve");
    EXPECT_EQ(twelve.Year, code >= 6 ? -2000 : 1000);
    EXPECT_EQ(twelve.UnhappyNoReasonPercent, 10);
    EXPECT_EQ(twelve.UnhappyOtherCityImprovementsPercent, 18);
    EXPECT_EQ(twelve.TotalFood, 40);
    EXPECT_EQ(twelve.ShieldsCollected, 10);
    EXPECT_EQ(twelve.ConstructingType, 2);
    EXPECT_EQ(twelve.CulturalInfluence, 3);
    EXPECT_EQ(twelve.CorruptGoldPerTurn + twelve.UncorruptGoldPerTurn, 5);
    ASSERT_EQ(twelve.Citizens.Count(), 2);
    EXPECT_EQ(twelve.Citizens[0].Type, 3);
    EXPECT_EQ(twelve.Citizens[1].Nationality, 2);
    EXPECT_EQ(twelve.Citizens[1].TileWorked, 7);
    EXPECT_EQ(twelve.Citizens[1].ID, 101);
    // Entries not built are dropped; those within the building table keep their index as type.
    int32_t kept = game.buildingTypeCount >= 5 ? 3 : 0;
    ASSERT_EQ(twelve.Buildings.Count(), kept);
    if (kept == 3) {
      EXPECT_EQ(twelve.Buildings[0].Type, 1);
      EXPECT_EQ(twelve.Buildings[0].BuiltByPlayer, 2);
      EXPECT_EQ(twelve.Buildings[0].Year, 20);
      EXPECT_EQ(twelve.Buildings[1].Type, 3);
      EXPECT_EQ(twelve.Buildings[1].BuiltByPlayer, 0);
      EXPECT_EQ(twelve.Buildings[2].Type, 4);
      EXPECT_EQ(twelve.Buildings[2].Culture, 7);
    }
    const CIV::City& four = game.cities[0];
    EXPECT_EQ(four.ShieldsPerTurn, 8);
    EXPECT_EQ(four.TotalCulture[1], 77);
    EXPECT_EQ(four.Citizens.Count(), 0);
    EXPECT_EQ(four.Buildings.Count(), 0);
  }
}

TEST(Cities, BuildingEntriesPastTheTableAreLeftOut) {
  // A 24.10 save has the 83 buildings of set B; entries beyond them name no building type.
  SaveContents s = Basic(11);
  CitySpec c;
  int32_t types = CountsOf(*BuiltInRulesB()).buildings;
  // There are types + 2 entries, all built by player 1. The last two fall past the table and must
  // be left out.
  for (int32_t b = 0; b < types + 2; ++b) c.buildingEntries.push_back({b, 1, 0});
  s.cities = {c};
  Game game;
  ASSERT_EQ(Load(game, BuildSaveOf(s)), "");
  ASSERT_EQ(game.cities[0].Buildings.Count(), types);
  EXPECT_EQ(game.cities[0].Buildings[types - 1].Type, types - 1);
}

TEST(Cities, HostileCountsFailCleanly) {
  struct Case {
    const char* chunk;
    // POPD's count sits 12 bytes after the name starts and BINF's sits 8. Both are set to
    // 0x0FFFFFFF, least significant byte first.
    size_t offset;  // of the count, from the chunk's name
  } cases[] = {{"POPD", 12}, {"BINF", 8}};
  for (const Case& c : cases) {
    SaveContents s = Basic(11);
    s.cities = {CitySpec{}};
    Bytes save = BuildSaveOf(s);
    auto at = std::search(save.begin(), save.end(), c.chunk, c.chunk + 4);
    ASSERT_NE(at, save.end());
    size_t count = size_t(at - save.begin()) + c.offset;
    save[count] = 0xFF;
    save[count + 1] = 0xFF;
    save[count + 2] = 0xFF;
    save[count + 3] = 0x0F;
    Game game;
    EXPECT_EQ(Load(game, save), "CIV::File::CheckCount : Count exceeds the data left") << c.chunk;
  }
}

TEST(ColoniesAndPalaceViews, ByVersionCode) {
  SaveContents s = Basic(11);
  // Each colony spec is ID, X, Y and controlling player. Kind is not set here and reads 3.
  s.colonies = {{5, 2, 0, 1}, {6, 3, 1, 2}};
  Game game;
  ASSERT_EQ(Load(game, BuildSaveOf(s)), "");
  ASSERT_EQ(game.ColonyCount, 2);
  EXPECT_EQ(game.colonies[1].ID, 6);
  EXPECT_EQ(game.colonies[1].X, 3);
  EXPECT_EQ(game.colonies[1].Y, 1);
  EXPECT_EQ(game.colonies[1].ControllingPlayer, 2);
  EXPECT_EQ(game.colonies[0].Kind, 3);

  Game none;
  ASSERT_EQ(Load(none, BuildSaveOf(Basic(11))), "");
  // A save without colonies leaves the pointer null rather than an empty array.
  EXPECT_EQ(none.colonies, nullptr);

  // Palace views grow by one value from version 18.7 on.
  Bytes views6 = PalaceViews(6);
  EXPECT_EQ(ReadSections(views6, [&](CIV::File& f) {
              Game g;
              g.savVersionCode = 6;
              g.ReadPalaceView(f);
            }),
            "");
  // The same view bytes read at code 7 expect one value more, so the reader passes the record's
  // end and would have to skip backwards.
  EXPECT_EQ(ReadSections(views6, [&](CIV::File& f) {
              Game g;
              g.savVersionCode = 7;
              g.ReadPalaceView(f);
            }),
            "CIV::File::SkipBytes : Trying to skip backwards");
  EXPECT_EQ(ReadSections(ConsulSection(0), [&](CIV::File& f) { Game().ReadConsulCouncil(f); }),
            "");
}

// Each histogram date is -4000 + 50t, so turn 3 gives -3850. A replay turn takes its date from the
// histogram entry for the same turn: turn 5 gives -3750, while turn 10, past entries 0 to 9, and
// turn -1 both give -1. A second value of 1 sets ReloadIndicator and 2 leaves it clear. The
// events' X is sign-extended from 16 bits, so 0xFFFF becomes -1, while Player 255 stays 255.
// Command 200, beyond the tables, gives kind 6. Both settings of rules bit 0x2000 must give these
// same results.
TEST(HistoryAndReplay, DatesKindsAndVictoryPoints) {
  for (int code : {8, 11}) {
    for (bool victoryPoints : {false, true}) {
      SCOPED_TRACE(code);
      SaveContents s = Basic(code);
      s.game.rulesBits = victoryPoints ? 0x2000 : 0;
      for (int32_t t = 0; t < 10; ++t)
        s.histogram.push_back({t, -4000 + 50 * t, {{1, 10 + t, 20 + t, 30 + t}, {2, 1, 2, 3}, {3, 4, 5, 6}}});
      // Emptying turn 4 checks that a player count of 0 leaves the pointer null.
      s.histogram[4].players.clear();
      s.replay = {{5, 1, {{3, 1, 4, 6, "Berlin"}, {13, 2, 0xFFFF, 0, ""}}},
                  {10, 2, {}},
                  {-1, 0, {{200, 255, 1, 1, "x"}}}};
      Game game;
      ASSERT_EQ(Load(game, BuildSaveOf(s)), "");
      ASSERT_EQ(game.histogramCount, 10);
      EXPECT_EQ(game.histogram[3].turn, 3);
      EXPECT_EQ(game.histogram[3].date, -3850);
      ASSERT_EQ(game.histogram[3].playerCount, 3);
      EXPECT_EQ(game.histogram[3].players[0].power, 13);
      EXPECT_EQ(game.histogram[3].players[0].score, 23);
      EXPECT_EQ(game.histogram[3].players[0].culture, 33);
      EXPECT_EQ(game.histogram[3].players[2].playerNo, 3);
      EXPECT_EQ(game.histogram[4].playerCount, 0);
      EXPECT_EQ(game.histogram[4].players, nullptr);
      EXPECT_EQ(game.histogram[9].players[1].culture, 3);

      ASSERT_EQ(game.replayCount, 3);
      const CIV::ReplayEntry& first = game.replay[0];
      EXPECT_EQ(first.turn, 5);
      EXPECT_EQ(first.date, -3750);
      EXPECT_TRUE(first.ReloadIndicator);
      ASSERT_EQ(first.eventCount, 2);
      EXPECT_EQ(first.events[0].Kind, code >= 9 ? 1 : 2);
      EXPECT_EQ(first.events[0].Player, 1);
      EXPECT_EQ(first.events[0].X, 4);
      EXPECT_EQ(first.events[0].Y, 6);
      EXPECT_STREQ(first.events[0].Name.c_str(), "Berlin");
      EXPECT_EQ(first.events[1].Kind, code >= 9 ? 4 : 5);
      EXPECT_EQ(first.events[1].X, -1);
      EXPECT_STREQ(first.events[1].Name.c_str(), "");
      EXPECT_EQ(game.replay[1].date, -1);
      EXPECT_FALSE(game.replay[1].ReloadIndicator);
      EXPECT_EQ(game.replay[1].events, nullptr);
      EXPECT_EQ(game.replay[2].date, -1);
      EXPECT_EQ(game.replay[2].events[0].Kind, 6);
      EXPECT_EQ(game.replay[2].events[0].Player, 255);
    }
  }
}

TEST(HistoryAndReplay, EventKindsByVersion) {
  // Each table maps the stored commands 0 to 15 to a kind: before24 for code 8 and from24 for
  // codes 9 and 11. For example, command 3 gives kind 2 before and kind 1 from code 9.
  const int before24[16] = {0, 1, 1, 2, 3, 7, 7, 6, 6, 6, 6, 6, 4, 5, 5, 6};
  const int from24[16] = {0, 0, 1, 1, 2, 3, 7, 6, 6, 6, 6, 6, 4, 4, 5, 6};
  for (int code : {8, 9, 11}) {
    SaveContents s = Basic(code);
    ReplayTurn turn{0, 0, {}};
    for (int cmd = 0; cmd < 16; ++cmd) turn.events.push_back({cmd, 1, 0, 0, "e"});
    s.replay = {turn};
    Game game;
    ASSERT_EQ(Load(game, BuildSaveOf(s)), "");
    for (int cmd = 0; cmd < 16; ++cmd)
      EXPECT_EQ(game.replay[0].events[cmd].Kind, code >= 9 ? from24[cmd] : before24[cmd])
          << code << " " << cmd;
  }
}

// With no histogram, no replay turn can find its date, so each replay turn reads -1.
TEST(HistoryAndReplay, EmptyHistographLeavesEveryReplayUndated) {
  SaveContents s = Basic(11);
  s.replay = {{0, 1, {}}};
  Game game;
  ASSERT_EQ(Load(game, BuildSaveOf(s)), "");
  EXPECT_EQ(game.histogramCount, 0);
  EXPECT_EQ(game.histogram, nullptr);
  EXPECT_EQ(game.replay[0].date, -1);
}

}  // namespace
