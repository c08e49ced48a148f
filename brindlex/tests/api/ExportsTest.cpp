// The exports on small saves made by the test-file builder: handles, failures by group, and
// the answers about player 1.
#include <gtest/gtest.h>

#include <brindlex/brindlex.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "ApiFiles.h"
#include "api/HandleTable.h"
#include "rules/BuiltInRules.h"

using namespace ApiTests;
using TestFiles::Bytes;
using TestFiles::TempFile;

namespace {

// A buffer of junk, so that a query that leaves bytes untouched shows.
template <class Record>
struct Filled {
  // Fills every byte of the record, padding included, with 0xAB, so a query that returns without
  // writing the record fails IsZero. A query that clears it passes.
  Filled() { std::memset(&record, 0xAB, sizeof record); }
  bool IsZero() const {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&record);
    for (size_t i = 0; i < sizeof record; ++i)
      if (p[i] != 0) return false;
    return true;
  }
  Record record;
};

// Runs `call` in a child process and gives its result (-100 to 100), or nothing when the child
// has not returned by the deadline; it is then killed.
std::optional<int> ResultWithin(std::chrono::seconds deadline, const std::function<int()>& call) {
  // The child exits with the call's result plus 100, so that results from -100 to 100 fit the
  // 0..255 exit status. For example, -3 exits as 97 and reads back as 97 - 100 = -3. A call that
  // blocks then stalls only the child, which can be killed.
  const pid_t child = fork();
  if (child == 0) _exit(call() + 100);
  // A failed fork gives nothing, the same answer as a timeout, so the caller's comparison fails.
  if (child < 0) return std::nullopt;
  const auto end = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  // Polls every 5 ms without blocking. Past the deadline the child is killed and then waited for,
  // so it is reaped before returning.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= end) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A child ended by a signal, such as a crash, gives nothing rather than an exit status.
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status) - 100;
}

// Reloading before and after each test makes every test start with no game open and handles
// counting from 1, whatever the previous test left open.
class Exports : public testing::Test {
protected:
  void SetUp() override { ReloadLibrary(); }
  void TearDown() override { ReloadLibrary(); }
  // Reads the library's handle table directly. -1 means the table does not exist, as after
  // UnloadLibraryState.
  static int32_t OpenCount() { return gamesByHandle ? gamesByHandle->Count() : -1; }
};

// Every open takes the next number, even a failed one. The first open gets 1, the missing file
// uses up 2, the next open gets 3, and two games are open.
TEST_F(Exports, HandlesCountUpAndFailedOpensTakeTheirHandle) {
  TempFile save(TestFiles::BuildSaveOf(SmallSave()));
  EXPECT_EQ(OpenSavFile(save.path()), 1);
  EXPECT_EQ(OpenSavFile("/nonexistent/folder/none.SAV"), -1);
  EXPECT_EQ(OpenSavFile(save.path()), 3);
  EXPECT_EQ(OpenCount(), 2);

  EXPECT_EQ(CloseSavFile(1), 0);
  // A second close of the same handle gives -1. A query on the closed handle gives -2.
  EXPECT_EQ(CloseSavFile(1), -1);
  EXPECT_EQ(GetDominationLimit(1), -2);
  // The expected limits in this file match two-thirds of the land rounded up for version 24 saves,
  // for example 5 → 4 and 150 → 100. DominationLimitByLandTilesAndSaveVersion checks this for more
  // land counts.
  EXPECT_EQ(GetDominationLimit(3), 4);  // 5 land tiles
  // Handle 2 was spent by the failed open and never held a game, so closing it gives -1.
  EXPECT_EQ(CloseSavFile(2), -1);
  // Closed handles are not reused: after 1 and 3 the next open is 4.
  EXPECT_EQ(OpenSavFile(save.path()), 4);
  EXPECT_EQ(CloseSavFile(4), 0);
  EXPECT_EQ(CloseSavFile(3), 0);
  EXPECT_EQ(OpenCount(), 0);
}

