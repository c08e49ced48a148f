// One open game behind a handle: the per-player summaries, the domination limit and the game
// summary. The loaded CIV::Game does not outlive LoadFromSave.
#ifndef BRINDLEX_API_GAMEBYHANDLE_H
#define BRINDLEX_API_GAMEBYHANDLE_H

#include <brindlex/brindlex.h>

#include <cstdint>

#include "api/PlayerInfo2.h"
#include "quiv/ArrayByVal.h"

namespace CIV {
class Game;
class Tile;
class TerrainType;
class NaturalResource;
class City;
}  // namespace CIV

class GameByHandle {
public:
  // Takes the next handle.
  GameByHandle();
  // A search key for the handle table; takes no handle.
  explicit GameByHandle(int32_t searchHandle);
  GameByHandle(const GameByHandle&) = delete;
  GameByHandle& operator=(const GameByHandle&) = delete;
  virtual ~GameByHandle() = default;

  // Loads the save, computes its trade networks and condenses it into this record. Raises what
  // loading raises, a text for a file that is not a game save, the integer -6 for a terrain code
  // outside the terrain table, and std::bad_alloc.
  void LoadFromSave(const char* path);
  // The condensing step alone, on a game already loaded with its trade networks.
  void Summarise(CIV::Game& game);

  static int32_t CompareHandles(const GameByHandle* a, const GameByHandle* b);

  int32_t GetDominationLimit() const { return dominationLimit; }
  int32_t GetPlayerCount() const { return players.Count(); }
  const PlayerInfo2& GetPlayer(int32_t index) const { return players[index]; }

  int32_t handle;
  QUIV::ArrayByVal<PlayerInfo2> players;  // one per player slot in play, slot 0 the barbarians
  int32_t dominationLimit;
  GameInfo info;
};

// The summariser's helpers.
//
// The terrain row of the tile; with `base`, the row under an overlay terrain (codes 7, 8, 14,
// 15). Raises the integer -6 for a code outside the terrain table.
const CIV::TerrainType& GetTileTerrain(const CIV::Game& game, const CIV::Tile& tile, bool base);
// The tile's resource row when `player` can see it, else null. A resource that needs a
// technology outside the game's technology table is never visible.
const CIV::NaturalResource* GetVisibleResource(const CIV::Game& game, const CIV::Tile& tile,
                                               int32_t player);
// A founding (kind 0) or capture (kind 2) event of another player at the city's position under
// the city's name.
bool HasForeignReplayEntry(const CIV::Game& game, const CIV::City& city);
struct RadiusOffset {
  int32_t dx;
  int32_t dy;
};
// Entry i (0 .. 20) of the city radius on the diamond grid; entry 0 is the city's own tile.
RadiusOffset GetCityRadiusOffset(int32_t i);
// The domination limit of a map with `land` land tiles.
int32_t DominationLimit(int32_t savMajorVersion, int32_t land);
// The tiles between two positions on a map `width` columns wide that wraps east to west.
int32_t CapitalDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width);

#endif
