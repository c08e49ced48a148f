#ifndef BRINDLEX_CIV_WORLDCHARACTERISTIC_H
#define BRINDLEX_CIV_WORLDCHARACTERISTIC_H

#include <cstdint>

namespace CIV {

// One row of a rules file's world characteristics; only the count is kept.
class WorldCharacteristic {
public:
  WorldCharacteristic();
  virtual ~WorldCharacteristic();
};

}  // namespace CIV

#endif
