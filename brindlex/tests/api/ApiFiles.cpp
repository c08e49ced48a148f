/*
 * Helpers for the API tests: reloading library state, building a small two-player save in memory,
 * and locating and reading real saves under the test data directory.
 */
#include "ApiFiles.h"

#include <filesystem>
#include <fstream>

#include "api/HandleTable.h"

namespace ApiTests {

// Unloads before loading, so each test that calls this starts from freshly loaded state.
void ReloadLibrary() {
  UnloadLibraryState();
  LoadLibraryState();
}

TestFiles::SaveContents SmallSave() {
  TestFiles::SaveContents save;
  save.code = 11;
  save.game.playerCount = 2;
  save.world.width = 8;
  save.world.height = 4;
  save.world.worldSize = 2;
  save.continents = {{1, 10}, {0, 6}};
  save.tiles.resize(16);
  // Every tile starts as ocean on continent 1, before the land below is laid over it.
  for (TestFiles::TileSpec& tile : save.tiles) tile.terrainBits = oceanBits, tile.continent = 1;
  // Row 0: x = 0, 2, 4, 6 are land; tile (0,0) has a river, (2,0) is forest over grassland.
  for (int i = 0; i < 4; ++i) {
    save.tiles[size_t(i)].terrainBits = grasslandBits;
    save.tiles[size_t(i)].continent = 0;
    // Bit 1 marks these tiles explored by player 1.
    save.tiles[size_t(i)].exploredByBits = 1 << 1;
  }
  save.tiles[0].riverInfo = 0x02;
  save.tiles[1].terrainBits = forestOverGrasslandBits;
  // Tile 1 is explored by players 1 and 2.
  save.tiles[1].exploredByBits = (1 << 1) | (1 << 2);
  save.tiles[4].terrainBits = grasslandBits;  // (1,1): land, unexplored
  save.tiles[4].continent = 0;

  // Slot 0 keeps its defaults, while slots 1 and 2 are the two players counted by
  // game.playerCount. Player 1's capital is city 0, the city added below.
  save.players.resize(3);
  for (int slot = 0; slot < 3; ++slot) save.players[size_t(slot)].playerNo = slot;
  save.players[1].raceNo = 1;
  save.players[1].government = 1;
  save.players[1].totalCulture = 120;
  save.players[1].capitalCityID = 0;
  save.players[2].raceNo = 2;
  save.players[2].totalCulture = 60;

  TestFiles::UnitSpec settler;
  settler.id = 0;
  settler.x = 4;
  settler.y = 0;
  settler.owner = 1;
  settler.unitType = 0;  // the Settler row of the built-in unit table
  save.units.push_back(settler);

  TestFiles::CitySpec city;
  city.id = 0;
  city.x = 6;
  city.y = 0;
  city.owner = 1;
  city.name = "Babylon";
  city.flags = 1;
  save.cities.push_back(city);
  return save;
}

std::string RealSavePath(const char* name) {
  std::string path = std::string(TERRAVANE_TESTDATA) + "/saves/" + name;
  // Returns an empty string when the file is absent, so callers can tell a missing save apart.
  return std::filesystem::exists(path) ? path : std::string();
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // Opening at the end with ios::ate makes tellg the file size, and a stream that failed to open
  // gives an empty vector.
  std::vector<uint8_t> bytes(in ? size_t(in.tellg()) : 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  return bytes;
}

}  // namespace ApiTests
