#pragma once
// The process-wide records of Terravane. The main window hands them to the logic classes,
// which take references, so tests use records of their own.

#include "terravane/DataDefinition.h"

extern TConfigInfo ConfigInfo;
extern TSearchState SearchState;
extern TMapStatistics MapStatistics;
