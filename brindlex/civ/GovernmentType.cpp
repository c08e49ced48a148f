/*
 * Builds government-table rows. The default constructor keeps the in-class zeros, empty texts and
 * a null relations pointer. The built-in-rows constructor copies every scalar and text argument
 * into its field and gives the row its own copy of the caller's relation records. The destructor
 * frees that copy, so the caller's array only needs to live for the length of the constructor
 * call.
 */
#include "civ/GovernmentType.h"

#include <cstddef>

namespace CIV {

GovernmentType::GovernmentType() = default;

GovernmentType::GovernmentType(int32_t defaultType_, int32_t transitionType_,
                               int32_t requiresMaintenance_, int32_t standardTilePenalty_,
                               int32_t standardTradeBonus_, const char* name_,
                               const char* civilopediaEntry_, const char* maleRulertitle1_,
                               const char* femaleRulerTitle1_, const char* maleRulerTitle2_,
                               const char* femaleRulerTitle2_, const char* maleRulerTitle3_,
                               const char* femaleRulerTitle3_, const char* maleRulerTitle4_,
                               const char* femaleRulerTitle4_, int32_t corruptionAndWaste_,
                               int32_t immuneTo_, int32_t diplomatsAre_, int32_t spiesAre_,
                               int32_t numberOfGovernments_, int32_t relationCount_,
                               const GovernmentRelation* relations_, int32_t hurrying_,
                               int32_t assimilationChance_, int32_t draftLimit_,
                               int32_t militaryPoliceLimit_, int32_t rulerTitlePairsUsed_,
                               int32_t prerequisiteTechnologyIndex_, int32_t scienceRateCap_,
                               int32_t workerRate_, int32_t freeUnits_, int32_t freeUnitsPerTown_,
                               int32_t freeUnitsPerCity_, int32_t freeUnitsPerMetropolis_,
                               int32_t costPerUnit_, int32_t warWeariness_)
    : defaultType(defaultType_), transitionType(transitionType_),
      requiresMaintenance(requiresMaintenance_), standardTilePenalty(standardTilePenalty_),
      standardTradeBonus(standardTradeBonus_), name(name_), civilopediaEntry(civilopediaEntry_),
      maleRulertitle1(maleRulertitle1_), femaleRulerTitle1(femaleRulerTitle1_),
      maleRulerTitle2(maleRulerTitle2_), femaleRulerTitle2(femaleRulerTitle2_),
      maleRulerTitle3(maleRulerTitle3_), femaleRulerTitle3(femaleRulerTitle3_),
      maleRulerTitle4(maleRulerTitle4_), femaleRulerTitle4(femaleRulerTitle4_),
      corruptionAndWaste(corruptionAndWaste_), immuneTo(immuneTo_), diplomatsAre(diplomatsAre_),
      spiesAre(spiesAre_), numberOfGovernments(numberOfGovernments_), relationCount(relationCount_),
      hurrying(hurrying_), assimilationChance(assimilationChance_), draftLimit(draftLimit_),
      militaryPoliceLimit(militaryPoliceLimit_), rulerTitlePairsUsed(rulerTitlePairsUsed_),
      prerequisiteTechnologyIndex(prerequisiteTechnologyIndex_), scienceRateCap(scienceRateCap_),
      workerRate(workerRate_), freeUnits(freeUnits_), freeUnitsPerTown(freeUnitsPerTown_),
      freeUnitsPerCity(freeUnitsPerCity_), freeUnitsPerMetropolis(freeUnitsPerMetropolis_),
      costPerUnit(costPerUnit_), warWeariness(warWeariness_) {
  // Both checks guard the allocation. A null source or a count of 0 or less leaves relations null,
  // and the cast to size_t happens only once the count is known to be positive, so a negative
  // count never becomes a huge array size. For example, relationCount_ 4 with a valid pointer
  // allocates 4 records and copies relations_[0] through relations_[3].
  if (relations_ && relationCount_ > 0) {
    relations = new GovernmentRelation[std::size_t(relationCount_)];
    for (int32_t j = 0; j < relationCount_; ++j) relations[j] = relations_[j];
  }
}

// delete[] on the null pointer left by the default constructor or by an empty relation list does
// nothing, so every row is destroyed the same way.
GovernmentType::~GovernmentType() { delete[] relations; }

}  // namespace CIV
