// One player of an open game: the tiles the player has explored, the player's cities and the
// player's names and culture value, as the summariser condensed them from the save.
#ifndef BRINDLEX_API_PLAYERINFO2_H
#define BRINDLEX_API_PLAYERINFO2_H

#include <brindlex/brindlex.h>

#include <cstdint>

#include "quiv/ArrayByVal.h"

class PlayerInfo2 {
public:
  PlayerInfo2();
  PlayerInfo2(const PlayerInfo2&) = default;
  PlayerInfo2& operator=(const PlayerInfo2&) = default;
  virtual ~PlayerInfo2() = default;

  // Yield sums over the tiles; see GetFood in the public header for the rule per tile.
  int32_t SumFood(bool despotism, int32_t level) const;
  int32_t SumShields(bool despotism, int32_t level) const;
  int32_t SumCommerce(bool despotism, int32_t level) const;
  int32_t CountRiverTiles() const;
  int32_t CountVisibleTiles() const { return tiles.Count(); }
  const TileInfo& GetTile(int32_t index) const { return tiles[index]; }

  QUIV::ArrayByVal<TileInfo> tiles;  // map order
  QUIV::ArrayByVal<CityInfo> cities; // order of the game's city list (by ID)
  PlayerSummary info;
};

#endif
