// The summariser on small games built in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MiniGame.h"
#include "api/GameByHandle.h"

using namespace ApiTests;

namespace {

// Runs the summariser on the game; the record takes no handle from the table.
struct Summary {
  // The summary is built once, here, from the game as it stands; a change made to the game
  // afterwards is seen only by a new Summary, which is why the world-size test builds a second
  // one.
  explicit Summary(MiniGame& game) : record(0) { record.Summarise(game); }
  // Returns a reference into record, so it stays valid only while this Summary lives.
  const PlayerInfo2& Player(int32_t slot) const { return record.GetPlayer(slot); }
  GameByHandle record;
};

// The yields are passed in because flag +1s and resources can raise them, while the three bonuses
// and the name must equal the terrain row's exactly; the name is compared as text, not as a
// pointer.
void ExpectBlock(const TileYield& block, int32_t food, int32_t shields, int32_t commerce,
                 const CIV::TerrainType& row) {
  EXPECT_EQ(block.food, food);
  EXPECT_EQ(block.shields, shields);
  EXPECT_EQ(block.commerce, commerce);
  EXPECT_EQ(block.foodBonus, row.foodBonus);
  EXPECT_EQ(block.shieldsBonus, row.shieldsBonus);
  EXPECT_EQ(block.commerceBonus, row.commerceBonus);
  EXPECT_STREQ(block.name, row.name.c_str());
}

// For major 24 the expected limits match floor(land × 66 / 100) + 1, e.g. 1857 tiles give 122562 /
// 100 = 1225, plus 1 is 1226; major 18 gives one more at 3 tiles (3 against 2) and at 150 tiles
// (101 against 100).
TEST(DominationLimit, ByLandTilesAndVersion) {
  struct Case {
    int32_t major;
    int32_t land;
    int32_t limit;
  };
  const Case cases[] = {
      {24, 3, 2},   {18, 3, 3},   {24, 100, 67}, {18, 100, 67},
      {24, 150, 100}, {18, 150, 101}, {24, 0, 1}, {24, 1857, 1226},
  };
  // Zero land still gives a limit of 1 for major 24, the + 1 alone.
  for (const Case& c : cases)
    EXPECT_EQ(DominationLimit(c.major, c.land), c.limit) << c.major << " " << c.land;
}

TEST(Summariser, LandCountsEveryTileButSeaAndOcean) {
  MiniGame game(4, 4, 2);  // 8 tiles, all unexplored
  // Sea and ocean are the only terrains left out; the four tiles never given a terrain count as
  // land, so 8 − 2 = 6.
  game.SetTerrain(0, 0, sea, sea);
  game.SetTerrain(2, 0, ocean, ocean);
  game.SetTerrain(1, 1, coast, coast);
  // A forest shown over grassland counts once, as one land tile.
  game.SetTerrain(3, 1, forest, grassland);
  Summary s(game);
  // 6 land tiles (coast counts): floor(6 x 66 / 100) + 1.
  EXPECT_EQ(s.record.GetDominationLimit(), 4);
  // Terrain alone gives a player nothing: no tile has an explored bit, so player 1 sees none.
  EXPECT_EQ(s.Player(1).CountVisibleTiles(), 0);
}

TEST(Summariser, TilesGoToEveryPlayerInPlayThatExploredThem) {
  MiniGame game(4, 2, 4);
  game.SetTerrain(0, 0, grassland, grassland);
  // Bits are player slots: slots 1 and 3 are among the 4 in play and each receives the tile, while
  // bit 5 names no player and is dropped without error.
  game.At(0, 0).ExploredByBits = (1 << 1) | (1 << 3) | (1 << 5);  // slot 5 is not in play
  game.At(2, 0).ExploredByBits = 1 << 1;
  game.At(1, 1).ExploredByBits = 1 << 2;
  Summary s(game);
  ASSERT_EQ(s.record.GetPlayerCount(), 4);
  // Player 1 explored (0,0) and (2,0), so two tiles; player 3 only the first.
  ASSERT_EQ(s.Player(1).CountVisibleTiles(), 2);
  ASSERT_EQ(s.Player(3).CountVisibleTiles(), 1);
  EXPECT_EQ(s.Player(2).CountVisibleTiles(), 1);
  EXPECT_EQ(s.Player(0).CountVisibleTiles(), 0);
  // memcmp also compares padding, so the two players' copies of the shared tile must be filled
  // byte for byte the same.
  EXPECT_EQ(std::memcmp(&s.Player(1).GetTile(0), &s.Player(3).GetTile(0), sizeof(TileInfo)), 0);
  // Map order: row by row, left to right.
  EXPECT_EQ(s.Player(1).GetTile(1).x, 2);
  EXPECT_EQ(s.Player(2).GetTile(0).x, 1);
  EXPECT_EQ(s.Player(2).GetTile(0).y, 1);
}

TEST(Summariser, YieldBlocksOfOverlayAndPlainTerrain) {
  MiniGame game(8, 2, 2);
  game.SetTerrain(0, 0, forest, grassland);
  game.SetTerrain(2, 0, grassland, grassland);
  game.SetTerrain(4, 0, jungle, desert);
  // The base code is used only when the shown terrain is an overlay: with grassland shown over
  // forest, the base block of tile 3 below is grassland's.
  game.SetTerrain(6, 0, grassland, forest);  // a base code under a plain terrain is not used
  // 2 is 1 << 1, player 1's bit, so player 1 sees all four tiles in map order.
  for (int32_t x : {0, 2, 4, 6}) game.At(x, 0).ExploredByBits = 2;
  Summary s(game);
  const PlayerInfo2& p = s.Player(1);
  ASSERT_EQ(p.CountVisibleTiles(), 4);
  const CIV::TerrainType* rows = game.terrainTypes;

  // Forest shown over grassland: the shown block carries forest's row and the base block
  // grassland's.
  ExpectBlock(p.GetTile(0).terrain, 1, 12, 0, rows[forest]);
  ExpectBlock(p.GetTile(0).baseTerrain, 2, 4, 6, rows[grassland]);
  // For a plain terrain the two blocks are the same bytes.
  EXPECT_EQ(std::memcmp(&p.GetTile(1).terrain, &p.GetTile(1).baseTerrain, sizeof(TileYield)), 0);
  ExpectBlock(p.GetTile(1).terrain, 2, 4, 6, rows[grassland]);
  // Jungle is shown over desert, so the base block is desert's.
  ExpectBlock(p.GetTile(2).baseTerrain, 0, 1, 0, rows[desert]);
  ExpectBlock(p.GetTile(3).baseTerrain, 2, 4, 6, rows[grassland]);
}

TEST(Summariser, FlagsAndTheirPlusOne) {
  MiniGame game(8, 2, 2);
  game.SetTerrain(0, 0, grassland, grassland);
  game.At(0, 0).BonusBits = 1 << 16;
  game.At(0, 0).RiverInfo = 0x40;
  game.SetTerrain(2, 0, forest, grassland);
  game.At(2, 0).Continent = lake;
  game.At(2, 0).OverlayBits = 0x20 | 0x80;
  game.SetTerrain(4, 0, coast, coast);
  game.At(4, 0).Continent = bigWater;
  // A continent number past the list just gives lake 0.
  game.At(6, 0).Continent = 7;  // outside the continent list
  for (int32_t x : {0, 2, 4, 6}) game.At(x, 0).ExploredByBits = 2;
  Summary s(game);
  const PlayerInfo2& p = s.Player(1);
  ASSERT_EQ(p.CountVisibleTiles(), 4);

  // The bonus-shield and river flags each put their +1 into the blocks: shields 4 + 1 and commerce
  // 6 + 1 on the shown block, shields 4 + 1 on the base block too; food stays at 2.
  const TileInfo& bonusRiver = p.GetTile(0);
  EXPECT_EQ(bonusRiver.bonusShield, 1);
  EXPECT_EQ(bonusRiver.river, 1);
  EXPECT_EQ(bonusRiver.lake, 0);
  EXPECT_EQ(bonusRiver.terrain.food, 2);
  EXPECT_EQ(bonusRiver.terrain.shields, 4 + 1);
  EXPECT_EQ(bonusRiver.terrain.commerce, 6 + 1);
  EXPECT_EQ(bonusRiver.baseTerrain.shields, 4 + 1);

  // The lake flag adds +1 food to both blocks: forest's 1 becomes 2 and the grassland base's 2
  // becomes 3; the two overlay bits set above come out as hut and overlay80.
  const TileInfo& lakeTile = p.GetTile(1);
  EXPECT_EQ(lakeTile.lake, 1);
  EXPECT_EQ(lakeTile.hut, 1);
  EXPECT_EQ(lakeTile.overlay80, 1);
  EXPECT_EQ(lakeTile.terrain.food, 1 + 1);
  EXPECT_EQ(lakeTile.baseTerrain.food, 2 + 1);
  EXPECT_EQ(lakeTile.river, 0);

  EXPECT_EQ(p.GetTile(2).lake, 0);  // 21 tiles of water
  EXPECT_EQ(p.GetTile(3).lake, 0);
  // Only the tile given a river value counts.
  EXPECT_EQ(p.CountRiverTiles(), 1);
}

TEST(Summariser, ResourceVisibleToPlayerOne) {
  struct Case {
    const char* what;
    int32_t resource;
    bool techs;  // false: the game has no technology mask
    int32_t techMaskOfIronTech;
    const char* name;            // "" when not visible
    int32_t food, shields, commerce;
  };
  // A visible resource adds its bonus to both blocks (wheat +2 food, iron +2 shields here); a
  // hidden one leaves the name empty and the yields at grassland's 2, 4, 6.
  const Case cases[] = {
      {"no prerequisite", wheat, true, 0, "Wheat", 2 + 2, 4, 6},
      {"tech known by player 1", iron, true, 1 << 1, "Iron", 2, 4 + 2, 6},
      {"tech known by others only", iron, true, (1 << 0) | (1 << 2), "", 2, 4, 6},
      {"game without techs", iron, false, 0, "Iron", 2, 4 + 2, 6},
      {"tech outside the table", gems, true, ~0, "", 2, 4, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MiniGame game(4, 2, 3);
    if (c.techs) {
      // Every row gets the same mask, so the case need not know which row is iron's prerequisite;
      // the mask is a set of player bits, 1 << 1 being player 1.
      for (int32_t t = 0; t < techRows; ++t) game.TechMask[t] = c.techMaskOfIronTech;
    } else {
      // With no mask at all the expected result is that the resource shows.
      delete[] game.TechMask;
      game.TechMask = nullptr;
    }
    game.SetTerrain(0, 0, grassland, grassland);
    game.At(0, 0).ResourceIndex = c.resource;
    // Players 1 and 2 both see the tile; visibility is judged for player 1 and written into the
    // one tile record both receive.
    game.At(0, 0).ExploredByBits = (1 << 1) | (1 << 2);
    Summary s(game);
    const TileInfo& tile = s.Player(1).GetTile(0);
    EXPECT_STREQ(tile.resource, c.name);
    EXPECT_EQ(tile.terrain.food, c.food);
    EXPECT_EQ(tile.terrain.shields, c.shields);
    EXPECT_EQ(tile.terrain.commerce, c.commerce);
    EXPECT_EQ(tile.baseTerrain.food, c.food);
    // The summary is shared: player 2 sees what player 1 sees.
    EXPECT_EQ(std::memcmp(&tile, &s.Player(2).GetTile(0), sizeof tile), 0);
  }
}

TEST(Summariser, ResourceIndexOutsideTheTableIsNoResource) {
  MiniGame game(4, 2, 2);
  game.SetTerrain(0, 0, grassland, grassland);
  // Index 3 lies past the resource table: no name, and food stays grassland's 2.
  game.At(0, 0).ResourceIndex = 3;
  game.At(0, 0).ExploredByBits = 2;
  Summary s(game);
  EXPECT_STREQ(s.Player(1).GetTile(0).resource, "");
  EXPECT_EQ(s.Player(1).GetTile(0).terrain.food, 2);
}

TEST(Summariser, SettlerFlagFromAnyUnitOnTheTile) {
  MiniGame game(8, 2, 2);
  for (int32_t x : {0, 2, 4, 6}) game.At(x, 0).ExploredByBits = 2;
  // The settler is the first unit of the list; a worker shares its tile.
  game.AddUnit(1, 2, 0, 1, settlerType);
  // The worker sharing the settler's tile does not clear the flag.
  game.AddUnit(2, 2, 0, 1, workerType);
  // A settler as the last of three units on a tile, with units on the tiles around it.
  game.AddUnit(3, 4, 0, 1, warriorType);
  game.AddUnit(4, 4, 0, 2, workerType);
  // This settler belongs to player 2, yet player 1's view of (4,0) shows it: any unit on the tile
  // counts, whatever its owner.
  game.AddUnit(5, 4, 0, 2, settlerType);
  game.AddUnit(6, 6, 0, 1, warriorType);
  // With only a warrior and a type past the table, (6,0) has no settler and the bad type raises
  // nothing.
  game.AddUnit(7, 6, 0, 1, 99);  // a type outside the table
  Summary s(game);
  const PlayerInfo2& p = s.Player(1);
  ASSERT_EQ(p.CountVisibleTiles(), 4);
  EXPECT_EQ(p.GetTile(0).settler, 0);
  EXPECT_EQ(p.GetTile(1).settler, 1);
  EXPECT_EQ(p.GetTile(2).settler, 1);
  EXPECT_EQ(p.GetTile(3).settler, 0);
}

TEST(Summariser, TerrainCodeOutsideTheTableRaisesMinusSix) {
  struct Case {
    int32_t shown;
    int32_t base;
  };
  // terrainRows and terrainRows + 1 both lie past the table; either the shown or the base code out
  // of range must make Summarise throw −6.
  for (const Case& c : {Case{terrainRows, grassland}, Case{forest, terrainRows + 1}}) {
    MiniGame game(4, 2, 2);
    game.At(0, 0).StoredTerrain = c.shown;
    game.At(0, 0).StoredBaseTerrain = c.base;
    game.At(0, 0).ExploredByBits = 2;
    GameByHandle record(0);
    int32_t raised = 0;
    try {
      record.Summarise(game);
    } catch (int code) {
      raised = code;
    }
    EXPECT_EQ(raised, -6) << c.shown << " over " << c.base;
  }
  // Nobody looks at an unexplored tile's terrain.
  MiniGame game(4, 2, 2);
  // 15 would raise on an explored tile; no player explored this one, so its terrain is never
  // looked up.
  game.At(0, 0).StoredTerrain = 15;
  GameByHandle record(0);
  EXPECT_NO_THROW(record.Summarise(game));
}

TEST(Summariser, PlayerNamesAndCultureValues) {
  MiniGame game(4, 2, 4);
  game.raceCount = 2;
  game.races = new CIV::Race[2];
  game.races[1].civilizationName = "Babylon";
  game.governmentTypeCount = 2;
  game.governmentTypes = new CIV::GovernmentType[2];
  // An 80-character government name is cut to 69 characters in the summary.
  game.governmentTypes[1].name = std::string(80, 'g').c_str();
  game.players[1].RaceNo = 1;
  game.players[1].Government = 1;
  // A race index past the table and a government of −1 give empty strings rather than an error.
  game.players[2].RaceNo = 2;      // outside the table
  game.players[2].Government = -1;
  // With player 1 at 300 culture, each expected value is twice the player's own: 300 → 600, 450 →
  // 900, 1 → 2, 0 → 0.
  game.players[1].TotalCulture = 300;
  game.players[2].TotalCulture = 450;
  game.players[3].TotalCulture = 1;
  Summary s(game);
  EXPECT_STREQ(s.Player(1).info.country, "Babylon");
  EXPECT_EQ(std::string(s.Player(1).info.government), std::string(69, 'g'));
  EXPECT_STREQ(s.Player(2).info.country, "");
  EXPECT_STREQ(s.Player(2).info.government, "");
  EXPECT_EQ(s.Player(1).info.cultureValue, 600);
  EXPECT_EQ(s.Player(2).info.cultureValue, 900);
  EXPECT_EQ(s.Player(3).info.cultureValue, 2);
  EXPECT_EQ(s.Player(0).info.cultureValue, 0);

  // Without culture of player 1 every value is 0.
  MiniGame none(4, 2, 3);
  // Player 1's culture is 0 here, and every value is 0, even player 2's from 5000.
  none.players[2].TotalCulture = 5000;
  Summary n(none);
  EXPECT_EQ(n.Player(1).info.cultureValue, 0);
  EXPECT_EQ(n.Player(2).info.cultureValue, 0);
}

TEST(Summariser, CultureValueSaturatesInsteadOfOverflowing) {
  MiniGame game(4, 2, 3);
  game.players[1].TotalCulture = 1;
  // INT32_MAX against player 1's 1 would overflow; the value stops at INT32_MAX.
  game.players[2].TotalCulture = INT32_MAX;
  Summary s(game);
  EXPECT_EQ(s.Player(2).info.cultureValue, INT32_MAX);
}

TEST(Summariser, GameSummaryNamesCutToTheirFields) {
  MiniGame game(6, 4, 2);
  game.worldSizeInfoCount = 3;
  game.worldSizeInfos = new CIV::WorldSizeInfo[3];
  // 40 characters are cut to 39 in the summary.
  game.worldSizeInfos[2].name = std::string(40, 'w').c_str();
  game.WorldSize = 2;
  game.difficultyLevelCount = 2;
  game.difficultyLevels = new CIV::DifficultyLevel[2];
  game.difficultyLevels[1].name = "Regent";
  game.players[1].Difficulty = 1;
  // The summary names the difficulty row of player 1's Difficulty, not the game's.
  game.Difficulty = 0;  // the game's own value is not the one used
  Summary s(game);
  EXPECT_EQ(std::string(s.record.info.worldSize), std::string(39, 'w'));
  EXPECT_STREQ(s.record.info.difficulty, "Regent");
  EXPECT_EQ(s.record.info.width, 6);
  EXPECT_EQ(s.record.info.height, 4);

  // 3 equals worldSizeInfoCount and −1 is below zero, so both names come out empty; the first
  // Summary keeps its values.
  game.WorldSize = 3;
  game.players[1].Difficulty = -1;
  Summary outside(game);
  EXPECT_STREQ(outside.record.info.worldSize, "");
  EXPECT_STREQ(outside.record.info.difficulty, "");
}

// The expected distances fit the larger diamond-axis offset plus half the smaller, with x taken
// the short way round 100 columns: (10,10)→(10,14) has offsets 2 and 2, so 2 + 1 = 3;
// (10,10)→(16,10) has 3 and 3, so 4; (0,10) and (99,10), one column apart across the wrap, give 0.
TEST(CapitalDistance, OnTheWrappingDiamondGrid) {
  struct Case {
    int32_t x1, y1, x2, y2, distance;
  };
  const Case cases[] = {
      {10, 10, 12, 10, 1}, {10, 10, 10, 10, 0}, {0, 10, 99, 10, 0}, {0, 10, 98, 10, 1},
      {10, 10, 11, 11, 1}, {10, 10, 13, 13, 3}, {10, 10, 10, 14, 3}, {10, 10, 16, 10, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CapitalDistance(c.x1, c.y1, c.x2, c.y2, 100), c.distance)
        << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
}

class Cities : public testing::Test {
protected:
  // Each test gets a fresh 20 × 10 map with 4 player slots.
  Cities() : game(20, 10, 4) {}

  // Expects exactly one city for the player and returns its first.
  const CityInfo& Only(const Summary& s, int32_t player) {
    EXPECT_EQ(s.Player(player).cities.Count(), 1);
    return s.Player(player).cities[0];
  }

  MiniGame game;
};

TEST_F(Cities, FieldsFromTheCity) {
  // The name is cut to its first 31 characters, the trailing space included.
  CIV::City& city = game.AddCity(5, 4, 2, 1, "A city with a name longer than 31 characters");
  city.Year = -3000;
  city.ShieldsPerTurn = 7;
  // goldPerTurn sums uncorrupt and corrupt gold: 9 + 4 = 13.
  city.UncorruptGoldPerTurn = 9;
  city.CorruptGoldPerTurn = 4;
  // Flags value 2 comes out as cityFlag2 set and cityFlag1 clear.
  city.CityFlags = 2;
  // Only the owner's culture entry is reported, 55; player 2's 77 is not.
  city.TotalCulture[1] = 55;
  city.TotalCulture[2] = 77;
  Summary s(game);
  const CityInfo& c = Only(s, 1);
  EXPECT_STREQ(c.name, "A city with a name longer than ");
  EXPECT_EQ(c.x, 4);
  EXPECT_EQ(c.y, 2);
  EXPECT_EQ(c.year, -3000);
  EXPECT_EQ(c.shieldsPerTurn, 7);
  EXPECT_EQ(c.goldPerTurn, 13);
  EXPECT_EQ(c.cityFlag2, 1);
  EXPECT_EQ(c.cityFlag1, 0);
  EXPECT_EQ(c.culture, 55);
  // No replay events exist, so the city counts as founded by its owner.
  EXPECT_EQ(c.foundedByOwner, 1);
}

TEST_F(Cities, GoToTheirOwnersInListOrder) {
  // Added as id 9 then id 3, the cities come out First (id 3) then Second (id 9).
  game.AddCity(9, 2, 2, 1, "Second");
  game.AddCity(3, 6, 2, 1, "First");
  game.AddCity(4, 8, 2, 2, "Rival");
  // Owner 40 is no player slot and owner 4 lies outside the 4 in play; neither city appears for
  // anyone.
  game.AddCity(6, 10, 2, 40, "Stray");
  game.AddCity(7, 12, 2, 4, "Out of play");
  Summary s(game);
  ASSERT_EQ(s.Player(1).cities.Count(), 2);
  EXPECT_STREQ(s.Player(1).cities[0].name, "First");
  EXPECT_STREQ(s.Player(1).cities[1].name, "Second");
  EXPECT_EQ(s.Player(2).cities.Count(), 1);
  EXPECT_EQ(s.Player(3).cities.Count(), 0);
}

TEST_F(Cities, BuildingsCountOnlyWhenBuiltByTheOwner) {
  CIV::City& city = game.AddCity(1, 4, 2, 1);
  // Only buildings built by the city's owner count: this palace was built by player 2, so palace
  // stays 0.
  city.Buildings.Insert({palaceType, 0, 2, 0}, INT32_MAX);  // built by another player
  city.Buildings.Insert({courthouseType, 0, 1, 0}, INT32_MAX);
  // The two courthouses count twice and the forbidden palace once; the granary and type 42 add to
  // neither count.
  city.Buildings.Insert({courthouseType, 0, 1, 0}, INT32_MAX);
  city.Buildings.Insert({forbiddenPalaceType, 0, 1, 0}, INT32_MAX);
  city.Buildings.Insert({granaryType, 0, 1, 0}, INT32_MAX);
  city.Buildings.Insert({42, 0, 1, 0}, INT32_MAX);
  CIV::City& capital = game.AddCity(2, 8, 2, 1);
  capital.Buildings.Insert({palaceType, 0, 1, 0}, INT32_MAX);
  Summary s(game);
  ASSERT_EQ(s.Player(1).cities.Count(), 2);
  const CityInfo& c = s.Player(1).cities[0];
  EXPECT_EQ(c.palace, 0);
  EXPECT_EQ(c.improvementBit8Count, 2);
  EXPECT_EQ(c.smallWonderBit5Count, 1);
  EXPECT_EQ(s.Player(1).cities[1].palace, 1);
}

TEST_F(Cities, RadiusWrapsEastWestAndStopsAtTheEdges) {
  // Every tile starts owned by player 2, so the count for 2 shows how many radius tiles lie on the
  // map.
  for (int32_t i = 0; i < game.tileCount; ++i) game.tiles[i].OwnerCiv = 2;
  game.At(0, 2).OwnerCiv = 1;
  game.At(19, 1).OwnerCiv = 3;   // dx -1, dy -1: wraps to the last column
  game.At(17, 1).OwnerCiv = 40;  // dx -3, dy -1: not a player slot
  game.AddCity(1, 0, 2, 1);
  game.AddCity(2, 11, 1, 1);      // y = 1: rows -1 and -2 are off the map
  game.AddCity(3, 10, 8, 1);      // y = 8: rows 10 and 11 are off the map
  Summary s(game);
  ASSERT_EQ(s.Player(1).cities.Count(), 3);
  const CityInfo& west = s.Player(1).cities[0];
  // At (0,2) the centre counts for player 1, the wrapped tile for 3, the slot-40 tile for nobody:
  // 1 + 1 + 1 + 16 = 19 tiles on the map.
  EXPECT_EQ(west.radiusOwners[1], 1);
  EXPECT_EQ(west.radiusOwners[3], 1);
  EXPECT_EQ(west.radiusOwners[2], 16);  // 19 tiles on the map
  const CityInfo& top = s.Player(1).cities[1];
  // 16 on the map plus these 5 gives 21 offsets in all.
  EXPECT_EQ(top.radiusOwners[2], 16);  // five offsets reach rows -1 and -2
  const CityInfo& bottom = s.Player(1).cities[2];
  EXPECT_EQ(bottom.radiusOwners[2], 16);  // five offsets reach rows 10 and 11
}

TEST_F(Cities, CapitalDistanceNeedsPlayerOneToHaveSeenTheCapital) {
  game.AddCity(10, 4, 2, 1);
  game.AddCity(20, 8, 2, 2, "Rival capital");
  game.AddCity(30, 18, 6, 3, "Hidden capital");
  game.AddCity(40, 0, 2, 1, "Own capital");
  game.players[1].CapitalCityID = 40;
  game.players[2].CapitalCityID = 20;
  game.players[3].CapitalCityID = 30;
  // Only the capitals' tiles matter: player 1 has seen (0,2) and (8,2) but not (18,6), which only
  // players 0 and 3 explored.
  game.At(0, 2).ExploredByBits = 1 << 1;
  game.At(8, 2).ExploredByBits = 1 << 1;
  game.At(18, 6).ExploredByBits = 1 << 0 | 1 << 3;
  Summary s(game);
  const CityInfo& c = s.Player(1).cities[0];
  // Player 0 has no capital, so −1.
  EXPECT_EQ(c.capitalDistance[0], -1);
  // (4,2) lies 4 columns from both (0,2) and (8,2): offsets 2 and 2, so 2 + 1 = 3.
  EXPECT_EQ(c.capitalDistance[1], 3);
  EXPECT_EQ(c.capitalDistance[2], 3);
  // Player 3's capital exists but player 1 has not seen it.
  EXPECT_EQ(c.capitalDistance[3], -1);
  for (int32_t p = 4; p < 32; ++p) EXPECT_EQ(c.capitalDistance[p], -1);
  const CityInfo& ownCapital = s.Player(1).cities[1];
  EXPECT_EQ(ownCapital.capitalDistance[1], 0);
  EXPECT_EQ(ownCapital.capitalDistance[2], 6);  // 8 columns east rather than 12 west
}

TEST_F(Cities, CapitalNetworkComparesTheOwnersTradeRoutes) {
  game.AddCity(1, 4, 2, 1);
  game.AddCity(2, 8, 2, 1);
  game.AddCity(3, 12, 2, 1);
  game.AddCity(4, 6, 6, 2);  // its owner has no capital
  game.players[1].CapitalCityID = 2;
  // A city is on the network when its tile's trade-route value under the owner's index equals the
  // capital tile's; (4,2) and the capital (8,2) both hold 5, and the capital matches itself.
  game.At(4, 2).TradeRoute[1] = 5;
  game.At(8, 2).TradeRoute[1] = 5;
  game.At(12, 2).TradeRoute[1] = 6;
  // (12,2) holds 6 for player 1; its 5 under player 2's index is not the owner's and does not
  // count.
  game.At(12, 2).TradeRoute[2] = 5;
  Summary s(game);
  EXPECT_EQ(s.Player(1).cities[0].capitalNetwork, 1);
  EXPECT_EQ(s.Player(1).cities[1].capitalNetwork, 1);
  EXPECT_EQ(s.Player(1).cities[2].capitalNetwork, 0);
  // Player 2 has no capital, so 0.
  EXPECT_EQ(s.Player(2).cities[0].capitalNetwork, 0);
}

TEST_F(Cities, CapitalOffTheMapCountsNeither) {
  game.AddCity(1, 4, 2, 1);
  // x 30 is off a 20-wide map; the summary gives no network and distance −1 instead of failing.
  game.AddCity(2, 30, 2, 1);  // a damaged position
  game.players[1].CapitalCityID = 2;
  Summary s(game);
  EXPECT_EQ(s.Player(1).cities[0].capitalNetwork, 0);
  EXPECT_EQ(s.Player(1).cities[0].capitalDistance[1], -1);
}

TEST_F(Cities, CitizensAndMilitaryUnits) {
  CIV::City& city = game.AddCity(1, 4, 2, 1);
  // Pairs of citizen type and nationality; {3, 32} and {1, −1} name no slot of the 32 and are
  // dropped, so 5 of 7 count.
  const int32_t typeAndNationality[][2] = {{3, 1}, {3, 1}, {3, 2}, {0, 1}, {2, 5}, {3, 32}, {1, -1}};
  for (const auto& [type, nationality] : typeAndNationality) {
    CIV::City::Citizen citizen{};
    citizen.Type = type;
    citizen.Nationality = nationality;
    city.Citizens.Insert(citizen, INT32_MAX);
  }
  game.AddUnit(1, 4, 2, 1, warriorType);
  game.AddUnit(2, 4, 2, 1, archerType);
  game.AddUnit(3, 4, 2, 1, settlerType);  // neither attack nor defense
  game.AddUnit(4, 4, 2, 2, warriorType);  // another owner
  game.AddUnit(5, 6, 2, 1, warriorType);  // another tile
  game.AddUnit(6, 4, 2, 1, 77);           // a type outside the table
  Summary s(game);
  const CityInfo& c = Only(s, 1);
  // Type 3 citizens are counted by nationality apart from all other types: two of player 1, one of
  // player 2; types 0 and 2 go to citizensOther.
  EXPECT_EQ(c.citizensType3[1], 2);
  EXPECT_EQ(c.citizensType3[2], 1);
  EXPECT_EQ(c.citizensOther[1], 1);
  EXPECT_EQ(c.citizensOther[5], 1);
  int32_t counted = 0;
  for (int32_t p = 0; p < 32; ++p) counted += c.citizensType3[p] + c.citizensOther[p];
  EXPECT_EQ(counted, 5);
  // Only the warrior and archer count: on the city's tile, of its owner, with attack or defence,
  // and of a type in the table.
  EXPECT_EQ(c.militaryUnits, 2);
}

TEST_F(Cities, FoundedByOwnerUnlessAnotherPlayerFoundedOrTookIt) {
  struct Case {
    const char* what;
    uint8_t kind;
    int32_t player;
    int32_t x;
    const char* name;
    uint8_t founded;
  };
  // Only kinds 0 and 2 by another player at the city's position with the exact name clear the
  // flag; the name compare is case-sensitive, as "town" shows.
  const Case cases[] = {
      {"founded by another", 0, 2, 4, "Town", 0},
      {"taken from another", 2, 3, 4, "Town", 0},
      {"own founding", 0, 1, 4, "Town", 1},
      {"other event kind", 1, 2, 4, "Town", 1},
      {"other position", 0, 2, 6, "Town", 1},
      {"other name", 0, 2, 4, "town", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MiniGame g(20, 10, 4);
    g.AddCity(1, 4, 2, 1, "Town");
    // A kind-5 event by player 2 at the same place and name; the "own founding" case shows it
    // leaves the flag set.
    g.AddReplayEvent(5, 2, 4, 2, "Town");
    g.AddReplayEvent(c.kind, c.player, c.x, 2, c.name);
    Summary s(g);
    EXPECT_EQ(s.Player(1).cities[0].foundedByOwner, c.founded);
  }
}

}  // namespace
