#include "civ/CitizenType.h"

namespace CIV {

CitizenType::CitizenType() = default;
CitizenType::~CitizenType() = default;

}  // namespace CIV
