/*
 * Reads the espionage, combat experience and natural resource sections of the rules through
 * RulesSection::Read. Each section passes a row lambda that reads fixed-width strings and 32-bit
 * values in file order. Two of the sections have one more trailing field when bicVersionCode is 2
 * or more. The byte figure passed with each section equals the sum of the widths its lambda reads.
 */
#include "civ/Game.h"
#include "civ/RulesSectionReader.h"

namespace CIV {

void Game::ReadEspionages(File& file) {
  static const RulesSection::Labels labels{"Espionages Count", "Espionage #", "espionagesLength",
                                           "Espionages"};
  // Rules 2.5 have no base cost.
  const bool cost = bicVersionCode >= 2;
  // The row width is kept equal to what the lambda reads: 128 + 64 + 32 + 4 = 228 bytes, and
  // baseCost brings it to 232. Adding or widening a field means changing both.
  RulesSection::Read(*this, file, espionages, espionageCount, &RulesSet::espionages, labels,
                     cost ? 232 : 228, [&](Espionage& row, int32_t) {
                       row.description = file.ReadString(128, "description");
                       row.name = file.ReadString(64, "name");
                       row.civilopediaEntry = file.ReadString(32, "civilopediaEntry");
                       row.missionPerformedByBits = file.ReadLong("missionPerformedByBits");
                       // Testing the same flag that chose 232 or 228 keeps the read in step with
                       // the width.
                       if (cost) row.baseCost = file.ReadLong("baseCost");
                     });
}

void Game::ReadCombatExperiences(File& file) {
  static const RulesSection::Labels labels{"Combat Experiences Count", "CombatExperience #",
                                           "combatExperiencesLength", "Combat Experiences"};
  // Rules 2.5 have no retreat bonus.
  const bool retreat = bicVersionCode >= 2;
  // 36 bytes is the 32-byte name and baseHitPoints, and retreatBonus brings it to 40.
  RulesSection::Read(*this, file, combatExperiences, combatExperienceCount,
                     &RulesSet::combatExperiences, labels, retreat ? 40 : 36,
                     [&](CombatExperience& row, int32_t) {
                       row.name = file.ReadString(32, "name");
                       row.baseHitPoints = file.ReadLong("baseHitPoints");
                       if (retreat) row.retreatBonus = file.ReadLong("retreatBonus");
                     });
}

void Game::ReadNaturalResources(File& file) {
  static const RulesSection::Labels labels{"Natural Resources Count", "NaturalResource #",
                                           "naturalResourcesLength", "Natural Resources"};
  // 88 bytes is 24 + 32 for the two strings plus eight 4-byte values.
  RulesSection::Read(*this, file, naturalResources, naturalResourceCount,
                     &RulesSet::naturalResources, labels, 88, [&](NaturalResource& row, int32_t) {
                       // The name field is narrower than the key after it.
                       row.name = file.ReadString(24, "name");
                       row.civilopediaEntry = file.ReadString(32, "civilopediaEntry");
                       row.type = file.ReadLong("type");
                       row.appearanceRatio = file.ReadLong("appearanceRatio");
                       row.disappearanceProbability = file.ReadLong("disappearanceProbability");
                       row.icon = file.ReadLong("icon");
                       row.prerequisite = file.ReadLong("prerequisite");
                       row.foodBonus = file.ReadLong("foodBonus");
                       row.shieldsBonus = file.ReadLong("shieldsBonus");
                       row.commerceBonus = file.ReadLong("commerceBonus");
                     });
}

}  // namespace CIV
