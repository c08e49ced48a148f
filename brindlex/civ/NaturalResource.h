#ifndef BRINDLEX_CIV_NATURALRESOURCE_H
#define BRINDLEX_CIV_NATURALRESOURCE_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One resource that a map tile can carry.
class NaturalResource {
public:
  NaturalResource();
  // Built-in rows: one argument per field in field order; a null text gives an empty text.
  NaturalResource(const char* name, const char* civilopediaEntry, int32_t type,
                  int32_t appearanceRatio, int32_t disappearanceProbability, int32_t icon,
                  int32_t prerequisite, int32_t foodBonus, int32_t shieldsBonus,
                  int32_t commerceBonus);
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
