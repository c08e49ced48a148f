#ifndef BRINDLEX_CIV_DIFFICULTYLEVEL_H
#define BRINDLEX_CIV_DIFFICULTYLEVEL_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One difficulty level.
class DifficultyLevel {
public:
  DifficultyLevel();
  virtual ~DifficultyLevel();

  QUIV::String name;
  int32_t numberOfCitizensBornContent = 0;
  int32_t maxGovernmentTransitionTime = 0;
  int32_t numberOfDefensiveLandUnitsAIStartsWith = 0;
  int32_t numberOfOffensiveLandUnitsAIStartsWith = 0;
  int32_t extraStartUnit1 = 0;
  int32_t extraStartUnit2 = 0;
  int32_t additionalFreeSupport = 0;
  int32_t bonusForEachCity = 0;
  int32_t attackBonusAgainstBarbarians = 0;
  int32_t costFactor = 0;
  int32_t percentageOfOptimalCities = 0;
  int32_t aiToAItradeRate = 0;
  int32_t corruptionPercentage = 0;
};

}  // namespace CIV

#endif
