/*
 * Terrain rows are built either with every field at its default or from one argument per field;
 * the byte arguments for cities and colonies become bools.
 */
#include "civ/TerrainType.h"

namespace CIV {

TerrainType::TerrainType() = default;

// Any nonzero allowCities_ or allowColonies_ byte gives true, so 2 and 1 both allow, and only zero
// gives false. The initializer list follows declaration order, which is also the argument order.
TerrainType::TerrainType(int32_t numberOfPossibleResources_, int32_t possibleResourcesBits_,
                         const char* name_, const char* civilopediaEntry_, int32_t foodBonus_,
                         int32_t shieldsBonus_, int32_t commerceBonus_, int32_t defenseBonus_,
                         int32_t movementCost_, int32_t food_, int32_t shields_, int32_t commerce_,
                         int32_t workerJob_, int32_t pollutionEffect_, uint8_t allowCities_,
                         uint8_t allowColonies_)
    : numberOfPossibleResources(numberOfPossibleResources_),
      possibleResourcesBits(possibleResourcesBits_), name(name_),
      civilopediaEntry(civilopediaEntry_), foodBonus(foodBonus_), shieldsBonus(shieldsBonus_),
      commerceBonus(commerceBonus_), defenseBonus(defenseBonus_), movementCost(movementCost_),
      food(food_), shields(shields_), commerce(commerce_), workerJob(workerJob_),
      pollutionEffect(pollutionEffect_), allowCities(allowCities_ != 0),
      allowColonies(allowColonies_ != 0) {}

TerrainType::~TerrainType() = default;

}  // namespace CIV
