// CIV::Game: one game save or rules file in memory. Load fills it section by section through
// CIV::File; the readers are the member functions named after their sections.
//
// Rules for readers (they inherit the bad-input rules documented in civ/File.h):
// - A rules reader replaces its table with ReplaceRulesTable, which checks the count against the
//   bytes left before allocating and never frees a table of the built-in set.
// - A count that says how many items follow is checked with File::CheckCount before anything is
//   allocated for it.
// - The save's player count is refused above 32 (the players table always holds 32 slots).
#ifndef BRINDLEX_CIV_GAME_H
#define BRINDLEX_CIV_GAME_H

#include <cstdint>
#include <vector>

#include "civ/City.h"
#include "civ/Colony.h"
#include "civ/Continent.h"
#include "civ/File.h"
#include "civ/HistogramEntry.h"
#include "civ/Player.h"
#include "civ/ReplayEntry.h"
#include "civ/RulesSet.h"
#include "civ/StartingLocation.h"
#include "civ/Tile.h"
#include "civ/Unit.h"
#include "civ/Version.h"
#include "civ/WorldCharacteristic.h"
#include "civ/WorldMapInfo.h"
#include "quiv/ArrayByRef.h"
#include "quiv/ArrayByVal.h"
#include "quiv/String.h"

namespace CIV {

class Game {
public:
  // Civilopedia key to display name; both texts belong to the built-in rows.
  struct CivilopediaEntryToNameLookup {
    const char* civilopediaEntry;
    const char* name;
  };

  // The most player slots a save can hold (slot 0 is the barbarians).
  static constexpr int32_t maxPlayers = 32;

  Game();
  virtual ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Reads a save or rules file into this game; throws a static text or a QUIV::String on failure
  // and leaves the game as far as it was filled.
  void Load(const char* path, bool trace, bool useDefaultNames);
  void Clear();

  const char* LookupName(const char* civilopediaEntry) const;
  static int32_t CompareLookupKeys(const CivilopediaEntryToNameLookup* a,
                                   const CivilopediaEntryToNameLookup* b);

  void ComputeTradeNetworks();
  City* GetCapitalCity(int32_t player);
  City* FindCityById(int32_t id);

  // Trade networks (TradeNetworks.cpp). Owner values the per-player arrays do not cover (32 and
  // up) mean no war and no embargo.
  void ComputeTradeNetwork(int32_t player);
  // The eight neighbours of (x, y) as tile indexes, -1 for one off the map; x wraps, y does not.
  void GetNeighbours(int32_t x, int32_t y, int32_t neighbours[8]) const;
  static bool IsWaterTile(const Tile& tile);
  static bool IsTileExploredBy(const Tile& tile, int32_t player);
  bool HasEnemyUnitAt(int32_t x, int32_t y, int32_t player);
  bool IsAtWarWithTileOwner(const Tile& tile, int32_t player) const;
  bool HasEmbargoWithTileOwner(const Tile& tile, int32_t player) const;
  static bool IsRouteTile(const Tile& tile);
  bool IsHarbourCityTile(const Tile& tile);
  bool CityHasAirport(const City& city) const;
  bool IsAtWarWithCityOwner(const City& city, int32_t player) const;
  bool HasEmbargoFromCityOwner(const City& city, int32_t player) const;
  bool CanConnectTiles(int32_t a, int32_t b);

  // Top level of a load.
  void ReadSavHeader(File& file);
  void ReadEmbeddedRules(File& file);
  void ReadRulesFile(File& file);
  void ReadVersion(File& file);
  void SkipSection(File& file);
  void ReadPeer(File& file);
  void SetTradeFlags();
  // After the replay: PEER when data remains, then every player's trade flags.
  void ReadSaveEnd(File& file);

  using SectionReader = void (Game::*)(File&);
  // The save sections after the embedded rules, in the order Load reads them for a save of that
  // version code (the players come before the map up to code 10, after it from code 11).
  static std::vector<SectionReader> SaveSectionOrder(int savVersionCode);

  // Calls the reader of a rules section whose four letters have just been read.
  void DispatchRulesSection(int chunk, File& file);

  // Rules sections, each called right after its four letters.
  void ReadBuildingTypes(File& file);
  void ReadCitizenTypes(File& file);
  void ReadCultureOpinions(File& file);
  void ReadDifficultyLevels(File& file);
  void ReadEras(File& file);
  void ReadEspionages(File& file);
  void ReadCombatExperiences(File& file);
  void ReadNaturalResources(File& file);
  void ReadGovernmentTypes(File& file);
  void ReadGeneralRules(File& file);
  void ReadUnitTypes(File& file);
  void ReadRaces(File& file);
  void ReadTechs(File& file);
  void ReadWorkerJobs(File& file);
  void ReadTerrainTypes(File& file);
  void ReadWorldSizes(File& file);
  void ReadWorldCharacteristics(File& file);
  void ReadWorldMap(File& file);
  void ReadRulesTiles(File& file);
  void ReadRulesContinents(File& file);
  void ReadScenarioProperties(File& file);
  void SkipFlavors(File& file);

