// The three built-in rules sets, checked as built: the row counts a save reader depends on, the
// rows other tables and other parts of the library refer to, the bits and values the summaries
// test, and set B as set A without the technology Radio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "civ/Game.h"
#include "rules/BuiltInRules.h"
#include "support/ReaderError.h"
#include "support/RulesRows.h"
#include "support/SaveBuilder.h"
#include "support/SaveSectionsBuilder.h"

namespace {

enum class Set { A, B, C };
// Every loop over sets runs in this order.
constexpr Set kSets[] = {Set::A, Set::B, Set::C};

// Set::C breaks out so the one return after the switch also serves any value the enum does not
// name.
const RulesSet& Rules(Set s)
{
    switch (s) {
    case Set::A: return *BuiltInRulesA();
    case Set::B: return *BuiltInRulesB();
    case Set::C: break;
    }
    return *BuiltInRulesC();
}

// Short name for SCOPED_TRACE output.
const char* Name(Set s) { return s == Set::A ? "A" : s == Set::B ? "B" : "C"; }

// Turns the rules' string into std::string so checks compare text with == and EXPECT_EQ prints it.
std::string Text(const QUIV::String& s) { return s.c_str(); }

// ---- Looking rows up by key ----

template <class Row>
int32_t IndexByKey(const Row* rows, int32_t count, QUIV::String Row::*key, const char* text)
{
    // Linear scan through the member pointer's field; the first matching row wins, so a duplicate
    // key reports the lower index, and no match gives −1.
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp((rows[i].*key).c_str(), text) == 0)
            return i;
    return -1;
}

enum class Kind { Tech, Building, Unit, Resource, Government, WorkerJob, Race, Citizen, Terrain, Difficulty };

// Buildings are keyed by civEntry, citizens and difficulty levels by name, every other table by
// civilopediaEntry; the −1 after the switch is reached only for a value outside Kind.
int32_t IndexOf(const RulesSet& r, Kind kind, const char* key)
{
    switch (kind) {
    case Kind::Tech: return IndexByKey(r.techs, r.techCount, &CIV::Tech::civilopediaEntry, key);
    case Kind::Building:
        return IndexByKey(r.buildingTypes, r.buildingTypeCount, &CIV::BuildingType::civEntry, key);
    case Kind::Unit:
        return IndexByKey(r.unitTypes, r.unitTypeCount, &CIV::UnitType::civilopediaEntry, key);
    case Kind::Resource:
        return IndexByKey(r.naturalResources, r.naturalResourceCount,
                          &CIV::NaturalResource::civilopediaEntry, key);
    case Kind::Government:
        return IndexByKey(r.governmentTypes, r.governmentTypeCount,
                          &CIV::GovernmentType::civilopediaEntry, key);
    case Kind::WorkerJob:
        return IndexByKey(r.workerJobs, r.workerJobCount, &CIV::WorkerJob::civilopediaEntry, key);
    case Kind::Race: return IndexByKey(r.races, r.raceCount, &CIV::Race::civilopediaEntry, key);
    case Kind::Citizen:
        return IndexByKey(r.citizenTypes, r.citizenTypeCount, &CIV::CitizenType::name, key);
    case Kind::Terrain:
        return IndexByKey(r.terrainTypes, r.terrainTypeCount, &CIV::TerrainType::civilopediaEntry, key);
    case Kind::Difficulty:
        return IndexByKey(r.difficultyLevels, r.difficultyLevelCount, &CIV::DifficultyLevel::name, key);
    }
    return -1;
}

// The key of row i of a table, "-1" for none and "?i" for an index outside the table.
std::string KeyAt(const RulesSet& r, Kind kind, int32_t i)
{
    // −1 is tested before the range so "none" reads "-1"; any other index outside the table gets a
    // leading '?', which EveryReferenceNamesARowOfItsTable counts as a bad reference, e.g. −2
    // gives "?-2".
    if (i == -1)
        return "-1";
    // A generic lambda, so one body serves every row type and key member.
    auto pick = [&](auto* rows, int32_t count, auto key) -> std::string {
        if (i < 0 || i >= count)
            return "?" + std::to_string(i);
        return (rows[i].*key).c_str();
    };
    switch (kind) {
    case Kind::Tech: return pick(r.techs, r.techCount, &CIV::Tech::civilopediaEntry);
    case Kind::Building: return pick(r.buildingTypes, r.buildingTypeCount, &CIV::BuildingType::civEntry);
    case Kind::Unit: return pick(r.unitTypes, r.unitTypeCount, &CIV::UnitType::civilopediaEntry);
    case Kind::Resource:
        return pick(r.naturalResources, r.naturalResourceCount, &CIV::NaturalResource::civilopediaEntry);
    case Kind::Government:
        return pick(r.governmentTypes, r.governmentTypeCount, &CIV::GovernmentType::civilopediaEntry);
    case Kind::WorkerJob: return pick(r.workerJobs, r.workerJobCount, &CIV::WorkerJob::civilopediaEntry);
    case Kind::Race: return pick(r.races, r.raceCount, &CIV::Race::civilopediaEntry);
    case Kind::Citizen: return pick(r.citizenTypes, r.citizenTypeCount, &CIV::CitizenType::name);
    case Kind::Terrain: return pick(r.terrainTypes, r.terrainTypeCount, &CIV::TerrainType::civilopediaEntry);
    case Kind::Difficulty: return pick(r.difficultyLevels, r.difficultyLevelCount, &CIV::DifficultyLevel::name);
    }
    return "?";
}

// ---- Every reference a set holds, with the kind of row it names ----

struct Reference {
    // Matched as text by ReferencesNameTheSameRowsInEverySet: buildings, citizens and units are
    // labelled by index ("building 0."), other rows by their key, the general rule row by
    // "rules.".
    std::string where; // "BLDG_Palace.requiredAdvance"
    Kind kind;
    // The index as stored in the row, −1 for none.
    int32_t index;
};

// Collects every field of every row that indexes another table, paired with the table it must
// point into; two general rule rows would give repeated "rules." labels.
std::vector<Reference> References(const RulesSet& r)
{
    std::vector<Reference> out;
    auto add = [&](std::string where, Kind kind, int32_t index) { out.push_back({std::move(where), kind, index}); };
    for (int32_t i = 0; i < r.buildingTypeCount; ++i) {
        const CIV::BuildingType& b = r.buildingTypes[i];
        // Buildings are labelled by index, so "building 75" names the same row in each set only
        // while the building order agrees.
        const std::string at = "building " + std::to_string(i) + ".";
        add(at + "doubleHappinessOf", Kind::Building, b.doubleHappinessOf);
        add(at + "gainInEveryCity", Kind::Building, b.gainInEveryCity);
        add(at + "gainInEveryCityOnContinent", Kind::Building, b.gainInEveryCityOnContinent);
        add(at + "requiredImprovementOrWonder", Kind::Building, b.requiredImprovementOrWonder);
        add(at + "requiredGovernment", Kind::Government, b.requiredGovernment);
        add(at + "requiredAdvance", Kind::Tech, b.requiredAdvance);
        add(at + "renderedObsoleteBy", Kind::Tech, b.renderedObsoleteBy);
        add(at + "requiredResource1", Kind::Resource, b.requiredResource1);
        add(at + "requiredResource2", Kind::Resource, b.requiredResource2);
    }
    for (int32_t i = 0; i < r.citizenTypeCount; ++i)
        add("citizen " + std::to_string(i) + ".prerequisite", Kind::Tech, r.citizenTypes[i].prerequisite);
    for (int32_t i = 0; i < r.naturalResourceCount; ++i)
        add(Text(r.naturalResources[i].civilopediaEntry) + ".prerequisite", Kind::Tech,
            r.naturalResources[i].prerequisite);
    for (int32_t i = 0; i < r.governmentTypeCount; ++i)
        add(Text(r.governmentTypes[i].civilopediaEntry) + ".prerequisiteTechnologyIndex", Kind::Tech,
            r.governmentTypes[i].prerequisiteTechnologyIndex);
    for (int32_t i = 0; i < r.unitTypeCount; ++i) {
        const CIV::UnitType& u = r.unitTypes[i];
        const std::string at = "unit " + std::to_string(i) + ".";
        add(at + "required", Kind::Tech, u.required);
        add(at + "upgradeTo", Kind::Unit, u.upgradeTo);
        add(at + "requiredResource1", Kind::Resource, u.requiredResource1);
        add(at + "requiredResource2", Kind::Resource, u.requiredResource2);
        add(at + "requiredResource3", Kind::Resource, u.requiredResource3);
        add(at + "otherStrategyForUnit", Kind::Unit, u.otherStrategyForUnit);
    }
    for (int32_t i = 0; i < r.raceCount; ++i) {
        const CIV::Race& c = r.races[i];
        const std::string at = Text(c.civilopediaEntry) + ".";
        add(at + "shunnedGovernment", Kind::Government, c.shunnedGovernment);
        add(at + "favoriteGovernment", Kind::Government, c.favoriteGovernment);
        add(at + "freeTech1Index", Kind::Tech, c.freeTech1Index);
        add(at + "freeTech2Index", Kind::Tech, c.freeTech2Index);
        add(at + "freeTech3Index", Kind::Tech, c.freeTech3Index);
        add(at + "freeTech4Index", Kind::Tech, c.freeTech4Index);
    }
    for (int32_t i = 0; i < r.techCount; ++i) {
        const CIV::Tech& t = r.techs[i];
        const std::string at = Text(t.civilopediaEntry) + ".";
        add(at + "prerequisite1", Kind::Tech, t.prerequisite1);
        add(at + "prerequisite2", Kind::Tech, t.prerequisite2);
        add(at + "prerequisite3", Kind::Tech, t.prerequisite3);
        add(at + "prerequisite4", Kind::Tech, t.prerequisite4);
    }
    // A terrain's workerJob indexes the worker-job table, not the tech table.
    for (int32_t i = 0; i < r.terrainTypeCount; ++i)
        add(Text(r.terrainTypes[i].civilopediaEntry) + ".workerJob", Kind::WorkerJob,
            r.terrainTypes[i].workerJob);
    for (int32_t i = 0; i < r.workerJobCount; ++i) {
        const CIV::WorkerJob& w = r.workerJobs[i];
        const std::string at = Text(w.civilopediaEntry) + ".";
        add(at + "required", Kind::Tech, w.required);
        add(at + "requiredResource1", Kind::Resource, w.requiredResource1);
        add(at + "requiredResource2", Kind::Resource, w.requiredResource2);
    }
    for (int32_t i = 0; i < r.generalRuleCount; ++i) {
        const CIV::GeneralRule& g = r.generalRules[i];
        for (auto [field, unit] : std::initializer_list<std::pair<const char*, int32_t>>{
                 {"advancedBarbarian", g.advancedBarbarian},
                                   {"basicBarbarian", g.basicBarbarian},
                                   {"barbarianSeaUnit", g.barbarianSeaUnit},
                                   {"battleCreatedUnit", g.battleCreatedUnit},
                                   {"buildArmyUnit", g.buildArmyUnit},
                                   {"scout", g.scout},
                                   {"slave", g.slave},
                                   {"startUnit1", g.startUnit1},
                                   {"startUnit2", g.startUnit2}})
            add(std::string("rules.") + field, Kind::Unit, unit);
        add("rules.defaultDifficultyLevel", Kind::Difficulty, g.defaultDifficultyLevel);
        // The default money resource indexes the resource table like any other resource reference.
        add("rules.defaultMoneyResource", Kind::Resource, g.defaultMoneyResource);
    }
    return out;
}

