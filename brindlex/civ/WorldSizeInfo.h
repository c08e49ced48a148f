#ifndef BRINDLEX_CIV_WORLDSIZEINFO_H
#define BRINDLEX_CIV_WORLDSIZEINFO_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One row of the world-size table.
class WorldSizeInfo {
public:
  WorldSizeInfo();
  // Built-in rows: one argument per field in field order; a null text gives an empty text.
  WorldSizeInfo(int32_t optimalNumberOfCities, int32_t techRate, const char* name, int32_t height,
                int32_t distanceBetweenCivs, int32_t numberOfCivs, int32_t width);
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
