#pragma once
// What the viewer's grid shows of a kept map: the columns of the grid and the reading of a map
// statistics file (".set").

#include "terravane/DataDefinition.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The grid: rule set, iteration, domination limit, then the 32 statistic columns.
constexpr int kRuleSetColumn = 0;
constexpr int kIterationColumn = 1;
constexpr int kDomLimitColumn = 2;
constexpr int kFirstStatisticColumn = 3;
constexpr int kStatisticCount = 32;
constexpr int kColumnCount = kFirstStatisticColumn + kStatisticCount;
constexpr int kRiverColumn = 14;
constexpr int kLakeColumn = 15;

struct TStatisticColumn {
    const char* Name; // as the column dialog lists it and the header's tooltip shows it
    std::int32_t TMapStatistics::*Field;
};

// In grid order; statistic k is grid column k + 3 and has picture k.
inline constexpr std::array<TStatisticColumn, kStatisticCount> kStatisticColumns{{
    {"Grassland", &TMapStatistics::Grassland},
    {"Flood Plain", &TMapStatistics::FloodPlain},
    {"Plain", &TMapStatistics::Plains},
    {"Forest", &TMapStatistics::Forest},
    {"Hills", &TMapStatistics::Hills},
    {"Jungle", &TMapStatistics::Jungle},
    {"Desert", &TMapStatistics::Desert},
    {"Tundra", &TMapStatistics::Tundra},
    {"Mountain", &TMapStatistics::Mountains},
    {"Coast", &TMapStatistics::Coast},
    {"Marsh", &TMapStatistics::Marsh},
    {"River", &TMapStatistics::River},
    {"Lake", &TMapStatistics::Lake},
    {"Cattle", &TMapStatistics::Cattle},
    {"Fish", &TMapStatistics::Fish},
    {"Game", &TMapStatistics::Deer},
    {"Gold", &TMapStatistics::GoldResource},
    {"Oasis", &TMapStatistics::Oasis},
    {"Sugar", &TMapStatistics::Sugar},
    {"Tobacco", &TMapStatistics::Tobacco},
    {"Fruit", &TMapStatistics::Fruit},
    {"Wheat", &TMapStatistics::Wheat},
    {"Ivory", &TMapStatistics::Ivory},
    {"Wines", &TMapStatistics::Wines},
    {"Dyes", &TMapStatistics::Dyes},
    {"Furs", &TMapStatistics::Furs},
    {"Gems", &TMapStatistics::Gems},
    {"Incense", &TMapStatistics::Incense},
    {"Silks", &TMapStatistics::Silks},
    {"Spices", &TMapStatistics::Spices},
    {"Bonus Grassland", &TMapStatistics::BonusGrassland},
    {"Goody Huts", &TMapStatistics::Huts},
}};

// Reads the first 1248 bytes of the file (a longer file keeps the rest unread). Raises
// platform::fs::EInOutError for a file that cannot be read or is shorter.
TMapStatistics ReadMapStatistics(const std::string& path);

// The accepting rule sets' names without extension, in the file's order: the first always
// (empty for an empty field), then every further TAB-separated name. The field is read up to its
// first NUL, and no further than its 1024 bytes.
std::vector<std::string> RuleSetNamesOf(const TMapStatistics& statistics);

// The name without its extension ("a.dat" gives "a"; a name without a dot stays).
std::string WithoutExtension(const std::string& name);

// A cell of a number column as its value; nullopt for a text that is no integer.
std::optional<std::int64_t> CellNumber(std::string_view text);

