#include "civ/Espionage.h"

namespace CIV {

Espionage::Espionage() = default;
Espionage::~Espionage() = default;

}  // namespace CIV
