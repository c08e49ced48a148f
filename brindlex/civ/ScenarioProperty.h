#ifndef BRINDLEX_CIV_SCENARIOPROPERTY_H
#define BRINDLEX_CIV_SCENARIOPROPERTY_H

#include <cstdint>

#include "quiv/ArrayByVal.h"

namespace CIV {

// The scenario settings of a rules file; a save keeps its time played here.
class ScenarioProperty {
public:
  ScenarioProperty();
  // Built-in sets: the four culture and domination values keep their defaults.
  ScenarioProperty(uint8_t DefaultGameRules, uint8_t DefaultVictoryConditions,
                   int32_t numberOfPlayableCivs, const int32_t* playableCivIDs,
                   int32_t VictoryConditionAndRuleSetBits, int32_t TimePlayed);
  virtual ~ScenarioProperty();
  // Copies the list, both flags, the rule-set bits and the time played; the four culture and
  // domination values stay the target's own.
  ScenarioProperty& operator=(const ScenarioProperty& other);
  ScenarioProperty(const ScenarioProperty&) = delete;

  bool DefaultGameRules = true;
  bool DefaultVictoryConditions = true;
  QUIV::ArrayByVal<int> PlayableCivID;
  int32_t VictoryConditionAndRuleSetBits = 0;
  int32_t CultureValueFor1City = 20000;
  int32_t CultureValueForCivilization = 100000;
  int32_t TerrainForDomination = 66;
  int32_t PopulationForDomination = 66;
  int32_t TimePlayed = 0;
};

}  // namespace CIV

#endif
