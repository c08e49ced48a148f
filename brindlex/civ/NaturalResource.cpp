/*
 * Constructs resource rows. The default constructor keeps the in-class zeros and empty texts. The
 * built-in-rows constructor stores each of its ten arguments in the field of the same name, in
 * declaration order.
 */
#include "civ/NaturalResource.h"

namespace CIV {

NaturalResource::NaturalResource() = default;

NaturalResource::NaturalResource(const char* name_, const char* civilopediaEntry_, int32_t type_,
                                 int32_t appearanceRatio_, int32_t disappearanceProbability_,
                                 int32_t icon_, int32_t prerequisite_, int32_t foodBonus_,
                                 int32_t shieldsBonus_, int32_t commerceBonus_)
    : name(name_), civilopediaEntry(civilopediaEntry_), type(type_),
      appearanceRatio(appearanceRatio_), disappearanceProbability(disappearanceProbability_),
      icon(icon_), prerequisite(prerequisite_), foodBonus(foodBonus_), shieldsBonus(shieldsBonus_),
      commerceBonus(commerceBonus_) {}

NaturalResource::~NaturalResource() = default;

}  // namespace CIV