// With nothing open, an unknown handle gives -2 for any handle value, including 0 and negatives.
TEST_F(Exports, NothingOpenAnswersByGroup) {
  EXPECT_EQ(GetVisibleTileCount(7, 1), -2);
  // The player is checked before the handle, so player 2 on handle 7 gives -1, not -2.
  EXPECT_EQ(GetVisibleTileCount(7, 2), -1);  // the player test comes first
  EXPECT_EQ(GetDominationLimit(0), -2);
  EXPECT_EQ(GetPlayerCount(-5), -2);
  // Player 1 reaches the handle check and gets -2. Players 0 and 2 are refused first with -1.
  for (int32_t player : {1, 0, 2}) {
    const int expected = player == 1 ? -2 : -1;
    EXPECT_EQ(GetFood(1, player, 1, 1), expected);
    EXPECT_EQ(GetShields(1, player, 1, 1), expected);
    EXPECT_EQ(GetGold(1, player, 1, 1), expected);
    EXPECT_EQ(GetRiverTileCount(1, player), expected);
    EXPECT_EQ(GetCityCount(1, player), expected);
  }
  EXPECT_EQ(CloseSavFile(1), -1);

  // Record queries on a missing game still return the buffer they were given and zero it entirely;
  // the junk fill shows that every byte was written.
  Filled<TileInfo> tile;
  EXPECT_EQ(GetTileInfo(&tile.record, 1, 1, 0), &tile.record);
  EXPECT_TRUE(tile.IsZero());
  Filled<CityInfo> city;
  EXPECT_EQ(GetCityInfo(&city.record, 1, 1, 0), &city.record);
  EXPECT_TRUE(city.IsZero());
  Filled<GameInfo> game;
  EXPECT_EQ(GetGameInfo(&game.record, 1), &game.record);
  EXPECT_TRUE(game.IsZero());
  Filled<PlayerSummary> summary;
  EXPECT_EQ(GetPlayerInfo(&summary.record, 1, 1), &summary.record);
  EXPECT_TRUE(summary.IsZero());
  // A null buffer comes back as null, with nothing written.
  EXPECT_EQ(GetTileInfo(nullptr, 1, 1, 0), nullptr);
}

TEST_F(Exports, OnlyGameSavesOpen) {
  TestFiles::VersionEntry version;
  const Bytes save = TestFiles::BuildSaveOf(SmallSave());
  struct Case {
    const char* what;
    Bytes contents;
  };
  // Covers an empty file, rules files (plain and compressed) that hold no save sections, plain
  // text, a save cut in half, and a save whose major version is 25.
  const Case cases[] = {
      {"empty file", {}},
      {"rules file", TestFiles::BuildRulesFile(version, {})},
      {"compressed rules file", TestFiles::Compressed(TestFiles::BuildRulesFile(version, {}))},
      {"text", {'h', 'e', 'l', 'l', 'o', '\n'}},
      {"save cut in its tiles", Bytes(save.begin(), save.begin() + long(save.size() / 2))},
      {"save of an unknown version", [] {
         TestFiles::SaveSpec spec;
         spec.major = 25;
         return TestFiles::BuildSave(spec);
       }()},
  };
  for (const Case& c : cases) {
    TempFile file(c.contents);
    EXPECT_EQ(OpenSavFile(file.path()), -1) << c.what;
  }
  // A null path and a folder are refused as well.
  EXPECT_EQ(OpenSavFile(nullptr), -1);
  EXPECT_EQ(OpenSavFile(TERRAVANE_TESTDATA), -1);  // a folder
  EXPECT_EQ(OpenCount(), 0);
  // Every failed call took a handle.
  TempFile good(save);
  // The six cases plus the null path and the folder spent handles 1 to 8, so the good save gets 6
  // + 3 = 9.
  EXPECT_EQ(OpenSavFile(good.path()), int(std::size(cases)) + 3);
}

