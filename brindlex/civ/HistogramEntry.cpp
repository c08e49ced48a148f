/*
 * Defaulted histograph rows; destruction frees the owned players array.
 */
#include "civ/HistogramEntry.h"

namespace CIV {

HistogramEntry::PlayerInfo::PlayerInfo() = default;
HistogramEntry::PlayerInfo::~PlayerInfo() = default;

HistogramEntry::HistogramEntry() = default;

HistogramEntry::~HistogramEntry() { delete[] players; }

}  // namespace CIV
