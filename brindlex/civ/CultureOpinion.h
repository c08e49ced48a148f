#ifndef BRINDLEX_CIV_CULTUREOPINION_H
#define BRINDLEX_CIV_CULTUREOPINION_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One level of culture opinion.
class CultureOpinion {
public:
  CultureOpinion();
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
