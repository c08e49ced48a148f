/*
 * Reads the race table of the rules through RulesSection::Read, supplying a lambda that fills one
 * Race row in file order. Each row begins with two variable lists, city names and great leader
 * names, each a count followed by fixed-width strings. Then come fixed text fields, two filename
 * lists sized by the era count already in place, and eighteen longs. The era table therefore has
 * to be read before this section, since eraCount fixes both the row layout and the fixed size
 * passed for each row.
 */
#include "civ/Game.h"
#include "civ/RulesSectionReader.h"

namespace CIV {

namespace {

// A list whose length the row gives: sized only when the data left can hold it.
void ReadTexts(File& file, QUIV::ArrayByVal<QUIV::String>& list, int32_t count, int32_t width,
               const char* label) {
  file.CheckCount(count, width);
  list.SetCount(count);
  // Each entry takes exactly width bytes whatever text it holds, so the cursor moves count times
  // width bytes.
  for (int32_t j = 0; j < count; ++j) list[j] = file.ReadString(width, label);
}

}  // namespace

void Game::ReadRaces(File& file) {
  static const RulesSection::Labels labels{"Races Count", "Races #", "racesLength", "Races"};
  // One pair of era file names per era of the table in place when the section is read.
  const int32_t eraFiles = eraCount > 0 ? eraCount : 0;
  // The fixed size is the two list counts (8), the six text fields 32+24+32+40+40+40 (208), two
  // 260-byte names per era (520) and eighteen longs (72). With 4 eras that is 8 + 208 + 2080 + 72
  // = 2368 bytes; the name lists read by ReadTexts are not part of it.
  RulesSection::Read(*this, file, races, raceCount, &RulesSet::races, labels,
                     8 + 208 + 520 * int64_t(eraFiles) + 72, [&](Race& row, int32_t) {
                       int32_t cities = file.ReadLong("numberOfCityNames");
                       file.Indent();
                       ReadTexts(file, row.cityName, cities, 24, "cityName");
                       file.Unindent();
                       int32_t leaders = file.ReadLong("numberOfGreatLeaders");
                       file.Indent();
                       ReadTexts(file, row.greatLeaderName, leaders, 32, "greatLeaderName");
                       file.Unindent();
                       row.leaderName = file.ReadString(32, "leaderName");
                       row.leaderTitle = file.ReadString(24, "leaderTitle");
                       row.civilopediaEntry = file.ReadString(32, "civilopediaEntry");
                       row.adjective = file.ReadString(40, "adjective");
                       row.civilizationName = file.ReadString(40, "civilizationName");
                       row.noun = file.ReadString(40, "noun");
                       file.Indent();
                       // Both filename lists are sized to eraFiles, and the file stores all
                       // forward names before all reverse names, so the two loops must keep this
                       // order.
                       row.eraForwardFilename.SetCount(eraFiles);
                       row.eraReverseFilename.SetCount(eraFiles);
                       for (int32_t e = 0; e < eraFiles; ++e)
                         row.eraForwardFilename[e] = file.ReadString(260, "eraForwardFilename");
                       for (int32_t e = 0; e < eraFiles; ++e)
                         row.eraReverseFilename[e] = file.ReadString(260, "eraReverseFilename");
                       file.Unindent();
                       row.cultureGroup = file.ReadLong("cultureGroup");
                       row.leaderGender = file.ReadLong("leaderGender");
                       row.civilizationGender = file.ReadLong("civilizationGender");
                       row.aggressionLevel = file.ReadLong("aggressionLevel");
                       row.uniqueCivilizationCounter = file.ReadLong("uniqueCivilizationCounter");
                       row.shunnedGovernment = file.ReadLong("shunnedGovernment");
                       row.favoriteGovernment = file.ReadLong("favoriteGovernment");
                       row.defaultColor = file.ReadLong("defaultColor");
                       row.uniqueColor = file.ReadLong("uniqueColor");
                       row.freeTech1Index = file.ReadLong("freeTech1Index");
                       row.freeTech2Index = file.ReadLong("freeTech2Index");
                       row.freeTech3Index = file.ReadLong("freeTech3Index");
                       row.freeTech4Index = file.ReadLong("freeTech4Index");
                       row.bonusesBits = file.ReadLong("bonusesBits");
                       row.governorSettingsBits = file.ReadLong("governorSettingsBits");
                       row.buildNeverBits = file.ReadLong("buildNeverBits");
                       row.buildOftenBits = file.ReadLong("buildOftenBits");
                       row.plurality = file.ReadLong("plurality");
                     });
}

}  // namespace CIV
