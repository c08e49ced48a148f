/*
 * Builds espionage missions, default (empty texts, zero bits and cost) or from a built-in row;
 * description precedes name in argument order.
 */
#include "civ/Espionage.h"

namespace CIV {

Espionage::Espionage() = default;

Espionage::Espionage(const char* description_, const char* name_, const char* civilopediaEntry_,
                     int32_t missionPerformedByBits_, int32_t baseCost_)
    : description(description_), name(name_), civilopediaEntry(civilopediaEntry_),
      missionPerformedByBits(missionPerformedByBits_), baseCost(baseCost_) {}

Espionage::~Espionage() = default;

}  // namespace CIV
