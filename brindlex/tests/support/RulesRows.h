// Rows of every rules section, written from the game's row classes at the absolute offsets of
// the format into records of pinned size. A row read back and written again must give the same
// bytes, which checks every field's offset at once.
#ifndef BRINDLEX_TESTS_SUPPORT_RULESROWS_H
#define BRINDLEX_TESTS_SUPPORT_RULESROWS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "civ/BuildingType.h"
#include "civ/CitizenType.h"
#include "civ/CombatExperience.h"
#include "civ/Continent.h"
#include "civ/CultureOpinion.h"
#include "civ/DifficultyLevel.h"
#include "civ/Era.h"
#include "civ/Espionage.h"
#include "civ/GeneralRule.h"
#include "civ/GovernmentType.h"
#include "civ/NaturalResource.h"
#include "civ/Race.h"
#include "civ/ScenarioProperty.h"
#include "civ/Tech.h"
#include "civ/TerrainType.h"
#include "civ/Tile.h"
#include "civ/UnitType.h"
#include "civ/WorkerJob.h"
#include "civ/WorldMapInfo.h"
#include "civ/WorldSizeInfo.h"
#include "support/SaveBuilder.h"

namespace TestFiles {

// Bytes of the fields of one row (the row length must be at least this), by rules version code
// where the layout depends on it. Code 1 is rules 2.5.
constexpr size_t BuildingRowSize(int bic) { return bic >= 2 ? 252 : 248; }
constexpr size_t citizenRowSize = 116;
constexpr size_t cultureRowSize = 88;
constexpr size_t DifficultyRowSize(int bic) { return bic >= 2 ? 116 : 68; }
constexpr size_t eraRowSize = 260;
constexpr size_t EspionageRowSize(int bic) { return bic >= 2 ? 232 : 228; }
constexpr size_t ExperienceRowSize(int bic) { return bic >= 2 ? 40 : 36; }
constexpr size_t resourceRowSize = 88;
constexpr size_t GovernmentRowSize(size_t governments) { return 464 + 12 * governments; }
constexpr size_t GeneralRuleRowSize(int bic, size_t parts, size_t levels) {
  return (bic >= 2 ? 288 : 268) + 4 * parts + 64 * levels;
}
// `terrains` counts only from code 7 (rules 11.18) on.
constexpr size_t UnitRowSize(int bic, size_t terrains) {
  return bic >= 7 ? 196 + terrains : bic >= 2 ? 164 : 156;
}
constexpr size_t RaceRowSize(size_t cities, size_t leaders, size_t eras) {
  return 8 + 24 * cities + 32 * leaders + 208 + 520 * eras + 72;
}
constexpr size_t techRowSize = 104;
constexpr size_t workerJobRowSize = 112;
// The permissions bytes come with rules of major version 4 or more.
constexpr size_t TerrainRowSize(size_t resourceBytes, int major) {
  return (major >= 4 ? 110 : 108) + resourceBytes;
}
constexpr size_t worldSizeRowSize = 80;
constexpr size_t WorldMapRowSize(size_t resources) { return 40 + 4 * resources; }
constexpr size_t tileRowSize = 22;
constexpr size_t continentRowSize = 8;

// Each row builder writes the row's fields; `extra` bytes of 0xEE follow them inside the row.
Record BuildingTypeRow(const CIV::BuildingType& row, int bic, const std::string& description,
                       size_t extra = 0);
Record CitizenTypeRow(const CIV::CitizenType& row, size_t extra = 0);
Record CultureOpinionRow(const CIV::CultureOpinion& row, size_t extra = 0);
Record DifficultyLevelRow(const CIV::DifficultyLevel& row, int bic, size_t extra = 0);
Record EraRow(const CIV::Era& row, size_t extra = 0);
Record EspionageRow(const CIV::Espionage& row, int bic, size_t extra = 0);
Record CombatExperienceRow(const CIV::CombatExperience& row, int bic, size_t extra = 0);
Record NaturalResourceRow(const CIV::NaturalResource& row, size_t extra = 0);
// The relation list has row.relationCount records; the skipped fields hold 0xEE bytes.
Record GovernmentTypeRow(const CIV::GovernmentType& row, size_t extra = 0);
// The part list has numberOfSpaceshipParts entries (none when negative); the culture levels
// are the list's entries.
Record GeneralRuleRow(const CIV::GeneralRule& row, int bic, size_t extra = 0);
// `terrains` movement bytes of 0xEE, and the passed-over fields, are filled with junk.
Record UnitTypeRow(const CIV::UnitType& row, int bic, size_t terrains, size_t extra = 0);
// Both era lists must have the same count.
Record RaceRow(const CIV::Race& row, size_t extra = 0);
Record TechRow(const CIV::Tech& row, size_t extra = 0);
Record WorkerJobRow(const CIV::WorkerJob& row, size_t extra = 0);
// The possible-resources bytes are given as they stand in the file.
Record TerrainTypeRow(const CIV::TerrainType& row, const Bytes& resourceBytes, int major,
                      size_t extra = 0);
// Permission bytes as stored (any value), for rules of major version 4 or more.
Record TerrainTypeRowWithPermissions(const CIV::TerrainType& row, const Bytes& resourceBytes,
                                     uint8_t allowCities, uint8_t allowColonies);
Record WorldSizeInfoRow(const CIV::WorldSizeInfo& row, size_t extra = 0);
Record WorldMapInfoRow(const CIV::WorldMapInfo& row, size_t extra = 0);
// A rules-file tile: Terrain in the high and BaseTerrain in the low four bits of its byte.
Record RulesTileRow(const CIV::Tile& tile, size_t extra = 0);
Record ContinentRow(const CIV::Continent& continent, size_t extra = 0);

// Rows of one section, each with its own size as its length.
std::vector<Bytes> RowBytes(const std::vector<Record>& rows);

// A GAME section of rules (four letters, Count 1, Length, the entry) as read under
// `savVersionCode`; `cultureLimitByte` is the stored byte of the culture-limit flag.
// `extra` bytes follow the fields inside the entry.
Bytes ScenarioSection(const CIV::ScenarioProperty& scenario, int savVersionCode,
                      uint8_t cultureLimitByte, size_t extra = 0, int32_t count = 1);
// Bytes of the fields of a GAME entry.
size_t ScenarioEntrySize(int savVersionCode, size_t playableCivs);

// A FLAV section: four letters, 4 bytes, the number of flavours, then per flavour 4 + 256
// bytes, its count k and k values.
Bytes FlavorSection(const std::vector<int32_t>& counts);

}  // namespace TestFiles

#endif
