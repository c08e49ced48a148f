#ifndef BRINDLEX_CIV_TILE_H
#define BRINDLEX_CIV_TILE_H

#include <cstdint>

namespace CIV {

// One tile of the map. Terrain codes are kept both as stored and in the internal numbering in
// which 9, 10 and 11 are always Coast, Sea and Ocean.
class Tile {
public:
  Tile();
  virtual ~Tile();

  int32_t RiverInfo = 0;
  int32_t OwnerCiv = 0;
  int32_t ResourceIndex = 0;
  int32_t TopUnitID = 0;
  int32_t Image = 0;
  int32_t File = 0;
  int32_t OverlayBits = 0;
  int32_t BaseTerrain = 0;
  int32_t Terrain = 0;
  int32_t StoredBaseTerrain = 0;
  int32_t StoredTerrain = 0;
  int32_t BonusBits = 0;
  int32_t RiverData = 0;
  int32_t BarbCampID = 0;
  int32_t CityID = 0;
  int32_t ColonyID = 0;
  int32_t Continent = 0;
  int32_t ExploredByBits = 0;
  int32_t VisibleToUnitsBits = 0;
  int32_t VisibleToReconBits = 0;
  int32_t VisibleToCitiesBits = 0;
  int32_t CityWorkingTileID = 0;
  int32_t TradeRoute[32] = {};
  int32_t KnownBonusBits[32] = {};
};

}  // namespace CIV

#endif
