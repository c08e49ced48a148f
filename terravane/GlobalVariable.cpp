/*
 * Defines the three process-wide records; MapStatistics is value-initialized.
 */
#include "terravane/GlobalVariable.h"

TConfigInfo ConfigInfo;
TSearchState SearchState;
TMapStatistics MapStatistics{};
