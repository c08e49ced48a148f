#ifndef BRINDLEX_CIV_ERA_H
#define BRINDLEX_CIV_ERA_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One era.
class Era {
public:
  Era();
  // Built-in rows: one argument per field in field order; a null text gives an empty text.
  Era(const char* name, const char* civilopediaEntry, const char* researcher1,
      const char* researcher2, const char* researcher3, const char* researcher4,
      const char* researcher5, int32_t numberOfUsedResearcherNames);
  virtual ~Era();

  QUIV::String name;
  QUIV::String civilopediaEntry;
  QUIV::String researcher1;
  QUIV::String researcher2;
  QUIV::String researcher3;
  QUIV::String researcher4;
  QUIV::String researcher5;
  int32_t numberOfUsedResearcherNames = 0;
};

}  // namespace CIV

#endif
