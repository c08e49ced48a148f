#include "civ/NaturalResource.h"

namespace CIV {

NaturalResource::NaturalResource() = default;
NaturalResource::~NaturalResource() = default;

}  // namespace CIV