// ---- Every value of a set as text, one line per field ----
//
// Rows are named by table and index, except technologies, which are named by key so that two
// sets whose technologies are numbered differently can be compared; references to technologies
// are written as the key they name.

class Dump {
public:
    // All lines are produced here; rules is a reference, so the record must outlive any later use
    // of it, though lines are owned.
    explicit Dump(const RulesSet& r) : rules(r) { Build(); }
    // A set: lines come out sorted and exact duplicates collapse, so two dumps compare whatever
    // order the tables were walked in.
    std::set<std::string> lines;

private:
    const RulesSet& rules;
    // Prefix of every line until the next Row call or tech key.
    std::string row;

    void Put(const char* field, const std::string& value) { lines.insert(row + "." + field + "=" + value); }
    // Every integer and bool field goes through this overload as a decimal number.
    void Put(const char* field, int64_t value) { Put(field, std::to_string(value)); }
    // Strings are quoted, so an empty string shows as "" and cannot read as a number.
    void Put(const char* field, const QUIV::String& value) { Put(field, '"' + Text(value) + '"'); }
    // Tech references are written as the key they name, "-1" for none or "?i" past the table, so
    // renumbered techs still compare equal.
    void PutTech(const char* field, int32_t index) { Put(field, KeyAt(rules, Kind::Tech, index)); }
    // Count first, then each element quoted, e.g. 2:"a""b", so lists differing only in length
    // differ in text.
    void PutList(const char* field, const QUIV::ArrayByVal<QUIV::String>& list)
    {
        std::string all = std::to_string(list.Count()) + ":";
        for (int32_t j = 0; j < list.Count(); ++j)
            all += '"' + Text(*list.At(j)) + '"';
        Put(field, all);
    }
    void Row(const char* table, int32_t i) { row = std::string(table) + "[" + std::to_string(i) + "]"; }

// F and T read a local named x; every loop below names its row x.
#define F(field) Put(#field, x.field)
#define T(field) PutTech(#field, x.field)

    void Build()
    {
        const RulesSet& r = rules;
        for (int32_t i = 0; i < r.buildingTypeCount; ++i) {
            const CIV::BuildingType& x = r.buildingTypes[i];
            Row("building", i);
            F(name); F(civEntry); F(doubleHappinessOf); F(gainInEveryCity); F(gainInEveryCityOnContinent);
            F(requiredImprovementOrWonder); F(cost); F(culture); F(bombardmentDefense);
            F(navalBombardmentDefense); F(defenseBonus); F(navalDefenseBonus); F(maintenanceCost);
            F(happyFacesForAllCities); F(happyFaces); F(unhappyFacesForAllCities); F(unhappyFaces);
            F(numberOfRequiredBuildings); F(airPower); F(navalPower); F(pollution); F(production);
            F(requiredGovernment); F(spaceshipPart); T(requiredAdvance); T(renderedObsoleteBy);
            F(requiredResource1); F(requiredResource2); F(improvementsBits); F(otherCharacteristicsBits);
            F(smallWondersBits); F(greatWondersBits); F(armiesCountRequired);
        }
        for (int32_t i = 0; i < r.citizenTypeCount; ++i) {
            const CIV::CitizenType& x = r.citizenTypes[i];
            Row("citizen", i);
            F(defaultCitizen); F(name); F(civilopediaEntry); F(pluralName); T(prerequisite);
            F(luxuries); F(research); F(taxes);
        }
        for (int32_t i = 0; i < r.cultureOpinionCount; ++i) {
            const CIV::CultureOpinion& x = r.cultureOpinions[i];
            Row("culture", i);
            F(name); F(chanceOfSuccessfulPropaganda); F(cultureRatioPercentage); F(cultureRatioDenominator);
            F(cultureRatioNumerator); F(initialResistanceChance); F(continuedResistanceChance);
        }
        for (int32_t i = 0; i < r.difficultyLevelCount; ++i) {
            const CIV::DifficultyLevel& x = r.difficultyLevels[i];
            Row("difficulty", i);
            F(name); F(numberOfCitizensBornContent); F(maxGovernmentTransitionTime);
            F(numberOfDefensiveLandUnitsAIStartsWith); F(numberOfOffensiveLandUnitsAIStartsWith);
            F(extraStartUnit1); F(extraStartUnit2); F(additionalFreeSupport); F(bonusForEachCity);
            F(attackBonusAgainstBarbarians); F(costFactor); F(percentageOfOptimalCities);
            F(aiToAItradeRate); F(corruptionPercentage);
        }
        for (int32_t i = 0; i < r.eraCount; ++i) {
            const CIV::Era& x = r.eras[i];
            Row("era", i);
            F(name); F(civilopediaEntry); F(researcher1); F(researcher2); F(researcher3);
            F(researcher4); F(researcher5); F(numberOfUsedResearcherNames);
        }
        for (int32_t i = 0; i < r.espionageCount; ++i) {
            const CIV::Espionage& x = r.espionages[i];
            Row("espionage", i);
            F(description); F(name); F(civilopediaEntry); F(missionPerformedByBits); F(baseCost);
        }
        for (int32_t i = 0; i < r.combatExperienceCount; ++i) {
            const CIV::CombatExperience& x = r.combatExperiences[i];
            Row("experience", i);
            F(name); F(baseHitPoints); F(retreatBonus);
        }
        {
            // The single scenario object is dumped as row 0; the dereference needs it non-null.
            const CIV::ScenarioProperty& x = *r.scenario;
            Row("scenario", 0);
            F(DefaultGameRules); F(DefaultVictoryConditions); F(VictoryConditionAndRuleSetBits);
            F(TimePlayed);
            // Playable civ ids as count then comma list, e.g. "2:1,2,".
            std::string civs = std::to_string(x.PlayableCivID.Count()) + ":";
            for (int32_t j = 0; j < x.PlayableCivID.Count(); ++j)
                civs += std::to_string(*x.PlayableCivID.At(j)) + ",";
            Put("PlayableCivID", civs);
        }
        for (int32_t i = 0; i < r.naturalResourceCount; ++i) {
            const CIV::NaturalResource& x = r.naturalResources[i];
            Row("resource", i);
            F(name); F(civilopediaEntry); F(type); F(appearanceRatio); F(disappearanceProbability);
            F(icon); T(prerequisite); F(foodBonus); F(shieldsBonus); F(commerceBonus);
        }
        for (int32_t i = 0; i < r.governmentTypeCount; ++i) {
            const CIV::GovernmentType& x = r.governmentTypes[i];
            Row("government", i);
            F(defaultType); F(transitionType); F(requiresMaintenance); F(standardTilePenalty);
            F(standardTradeBonus); F(name); F(civilopediaEntry); F(maleRulertitle1); F(femaleRulerTitle1);
            F(maleRulerTitle2); F(femaleRulerTitle2); F(maleRulerTitle3); F(femaleRulerTitle3);
            F(maleRulerTitle4); F(femaleRulerTitle4); F(corruptionAndWaste); F(immuneTo);
            F(diplomatsAre); F(spiesAre); F(numberOfGovernments); F(relationCount); F(hurrying);
            F(assimilationChance); F(draftLimit); F(militaryPoliceLimit); F(rulerTitlePairsUsed);
            T(prerequisiteTechnologyIndex); F(scienceRateCap); F(workerRate); F(freeUnits);
            F(freeUnitsPerTown); F(freeUnitsPerCity); F(freeUnitsPerMetropolis); F(costPerUnit);
            F(warWeariness);
            // Relation triples joined by "/" and ","; a null pointer gives an empty value.
            std::string relations;
            for (int32_t j = 0; x.relations && j < x.relationCount; ++j)
                relations += std::to_string(x.relations[j].canBribeThisGovernmentType) + "/" +
                             std::to_string(x.relations[j].briberyModifier) + "/" +
                             std::to_string(x.relations[j].resistanceModifier) + ",";
            Put("relations", relations);
        }
        for (int32_t i = 0; i < r.unitTypeCount; ++i) {
            const CIV::UnitType& x = r.unitTypes[i];
            Row("unit", i);
            F(zoneOfControl); F(name); F(civilopediaEntry); F(bombardStrength); F(bombardRange);
            F(capacity); F(shieldCost); F(defense); F(iconIndex); F(attack); F(operationalRange);
            F(populationCost); F(rateOfFire); F(movement); T(required); F(upgradeTo);
            F(requiredResource1); F(requiredResource2); F(requiredResource3); F(unitAbilitiesBits);
            F(aiStrategyBits); F(availableToBits); F(standardOrdersAndSpecialActionsBits);
            F(airMissionsBits); F(type); F(otherStrategyForUnit); F(hitPointBonus); F(useExactCost);
        }
        for (int32_t i = 0; i < r.raceCount; ++i) {
            const CIV::Race& x = r.races[i];
            Row("race", i);
            PutList("cityName", x.cityName); PutList("greatLeaderName", x.greatLeaderName);
            F(leaderName); F(leaderTitle); F(civilopediaEntry); F(adjective); F(civilizationName);
            F(noun); PutList("eraForwardFilename", x.eraForwardFilename);
            PutList("eraReverseFilename", x.eraReverseFilename);
            F(cultureGroup); F(leaderGender); F(civilizationGender); F(aggressionLevel);
            F(uniqueCivilizationCounter); F(shunnedGovernment); F(favoriteGovernment); F(defaultColor);
            F(uniqueColor); T(freeTech1Index); T(freeTech2Index); T(freeTech3Index); T(freeTech4Index);
            F(bonusesBits); F(governorSettingsBits); F(buildNeverBits); F(buildOftenBits); F(plurality);
        }
        for (int32_t i = 0; i < r.generalRuleCount; ++i) {
            const CIV::GeneralRule& x = r.generalRules[i];
            Row("rules", i);
            F(citySizeLevel1name); F(citySizeLevel2name); F(citySizeLevel3name); F(numberOfSpaceshipParts);
            std::string parts;
            // A null parts list gives an empty value.
            for (int32_t j = 0; x.requiredInstancesOfSpaceshipParts && j < x.numberOfSpaceshipParts; ++j)
                parts += std::to_string(x.requiredInstancesOfSpaceshipParts[j]) + ",";
            Put("requiredInstancesOfSpaceshipParts", parts);
            F(advancedBarbarian); F(basicBarbarian); F(barbarianSeaUnit); F(citiesNeededToAupportAnArmy);
            F(chanceOfRioting); F(turnPenaltyForEachDraftedCitizen); F(shieldCostPerGold);
            F(fortressDefensiveBonus); F(citizensAffectedByEachHappyFace); F(forestValueInShields);
            F(shieldValueInGold); F(citizenValueInShields); F(defaultDifficultyLevel); F(battleCreatedUnit);
            F(buildArmyUnit); F(buildingDefensiveBonus); F(citizenDefensiveBonus); F(defaultMoneyResource);
            F(chanceToInterceptEnemyAirMissions); F(chanceToInterceptEnemyStealthMissions);
            F(startingTreasury); F(foodConsumptionPerCitizen); F(riverDefensiveBonus);
            F(turnPenaltyForEachHurrySacrifice); F(scout); F(slave); F(movementRateAlongRoads);
            F(startUnit1); F(startUnit2); F(minimumPopulationForWeLoveTheKing); F(townDefenseBonus);
            F(cityDefenseBonus); F(metropolisDefenseBonus); F(maximumLevel1CitySize);
            F(maximumLevel2CitySize); F(fortificationsDefensiveBonus);
            PutList("cultureLevelNames", x.cultureLevelNames);
            F(borderExpansionMultiplier); F(borderFactor); F(futureTechCost); F(goldenAgeDuration);
            F(maximumResearchTime); F(minimumResearchTime);
        }
        for (int32_t i = 0; i < r.techCount; ++i) {
            const CIV::Tech& x = r.techs[i];
            // Tech rows are keyed by civilopediaEntry rather than index, so after Radio set B's
            // rows still line up with set A's.
            row = Text(x.civilopediaEntry);
            // F(x) and F(y) expand to x.x and x.y, the tech's own fields x and y.
            F(name); F(civilopediaEntry); F(cost); F(era); F(advanceIcon); F(x); F(y);
            T(prerequisite1); T(prerequisite2); T(prerequisite3); T(prerequisite4); F(flagBits);
        }
        for (int32_t i = 0; i < r.terrainTypeCount; ++i) {
            const CIV::TerrainType& x = r.terrainTypes[i];
            Row("terrain", i);
            F(numberOfPossibleResources); F(possibleResourcesBits); F(name); F(civilopediaEntry);
            F(foodBonus); F(shieldsBonus); F(commerceBonus); F(defenseBonus); F(movementCost); F(food);
            F(shields); F(commerce); F(workerJob); F(pollutionEffect); F(allowCities); F(allowColonies);
        }
        for (int32_t i = 0; i < r.workerJobCount; ++i) {
            const CIV::WorkerJob& x = r.workerJobs[i];
            Row("job", i);
            F(name); F(civilopediaEntry); F(turnsToComplete); T(required); F(requiredResource1);
            F(requiredResource2); F(order);
        }
        for (int32_t i = 0; i < r.worldSizeInfoCount; ++i) {
            const CIV::WorldSizeInfo& x = r.worldSizeInfos[i];
            Row("worldsize", i);
            F(optimalNumberOfCities); F(techRate); F(name); F(height); F(distanceBetweenCivs);
            F(numberOfCivs); F(width);
        }
    }
#undef F
#undef T
};

