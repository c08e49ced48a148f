/*
 * Gives the unit-type row a default constructor, a constructor that fills every field from
 * positional arguments for built-in rows, and a defaulted virtual destructor.
 */
#include "civ/UnitType.h"

namespace CIV {

// Every member keeps its in-class initializer: numbers are zero and both texts are
// default-constructed.
UnitType::UnitType() = default;

// Each argument sets the member of the same name, and the list follows the header's declaration
// order, which is the order members are actually initialized in whatever the list says. Nearly all
// the 28 parameters are int32_t, so two swapped neighbours in a built-in row still compile and
// silently land in the wrong fields.
UnitType::UnitType(int32_t zoneOfControl_, const char* name_, const char* civilopediaEntry_,
                   int32_t bombardStrength_, int32_t bombardRange_, int32_t capacity_,
                   int32_t shieldCost_, int32_t defense_, int32_t iconIndex_, int32_t attack_,
                   int32_t operationalRange_, int32_t populationCost_, int32_t rateOfFire_,
                   int32_t movement_, int32_t required_, int32_t upgradeTo_,
                   int32_t requiredResource1_, int32_t requiredResource2_,
                   int32_t requiredResource3_, int32_t unitAbilitiesBits_, int32_t aiStrategyBits_,
                   int32_t availableToBits_, int32_t standardOrdersAndSpecialActionsBits_,
                   int32_t airMissionsBits_, int32_t type_, int32_t otherStrategyForUnit_,
                   int32_t hitPointBonus_, int32_t useExactCost_)
    : zoneOfControl(zoneOfControl_), name(name_), civilopediaEntry(civilopediaEntry_),
      bombardStrength(bombardStrength_), bombardRange(bombardRange_), capacity(capacity_),
      shieldCost(shieldCost_), defense(defense_), iconIndex(iconIndex_), attack(attack_),
      operationalRange(operationalRange_), populationCost(populationCost_), rateOfFire(rateOfFire_),
      movement(movement_), required(required_), upgradeTo(upgradeTo_),
      requiredResource1(requiredResource1_), requiredResource2(requiredResource2_),
      requiredResource3(requiredResource3_), unitAbilitiesBits(unitAbilitiesBits_),
      aiStrategyBits(aiStrategyBits_), availableToBits(availableToBits_),
      standardOrdersAndSpecialActionsBits(standardOrdersAndSpecialActionsBits_),
      airMissionsBits(airMissionsBits_), type(type_), otherStrategyForUnit(otherStrategyForUnit_),
      hitPointBonus(hitPointBonus_), useExactCost(useExactCost_) {}

// Defined out of line so the virtual destructor is emitted here.
UnitType::~UnitType() = default;

}  // namespace CIV
