#ifndef BRINDLEX_CIV_COMBATEXPERIENCE_H
#define BRINDLEX_CIV_COMBATEXPERIENCE_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One experience level of units.
class CombatExperience {
public:
  CombatExperience();
  // Built-in rows: one argument per field in field order; a null text gives an empty text.
  CombatExperience(const char* name, int32_t baseHitPoints, int32_t retreatBonus);
  virtual ~CombatExperience();

  QUIV::String name;
  int32_t baseHitPoints = 0;
  int32_t retreatBonus = 0;
};

}  // namespace CIV

#endif