// Walks a in sorted order, so the result is sorted; vectors compared to it must be sorted too.
std::vector<std::string> Minus(const std::set<std::string>& a, const std::set<std::string>& b)
{
    std::vector<std::string> out;
    for (const std::string& line : a)
        if (!b.count(line))
            out.push_back(line);
    return out;
}

// ---- Row counts ----

struct Counts {
    // Read as sixteen consecutive int32_t starting at building, so this order, CountsOf's and each
    // expected row must agree.
    int32_t building, citizen, culture, difficulty, era, espionage, experience, resource, government,
        unit, race, rule, tech, terrain, job, worldSize;
};

Counts CountsOf(const RulesSet& r)
{
    return {r.buildingTypeCount,   r.citizenTypeCount,    r.cultureOpinionCount,   r.difficultyLevelCount,
            r.eraCount,            r.espionageCount,      r.combatExperienceCount, r.naturalResourceCount,
            r.governmentTypeCount, r.unitTypeCount,       r.raceCount,             r.generalRuleCount,
            r.techCount,           r.terrainTypeCount,    r.workerJobCount,        r.worldSizeInfoCount};
}

TEST(BuiltInRules, EachSetHasTheRowCountsSavesAreReadWith)
{
    // Totals add the sixteen counts and 1 for the scenario: set A 444 + 1 = 445, set B one tech
    // fewer at 444, set C 327 + 1 = 328.
    const struct {
        Set set;
        Counts counts;
        int32_t total;
    } cases[] = {
        {Set::A, {83, 6, 6, 8, 4, 9, 4, 26, 8, 141, 32, 1, 84, 14, 13, 5}, 445},
        {Set::B, {83, 6, 6, 8, 4, 9, 4, 26, 8, 141, 32, 1, 83, 14, 13, 5}, 444},
        {Set::C, {74, 4, 6, 6, 4, 9, 4, 22, 6, 66, 17, 1, 82, 12, 9, 5}, 328},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Name(c.set));
        const RulesSet& r = Rules(c.set);
        const Counts got = CountsOf(r);
        // Walks got and the expected counts field by field as arrays.
        const int32_t* g = &got.building;
        const int32_t* want = &c.counts.building;
        int32_t total = 1; // the scenario object
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(g[k], want[k]) << "table " << k;
            total += g[k];
        }
        EXPECT_EQ(total, c.total);
        // Every table is there, and the scenario object too.
        EXPECT_NE(r.buildingTypes, nullptr);
        EXPECT_NE(r.worldSizeInfos, nullptr);
        EXPECT_NE(r.scenario, nullptr);
    }
}

TEST(BuiltInRules, RecordIsTheSameEachTimeAndRewrittenOnEveryCall)
{
    RulesSet* a = BuiltInRulesA();
    // Copy of the record's fields, taken before they are overwritten.
    const RulesSet before = *a;
    // The next BuiltInRulesA call must return the same pointer with these fields restored.
    a->techCount = 0;
    a->techs = nullptr;
    EXPECT_EQ(BuiltInRulesA(), a);
    EXPECT_EQ(a->techCount, before.techCount);
    EXPECT_EQ(a->techs, before.techs);
    // The three sets share nothing.
    EXPECT_NE(BuiltInRulesA()->techs, BuiltInRulesB()->techs);
    EXPECT_NE(BuiltInRulesA()->terrainTypes, BuiltInRulesB()->terrainTypes);
    EXPECT_NE(BuiltInRulesA()->scenario, BuiltInRulesC()->scenario);
}

// ---- Rows referred to by index ----

