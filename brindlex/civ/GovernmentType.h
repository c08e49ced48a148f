/*
 * Declares the government table's row type and the relation record it keeps an array of. Integers
 * and texts are public fields in table order. The relations pointer and relationCount go together:
 * only the built-in-rows constructor allocates the array, and the destructor releases it. Copying
 * is deleted so no two rows free the same array.
 */
#ifndef BRINDLEX_CIV_GOVERNMENTTYPE_H
#define BRINDLEX_CIV_GOVERNMENTTYPE_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// How one government stands against one government of the same table.
struct GovernmentRelation {
  // All three fields start at 0, so the records made by new[] in the constructor are zero until
  // the copy overwrites them.
  int32_t canBribeThisGovernmentType = 0;
  int32_t briberyModifier = 0;
  int32_t resistanceModifier = 0;
};

// One row of the government table. Owns its texts and its relations array.
class GovernmentType {
public:
  GovernmentType();
  // Built-in rows: arguments in field order; `relations` points at relationCount records that
  // are copied (null: no relations).
  GovernmentType(int32_t defaultType, int32_t transitionType, int32_t requiresMaintenance,
                 int32_t standardTilePenalty, int32_t standardTradeBonus, const char* name,
                 const char* civilopediaEntry, const char* maleRulertitle1,
                 const char* femaleRulerTitle1, const char* maleRulerTitle2,
                 const char* femaleRulerTitle2, const char* maleRulerTitle3,
                 const char* femaleRulerTitle3, const char* maleRulerTitle4,
                 const char* femaleRulerTitle4, int32_t corruptionAndWaste, int32_t immuneTo,
                 int32_t diplomatsAre, int32_t spiesAre, int32_t numberOfGovernments,
                 int32_t relationCount, const GovernmentRelation* relations, int32_t hurrying,
                 int32_t assimilationChance, int32_t draftLimit, int32_t militaryPoliceLimit,
                 int32_t rulerTitlePairsUsed, int32_t prerequisiteTechnologyIndex,
                 int32_t scienceRateCap, int32_t workerRate, int32_t freeUnits,
                 int32_t freeUnitsPerTown, int32_t freeUnitsPerCity, int32_t freeUnitsPerMetropolis,
                 int32_t costPerUnit, int32_t warWeariness);
  // Virtual, so a derived row that is deleted through a GovernmentType pointer still frees
  // relations.
  virtual ~GovernmentType();
  // A member-wise copy would give two rows the same relations pointer, and the second destructor
  // would free it again.
  GovernmentType(const GovernmentType&) = delete;
  GovernmentType& operator=(const GovernmentType&) = delete;

  int32_t defaultType = 0;
  int32_t transitionType = 0;
  int32_t requiresMaintenance = 0;
  int32_t standardTilePenalty = 0;
  int32_t standardTradeBonus = 0;
  QUIV::String name;
  QUIV::String civilopediaEntry;
  QUIV::String maleRulertitle1;
  QUIV::String femaleRulerTitle1;
  QUIV::String maleRulerTitle2;
  QUIV::String femaleRulerTitle2;
  QUIV::String maleRulerTitle3;
  QUIV::String femaleRulerTitle3;
  QUIV::String maleRulerTitle4;
  QUIV::String femaleRulerTitle4;
  int32_t corruptionAndWaste = 0;
  int32_t immuneTo = 0;
  int32_t diplomatsAre = 0;
  int32_t spiesAre = 0;
  int32_t numberOfGovernments = 0;
  // Number of records behind relations, which stays null in a default-built row.
  int32_t relationCount = 0;
  GovernmentRelation* relations = nullptr;  // relationCount records, or none
  int32_t hurrying = 0;
  int32_t assimilationChance = 0;
  int32_t draftLimit = 0;
  int32_t militaryPoliceLimit = 0;
  int32_t rulerTitlePairsUsed = 0;
  int32_t prerequisiteTechnologyIndex = 0;
  int32_t scienceRateCap = 0;
  int32_t workerRate = 0;
  int32_t freeUnits = 0;
  int32_t freeUnitsPerTown = 0;
  int32_t freeUnitsPerCity = 0;
  int32_t freeUnitsPerMetropolis = 0;
  int32_t costPerUnit = 0;
  int32_t warWeariness = 0;
};

}  // namespace CIV

#endif
