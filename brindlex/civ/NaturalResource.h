#ifndef BRINDLEX_CIV_NATURALRESOURCE_H
#define BRINDLEX_CIV_NATURALRESOURCE_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One resource that a map tile can carry.
class NaturalResource {
public:
  NaturalResource();
  virtual ~NaturalResource();

  QUIV::String name;
  QUIV::String civilopediaEntry;
  int32_t type = 0;
  int32_t appearanceRatio = 0;
  int32_t disappearanceProbability = 0;
  int32_t icon = 0;
  int32_t prerequisite = 0;
  int32_t foodBonus = 0;
  int32_t shieldsBonus = 0;
  int32_t commerceBonus = 0;
};

}  // namespace CIV

#endif
