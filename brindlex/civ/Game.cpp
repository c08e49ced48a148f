/*
 * Manages the lifetime of a Game's tables. The constructor starts every pointer and count empty
 * and the rule values at their defaults. Clear frees what the game owns and restores those
 * defaults, and the destructor runs Clear. A rules table may point either at rows the game
 * allocated or at a built-in RulesSet, so freeing checks builtInRules, and InstallBuiltInRules
 * only fills tables that are still empty or already built-in. The name lookup maps a Civilopedia
 * key to a display name through a sorted array compared with strcmp.
 */
#include "civ/Game.h"

#include <cstring>

namespace CIV {

// TurnLimit and the culture and domination values start at the same numbers Clear restores, so a
// new game and a cleared one agree.
Game::Game()
    : savMajorVersion(0), savMinorVersion(0), versionCode(0), savVersionCode(0),
      bicVersionCode(0), buildingTypes(nullptr), buildingTypeCount(0), citizenTypes(nullptr),
      citizenTypeCount(0), cultureOpinions(nullptr), cultureOpinionCount(0),
      difficultyLevels(nullptr), difficultyLevelCount(0), Difficulty(0), eras(nullptr),
      eraCount(0), espionages(nullptr), espionageCount(0), combatExperiences(nullptr),
      combatExperienceCount(0), naturalResources(nullptr), naturalResourceCount(0),
      governmentTypes(nullptr), governmentTypeCount(0), generalRules(nullptr),
      generalRuleCount(0), unitTypes(nullptr), unitTypeCount(0), races(nullptr), raceCount(0),
      techs(nullptr), techCount(0), TechMask(nullptr), GreatWonderCityID(nullptr),
      workerJobs(nullptr), workerJobCount(0), terrainTypes(nullptr), terrainTypeCount(0),
      worldSizeInfos(nullptr), worldSizeInfoCount(0), WorldSize(0), worldCharacteristics(nullptr),
      worldCharacteristicCount(0), worldMapInfos(nullptr), worldMapInfoCount(0), Width(0),
      Height(0), tiles(nullptr), tileCount(0), continents(nullptr), ContinentCount(0),
      startingLocations(nullptr), startingLocationCount(0), colonies(nullptr), ColonyCount(0),
      players(nullptr), playerCount(0), histogram(nullptr), histogramCount(0), replay(nullptr),
      replayCount(0), PreferencesBits(0), RulesBits(0), VictoryType(0), WinLoss(0), Turn(0),
      RandomSeed(0), AirBaseCount(0), VictoryPointLocationCount(0), RadarTowerCount(0),
      OutpostCount(0), civilizationCultureLimitScalesWithMapSize(false), VictoryPointLimit(0),
      TurnLimit(540), CultureValueFor1City(20000), CultureValueForCivilization(100000),
      TerrainForDomination(66), PopulationForDomination(66), PowerBarCheck(0),
      MegaTrainerXLCheck(0), AIPlayersBits(0), RemainingPlayersBits(0), useDefaultNames(false),
      builtInRules(nullptr) {
  cities.SetCompare(&City::CompareById);
  units.SetCompare(&Unit::CompareById);
  // The position index holds pointers to Unit objects that units holds; with owning off, removing
  // entries from it never deletes a unit.
  unitsByPosition.SetOwnsItems(false);
  unitsByPosition.SetCompare(&Unit::CompareByPosition);
  // LookupName depends on this comparer; Load sets it again before it sorts.
  nameLookup.SetCompare(&Game::CompareLookupKeys);
}

Game::~Game() { Clear(); }

namespace {

// Deletes an array the game allocated and leaves it empty. delete[] on a null pointer does
// nothing, so calling this twice on the same table is harmless.
template <class T>
void FreeOwned(T*& table, int32_t& count) {
  delete[] table;
  table = nullptr;
  count = 0;
}

}  // namespace

// Must run while builtInRules still names the set the tables came from. FreeRulesTable compares
// each table with it and skips deleting a built-in one. Load relies on this by calling Clear
// before it resets builtInRules.
void Game::Clear() {
  useDefaultNames = false;

  FreeRulesTable(buildingTypes, buildingTypeCount, &RulesSet::buildingTypes);
  FreeRulesTable(citizenTypes, citizenTypeCount, &RulesSet::citizenTypes);
  FreeRulesTable(cultureOpinions, cultureOpinionCount, &RulesSet::cultureOpinions);
  FreeRulesTable(difficultyLevels, difficultyLevelCount, &RulesSet::difficultyLevels);
  FreeRulesTable(eras, eraCount, &RulesSet::eras);
  FreeRulesTable(espionages, espionageCount, &RulesSet::espionages);
  FreeRulesTable(combatExperiences, combatExperienceCount, &RulesSet::combatExperiences);
  FreeRulesTable(naturalResources, naturalResourceCount, &RulesSet::naturalResources);
  FreeRulesTable(governmentTypes, governmentTypeCount, &RulesSet::governmentTypes);
  FreeRulesTable(generalRules, generalRuleCount, &RulesSet::generalRules);
  FreeRulesTable(unitTypes, unitTypeCount, &RulesSet::unitTypes);
  FreeRulesTable(races, raceCount, &RulesSet::races);
  FreeRulesTable(techs, techCount, &RulesSet::techs);
  FreeRulesTable(workerJobs, workerJobCount, &RulesSet::workerJobs);
  FreeRulesTable(terrainTypes, terrainTypeCount, &RulesSet::terrainTypes);
  FreeRulesTable(worldSizeInfos, worldSizeInfoCount, &RulesSet::worldSizeInfos);

  // These two arrays carry no count member of their own, so they are freed directly rather than
  // through FreeOwned.
  delete[] TechMask;
  TechMask = nullptr;
  delete[] GreatWonderCityID;
  GreatWonderCityID = nullptr;
  FreeOwned(worldCharacteristics, worldCharacteristicCount);
  FreeOwned(worldMapInfos, worldMapInfoCount);
  FreeOwned(tiles, tileCount);
  FreeOwned(continents, ContinentCount);
  FreeOwned(startingLocations, startingLocationCount);
  FreeOwned(colonies, ColonyCount);
  FreeOwned(players, playerCount);
  FreeOwned(histogram, histogramCount);
  FreeOwned(replay, replayCount);

  // Only the scalars below are reset; fields such as Turn or Difficulty keep whatever the last
  // load wrote.
  savMajorVersion = 0;
  savMinorVersion = 0;
  version = Version();
  Width = 0;
  Height = 0;

  // The position index points into the units, so it goes first.
  unitsByPosition.DetachRange(0, unitsByPosition.Count());
  units.RemoveRange(0, units.Count());
  cities.RemoveRange(0, cities.Count());

  // The scenario and the limits go back to the constructor's values, e.g. TurnLimit 540 and 66 for
  // both domination shares.
  scenario = ScenarioProperty();
  civilizationCultureLimitScalesWithMapSize = false;
  TurnLimit = 540;
  CultureValueFor1City = 20000;
  CultureValueForCivilization = 100000;
  TerrainForDomination = 66;
  PopulationForDomination = 66;
}

// Does nothing for a rules file or for a save version without a built-in set, because builtInRules
// is then null. ReadVersion calls it, so a second VER# runs it again.
void Game::InstallBuiltInRules() {
  if (!builtInRules) return;
  const RulesSet& set = *builtInRules;
  // Generic lambda: each call binds table to a different row type, so one body serves all sixteen
  // tables.
  auto install = [](auto*& table, int32_t& count, auto* builtIn, int32_t builtInCount) {
    // A table read from the file before (a second VER#) stays, so nothing leaks or is lost.
    bool owned = table != nullptr && table != builtIn;
    // A null table, or one already pointing at the built-in rows, is set to the built-in rows. On
    // a second call, every table set by the first call is simply set again to the same rows.
    if (owned) return;
    table = builtIn;
    count = builtInCount;
  };
  install(buildingTypes, buildingTypeCount, set.buildingTypes, set.buildingTypeCount);
  install(citizenTypes, citizenTypeCount, set.citizenTypes, set.citizenTypeCount);
  install(cultureOpinions, cultureOpinionCount, set.cultureOpinions, set.cultureOpinionCount);
  install(difficultyLevels, difficultyLevelCount, set.difficultyLevels, set.difficultyLevelCount);
  install(eras, eraCount, set.eras, set.eraCount);
  install(espionages, espionageCount, set.espionages, set.espionageCount);
  install(combatExperiences, combatExperienceCount, set.combatExperiences,
          set.combatExperienceCount);
  install(naturalResources, naturalResourceCount, set.naturalResources, set.naturalResourceCount);
  install(governmentTypes, governmentTypeCount, set.governmentTypes, set.governmentTypeCount);
  install(unitTypes, unitTypeCount, set.unitTypes, set.unitTypeCount);
  install(races, raceCount, set.races, set.raceCount);
  install(generalRules, generalRuleCount, set.generalRules, set.generalRuleCount);
  install(techs, techCount, set.techs, set.techCount);
  install(terrainTypes, terrainTypeCount, set.terrainTypes, set.terrainTypeCount);
  install(workerJobs, workerJobCount, set.workerJobs, set.workerJobCount);
  install(worldSizeInfos, worldSizeInfoCount, set.worldSizeInfos, set.worldSizeInfoCount);
}

// Orders entries by the bytes of their Civilopedia keys; both keys must be non-null.
int32_t Game::CompareLookupKeys(const CivilopediaEntryToNameLookup* a,
                                const CivilopediaEntryToNameLookup* b) {
  return std::strcmp(a->civilopediaEntry, b->civilopediaEntry);
}

// Returns the display name for a key, or nullptr when the key is absent. A null argument is
// searched as an empty key, so the comparer never sees null. Entries exist only during a Load with
// default names, because Load's scope guard empties the lookup when the load ends.
const char* Game::LookupName(const char* civilopediaEntry) const {
  CivilopediaEntryToNameLookup key{civilopediaEntry ? civilopediaEntry : "", nullptr};
  int32_t index = nameLookup.Find(&key, true);
  return index >= 0 ? nameLookup[index].name : nullptr;
}

}  // namespace CIV
