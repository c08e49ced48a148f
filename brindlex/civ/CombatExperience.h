#ifndef BRINDLEX_CIV_COMBATEXPERIENCE_H
#define BRINDLEX_CIV_COMBATEXPERIENCE_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One experience level of units.
class CombatExperience {
public:
  CombatExperience();
  virtual ~CombatExperience();

  QUIV::String name;
  int32_t baseHitPoints = 0;
  int32_t retreatBonus = 0;
};

}  // namespace CIV

#endif