TEST(BuiltInRules, NamedRowsSitAtTheirIndexInEachSet)
{
    const struct {
        Kind kind;
        const char* key;
        int32_t a, b, c; // -1: absent
    } cases[] = {
        {Kind::Tech, "TECH_Bronze_Working", 0, 0, 0},
        {Kind::Tech, "TECH_Masonry", 1, 1, 1},
        {Kind::Tech, "TECH_The_Wheel", 4, 4, 4},
        {Kind::Tech, "TECH_Iron_Working", 7, 7, 7},
        {Kind::Tech, "TECH_Gunpowder", 30, 30, 30},
        {Kind::Tech, "TECH_Astronomy", 32, 32, 32},
        {Kind::Tech, "TECH_Navigation", 36, 36, 36},
        {Kind::Tech, "TECH_Magnetism", 41, 41, 41},
        {Kind::Tech, "TECH_Steam_Power", 44, 44, 44},
        {Kind::Tech, "TECH_Electronics", 61, 61, 61},
        {Kind::Tech, "TECH_Advanced_Flight", 63, 63, 63},
        {Kind::Tech, "TECH_Radio", 64, -1, 64},
        {Kind::Tech, "TECH_Rocketry", 65, 64, 65},
        {Kind::Tech, "TECH_Fission", 66, 65, 66},
        {Kind::Tech, "TECH_Integrated_Defense", 81, 80, 81},
        {Kind::Tech, "TECH_Ironclads", 82, 81, -1},
        {Kind::Tech, "TECH_Fascism", 83, 82, -1},
        {Kind::Building, "BLDG_Palace", 0, 0, 0},
        {Kind::Building, "BLDG_Courthouse", 6, 6, 6},
        {Kind::Building, "BLDG_Harbor", 25, 25, 25},
        {Kind::Building, "BLDG_Airport", 27, 27, 27},
        {Kind::Building, "BLDG_Police_Station", 28, 28, 28},
        {Kind::Building, "BLDG_Lighthouse", 33, 33, 33},
        {Kind::Building, "BLDG_Forbidden_Palace", 56, 56, 56},
        {Kind::Building, "BLDG_SS_Thrusters", 64, 64, 64},
        {Kind::Building, "SS_Exterior_Casing", -1, -1, 73},
        {Kind::Building, "BLDG_SS_Exterior_Casing", 73, 73, -1},
        {Kind::Building, "BLDG_Civil_Defense", 75, 75, -1},
        {Kind::Building, "BLDG_Secret_Police_HQ", 82, 82, -1},
        {Kind::Unit, "PRTO_Settler", 0, 0, 0},
        {Kind::Unit, "PRTO_Worker", 1, 1, 1},
        {Kind::Unit, "PRTO_Scout", 2, 2, 2},
        {Kind::Unit, "PRTO_Warrior", 6, 6, 6},
        {Kind::Unit, "PRTO_Horseman", 11, 11, 11},
        {Kind::Unit, "PRTO_Galley", 29, 29, 29},
        {Kind::Unit, "PRTO_Leader", 47, 47, 47},
        {Kind::Unit, "PRTO_Army", 48, 48, 48},
        {Kind::Unit, "PRTO_Privateer", 65, 65, 65},
        {Kind::Unit, "PRTO_Mobile_SAM", 123, 123, -1},
        {Kind::Resource, "GOOD_Horses", 0, 0, 0},
        {Kind::Resource, "GOOD_Iron", 1, 1, 1},
        {Kind::Resource, "GOOD_Coal", 3, 3, 3},
        {Kind::Resource, "GOOD_Gold", 21, 21, 21},
        {Kind::Resource, "GOOD_Sugar", 22, 22, -1},
        {Kind::Resource, "GOOD_Tobacco", 25, 25, -1},
        {Kind::Government, "GOVT_Anarchy", 0, 0, 0},
        {Kind::Government, "GOVT_Communism", 3, 3, 3},
        {Kind::Government, "GOVT_Democracy", 5, 5, 5},
        {Kind::Government, "GOVT_Fascism", 6, 6, -1},
        {Kind::Government, "GOVT_Feudalism", 7, 7, -1},
        {Kind::WorkerJob, "TFRM_Plant_Forest", 5, 5, 5},
        {Kind::WorkerJob, "TFRM_Clear_Forest", 6, 6, 6},
        {Kind::WorkerJob, "TFRM_Clear_Wetlands", 7, 7, -1},
        {Kind::WorkerJob, "TFRM_Clear_Jungle", -1, -1, 7},
        {Kind::WorkerJob, "TFRM_Radar_Tower", 10, 10, -1},
        {Kind::Terrain, "TERR_Marsh", 9, 9, -1},
        {Kind::Terrain, "TERR_Volcano", 10, 10, -1},
        {Kind::Terrain, "TERR_Coast", 11, 11, 9},
        {Kind::Terrain, "TERR_Sea", 12, 12, 10},
        {Kind::Terrain, "TERR_Ocean", 13, 13, 11},
        {Kind::Race, "RACE_BARBARIANS", 0, 0, 0},
        {Kind::Race, "RACE_ROMANS", 1, 1, 1},
        {Kind::Race, "RACE_ENGLISH", 16, 16, 16},
        {Kind::Race, "RACE_MAYANS", 31, 31, -1},
        {Kind::Citizen, "Laborer", 0, 0, 0},
        {Kind::Citizen, "Scientist", 3, 3, 3},
        {Kind::Citizen, "Policeman", 4, 4, -1},
        {Kind::Difficulty, "Chieftain", 0, 0, 0},
        {Kind::Difficulty, "Regent", 2, 2, 2},
        {Kind::Difficulty, "Demigod", 5, 5, -1},
        {Kind::Difficulty, "Deity", 6, 6, 5},
    };
    // Each key is looked up in all three sets; set B's techs from Rocketry on sit one lower
    // because Radio (64) is gone, and set C lacks the rows marked −1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(IndexOf(Rules(Set::A), c.kind, c.key), c.a);
        EXPECT_EQ(IndexOf(Rules(Set::B), c.kind, c.key), c.b);
        EXPECT_EQ(IndexOf(Rules(Set::C), c.kind, c.key), c.c);
    }
}

TEST(BuiltInRules, EveryReferenceNamesARowOfItsTable)
{
    for (Set s : kSets) {
        SCOPED_TRACE(Name(s));
        const RulesSet& r = Rules(s);
        // Only a leading '?' fails; −1 names no row and passes.
        for (const Reference& ref : References(r))
            EXPECT_NE(KeyAt(r, ref.kind, ref.index)[0], '?') << ref.where << " = " << ref.index;
        // Each tech's era must index the era table.
        for (int32_t i = 0; i < r.techCount; ++i)
            EXPECT_TRUE(r.techs[i].era >= 0 && r.techs[i].era < r.eraCount) << i;
    }
}

// What each reference names, by key, where other parts of the library or the tables rely on it.
TEST(BuiltInRules, ReferencesNameTheSameRowsInEverySet)
{
    struct Case {
        std::string where;
        Kind kind;
        const char* a;
        const char* b;
        const char* c; // nullptr: the referring row is not in set C
    };
    // Set B points building 75 at Electronics and the radar tower job at Advanced Flight, the rows
    // that name Radio in set A.
    const Case cases[] = {
        {"GOOD_Horses.prerequisite", Kind::Tech, "TECH_The_Wheel", "TECH_The_Wheel", "TECH_The_Wheel"},
        {"GOOD_Iron.prerequisite", Kind::Tech, "TECH_Iron_Working", "TECH_Iron_Working", "TECH_Iron_Working"},
        {"GOOD_Saltpeter.prerequisite", Kind::Tech, "TECH_Gunpowder", "TECH_Gunpowder", "TECH_Gunpowder"},
        {"GOOD_Coal.prerequisite", Kind::Tech, "TECH_Steam_Power", "TECH_Steam_Power", "TECH_Steam_Power"},
        {"GOOD_Oil.prerequisite", Kind::Tech, "TECH_Refining", "TECH_Refining", "TECH_Refining"},
        {"GOOD_Rubber.prerequisite", Kind::Tech, "TECH_Replaceable_Parts", "TECH_Replaceable_Parts",
         "TECH_Replaceable_Parts"},
        {"GOOD_Aluminum.prerequisite", Kind::Tech, "TECH_Rocketry", "TECH_Rocketry", "TECH_Rocketry"},
        {"GOOD_Uranium.prerequisite", Kind::Tech, "TECH_Fission", "TECH_Fission", "TECH_Fission"},
        {"GOOD_Wine.prerequisite", Kind::Tech, "-1", "-1", "-1"},
        {"GOOD_Tobacco.prerequisite", Kind::Tech, "-1", "-1", nullptr},
        {"building 0.requiredAdvance", Kind::Tech, "TECH_Masonry", "TECH_Masonry", "TECH_Masonry"},
        {"building 6.requiredAdvance", Kind::Tech, "TECH_Code_of_Laws", "TECH_Code_of_Laws",
         "TECH_Code_of_Laws"},
        {"building 25.requiredAdvance", Kind::Tech, "TECH_Map_Making", "TECH_Map_Making", "TECH_Map_Making"},
        {"building 27.requiredAdvance", Kind::Tech, "TECH_Flight", "TECH_Flight", "TECH_Flight"},
        {"building 28.requiredAdvance", Kind::Tech, "TECH_Communism", "TECH_Communism", "TECH_Communism"},
        {"building 33.renderedObsoleteBy", Kind::Tech, "TECH_Magnetism", "TECH_Magnetism", "TECH_Magnetism"},
        {"building 75.requiredAdvance", Kind::Tech, "TECH_Radio", "TECH_Electronics", nullptr},
        {"building 82.requiredAdvance", Kind::Tech, "TECH_Espionage", "TECH_Espionage", nullptr},
        {"building 82.requiredGovernment", Kind::Government, "GOVT_Communism", "GOVT_Communism", nullptr},
        {"TECH_Motorized_Transportation.prerequisite2", Kind::Tech, "TECH_Electronics", "-1",
         "TECH_Electronics"},
        {"TECH_Advanced_Flight.prerequisite2", Kind::Tech, "TECH_Radio", "TECH_Electronics", "TECH_Radio"},
        {"TECH_Advanced_Flight.prerequisite3", Kind::Tech, "TECH_Motorized_Transportation",
         "TECH_Motorized_Transportation", "TECH_Motorized_Transportation"},
        {"TECH_Integrated_Defense.prerequisite3", Kind::Tech, "TECH_Smart_Weapons", "TECH_Smart_Weapons",
         "TECH_Smart_Weapons"},
        {"TECH_Synthetic_Fibers.prerequisite1", Kind::Tech, "TECH_Ecology", "TECH_Ecology", "TECH_Recycling"},
        {"TFRM_Railroad.required", Kind::Tech, "TECH_Steam_Power", "TECH_Steam_Power", "TECH_Steam_Power"},
        {"TFRM_Railroad.requiredResource1", Kind::Resource, "GOOD_Iron", "GOOD_Iron", "GOOD_Iron"},
        {"TFRM_Railroad.requiredResource2", Kind::Resource, "GOOD_Coal", "GOOD_Coal", "GOOD_Coal"},
        {"TFRM_Radar_Tower.required", Kind::Tech, "TECH_Radio", "TECH_Advanced_Flight", nullptr},
        {"TFRM_Airfield.required", Kind::Tech, "TECH_Flight", "TECH_Flight", nullptr},
        {"GOVT_Monarchy.prerequisiteTechnologyIndex", Kind::Tech, "TECH_Monarchy", "TECH_Monarchy",
         "TECH_Monarchy"},
        {"GOVT_Fascism.prerequisiteTechnologyIndex", Kind::Tech, "TECH_Fascism", "TECH_Fascism", nullptr},
        {"GOVT_Feudalism.prerequisiteTechnologyIndex", Kind::Tech, "TECH_Feudalism", "TECH_Feudalism",
         nullptr},
        {"citizen 4.prerequisite", Kind::Tech, "TECH_Nationalism", "TECH_Nationalism", nullptr},
        {"citizen 5.prerequisite", Kind::Tech, "TECH_Replaceable_Parts", "TECH_Replaceable_Parts", nullptr},
        {"TERR_Plains.workerJob", Kind::WorkerJob, "TFRM_Plant_Forest", "TFRM_Plant_Forest", "TFRM_Plant_Forest"},
        {"TERR_Forest.workerJob", Kind::WorkerJob, "TFRM_Clear_Forest", "TFRM_Clear_Forest", "TFRM_Clear_Forest"},
        {"TERR_Jungle.workerJob", Kind::WorkerJob, "TFRM_Clear_Wetlands", "TFRM_Clear_Wetlands",
         "TFRM_Clear_Jungle"},
        {"rules.startUnit1", Kind::Unit, "PRTO_Settler", "PRTO_Settler", "PRTO_Settler"},
        {"rules.startUnit2", Kind::Unit, "PRTO_Worker", "PRTO_Worker", "PRTO_Worker"},
        {"rules.advancedBarbarian", Kind::Unit, "PRTO_Horseman", "PRTO_Horseman", "PRTO_Horseman"},
        {"rules.basicBarbarian", Kind::Unit, "PRTO_Warrior", "PRTO_Warrior", "PRTO_Warrior"},
        {"rules.barbarianSeaUnit", Kind::Unit, "PRTO_Galley", "PRTO_Galley", "PRTO_Galley"},
        {"rules.battleCreatedUnit", Kind::Unit, "PRTO_Leader", "PRTO_Leader", "PRTO_Leader"},
        {"rules.buildArmyUnit", Kind::Unit, "PRTO_Army", "PRTO_Army", "PRTO_Army"},
        {"rules.defaultDifficultyLevel", Kind::Difficulty, "Regent", "Regent", "Regent"},
        {"unit 124.otherStrategyForUnit", Kind::Unit, "PRTO_Rifleman", "PRTO_Rifleman", nullptr},
        {"unit 140.otherStrategyForUnit", Kind::Unit, "PRTO_TOW_Infantry", "PRTO_TOW_Infantry", nullptr},
    };
    for (Set s : kSets) {
        SCOPED_TRACE(Name(s));
        const RulesSet& r = Rules(s);
        const std::vector<Reference> refs = References(r);
        for (const Case& c : cases) {
            // The key this set must name, or nullptr when the label must be absent.
            const char* want = s == Set::A ? c.a : s == Set::B ? c.b : c.c;
            const Reference* found = nullptr;
            // Labels are compared as text; with two rule rows a later match would replace an
            // earlier one.
            for (const Reference& ref : refs)
                if (ref.where == c.where)
                    found = &ref;
            // Absent in set C because the referring row lies past that set's table.
            if (!want) {
                EXPECT_EQ(found, nullptr) << c.where;
                continue;
            }
            ASSERT_NE(found, nullptr) << c.where;
            // The index is turned back into a key of the named table, so sets with different
            // numbering compare.
            EXPECT_EQ(KeyAt(r, c.kind, found->index), want) << c.where;
        }
    }
}

