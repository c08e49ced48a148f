// The yield sums of a player's tiles by level and despotism.
#include <gtest/gtest.h>

#include <cstring>

#include "api/PlayerInfo2.h"

namespace {

// Zeroed first, so every field not set here, the name included, is 0.
TileYield Block(int32_t food, int32_t shields, int32_t commerce, int32_t foodBonus,
                int32_t shieldsBonus, int32_t commerceBonus) {
  TileYield block;
  std::memset(&block, 0, sizeof block);
  block.food = food;
  block.shields = shields;
  block.commerce = commerce;
  block.foodBonus = foodBonus;
  block.shieldsBonus = shieldsBonus;
  block.commerceBonus = commerceBonus;
  return block;
}

// The tile is zeroed likewise; only the two blocks and the river flag are set.
void AddTile(PlayerInfo2& player, const TileYield& terrain, const TileYield& base,
             uint8_t river = 0) {
  TileInfo tile;
  std::memset(&tile, 0, sizeof tile);
  tile.terrain = terrain;
  tile.baseTerrain = base;
  tile.river = river;
  player.tiles.Insert(tile, INT32_MAX);
}

TEST(YieldSums, LevelZeroTakesTheShownTerrainAsItStands) {
  PlayerInfo2 player;
  const TileYield unused = Block(50, 50, 50, 50, 50, 50);
  // Level 0 reads only the shown block's yields: the bonuses (9) and the base block (50) never
  // enter the sums.
  AddTile(player, Block(1, 4, 7, 9, 9, 9), unused);
  AddTile(player, Block(2, 5, 8, 9, 9, 9), unused);
  AddTile(player, Block(3, 6, 9, 9, 9, 9), unused);
  EXPECT_EQ(player.SumFood(false, 0), 6);
  // Despotism takes one off each tile value above 2: food 1, 2, 3 becomes 1 + 2 + 2 = 5; shields
  // 4, 5, 6 become 12; commerce 7, 8, 9 become 21.
  EXPECT_EQ(player.SumFood(true, 0), 5);  // 3 becomes 2
  EXPECT_EQ(player.SumShields(false, 0), 15);
  EXPECT_EQ(player.SumShields(true, 0), 12);
  EXPECT_EQ(player.SumCommerce(false, 0), 24);
  EXPECT_EQ(player.SumCommerce(true, 0), 21);
}

TEST(YieldSums, OtherLevelsTakeTheBaseTerrainWithItsBonus) {
  struct Case {
    int32_t level;
    bool despotism;
    int32_t food, shields, commerce;
  };
  // Base block: food 2 (+1), shields 0 (+3), commerce 1 (+2).
  const Case cases[] = {
      {-1, false, 2, 0, 1}, {1, false, 3, 3, 3}, {2, false, 4, 6, 5}, {5, false, 4, 6, 5},
      {-1, true, 2, 0, 1},  {1, true, 2, 2, 2},  {2, true, 3, 5, 4},  {5, true, 3, 5, 4},
  };
  PlayerInfo2 player;
  // Other levels take the base block plus its bonus once at level 1 and twice from level 2 on
  // (level 5 as level 2); level −1 takes the bare base. Shields at level 2: 0 + 2 × 3 = 6;
  // despotism then cuts 4, 6, 5 to 3, 5, 4.
  AddTile(player, Block(40, 40, 40, 40, 40, 40), Block(2, 0, 1, 1, 3, 2));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " despotism " << c.despotism);
    EXPECT_EQ(player.SumFood(c.despotism, c.level), c.food);
    EXPECT_EQ(player.SumShields(c.despotism, c.level), c.shields);
    EXPECT_EQ(player.SumCommerce(c.despotism, c.level), c.commerce);
  }
}

TEST(YieldSums, TheFlagsPlusOneIsCountedOnce) {
  PlayerInfo2 player;
  // A river tile: the block's commerce already holds the river's +1.
  const TileYield block = Block(2, 1, 1 + 1, 0, 0, 0);
  AddTile(player, block, block, 1);
  // The river flag adds nothing in the sums, since the +1 already lies in the block; level 1 adds
  // a bonus of 0, so both give 2.
  EXPECT_EQ(player.SumCommerce(false, 0), 2);
  EXPECT_EQ(player.SumCommerce(false, 1), 2);
  EXPECT_EQ(player.CountRiverTiles(), 1);
}

TEST(YieldSums, EmptyAndSaturating) {
  PlayerInfo2 player;
  // An empty player sums to 0 and counts nothing.
  EXPECT_EQ(player.SumFood(true, 1), 0);
  EXPECT_EQ(player.CountRiverTiles(), 0);
  EXPECT_EQ(player.CountVisibleTiles(), 0);
  const TileYield huge = Block(INT32_MAX, 0, 0, INT32_MAX, 0, 0);
  AddTile(player, huge, huge);
  AddTile(player, huge, huge);
  // Two tiles of INT32_MAX food plus twice the bonus would overflow; the sum stops at INT32_MAX.
  EXPECT_EQ(player.SumFood(false, 2), INT32_MAX);
}

TEST(PlayerInfo2Copy, CopiesTilesCitiesAndSummary) {
  PlayerInfo2 player;
  const TileYield block = Block(1, 2, 3, 4, 5, 6);
  AddTile(player, block, block, 1);
  CityInfo city;
  std::memset(&city, 0, sizeof city);
  city.x = 7;
  player.cities.Insert(city, INT32_MAX);
  player.info.cultureValue = 600;
  PlayerInfo2 copy(player);
  // The source loses its tile after the copy; the copy keeps it, so the two do not share their
  // tile list.
  player.tiles.RemoveRange(0, 1);
  ASSERT_EQ(copy.CountVisibleTiles(), 1);
  EXPECT_EQ(copy.GetTile(0).river, 1);
  EXPECT_EQ(copy.cities[0].x, 7);
  EXPECT_EQ(copy.info.cultureValue, 600);
  // The copy reports 16 and 32 for its tile list's growth and shrink settings.
  EXPECT_EQ(copy.tiles.GrowBy(), 16);
  EXPECT_EQ(copy.tiles.ShrinkSlack(), 32);
}

}  // namespace
