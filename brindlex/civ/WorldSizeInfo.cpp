#include "civ/WorldSizeInfo.h"

namespace CIV {

WorldSizeInfo::WorldSizeInfo() = default;
WorldSizeInfo::~WorldSizeInfo() = default;

}  // namespace CIV
