// A small game built in memory for the summariser: its own rules rows with distinct yields, so
// that a value taken from the wrong field or row shows.
#ifndef BRINDLEX_TESTS_API_MINIGAME_H
#define BRINDLEX_TESTS_API_MINIGAME_H

#include <cstdint>
#include <string>
#include <vector>

#include "civ/Game.h"

namespace ApiTests {

// Terrain rows (stored codes) and their internal base codes.
inline constexpr int32_t desert = 0;
inline constexpr int32_t grassland = 2;
inline constexpr int32_t forest = 7;
inline constexpr int32_t jungle = 8;
inline constexpr int32_t coast = 11;
inline constexpr int32_t sea = 12;
inline constexpr int32_t ocean = 13;
inline constexpr int32_t terrainRows = 14;

// Resource rows: wheat needs no technology, iron needs `ironTech`, gems a technology past the table.
inline constexpr int32_t wheat = 0;
inline constexpr int32_t iron = 1;
inline constexpr int32_t gems = 2;
inline constexpr int32_t ironTech = 3;
inline constexpr int32_t techRows = 5;

// Unit types and building types.
inline constexpr int32_t settlerType = 0;
inline constexpr int32_t warriorType = 1;
inline constexpr int32_t workerType = 2;
inline constexpr int32_t archerType = 3;  // attack only
inline constexpr int32_t palaceType = 0;
inline constexpr int32_t courthouseType = 1;
inline constexpr int32_t forbiddenPalaceType = 2;
inline constexpr int32_t granaryType = 3;

// Continents: land, a lake of 20 tiles, a sea of 21.
inline constexpr int32_t landMass = 0;
inline constexpr int32_t lake = 1;
inline constexpr int32_t bigWater = 2;

class MiniGame : public CIV::Game {
public:
  // A width x height map of unexplored desert, player slots 0 .. players - 1 in play.
  MiniGame(int32_t width, int32_t height, int32_t players, int32_t major = 24);

  CIV::Tile& At(int32_t x, int32_t y) { return tiles[(Width * y + x) / 2]; }
  // Sets the shown terrain and the base under it (the internal base as the reader keeps it).
  void SetTerrain(int32_t x, int32_t y, int32_t shown, int32_t base);
  void AddUnit(int32_t id, int32_t x, int32_t y, int32_t owner, int32_t type);
  CIV::City& AddCity(int32_t id, int32_t x, int32_t y, int32_t owner, const char* name = "Town");
  void AddReplayEvent(uint8_t kind, int32_t player, int32_t x, int32_t y, const char* name);

private:
  std::vector<CIV::ReplayEntry::Event> events;
};

}  // namespace ApiTests

#endif
