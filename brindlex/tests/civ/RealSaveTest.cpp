// The two real saves of the test data load completely, trade networks included, and hold the
// facts of an independent reading of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "civ/Game.h"
#include "support/ReaderError.h"

using CIV::Game;
using TestFiles::ReaderError;

namespace {

// Returns "" when the save is absent, so each test skips.
std::string RealSavePath(const char* name) {
  std::string path = std::string(TERRAVANE_TESTDATA) + "/saves/" + name;
  return std::filesystem::exists(path) ? path : std::string();
}

// Facts expected from each save. The explored counts cover tiles with bit 2 of ExploredByBits set,
// and those among them with nonzero RiverInfo.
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

// ComputeTradeNetworks runs after Load, because it fills the TradeRoute values that the capital
// checks read.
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
  // A 100 by 100 map holds 5000 tiles, half the grid.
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
  // Every unit must also appear in the position index.
  EXPECT_EQ(game.unitsByPosition.Count(), facts.units);
  EXPECT_EQ(game.cities.Count(), facts.cities);
  EXPECT_EQ(game.Turn, facts.turn);
  EXPECT_EQ(game.playerCount, 9);
  EXPECT_EQ(game.ContinentCount, 18);

  // A capital stands on a network whose identifier is its smallest tile, itself in it.
  int32_t capitals = 0;
  // Player 0 is left out; capitals are looked for from player 1 up.
  for (int32_t p = 1; p < game.playerCount; ++p) {
    const CIV::City* capital = game.GetCapitalCity(p);
    if (!capital) continue;
    ++capitals;
    // The map keeps one tile per two grid cells, so a capital at X=10, Y=4 is tile (4*100+10)/2 =
    // 205.
    int32_t index = (capital->Y * game.Width + capital->X) / 2;
    int32_t root = game.tiles[index].TradeRoute[p];
    ASSERT_GE(root, 0) << p;
    EXPECT_LE(root, index) << p;
    // The root tile's own entry must name itself, which makes it the network's identifier.
    EXPECT_EQ(game.tiles[root].TradeRoute[p], root) << p;
  }
  // In the later save, 7 of players 1 to 8 have a capital.
  EXPECT_EQ(capitals, facts.cities > 0 ? 7 : 0);
}

// Named by the save's file name without its extension, e.g. conquests_4000bc.
INSTANTIATE_TEST_SUITE_P(Saves, RealSave, testing::ValuesIn(saves),
                         [](const testing::TestParamInfo<SaveFacts>& info) {
                           // For example, "conquests-4000bc.SAV" gives the stem
                           // "conquests-4000bc", and replacing each character that is not
                           // alphanumeric gives "conquests_4000bc".
                           std::string name = std::filesystem::path(info.param.file).stem();
                           std::replace_if(
                               name.begin(), name.end(),
                               [](unsigned char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

// The trace must name each save section down to the last tile, continent, player and unit, and its
// known and unknown byte counts must add up to the file size.
TEST(RealSaveTrace, NamesEverySectionAndAccountsForEveryByte) {
  std::string path = RealSavePath("conquests-4000bc.SAV");
  if (path.empty()) GTEST_SKIP() << "real game files not present";
  Game game;
  testing::internal::CaptureStdout();
  std::string error = ReaderError([&] { game.Load(path.c_str(), true, false); });
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(error, "");
  for (const char* line :
       {"\nGAME(4)\n", "\nConsul/Council [CNSL]\n", "\nWorld Details : [WRLD]\n",
        "   Width(4) = 100\n", "\nGame Tiles : [TILE]\n", "   Tile #4999 (99,99)\n",
        "      TILE#3(4)\n", "\nContinents : [CONT]\n", "   Continent #17\n",
        "\nPlayers : [LEAD]\n", "   Player #31\n", "      Post ESPN#2 section data\n",
        "\nUnits : [UNIT]\n", "   Unit #18\n", "\nPalace View : [PALV]\n",
        "\nHistograph : [HIST]\n", "RPLS(4)\n", "PEER(4)\n", "\nFileSize = 1348158 bytes\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line;
  // A save without cities skips their section entirely.
  EXPECT_EQ(out.find("Cities : [CITY]"), std::string::npos);
  long known = 0, unknown = 0;
  size_t at = out.find("\nKnown = ");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(std::sscanf(out.c_str() + at, "\nKnown = %ld bytes", &known), 1);
  // The search starts from the Known line so that it finds the Unknown total printed after it.
  at = out.find("\nUnknown = ", at);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(std::sscanf(out.c_str() + at, "\nUnknown = %ld bytes", &unknown), 1);
  // Every byte of the 1348158-byte file counts as known or unknown, and more than half are known.
  EXPECT_EQ(known + unknown, 1348158);
  EXPECT_GT(known, unknown);
}

}  // namespace
