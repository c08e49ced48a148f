// The value constructors the built-in sets use: texts and lists are copies the row owns.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "civ/GeneralRule.h"
#include "civ/GovernmentType.h"
#include "civ/Race.h"
#include "civ/ScenarioProperty.h"
#include "civ/Tech.h"
#include "civ/TerrainType.h"

TEST(RulesRowConstructors, CopyTextsAndLists) {
  char name[] = "Pottery";
  // A null civilopedia entry becomes an empty string, as the check below shows, rather than being
  // dereferenced.
  CIV::Tech tech(name, nullptr, 1, 2, 3, 4, 5, -1, -1, -1, -1, 0x2000);
  // Changing the caller's buffer after construction must leave the tech's name alone, which proves
  // the text was copied.
  name[0] = 'X';
  EXPECT_STREQ(tech.name.c_str(), "Pottery");
  EXPECT_STREQ(tech.civilopediaEntry.c_str(), "");
  EXPECT_EQ(tech.flagBits, 0x2000);

  CIV::GovernmentRelation source[2] = {{1, 2, 3}, {0, -4, 5}};
  CIV::GovernmentType government(0, 1, 2, 3, 4, "Despotism", "GOVT_Despotism", "a", "b", "c", "d",
                                 "e", "f", "g", "h", 5, 6, 7, 8, 2, 2, source, 9, 10, 11, 12, 13,
                                 -1, 14, 15, 16, 17, 18, 19, 20, 21);
  // The source array is changed after construction, and the row must still hold -4. So the
  // relations are a copy the row owns.
  source[1].briberyModifier = 99;
  ASSERT_NE(government.relations, nullptr);
  EXPECT_EQ(government.relationCount, 2);
  EXPECT_EQ(government.relations[1].briberyModifier, -4);
  EXPECT_EQ(government.warWeariness, 21);
  // A relation count of 8 with a null source gives a null relations pointer instead of a read
  // through null.
  CIV::GovernmentType without(0, 0, 0, 0, 0, "", "", "", "", "", "", "", "", "", "", 0, 0, 0, 0, 8,
                              8, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(without.relations, nullptr);

  const int32_t parts[] = {1, 1, 2};
  const char* const levels[] = {"Raw", "Minor"};
  CIV::GeneralRule rule("Town", "City", "Metropolis", 3, parts, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                        12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
                        31, 32, 33, 34, 35, 36, 2, levels, 37, 38, 39, 40, 41, 42);
  ASSERT_NE(rule.requiredInstancesOfSpaceshipParts, nullptr);
  // The parts array is copied: the pointer differs from the caller's array, while the values
  // match.
  EXPECT_NE(rule.requiredInstancesOfSpaceshipParts, parts);
  EXPECT_EQ(rule.requiredInstancesOfSpaceshipParts[2], 2);
  EXPECT_EQ(rule.fortificationsDefensiveBonus, 36);
  ASSERT_EQ(rule.cultureLevelNames.Count(), 2);
  EXPECT_STREQ(rule.cultureLevelNames[1].c_str(), "Minor");
  EXPECT_EQ(rule.minimumResearchTime, 42);
  // A culture level count of -1 with null names gives an empty list and no spaceship parts.
  CIV::GeneralRule none("", "", "", 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, nullptr, 0, 0,
                        0, 0, 0, 0);
  EXPECT_EQ(none.requiredInstancesOfSpaceshipParts, nullptr);
  EXPECT_EQ(none.cultureLevelNames.Count(), 0);

  const char* const cities[] = {"Rome", "Veii", "Antium"};
  const char* const leaders[] = {"Caesar"};
  const char* const forward[] = {"a.pcx", "b.pcx"};
  const char* const reverse[] = {"c.pcx", "d.pcx"};
  // City, leader and era file lists are each copied with their own counts: 3, 1 and 2 in this
  // case.
  CIV::Race race(3, cities, 1, leaders, "Caesar", "Consul", "RACE_Romans", "Roman", "Rome",
                 "Romans", 2, forward, reverse, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                 16, 17, 18);
  EXPECT_EQ(race.cityName.Count(), 3);
  EXPECT_STREQ(race.cityName[2].c_str(), "Antium");
  EXPECT_EQ(race.greatLeaderName.Count(), 1);
  EXPECT_STREQ(race.eraReverseFilename[1].c_str(), "d.pcx");
  EXPECT_EQ(race.eraForwardFilename.Count(), 2);
  EXPECT_EQ(race.plurality, 18);
}

TEST(RulesRowConstructors, ScenarioKeepsItsThresholdsThroughConstructionAndCopy) {
  const int32_t civs[] = {4, 5};
  CIV::ScenarioProperty builtIn(0, 2, 2, civs, 0x10, 77);
  EXPECT_FALSE(builtIn.DefaultGameRules);
  EXPECT_TRUE(builtIn.DefaultVictoryConditions);
  ASSERT_EQ(builtIn.PlayableCivID.Count(), 2);
  EXPECT_EQ(builtIn.PlayableCivID[1], 5);
  // The two thresholds get the values 20000 and 66 from the constructor, not from any argument
  // passed.
  EXPECT_EQ(builtIn.CultureValueFor1City, 20000);
  EXPECT_EQ(builtIn.PopulationForDomination, 66);

  CIV::ScenarioProperty target;
  target.CultureValueForCivilization = 5;
  builtIn.TerrainForDomination = 10;
  // Assignment copies the playable civs, play time and rule bits. It keeps the target's own
  // thresholds: 5 stays, and the 10 set on the source does not replace 66.
  target = builtIn;
  EXPECT_EQ(target.PlayableCivID.Count(), 2);
  EXPECT_EQ(target.TimePlayed, 77);
  EXPECT_EQ(target.VictoryConditionAndRuleSetBits, 0x10);
  EXPECT_EQ(target.CultureValueForCivilization, 5);
  EXPECT_EQ(target.TerrainForDomination, 66);

  // The last two arguments fill allowCities and allowColonies: 1 gives true and 0 gives false.
  CIV::TerrainType terrain(26, 0x01020304, "Grassland", "TERR_Grassland", 0, 0, 0, 0, 1, 2, 0, 0, 1,
                           -1, 1, 0);
  EXPECT_TRUE(terrain.allowCities);
  EXPECT_FALSE(terrain.allowColonies);
}
