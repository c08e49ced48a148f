/*
 * Builds difficulty levels. The default constructor leaves an empty name and every number at zero.
 * The row constructor takes the name and thirteen numbers, each stored unchanged in the field of
 * the same name. No value is checked or derived, so whatever a row passes, negatives included, is
 * kept as given.
 */
#include "civ/DifficultyLevel.h"

namespace CIV {

DifficultyLevel::DifficultyLevel() = default;

// The initializers follow the header's field order; members are initialized in declaration order
// regardless of how this list is written, so keeping both orders the same avoids a misleading
// list.
DifficultyLevel::DifficultyLevel(const char* name_, int32_t numberOfCitizensBornContent_,
                                 int32_t maxGovernmentTransitionTime_,
                                 int32_t numberOfDefensiveLandUnitsAIStartsWith_,
                                 int32_t numberOfOffensiveLandUnitsAIStartsWith_,
                                 int32_t extraStartUnit1_, int32_t extraStartUnit2_,
                                 int32_t additionalFreeSupport_, int32_t bonusForEachCity_,
                                 int32_t attackBonusAgainstBarbarians_, int32_t costFactor_,
                                 int32_t percentageOfOptimalCities_, int32_t aiToAItradeRate_,
                                 int32_t corruptionPercentage_)
    : name(name_), numberOfCitizensBornContent(numberOfCitizensBornContent_),
      maxGovernmentTransitionTime(maxGovernmentTransitionTime_),
      numberOfDefensiveLandUnitsAIStartsWith(numberOfDefensiveLandUnitsAIStartsWith_),
      numberOfOffensiveLandUnitsAIStartsWith(numberOfOffensiveLandUnitsAIStartsWith_),
      extraStartUnit1(extraStartUnit1_), extraStartUnit2(extraStartUnit2_),
      additionalFreeSupport(additionalFreeSupport_), bonusForEachCity(bonusForEachCity_),
      attackBonusAgainstBarbarians(attackBonusAgainstBarbarians_), costFactor(costFactor_),
      percentageOfOptimalCities(percentageOfOptimalCities_), aiToAItradeRate(aiToAItradeRate_),
      corruptionPercentage(corruptionPercentage_) {}

// Declared virtual in the header, so deleting a derived object through a DifficultyLevel pointer
// also runs the derived destructor.
DifficultyLevel::~DifficultyLevel() = default;

}  // namespace CIV
