/*
 * Defaulted lifetime members; the int32_t fields start at zero, the array default-constructed.
 */
#include "civ/WorldMapInfo.h"

namespace CIV {

WorldMapInfo::WorldMapInfo() = default;
WorldMapInfo::~WorldMapInfo() = default;

}  // namespace CIV
