/*
 * Declares the row type for the game-wide rule values: three city-size texts, the spaceship-part
 * requirement array, the culture-level name list and a long run of integer settings. A row is
 * either default-built or filled from arguments by the built-in-rows constructor. A default-built
 * row has every integer at 0, the array null, and the texts and list at their own defaults.
 * Copying is deleted, so the owned spaceship-part array is never held by two rows at once.
 */
#ifndef BRINDLEX_CIV_GENERALRULE_H
#define BRINDLEX_CIV_GENERALRULE_H

#include <cstdint>

#include "quiv/ArrayByVal.h"
#include "quiv/String.h"

namespace CIV {

// One row of the general-rules table. Owns its texts, the spaceship-part array and the list of
// culture-level names.
class GeneralRule {
public:
  // Leaves each integer at 0 and requiredInstancesOfSpaceshipParts null, so numberOfSpaceshipParts
  // 0 agrees with the empty array.
  GeneralRule();
  // Built-in rows: arguments in field order, each list as its count and that many entries
  // (copied; not read when the count is 0 or less).
  GeneralRule(const char* citySizeLevel1name, const char* citySizeLevel2name,
              const char* citySizeLevel3name, int32_t numberOfSpaceshipParts,
              const int32_t* requiredInstancesOfSpaceshipParts, int32_t advancedBarbarian,
              int32_t basicBarbarian, int32_t barbarianSeaUnit, int32_t citiesNeededToAupportAnArmy,
              int32_t chanceOfRioting, int32_t turnPenaltyForEachDraftedCitizen,
              int32_t shieldCostPerGold, int32_t fortressDefensiveBonus,
              int32_t citizensAffectedByEachHappyFace, int32_t forestValueInShields,
              int32_t shieldValueInGold, int32_t citizenValueInShields,
              int32_t defaultDifficultyLevel, int32_t battleCreatedUnit, int32_t buildArmyUnit,
              int32_t buildingDefensiveBonus, int32_t citizenDefensiveBonus,
              int32_t defaultMoneyResource, int32_t chanceToInterceptEnemyAirMissions,
              int32_t chanceToInterceptEnemyStealthMissions, int32_t startingTreasury,
              int32_t foodConsumptionPerCitizen, int32_t riverDefensiveBonus,
              int32_t turnPenaltyForEachHurrySacrifice, int32_t scout, int32_t slave,
              int32_t movementRateAlongRoads, int32_t startUnit1, int32_t startUnit2,
              int32_t minimumPopulationForWeLoveTheKing, int32_t townDefenseBonus,
              int32_t cityDefenseBonus, int32_t metropolisDefenseBonus,
              int32_t maximumLevel1CitySize, int32_t maximumLevel2CitySize,
              int32_t fortificationsDefensiveBonus, int32_t numberOfCultureLevels,
              const char* const* cultureLevelNames, int32_t borderExpansionMultiplier,
              int32_t borderFactor, int32_t futureTechCost, int32_t goldenAgeDuration,
              int32_t maximumResearchTime, int32_t minimumResearchTime);
  // Virtual, so a type derived from GeneralRule that is deleted through a GeneralRule pointer is
  // still destroyed in full.
  virtual ~GeneralRule();
  // Deleted because a member-wise copy would leave two rows pointing at the one spaceship-part
  // array that each counts as its own.
  GeneralRule(const GeneralRule&) = delete;
  GeneralRule& operator=(const GeneralRule&) = delete;

  QUIV::String citySizeLevel1name;
  QUIV::String citySizeLevel2name;
  QUIV::String citySizeLevel3name;
  // Length of requiredInstancesOfSpaceshipParts. When it is 0 or less, the pointer may stay null,
  // so any walk over the array is bounded by this count.
  int32_t numberOfSpaceshipParts = 0;
  int32_t* requiredInstancesOfSpaceshipParts = nullptr;  // numberOfSpaceshipParts ints, or none
  int32_t advancedBarbarian = 0;
  int32_t basicBarbarian = 0;
  int32_t barbarianSeaUnit = 0;
  int32_t citiesNeededToAupportAnArmy = 0;
  int32_t chanceOfRioting = 0;
  int32_t turnPenaltyForEachDraftedCitizen = 0;
  int32_t shieldCostPerGold = 0;
  int32_t fortressDefensiveBonus = 0;
  int32_t citizensAffectedByEachHappyFace = 0;
  int32_t forestValueInShields = 0;
  int32_t shieldValueInGold = 0;
  int32_t citizenValueInShields = 0;
  int32_t defaultDifficultyLevel = 0;
  int32_t battleCreatedUnit = 0;
  int32_t buildArmyUnit = 0;
  int32_t buildingDefensiveBonus = 0;
  int32_t citizenDefensiveBonus = 0;
  int32_t defaultMoneyResource = 0;
  int32_t chanceToInterceptEnemyAirMissions = 0;
  int32_t chanceToInterceptEnemyStealthMissions = 0;
  int32_t startingTreasury = 0;
  int32_t foodConsumptionPerCitizen = 0;
  int32_t riverDefensiveBonus = 0;
  int32_t turnPenaltyForEachHurrySacrifice = 0;
  int32_t scout = 0;
  int32_t slave = 0;
  int32_t movementRateAlongRoads = 0;
  int32_t startUnit1 = 0;
  int32_t startUnit2 = 0;
  int32_t minimumPopulationForWeLoveTheKing = 0;
  int32_t townDefenseBonus = 0;
  int32_t cityDefenseBonus = 0;
  int32_t metropolisDefenseBonus = 0;
  int32_t maximumLevel1CitySize = 0;
  int32_t maximumLevel2CitySize = 0;
  int32_t fortificationsDefensiveBonus = 0;
  QUIV::ArrayByVal<QUIV::String> cultureLevelNames;
  int32_t borderExpansionMultiplier = 0;
  int32_t borderFactor = 0;
  int32_t futureTechCost = 0;
  int32_t goldenAgeDuration = 0;
  int32_t maximumResearchTime = 0;
  int32_t minimumResearchTime = 0;
};

}  // namespace CIV

#endif
