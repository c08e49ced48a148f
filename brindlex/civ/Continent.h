#ifndef BRINDLEX_CIV_CONTINENT_H
#define BRINDLEX_CIV_CONTINENT_H

#include <cstdint>

namespace CIV {

// One continent or body of water of the map.
class Continent {
public:
  Continent();
  virtual ~Continent();

  int32_t Type = 0;
  int32_t TileCount = 0;
};

}  // namespace CIV

#endif
