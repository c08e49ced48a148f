#include "civ/Tech.h"

namespace CIV {

Tech::Tech() = default;
Tech::~Tech() = default;

}  // namespace CIV
