#include "civ/UnitType.h"

namespace CIV {

UnitType::UnitType() = default;
UnitType::~UnitType() = default;

}  // namespace CIV
