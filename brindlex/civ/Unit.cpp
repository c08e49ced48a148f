/*
 * Defines the defaulted lifetime members and two three-way comparators that order unit pointers by
 * ID or by tile.
 */
#include "civ/Unit.h"

namespace CIV {

Unit::Unit() = default;
Unit::~Unit() = default;

int32_t Unit::CompareById(const Unit* a, const Unit* b) {
  // The values are compared rather than subtracted, so IDs near the int32_t limits cannot
  // overflow; each result is -1, 0 or 1.
  if (b->ID < a->ID) return 1;
  if (b->ID > a->ID) return -1;
  return 0;
}

int32_t Unit::CompareByPosition(const Unit* a, const Unit* b) {
  if (a->X != b->X) return a->X < b->X ? -1 : 1;
  if (a->Y != b->Y) return a->Y < b->Y ? -1 : 1;
  return 0;
}

}  // namespace CIV
