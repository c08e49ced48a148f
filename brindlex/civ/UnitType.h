/*
 * Declares the unit-type table row as a plain record of public fields, numbers and two texts, all
 * zero or empty until set. It can be filled field by field after default construction, or all at
 * once through the positional constructor in field order.
 */
#ifndef BRINDLEX_CIV_UNITTYPE_H
#define BRINDLEX_CIV_UNITTYPE_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One row of the unit-type table.
class UnitType {
public:
  // Leaves every field at its in-class default.
  UnitType();
  // Built-in rows: one argument per field in field order; a null text gives an empty text.
  UnitType(int32_t zoneOfControl, const char* name, const char* civilopediaEntry,
           int32_t bombardStrength, int32_t bombardRange, int32_t capacity, int32_t shieldCost,
           int32_t defense, int32_t iconIndex, int32_t attack, int32_t operationalRange,
           int32_t populationCost, int32_t rateOfFire, int32_t movement, int32_t required,
           int32_t upgradeTo, int32_t requiredResource1, int32_t requiredResource2,
           int32_t requiredResource3, int32_t unitAbilitiesBits, int32_t aiStrategyBits,
           int32_t availableToBits, int32_t standardOrdersAndSpecialActionsBits,
           int32_t airMissionsBits, int32_t type, int32_t otherStrategyForUnit,
           int32_t hitPointBonus, int32_t useExactCost);
  // Declaring the destructor means no implicit move operations are declared, so moving a UnitType
  // copies its texts; the implicit copy constructor and assignment remain available.
  virtual ~UnitType();

  // Fields are declared in the same order as the constructor's parameters; keep the two in step
  // when adding one.
  int32_t zoneOfControl = 0;
  QUIV::String name;
  QUIV::String civilopediaEntry;
  int32_t bombardStrength = 0;
  int32_t bombardRange = 0;
  int32_t capacity = 0;
  int32_t shieldCost = 0;
  int32_t defense = 0;
  int32_t iconIndex = 0;
  int32_t attack = 0;
  int32_t operationalRange = 0;
  int32_t populationCost = 0;
  int32_t rateOfFire = 0;
  int32_t movement = 0;
  int32_t required = 0;
  int32_t upgradeTo = 0;
  int32_t requiredResource1 = 0;
  int32_t requiredResource2 = 0;
  int32_t requiredResource3 = 0;
  int32_t unitAbilitiesBits = 0;
  int32_t aiStrategyBits = 0;
  int32_t availableToBits = 0;
  int32_t standardOrdersAndSpecialActionsBits = 0;
  int32_t airMissionsBits = 0;
  int32_t type = 0;
  int32_t otherStrategyForUnit = 0;
  int32_t hitPointBonus = 0;
  // Held as an int32_t like the other fields, so any value passed in is stored as given.
  int32_t useExactCost = 0;
};

}  // namespace CIV

#endif
