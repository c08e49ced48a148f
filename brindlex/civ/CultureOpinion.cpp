#include "civ/CultureOpinion.h"

namespace CIV {

CultureOpinion::CultureOpinion() = default;
CultureOpinion::~CultureOpinion() = default;

}  // namespace CIV
