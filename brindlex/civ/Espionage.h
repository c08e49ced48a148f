#ifndef BRINDLEX_CIV_ESPIONAGE_H
#define BRINDLEX_CIV_ESPIONAGE_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One espionage mission.
class Espionage {
public:
  Espionage();
  // Built-in rows: one argument per field in field order; a null text gives an empty text.
  Espionage(const char* description, const char* name, const char* civilopediaEntry,
            int32_t missionPerformedByBits, int32_t baseCost);
  virtual ~Espionage();

  QUIV::String description;
  QUIV::String name;
  QUIV::String civilopediaEntry;
  int32_t missionPerformedByBits = 0;
  int32_t baseCost = 0;
};

}  // namespace CIV

#endif
