/*
 * Declares a difficulty level as a plain record: a name and thirteen whole-number settings, all
 * public and readable by any code. An object is filled either by default (empty name, zeros) or
 * from one built-in row passed to the second constructor.
 */
#ifndef BRINDLEX_CIV_DIFFICULTYLEVEL_H
#define BRINDLEX_CIV_DIFFICULTYLEVEL_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One difficulty level.
class DifficultyLevel {
public:
  // Leaves the name empty and every number at zero through the in-class initializers.
  DifficultyLevel();
  // Built-in rows: one argument per field in field order; a null text gives an empty text.
  DifficultyLevel(const char* name, int32_t numberOfCitizensBornContent,
                  int32_t maxGovernmentTransitionTime,
                  int32_t numberOfDefensiveLandUnitsAIStartsWith,
                  int32_t numberOfOffensiveLandUnitsAIStartsWith, int32_t extraStartUnit1,
                  int32_t extraStartUnit2, int32_t additionalFreeSupport, int32_t bonusForEachCity,
                  int32_t attackBonusAgainstBarbarians, int32_t costFactor,
                  int32_t percentageOfOptimalCities, int32_t aiToAItradeRate,
                  int32_t corruptionPercentage);
  // Virtual, so deleting a derived object through this type runs the derived destructor.
  virtual ~DifficultyLevel();

  QUIV::String name;
  int32_t numberOfCitizensBornContent = 0;
  int32_t maxGovernmentTransitionTime = 0;
  int32_t numberOfDefensiveLandUnitsAIStartsWith = 0;
  int32_t numberOfOffensiveLandUnitsAIStartsWith = 0;
  // The two extra start units are plain stored numbers; nothing in this type ties them to any unit
  // list.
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
