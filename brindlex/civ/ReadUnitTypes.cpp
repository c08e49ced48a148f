/*
 * Reads the unit type table of the rules through RulesSection::Read, one row per unit type. The
 * row layout grows with the rules' version code: a base set of fields, then two more longs from
 * version code 2. From version code 7 it adds a block of skipped flags, one byte per terrain type
 * and a final useExactCost long. The lambda returns early at each version boundary, so it reads
 * exactly the bytes given as the row's fixed size.
 */
#include "civ/Game.h"
#include "civ/RulesSectionReader.h"

namespace CIV {

void Game::ReadUnitTypes(File& file) {
  static const RulesSection::Labels labels{"Unit Types Count", "UnitType #", "unitTypesLength",
                                           "Unit Types"};
  const bool strategy = bicVersionCode >= 2;  // rules 2.10 on
  const bool ptw = bicVersionCode >= 7;       // rules 11.18 on
  // One movement byte per terrain type of the table in place when the section is read.
  const int32_t terrains = terrainTypeCount > 0 ? terrainTypeCount : 0;
  // Base rows are 156 bytes: a long, two 32-byte texts and twenty-two longs. Version code 2 adds
  // two longs for 164, and version code 7 adds 32 more plus one byte per terrain, so 14 terrain
  // types give 196 + 14 = 210.
  const int64_t fieldBytes = ptw ? 196 + int64_t(terrains) : strategy ? 164 : 156;
  RulesSection::Read(*this, file, unitTypes, unitTypeCount, &RulesSet::unitTypes, labels,
                     fieldBytes, [&](UnitType& row, int32_t) {
                       row.zoneOfControl = file.ReadLong("zoneOfControl");
                       row.name = file.ReadString(32, "name");
                       row.civilopediaEntry = file.ReadString(32, "civilopediaEntry");
                       if (useDefaultNames) {
                         // When a name is found for the civilopedia entry it replaces the stored
                         // name; otherwise the name from the file stays.
                         if (const char* name = LookupName(row.civilopediaEntry.c_str()))
                           row.name = name;
                       }
                       row.bombardStrength = file.ReadLong("bombardStrength");
                       row.bombardRange = file.ReadLong("bombardRange");
                       row.capacity = file.ReadLong("capacity");
                       row.shieldCost = file.ReadLong("shieldCost");
                       row.defense = file.ReadLong("defense");
                       row.iconIndex = file.ReadLong("iconIndex");
                       row.attack = file.ReadLong("attack");
                       row.operationalRange = file.ReadLong("operationalRange");
                       row.populationCost = file.ReadLong("populationCost");
                       row.rateOfFire = file.ReadLong("rateOfFire");
                       row.movement = file.ReadLong("movement");
                       row.required = file.ReadLong("required");
                       row.upgradeTo = file.ReadLong("upgradeTo");
                       row.requiredResource1 = file.ReadLong("requiredResource1");
                       row.requiredResource2 = file.ReadLong("requiredResource2");
                       row.requiredResource3 = file.ReadLong("requiredResource3");
                       row.unitAbilitiesBits = file.ReadLong("unitAbilitiesBits");
                       row.aiStrategyBits = file.ReadLong("aiStrategyBits");
                       row.availableToBits = file.ReadLong("availableToBits");
                       row.standardOrdersAndSpecialActionsBits =
                           file.ReadLong("standardOrdersAndSpecialActionsBits");
                       row.airMissionsBits = file.ReadLong("airMissionsBits");
                       row.type = file.ReadLong("type");
                       if (!strategy) return;
                       row.otherStrategyForUnit = file.ReadLong("otherStrategyForUnit");
                       row.hitPointBonus = file.ReadLong("hitPointBonus");
                       if (!ptw) return;
                       // These seven skipped fields total 24 bytes before the per-terrain bytes.
                       file.SkipBytes(4, "PTW Standard Orders", false);
                       file.SkipBytes(4, "PTW Special Actions", false);
                       file.SkipBytes(4, "PTW Worker Actions", false);
                       file.SkipBytes(4, "PTW Air Missions", false);
                       file.SkipBytes(2, "PTW Actions Mix", false);
                       file.SkipBytes(2, "PTW Actions Unknown", false);
                       file.SkipBytes(4, "Bombard Effects", false);
                       // The per-terrain bytes use the terrain count in place when reading starts,
                       // so terrain types have to be read before unit types.
                       for (int32_t t = 0; t < terrains; ++t)
                         file.SkipBytes(1, "Ignore Movement Cost", false);
                       file.SkipBytes(4, "Require Support", false);
                       row.useExactCost = file.ReadLong("useExactCost");
                     });
}

}  // namespace CIV
