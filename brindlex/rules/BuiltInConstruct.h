// Turning the plain records of BuiltInRows.h into rows: one value-constructor call per record,
// with the arguments in field order. Shared by the three set builders.
#ifndef BRINDLEX_RULES_BUILTINCONSTRUCT_H
#define BRINDLEX_RULES_BUILTINCONSTRUCT_H

#include <cstdint>
#include <string>
#include <vector>

#include "civ/BuildingType.h"
#include "civ/CitizenType.h"
#include "civ/CombatExperience.h"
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
#include "civ/UnitType.h"
#include "civ/WorkerJob.h"
#include "civ/WorldSizeInfo.h"
#include "rules/BuiltInRows.h"
#include "rules/RowStorage.h"

namespace BuiltIn {

// A civilization as the builders change it: both halves of its table row, and which of the two
// made-up city lists it gets.
struct RaceRow {
    RaceTextRow texts;
    RaceNumberRow numbers;
    // True gives city names of the form adjective + " Town n" instead of adjective + " City n";
    // RaceA always sets it false.
    bool otherCityList;
};

// A government: both halves of its table row and the number of relation records it carries.
struct GovernmentRow {
    GovernmentTextRow texts;
    GovernmentNumberRow numbers;
    // Passed as the count of the relation records, which are always the eight zero records of
    // kNoRelations.
    int relationCount;
};

// Pairs the two A tables at the same position i; nothing checks i, so it must be below the 32 rows
// both tables are asserted to have.
inline RaceRow RaceA(int i) { return {kRaceTextsA[i], kRaceNumbersA[i], false}; }
inline GovernmentRow GovernmentA(int i)
{
    // The relation count is the row's own numberOfGovernments, which must not exceed the eight
    // records of kNoRelations.
    return {kGovernmentTextsA[i], kGovernmentNumbersA[i], kGovernmentNumbersA[i].numberOfGovernments};
}

// Text equality that works in constant expressions, where std::strcmp cannot be used.
constexpr bool SameText(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    // The loop ends at a's NUL or at the first differing byte, so the texts are equal only when
    // both end here: "Ab" against "Abc" stops with NUL against 'c' and gives false.
    return *a == *b;
}

// True when one of the first n rows has the key; lets a table of changes be checked at compile
// time against the rows it changes.
template <class Row, std::size_t N, class Key>
constexpr bool HasKey(const Row (&rows)[N], std::size_t n, Key key, const char* text)
{
    // key is a pointer to a const char* member of Row; the second bound keeps an n larger than the
    // table from reading past its N rows.
    for (std::size_t i = 0; i < n && i < N; ++i)
        if (SameText(rows[i].*key, text))
            return true;
    return false;
}

// Keeps the bit pattern: an unsigned value above INT32_MAX converts modulo 2^32, so 0x80000000u
// becomes -2147483648 and 0xFFFFFFFFu becomes -1.
constexpr std::int32_t Bits(std::uint32_t b) { return static_cast<std::int32_t>(b); }

// Eight zero relation records, enough for every built-in government table.
inline const CIV::GovernmentRelation kNoRelations[8] = {};

// Each Put passes one record to s.Construct, with the row index i first and the record's fields
// after it. Overloading on the record type lets a builder call Put the same way for every table,
// with S being any store whose Construct accepts those arguments.
template <class S>
void Put(S& s, int i, const TerrainRow& r)
{
    // The two flags are ints in the record but go over as uint8_t, so only values 0 to 255 pass
    // unchanged.
    s.Construct(i, r.numberOfPossibleResources, Bits(r.possibleResourcesBits), r.name,
                r.civilopediaEntry, r.foodBonus, r.shieldsBonus, r.commerceBonus, r.defenseBonus,
                r.movementCost, r.food, r.shields, r.commerce, r.workerJob, r.pollutionEffect,
                static_cast<std::uint8_t>(r.allowCities), static_cast<std::uint8_t>(r.allowColonies));
}

template <class S>
void Put(S& s, int i, const ResourceRow& r)
{
    s.Construct(i, r.name, r.civilopediaEntry, r.type, r.appearanceRatio, r.disappearanceProbability,
                r.icon, r.prerequisite, r.foodBonus, r.shieldsBonus, r.commerceBonus);
}

template <class S>
void Put(S& s, int i, const WorkerJobRow& r)
{
    s.Construct(i, r.name, r.civilopediaEntry, r.turnsToComplete, r.required, r.requiredResource1,
                r.requiredResource2, r.order);
}

template <class S>
void Put(S& s, int i, const WorldSizeRow& r)
{
    // The arguments follow WorldSizeRow's member order, which puts name between techRate and
    // height.
    s.Construct(i, r.optimalNumberOfCities, r.techRate, r.name, r.height, r.distanceBetweenCivs,
                r.numberOfCivs, r.width);
}

template <class S>
void Put(S& s, int i, const BuildingRow& r)
{
    // All four bit sets go through Bits, so their patterns reach Construct unchanged as int32_t.
    s.Construct(i, r.name, r.civEntry, r.doubleHappinessOf, r.gainInEveryCity,
                r.gainInEveryCityOnContinent, r.requiredImprovementOrWonder, r.cost, r.culture,
                r.bombardmentDefense, r.navalBombardmentDefense, r.defenseBonus, r.navalDefenseBonus,
                r.maintenanceCost, r.happyFacesForAllCities, r.happyFaces, r.unhappyFacesForAllCities,
                r.unhappyFaces, r.numberOfRequiredBuildings, r.airPower, r.navalPower, r.pollution,
                r.production, r.requiredGovernment, r.spaceshipPart, r.requiredAdvance,
                r.renderedObsoleteBy, r.requiredResource1, r.requiredResource2, Bits(r.improvementsBits),
                Bits(r.otherCharacteristicsBits), Bits(r.smallWondersBits), Bits(r.greatWondersBits),
                r.armiesCountRequired);
}

// TechRow holds civilopediaEntry before name, but Construct gets the name first, so the two are
// swapped here.
template <class S>
void Put(S& s, int i, const TechRow& r)
{
    // cost, era, advanceIcon, x, y: only the era is fixed.
    s.Construct(i, r.name, r.civilopediaEntry, 0, r.era, 0, 0, 0, r.prerequisite1, r.prerequisite2,
                r.prerequisite3, r.prerequisite4, Bits(r.flagBits));
}

template <class S>
void Put(S& s, int i, const UnitRow& r)
{
    // Five bit sets go through Bits; zoneOfControl leads the arguments, as it leads the record's
    // fields after the index.
    s.Construct(i, r.zoneOfControl, r.name, r.civilopediaEntry, r.bombardStrength, r.bombardRange,
                r.capacity, r.shieldCost, r.defense, r.iconIndex, r.attack, r.operationalRange,
                r.populationCost, r.rateOfFire, r.movement, r.required, r.upgradeTo,
                r.requiredResource1, r.requiredResource2, r.requiredResource3,
                Bits(r.unitAbilitiesBits), Bits(r.aiStrategyBits), Bits(r.availableToBits),
                Bits(r.standardOrdersAndSpecialActionsBits), Bits(r.airMissionsBits), r.type,
                r.otherStrategyForUnit, r.hitPointBonus, r.useExactCost);
}

template <class S>
void Put(S& s, int i, const CitizenRow& r)
{
    s.Construct(i, r.defaultCitizen, r.name, r.civilopediaEntry, r.pluralName, r.prerequisite,
                r.luxuries, r.research, r.taxes);
}

template <class S>
void Put(S& s, int i, const CultureOpinionRow& r)
{
    s.Construct(i, r.name, r.chanceOfSuccessfulPropaganda, r.cultureRatioPercentage,
                r.cultureRatioDenominator, r.cultureRatioNumerator, r.initialResistanceChance,
                r.continuedResistanceChance);
}

template <class S>
void Put(S& s, int i, const DifficultyRow& r)
{
    s.Construct(i, r.name, r.numberOfCitizensBornContent, r.maxGovernmentTransitionTime,
                r.numberOfDefensiveLandUnitsAIStartsWith, r.numberOfOffensiveLandUnitsAIStartsWith,
                r.extraStartUnit1, r.extraStartUnit2, r.additionalFreeSupport, r.bonusForEachCity,
                r.attackBonusAgainstBarbarians, r.costFactor, r.percentageOfOptimalCities,
                r.aiToAItradeRate, r.corruptionPercentage);
}

template <class S>
void Put(S& s, int i, const EraRow& r)
{
    s.Construct(i, r.name, r.civilopediaEntry, r.researcher1, r.researcher2, r.researcher3,
                r.researcher4, r.researcher5, r.numberOfUsedResearcherNames);
}

template <class S>
void Put(S& s, int i, const EspionageRow& r)
{
    // description comes before name here, matching EspionageRow's member order.
    s.Construct(i, r.description, r.name, r.civilopediaEntry, Bits(r.missionPerformedByBits),
                r.baseCost);
}

template <class S>
void Put(S& s, int i, const CombatExperienceRow& r)
{
    s.Construct(i, r.name, r.baseHitPoints, r.retreatBonus);
}

template <class S>
void Put(S& s, int i, const GovernmentRow& g)
{
    const GovernmentTextRow& t = g.texts;
    const GovernmentNumberRow& n = g.numbers;
    // Texts and numbers come from the two halves in the constructor's order, which mixes them; the
    // relation records are always the shared kNoRelations array, with g.relationCount as their
    // count.
    s.Construct(i, n.defaultType, n.transitionType, n.requiresMaintenance, n.standardTilePenalty,
                n.standardTradeBonus, t.name, t.civilopediaEntry, t.maleRulertitle1,
                t.femaleRulerTitle1, t.maleRulerTitle2, t.femaleRulerTitle2, t.maleRulerTitle3,
                t.femaleRulerTitle3, t.maleRulerTitle4, t.femaleRulerTitle4, n.corruptionAndWaste,
                n.immuneTo, n.diplomatsAre, n.spiesAre, n.numberOfGovernments, g.relationCount,
                kNoRelations, n.hurrying, n.assimilationChance, n.draftLimit, n.militaryPoliceLimit,
                n.rulerTitlePairsUsed, n.prerequisiteTechnologyIndex, n.scienceRateCap, n.workerRate,
                n.freeUnits, n.freeUnitsPerTown, n.freeUnitsPerCity, n.freeUnitsPerMetropolis,
                n.costPerUnit, n.warWeariness);
}

template <class S>
void Put(S& s, int i, const GeneralRuleRow& r)
{
    // requiredInstancesOfSpaceshipParts and cultureLevelNames go over as the record's pointers, so
    // the arrays they lead to must outlive this call.
    s.Construct(i, r.citySizeLevel1name, r.citySizeLevel2name, r.citySizeLevel3name,
                r.numberOfSpaceshipParts, r.requiredInstancesOfSpaceshipParts, r.advancedBarbarian,
                r.basicBarbarian, r.barbarianSeaUnit, r.citiesNeededToAupportAnArmy,
                r.chanceOfRioting, r.turnPenaltyForEachDraftedCitizen, r.shieldCostPerGold,
                r.fortressDefensiveBonus, r.citizensAffectedByEachHappyFace, r.forestValueInShields,
                r.shieldValueInGold, r.citizenValueInShields, r.defaultDifficultyLevel,
                r.battleCreatedUnit, r.buildArmyUnit, r.buildingDefensiveBonus,
                r.citizenDefensiveBonus, r.defaultMoneyResource, r.chanceToInterceptEnemyAirMissions,
                r.chanceToInterceptEnemyStealthMissions, r.startingTreasury,
                r.foodConsumptionPerCitizen, r.riverDefensiveBonus,
                r.turnPenaltyForEachHurrySacrifice, r.scout, r.slave, r.movementRateAlongRoads,
                r.startUnit1, r.startUnit2, r.minimumPopulationForWeLoveTheKing, r.townDefenseBonus,
                r.cityDefenseBonus, r.metropolisDefenseBonus, r.maximumLevel1CitySize,
                r.maximumLevel2CitySize, r.fortificationsDefensiveBonus, r.numberOfCultureLevels,
                r.cultureLevelNames, r.borderExpansionMultiplier, r.borderFactor, r.futureTechCost,
                r.goldenAgeDuration, r.maximumResearchTime, r.minimumResearchTime);
}

template <class S>
void Put(S& s, int i, const ScenarioRow& r)
{
    // The two default flags are narrowed to uint8_t; PlayableCivID is a pointer, passed with
    // numberOfPlayableCivs beside it.
    s.Construct(i, static_cast<std::uint8_t>(r.DefaultGameRules),
                static_cast<std::uint8_t>(r.DefaultVictoryConditions), r.numberOfPlayableCivs,
                r.PlayableCivID, Bits(r.VictoryConditionAndRuleSetBits), r.TimePlayed);
}

// The texts of a civilization's lists, which no table fixes: made-up names numbered from 1,
// held only while the row copies them.
class RaceLists {
public:
    // Builds every list text from the row's adjective, noun and counts, then points the four lists
    // into them.
    explicit RaceLists(const RaceRow& r);

