// The static storage of one built-in rules set and the order in which it is built, described and
// freed. A set builder supplies the rows through a source with one function per table.
#ifndef BRINDLEX_RULES_BUILTINSET_H
#define BRINDLEX_RULES_BUILTINSET_H

#include <cstdint>

#include "civ/RulesSet.h"
#include "rules/BuiltInConstruct.h"
#include "rules/RowStorage.h"

namespace BuiltIn {

// Holds one RowStorage per table, sized by the template counts where sets differ and by fixed
// counts elsewhere, plus the record that Describe fills. Each set declares an instance constinit,
// so it exists before any library constructor runs.
template <std::int32_t Buildings, std::int32_t Citizens, std::int32_t Difficulties,
          std::int32_t Resources, std::int32_t Governments, std::int32_t Units, std::int32_t Races,
          std::int32_t Techs, std::int32_t Terrains, std::int32_t WorkerJobs>
struct SetStorage {
    RowStorage<CIV::BuildingType, Buildings> buildingTypes;
    RowStorage<CIV::CitizenType, Citizens> citizenTypes;
    RowStorage<CIV::CultureOpinion, 6> cultureOpinions;
    RowStorage<CIV::DifficultyLevel, Difficulties> difficultyLevels;
    RowStorage<CIV::Era, 4> eras;
    RowStorage<CIV::Espionage, 9> espionages;
    RowStorage<CIV::CombatExperience, 4> combatExperiences;
    // This is a single row, and Describe stores its pointer in record.scenario without a count.
    RowStorage<CIV::ScenarioProperty, 1> scenario;
    RowStorage<CIV::NaturalResource, Resources> naturalResources;
    RowStorage<CIV::GovernmentType, Governments> governmentTypes;
    RowStorage<CIV::UnitType, Units> unitTypes;
    RowStorage<CIV::Race, Races> races;
    RowStorage<CIV::GeneralRule, 1> generalRules;
    RowStorage<CIV::Tech, Techs> techs;
    RowStorage<CIV::TerrainType, Terrains> terrainTypes;
    RowStorage<CIV::WorkerJob, WorkerJobs> workerJobs;
    RowStorage<CIV::WorldSizeInfo, 5> worldSizeInfos;
    // Its pointers refer into the storages above, so what they point at is only valid to read
    // between Build and Free.
    RulesSet record{};

    // Table by table in the record's order, row 0 first.
    template <class Source>
    void Build(const Source& src)
    {
        // Each table asks the source for rows 0 to count-1, so a source needs every function named
        // here. A derived source inherits those it does not hide from SetASource.
        Fill(buildingTypes, [&](int i) { return src.Building(i); });
        Fill(citizenTypes, [&](int i) { return src.Citizen(i); });
        Fill(cultureOpinions, [&](int i) { return src.CultureOpinion(i); });
        Fill(difficultyLevels, [&](int i) { return src.Difficulty(i); });
        Fill(eras, [&](int i) { return src.Era(i); });
        Fill(espionages, [&](int i) { return src.Espionage(i); });
        Fill(combatExperiences, [&](int i) { return src.CombatExperience(i); });
        // One-row tables ignore the index and call the source's function that takes no argument.
        Fill(scenario, [&](int) { return src.Scenario(); });
        Fill(naturalResources, [&](int i) { return src.Resource(i); });
        Fill(governmentTypes, [&](int i) { return src.Government(i); });
        Fill(unitTypes, [&](int i) { return src.Unit(i); });
        Fill(races, [&](int i) { return src.Race(i); });
        Fill(generalRules, [&](int) { return src.GeneralRule(); });
        Fill(techs, [&](int i) { return src.Tech(i); });
        Fill(terrainTypes, [&](int i) { return src.Terrain(i); });
        Fill(workerJobs, [&](int i) { return src.WorkerJob(i); });
        Fill(worldSizeInfos, [&](int i) { return src.WorldSize(i); });
    }

    // The reverse of Build.
    void Free()
    {
        // This must only follow Build, since DestroyAll runs every row's destructor whether or not
        // the row was constructed.
        worldSizeInfos.DestroyAll();
        workerJobs.DestroyAll();
        terrainTypes.DestroyAll();
        techs.DestroyAll();
        generalRules.DestroyAll();
        races.DestroyAll();
        unitTypes.DestroyAll();
        governmentTypes.DestroyAll();
        naturalResources.DestroyAll();
        scenario.DestroyAll();
        combatExperiences.DestroyAll();
        espionages.DestroyAll();
        eras.DestroyAll();
        difficultyLevels.DestroyAll();
        cultureOpinions.DestroyAll();
        citizenTypes.DestroyAll();
        buildingTypes.DestroyAll();
    }

