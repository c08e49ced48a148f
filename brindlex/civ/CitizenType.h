#ifndef BRINDLEX_CIV_CITIZENTYPE_H
#define BRINDLEX_CIV_CITIZENTYPE_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One kind of citizen.
class CitizenType {
public:
  CitizenType();
  // Built-in rows: one argument per field in field order; a null text gives an empty text.
  CitizenType(int32_t defaultCitizen, const char* name, const char* civilopediaEntry,
              const char* pluralName, int32_t prerequisite, int32_t luxuries, int32_t research,
              int32_t taxes);
  virtual ~CitizenType();

  int32_t defaultCitizen = 0;
  QUIV::String name;
  QUIV::String civilopediaEntry;
  QUIV::String pluralName;
  int32_t prerequisite = 0;
  int32_t luxuries = 0;
  int32_t research = 0;
  int32_t taxes = 0;
};

}  // namespace CIV

#endif
