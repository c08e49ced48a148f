#include "civ/Race.h"

namespace CIV {

Race::Race() = default;
Race::~Race() = default;

}  // namespace CIV
