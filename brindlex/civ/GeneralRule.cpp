/*
 * Builds and frees one general-rules row. The long constructor copies each scalar into the member
 * of the same name, then fills the two lists from the caller's arrays. The row allocates its
 * spaceship-part array itself and deletes it in its destructor.
 */
#include "civ/GeneralRule.h"

#include <cstddef>

namespace CIV {

GeneralRule::GeneralRule() = default;

// The two list arguments are read only up to the lengths their counts give, and either array may
// be null.
GeneralRule::GeneralRule(const char* citySizeLevel1name_, const char* citySizeLevel2name_,
                         const char* citySizeLevel3name_, int32_t numberOfSpaceshipParts_,
                         const int32_t* requiredInstancesOfSpaceshipParts_,
                         int32_t advancedBarbarian_, int32_t basicBarbarian_,
                         int32_t barbarianSeaUnit_, int32_t citiesNeededToAupportAnArmy_,
                         int32_t chanceOfRioting_, int32_t turnPenaltyForEachDraftedCitizen_,
                         int32_t shieldCostPerGold_, int32_t fortressDefensiveBonus_,
                         int32_t citizensAffectedByEachHappyFace_, int32_t forestValueInShields_,
                         int32_t shieldValueInGold_, int32_t citizenValueInShields_,
                         int32_t defaultDifficultyLevel_, int32_t battleCreatedUnit_,
                         int32_t buildArmyUnit_, int32_t buildingDefensiveBonus_,
                         int32_t citizenDefensiveBonus_, int32_t defaultMoneyResource_,
                         int32_t chanceToInterceptEnemyAirMissions_,
                         int32_t chanceToInterceptEnemyStealthMissions_, int32_t startingTreasury_,
                         int32_t foodConsumptionPerCitizen_, int32_t riverDefensiveBonus_,
                         int32_t turnPenaltyForEachHurrySacrifice_, int32_t scout_, int32_t slave_,
                         int32_t movementRateAlongRoads_, int32_t startUnit1_, int32_t startUnit2_,
                         int32_t minimumPopulationForWeLoveTheKing_, int32_t townDefenseBonus_,
                         int32_t cityDefenseBonus_, int32_t metropolisDefenseBonus_,
                         int32_t maximumLevel1CitySize_, int32_t maximumLevel2CitySize_,
                         int32_t fortificationsDefensiveBonus_, int32_t numberOfCultureLevels_,
                         const char* const* cultureLevelNames_, int32_t borderExpansionMultiplier_,
                         int32_t borderFactor_, int32_t futureTechCost_, int32_t goldenAgeDuration_,
                         int32_t maximumResearchTime_, int32_t minimumResearchTime_)
    : citySizeLevel1name(citySizeLevel1name_), citySizeLevel2name(citySizeLevel2name_),
      citySizeLevel3name(citySizeLevel3name_), numberOfSpaceshipParts(numberOfSpaceshipParts_),
      advancedBarbarian(advancedBarbarian_), basicBarbarian(basicBarbarian_),
      barbarianSeaUnit(barbarianSeaUnit_),
      citiesNeededToAupportAnArmy(citiesNeededToAupportAnArmy_), chanceOfRioting(chanceOfRioting_),
      turnPenaltyForEachDraftedCitizen(turnPenaltyForEachDraftedCitizen_),
      shieldCostPerGold(shieldCostPerGold_), fortressDefensiveBonus(fortressDefensiveBonus_),
      citizensAffectedByEachHappyFace(citizensAffectedByEachHappyFace_),
      forestValueInShields(forestValueInShields_), shieldValueInGold(shieldValueInGold_),
      citizenValueInShields(citizenValueInShields_),
      defaultDifficultyLevel(defaultDifficultyLevel_), battleCreatedUnit(battleCreatedUnit_),
      buildArmyUnit(buildArmyUnit_), buildingDefensiveBonus(buildingDefensiveBonus_),
      citizenDefensiveBonus(citizenDefensiveBonus_), defaultMoneyResource(defaultMoneyResource_),
      chanceToInterceptEnemyAirMissions(chanceToInterceptEnemyAirMissions_),
      chanceToInterceptEnemyStealthMissions(chanceToInterceptEnemyStealthMissions_),
      startingTreasury(startingTreasury_), foodConsumptionPerCitizen(foodConsumptionPerCitizen_),
      riverDefensiveBonus(riverDefensiveBonus_),
      turnPenaltyForEachHurrySacrifice(turnPenaltyForEachHurrySacrifice_), scout(scout_),
      slave(slave_), movementRateAlongRoads(movementRateAlongRoads_), startUnit1(startUnit1_),
      startUnit2(startUnit2_),
      minimumPopulationForWeLoveTheKing(minimumPopulationForWeLoveTheKing_),
      townDefenseBonus(townDefenseBonus_), cityDefenseBonus(cityDefenseBonus_),
      metropolisDefenseBonus(metropolisDefenseBonus_),
      maximumLevel1CitySize(maximumLevel1CitySize_), maximumLevel2CitySize(maximumLevel2CitySize_),
      fortificationsDefensiveBonus(fortificationsDefensiveBonus_),
      borderExpansionMultiplier(borderExpansionMultiplier_), borderFactor(borderFactor_),
      futureTechCost(futureTechCost_), goldenAgeDuration(goldenAgeDuration_),
      maximumResearchTime(maximumResearchTime_), minimumResearchTime(minimumResearchTime_) {
  if (numberOfSpaceshipParts_ > 0) {
    // The trailing () zero-fills the array, so a null source leaves every required count at 0;
    // e.g. four parts with no source give {0, 0, 0, 0}.
    requiredInstancesOfSpaceshipParts = new int32_t[std::size_t(numberOfSpaceshipParts_)]();
    // Copies exactly numberOfSpaceshipParts_ values, so a non-null source must hold at least that
    // many.
    for (int32_t j = 0; requiredInstancesOfSpaceshipParts_ && j < numberOfSpaceshipParts_; ++j)
      requiredInstancesOfSpaceshipParts[j] = requiredInstancesOfSpaceshipParts_[j];
  }
  // A count of zero or less leaves cultureLevelNames untouched; otherwise the list is sized first
  // so that every index written below exists.
  if (numberOfCultureLevels_ > 0) {
    cultureLevelNames.SetCount(numberOfCultureLevels_);
    // With a null name array the list keeps its new size, but each entry stays as SetCount left
    // it.
    for (int32_t j = 0; cultureLevelNames_ && j < numberOfCultureLevels_; ++j)
      cultureLevelNames[j] = cultureLevelNames_[j];
  }
}

// Frees the spaceship-part array the constructor allocated.
GeneralRule::~GeneralRule() { delete[] requiredInstancesOfSpaceshipParts; }

}  // namespace CIV
