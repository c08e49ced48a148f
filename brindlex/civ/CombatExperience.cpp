#include "civ/CombatExperience.h"

namespace CIV {

CombatExperience::CombatExperience() = default;
CombatExperience::~CombatExperience() = default;

}  // namespace CIV