// ---- Set B is set A without Radio ----

TEST(BuiltInRules, SetBIsSetAWithoutRadioAndNothingElseDiffers)
{
    const Dump a(Rules(Set::A));
    const Dump b(Rules(Set::B));
    // Lines set A has that set B lacks, sorted.
    std::vector<std::string> onlyA = Minus(a.lines, b.lines);
    // Radio's own row goes; every reference elsewhere names the same technology as before.
    std::erase_if(onlyA, [](const std::string& line) { return line.rfind("TECH_Radio.", 0) == 0; });
    // Sorted as Minus returns them; besides four references, the scenario bits value differs
    // between the sets.
    const std::vector<std::string> expectOnlyA = {
        "TECH_Advanced_Flight.prerequisite2=TECH_Radio",
        "TECH_Motorized_Transportation.prerequisite2=TECH_Electronics",
        "building[75].requiredAdvance=TECH_Radio",
        "job[10].required=TECH_Radio",
        "scenario[0].VictoryConditionAndRuleSetBits=0",
    };
    const std::vector<std::string> expectOnlyB = {
        "TECH_Advanced_Flight.prerequisite2=TECH_Electronics",
        "TECH_Motorized_Transportation.prerequisite2=-1",
        "building[75].requiredAdvance=TECH_Electronics",
        "job[10].required=TECH_Advanced_Flight",
        "scenario[0].VictoryConditionAndRuleSetBits=262144",
    };
    EXPECT_EQ(onlyA, expectOnlyA);
    // The reverse difference, set B's lines that set A lacks.
    EXPECT_EQ(Minus(b.lines, a.lines), expectOnlyB);

    // The technologies keep their order, one index lower from Radio on.
    const RulesSet& ra = Rules(Set::A);
    const RulesSet& rb = Rules(Set::B);
    // Set B's tech i is set A's i below 64 and set A's i + 1 from 64 on, e.g. B's 64 is A's 65,
    // Rocketry.
    for (int32_t i = 0; i < rb.techCount; ++i)
        EXPECT_EQ(Text(rb.techs[i].civilopediaEntry), Text(ra.techs[i < 64 ? i : i + 1].civilopediaEntry));
    // "TECH_Integrated_Defense" (80): set A's 71, 75 and 79 renumbered.
    EXPECT_EQ(rb.techs[80].prerequisite1, 70);
    EXPECT_EQ(rb.techs[80].prerequisite2, 74);
    EXPECT_EQ(rb.techs[80].prerequisite3, 78);
}

// ---- Set C against set A ----

TEST(BuiltInRules, SetCKeepsTheKeysAndOrderOfSetAsFirstRows)
{
    const RulesSet& a = Rules(Set::A);
    const RulesSet& c = Rules(Set::C);
    // Set C's 82 techs are set A's first 82 with the same keys and eras; set A's 82 and 83,
    // Ironclads and Fascism, are not in C.
    for (int32_t i = 0; i < c.techCount; ++i) {
        EXPECT_EQ(Text(c.techs[i].civilopediaEntry), Text(a.techs[i].civilopediaEntry)) << i;
        EXPECT_EQ(c.techs[i].era, a.techs[i].era) << i;
    }
    for (int32_t i = 0; i < c.unitTypeCount; ++i) {
        EXPECT_EQ(Text(c.unitTypes[i].civilopediaEntry), Text(a.unitTypes[i].civilopediaEntry)) << i;
        // Unit 5 alone is named differently in set C.
        EXPECT_EQ(Text(c.unitTypes[i].name), i == 5 ? "Paratrooper" : Text(a.unitTypes[i].name)) << i;
        // Set C holds 0 in these two fields for every unit, where sets A and B hold −1 or a source
        // index, and 7.
        EXPECT_EQ(c.unitTypes[i].otherStrategyForUnit, 0) << i;
        EXPECT_EQ(c.unitTypes[i].useExactCost, 0) << i;
    }
    for (int32_t i = 0; i < c.buildingTypeCount; ++i) {
        const std::string key = Text(a.buildingTypes[i].civEntry);
        // From building 72 on, set C's key is set A's without its first five characters, e.g.
        // "BLDG_SS_Exterior_Casing" becomes "SS_Exterior_Casing" at 73.
        EXPECT_EQ(Text(c.buildingTypes[i].civEntry), i >= 72 ? key.substr(5) : key) << i;
    }
    for (int32_t i = 0; i < c.raceCount; ++i)
        EXPECT_EQ(Text(c.races[i].civilopediaEntry), Text(a.races[i].civilopediaEntry)) << i;
    // Set C's difficulty levels: Chieftain to Emperor, then Deity, with nothing but the name and
    // the contented citizens.
    const char* difficulties[] = {"Chieftain", "Warlord", "Regent", "Monarch", "Emperor", "Deity"};
    for (int32_t i = 0; i < c.difficultyLevelCount; ++i) {
        const CIV::DifficultyLevel& d = c.difficultyLevels[i];
        EXPECT_EQ(Text(d.name), difficulties[i]);
        // Set C's levels 0 to 4 match set A's 0 to 4, and its level 5, Deity, matches set A's 6,
        // skipping Demigod.
        EXPECT_EQ(d.numberOfCitizensBornContent, a.difficultyLevels[i < 5 ? i : 6].numberOfCitizensBornContent);
        EXPECT_EQ(d.costFactor, 0);
        EXPECT_EQ(d.corruptionPercentage, 0);
    }
    // Espionage costs and retreat bonuses are all 0 in set C.
    for (int32_t i = 0; i < c.espionageCount; ++i)
        EXPECT_EQ(c.espionages[i].baseCost, 0) << i;
    for (int32_t i = 0; i < c.combatExperienceCount; ++i)
        EXPECT_EQ(c.combatExperiences[i].retreatBonus, 0) << i;
    EXPECT_EQ(Text(c.espionages[8].name), "Expose Enemy Mole");
}

