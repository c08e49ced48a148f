#ifndef BRINDLEX_CIV_CULTUREOPINION_H
#define BRINDLEX_CIV_CULTUREOPINION_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One level of culture opinion.
class CultureOpinion {
public:
  CultureOpinion();
  // Built-in rows: one argument per field in field order; a null text gives an empty text.
  CultureOpinion(const char* name, int32_t chanceOfSuccessfulPropaganda,
                 int32_t cultureRatioPercentage, int32_t cultureRatioDenominator,
                 int32_t cultureRatioNumerator, int32_t initialResistanceChance,
                 int32_t continuedResistanceChance);
  virtual ~CultureOpinion();

  QUIV::String name;
  int32_t chanceOfSuccessfulPropaganda = 0;
  int32_t cultureRatioPercentage = 0;
  int32_t cultureRatioDenominator = 0;
  int32_t cultureRatioNumerator = 0;
  int32_t initialResistanceChance = 0;
  int32_t continuedResistanceChance = 0;
};

}  // namespace CIV

#endif
