/*
 * Defaulted construction and destruction, and an ordering of cities by ID.
 */
#include "civ/City.h"

namespace CIV {

City::City() = default;
City::~City() = default;

int32_t City::CompareById(const City* a, const City* b) {
  if (b->ID < a->ID) return 1;
  if (b->ID > a->ID) return -1;
  return 0;
}

}  // namespace CIV
