/*
 * Default and positional constructors plus a defaulted destructor for a world-size row.
 */
#include "civ/WorldSizeInfo.h"

namespace CIV {

WorldSizeInfo::WorldSizeInfo() = default;

// Height and width are separated by two other int32_t parameters; a misplaced value in a built-in
// row compiles unnoticed.
WorldSizeInfo::WorldSizeInfo(int32_t optimalNumberOfCities_, int32_t techRate_, const char* name_,
                             int32_t height_, int32_t distanceBetweenCivs_, int32_t numberOfCivs_,
                             int32_t width_)
    : optimalNumberOfCities(optimalNumberOfCities_), techRate(techRate_), name(name_),
      height(height_), distanceBetweenCivs(distanceBetweenCivs_), numberOfCivs(numberOfCivs_),
      width(width_) {}

WorldSizeInfo::~WorldSizeInfo() = default;

}  // namespace CIV
