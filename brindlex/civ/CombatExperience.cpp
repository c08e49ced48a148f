/*
 * Builds experience levels, either all-default or from one built-in row whose arguments fill the
 * fields in order.
 */
#include "civ/CombatExperience.h"

namespace CIV {

CombatExperience::CombatExperience() = default;

CombatExperience::CombatExperience(const char* name_, int32_t baseHitPoints_, int32_t retreatBonus_)
    : name(name_), baseHitPoints(baseHitPoints_), retreatBonus(retreatBonus_) {}

CombatExperience::~CombatExperience() = default;

}  // namespace CIV
