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
  GeneralRule();
  virtual ~GeneralRule();
  GeneralRule(const GeneralRule&) = delete;
  GeneralRule& operator=(const GeneralRule&) = delete;

  QUIV::String citySizeLevel1name;
  QUIV::String citySizeLevel2name;
  QUIV::String citySizeLevel3name;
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
