/*
 * Builds rows of the building table. The default constructor leaves every number at zero and both
 * texts empty, from the defaults in the class. The long constructor copies each argument into the
 * field of the same name, with the two texts first and then the numbers. Nothing is checked or
 * converted, so a row holds exactly the values it was given. The destructor is defined here, out
 * of line, like the constructors.
 */
#include "civ/BuildingType.h"

namespace CIV {

BuildingType::BuildingType() = default;

// The initializers are listed in the order the fields are declared, which is the order in which
// they run, so each field is set from its own argument; a new field must be added to the parameter
// list, this list and the declarations at the same position.
BuildingType::BuildingType(const char* name_, const char* civEntry_, int32_t doubleHappinessOf_,
                           int32_t gainInEveryCity_, int32_t gainInEveryCityOnContinent_,
                           int32_t requiredImprovementOrWonder_, int32_t cost_, int32_t culture_,
                           int32_t bombardmentDefense_, int32_t navalBombardmentDefense_,
                           int32_t defenseBonus_, int32_t navalDefenseBonus_,
                           int32_t maintenanceCost_, int32_t happyFacesForAllCities_,
                           int32_t happyFaces_, int32_t unhappyFacesForAllCities_,
                           int32_t unhappyFaces_, int32_t numberOfRequiredBuildings_,
                           int32_t airPower_, int32_t navalPower_, int32_t pollution_,
                           int32_t production_, int32_t requiredGovernment_, int32_t spaceshipPart_,
                           int32_t requiredAdvance_, int32_t renderedObsoleteBy_,
                           int32_t requiredResource1_, int32_t requiredResource2_,
                           int32_t improvementsBits_, int32_t otherCharacteristicsBits_,
                           int32_t smallWondersBits_, int32_t greatWondersBits_,
                           int32_t armiesCountRequired_)
    : name(name_), civEntry(civEntry_), doubleHappinessOf(doubleHappinessOf_),
      gainInEveryCity(gainInEveryCity_), gainInEveryCityOnContinent(gainInEveryCityOnContinent_),
      requiredImprovementOrWonder(requiredImprovementOrWonder_), cost(cost_), culture(culture_),
      bombardmentDefense(bombardmentDefense_), navalBombardmentDefense(navalBombardmentDefense_),
      defenseBonus(defenseBonus_), navalDefenseBonus(navalDefenseBonus_),
      maintenanceCost(maintenanceCost_), happyFacesForAllCities(happyFacesForAllCities_),
      happyFaces(happyFaces_), unhappyFacesForAllCities(unhappyFacesForAllCities_),
      unhappyFaces(unhappyFaces_), numberOfRequiredBuildings(numberOfRequiredBuildings_),
      airPower(airPower_), navalPower(navalPower_), pollution(pollution_), production(production_),
      requiredGovernment(requiredGovernment_), spaceshipPart(spaceshipPart_),
      requiredAdvance(requiredAdvance_), renderedObsoleteBy(renderedObsoleteBy_),
      requiredResource1(requiredResource1_), requiredResource2(requiredResource2_),
      improvementsBits(improvementsBits_), otherCharacteristicsBits(otherCharacteristicsBits_),
      smallWondersBits(smallWondersBits_), greatWondersBits(greatWondersBits_),
      armiesCountRequired(armiesCountRequired_) {}

// Declared virtual in the header, so deleting a derived row through a BuildingType pointer runs
// the derived destructor as well.
BuildingType::~BuildingType() = default;

}  // namespace CIV