// A named pipe without a writer would hold a plain open for ever, so a path naming anything but
// a regular file is refused before it is opened for reading or writing, and left as it was. A
// folder cannot be opened for reading as a file at all.
TEST_F(Exports, SpecialFilesAreRefusedWithoutWaiting) {
  namespace fs = std::filesystem;
  // A valid compressed save serves as the source for the "to" calls, so that only the special
  // target can make them fail. Its temporary folder also holds the pipe, the subfolder and the
  // output path.
  TempFile good(TestFiles::Compressed(TestFiles::BuildSaveOf(SmallSave())));
  const fs::path folder = fs::path(good.path()).parent_path();
  const std::string pipe = (folder / "pipe").string();
  // The pipe has no writer, so an open of it that waits for a writer would not return.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string subfolder = (folder / "folder").string();
  fs::create_directory(subfolder);
  const std::string out = (folder / "out").string();
  struct Call {
    const char* what;
    std::function<int(const char*)> call;
    int pipeResult;
    int folderResult;
  };
  // The expected results differ by call and target. IsFileCompressed gives 0 for the pipe but -1
  // for the folder. Writing to either target gives -3, and every other call gives -1.
  const Call calls[] = {
      {"OpenSavFile", [](const char* p) { return OpenSavFile(p); }, -1, -1},
      {"IsFileCompressed", [](const char* p) { return IsFileCompressed(p); }, 0, -1},
      {"Uncompress from", [&](const char* p) { return Uncompress(p, out.c_str()); }, -1, -1},
      {"Compress from", [&](const char* p) { return Compress(p, out.c_str()); }, -1, -1},
      {"Uncompress to", [&](const char* p) { return Uncompress(good.path(), p); }, -3, -3},
      {"Compress to", [&](const char* p) { return Compress(good.path(), p); }, -3, -3},
  };
  for (const std::string& path : {pipe, subfolder}) {
    const fs::file_type type = fs::status(path).type();
    for (const Call& c : calls) {
      // Each call runs in a child with a 10 second deadline. A call that blocks on the pipe yields
      // nothing, which fails the comparison instead of hanging the suite.
      EXPECT_EQ(ResultWithin(std::chrono::seconds(10), [&] { return c.call(path.c_str()); }),
                path == pipe ? c.pipeResult : c.folderResult)
          << c.what << " " << path;
      // Each target must keep its file type, and the output path must never appear, because a
      // refused source must not leave a file behind.
      EXPECT_EQ(fs::status(path).type(), type) << c.what << " " << path;
      EXPECT_FALSE(fs::exists(out)) << c.what << " " << path;
    }
  }
}

TEST_F(Exports, UnloadFreesTheGamesStillOpen) {
  TempFile save(TestFiles::BuildSaveOf(SmallSave()));
  ASSERT_EQ(OpenSavFile(save.path()), 1);
  ASSERT_EQ(OpenSavFile(save.path()), 2);
  // Unloading removes the handle table. Queries then give -2, and opens give -1 because there is
  // no table to enter the game in.
  UnloadLibraryState();
  EXPECT_EQ(gamesByHandle, nullptr);
  EXPECT_EQ(GetPlayerCount(1), -2);
  EXPECT_EQ(OpenSavFile(save.path()), -1);  // no table to enter
  // A fresh load starts a new table. Handle 2 from before is gone, and numbering begins again at
  // 1.
  LoadLibraryState();
  EXPECT_EQ(GetPlayerCount(2), -2);
  EXPECT_EQ(OpenSavFile(save.path()), 1);
  // The leak check at exit shows whether the two games were destroyed.
}

