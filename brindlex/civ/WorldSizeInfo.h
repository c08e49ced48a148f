#ifndef BRINDLEX_CIV_WORLDSIZEINFO_H
#define BRINDLEX_CIV_WORLDSIZEINFO_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One row of the world-size table.
class WorldSizeInfo {
public:
  WorldSizeInfo();
  virtual ~WorldSizeInfo();

  int32_t optimalNumberOfCities = 0;
  int32_t techRate = 0;
  QUIV::String name;
  int32_t height = 0;
  int32_t distanceBetweenCivs = 0;
  int32_t numberOfCivs = 0;
  int32_t width = 0;
};

}  // namespace CIV

#endif
