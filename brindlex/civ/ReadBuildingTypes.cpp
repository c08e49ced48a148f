/*
 * Reads the building-types section of a rules file into Game::buildingTypes. RulesSection::Read is
 * handed the labels, the RulesSet member for this table, a row size and a per-row lambda that
 * reads each field in file order. The lambda reads exactly as many bytes as the size it is given.
 * Both that size and whether the last field is present depend on bicVersionCode.
 */
#include "civ/Game.h"
#include "civ/RulesSectionReader.h"

namespace CIV {

void Game::ReadBuildingTypes(File& file) {
  // The count says "Build" where every other label says "Building".
  static const RulesSection::Labels labels{"Build Types Count", "BuildingType #",
                                           "buildingTypesLength", "Building Types"};
  // Rules 2.5 have no army requirement.
  const bool armies = bicVersionCode >= 2;
  // 248 bytes is the 64-, 32- and 32-byte texts (128) plus 30 longs (120). The army requirement
  // adds one more long, for 252.
  RulesSection::Read(
      *this, file, buildingTypes, buildingTypeCount, &RulesSet::buildingTypes, labels,
      armies ? 252 : 248, [&](BuildingType& row, int32_t) {
        file.ReadString(64, "description");  // read for the trace and the position only
        row.name = file.ReadString(32, "name");
        row.civEntry = file.ReadString(32, "civEntry");
        row.doubleHappinessOf = file.ReadLong("doubleHappinessOf");
        row.gainInEveryCity = file.ReadLong("gainInEveryCity");
        row.gainInEveryCityOnContinent = file.ReadLong("gainInEveryCityOnContinent");
        row.requiredImprovementOrWonder = file.ReadLong("requiredImprovementOrWonder");
        row.cost = file.ReadLong("cost");
        row.culture = file.ReadLong("culture");
        row.bombardmentDefense = file.ReadLong("bombardmentDefense");
        row.navalBombardmentDefense = file.ReadLong("navalBombardmentDefense");
        row.defenseBonus = file.ReadLong("defenseBonus");
        row.navalDefenseBonus = file.ReadLong("navalDefenseBonus");
        row.maintenanceCost = file.ReadLong("maintenanceCost");
        row.happyFacesForAllCities = file.ReadLong("happyFacesForAllCities");
        row.happyFaces = file.ReadLong("happyFaces");
        row.unhappyFacesForAllCities = file.ReadLong("unhappyFacesForAllCities");
        row.unhappyFaces = file.ReadLong("unhappyFaces");
        row.numberOfRequiredBuildings = file.ReadLong("numberOfRequiredBuildings");
        row.airPower = file.ReadLong("airPower");
        row.navalPower = file.ReadLong("navalPower");
        row.pollution = file.ReadLong("pollution");
        row.production = file.ReadLong("production");
        row.requiredGovernment = file.ReadLong("requiredGovernment");
        row.spaceshipPart = file.ReadLong("spaceshipPart");
        row.requiredAdvance = file.ReadLong("requiredAdvance");
        row.renderedObsoleteBy = file.ReadLong("renderedObsoleteBy");
        row.requiredResource1 = file.ReadLong("requiredResource1");
        row.requiredResource2 = file.ReadLong("requiredResource2");
        row.improvementsBits = file.ReadLong("improvementsBits");
        row.otherCharacteristicsBits = file.ReadLong("otherCharacteristicsBits");
        row.smallWondersBits = file.ReadLong("smallWondersBits");
        row.greatWondersBits = file.ReadLong("greatWondersBits");
        // Read last and only for versions 2 and up. An older row stops at greatWondersBits, and
        // armiesCountRequired keeps whatever value the row already had.
        if (armies) row.armiesCountRequired = file.ReadLong("armiesCountRequired");
      });
}

}  // namespace CIV
