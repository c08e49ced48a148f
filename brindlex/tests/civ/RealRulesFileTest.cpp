// The stand-alone rules file of a game modification, as the game wrote it: every section is
// dispatched and read to the end of the data, and the trace accounts for nearly every byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "civ/Game.h"
#include "support/ReaderError.h"

using CIV::Game;
using TestFiles::ReaderError;

namespace {

std::string RealRulesPath() {
  std::string path = std::string(TERRAVANE_TESTDATA) + "/rules/mod-a.biq";
  return std::filesystem::exists(path) ? path : std::string();
}

}  // namespace

TEST(RealRulesFile, LoadsEverySection) {
  std::string path = RealRulesPath();
  if (path.empty()) GTEST_SKIP() << "real game files not present";
  Game game;
  ASSERT_EQ(ReaderError([&] { game.Load(path.c_str(), false, false); }), "");
  EXPECT_EQ(game.version.BICMajorVersion, 12);
  EXPECT_EQ(game.version.BICMinorVersion, 8);
  EXPECT_EQ(game.versionCode, 11);
  EXPECT_EQ(game.savVersionCode, 11);
  EXPECT_EQ(game.builtInRules, nullptr);

  struct Count {
    const char* section;
    int32_t read;
    int32_t expected;
  } counts[] = {
      {"BLDG", game.buildingTypeCount, 83},
      {"CTZN", game.citizenTypeCount, 6},
      {"CULT", game.cultureOpinionCount, 6},
      {"DIFF", game.difficultyLevelCount, 8},
      {"ERAS", game.eraCount, 4},
      {"ESPN", game.espionageCount, 9},
      {"EXPR", game.combatExperienceCount, 4},
      {"GOOD", game.naturalResourceCount, 26},
      {"GOVT", game.governmentTypeCount, 9},
      {"RULE", game.generalRuleCount, 1},
      {"PRTO", game.unitTypeCount, 156},
      {"RACE", game.raceCount, 32},
      {"TECH", game.techCount, 91},
      {"TFRM", game.workerJobCount, 13},
      {"TERR", game.terrainTypeCount, 14},
      {"WSIZ", game.worldSizeInfoCount, 5},
  };
  for (const Count& c : counts) EXPECT_EQ(c.read, c.expected) << c.section;

  // Values whose place in the row the layouts decide.
  EXPECT_STREQ(game.unitTypes[0].name.c_str(), "Settler");
  EXPECT_STREQ(game.unitTypes[0].civilopediaEntry.c_str(), "PRTO_Settler");
  EXPECT_EQ(game.unitTypes[0].aiStrategyBits, 0x2000);
  EXPECT_EQ(game.unitTypes[0].shieldCost, 30);
  EXPECT_STREQ(game.terrainTypes[0].name.c_str(), "Desert");
  EXPECT_EQ(game.terrainTypes[0].numberOfPossibleResources, 26);
  EXPECT_TRUE(game.terrainTypes[0].allowCities);
  EXPECT_STREQ(game.worldSizeInfos[0].name.c_str(), "Tiny");
  EXPECT_EQ(game.worldSizeInfos[0].width, 60);
  EXPECT_EQ(game.worldSizeInfos[0].height, 60);
  EXPECT_EQ(game.governmentTypes[0].relationCount, 9);
  EXPECT_EQ(game.races[1].greatLeaderName.Count(), 8);
  EXPECT_EQ(game.races[1].eraForwardFilename.Count(), 4);
  EXPECT_EQ(game.scenario.PlayableCivID.Count(), 31);
  EXPECT_EQ(game.scenario.CultureValueFor1City, 20000);
  EXPECT_EQ(game.scenario.CultureValueForCivilization, 100000);
  EXPECT_TRUE(game.civilizationCultureLimitScalesWithMapSize);
}

TEST(RealRulesFile, TraceAccountsForNearlyEveryByte) {
  std::string path = RealRulesPath();
  if (path.empty()) GTEST_SKIP() << "real game files not present";
  Game game;
  testing::internal::CaptureStdout();
  std::string error = ReaderError([&] { game.Load(path.c_str(), true, false); });
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(error, "");
  size_t at = out.find("Unknown = ");
  ASSERT_NE(at, std::string::npos);
  int unknown = 0;
  double share = 100;
  ASSERT_EQ(std::sscanf(out.c_str() + at, "Unknown = %d bytes (%lf%%)", &unknown, &share), 2);
  // What stays unknown are the bytes the rows hold beyond the fields read, the flavours and
  // the fields read as passed over; a layout gone wrong leaves far more.
  EXPECT_LT(share, 15.0) << out.substr(out.find("Closing file"));
  EXPECT_NE(out.find("FileSize = 215463 bytes"), std::string::npos);
}
