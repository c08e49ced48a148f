#ifndef BRINDLEX_CIV_UNIT_H
#define BRINDLEX_CIV_UNIT_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One unit on the map.
class Unit {
public:
  Unit();
  virtual ~Unit();
  Unit(const Unit&) = default;
  Unit& operator=(const Unit&) = default;
  Unit(Unit&&) noexcept = default;
  Unit& operator=(Unit&&) noexcept = default;

  // Ascending IDs.
  static int32_t CompareById(const Unit* a, const Unit* b);
  // By X, then Y; units on one tile compare equal.
  static int32_t CompareByPosition(const Unit* a, const Unit* b);

  int32_t ID = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t PreviousX = 0;
  int32_t PreviousY = 0;
  int32_t Owner = 0;
  int32_t Nationality = 0;
  int32_t BarbTribe = 0;
  int32_t UnitType = 0;
  int32_t ExperienceLevel = 0;
  int32_t Damage = 0;
  int32_t MovementUsed = 0;
  int32_t LoadedOnUnitID = 0;
  QUIV::String Name;
  bool Flags2Bit01 = false;
  bool Flags1Bit20 = false;
  bool Flags1Bit04 = false;
  int32_t WorkerJob = 0;
  int32_t GotoX = 0;
  int32_t GotoY = 0;
};

}  // namespace CIV

#endif
