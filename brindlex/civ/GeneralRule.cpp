#include "civ/GeneralRule.h"

namespace CIV {

GeneralRule::GeneralRule() = default;

GeneralRule::~GeneralRule() { delete[] requiredInstancesOfSpaceshipParts; }

}  // namespace CIV
