#ifndef BRINDLEX_CIV_VERSION_H
#define BRINDLEX_CIV_VERSION_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// The rules version of VER# and its texts.
class Version {
public:
  Version();
  virtual ~Version();
  Version(const Version&) = default;
  Version& operator=(const Version&) = default;

  int32_t BICMajorVersion = 0;
  int32_t BICMinorVersion = 0;
  QUIV::String Description;
  QUIV::String Title;
};

}  // namespace CIV

#endif
