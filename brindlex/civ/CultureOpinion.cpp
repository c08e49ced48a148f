/*
 * Builds culture-opinion levels, either with defaults (empty name, every number zero) or from a
 * built-in row, each argument copied unchanged into the field of the same name.
 */
#include "civ/CultureOpinion.h"

namespace CIV {

CultureOpinion::CultureOpinion() = default;

// The initializers follow the header's field order, so the written order and the actual
// initialization order agree.
CultureOpinion::CultureOpinion(const char* name_, int32_t chanceOfSuccessfulPropaganda_,
                               int32_t cultureRatioPercentage_, int32_t cultureRatioDenominator_,
                               int32_t cultureRatioNumerator_, int32_t initialResistanceChance_,
                               int32_t continuedResistanceChance_)
    : name(name_), chanceOfSuccessfulPropaganda(chanceOfSuccessfulPropaganda_),
      cultureRatioPercentage(cultureRatioPercentage_),
      cultureRatioDenominator(cultureRatioDenominator_),
      cultureRatioNumerator(cultureRatioNumerator_),
      initialResistanceChance(initialResistanceChance_),
      continuedResistanceChance(continuedResistanceChance_) {}

CultureOpinion::~CultureOpinion() = default;

}  // namespace CIV
