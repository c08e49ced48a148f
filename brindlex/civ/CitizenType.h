#ifndef BRINDLEX_CIV_CITIZENTYPE_H
#define BRINDLEX_CIV_CITIZENTYPE_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One kind of citizen.
class CitizenType {
public:
  CitizenType();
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