  // Save sections, in the order Load reads them; each starts where the previous one stopped.
  void ReadGameSection(File& file);
  void ReadConsulCouncil(File& file);
  void ReadPlayers(File& file);
  void ReadWorldDetails(File& file);
  void ReadTiles(File& file);
  void ReadContinents(File& file);
  void ReadUnits(File& file);
  void ReadCities(File& file);
  void ReadColonies(File& file);
  void ReadPalaceView(File& file);
  void ReadHistograph(File& file);
  void ReadReplay(File& file);

  // Points every rules table at the built-in set's table of its kind; a table the game owns
  // (read from the file before) is kept.
  void InstallBuiltInRules();

  // True when `table` is the built-in set's table of that kind (so the game must not free it).
  template <class Row>
  bool IsBuiltInTable(const Row* table, Row* RulesSet::*kind) const {
    return builtInRules && table == builtInRules->*kind;
  }

  // Frees a rules table unless it belongs to the built-in set, and leaves it none.
  template <class Row>
  void FreeRulesTable(Row*& table, int32_t& count, Row* RulesSet::*kind) {
    if (!IsBuiltInTable(table, kind)) delete[] table;
    table = nullptr;
    count = 0;
  }

  // Common start of a rules section: `newCount` rows read from the file replace the table
  // (none when newCount <= 0; the count is kept as read). Every row holds at least its 4-byte
  // length, which bounds the count by the bytes left.
  template <class Row>
  void ReplaceRulesTable(Row*& table, int32_t& count, Row* RulesSet::*kind, int32_t newCount,
                         File& file) {
    if (newCount > 0) file.CheckCount(newCount, 4);
    FreeRulesTable(table, count, kind);
    count = newCount;
    if (newCount > 0) table = new Row[size_t(newCount)];
  }

  int32_t savMajorVersion;
  int32_t savMinorVersion;
  int8_t versionCode;
  int8_t savVersionCode;
  int8_t bicVersionCode;
  Version version;
  BuildingType* buildingTypes;
  int32_t buildingTypeCount;
  CitizenType* citizenTypes;
  int32_t citizenTypeCount;
  CultureOpinion* cultureOpinions;
  int32_t cultureOpinionCount;
  DifficultyLevel* difficultyLevels;
  int32_t difficultyLevelCount;
  int32_t Difficulty;
  Era* eras;
  int32_t eraCount;
  Espionage* espionages;
  int32_t espionageCount;
  CombatExperience* combatExperiences;
  int32_t combatExperienceCount;
  NaturalResource* naturalResources;
  int32_t naturalResourceCount;
  GovernmentType* governmentTypes;
  int32_t governmentTypeCount;
  GeneralRule* generalRules;
  int32_t generalRuleCount;
  UnitType* unitTypes;
  int32_t unitTypeCount;
  Race* races;
  int32_t raceCount;
  Tech* techs;
  int32_t techCount;
  int32_t* TechMask;           // one per tech
  int32_t* GreatWonderCityID;  // one per building type
  WorkerJob* workerJobs;
  int32_t workerJobCount;
  TerrainType* terrainTypes;
  int32_t terrainTypeCount;
  WorldSizeInfo* worldSizeInfos;
  int32_t worldSizeInfoCount;
  int32_t WorldSize;
  WorldCharacteristic* worldCharacteristics;
  int32_t worldCharacteristicCount;
  WorldMapInfo* worldMapInfos;
  int32_t worldMapInfoCount;
  int32_t Width;
  int32_t Height;
  Tile* tiles;
  int32_t tileCount;
  Continent* continents;
  int32_t ContinentCount;
  StartingLocation* startingLocations;
  int32_t startingLocationCount;
  QUIV::ArrayByVal<City> cities;
  QUIV::ArrayByVal<Unit> units;
  QUIV::ArrayByRef<Unit> unitsByPosition;
  Colony* colonies;
  int32_t ColonyCount;
  ScenarioProperty scenario;
  Player* players;
  int32_t playerCount;
  HistogramEntry* histogram;
  int32_t histogramCount;
  ReplayEntry* replay;
  int32_t replayCount;
  int32_t PreferencesBits;
  int32_t RulesBits;
  int32_t VictoryType;
  int32_t WinLoss;
  int32_t Turn;
  int32_t RandomSeed;
  int32_t AirBaseCount;
  int32_t VictoryPointLocationCount;
  int32_t RadarTowerCount;
  int32_t OutpostCount;
  QUIV::String AdminPassword;
  bool civilizationCultureLimitScalesWithMapSize;
  int32_t VictoryPointLimit;
  int32_t TurnLimit;
  int32_t CultureValueFor1City;
  int32_t CultureValueForCivilization;
  int32_t TerrainForDomination;
  int32_t PopulationForDomination;
  int32_t PowerBarCheck;
  int32_t MegaTrainerXLCheck;
  int32_t AIPlayersBits;
  int32_t RemainingPlayersBits;
  bool useDefaultNames;
  RulesSet* builtInRules;
  QUIV::ArrayByVal<CivilopediaEntryToNameLookup> nameLookup;
};

}  // namespace CIV

#endif
