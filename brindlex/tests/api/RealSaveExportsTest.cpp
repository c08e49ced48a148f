// The real saves of the test data through the exports, plain and compressed.
#include <gtest/gtest.h>

#include <brindlex/brindlex.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "ApiFiles.h"

using namespace ApiTests;

namespace {

// Expected counts for player 1 in each real save.
struct SaveFacts {
  const char* file;
  int32_t visibleTiles;
  int32_t riverTiles;
  int32_t cities;
};

const SaveFacts saves[] = {
    {"conquests-4000bc.SAV", 9, 4, 0},
    {"conquests-1495ad.SAV", 661, 77, 6},
};

class RealSaveExports : public testing::TestWithParam<SaveFacts> {};

// The terrain names of the rules these saves use.
const std::set<std::string> terrainNames = {
    "Desert", "Plains", "Grassland", "Tundra", "Flood Plain", "Hills",  "Mountains",
    "Forest", "Jungle", "Marsh",     "Volcano", "Coast",      "Sea",    "Ocean"};

TEST_P(RealSaveExports, AnswersWithTheSavesFacts) {
  const SaveFacts& facts = GetParam();
  const std::string path = RealSavePath(facts.file);
  if (path.empty()) GTEST_SKIP() << "real game files not present";
  const int handle = OpenSavFile(path.c_str());
  ASSERT_GT(handle, 0);

  // Both saves give the same domination limit and player count; only the visible tiles, rivers and
  // cities differ.
  EXPECT_EQ(GetDominationLimit(handle), 1226);
  EXPECT_EQ(GetPlayerCount(handle), 9);
  EXPECT_EQ(GetVisibleTileCount(handle, 1), facts.visibleTiles);
  EXPECT_EQ(GetRiverTileCount(handle, 1), facts.riverTiles);
  EXPECT_EQ(GetCityCount(handle, 1), facts.cities);

  int32_t rivers = 0;
  int32_t previous = -1;
  // Walks every visible tile. Each terrain name must be one of the rules' fourteen, and each tile
  // must lie on a 100 x 100 map.
  for (int32_t i = 0; i < facts.visibleTiles; ++i) {
    TileInfo tile;
    GetTileInfo(&tile, handle, 1, i);
    SCOPED_TRACE(testing::Message() << "tile " << i << " at " << tile.x << "," << tile.y);
    EXPECT_TRUE(terrainNames.count(tile.terrain.name)) << tile.terrain.name;
    EXPECT_TRUE(terrainNames.count(tile.baseTerrain.name)) << tile.baseTerrain.name;
    // Only positions with x + y even hold tiles, matching the halved tile layout.
    EXPECT_EQ((tile.x + tile.y) % 2, 0);
    EXPECT_TRUE(tile.x >= 0 && tile.x < 100 && tile.y >= 0 && tile.y < 100);
    // Map order, row by row.
    const int32_t order = tile.y * 100 + tile.x;
    // Order y * 100 + x must rise strictly, which shows row-by-row order and no tile given twice.
    EXPECT_GT(order, previous);
    previous = order;
    rivers += tile.river;
  }
  // The river flags summed over all tiles must equal GetRiverTileCount.
  EXPECT_EQ(rivers, facts.riverTiles);

  GameInfo game;
  GetGameInfo(&game, handle);
  EXPECT_STREQ(game.worldSize, "Standard");
  EXPECT_EQ(game.width, 100);
  EXPECT_EQ(game.height, 100);
  EXPECT_STREQ(game.difficulty, "Regent");

  PlayerSummary player;
  GetPlayerInfo(&player, handle, 1);
  EXPECT_STREQ(player.country, "Germany");
  EXPECT_EQ(CloseSavFile(handle), 0);
}

TEST_P(RealSaveExports, CompressedCopyGivesTheSameRecords) {
  const SaveFacts& facts = GetParam();
  const std::string path = RealSavePath(facts.file);
  if (path.empty()) GTEST_SKIP() << "real game files not present";
  TestFiles::TempFile compressed(TestFiles::Compressed(ReadFile(path)));
  const int plain = OpenSavFile(path.c_str());
  const int packed = OpenSavFile(compressed.path());
  ASSERT_GT(plain, 0);
  ASSERT_GT(packed, 0);
  // The plain and compressed copies stay open together and are asked the same questions, including
  // the yields at all three levels.
  EXPECT_EQ(GetDominationLimit(packed), GetDominationLimit(plain));
  for (int level : {0, 1, 2}) {
    EXPECT_EQ(GetFood(packed, 1, 1, level), GetFood(plain, 1, 1, level));
    EXPECT_EQ(GetShields(packed, 1, 1, level), GetShields(plain, 1, 1, level));
    EXPECT_EQ(GetGold(packed, 1, 1, level), GetGold(plain, 1, 1, level));
  }
  ASSERT_EQ(GetVisibleTileCount(packed, 1), facts.visibleTiles);
  for (int32_t i = 0; i < facts.visibleTiles; ++i) {
    TileInfo a, b;
    GetTileInfo(&a, plain, 1, i);
    GetTileInfo(&b, packed, 1, i);
    // Each tile record, and below each city record, must match byte for byte between the two
    // copies.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
  }
  for (int32_t i = 0; i < facts.cities; ++i) {
    CityInfo a, b;
    GetCityInfo(&a, plain, 1, i);
    GetCityInfo(&b, packed, 1, i);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
  }
  EXPECT_EQ(CloseSavFile(plain), 0);
  EXPECT_EQ(CloseSavFile(packed), 0);
}

// A real save grown past what a save may hold is refused from its size, not read and opened.
TEST_P(RealSaveExports, GrownPastTheLimitIsRefused) {
  const std::string path = RealSavePath(GetParam().file);
  if (path.empty()) GTEST_SKIP() << "real game files not present";
  TestFiles::TempFile grown(ReadFile(path));
  // Extends the copy to 1 GiB with zeros, so that it must be refused from its size alone.
  std::filesystem::resize_file(grown.path(), uint64_t(1) << 30);  // zeros, no disk
  EXPECT_EQ(OpenSavFile(grown.path()), -1);
}

INSTANTIATE_TEST_SUITE_P(Saves, RealSaveExports, testing::ValuesIn(saves),
                         [](const testing::TestParamInfo<SaveFacts>& info) {
                           // The first 10 characters are "conquests-", so the next six read
                           // "4000bc" or "1495ad".
                           return std::string(info.param.file).substr(10, 6) == "4000bc"
                                      ? std::string("FirstTurn")
                                      : std::string("LaterEra");
                         });

}  // namespace
