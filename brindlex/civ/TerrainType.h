#ifndef BRINDLEX_CIV_TERRAINTYPE_H
#define BRINDLEX_CIV_TERRAINTYPE_H

#include <cstdint>

#include "quiv/String.h"

namespace CIV {

// One row of the terrain table.
class TerrainType {
public:
  TerrainType();
  // Built-in rows: one argument per field in field order; a null text gives an empty text.
  TerrainType(int32_t numberOfPossibleResources, int32_t possibleResourcesBits, const char* name,
              const char* civilopediaEntry, int32_t foodBonus, int32_t shieldsBonus,
              int32_t commerceBonus, int32_t defenseBonus, int32_t movementCost, int32_t food,
              int32_t shields, int32_t commerce, int32_t workerJob, int32_t pollutionEffect,
              uint8_t allowCities, uint8_t allowColonies);
  virtual ~TerrainType();

  int32_t numberOfPossibleResources = 0;
  int32_t possibleResourcesBits = 0;
  QUIV::String name;
  QUIV::String civilopediaEntry;
  int32_t foodBonus = 0;
  int32_t shieldsBonus = 0;
  int32_t commerceBonus = 0;
  int32_t defenseBonus = 0;
  int32_t movementCost = 0;
  int32_t food = 0;
  int32_t shields = 0;
  int32_t commerce = 0;
  int32_t workerJob = 0;
  int32_t pollutionEffect = 0;
  bool allowCities = false;
  bool allowColonies = false;
};

}  // namespace CIV

#endif