    // Writes each storage's row pointer and fixed count into the record and returns it. It changes
    // nothing but the record, so repeated calls return the same address with the same contents.
    RulesSet* Describe()
    {
        record.buildingTypes = buildingTypes.Rows();
        record.buildingTypeCount = buildingTypes.count;
        record.citizenTypes = citizenTypes.Rows();
        record.citizenTypeCount = citizenTypes.count;
        record.cultureOpinions = cultureOpinions.Rows();
        record.cultureOpinionCount = cultureOpinions.count;
        record.difficultyLevels = difficultyLevels.Rows();
        record.difficultyLevelCount = difficultyLevels.count;
        record.eras = eras.Rows();
        record.eraCount = eras.count;
        record.espionages = espionages.Rows();
        record.espionageCount = espionages.count;
        record.combatExperiences = combatExperiences.Rows();
        record.combatExperienceCount = combatExperiences.count;
        record.scenario = scenario.Rows();
        record.naturalResources = naturalResources.Rows();
        record.naturalResourceCount = naturalResources.count;
        record.governmentTypes = governmentTypes.Rows();
        record.governmentTypeCount = governmentTypes.count;
        record.unitTypes = unitTypes.Rows();
        record.unitTypeCount = unitTypes.count;
        record.races = races.Rows();
        record.raceCount = races.count;
        record.generalRules = generalRules.Rows();
        record.generalRuleCount = generalRules.count;
        record.techs = techs.Rows();
        record.techCount = techs.count;
        record.terrainTypes = terrainTypes.Rows();
        record.terrainTypeCount = terrainTypes.count;
        record.workerJobs = workerJobs.Rows();
        record.workerJobCount = workerJobs.count;
        record.worldSizeInfos = worldSizeInfos.Rows();
        record.worldSizeInfoCount = worldSizeInfos.count;
        return &record;
    }

private:
    // Passes row i from rowOf to Put for each index in increasing order, so each source function
    // is called once per row.
    template <class Storage, class RowOf>
    static void Fill(Storage& storage, RowOf rowOf)
    {
        for (std::int32_t i = 0; i < storage.count; ++i)
            Put(storage, i, rowOf(i));
    }
};

// Tables and objects that set A's builder and the others share.
struct SetASource {
    BuildingRow Building(int i) const { return kBuildingsA[i]; }
    CitizenRow Citizen(int i) const { return kCitizensA[i]; }
    CultureOpinionRow CultureOpinion(int i) const { return kCultureOpinions[i]; }
    DifficultyRow Difficulty(int i) const { return kDifficultiesA[i]; }
    EraRow Era(int i) const { return kEras[i]; }
    EspionageRow Espionage(int i) const { return kEspionagesA[i]; }
    CombatExperienceRow CombatExperience(int i) const { return kCombatExperiencesA[i]; }
    ScenarioRow Scenario() const { return kScenarioA; }
    ResourceRow Resource(int i) const { return kResourcesA[i]; }
    GovernmentRow Government(int i) const { return GovernmentA(i); }
    // Defined below, because unit rows past kUnitsA are assembled from kUnitCopiesA.
    UnitRow Unit(int i) const;
    RaceRow Race(int i) const { return RaceA(i); }
    GeneralRuleRow GeneralRule() const { return kGeneralRuleA; }
    TechRow Tech(int i) const { return kTechsA[i]; }
    TerrainRow Terrain(int i) const { return kTerrainAB[i]; }
    WorkerJobRow WorkerJob(int i) const { return kWorkerJobsA[i]; }
    WorldSizeRow WorldSize(int i) const { return kWorldSizesAB[i]; }
};

// Rows 124 and on repeat an earlier row for a second AI strategy.
inline UnitRow SetASource::Unit(int i) const
{
    // distinct is kUnitsA's length. If kUnitsA had 124 rows, row 130 would take kUnitCopiesA[6].
    constexpr int distinct = static_cast<int>(std::size(kUnitsA));
    if (i < distinct)
        return kUnitsA[i];
    const UnitCopyRow& copy = kUnitCopiesA[i - distinct];
    UnitRow row = kUnitsA[copy.copiedRow];
    // The copy keeps its own index, takes the copy's AI strategy bits, and records the duplicated
    // row in otherStrategyForUnit.
    row.index = i;
    row.aiStrategyBits = copy.aiStrategyBits;
    row.otherStrategyForUnit = copy.copiedRow;
    return row;
}

} // namespace BuiltIn

#endif
