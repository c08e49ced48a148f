#pragma once
// Saves the whole searches build themselves, with the library tests' save builder, so that the
// searches run on every machine: small Conquests worlds whose explored land the stand-in draws in
// the middle of its window.

#include "terravane/DataDefinition.h"

#include <string>
#include <utility>
#include <vector>

namespace e2etest {

// A Conquests save (24.10) of a 16 x 4 map of ocean with land where player 1 has explored:
// `explored` tiles as (x, y) on the diamond grid, grassland, those of `rivers` with a river and
// those of `forests` forest over grassland. The explored tiles lie away from the map's seam, so
// that the stand-in draws them together, in the middle of its window.
struct BuiltWorld {
    std::vector<std::pair<int, int>> explored, rivers, forests;
    bool compressed = false;
};

std::string BuildSave(const BuiltWorld& world);

// The saves a search is handed out unless it names its own, in name order: a plain one with two
// rivers and a compressed one with one.
struct BuiltSave {
    const char* name;
    BuiltWorld world;
};
const std::vector<BuiltSave>& TwoBuiltSaves();

// The statistics a kept map's record must hold, as the library reads them from its save.
TMapStatistics AsTheLibraryReads(const std::string& save);

} // namespace e2etest