TEST(BuiltInRules, SetCCivilizationsDifferOnlyWhereListed)
{
    const Dump a(Rules(Set::A));
    const Dump c(Rules(Set::C));
    // Lines of set A's first 17 civilizations that set C does not share, by civilization.
    std::set<std::string> changed;
    // Only lines set A has and set C lacks are read; a field whose value differs shows up here
    // through set A's value.
    for (const std::string& line : Minus(a.lines, c.lines)) {
        if (line.rfind("race[", 0) != 0)
            continue;
        // stoi reads the digits after "race[" and stops at ']'.
        const int32_t row = std::stoi(line.substr(5));
        // Set C has 17 races; set A's rows past that have no counterpart and are left out.
        if (row < 17)
            changed.insert(line.substr(0, line.find('=')));
    }
    const std::set<std::string> expected = {
        "race[0].cityName", "race[0].greatLeaderName",
        "race[2].favoriteGovernment",
        "race[4].greatLeaderName", "race[4].cityName", "race[4].aggressionLevel", "race[4].buildOftenBits",
        "race[5].greatLeaderName",
        "race[6].cityName",
        "race[7].greatLeaderName", "race[7].shunnedGovernment",
        "race[8].buildOftenBits",
        "race[9].favoriteGovernment",
        "race[10].shunnedGovernment",
        "race[12].cityName", "race[12].shunnedGovernment",
        "race[13].shunnedGovernment", "race[13].favoriteGovernment", "race[13].freeTech2Index",
        "race[13].bonusesBits", "race[13].buildOftenBits",
        "race[14].shunnedGovernment",
        "race[15].freeTech2Index", "race[15].bonusesBits", "race[15].buildOftenBits",
        "race[16].shunnedGovernment", "race[16].bonusesBits", "race[16].buildOftenBits",
    };
    EXPECT_EQ(changed, expected);

    const RulesSet& rc = Rules(Set::C);
    const struct {
        int32_t race, cities, leaders;
    } lists[] = {{0, 76, 0}, {4, 27, 6}, {5, 16, 4}, {6, 35, 6}, {7, 18, 6}, {12, 31, 3}};
    for (const auto& l : lists) {
        // The changed city and leader lists of these races have these lengths in set C.
        EXPECT_EQ(rc.races[l.race].cityName.Count(), l.cities) << l.race;
        EXPECT_EQ(rc.races[l.race].greatLeaderName.Count(), l.leaders) << l.race;
    }
}

// ---- Values the summaries and the loader read ----

TEST(BuiltInRules, TestedBitsSitOnlyOnTheirRows)
{
    enum Field { Improvements, SmallWonders, GreatWonders, TechFlags, UnitStrategy };
    const struct {
        Field field;
        int32_t bit;
        std::vector<int32_t> ab, c;
    } cases[] = {
        {Improvements, 0x1, {0}, {0}},
        {Improvements, 0x100, {6, 28}, {6}},
        {Improvements, 0x100000, {25}, {25}},
        {Improvements, 0x200000, {27}, {27}},
        {SmallWonders, 0x20, {56, 82}, {56}},
        {GreatWonders, 0x1, {33}, {33}},
        {TechFlags, 0x2000, {32}, {32}},
        {TechFlags, 0x4000, {36, 41}, {36, 41}},
        {UnitStrategy, 0x2000, {0}, {0}},
    };
    for (Set s : kSets) {
        const RulesSet& r = Rules(s);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(Name(s)) + " field " + std::to_string(c.field) + " bit " +
                         std::to_string(c.bit));
            std::vector<int32_t> rows;
            // Tech flags walk the tech table, unit strategy the unit table, the rest the building
            // table.
            const int32_t count = c.field == TechFlags      ? r.techCount
                                  : c.field == UnitStrategy ? r.unitTypeCount
                                                            : r.buildingTypeCount;
            for (int32_t i = 0; i < count; ++i) {
                int32_t bits = 0;
                switch (c.field) {
                case Improvements: bits = r.buildingTypes[i].improvementsBits; break;
                case SmallWonders: bits = r.buildingTypes[i].smallWondersBits; break;
                case GreatWonders: bits = r.buildingTypes[i].greatWondersBits; break;
                case TechFlags: bits = r.techs[i].flagBits; break;
                case UnitStrategy: bits = r.unitTypes[i].aiStrategyBits; break;
                }
                if (bits & c.bit)
                    rows.push_back(i);
            }
            // Rows are collected in ascending order; 0x100 is 1 << 8 and 0x20 is 1 << 5, and e.g.
            // bit 0x100 sits on rows 6 and 28 in sets A and B but only on 6 in set C.
            EXPECT_EQ(rows, s == Set::C ? c.c : c.ab);
        }
    }
}

TEST(BuiltInRules, OnlyTheListedUnitsHaveNeitherAttackNorDefence)
{
    // Unit indices with attack and defence both 0, ascending.
    const std::vector<int32_t> ab = {0, 1, 2, 3, 22, 23, 24, 25, 26, 27, 28, 47, 48, 73, 76, 109};
    const std::vector<int32_t> c = {0, 1, 2, 3, 22, 23, 24, 25, 26, 27, 28, 45, 46, 47, 48};
    for (Set s : kSets) {
        SCOPED_TRACE(Name(s));
        const RulesSet& r = Rules(s);
        std::vector<int32_t> unarmed;
        for (int32_t i = 0; i < r.unitTypeCount; ++i) {
            const CIV::UnitType& u = r.unitTypes[i];
            // No unit has a negative attack or defence, so 0 in both is the only unarmed case.
            EXPECT_GE(u.attack, 0) << i;
            EXPECT_GE(u.defense, 0) << i;
            if (u.attack == 0 && u.defense == 0)
                unarmed.push_back(i);
        }
        EXPECT_EQ(unarmed, s == Set::C ? c : ab);
    }
}

TEST(BuiltInRules, RepeatedUnitRowsCopyTheirRowButForTheStrategy)
{
    // Pairs of copy row and source row; every copy is at 124 or above.
    const int32_t copies[][2] = {{124, 16}, {125, 18}, {126, 20}, {127, 40}, {128, 52}, {129, 53},
                                 {130, 58}, {131, 59}, {132, 64}, {133, 67}, {134, 72}, {135, 75},
                                 {136, 106}, {137, 113}, {138, 114}, {139, 115}, {140, 121}};
    // Only sets A and B: set C has 66 unit types.
    for (Set s : {Set::A, Set::B}) {
        const Dump d(Rules(s));
        for (const auto& [copy, source] : copies) {
            SCOPED_TRACE(std::string(Name(s)) + " unit " + std::to_string(copy));
            const std::string copyRow = "unit[" + std::to_string(copy) + "].";
            const std::string sourceRow = "unit[" + std::to_string(source) + "].";
            std::set<std::string> differ;
            for (const std::string& line : d.lines) {
                if (line.rfind(copyRow, 0) != 0)
                    continue;
                // The copy's line is looked up under the source's row prefix with the same field
                // and value; a miss means that field differs.
                if (!d.lines.count(sourceRow + line.substr(copyRow.size())))
                    differ.insert(line.substr(copyRow.size(), line.find('=') - copyRow.size()));
            }
            EXPECT_EQ(differ, (std::set<std::string>{"aiStrategyBits", "otherStrategyForUnit"}));
            // Each copy's otherStrategyForUnit holds the index of the row it copies.
            EXPECT_EQ(Rules(s).unitTypes[copy].otherStrategyForUnit, source);
        }
        // Rows below 124 are not copies and hold −1.
        for (int32_t i = 0; i < 124; ++i)
            EXPECT_EQ(Rules(s).unitTypes[i].otherStrategyForUnit, -1) << i;
        for (int32_t i = 0; i < Rules(s).unitTypeCount; ++i)
            EXPECT_EQ(Rules(s).unitTypes[i].useExactCost, 7) << i;
    }
}

TEST(BuiltInRules, TerrainOrderAndYields)
{
    const char* ab[] = {"Desert", "Plains", "Grassland", "Tundra", "Flood Plain", "Hills", "Mountains",
                        "Forest", "Jungle", "Marsh", "Volcano", "Coast", "Sea", "Ocean"};
    const char* c[] = {"Desert", "Plains", "Grassland", "Tundra", "Flood Plain", "Hills",
                       "Mountains", "Forest", "Jungle", "Coast", "Sea", "Ocean"};
    for (Set s : kSets) {
        SCOPED_TRACE(Name(s));
        const RulesSet& r = Rules(s);
        // Names in row order; set C lacks Marsh and Volcano, so its Coast, Sea and Ocean sit two
        // rows lower.
        for (int32_t i = 0; i < r.terrainTypeCount; ++i)
            EXPECT_EQ(Text(r.terrainTypes[i].name), s == Set::C ? c[i] : ab[i]);
        // Yields and bonuses the tile summary reports: food, shields, commerce, then the three
        // bonuses; a terrain has the same ones in every set that has it.
        const struct {
            const char* key;
            int32_t yields[6];
        } cases[] = {
            {"TERR_Desert", {0, 1, 0, 1, 1, 1}},
            {"TERR_Plains", {1, 1, 0, 1, 1, 1}},
            {"TERR_Grassland", {2, 0, 0, 1, 1, 1}},
            {"TERR_Tundra", {1, 0, 0, 0, 1, 1}},
            {"TERR_Flood_Plain", {3, 0, 0, 1, 0, 1}},
            {"TERR_Hills", {1, 1, 0, 0, 2, 1}},
            {"TERR_Mountains", {0, 1, 0, 0, 2, 1}},
            {"TERR_Forest", {1, 2, 0, 0, 0, 1}},
            {"TERR_Jungle", {1, 0, 0, 0, 0, 1}},
            {"TERR_Marsh", {1, 0, 0, 0, 0, 1}},
            {"TERR_Volcano", {0, 3, 0, 0, 0, 0}},
            {"TERR_Coast", {1, 0, 2, 0, 0, 0}},
            {"TERR_Sea", {1, 0, 1, 0, 0, 0}},
            {"TERR_Ocean", {0, 0, 0, 0, 0, 0}},
        };
        for (const auto& y : cases) {
            const int32_t i = IndexOf(r, Kind::Terrain, y.key);
            const std::string key = y.key;
            // Set C has no Marsh or Volcano row, and the lookup must find none.
            if (s == Set::C && (key == "TERR_Marsh" || key == "TERR_Volcano")) {
                EXPECT_EQ(i, -1) << y.key;
                continue;
            }
            ASSERT_GE(i, 0) << y.key;
            const CIV::TerrainType& t = r.terrainTypes[i];
            // Same order as each case row: food, shields, commerce, then their three bonuses.
            const int32_t got[] = {t.food, t.shields, t.commerce, t.foodBonus, t.shieldsBonus, t.commerceBonus};
            EXPECT_TRUE(std::equal(got, got + 6, y.yields)) << y.key;
        }
    }
}

