/*
 * Reads the general rules section through RulesSection::Read with a lambda that walks each row
 * field by field in file order. Two lists of variable length sit inside a row: the spaceship part
 * requirements, sized by the count read just before them, and the culture level names, each 64
 * bytes. Gaps of unknown meaning are skipped by byte count so the fields after them stay aligned.
 * Rules with bicVersionCode below 2 end the row at the border expansion multiplier.
 */
#include <cstddef>

#include "civ/Game.h"
#include "civ/RulesSectionReader.h"

namespace CIV {

void Game::ReadGeneralRules(File& file) {
  static const RulesSection::Labels labels{"General Rules Count", "GeneralRule #",
                                           "generalRulesLength", "General Rules"};
  // Rules 2.5 end the row after the border expansion multiplier.
  const bool newer = bicVersionCode >= 2;
  // 268 and 288 are the bytes the lambda reads outside its two lists. That is 96 for the three
  // city size names and 172 for the counts, values and skipped gaps up to
  // borderExpansionMultiplier, then 20 more for the five newer fields.
  RulesSection::Read(
      *this, file, generalRules, generalRuleCount, &RulesSet::generalRules, labels,
      newer ? 288 : 268, [&](GeneralRule& row, int32_t) {
        row.citySizeLevel1name = file.ReadString(32, "citySizeLevel1name");
        row.citySizeLevel2name = file.ReadString(32, "citySizeLevel2name");
        row.citySizeLevel3name = file.ReadString(32, "citySizeLevel3name");

        // A negative number of parts reads none and is kept as read.
        int32_t parts = file.ReadLong("numberOfSpaceshipParts");
        row.numberOfSpaceshipParts = parts;
        // Storage is made only for a positive count, and the trailing () zero-fills it. CheckCount
        // weighs the count at 4 bytes per part before the array is sized, so 10 parts are weighed
        // as 40 bytes.
        if (parts > 0) {
          file.CheckCount(parts, 4);
          row.requiredInstancesOfSpaceshipParts = new int32_t[std::size_t(parts)]();
        }
        // Indent and Unindent only nest the trace output. When parts is zero or negative the loop
        // runs no times, so the array is never indexed.
        file.Indent();
        for (int32_t j = 0; j < parts; ++j)
          row.requiredInstancesOfSpaceshipParts[j] =
              file.ReadLong("requiredInstancesOfSpaceshipParts");
        file.Unindent();

        row.advancedBarbarian = file.ReadLong("advancedBarbarian");
        row.basicBarbarian = file.ReadLong("basicBarbarian");
        row.barbarianSeaUnit = file.ReadLong("barbarianSeaUnit");
        row.citiesNeededToAupportAnArmy = file.ReadLong("citiesNeededToAupportAnArmy");
        row.chanceOfRioting = file.ReadLong("chanceOfRioting");
        row.turnPenaltyForEachDraftedCitizen = file.ReadLong("turnPenaltyForEachDraftedCitizen");
        row.shieldCostPerGold = file.ReadLong("shieldCostPerGold");
        row.fortressDefensiveBonus = file.ReadLong("fortressDefensiveBonus");
        row.citizensAffectedByEachHappyFace = file.ReadLong("citizensAffectedByEachHappyFace");
        // These 8 bytes, like the 4-byte skips further on, are read past without being stored, so
        // every field after them keeps its position.
        file.SkipBytes(8, "UNKNOWN", false);
        row.forestValueInShields = file.ReadLong("forestValueInShields");
        row.shieldValueInGold = file.ReadLong("shieldValueInGold");
        row.citizenValueInShields = file.ReadLong("citizenValueInShields");
        row.defaultDifficultyLevel = file.ReadLong("defaultDifficultyLevel");
        row.battleCreatedUnit = file.ReadLong("battleCreatedUnit");
        row.buildArmyUnit = file.ReadLong("buildArmyUnit");
        row.buildingDefensiveBonus = file.ReadLong("buildingDefensiveBonus");
        row.citizenDefensiveBonus = file.ReadLong("citizenDefensiveBonus");
        row.defaultMoneyResource = file.ReadLong("defaultMoneyResource");
        row.chanceToInterceptEnemyAirMissions = file.ReadLong("chanceToInterceptEnemyAirMissions");
        row.chanceToInterceptEnemyStealthMissions =
            file.ReadLong("chanceToInterceptEnemyStealthMissions");
        row.startingTreasury = file.ReadLong("startingTreasury");
        file.SkipBytes(4, "UNKNOWN", false);
        row.foodConsumptionPerCitizen = file.ReadLong("foodConsumptionPerCitizen");
        row.riverDefensiveBonus = file.ReadLong("riverDefensiveBonus");
        row.turnPenaltyForEachHurrySacrifice = file.ReadLong("turnPenaltyForEachHurrySacrifice");
        row.scout = file.ReadLong("scout");
        row.slave = file.ReadLong("slave");
        row.movementRateAlongRoads = file.ReadLong("movementRateAlongRoads");
        row.startUnit1 = file.ReadLong("startUnit1");
        row.startUnit2 = file.ReadLong("startUnit2");
        row.minimumPopulationForWeLoveTheKing = file.ReadLong("minimumPopulationForWeLoveTheKing");
        row.townDefenseBonus = file.ReadLong("townDefenseBonus");
        row.cityDefenseBonus = file.ReadLong("cityDefenseBonus");
        row.metropolisDefenseBonus = file.ReadLong("metropolisDefenseBonus");
        row.maximumLevel1CitySize = file.ReadLong("maximumLevel1CitySize");
        row.maximumLevel2CitySize = file.ReadLong("maximumLevel2CitySize");
        file.SkipBytes(4, "UNKNOWN", false);
        row.fortificationsDefensiveBonus = file.ReadLong("fortificationsDefensiveBonus");

        int32_t levels = file.ReadLong("numberOfCultureLevels");
        file.Indent();
        // Each culture level name is a fixed 64-byte string, so the count is weighed at 64 bytes
        // per name before cultureLevelNames is sized to it.
        file.CheckCount(levels, 64);
        row.cultureLevelNames.SetCount(levels);
        for (int32_t j = 0; j < levels; ++j)
          row.cultureLevelNames[j] = file.ReadString(64, "cultureLevelNames");
        file.Unindent();

        row.borderExpansionMultiplier = file.ReadLong("borderExpansionMultiplier");
        // For older rules the row ends here after 268 fixed bytes, and this reader leaves the five
        // fields below unassigned.
        if (!newer) return;
        row.borderFactor = file.ReadLong("borderFactor");
        row.futureTechCost = file.ReadLong("futureTechCost");
        row.goldenAgeDuration = file.ReadLong("goldenAgeDuration");
        row.maximumResearchTime = file.ReadLong("maximumResearchTime");
        row.minimumResearchTime = file.ReadLong("minimumResearchTime");
      });
}

}  // namespace CIV
