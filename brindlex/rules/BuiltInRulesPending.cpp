/*
 * Build and Free do nothing here. Each accessor resets its own static record to RulesSet{}, points
 * only its scenario at its own static ScenarioProperty, and returns the same address on every
 * call.
 */
#include "rules/BuiltInRules.h"

namespace {

RulesSet recordA;
RulesSet recordB;
RulesSet recordC;
CIV::ScenarioProperty scenarioA;
CIV::ScenarioProperty scenarioB;
CIV::ScenarioProperty scenarioC;

RulesSet* Fill(RulesSet& record, CIV::ScenarioProperty& scenario) {
  record = RulesSet{};
  record.scenario = &scenario;
  return &record;
}

}  // namespace

void BuildRulesSetA() {}
void BuildRulesSetB() {}
void BuildRulesSetC() {}

void FreeRulesSetA() {}
void FreeRulesSetB() {}
void FreeRulesSetC() {}

RulesSet* BuiltInRulesA() { return Fill(recordA, scenarioA); }
RulesSet* BuiltInRulesB() { return Fill(recordB, scenarioB); }
RulesSet* BuiltInRulesC() { return Fill(recordC, scenarioC); }
