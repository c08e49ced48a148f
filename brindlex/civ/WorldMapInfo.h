#ifndef BRINDLEX_CIV_WORLDMAPINFO_H
#define BRINDLEX_CIV_WORLDMAPINFO_H

#include <cstdint>

#include "quiv/ArrayByVal.h"

namespace CIV {

// One row of a rules file's world map table.
class WorldMapInfo {
public:
  WorldMapInfo();
  virtual ~WorldMapInfo();

  QUIV::ArrayByVal<int> resourceOccurences;
  int32_t numberOfContinents = 0;
  int32_t height = 0;
  int32_t distanceBetweenCivs = 0;
  int32_t numberOfCivs = 0;
  int32_t width = 0;
  int32_t mapSeed = 0;
};

}  // namespace CIV

#endif
