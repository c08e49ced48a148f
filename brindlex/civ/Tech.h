#ifndef BRINDLEX_CIV_TECH_H
#define BRINDLEX_CIV_TECH_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One row of the technology table.
class Tech {
public:
  Tech();
  // Built-in rows: one argument per field in field order; a null text gives an empty text.
  Tech(const char* name, const char* civilopediaEntry, int32_t cost, int32_t era,
       int32_t advanceIcon, int32_t x, int32_t y, int32_t prerequisite1, int32_t prerequisite2,
       int32_t prerequisite3, int32_t prerequisite4, int32_t flagBits);
  virtual ~Tech();

  QUIV::String name;
  QUIV::String civilopediaEntry;
  int32_t cost = 0;
  int32_t era = 0;
  int32_t advanceIcon = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t prerequisite1 = 0;
  int32_t prerequisite2 = 0;
  int32_t prerequisite3 = 0;
  int32_t prerequisite4 = 0;
  int32_t flagBits = 0;
};

}  // namespace CIV

#endif
