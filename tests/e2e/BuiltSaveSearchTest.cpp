// A whole search on saves that the test builds itself, so that it runs on every machine: the
// stand-in game hands them out, and each kept map's three files are compared with what the save
// library reads from the save and with what the save was built to hold.

#include "tests/e2e/SearchHarness.h"

#include "support/SaveSectionsBuilder.h"

#include <brindlex/brindlex.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace e2etest;

namespace {

class BuiltSaveSearch : public SearchTest {
protected:
    void SetUp() override { SetUpDesktop(); }
};

// A Conquests save (24.10) of a 16 x 4 map of ocean with land where player 1 has explored:
// `explored` tiles as (x, y) on the diamond grid, grassland, those of `rivers` with a river and
// those of `forests` forest over grassland. The explored tiles lie away from the map's seam, so
// that the stand-in draws them together, in the middle of its window.
struct BuiltWorld {
    std::vector<std::pair<int, int>> explored, rivers, forests;
    bool compressed = false;
};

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
        return save.tiles[size_t((width * xy.second + xy.first) / 2)];
    };
    for (const auto& xy : world.explored) {
        at(xy).terrainBits = grassland;
        at(xy).continent = 0;
        at(xy).exploredByBits = 1 << 1;
    }
    for (const auto& xy : world.rivers) at(xy).riverInfo = 0x02;
    for (const auto& xy : world.forests) at(xy).terrainBits = forest;
    save.continents = {{0, int(world.explored.size())}, {1, width * height / 2 - int(world.explored.size())}};
    save.players.resize(2);
    for (int slot = 0; slot < 2; ++slot) save.players[size_t(slot)].playerNo = slot;
    save.players[1].raceNo = 1;
    TestFiles::UnitSpec settler;
    settler.id = 0;
    settler.x = world.explored.front().first;
    settler.y = world.explored.front().second;
    save.units.push_back(settler);
    const TestFiles::Bytes bytes = TestFiles::BuildSaveOf(save);
    const TestFiles::Bytes file = world.compressed ? TestFiles::Compressed(bytes) : bytes;
    return std::string(file.begin(), file.end());
}

// The statistics a kept map's record must hold, as the library reads them from its save.
TMapStatistics AsTheLibraryReads(const std::string& save) {
    TMapStatistics s{};
    const int handle = OpenSavFile(save.c_str());
    EXPECT_GT(handle, 0) << save;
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

// The mean colour of a square of the picture around (x, y).
std::array<int, 3> MeanColour(const platform::screen::Image& picture, int x, int y, int half = 8) {
    std::array<long, 3> sum{};
    int count = 0;
    for (int py = y - half; py < y + half; ++py)
        for (int px = x - half; px < x + half; ++px, ++count)
            for (int c = 0; c < 3; ++c) sum[size_t(c)] += picture.Pixel(px, py)[c];
    return {int(sum[0] / count), int(sum[1] / count), int(sum[2] / count)};
}

// The stand-in hands out a plain save with two rivers, a compressed one with one river and a
// save without a river, in turn; the rule set asks for a river. The maximum of 2 ends the search
// at the third kept map: the fourth world, the first save again. The rejected third world is
// counted and leaves nothing.
TEST_F(BuiltSaveSearch, KeepsTheMapsItsRuleSetAcceptsWithTheFilesTheLibraryReads) {
    const BuiltWorld worlds[] = {
        {{{4, 0}, {6, 0}, {8, 0}, {10, 0}, {5, 1}, {7, 1}}, {{4, 0}, {6, 0}}, {{8, 0}}, false},
        {{{4, 2}, {6, 2}, {8, 2}, {10, 2}, {5, 3}, {7, 3}}, {{8, 2}}, {{10, 2}, {4, 2}}, true},
        {{{4, 2}, {6, 2}, {5, 3}, {7, 3}}, {}, {}, false},
    };
    const char* names[] = {"a two rivers.SAV", "b one river.SAV", "c dry.SAV"};
    const fs::path saves = dir / "saves";
    fs::create_directories(saves);
    for (size_t i = 0; i < 3; ++i) platform::test::WriteFile(saves / names[i], BuildSave(worlds[i]));
    WriteRuleSet("river.dat", {{"And", "river", ">", 0}});

    ASSERT_TRUE(Run({"--max-accept", "2"}, saves.string()));

    std::vector<std::string> kept;
    for (int n : {1, 2, 4})
        for (const char* extension : {".jpg", ".sav", ".set"}) kept.push_back(FormatIterationNumber(n) + extension);
    EXPECT_EQ(KeptFiles(), kept);
    EXPECT_EQ(SavedCounter(), 5) << "four analyses, the rejected one counted";

    const struct {
        int counter;
        size_t world;
    } maps[] = {{1, 0}, {2, 1}, {4, 0}};
    for (const auto& map : maps) {
        SCOPED_TRACE("map " + std::to_string(map.counter));
        const BuiltWorld& world = worlds[map.world];
        EXPECT_TRUE(ReadFile(Kept(map.counter, ".sav")) == ReadFile(saves / names[map.world]));

        const TMapStatistics record = Statistics(map.counter);
        const TMapStatistics read = AsTheLibraryReads(Kept(map.counter, ".sav"));
        EXPECT_EQ(record.DominationLimit, read.DominationLimit);
        EXPECT_EQ(record.VisibleTiles, read.VisibleTiles);
        EXPECT_EQ(record.River, read.River);
        EXPECT_EQ(record.FoodSum, read.FoodSum);
        EXPECT_EQ(record.ShieldSum, read.ShieldSum);
        EXPECT_EQ(record.GoldSum, read.GoldSum);
        // And what the save was built to hold.
        EXPECT_EQ(record.VisibleTiles, int(world.explored.size()));
        EXPECT_EQ(record.River, int(world.rivers.size()));
        EXPECT_EQ(record.Forest, int(world.forests.size()));
        EXPECT_EQ(record.ForestOnGrassland, int(world.forests.size()));
        EXPECT_EQ(record.Grassland, int(world.explored.size() - world.forests.size()));
        EXPECT_EQ(record.Counter, map.counter);
        EXPECT_STREQ(record.RuleSetNames, "river.dat");

        // The game's screen as the picture: the stand-in's window with the explored map drawn
        // in the middle, a grassland tile there.
        const platform::screen::Image picture = platform::screen::LoadJpeg(Kept(map.counter, ".jpg"));
        ASSERT_EQ(picture.width, 1024);
        ASSERT_EQ(picture.height, 768);
        const auto middle = MeanColour(picture, 512, 400);
        EXPECT_TRUE(middle[1] > middle[0] + 40 && middle[1] > middle[2] + 40)
            << "rgb " << middle[0] << " " << middle[1] << " " << middle[2];
    }
    const auto worldsHandedOut = LogLines("world ");
    EXPECT_EQ(worldsHandedOut.size(), 4u);
}

} // namespace
