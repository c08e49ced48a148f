/*
 * Implements the scenario settings: the argument constructor turns its byte flags into bools and
 * fills the playable civ list, and assignment copies member by member.
 */
#include "civ/ScenarioProperty.h"

namespace CIV {

ScenarioProperty::ScenarioProperty() = default;

ScenarioProperty::ScenarioProperty(uint8_t DefaultGameRules_, uint8_t DefaultVictoryConditions_,
                                   int32_t numberOfPlayableCivs_, const int32_t* playableCivIDs_,
                                   int32_t VictoryConditionAndRuleSetBits_, int32_t TimePlayed_)
    : DefaultGameRules(DefaultGameRules_ != 0),
      DefaultVictoryConditions(DefaultVictoryConditions_ != 0),
      VictoryConditionAndRuleSetBits(VictoryConditionAndRuleSetBits_), TimePlayed(TimePlayed_) {
  // A null list or a count of zero or less leaves PlayableCivID empty; otherwise the list is sized
  // to the count and filled in order, so a count of 3 copies playableCivIDs_[0] through
  // playableCivIDs_[2].
  if (playableCivIDs_ && numberOfPlayableCivs_ > 0) {
    PlayableCivID.SetCount(numberOfPlayableCivs_);
    for (int32_t j = 0; j < numberOfPlayableCivs_; ++j) PlayableCivID[j] = playableCivIDs_[j];
  }
}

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
