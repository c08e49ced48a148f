/*
 * Default construction and destruction of a continent; both fields start at zero.
 */
#include "civ/Continent.h"

namespace CIV {

Continent::Continent() = default;
Continent::~Continent() = default;

}  // namespace CIV
