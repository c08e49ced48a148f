#ifndef BRINDLEX_CIV_ERA_H
#define BRINDLEX_CIV_ERA_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One era.
class Era {
public:
  Era();
  virtual ~Era();

  QUIV::String name;
  QUIV::String civilopediaEntry;
  QUIV::String researcher1;
  QUIV::String researcher2;
  QUIV::String researcher3;
  QUIV::String researcher4;
  QUIV::String researcher5;
  int32_t numberOfUsedResearcherNames = 0;
};

}  // namespace CIV

#endif
