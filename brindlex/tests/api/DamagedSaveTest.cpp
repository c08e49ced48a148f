// Damaged copies of the real saves: cut short or with bytes changed, every one opens to a
// handle or gives -1; none crashes, reads out of bounds or leaks (the sanitizer build runs
// this too). Seeded, so every run tries the same copies.
#include <gtest/gtest.h>

#include <brindlex/brindlex.h>

#include <random>
#include <string>
#include <vector>

#include "ApiFiles.h"

using namespace ApiTests;

namespace {

// Asks everything about an open game and closes it.
void QueryAndClose(int handle) {
  EXPECT_GE(GetDominationLimit(handle), 1);
  EXPECT_GE(GetPlayerCount(handle), 0);
  for (int level : {0, 1, 2}) {
    GetFood(handle, 1, 1, level);
    GetShields(handle, 1, 0, level);
    GetGold(handle, 1, 1, level);
  }
  GetRiverTileCount(handle, 1);
  const int tiles = GetVisibleTileCount(handle, 1);
  for (int i = 0; i < tiles; ++i) {
    TileInfo tile;
    GetTileInfo(&tile, handle, 1, i);
  }
  const int cities = GetCityCount(handle, 1);
  for (int i = 0; i < cities; ++i) {
    CityInfo city;
    GetCityInfo(&city, handle, 1, i);
  }
  GameInfo game;
  GetGameInfo(&game, handle);
  PlayerSummary player;
  GetPlayerInfo(&player, handle, 1);
  EXPECT_EQ(CloseSavFile(handle), 0);
}

void OpenDamaged(const std::vector<uint8_t>& bytes, const std::string& what) {
  TestFiles::TempFile file(bytes);
  const int handle = OpenSavFile(file.path());
  EXPECT_TRUE(handle == -1 || handle > 0) << what << " gave " << handle;
  if (handle > 0) QueryAndClose(handle);
}

class DamagedSave : public testing::TestWithParam<const char*> {};

TEST_P(DamagedSave, CutShort) {
  const std::string path = RealSavePath(GetParam());
  if (path.empty()) GTEST_SKIP() << "real game files not present";
  const std::vector<uint8_t> save = ReadFile(path);
  std::mt19937 random(20261214);
  std::vector<size_t> lengths = {0, 1, 4, 6, 100, 1000, save.size() - 1};
  std::uniform_int_distribution<size_t> anywhere(0, save.size() - 1);
  for (int i = 0; i < 8; ++i) lengths.push_back(anywhere(random));
  for (size_t length : lengths) {
    const std::vector<uint8_t> cut(save.begin(), save.begin() + long(length));
    // Every section is needed: a save cut before its closing chunk is refused. The game writes
    // more bytes after that chunk than the reader takes, so a cut in the last ones may pass.
    if (length + 16 <= save.size()) {
      TestFiles::TempFile file(cut);
      EXPECT_EQ(OpenSavFile(file.path()), -1) << "cut to " << length << " bytes";
    } else {
      OpenDamaged(cut, "cut to " + std::to_string(length) + " bytes");
    }
  }
}

TEST_P(DamagedSave, BytesChanged) {
  const std::string path = RealSavePath(GetParam());
  if (path.empty()) GTEST_SKIP() << "real game files not present";
  const std::vector<uint8_t> save = ReadFile(path);
  std::mt19937 random(7041995);
  // Most changes go to the first 64 KiB, where the header, the rules, the game section and the
  // players hold the counts and lengths; the rest lands anywhere (tiles, units, cities).
  std::uniform_int_distribution<size_t> front(0, std::min<size_t>(save.size(), 65536) - 1);
  std::uniform_int_distribution<size_t> anywhere(0, save.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int copy = 0; copy < 32; ++copy) {
    std::vector<uint8_t> damaged = save;
    const int changes = 1 + copy % 4;
    for (int c = 0; c < changes; ++c) {
      const size_t at = copy < 24 ? front(random) : anywhere(random);
      damaged[at] = uint8_t(byte(random));
    }
    OpenDamaged(damaged, "copy " + std::to_string(copy));
  }
}

INSTANTIATE_TEST_SUITE_P(Saves, DamagedSave,
                         testing::Values("conquests-4000bc.SAV", "conquests-1495ad.SAV"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return info.index == 0 ? std::string("FirstTurn")
                                                  : std::string("LaterEra");
                         });

}  // namespace