TEST_F(Exports, AnswersAboutPlayerOne) {
  const Bytes bytes = TestFiles::BuildSaveOf(SmallSave());
  TempFile plain(bytes);
  TempFile compressed(TestFiles::Compressed(bytes));
  // The expected yields are computed from the built-in rules' rows instead of being written out.
  // Rows 2 and 7 match the low nibbles of the grassland and forest terrain bytes.
  const RulesSet& rules = *BuiltInRulesB();
  for (const char* path : {plain.path(), compressed.path()}) {
    SCOPED_TRACE(path == plain.path() ? "plain" : "compressed");
    const int handle = OpenSavFile(path);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(GetDominationLimit(handle), 4);
    EXPECT_EQ(GetPlayerCount(handle), 3);
    EXPECT_EQ(GetVisibleTileCount(handle, 1), 4);
    EXPECT_EQ(GetRiverTileCount(handle, 1), 1);
    EXPECT_EQ(GetCityCount(handle, 1), 1);

    const CIV::TerrainType& grass = rules.terrainTypes[2];
    const CIV::TerrainType& forest = rules.terrainTypes[7];
    // Level 0: three grassland blocks (one with the river's +1) and a forest block.
    const auto despot = [](int32_t v) { return v > 2 ? v - 1 : v; };
    // Level 0 counts the three grassland tiles and the forest as shown. Gold gets one more for the
    // river tile.
    EXPECT_EQ(GetFood(handle, 1, 0, 0), 3 * grass.food + forest.food);
    EXPECT_EQ(GetGold(handle, 1, 0, 0), 3 * grass.commerce + 1 + forest.commerce);
    EXPECT_EQ(GetShields(handle, 1, 1, 0), 3 * despot(grass.shields) + despot(forest.shields));
    // Level 1: the forest tile counts as the grassland under it, with the irrigation bonus.
    EXPECT_EQ(GetFood(handle, 1, 1, 1), 4 * despot(grass.food + grass.foodBonus));

    // Tile indexes follow the order of player 1's visible tiles: 0 is the river tile, 1 the forest
    // over grassland at (2, 0), and 2 the tile with the settler.
    Filled<TileInfo> tile;
    GetTileInfo(&tile.record, handle, 1, 1);
    EXPECT_EQ(tile.record.x, 2);
    EXPECT_EQ(tile.record.y, 0);
    EXPECT_STREQ(tile.record.terrain.name, "Forest");
    EXPECT_STREQ(tile.record.baseTerrain.name, "Grassland");
    EXPECT_EQ(tile.record.reserved[0], 0);
    GetTileInfo(&tile.record, handle, 1, 2);
    EXPECT_EQ(tile.record.settler, 1);
    EXPECT_STREQ(tile.record.resource, "");
    GetTileInfo(&tile.record, handle, 1, 0);
    EXPECT_EQ(tile.record.river, 1);
    EXPECT_EQ(tile.record.terrain.commerce, grass.commerce + 1);
    // Indexes outside 0..3 leave the record all zero. So does player 2, although player 2 explored
    // a tile.
    for (int32_t index : {-1, 4}) {
      Filled<TileInfo> none;
      GetTileInfo(&none.record, handle, 1, index);
      EXPECT_TRUE(none.IsZero()) << index;
    }
    Filled<TileInfo> otherPlayer;
    GetTileInfo(&otherPlayer.record, handle, 2, 0);
    EXPECT_TRUE(otherPlayer.IsZero());

    // The single city of player 1. cityFlag1 is 1 and cityFlag2 is 0, matching a save with only
    // flag bit 0 set.
    Filled<CityInfo> city;
    GetCityInfo(&city.record, handle, 1, 0);
    EXPECT_STREQ(city.record.name, "Babylon");
    EXPECT_EQ(city.record.x, 6);
    EXPECT_EQ(city.record.capitalNetwork, 1);
    EXPECT_EQ(city.record.capitalDistance[1], 0);
    EXPECT_EQ(city.record.foundedByOwner, 1);
    EXPECT_EQ(city.record.cityFlag1, 1);
    EXPECT_EQ(city.record.cityFlag2, 0);
    // Players other than 1, and indexes other than 0 for the one city, give zeroed records.
    for (int32_t player : {0, 2}) {
      Filled<CityInfo> none;
      GetCityInfo(&none.record, handle, player, 0);
      EXPECT_TRUE(none.IsZero()) << player;
    }
    for (int32_t index : {-1, 1}) {
      Filled<CityInfo> none;
      GetCityInfo(&none.record, handle, 1, index);
      EXPECT_TRUE(none.IsZero()) << index;
    }

    Filled<GameInfo> game;
    GetGameInfo(&game.record, handle);
    // The world size and difficulty names are checked against row 2 of each rules table.
    EXPECT_STREQ(game.record.worldSize, rules.worldSizeInfos[2].name.c_str());
    EXPECT_EQ(game.record.width, 8);
    EXPECT_EQ(game.record.height, 4);
    EXPECT_STREQ(game.record.difficulty, rules.difficultyLevels[2].name.c_str());

    Filled<PlayerSummary> summary;
    GetPlayerInfo(&summary.record, handle, 1);
    // Country and government come from row 1 of the races and government tables. Player 2's
    // summary stays zero.
    EXPECT_STREQ(summary.record.country, rules.races[1].civilizationName.c_str());
    EXPECT_STREQ(summary.record.government, rules.governmentTypes[1].name.c_str());
    EXPECT_EQ(summary.record.cultureValue, 600);
    Filled<PlayerSummary> otherSummary;
    GetPlayerInfo(&otherSummary.record, handle, 2);
    EXPECT_TRUE(otherSummary.IsZero());

    EXPECT_EQ(CloseSavFile(handle), 0);
  }
}

