/*
 * Tech rows are built either with every field at its default or, for built-in rows, from one
 * argument per field, each copied into its field in declaration order.
 */
#include "civ/Tech.h"

namespace CIV {

Tech::Tech() = default;

Tech::Tech(const char* name_, const char* civilopediaEntry_, int32_t cost_, int32_t era_,
           int32_t advanceIcon_, int32_t x_, int32_t y_, int32_t prerequisite1_,
           int32_t prerequisite2_, int32_t prerequisite3_, int32_t prerequisite4_,
           int32_t flagBits_)
    : name(name_), civilopediaEntry(civilopediaEntry_), cost(cost_), era(era_),
      advanceIcon(advanceIcon_), x(x_), y(y_), prerequisite1(prerequisite1_),
      prerequisite2(prerequisite2_), prerequisite3(prerequisite3_), prerequisite4(prerequisite4_),
      flagBits(flagBits_) {}

Tech::~Tech() = default;

}  // namespace CIV
