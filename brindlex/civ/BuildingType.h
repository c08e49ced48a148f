#ifndef BRINDLEX_CIV_BUILDINGTYPE_H
#define BRINDLEX_CIV_BUILDINGTYPE_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One row of the building table.
class BuildingType {
public:
  BuildingType();
  virtual ~BuildingType();

  QUIV::String name;
  QUIV::String civEntry;
  int32_t doubleHappinessOf = 0;
  int32_t gainInEveryCity = 0;
  int32_t gainInEveryCityOnContinent = 0;
  int32_t requiredImprovementOrWonder = 0;
  int32_t cost = 0;
  int32_t culture = 0;
  int32_t bombardmentDefense = 0;
  int32_t navalBombardmentDefense = 0;
  int32_t defenseBonus = 0;
  int32_t navalDefenseBonus = 0;
  int32_t maintenanceCost = 0;
  int32_t happyFacesForAllCities = 0;
  int32_t happyFaces = 0;
  int32_t unhappyFacesForAllCities = 0;
  int32_t unhappyFaces = 0;
  int32_t numberOfRequiredBuildings = 0;
  int32_t airPower = 0;
  int32_t navalPower = 0;
  int32_t pollution = 0;
  int32_t production = 0;
  int32_t requiredGovernment = 0;
  int32_t spaceshipPart = 0;
  int32_t requiredAdvance = 0;
  int32_t renderedObsoleteBy = 0;
  int32_t requiredResource1 = 0;
  int32_t requiredResource2 = 0;
  int32_t improvementsBits = 0;
  int32_t otherCharacteristicsBits = 0;
  int32_t smallWondersBits = 0;
  int32_t greatWondersBits = 0;
  int32_t armiesCountRequired = 0;
};

}  // namespace CIV

#endif