// With playerCount 0 only the barbarians remain, so GetPlayerCount gives 1. Player 1 is then
// refused with -1, as any other player is, while game-wide information is still answered.
TEST_F(Exports, GameWithoutPlayerOneAnswersAsForAnotherPlayer) {
  TestFiles::SaveContents contents = SmallSave();
  contents.game.playerCount = 0;  // the barbarians alone
  TempFile save(TestFiles::BuildSaveOf(contents));
  const int handle = OpenSavFile(save.path());
  ASSERT_GT(handle, 0);
  EXPECT_EQ(GetPlayerCount(handle), 1);
  EXPECT_EQ(GetVisibleTileCount(handle, 1), -1);
  EXPECT_EQ(GetFood(handle, 1, 1, 1), -1);
  Filled<PlayerSummary> summary;
  GetPlayerInfo(&summary.record, handle, 1);
  EXPECT_TRUE(summary.IsZero());
  Filled<GameInfo> game;
  GetGameInfo(&game.record, handle);
  EXPECT_EQ(game.record.width, 8);
}

TEST_F(Exports, DominationLimitByLandTilesAndSaveVersion) {
  struct Case {
    int code;  // 11: 24.10, 8: 18.12
    int32_t land;
    int32_t limit;
  };
  // Version 24 saves round two-thirds of the land up (3 → 2, 150 → 100). Version 18 saves round it
  // down and add one (3 → 3, 150 → 101). With 100 land tiles both give 67.
  const Case cases[] = {{11, 3, 2},    {8, 3, 3},     {11, 100, 67},
                        {8, 100, 67},  {11, 150, 100}, {8, 150, 101}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << ", " << c.land << " land tiles");
    TestFiles::SaveContents contents;
    contents.code = c.code;
    contents.world.width = 20;
    contents.world.height = 20;
    // 200 tiles, half of 20 x 20, as the halved tile layout holds.
    contents.tiles.resize(200);
    // Ocean is code 13 in saves of version 24, code 11 before; coast counts as land.
    const int32_t water = c.code >= 9 ? 0xDD : 0xBB;
    const int32_t coast = c.code >= 9 ? 0xBB : 0x99;
    for (size_t i = 0; i < contents.tiles.size(); ++i)
      contents.tiles[i].terrainBits = int32_t(i) < c.land ? (i % 2 ? coast : 0x22) : water;
    TempFile save(TestFiles::BuildSaveOf(contents));
    const int handle = OpenSavFile(save.path());
    ASSERT_GT(handle, 0);
    EXPECT_EQ(GetDominationLimit(handle), c.limit);
  }
}

}  // namespace