// Each bit of a terrain's possible resources names one resource of the same set: the bytes are
// packed first byte highest, 8 resources to a byte.
TEST(BuiltInRules, PossibleResourcesNameResourcesOfTheSet)
{
    for (Set s : kSets) {
        SCOPED_TRACE(Name(s));
        const RulesSet& r = Rules(s);
        // Bytes needed for one bit per resource: 26 resources give 4 bytes, 22 give 3.
        const int32_t bytes = (r.naturalResourceCount + 7) / 8;
        for (int32_t t = 0; t < r.terrainTypeCount; ++t) {
            const CIV::TerrainType& terrain = r.terrainTypes[t];
            // Every terrain lists as many possible resources as the set has.
            EXPECT_EQ(terrain.numberOfPossibleResources, r.naturalResourceCount);
            const uint32_t bits = static_cast<uint32_t>(terrain.possibleResourcesBits);
            for (int32_t bit = 0; bit < 32; ++bit) {
                if (!(bits >> bit & 1))
                    continue;
                // Bit b lies in byte b / 8 counted from the low end, but bytes run from the high
                // end: with 4 bytes bit 24 is resource 0 and bit 9 is resource 17; with 3 bytes
                // bits 24 to 31 give negative indices and fail.
                const int32_t resource = 8 * (bytes - 1 - bit / 8) + bit % 8;
                EXPECT_TRUE(resource >= 0 && resource < r.naturalResourceCount)
                    << Text(terrain.name) << " bit " << bit;
            }
        }
    }
    // A desert of set A may carry saltpeter, oil, incense and oasis.
    const RulesSet& a = Rules(Set::A);
    std::vector<std::string> desert;
    for (int32_t resource = 0; resource < a.naturalResourceCount; ++resource) {
        // The same mapping with set A's 4 bytes written out; terrain 0 is Desert.
        const int32_t bit = 8 * (3 - resource / 8) + resource % 8;
        if (static_cast<uint32_t>(a.terrainTypes[0].possibleResourcesBits) >> bit & 1)
            desert.push_back(Text(a.naturalResources[resource].civilopediaEntry));
    }
    EXPECT_EQ(desert, (std::vector<std::string>{"GOOD_Saltpeter", "GOOD_Oil", "GOOD_Incense", "GOOD_Oasis"}));
}

TEST(BuiltInRules, ResourceBonusesDifferInSetCOnlyWhereListed)
{
    const RulesSet& a = Rules(Set::A);
    const RulesSet& c = Rules(Set::C);
    for (int32_t i = 0; i < c.naturalResourceCount; ++i) {
        const CIV::NaturalResource& ra = a.naturalResources[i];
        const CIV::NaturalResource& rc = c.naturalResources[i];
        const std::string key = Text(ra.civilopediaEntry);
        EXPECT_EQ(Text(rc.civilopediaEntry), key);
        // Only GOOD_Game's food and GOOD_Incense's commerce differ, each 1 in set C.
        EXPECT_EQ(rc.foodBonus, key == "GOOD_Game" ? 1 : ra.foodBonus) << key;
        EXPECT_EQ(rc.shieldsBonus, ra.shieldsBonus) << key;
        EXPECT_EQ(rc.commerceBonus, key == "GOOD_Incense" ? 1 : ra.commerceBonus) << key;
    }
    // What the tile summary adds for a visible resource, and the name it reports, in sets A
    // and B (set C differs only as checked above).
    const struct {
        const char* key;
        const char* name;
        int32_t food, shields, commerce;
    } bonuses[] = {
        {"GOOD_Horses", "Horses", 0, 0, 1},       {"GOOD_Iron", "Iron", 0, 1, 0},
        {"GOOD_Saltpeter", "Saltpeter", 0, 0, 1}, {"GOOD_Coal", "Coal", 0, 2, 1},
        {"GOOD_Oil", "Oil", 0, 1, 2},             {"GOOD_Rubber", "Rubber", 0, 0, 2},
        {"GOOD_Aluminum", "Aluminum", 0, 2, 0},   {"GOOD_Uranium", "Uranium", 0, 2, 3},
        {"GOOD_Wine", "Wines", 1, 0, 1},          {"GOOD_Furs", "Furs", 0, 1, 1},
        {"GOOD_Dye", "Dyes", 0, 0, 1},            {"GOOD_Incense", "Incense", 0, 0, 2},
        {"GOOD_Spice", "Spices", 0, 0, 2},        {"GOOD_Ivory", "Ivory", 0, 0, 2},
        {"GOOD_Silk", "Silks", 0, 0, 3},          {"GOOD_Diamonds", "Gems", 0, 0, 4},
        {"GOOD_Whales", "Whales", 1, 1, 2},       {"GOOD_Game", "Game", 2, 0, 0},
        {"GOOD_Fish", "Fish", 2, 0, 1},           {"GOOD_Cattle", "Cattle", 2, 1, 0},
        {"GOOD_Wheat", "Wheat", 2, 0, 0},         {"GOOD_Gold", "Gold", 0, 0, 4},
        {"GOOD_Sugar", "Sugar", 1, 0, 1},         {"GOOD_Bananas", "Tropical Fruit", 1, 0, 1},
        {"GOOD_Oasis", "Oasis", 2, 0, 0},         {"GOOD_Tobacco", "Tobacco", 0, 0, 1},
    };
    for (Set s : {Set::A, Set::B}) {
        const RulesSet& r = Rules(s);
        // The table below has one line per resource in set A's row order, so the counts must
        // match.
        ASSERT_EQ(r.naturalResourceCount, int32_t(std::size(bonuses)));
        for (int32_t i = 0; i < r.naturalResourceCount; ++i) {
            SCOPED_TRACE(std::string(Name(s)) + " " + bonuses[i].key);
            const CIV::NaturalResource& res = r.naturalResources[i];
            EXPECT_EQ(Text(res.civilopediaEntry), bonuses[i].key);
            EXPECT_EQ(Text(res.name), bonuses[i].name);
            EXPECT_EQ(res.foodBonus, bonuses[i].food);
            EXPECT_EQ(res.shieldsBonus, bonuses[i].shields);
            EXPECT_EQ(res.commerceBonus, bonuses[i].commerce);
        }
    }
    // Bonus resources and luxuries are visible without a technology.
    for (Set s : kSets)
        for (int32_t i = 8; i < Rules(s).naturalResourceCount; ++i)
            EXPECT_EQ(Rules(s).naturalResources[i].prerequisite, -1) << Name(s) << " " << i;
}

// The names the summaries report: a player's country and government, player 1's difficulty.
// Set B has set A's; set C has the first rows of each.
TEST(BuiltInRules, NamesTheSummariesReport)
{
    const std::vector<std::string> countries = {
        "A Barbarian Chiefdom", "Rome", "Egypt", "Greece", "Babylon", "Germany", "Russia", "China",
        "America", "Japan", "France", "India", "Persia", "Aztecs", "Zululand", "Iroquois",
        "England", "Mongols", "Spain", "Scandinavia", "Ottomans", "Celts", "Arabia", "Carthage",
        "Korea", "Sumeria", "Hittites", "Netherlands", "Portugal", "Byzantines", "Inca", "Maya"};
    const std::vector<std::string> governments = {"Anarchy",   "Despotism", "Monarchy",
                                                  "Communism", "Republic",  "Democracy",
                                                  "Fascism",   "Feudalism"};
    const std::vector<std::string> difficultiesAB = {"Chieftain", "Warlord", "Regent", "Monarch",
                                                     "Emperor",   "Demigod", "Deity"};
    const std::vector<std::string> difficultiesC = {"Chieftain", "Warlord", "Regent",
                                                    "Monarch",   "Emperor", "Deity"};
    for (Set s : kSets) {
        SCOPED_TRACE(Name(s));
        const RulesSet& r = Rules(s);
        std::vector<std::string> got;
        for (int32_t i = 0; i < r.raceCount; ++i)
            got.push_back(Text(r.races[i].civilizationName));
        // Compared against the first raceCount names, so set C's 17 races run from the barbarians
        // to England.
        EXPECT_EQ(got, std::vector<std::string>(countries.begin(), countries.begin() + r.raceCount));
        got.clear();
        for (int32_t i = 0; i < r.governmentTypeCount; ++i)
            got.push_back(Text(r.governmentTypes[i].name));
        EXPECT_EQ(got, std::vector<std::string>(governments.begin(),
                                                governments.begin() + r.governmentTypeCount));
        got.clear();
        // The highest level of the newer sets has a name of its own.
        const int32_t named = s == Set::C ? r.difficultyLevelCount : r.difficultyLevelCount - 1;
        for (int32_t i = 0; i < named; ++i)
            got.push_back(Text(r.difficultyLevels[i].name));
        EXPECT_EQ(got, s == Set::C ? difficultiesC : difficultiesAB);
    }
}

