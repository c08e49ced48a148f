/*
 * Reads the terrain type and world size tables of the rules through RulesSection::Read. Terrain
 * rows carry a bit set of possible resources whose byte length depends on the row's resource
 * count. They also carry two permission bytes, present only when the rules' major version is 4 or
 * more. World size rows can take their names from the built-in rule set instead of the file.
 */
#include "civ/Game.h"
#include "civ/RulesSectionReader.h"
#include "rules/BuiltInRules.h"

namespace CIV {

void Game::ReadTerrainTypes(File& file) {
  static const RulesSection::Labels labels{"Terrain Types Count", "TerrainType #",
                                           "terrainTypesLength", "TerrainTypes"};
  // The rules' own major version decides, not the version code.
  const bool permissions = version.BICMajorVersion >= 4;
  // Without permissions the row is 108 fixed bytes: the resource count, two 32-byte texts and ten
  // longs. The two permission bytes make 110, and the resource bit bytes are outside this fixed
  // size.
  RulesSection::Read(*this, file, terrainTypes, terrainTypeCount, &RulesSet::terrainTypes, labels,
                     permissions ? 110 : 108, [&](TerrainType& row, int32_t) {
                       row.numberOfPossibleResources = file.ReadLong("numberOfPossibleResources");
                       // One byte per 8 resources, rounded up; the first byte ends up highest, and
                       // only the last four bytes survive the fold.
                       int64_t resourceBytes =
                           row.numberOfPossibleResources > 0
                               ? (int64_t(row.numberOfPossibleResources) + 7) / 8
                               : 0;
                       // For example, 12 resources give (12 + 7) / 8 = 2 bytes, and bytes 0x0F
                       // then 0x03 fold to 0x0F03. A count of zero or less reads no bytes and
                       // leaves the bits at 0.
                       uint32_t folded = 0;
                       for (int64_t b = 0; b < resourceBytes; ++b)
                         folded = (folded << 8) + uint32_t(file.ReadByte("possibleResourcesBits"));
                       row.possibleResourcesBits = int32_t(folded);
                       row.name = file.ReadString(32, "name");
                       row.civilopediaEntry = file.ReadString(32, "civilopediaEentry");
                       row.foodBonus = file.ReadLong("foodBonus");
                       row.shieldsBonus = file.ReadLong("shieldsBonus");
                       row.commerceBonus = file.ReadLong("commerceBonus");
                       row.defenseBonus = file.ReadLong("defenseBonus");
                       row.movementCost = file.ReadLong("movementCost");
                       row.food = file.ReadLong("food");
                       row.shields = file.ReadLong("shields");
                       row.commerce = file.ReadLong("commerce");
                       row.workerJob = file.ReadLong("workerJob");
                       row.pollutionEffect = file.ReadLong("pollutionEffect");
                       // Older rules end the row here, so allowCities and allowColonies are not
                       // set from the file.
                       if (!permissions) return;
                       row.allowCities = file.ReadByte("allowCities") == 1;
                       row.allowColonies = file.ReadByte("allowColonies") == 1;
                     });
}

void Game::ReadWorldSizes(File& file) {
  static const RulesSection::Labels labels{"World Size Infos Count", "WorldSizeInfo #",
                                           "worldSizeInfosLength", "WorldSizeInfos"};
  // The 80 bytes are two longs, 24 skipped bytes, a 32-byte name and four longs.
  RulesSection::Read(*this, file, worldSizeInfos, worldSizeInfoCount, &RulesSet::worldSizeInfos,
                     labels, 80, [&](WorldSizeInfo& row, int32_t i) {
                       row.optimalNumberOfCities = file.ReadLong("optimalNumberOfCities");
                       row.techRate = file.ReadLong("techRate");
                       file.SkipBytes(24, "UNKNOWN", false);
                       row.name = file.ReadString(32, "name");
                       // The stored name is always read to keep the cursor in place. With
                       // useDefaultNames it is replaced by the built-in name at the same index,
                       // but only when the built-in table has that row.
                       if (useDefaultNames) {
                         const RulesSet* names = BuiltInRulesB();
                         if (i < names->worldSizeInfoCount)
                           row.name = names->worldSizeInfos[i].name;
                       }
                       row.height = file.ReadLong("height");
                       row.distanceBetweenCivs = file.ReadLong("distanceBetweenCivs");
                       row.numberOfCivs = file.ReadLong("numberOfCivs");
                       row.width = file.ReadLong("width");
                     });
}

}  // namespace CIV
