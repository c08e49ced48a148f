#include "civ/DifficultyLevel.h"

namespace CIV {

DifficultyLevel::DifficultyLevel() = default;
DifficultyLevel::~DifficultyLevel() = default;

}  // namespace CIV
