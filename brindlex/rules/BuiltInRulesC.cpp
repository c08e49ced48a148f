// Set C, the rules of saves of major versions 14 to 16: mostly set A's first rows with the
// changes listed under rules/data/*ChangesC.def, plus its own terrain, world sizes and general
// rules.
#include "rules/BuiltInRules.h"
#include "rules/BuiltInSet.h"

namespace {

using namespace BuiltIn;

constexpr int kBuildings = 74;
constexpr int kCitizens = 4;
constexpr int kDifficulties = 6;
constexpr int kResources = 22;
constexpr int kGovernments = 6;
constexpr int kUnits = 66;
constexpr int kRaces = 17;
constexpr int kTechs = 82;
constexpr int kTerrains = 12;
constexpr int kWorkerJobs = 9;

// One listed difference: the key must name a row of set A's table (checked when compiling),
// and the row being built takes the value when its key is that one.
#define CHANGE_ROW(table, count, keyMember, rowKey, k, field, value) \
    static_assert(HasKey(table, count, keyMember, k), k);            \
    if (SameText(rowKey, k))                                         \
        row.field = value;

struct SetCSource : SetASource {
    BuildingRow Building(int i) const
    {
        BuildingRow row = kBuildingsA[i];
        // Matched on set A's key: a change may rename the key itself.
        const char* const key = row.civEntry;
#define CHANGE(k, field, value) CHANGE_ROW(kBuildingsA, kBuildings, &BuildingRow::civEntry, key, k, field, value)
#include "rules/data/BuildingChangesC.def"
#undef CHANGE
        return row;
    }

    CitizenRow Citizen(int i) const
    {
        CitizenRow row = kCitizensA[i];
#define CHANGE(k, field, value) CHANGE_ROW(kCitizensA, kCitizens, &CitizenRow::civilopediaEntry, row.civilopediaEntry, k, field, value)
#include "rules/data/CitizenChangesC.def"
#undef CHANGE
        return row;
    }

    // Set A's levels 0 to 4 and "Deity", with only the name and the contented citizens.
    DifficultyRow Difficulty(int i) const
    {
        const DifficultyRow& a = kDifficultiesA[i < 5 ? i : 6];
        DifficultyRow row{};
        row.index = i;
        row.name = a.name;
        row.numberOfCitizensBornContent = a.numberOfCitizensBornContent;
        return row;
    }

    EspionageRow Espionage(int i) const
    {
        EspionageRow row = kEspionagesA[i];
        row.baseCost = 0;
        const char* const key = row.civilopediaEntry;
#define CHANGE(k, field, value) CHANGE_ROW(kEspionagesA, 9, &EspionageRow::civilopediaEntry, key, k, field, value)
#include "rules/data/EspionageChangesC.def"
#undef CHANGE
        return row;
    }

    CombatExperienceRow CombatExperience(int i) const
    {
        CombatExperienceRow row = kCombatExperiencesA[i];
        row.retreatBonus = 0;
        return row;
    }

    ScenarioRow Scenario() const { return kScenarioC; }

    ResourceRow Resource(int i) const
    {
        ResourceRow row = kResourcesA[i];
#define CHANGE(k, field, value) CHANGE_ROW(kResourcesA, kResources, &ResourceRow::civilopediaEntry, row.civilopediaEntry, k, field, value)
#include "rules/data/ResourceChangesC.def"
#undef CHANGE
        return row;
    }

    GovernmentRow Government(int i) const
    {
        GovernmentRow row = GovernmentA(i);
        row.numbers.numberOfGovernments = kGovernments;
        row.relationCount = kGovernments;
#define CHANGE(k, field, value) CHANGE_ROW(kGovernmentTextsA, kGovernments, &GovernmentTextRow::civilopediaEntry, row.texts.civilopediaEntry, k, field, value)
#include "rules/data/GovernmentChangesC.def"
#undef CHANGE
        return row;
    }

    UnitRow Unit(int i) const
    {
        UnitRow row = kUnitsA[i];
        row.otherStrategyForUnit = 0;
        row.useExactCost = 0;
#define CHANGE(k, field, value) CHANGE_ROW(kUnitsA, kUnits, &UnitRow::civilopediaEntry, row.civilopediaEntry, k, field, value)
#include "rules/data/UnitChangesC.def"
#undef CHANGE
        return row;
    }

    RaceRow Race(int i) const
    {
        RaceRow row = RaceA(i);
#define CHANGE(k, field, value) CHANGE_ROW(kRaceTextsA, kRaces, &RaceTextRow::civilopediaEntry, row.texts.civilopediaEntry, k, field, value)
#include "rules/data/RaceChangesC.def"
#undef CHANGE
        return row;
    }

    GeneralRuleRow GeneralRule() const { return kGeneralRuleC; }

    TechRow Tech(int i) const
    {
        TechRow row = kTechsA[i];
#define CHANGE(k, field, value) CHANGE_ROW(kTechsA, kTechs, &TechRow::civilopediaEntry, row.civilopediaEntry, k, field, value)
#include "rules/data/TechChangesC.def"
#undef CHANGE
        return row;
    }

    TerrainRow Terrain(int i) const { return kTerrainC[i]; }

    // Set A's jobs 0 to 5, then three of its own.
    WorkerJobRow WorkerJob(int i) const { return i < 6 ? kWorkerJobsA[i] : kWorkerJobsCTail[i - 6]; }

    WorldSizeRow WorldSize(int i) const { return kWorldSizesC[i]; }
};
#undef CHANGE_ROW

static_assert(std::size(kTerrainC) == kTerrains && std::size(kWorkerJobsCTail) == kWorkerJobs - 6);

constinit SetStorage<kBuildings, kCitizens, kDifficulties, kResources, kGovernments, kUnits, kRaces,
                     kTechs, kTerrains, kWorkerJobs>
    setC;

} // namespace

void BuildRulesSetC() { setC.Build(SetCSource{}); }

void FreeRulesSetC() { setC.Free(); }

RulesSet* BuiltInRulesC() { return setC.Describe(); }
