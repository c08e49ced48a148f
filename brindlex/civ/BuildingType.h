/*
 * Declares one row of the building table: two texts followed by thirty-one 32-bit numbers, all
 * public and with no rules enforced between them. A default-constructed row has empty texts and
 * every number at zero, and the long constructor fills every field in declaration order. The class
 * keeps no state beyond these fields.
 */
#ifndef BRINDLEX_CIV_BUILDINGTYPE_H
#define BRINDLEX_CIV_BUILDINGTYPE_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One row of the building table.
class BuildingType {
public:
  BuildingType();
  // Built-in rows: one argument per field in field order; a null text gives an empty text.
  BuildingType(const char* name, const char* civEntry, int32_t doubleHappinessOf,
               int32_t gainInEveryCity, int32_t gainInEveryCityOnContinent,
               int32_t requiredImprovementOrWonder, int32_t cost, int32_t culture,
               int32_t bombardmentDefense, int32_t navalBombardmentDefense, int32_t defenseBonus,
               int32_t navalDefenseBonus, int32_t maintenanceCost, int32_t happyFacesForAllCities,
               int32_t happyFaces, int32_t unhappyFacesForAllCities, int32_t unhappyFaces,
               int32_t numberOfRequiredBuildings, int32_t airPower, int32_t navalPower,
               int32_t pollution, int32_t production, int32_t requiredGovernment,
               int32_t spaceshipPart, int32_t requiredAdvance, int32_t renderedObsoleteBy,
               int32_t requiredResource1, int32_t requiredResource2, int32_t improvementsBits,
               int32_t otherCharacteristicsBits, int32_t smallWondersBits, int32_t greatWondersBits,
               int32_t armiesCountRequired);
  // A user-declared destructor stops the compiler from declaring the move operations, so moving a
  // row copies it; the copy operations are still generated.
  virtual ~BuildingType();

  // Both texts are stored as QUIV::String, so a row holds its own text values.
  QUIV::String name;
  QUIV::String civEntry;
  // Each number defaults to 0, which is what the default constructor leaves in place.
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
