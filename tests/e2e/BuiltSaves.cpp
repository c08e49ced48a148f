/*
 * Builds the test saves from small world descriptions and reads their statistics back through the
 * save library. BuildSave fills a 16 x 4 world with ocean tiles, turns the explored tiles into
 * player 1's grassland, adds rivers and forests, places one unit on the first explored tile and
 * returns the file's bytes as a string, compressed when the world asks for it. TwoBuiltSaves pairs
 * two such worlds with file names, and AsTheLibraryReads opens a written save by path and collects
 * the statistics that a kept map's record is compared with.
 */
#include "tests/e2e/BuiltSaves.h"

#include "support/SaveSectionsBuilder.h"

#include <brindlex/brindlex.h>

#include <gtest/gtest.h>

namespace e2etest {

std::string BuildSave(const BuiltWorld& world) {
    constexpr int width = 16, height = 4;
    constexpr int grassland = 0x22, forest = 0x72, ocean = 0xDD;
    TestFiles::SaveContents save;
    save.game.playerCount = 1;
    save.world.width = width;
    save.world.height = height;
    save.tiles.resize(width * height / 2);
    for (TestFiles::TileSpec& tile : save.tiles) tile.terrainBits = ocean, tile.continent = 1;
    auto at = [&](std::pair<int, int> xy) -> TestFiles::TileSpec& {
        // Two tiles share one entry per row pair of x, so the index halves the position, e.g. (5,
        // 1) gives (16 + 5) / 2 = 10 and (4, 0) and (5, 0) both give 2; the worlds here use only x
        // + y even.
        return save.tiles[size_t((width * xy.second + xy.first) / 2)];
    };
    for (const auto& xy : world.explored) {
        at(xy).terrainBits = grassland;
        at(xy).continent = 0;
        // Bit 1 is player 1, the player whose counts the library is asked for below.
        at(xy).exploredByBits = 1 << 1;
    }
    for (const auto& xy : world.rivers) at(xy).riverInfo = 0x02;
    for (const auto& xy : world.forests) at(xy).terrainBits = forest;
    // Continent 0 is the explored land and continent 1 the ocean, e.g. 6 explored tiles give {0,
    // 6} and {1, 26}.
    save.continents = {{0, int(world.explored.size())}, {1, width * height / 2 - int(world.explored.size())}};
    save.players.resize(2);
    for (int slot = 0; slot < 2; ++slot) save.players[size_t(slot)].playerNo = slot;
    save.players[1].raceNo = 1;
    TestFiles::UnitSpec settler;
    settler.id = 0;
    // explored must not be empty, since front() is read here.
    settler.x = world.explored.front().first;
    settler.y = world.explored.front().second;
    save.units.push_back(settler);
    const TestFiles::Bytes bytes = TestFiles::BuildSaveOf(save);
    const TestFiles::Bytes file = world.compressed ? TestFiles::Compressed(bytes) : bytes;
    return std::string(file.begin(), file.end());
}

const std::vector<BuiltSave>& TwoBuiltSaves() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<BuiltSave> saves{
        {"a two rivers.SAV", {{{4, 0}, {6, 0}, {8, 0}, {10, 0}, {5, 1}, {7, 1}}, {{4, 0}, {6, 0}}, {{8, 0}}, false}},
        {"b one river.SAV", {{{4, 2}, {6, 2}, {8, 2}, {10, 2}, {5, 3}, {7, 3}}, {{8, 2}}, {{10, 2}, {4, 2}}, true}},
    };
    return saves;
}

TMapStatistics AsTheLibraryReads(const std::string& save) {
    TMapStatistics s{};
    const int handle = OpenSavFile(save.c_str());
    EXPECT_GT(handle, 0) << save;
    // On a failed open the zeroed statistics are returned, so the comparisons fail instead of the
    // test crashing.
    if (handle <= 0) return s;
    s.DominationLimit = GetDominationLimit(handle);
    s.VisibleTiles = GetVisibleTileCount(handle, 1);
    s.River = GetRiverTileCount(handle, 1);
    s.FoodSum = GetFood(handle, 1, 1, 1);
    s.ShieldSum = GetShields(handle, 1, 1, 1);
    s.GoldSum = GetGold(handle, 1, 1, 1);
    CloseSavFile(handle);
    return s;
}

} // namespace e2etest
