#include "civ/BuildingType.h"

namespace CIV {

BuildingType::BuildingType() = default;
BuildingType::~BuildingType() = default;

}  // namespace CIV
