// Builds the sections of a save after its embedded rules. Every chunk is a record of pinned
// size whose fields are written at their offsets in the format (counted from the first byte
// after the chunk's length), so a reader that reads fields out of place finds the wrong values.
//
// `code` is the save's version code (4 = 17.0, 6 = 18.6, 7 = 18.7, 8 = 18.12, 9 = 24.8,
// 11 = 24.10, 1 to 3 = 14 to 16); it chooses the layout as the reader does.
#ifndef BRINDLEX_TESTS_SUPPORT_SAVESECTIONSBUILDER_H
#define BRINDLEX_TESTS_SUPPORT_SAVESECTIONSBUILDER_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/SaveBuilder.h"

struct RulesSet;

namespace TestFiles {

// The rules-table sizes that the save sections repeat values for.
struct TableCounts {
  int32_t techs = 0;
  int32_t buildings = 0;
  int32_t unitTypes = 0;
  int32_t resources = 0;
  int32_t spaceshipParts = 0;
};
TableCounts CountsOf(const RulesSet& set);

// The save version (major, minor) of a version code.
struct SaveVersionOf {
  int32_t major;
  int32_t minor;
};
SaveVersionOf VersionOfCode(int code);
// The built-in set a save of that code reads with, or none (codes 4 to 8).
const RulesSet* BuiltInSetOfCode(int code);

struct GameSpec {
  int32_t length = -1;  // -1: the size of the code's layout
  int32_t preferencesBits = 0x11;
  int32_t rulesBits = 0;
  int32_t difficulty = 3;
  int32_t unitCount = 0;
  int32_t cityCount = 0;
  int32_t colonyCount = 0;
  int32_t victoryType = 5;
  int32_t winLoss = 6;
  int32_t turn = 7;
  int32_t randomSeed = 8;
  int32_t aiPlayersBits = 0x1E;
  int32_t remainingPlayersBits = 0x1F;
  int32_t powerBarCheck = 0xA1;
  int32_t megaTrainerXLCheck = 0xA2;
  int32_t continentCount = 1;
  int32_t playerCount = 1;  // as saved: the players besides the barbarians
  int32_t airBaseCount = 11;
  int32_t victoryPointLocationCount = 12;
  int32_t radarTowerCount = 13;
  int32_t outpostCount = 14;
  std::string adminPassword = "secret";
  int32_t victoryPointLimit = 15;
  int32_t turnLimit = 16;
  int32_t timePlayed = 17;
  int32_t cultureValueFor1City = 18;
  int32_t cultureValueForCivilization = 19;
  int32_t terrainForDomination = 20;
  int32_t populationForDomination = 21;
  // After the chunk: one value per continent, tech and building type (filled with defaults
  // when shorter than the counts).
  std::vector<int32_t> techMask;
  std::vector<int32_t> greatWonderCityID;
};
Bytes GameSection(const GameSpec& game, int code, const TableCounts& counts);

Bytes ConsulSection(int32_t length = 12);

struct WorldSpec {
  int32_t width = 4;
  int32_t height = 2;
  int32_t worldSize = 2;
};
Bytes WorldSection(const WorldSpec& world);

struct TileSpec {
  int32_t riverInfo = 0;
  int32_t ownerCiv = 0;
  int32_t resourceIndex = -1;
  int32_t topUnitID = -1;
  int32_t overlayBits = 0;  // a byte before code 9, 32 bits from it
  int32_t terrainBits = 0xDD;
  int32_t bonusBits = 0;
  int32_t riverData = 0;
  int32_t barbCampID = -1;
  int32_t cityID = -1;
  int32_t colonyID = -1;
  int32_t continent = 0;
  int32_t exploredByBits = 0;
  int32_t cityWorkingTileID = -1;
  std::array<int32_t, 32> tradeRoute{};
  std::array<int32_t, 32> knownBonusBits{};
};
// The chunks of one tile: TILE#1 and TILE#4, with TILE#2 and TILE#3 between them from code 9.
Bytes TileChunks(const TileSpec& tile, int code);

// One CONT chunk per continent, then one resource count per resource.
Bytes ContinentSection(const std::vector<std::pair<int32_t, int32_t>>& typeAndTiles,
                       int32_t resources);

struct PlayerSpec {
  int32_t playerNo = 0;
  int32_t raceNo = -1;
  int32_t capitalCityID = -1;
  int32_t gold1 = 0;
  int32_t gold2 = 0;
  float score = 0.0f;
  int32_t government = 1;
  int32_t era = 0;
  int32_t currentResearch = -1;
  int32_t armyCount = 0;
  int32_t cityCount = 0;
  int32_t taxRate = 0;
  std::array<int32_t, 32> warStatus{};
  std::array<int32_t, 32> embargos{};
  std::array<int32_t, 32> contact{};
  int32_t colour = 0;
  std::string name;
  std::string adjective;
  int32_t victoryPoints = 0;
  std::string password;
  int32_t citiesFoundedCount = 0;
  int32_t totalCulture = 0;
  // Diplomatic entries towards partner slot q: (q, type, data1, data2).
  std::vector<std::array<int32_t, 4>> diploEntries;
  int32_t firstCompletedBuilding = 0;  // CompletedBuildingCount of building type 0
  int32_t firstSpaceshipPart = 0;
  int32_t firstResourceAvailable = 0;
  std::vector<int32_t> techQueue;
};
// One player slot: LEAD, the data after it, CULT, two ESPN and the research queue.
Bytes PlayerSection(const PlayerSpec& player, int code, const TableCounts& counts,
                    int32_t continents);

struct UnitSpec {
  int32_t id = 1;
  int32_t x = 0;
  int32_t y = 0;
  int32_t owner = 1;
  int32_t nationality = 1;
  int32_t unitType = 0;
  int32_t flags1 = 0;
  int32_t flags2 = 0;
  int32_t workerJob = -1;
  int32_t loadedOnUnitID = -1;
  std::string name;
  int32_t gotoX = -1;
  int32_t gotoY = -1;
  int32_t c3cFlags = 0;   // code 9 and up; bit 0x02000000 adds an IDLS chunk
  int32_t length = -1;    // -1: the shortest record of the code's layout
};
Bytes UnitSection(const UnitSpec& unit, int code);

struct CitySpec {
  int32_t id = 1;
  int32_t x = 0;
  int32_t y = 0;
  int32_t owner = 1;
  int32_t flags = 3;          // CITY#1 "CityFlags"
  int32_t year = 1000;        // CITY#1; the DATE chunk holds `dateYear` from code 6
  int32_t dateYear = -2000;
  int32_t shieldsPerTurn = 5;
  int32_t corruptGold = 1;
  int32_t uncorruptGold = 4;
  int32_t cultureOfOwner = 50;
  std::string name = "City";
  // Citizens by (type, nationality); buildings as BINF entries (year, builtBy, culture).
  std::vector<std::pair<int32_t, int32_t>> citizens;
  std::vector<std::array<int32_t, 3>> buildingEntries;
  bool strayChunkFirst = false;  // a CITY chunk of another length before the city
};
Bytes CitySection(const CitySpec& city, int code);

Bytes ColonySection(int32_t id, int32_t x, int32_t y, int32_t controllingPlayer);

// The 32 PALV chunks.
Bytes PalaceViews(int code);

struct HistogramTurn {
  int32_t turn;
  int32_t date;
  std::vector<std::array<int32_t, 4>> players;  // playerNo, power, score, culture
};
Bytes HistographSection(const std::vector<HistogramTurn>& turns, bool victoryPoints);

struct ReplayEvent {
  int32_t cmd;
  int32_t player;
  int32_t x;
  int32_t y;
  std::string name;
};
struct ReplayTurn {
  int32_t turn;
  int32_t reloadIndicator;
  std::vector<ReplayEvent> events;
};
Bytes ReplaySection(const std::vector<ReplayTurn>& turns);

// A whole save of a version code, with every section in the order the game writes it.
struct SaveContents {
  int code = 11;
  TableCounts counts;  // of the built-in set of the code unless set by the caller
  bool countsGiven = false;
  GameSpec game;
  WorldSpec world;
  std::vector<TileSpec> tiles;  // Width x Height / 2, filled with default tiles when shorter
  std::vector<std::pair<int32_t, int32_t>> continents{{0, 4}};
  std::vector<PlayerSpec> players;  // 32 slots, empty slots added
  std::vector<UnitSpec> units;
  std::vector<CitySpec> cities;
  std::vector<std::array<int32_t, 4>> colonies;  // id, x, y, controlling player
  std::vector<HistogramTurn> histogram;
  std::vector<ReplayTurn> replay;
  bool peer = true;
};
// The save; the GAME counts of units, cities, colonies and continents follow the contents.
Bytes BuildSaveOf(const SaveContents& contents);

}  // namespace TestFiles

#endif
