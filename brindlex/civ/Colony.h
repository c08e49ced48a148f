#ifndef BRINDLEX_CIV_COLONY_H
#define BRINDLEX_CIV_COLONY_H

#include <cstdint>

namespace CIV {

// One colony on the map.
class Colony {
public:
  Colony();
  virtual ~Colony();

  int32_t ID = -1;
  int32_t Kind = 0;
  int32_t ControllingPlayer = 0;
  int32_t X = 0;
  int32_t Y = 0;
};

}  // namespace CIV

#endif
