/*
 * Set A's storage, filled straight from the shared tables through SetASource and reached through
 * the three header functions.
 */
#include "rules/BuiltInRules.h"
#include "rules/BuiltInSet.h"

namespace {

constinit BuiltIn::SetStorage<83, 6, 8, 26, 8, 141, 32, 84, 14, 13> setA;

} // namespace

void BuildRulesSetA() { setA.Build(BuiltIn::SetASource{}); }

void FreeRulesSetA() { setA.Free(); }

RulesSet* BuiltInRulesA() { return setA.Describe(); }
