/*
 * Default construction and destruction of a colony; fields keep their in-class defaults.
 */
#include "civ/Colony.h"

namespace CIV {

Colony::Colony() = default;
Colony::~Colony() = default;

}  // namespace CIV