    // Empty for the civilization at index 0; otherwise the adjective followed by " Leader".
    std::string leaderName;
    // Each points into texts. The pointers stay with the strings of the object that made them, so
    // a copy of a RaceLists still points into the original.
    std::vector<const char*> cityNames, greatLeaderNames, eraForward, eraReverse;

private:
    // All list texts in one run: city names, great leader names, forward era files, reverse era
    // files, in that order.
    std::vector<std::string> texts;
    // Pointers to texts[first] up to texts[first + n - 1]; the range must lie inside texts.
    std::vector<const char*> Texts(std::size_t first, std::size_t n) const;
};

template <class S>
void Put(S& s, int i, const RaceRow& row)
{
    // lists lives only until Put returns, so every list pointer passed below is valid only during
    // the Construct call.
    const RaceLists lists(row);
    const RaceTextRow& t = row.texts;
    const RaceNumberRow& n = row.numbers;
    // data() of an empty list may be null; a count of 0 is then passed with it.
    s.Construct(i, t.cityNameCount, lists.cityNames.data(), t.greatLeaderNameCount,
                lists.greatLeaderNames.data(), lists.leaderName.c_str(), t.leaderTitle,
                t.civilopediaEntry, t.adjective, t.civilizationName, t.noun, t.eraFileNameCount,
                lists.eraForward.data(), lists.eraReverse.data(), n.cultureGroup, n.leaderGender,
                n.civilizationGender, n.aggressionLevel, n.uniqueCivilizationCounter,
                n.shunnedGovernment, n.favoriteGovernment, n.defaultColor, n.uniqueColor,
                n.freeTech1Index, n.freeTech2Index, n.freeTech3Index, n.freeTech4Index,
                Bits(n.bonusesBits), Bits(n.governorSettingsBits), Bits(n.buildNeverBits),
                Bits(n.buildOftenBits), n.plurality);
}

} // namespace BuiltIn

#endif
