/*
 * Defaulted constructor and destructor of a class holding no data.
 */
#include "civ/StartingLocation.h"

namespace CIV {

StartingLocation::StartingLocation() = default;
StartingLocation::~StartingLocation() = default;

}  // namespace CIV
