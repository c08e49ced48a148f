/*
 * Defaulted constructor and virtual destructor of a row type with no fields.
 */
#include "civ/WorldCharacteristic.h"

namespace CIV {

WorldCharacteristic::WorldCharacteristic() = default;
WorldCharacteristic::~WorldCharacteristic() = default;

}  // namespace CIV
