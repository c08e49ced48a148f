#include "civ/GovernmentType.h"

namespace CIV {

GovernmentType::GovernmentType() = default;

GovernmentType::~GovernmentType() { delete[] relations; }

}  // namespace CIV
