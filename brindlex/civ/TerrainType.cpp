#include "civ/TerrainType.h"

namespace CIV {

TerrainType::TerrainType() = default;
TerrainType::~TerrainType() = default;

}  // namespace CIV