TEST(BuiltInRules, SmallTablesHoldTheirLists)
{
    for (Set s : kSets) {
        SCOPED_TRACE(Name(s));
        const RulesSet& r = Rules(s);
        // One spaceship-part count per part in every player record of a save.
        ASSERT_EQ(r.generalRuleCount, 1);
        const CIV::GeneralRule& g = r.generalRules[0];
        ASSERT_EQ(g.numberOfSpaceshipParts, 10);
        ASSERT_NE(g.requiredInstancesOfSpaceshipParts, nullptr);
        for (int32_t j = 0; j < 10; ++j)
            EXPECT_EQ(g.requiredInstancesOfSpaceshipParts[j], 1);
        ASSERT_EQ(g.cultureLevelNames.Count(), 6);
        EXPECT_EQ(Text(*g.cultureLevelNames.At(0)), "Fledgling");
        EXPECT_EQ(Text(*g.cultureLevelNames.At(5)), "Glorious");

        for (int32_t i = 0; i < r.buildingTypeCount; ++i)
            EXPECT_EQ(r.buildingTypes[i].spaceshipPart, i >= 64 && i <= 73 ? i - 64 : -1) << i;

        // A relation record for every government of the table, all zero.
        for (int32_t i = 0; i < r.governmentTypeCount; ++i) {
            const CIV::GovernmentType& gov = r.governmentTypes[i];
            // Each government carries one relation record per government of its set.
            EXPECT_EQ(gov.numberOfGovernments, r.governmentTypeCount);
            ASSERT_EQ(gov.relationCount, r.governmentTypeCount);
            ASSERT_NE(gov.relations, nullptr);
            for (int32_t j = 0; j < gov.relationCount; ++j)
                EXPECT_EQ(gov.relations[j].canBribeThisGovernmentType | gov.relations[j].briberyModifier |
                              gov.relations[j].resistanceModifier,
                          0);
        }
        // Set C's government table ends at Democracy, its sixth row.
        EXPECT_EQ(Text(r.governmentTypes[r.governmentTypeCount - 1].name), s == Set::C ? "Democracy" : "Feudalism");

        // Every civilization has four era files each way; the barbarians' are blank, the
        // others' name animations.
        for (int32_t i = 0; i < r.raceCount; ++i) {
            const CIV::Race& race = r.races[i];
            ASSERT_EQ(race.eraForwardFilename.Count(), 4) << i;
            ASSERT_EQ(race.eraReverseFilename.Count(), 4) << i;
            for (int32_t j = 0; j < 4; ++j) {
                for (const QUIV::String* file : {race.eraForwardFilename.At(j), race.eraReverseFilename.At(j)}) {
                    const std::string name = Text(*file);
                    // Row 0, the barbarians, has blank file names and an empty leader name; every
                    // other row has four ".flc" names each way.
                    if (i == 0)
                        EXPECT_EQ(name, "");
                    else
                        EXPECT_TRUE(name.size() > 4 && name.substr(name.size() - 4) == ".flc") << name;
                }
            }
            EXPECT_EQ(Text(race.leaderName).empty(), i == 0) << i;
        }
        EXPECT_EQ(Text(r.races[1].civilizationName), "Rome");
        EXPECT_EQ(r.races[1].cityName.Count(), 44);

        const CIV::ScenarioProperty& sc = *r.scenario;
        EXPECT_TRUE(sc.DefaultGameRules);
        EXPECT_TRUE(sc.DefaultVictoryConditions);
        // Set C lists no playable civilizations; sets A and B list ids 1 to 31, every race but row
        // 0.
        ASSERT_EQ(sc.PlayableCivID.Count(), s == Set::C ? 0 : 31);
        for (int32_t j = 0; j < sc.PlayableCivID.Count(); ++j)
            EXPECT_EQ(*sc.PlayableCivID.At(j), j + 1);
    }
}

// Freeing and building again gives the very same rows (the sanitizer build also checks that
// nothing leaks or is freed twice).
TEST(BuiltInRules, FreeAndBuildAgainGivesTheSameRows)
{
    const Dump a(Rules(Set::A));
    const Dump b(Rules(Set::B));
    const Dump c(Rules(Set::C));
    // Copy of set A's record taken before the rounds.
    const RulesSet before = *BuiltInRulesA();
    for (int round = 0; round < 2; ++round) {
        // Freed in reverse order of building and rebuilt twice, so a free that follows a rebuild
        // runs too.
        FreeRulesSetC();
        FreeRulesSetB();
        FreeRulesSetA();
        BuildRulesSetA();
        BuildRulesSetB();
        BuildRulesSetC();
    }
    // Set A's tech table is expected at the same address after the rebuild.
    EXPECT_EQ(BuiltInRulesA()->techs, before.techs);
    // Every value of every set must come back unchanged.
    EXPECT_EQ(Dump(Rules(Set::A)).lines, a.lines);
    EXPECT_EQ(Dump(Rules(Set::B)).lines, b.lines);
    EXPECT_EQ(Dump(Rules(Set::C)).lines, c.lines);
}

// ---- Games share the tables of their set ----

// The tables of a game (or of a copy of a set's record) that are the set's, by kind; a table
// the game read itself differs.
template <class Tables>
std::vector<std::string> TablesFrom(const Tables& g, const RulesSet& r)
{
    // Works for any type with these sixteen pointer and count members, a game or a copied
    // RulesSet.
    std::vector<std::string> shared;
// A table counts as shared only when both pointer and count equal the set's.
#define SHARED(table, count)                                  \
    if (g.table == r.table && g.count == r.count)             \
        shared.push_back(#table);
    SHARED(buildingTypes, buildingTypeCount)
    SHARED(citizenTypes, citizenTypeCount)
    SHARED(cultureOpinions, cultureOpinionCount)
    SHARED(difficultyLevels, difficultyLevelCount)
    SHARED(eras, eraCount)
    SHARED(espionages, espionageCount)
    SHARED(combatExperiences, combatExperienceCount)
    SHARED(naturalResources, naturalResourceCount)
    SHARED(governmentTypes, governmentTypeCount)
    SHARED(unitTypes, unitTypeCount)
    SHARED(races, raceCount)
    SHARED(generalRules, generalRuleCount)
    SHARED(techs, techCount)
    SHARED(terrainTypes, terrainTypeCount)
    SHARED(workerJobs, workerJobCount)
    SHARED(worldSizeInfos, worldSizeInfoCount)
#undef SHARED
    return shared;
}

// Same order as the SHARED lines push, so a fully shared game compares equal to this vector.
const std::vector<std::string> kAllTables = {
    "buildingTypes", "citizenTypes", "cultureOpinions", "difficultyLevels", "eras", "espionages",
    "combatExperiences", "naturalResources", "governmentTypes", "unitTypes", "races",
    "generalRules", "techs", "terrainTypes", "workerJobs", "worldSizeInfos",
};

// A whole save of the version code whose embedded rules hold VER#, the rules' GAME section and
// `moreRules` after it.
TestFiles::Bytes SaveWithRules(int code, const TestFiles::Bytes& moreRules)
{
    using namespace TestFiles;
    SaveContents contents;
    contents.code = code;
    // A complete save whose version code is code.
    const Bytes save = BuildSaveOf(contents);
    // The GAME section first, then any extra sections.
    const Bytes rules = Concat({ScenarioSection(CIV::ScenarioProperty(), code, 1), moreRules});
    // The embedded rules end right after VER#: put the sections there and lengthen the rules.
    const Bytes version = VersionSection(VersionEntry{});
    // The rules go right after the VER# section's bytes.
    auto at = std::search(save.begin(), save.end(), version.begin(), version.end());
    EXPECT_NE(at, save.end());
    // Copy up to the end of VER#, then the new sections, then the rest of the save.
    Bytes out(save.begin(), at + static_cast<std::ptrdiff_t>(version.size()));
    out.insert(out.end(), rules.begin(), rules.end());
    out.insert(out.end(), at + static_cast<std::ptrdiff_t>(version.size()), save.end());
    const size_t embeddedLength = 22; // "CIV3", marker, major, minor, then "BIC " and its length
    int32_t length = 0;
    // The embedded rules' length is read, grown by the inserted bytes and written back, so the
    // reader takes the new sections as part of the rules.
    std::memcpy(&length, &out[embeddedLength], 4);
    length += static_cast<int32_t>(rules.size());
    std::memcpy(&out[embeddedLength], &length, 4);
    return out;
}

std::string Load(CIV::Game& game, const TestFiles::Bytes& save)
{
    // The file exists for the duration of the load.
    TestFiles::TempFile file(save);
    // An empty result is what the tests take as a successful load.
    return TestFiles::ReaderError([&] { game.Load(file.path(), false, false); });
}

TEST(BuiltInRulesInGames, SaveOf24_10WithOnlyVersionAndGameTakesEveryTableFromSetB)
{
    CIV::Game game;
    // Version code 11 selects set B, as builtInRules shows.
    ASSERT_EQ(Load(game, SaveWithRules(11, {})), "");
    EXPECT_EQ(game.savVersionCode, 11);
    EXPECT_EQ(game.builtInRules, BuiltInRulesB());
    // With no table sections of its own the game points every table at set B's, pointer and count.
    EXPECT_EQ(TablesFrom(game, Rules(Set::B)), kAllTables);
    // The save's own sections were read with set B's counts.
    EXPECT_NE(game.TechMask, nullptr);
}

// Loading and closing saves of 24.8, one of them with its own technology table, leaves set A
// as it was: a game frees only the tables it read itself.
TEST(BuiltInRulesInGames, GamesOf24_8LeaveSetAAsItWas)
{
    // Copy of set A's fields and a dump of its values, compared after all rounds.
    const RulesSet before = *BuiltInRulesA();
    const Dump dumpBefore(before);
    const RulesSet& a = Rules(Set::A);

    std::vector<TestFiles::Record> techRows;
    // Set A's own tech rows written as a TECH section, so a game reading it holds the same rows in
    // a table of its own.
    for (int32_t i = 0; i < a.techCount; ++i)
        techRows.push_back(TestFiles::TechRow(a.techs[i]));
    const TestFiles::Bytes ownTechs = TestFiles::RulesSection("TECH", TestFiles::RowBytes(techRows));

    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Odd rounds read the TECH section, even rounds do not.
        const bool readsTechs = round % 2 == 1;
        {
            // Destroyed at the end of this block, so its freeing runs before the next load.
            CIV::Game game;
            ASSERT_EQ(Load(game, SaveWithRules(9, readsTechs ? ownTechs : TestFiles::Bytes{})), "");
            EXPECT_EQ(game.builtInRules, BuiltInRulesA());
            std::vector<std::string> expected = kAllTables;
            if (readsTechs) {
                // A table the game read itself is not set A's: same count, another pointer.
                std::erase(expected, "techs");
                EXPECT_EQ(game.techCount, a.techCount);
                EXPECT_NE(game.techs, a.techs);
            }
            EXPECT_EQ(TablesFrom(game, a), expected);
        }
        // Loading again into the same game clears it first.
        CIV::Game reused;
        ASSERT_EQ(Load(reused, SaveWithRules(9, ownTechs)), "");
        // The second load into the same game must drop the first load's tech table and share set
        // A's again.
        ASSERT_EQ(Load(reused, SaveWithRules(9, {})), "");
        EXPECT_EQ(TablesFrom(reused, a), kAllTables);
    }
    const RulesSet after = *BuiltInRulesA();
    // After four rounds set A still has every table pointer and count, the same scenario and the
    // same values.
    EXPECT_EQ(TablesFrom(after, before), kAllTables);
    EXPECT_EQ(after.scenario, before.scenario);
    EXPECT_EQ(Dump(after).lines, dumpBefore.lines);
}

} // namespace
