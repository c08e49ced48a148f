// The two real saves of the test data load completely, trade networks included, and hold the
// facts of an independent reading of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "civ/Game.h"
#include "support/ReaderError.h"

using CIV::Game;
using TestFiles::ReaderError;

namespace {

std::string RealSavePath(const char* name) {
  std::string path = std::string(TERRAVANE_TESTDATA) + "/saves/" + name;
  return std::filesystem::exists(path) ? path : std::string();
}

struct SaveFacts {
  const char* file;
  int32_t landTiles;
  int32_t exploredByPlayer1;
  int32_t exploredWithRiver;
  int32_t units;
  int32_t cities;
  int32_t turn;
};

const SaveFacts saves[] = {
    {"conquests-4000bc.SAV", 1857, 9, 4, 19, 0, 0},
    {"conquests-1495ad.SAV", 1857, 661, 77, 443, 87, 289},
};

class RealSave : public testing::TestWithParam<SaveFacts> {};

TEST_P(RealSave, LoadsCompletelyWithItsMapFacts) {
  const SaveFacts& facts = GetParam();
  std::string path = RealSavePath(facts.file);
  if (path.empty()) GTEST_SKIP() << "real game files not present";
  Game game;
  ASSERT_EQ(ReaderError([&] { game.Load(path.c_str(), false, false); }), "");
  game.ComputeTradeNetworks();

  EXPECT_EQ(game.Width, 100);
  EXPECT_EQ(game.Height, 100);
  EXPECT_EQ(game.WorldSize, 2);
  ASSERT_EQ(game.tileCount, 5000);
  int32_t land = 0, explored = 0, river = 0;
  for (int32_t i = 0; i < game.tileCount; ++i) {
    const CIV::Tile& tile = game.tiles[i];
    if (tile.BaseTerrain != 10 && tile.BaseTerrain != 11) ++land;
    if (tile.ExploredByBits & 2) {
      ++explored;
      if (tile.RiverInfo != 0) ++river;
    }
  }
  EXPECT_EQ(land, facts.landTiles);
  EXPECT_EQ(explored, facts.exploredByPlayer1);
  EXPECT_EQ(river, facts.exploredWithRiver);

  EXPECT_EQ(game.units.Count(), facts.units);
  EXPECT_EQ(game.unitsByPosition.Count(), facts.units);
  EXPECT_EQ(game.cities.Count(), facts.cities);
  EXPECT_EQ(game.Turn, facts.turn);
  EXPECT_EQ(game.playerCount, 9);
  EXPECT_EQ(game.ContinentCount, 18);
}

INSTANTIATE_TEST_SUITE_P(Saves, RealSave, testing::ValuesIn(saves));

}  // namespace
