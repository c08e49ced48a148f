#ifndef BRINDLEX_CIV_STARTINGLOCATION_H
#define BRINDLEX_CIV_STARTINGLOCATION_H

#include <cstdint>

namespace CIV {

// A starting location of a rules file; such sections are passed over.
class StartingLocation {
public:
  StartingLocation();
  virtual ~StartingLocation();
};

}  // namespace CIV

#endif
