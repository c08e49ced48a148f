// The constant rows of the built-in rules sets, as plain records read from the tables under
// rules/data/. Set A's rows are stored whole; sets B and C are made from them by the builders
// (rules/BuiltInRules*.cpp), which also hold the few tables only set C has.
//
// Each record has the row's index first (checked against its position below), then one member
// per value-constructor argument in field order. Bit sets are unsigned here so that every bit
// pattern of a table can be written as it stands.
#ifndef BRINDLEX_RULES_BUILTINROWS_H
#define BRINDLEX_RULES_BUILTINROWS_H

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace BuiltIn {

// One terrain; possibleResourcesBits goes through Bits, and allowCities and allowColonies are
// narrowed to uint8_t when Put passes the record on.
struct TerrainRow {
    int index;
    int numberOfPossibleResources;
    // A bit set read with numberOfPossibleResources before it; it goes through Bits, keeping every
    // bit.
    std::uint32_t possibleResourcesBits;
    const char* name;
    const char* civilopediaEntry;
    int foodBonus, shieldsBonus, commerceBonus, defenseBonus, movementCost;
    int food, shields, commerce, workerJob, pollutionEffect;
    int allowCities, allowColonies;
};

// One resource; every field reaches Construct as it stands, in this order.
struct ResourceRow {
    int index;
    const char* name;
    const char* civilopediaEntry;
    int type, appearanceRatio, disappearanceProbability, icon, prerequisite;
    int foodBonus, shieldsBonus, commerceBonus;
};

struct WorkerJobRow {
    int index;
    const char* name;
    const char* civilopediaEntry;
    int turnsToComplete, required, requiredResource1, requiredResource2;
    // The only text after the numbers; Put passes it last.
    const char* order;
};

// Members in the constructor's order, which puts name after the first two numbers.
struct WorldSizeRow {
    int index;
    int optimalNumberOfCities, techRate;
    const char* name;
    int height, distanceBetweenCivs, numberOfCivs, width;
};

struct BuildingRow {
    int index;
    const char* name;
    const char* civEntry;
    int doubleHappinessOf, gainInEveryCity, gainInEveryCityOnContinent, requiredImprovementOrWonder;
    int cost, culture, bombardmentDefense, navalBombardmentDefense, defenseBonus, navalDefenseBonus;
    int maintenanceCost, happyFacesForAllCities, happyFaces, unhappyFacesForAllCities, unhappyFaces;
    int numberOfRequiredBuildings, airPower, navalPower, pollution, production;
    int requiredGovernment, spaceshipPart, requiredAdvance, renderedObsoleteBy;
    int requiredResource1, requiredResource2;
    std::uint32_t improvementsBits, otherCharacteristicsBits, smallWondersBits, greatWondersBits;
    int armiesCountRequired;
};

// The table gives key, name, era, prerequisites and the trade bits; cost, icon and position
// are not fixed and are 0 in every set.
struct TechRow {
    int index;
    // Comes before name in the record, while Construct takes name first; the TechRow Put swaps the
    // two.
    const char* civilopediaEntry;
    const char* name;
    int era;
    int prerequisite1, prerequisite2, prerequisite3, prerequisite4;
    std::uint32_t flagBits;
};

// One unit type; the record's first value after the index is zoneOfControl, ahead of the name.
struct UnitRow {
    int index;
    int zoneOfControl;
    const char* name;
    const char* civilopediaEntry;
    int bombardStrength, bombardRange, capacity, shieldCost, defense, iconIndex, attack;
    int operationalRange, populationCost, rateOfFire, movement, required, upgradeTo;
    int requiredResource1, requiredResource2, requiredResource3;
    std::uint32_t unitAbilitiesBits, aiStrategyBits, availableToBits;
    std::uint32_t standardOrdersAndSpecialActionsBits, airMissionsBits;
    int type, otherStrategyForUnit, hitPointBonus, useExactCost;
};

// copiedRow must name a row of kUnitsA, as checked below; the row's own index continues after
// kUnitsA, from 124.
struct UnitCopyRow {
    int index;
    int copiedRow;
    std::uint32_t aiStrategyBits;
};

// Texts and list lengths of a civilization; the list texts themselves are made by the builder.
struct RaceTextRow {
    int index;
    const char* civilopediaEntry;
    const char* adjective;
    const char* civilizationName;
    const char* noun;
    const char* leaderTitle;
    // The lengths of the made lists: RaceLists makes cityNameCount city names,
    // greatLeaderNameCount hero names, and eraFileNameCount file names twice, once forward and
    // once reverse.
    int cityNameCount, greatLeaderNameCount, eraFileNameCount;
};

// The number half of a civilization, paired with the RaceTextRow of the same index; both tables
// have 32 rows.
struct RaceNumberRow {
    int index;
    int cultureGroup, leaderGender, civilizationGender, aggressionLevel, uniqueCivilizationCounter;
    int shunnedGovernment, favoriteGovernment, defaultColor, uniqueColor;
    int freeTech1Index, freeTech2Index, freeTech3Index, freeTech4Index;
    std::uint32_t bonusesBits, governorSettingsBits, buildNeverBits, buildOftenBits;
    int plurality;
};

// The text half of a government; all eight ruler titles are texts, paired male and female for each
// of four levels.
struct GovernmentTextRow {
    int index;
    const char* name;
    const char* civilopediaEntry;
    const char* maleRulertitle1;
    const char* femaleRulerTitle1;
    const char* maleRulerTitle2;
    const char* femaleRulerTitle2;
    const char* maleRulerTitle3;
    const char* femaleRulerTitle3;
    const char* maleRulerTitle4;
    const char* femaleRulerTitle4;
};

struct GovernmentNumberRow {
    int index;
    int defaultType, transitionType, requiresMaintenance, standardTilePenalty, standardTradeBonus;
    // numberOfGovernments is also the relation count GovernmentA gives the row.
    int corruptionAndWaste, immuneTo, diplomatsAre, spiesAre, numberOfGovernments;
    int hurrying, assimilationChance, draftLimit, militaryPoliceLimit, rulerTitlePairsUsed;
    int prerequisiteTechnologyIndex, scienceRateCap, workerRate, freeUnits;
    int freeUnitsPerTown, freeUnitsPerCity, freeUnitsPerMetropolis, costPerUnit, warWeariness;
};

struct CitizenRow {
    int index;
    int defaultCitizen;
    const char* name;
    const char* civilopediaEntry;
    const char* pluralName;
    int prerequisite, luxuries, research, taxes;
};

struct CultureOpinionRow {
    int index;
    const char* name;
    int chanceOfSuccessfulPropaganda, cultureRatioPercentage, cultureRatioDenominator;
    int cultureRatioNumerator, initialResistanceChance, continuedResistanceChance;
};

struct DifficultyRow {
    int index;
    const char* name;
    int numberOfCitizensBornContent, maxGovernmentTransitionTime;
    int numberOfDefensiveLandUnitsAIStartsWith, numberOfOffensiveLandUnitsAIStartsWith;
    int extraStartUnit1, extraStartUnit2, additionalFreeSupport, bonusForEachCity;
    int attackBonusAgainstBarbarians, costFactor, percentageOfOptimalCities, aiToAItradeRate;
    int corruptionPercentage;
};

struct EraRow {
    int index;
    const char* name;
    const char* civilopediaEntry;
    const char* researcher1;
    const char* researcher2;
    const char* researcher3;
    const char* researcher4;
    const char* researcher5;
    // How many of the five researcher texts are used; all five are passed to Construct regardless.
    int numberOfUsedResearcherNames;
};

struct EspionageRow {
    int index;
    // description precedes name in both the record and the constructor call.
    const char* description;
    const char* name;
    const char* civilopediaEntry;
    std::uint32_t missionPerformedByBits;
    int baseCost;
};

struct CombatExperienceRow {
    int index;
    const char* name;
    int baseHitPoints, retreatBonus;
};

// No index member: each set has one such row, filled by designated initializers from
// GeneralRules.def. Members the file does not name are zero or null, and those it names must come
// in declaration order.
struct GeneralRuleRow {
    const char* citySizeLevel1name;
    const char* citySizeLevel2name;
    const char* citySizeLevel3name;
    int numberOfSpaceshipParts;
    // A pointer to numbers held elsewhere, read with numberOfSpaceshipParts beside it, so the
    // array it leads to must still exist whenever Put passes it on.
    const int* requiredInstancesOfSpaceshipParts;
    int advancedBarbarian, basicBarbarian, barbarianSeaUnit, citiesNeededToAupportAnArmy;
    int chanceOfRioting, turnPenaltyForEachDraftedCitizen, shieldCostPerGold;
    int fortressDefensiveBonus, citizensAffectedByEachHappyFace, forestValueInShields;
    int shieldValueInGold, citizenValueInShields, defaultDifficultyLevel, battleCreatedUnit;
    int buildArmyUnit, buildingDefensiveBonus, citizenDefensiveBonus, defaultMoneyResource;
    int chanceToInterceptEnemyAirMissions, chanceToInterceptEnemyStealthMissions;
    int startingTreasury, foodConsumptionPerCitizen, riverDefensiveBonus;
    int turnPenaltyForEachHurrySacrifice, scout, slave, movementRateAlongRoads;
    int startUnit1, startUnit2, minimumPopulationForWeLoveTheKing, townDefenseBonus;
    int cityDefenseBonus, metropolisDefenseBonus, maximumLevel1CitySize, maximumLevel2CitySize;
    int fortificationsDefensiveBonus;
    int numberOfCultureLevels;
    // A pointer to texts held elsewhere, read with numberOfCultureLevels beside it.
    const char* const* cultureLevelNames;
    int borderExpansionMultiplier, borderFactor, futureTechCost, goldenAgeDuration;
    int maximumResearchTime, minimumResearchTime;
};

// Filled the same way as GeneralRuleRow; DefaultGameRules and DefaultVictoryConditions are ints
// here but are narrowed to uint8_t by Put.
struct ScenarioRow {
    int DefaultGameRules;
    int DefaultVictoryConditions;
    int numberOfPlayableCivs;
    // A pointer read with numberOfPlayableCivs beside it, like kPlayableCivsAB below.
    const int* PlayableCivID;
    std::uint32_t VictoryConditionAndRuleSetBits;
    int TimePlayed;
};

// ---- Set A ----

inline constexpr TerrainRow kTerrainAB[] = {
#define TERRAIN(...) {__VA_ARGS__},
#include "rules/data/TerrainAB.def"
#undef TERRAIN
};

// Each table is built by the same pattern: the .def file calls the macro once per row, the macro
// turns its arguments into one brace initializer, and the #undef frees the name for the next
// table.
inline constexpr TerrainRow kTerrainC[] = {
#define TERRAIN(...) {__VA_ARGS__},
#include "rules/data/TerrainC.def"
#undef TERRAIN
};

inline constexpr ResourceRow kResourcesA[] = {
#define RESOURCE(...) {__VA_ARGS__},
#include "rules/data/ResourcesA.def"
#undef RESOURCE
};

inline constexpr WorkerJobRow kWorkerJobsA[] = {
#define WORKER_JOB(...) {__VA_ARGS__},
#include "rules/data/WorkerJobsA.def"
#undef WORKER_JOB
};

// Numbered from 6 rather than 0, as the assertions below require.
inline constexpr WorkerJobRow kWorkerJobsCTail[] = {
#define WORKER_JOB(...) {__VA_ARGS__},
#include "rules/data/WorkerJobsCTail.def"
#undef WORKER_JOB
};

inline constexpr WorldSizeRow kWorldSizesAB[] = {
#define WORLD_SIZE(...) {__VA_ARGS__},
#include "rules/data/WorldSizesAB.def"
#undef WORLD_SIZE
};

inline constexpr WorldSizeRow kWorldSizesC[] = {
#define WORLD_SIZE(...) {__VA_ARGS__},
#include "rules/data/WorldSizesC.def"
#undef WORLD_SIZE
};

inline constexpr BuildingRow kBuildingsA[] = {
#define BUILDING(...) {__VA_ARGS__},
#include "rules/data/BuildingsA.def"
#undef BUILDING
};

inline constexpr TechRow kTechsA[] = {
#define TECH(...) {__VA_ARGS__},
#include "rules/data/TechsA.def"
#undef TECH
};

inline constexpr UnitRow kUnitsA[] = {
#define UNIT(...) {__VA_ARGS__},
#include "rules/data/UnitsA.def"
#undef UNIT
};

// Numbered from 124, right after the 124 rows of kUnitsA.
inline constexpr UnitCopyRow kUnitCopiesA[] = {
#define UNIT_COPY(...) {__VA_ARGS__},
#include "rules/data/UnitCopiesA.def"
#undef UNIT_COPY
};

// Read together with kRaceNumbersA: RaceA(i) takes row i of each.
inline constexpr RaceTextRow kRaceTextsA[] = {
#define RACE_TEXTS(...) {__VA_ARGS__},
#include "rules/data/RaceTextsA.def"
#undef RACE_TEXTS
};

inline constexpr RaceNumberRow kRaceNumbersA[] = {
#define RACE_NUMBERS(...) {__VA_ARGS__},
#include "rules/data/RaceNumbersA.def"
#undef RACE_NUMBERS
};

inline constexpr GovernmentTextRow kGovernmentTextsA[] = {
#define GOVERNMENT_TEXTS(...) {__VA_ARGS__},
#include "rules/data/GovernmentTextsA.def"
#undef GOVERNMENT_TEXTS
};

inline constexpr GovernmentNumberRow kGovernmentNumbersA[] = {
#define GOVERNMENT_NUMBERS(...) {__VA_ARGS__},
#include "rules/data/GovernmentNumbersA.def"
#undef GOVERNMENT_NUMBERS
};

inline constexpr CitizenRow kCitizensA[] = {
#define CITIZEN(...) {__VA_ARGS__},
#include "rules/data/CitizensA.def"
#undef CITIZEN
};

inline constexpr CultureOpinionRow kCultureOpinions[] = {
#define CULTURE_OPINION(...) {__VA_ARGS__},
#include "rules/data/CultureOpinions.def"
#undef CULTURE_OPINION
};

inline constexpr DifficultyRow kDifficultiesA[] = {
#define DIFFICULTY(...) {__VA_ARGS__},
#include "rules/data/DifficultiesA.def"
#undef DIFFICULTY
};

inline constexpr EraRow kEras[] = {
#define ERA(...) {__VA_ARGS__},
#include "rules/data/Eras.def"
#undef ERA
};

inline constexpr EspionageRow kEspionagesA[] = {
#define ESPIONAGE(...) {__VA_ARGS__},
#include "rules/data/EspionagesA.def"
#undef ESPIONAGE
};

inline constexpr CombatExperienceRow kCombatExperiencesA[] = {
#define COMBAT_EXPERIENCE(...) {__VA_ARGS__},
#include "rules/data/CombatExperiencesA.def"
#undef COMBAT_EXPERIENCE
};

inline constexpr int kTenSpaceshipParts[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
inline constexpr const char* kCultureLevelNames[] = {
    "Fledgling", "Weak", "Fragile", "Solid", "Strong", "Glorious",
};
// 31 entries, 1 to 31: every civilization index of the 32-row race tables except 0, the one
// RaceLists treats as the barbarians.
inline constexpr int kPlayableCivsAB[] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
};

// The general rules and scenario tables list one column per set.
inline constexpr GeneralRuleRow kGeneralRuleA = {
#define GENERAL_RULE(field, a, c) .field = a,
#include "rules/data/GeneralRules.def"
#undef GENERAL_RULE
};
// GeneralRules.def is read a second time with the macro now picking its third argument, so set C's
// row names the same fields in the same order as set A's.
inline constexpr GeneralRuleRow kGeneralRuleC = {
#define GENERAL_RULE(field, a, c) .field = c,
#include "rules/data/GeneralRules.def"
#undef GENERAL_RULE
};

inline constexpr ScenarioRow kScenarioA = {
#define SCENARIO(field, a, c) .field = a,
#include "rules/data/Scenario.def"
#undef SCENARIO
};
// As with the general rules, one Scenario.def gives both rows: the second argument for set A, the
// third for set C.
inline constexpr ScenarioRow kScenarioC = {
#define SCENARIO(field, a, c) .field = c,
#include "rules/data/Scenario.def"
#undef SCENARIO
};

// Every table's index column must count up from its first row.
template <class Row, std::size_t N>
constexpr bool IndexesCountFrom(const Row (&rows)[N], int first)
{
    // Compares each index to first plus its position. For kWorkerJobsCTail with first 6 the rows
    // must read 6, 7, 8, and a row left out or repeated in a .def shifts every later index.
    for (std::size_t i = 0; i < N; ++i)
        if (rows[i].index != first + static_cast<int>(i))
            return false;
    return true;
}

// Each table's length is fixed here, so a row added to or removed from a .def stops the build
// until its count changes.
static_assert(std::size(kTerrainAB) == 14 && IndexesCountFrom(kTerrainAB, 0));
static_assert(std::size(kTerrainC) == 12 && IndexesCountFrom(kTerrainC, 0));
static_assert(std::size(kResourcesA) == 26 && IndexesCountFrom(kResourcesA, 0));
static_assert(std::size(kWorkerJobsA) == 13 && IndexesCountFrom(kWorkerJobsA, 0));
static_assert(std::size(kWorkerJobsCTail) == 3 && IndexesCountFrom(kWorkerJobsCTail, 6));
static_assert(std::size(kWorldSizesAB) == 5 && IndexesCountFrom(kWorldSizesAB, 0));
static_assert(std::size(kWorldSizesC) == 5 && IndexesCountFrom(kWorldSizesC, 0));
static_assert(std::size(kBuildingsA) == 83 && IndexesCountFrom(kBuildingsA, 0));
static_assert(std::size(kTechsA) == 84 && IndexesCountFrom(kTechsA, 0));
static_assert(std::size(kUnitsA) == 124 && IndexesCountFrom(kUnitsA, 0));
// The copies continue kUnitsA's numbering: 124 units, then copy rows 124 to 140.
static_assert(std::size(kUnitCopiesA) == 17 && IndexesCountFrom(kUnitCopiesA, 124));
// Checks that every copiedRow lies in 0 to 123, the rows of kUnitsA; with copies numbered from
// 124, each copied row thus comes before its copy.
constexpr bool CopiesNameEarlierRows()
{
    for (const UnitCopyRow& c : kUnitCopiesA)
        if (c.copiedRow < 0 || c.copiedRow >= static_cast<int>(std::size(kUnitsA)))
            return false;
    return true;
}
static_assert(CopiesNameEarlierRows());
// Both civilization halves have 32 rows numbered alike, so RaceA(i) reads matching rows for any i
// below 32.
static_assert(std::size(kRaceTextsA) == 32 && IndexesCountFrom(kRaceTextsA, 0));
static_assert(std::size(kRaceNumbersA) == 32 && IndexesCountFrom(kRaceNumbersA, 0));
// The same holds for governments: GovernmentA(i) reads matching text and number rows for i below
// 8.
static_assert(std::size(kGovernmentTextsA) == 8 && IndexesCountFrom(kGovernmentTextsA, 0));
static_assert(std::size(kGovernmentNumbersA) == 8 && IndexesCountFrom(kGovernmentNumbersA, 0));
static_assert(std::size(kCitizensA) == 6 && IndexesCountFrom(kCitizensA, 0));
static_assert(std::size(kCultureOpinions) == 6 && IndexesCountFrom(kCultureOpinions, 0));
static_assert(std::size(kDifficultiesA) == 8 && IndexesCountFrom(kDifficultiesA, 0));
static_assert(std::size(kEras) == 4 && IndexesCountFrom(kEras, 0));
static_assert(std::size(kEspionagesA) == 9 && IndexesCountFrom(kEspionagesA, 0));
static_assert(std::size(kCombatExperiencesA) == 4 && IndexesCountFrom(kCombatExperiencesA, 0));

} // namespace BuiltIn

#endif
