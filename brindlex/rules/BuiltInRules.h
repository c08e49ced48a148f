// The three built-in rules sets: A for saves 24.8, B for saves 24.10, C for saves 14 to 16.
// Built once when the library is loaded and freed when it is unloaded; games only point at them.
#ifndef BRINDLEX_RULES_BUILTINRULES_H
#define BRINDLEX_RULES_BUILTINRULES_H

#include "civ/RulesSet.h"

void BuildRulesSetA();
void BuildRulesSetB();
void BuildRulesSetC();

void FreeRulesSetA();
void FreeRulesSetB();
void FreeRulesSetC();

// Fill the set's record and return it. They allocate nothing and cannot fail; callers must not
// change the record or the rows.
RulesSet* BuiltInRulesA();
RulesSet* BuiltInRulesB();
RulesSet* BuiltInRulesC();

#endif
