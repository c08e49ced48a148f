#include "civ/Era.h"

namespace CIV {

Era::Era() = default;
Era::~Era() = default;

}  // namespace CIV
