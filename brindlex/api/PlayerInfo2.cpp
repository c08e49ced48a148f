#include "api/PlayerInfo2.h"

#include <algorithm>
#include <cstring>

namespace {

// The value one tile adds to a sum. The block already holds the +1 of the tile's flag (lake,
// bonus shield, river), so the flag is not counted again.
int64_t TileValue(const TileYield& block, int32_t TileYield::*value,
                  int32_t TileYield::*bonus, bool despotism, int32_t level) {
  int64_t v = block.*value;
  if (level >= 1) v += block.*bonus;
  if (level >= 2) v += block.*bonus;
  if (despotism && v > 2) v -= 1;
  return v;
}

int32_t Sum(const QUIV::ArrayByVal<TileInfo>& tiles, int32_t TileYield::*value,
            int32_t TileYield::*bonus, bool despotism, int32_t level) {
  int64_t sum = 0;
  for (int32_t i = 0; i < tiles.Count(); ++i) {
    const TileInfo& tile = tiles[i];
    sum += TileValue(level == 0 ? tile.terrain : tile.baseTerrain, value, bonus, despotism, level);
  }
  // Only rules with absurd yields could get here; the sum saturates instead of wrapping.
  return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace

PlayerInfo2::PlayerInfo2() : tiles(0, 16, 32), cities(0, 16, 32) {
  std::memset(&info, 0, sizeof info);
}

int32_t PlayerInfo2::SumFood(bool despotism, int32_t level) const {
  return Sum(tiles, &TileYield::food, &TileYield::foodBonus, despotism, level);
}

int32_t PlayerInfo2::SumShields(bool despotism, int32_t level) const {
  return Sum(tiles, &TileYield::shields, &TileYield::shieldsBonus, despotism, level);
}

int32_t PlayerInfo2::SumCommerce(bool despotism, int32_t level) const {
  return Sum(tiles, &TileYield::commerce, &TileYield::commerceBonus, despotism, level);
}

int32_t PlayerInfo2::CountRiverTiles() const {
  int32_t count = 0;
  for (int32_t i = 0; i < tiles.Count(); ++i)
    if (tiles[i].river != 0) ++count;
  return count;
}
