#include "civ/ScenarioProperty.h"

namespace CIV {

ScenarioProperty::ScenarioProperty() = default;
ScenarioProperty::~ScenarioProperty() = default;

ScenarioProperty& ScenarioProperty::operator=(const ScenarioProperty& other) {
  if (this == &other) return *this;
  PlayableCivID = other.PlayableCivID;
  DefaultGameRules = other.DefaultGameRules;
  DefaultVictoryConditions = other.DefaultVictoryConditions;
  VictoryConditionAndRuleSetBits = other.VictoryConditionAndRuleSetBits;
  TimePlayed = other.TimePlayed;
  return *this;
}

}  // namespace CIV
