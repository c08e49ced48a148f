// Default names, the scenario settings and flavours of rules, and the trace labels by which a
// real file's layout is checked.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "civ/Game.h"
#include "rules/BuiltInRules.h"
#include "support/RulesLoading.h"

using CIV::Game;
using TestFiles::Bytes;
using TestFiles::Concat;
using TestFiles::Record;
using TestFiles::RowBytes;
using TestFiles::RulesSection;
using namespace RulesTests;

namespace {

// Builds a DIFF section of `count` rows, each written with layout `bic`. Row i is named "Own i",
// except row 1, which gets an empty name, so the tests can see whether an empty name is replaced
// or kept. The second constructor argument i is read back as numberOfCitizensBornContent, so the
// last row of 7 carries 6.
Bytes Difficulties(int32_t count, int bic) {
  std::vector<Record> rows;
  for (int32_t i = 0; i < count; ++i) {
    CIV::DifficultyLevel level(i == 1 ? "" : ("Own " + std::to_string(i)).c_str(), i, 0, 0, 0, 0, 0,
                               0, 0, 0, 0, 0, 0, 0);
    rows.push_back(TestFiles::DifficultyLevelRow(level, bic));
  }
  return RulesSection("DIFF", RowBytes(rows));
}

// Copies the first `count` names into std::string so that whole lists compare with EXPECT_EQ.
// `rows` must hold at least `count` entries.
std::vector<std::string> Names(const CIV::DifficultyLevel* rows, int32_t count) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < count; ++i) names.push_back(rows[i].name.c_str());
  return names;
}

}  // namespace

TEST(RulesDefaultNames, DifficultyLevelsTakeTheBuiltInNamesOfTheirVersion) {
  const RulesSet* set = BuiltInRulesB();
  ASSERT_GE(set->difficultyLevelCount, 1);
  // The highest level's name is taken from set B rather than written out, so the expected list
  // follows whatever that set holds.
  const std::string highest = set->difficultyLevels[set->difficultyLevelCount - 1].name.c_str();
  const std::vector<std::string> older{"Chieftain", "Warlord", "Regent", "Monarch",
                                       "Emperor",   "Deity",   "Own 6"};
  const std::vector<std::string> newer{"Chieftain", "Warlord", "Regent", "Monarch", "Emperor",
                                       "Demigod",   "Deity",   highest,  "Own 8"};
  struct Case {
    Layout layout;
    int32_t rows;
    bool defaultNames;
    std::vector<std::string> expected;
  } cases[] = {
      {rules4_1, 7, true, older},
      {rules2_5, 7, true, older},
      {rules12_8, 9, true, newer},
      {rules12_6, 9, true, newer},
      {rules12_8, 3, false, {"Own 0", "", "Own 2"}},
  };
  for (const Case& c : cases) {
    Game game;
    // LoadRules returns an empty string on success and the reader's error text otherwise, so a
    // failed load shows its message here.
    ASSERT_EQ(LoadRules(game, Difficulties(c.rows, c.layout.bic), c.layout, c.defaultNames), "");
    EXPECT_EQ(Names(game.difficultyLevels, game.difficultyLevelCount), c.expected) << c.layout.bic;
    // Replacing names must leave the other fields alone: the last row still holds its index, for
    // example 6 when there are 7 rows.
    EXPECT_EQ(game.difficultyLevels[c.rows - 1].numberOfCitizensBornContent, c.rows - 1);
  }
}

// Set B has 5 world sizes and the file has 7. With default names, rows 0 to 4 take set B's names
// and rows 5 and 6 keep "Size 5" and "Size 6". A unit whose civilopedia entry is "PRTO_Settler"
// takes set B's name for that entry. The unit with entry "PRTO_Hoplite_Own" keeps "Hoplite" in
// both modes.
TEST(RulesDefaultNames, WorldSizesAndUnitTypesTakeTheNamesOfTheNewestSet) {
  const RulesSet* set = BuiltInRulesB();
  ASSERT_EQ(set->worldSizeInfoCount, 5);
  std::vector<Record> sizes;
  for (int i = 0; i < 7; ++i)
    sizes.push_back(TestFiles::WorldSizeInfoRow(
        CIV::WorldSizeInfo(i, i, ("Size " + std::to_string(i)).c_str(), i, i, i, i)));
  // The seventh constructor argument, 30, is read back as shieldCost. This shows that the name
  // lookup does not disturb the other fields of the row.
  CIV::UnitType settler(0, "Colonist", "PRTO_Settler", 0, 0, 0, 30, 0, 0, 0, 0, 2, 0, 1, -1, -1, -1,
                        -1, -1, 0, 0x2000, 0, 0, 0, 0, -1, 0, 0);
  CIV::UnitType unknown(0, "Hoplite", "PRTO_Hoplite_Own", 0, 0, 0, 30, 2, 0, 1, 0, 0, 0, 1, -1, -1,
                        -1, -1, -1, 0, 0, 0, 0, 0, 0, -1, 0, 0);
  Bytes sections =
      Concat({RulesSection("WSIZ", RowBytes(sizes)),
              RulesSection("PRTO", RowBytes({TestFiles::UnitTypeRow(settler, 11, 0),
                                             TestFiles::UnitTypeRow(unknown, 11, 0)}))});
  // Finds the set B unit with the "PRTO_Settler" entry; its name is what the settler must carry
  // when default names are on. If several units match, the last one wins.
  const char* builtInSettler = nullptr;
  for (int32_t i = 0; i < set->unitTypeCount; ++i) {
    if (std::string(set->unitTypes[i].civilopediaEntry.c_str()) == "PRTO_Settler")
      builtInSettler = set->unitTypes[i].name.c_str();
  }
  ASSERT_NE(builtInSettler, nullptr);
  for (bool defaultNames : {true, false}) {
    Game game;
    ASSERT_EQ(LoadRules(game, sections, rules12_8, defaultNames), "");
    ASSERT_EQ(game.worldSizeInfoCount, 7);
    for (int32_t i = 0; i < 7; ++i) {
      std::string own = "Size " + std::to_string(i);
      // Only indexes below set B's count of 5 are renamed, and only when default names are on.
      EXPECT_EQ(game.worldSizeInfos[i].name.c_str(),
                defaultNames && i < 5 ? std::string(set->worldSizeInfos[i].name.c_str()) : own);
    }
    EXPECT_STREQ(game.unitTypes[0].name.c_str(), defaultNames ? builtInSettler : "Colonist");
    EXPECT_STREQ(game.unitTypes[1].name.c_str(), "Hoplite");
    EXPECT_EQ(game.unitTypes[0].shieldCost, 30);
  }
}

// The scenario is written with the thresholds 25000, 150000, 50 and 40. Layouts up to 11.18 do not
// read them, so the defaults 20000, 100000, 66 and 66 remain; 11.19 and later read them. The
// scaling flag is read only from 11.19 on. In these cases a stored byte of 0 yields true, while 1
// under 12.6 and 2 under 12.8 yield false.
TEST(RulesScenario, SettingsByVersionCode) {
  std::vector<int32_t> civs{3, 7, 11};
  // The first two arguments come back as DefaultGameRules false and DefaultVictoryConditions true.
  // The civ list has three entries, and the last one, 11, is checked.
  CIV::ScenarioProperty scenario(0, 1, int32_t(civs.size()), civs.data(), int32_t(0x80000011), 0);
  scenario.CultureValueFor1City = 25000;
  scenario.CultureValueForCivilization = 150000;
  scenario.TerrainForDomination = 50;
  scenario.PopulationForDomination = 40;
  struct Case {
    Layout layout;
    uint8_t cultureLimitByte;
    bool thresholdsRead;
    bool scales;
  } cases[] = {
      {rules4_1, 0, false, false}, {rules11_17, 0, false, false}, {rules11_18, 0, false, false},
      {rules11_19, 0, true, true}, {rules12_6, 1, true, false},   {rules12_8, 0, true, true},
      {rules12_8, 2, true, false},
  };
  for (const Case& c : cases) {
    // Bytes after the fields are passed over up to the entry's length.
    Bytes section = TestFiles::ScenarioSection(scenario, c.layout.bic, c.cultureLimitByte, 33);
    Game game;
    // An empty TECH section follows the scenario. techCount 0 shows that the reader passed over
    // exactly the entry's length and landed on it.
    ASSERT_EQ(LoadRules(game, Concat({section, RulesSection("TECH", {})}), c.layout), "")
        << c.layout.bic;
    const CIV::ScenarioProperty& read = game.scenario;
    EXPECT_FALSE(read.DefaultGameRules);
    EXPECT_TRUE(read.DefaultVictoryConditions);
    ASSERT_EQ(read.PlayableCivID.Count(), 3);
    EXPECT_EQ(read.PlayableCivID[2], 11);
    EXPECT_EQ(read.VictoryConditionAndRuleSetBits, int32_t(0x80000011));
    EXPECT_EQ(read.CultureValueFor1City, c.thresholdsRead ? 25000 : 20000) << c.layout.bic;
    EXPECT_EQ(read.CultureValueForCivilization, c.thresholdsRead ? 150000 : 100000);
    EXPECT_EQ(read.TerrainForDomination, c.thresholdsRead ? 50 : 66);
    EXPECT_EQ(read.PopulationForDomination, c.thresholdsRead ? 40 : 66);
    EXPECT_EQ(game.civilizationCultureLimitScalesWithMapSize, c.scales) << c.layout.bic;
    EXPECT_EQ(game.techCount, 0);
  }
  // The offsets of rules embedded in a 24.8 save with three civilizations.
  EXPECT_EQ(TestFiles::ScenarioEntrySize(9, 3), 6674u);
}

// LoadEmbeddedRules picks the rules layout from the save's major and minor numbers. An 18.7 save
// reads the code-7 layout, which has no thresholds, so the default 20000 and a false flag remain.
// A 24.8 save reads code 9, which carries the stored 1234 and the flag.
TEST(RulesScenario, TheSaveVersionDecidesTheLayoutOfEmbeddedRules) {
  std::vector<int32_t> civs{1, 2};
  CIV::ScenarioProperty scenario(1, 1, 2, civs.data(), 5, 0);
  scenario.CultureValueFor1City = 1234;
  // A save of 18.7 (code 7) with rules of 12.8: the time settings and folders, no thresholds.
  Game older;
  ASSERT_EQ(LoadEmbeddedRules(older, 18, 7, TestFiles::ScenarioSection(scenario, 7, 0)), "");
  EXPECT_EQ(older.scenario.CultureValueFor1City, 20000);
  EXPECT_FALSE(older.civilizationCultureLimitScalesWithMapSize);
  // A save of 24.8 (code 9): the thresholds and the flag.
  Game newer;
  ASSERT_EQ(LoadEmbeddedRules(newer, 24, 8, TestFiles::ScenarioSection(scenario, 9, 0)), "");
  EXPECT_EQ(newer.scenario.CultureValueFor1City, 1234);
  EXPECT_TRUE(newer.civilizationCultureLimitScalesWithMapSize);
}

TEST(RulesScenario, DamagedSettingsFail) {
  CIV::ScenarioProperty scenario;
  // `whole` is a valid single-entry section, and every damaged case below is derived from it or
  // built alongside it.
  Bytes whole = TestFiles::ScenarioSection(scenario, 11, 0);
  Bytes shortEntry = whole;
  // Length at offset 8 of the section, one byte short of the fields.
  const int32_t length = int32_t(TestFiles::ScenarioEntrySize(11, 0)) - 1;
  // Writes the shortened length into bytes 8 to 11, least significant byte first. The reader then
  // reads every field, finds itself past the stated end of the entry and has to skip backwards.
  // The eight zero bytes added below keep an end-of-file error from coming first.
  for (int i = 0; i < 4; ++i) shortEntry[8 + i] = uint8_t(uint32_t(length) >> (8 * i));
  struct Case {
    Bytes section;
    const char* error;
  } cases[] = {
      {TestFiles::ScenarioSection(scenario, 11, 0, 0, 0), "More than 1 entry in BIC.GAME"},
      {TestFiles::ScenarioSection(scenario, 11, 0, 0, 2), "More than 1 entry in BIC.GAME"},
      {Concat({shortEntry, Bytes(8, 0)}), "CIV::File::SkipBytes : Trying to skip backwards"},
      {Bytes(whole.begin(), whole.end() - 300), "CIV::File::ReadString : EOF"},
  };
  for (const Case& c : cases) {
    Game game;
    EXPECT_EQ(LoadRules(game, c.section), c.error);
  }
  // "DefaultGameRules" stored as 2 is false.
  Bytes two = whole;
  // Offset 12 is the first byte after the 4-byte length at offset 8.
  two[12] = 2;
  Game game;
  ASSERT_EQ(LoadRules(game, two), "");
  EXPECT_FALSE(game.scenario.DefaultGameRules);
}

// The flavour section is passed over by its own layout, so the TECH section after it reads in
// full. A trailing flavour section built from {-4} also loads without error. Cutting five bytes
// from a flavour section makes the skip run past the end of the file.
TEST(RulesFlavors, PassedOverByTheirOwnLayout) {
  CIV::Tech tech("After", "TECH_After", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
  Bytes flavors = TestFiles::FlavorSection({0, 3});
  // Pins the builder's size for these values, so the five-byte cut below is known to land inside
  // the section.
  EXPECT_EQ(flavors.size(), 4u + 548);
  Game game;
  ASSERT_EQ(
      LoadRules(game, Concat({flavors, RulesSection("TECH", RowBytes({TestFiles::TechRow(tech)})),
                              TestFiles::FlavorSection({-4})})),
      "");
  ASSERT_EQ(game.techCount, 1);
  EXPECT_STREQ(game.techs[0].name.c_str(), "After");
  Game cut;
  EXPECT_EQ(LoadRules(cut, Bytes(flavors.begin(), flavors.end() - 5)),
            "CIV::File::SkipBytes : seek failed");
}

// Every section's own words in the trace: the count, the row line, the row length and labels
// with a typing of their own.
TEST(RulesTrace, SectionsTraceTheirOwnLabels) {
  // One relation gives the government row a "Performance vs Government Type #0" block to trace.
  CIV::GovernmentType government;
  government.relationCount = 1;
  government.relations = new CIV::GovernmentRelation[1];
  CIV::GeneralRule rule;
  CIV::Race race;
  CIV::WorldMapInfo map;
  CIV::ScenarioProperty scenario;
  // The races come before the eras, so their rows hold no era file names.
  Bytes sections = Concat({
      RulesSection("RACE", RowBytes({TestFiles::RaceRow(race)})),
      RulesSection("BLDG", RowBytes({TestFiles::BuildingTypeRow({}, 11, "")})),
      RulesSection("CTZN", RowBytes({TestFiles::CitizenTypeRow({})})),
      RulesSection("CULT", RowBytes({TestFiles::CultureOpinionRow({})})),
      RulesSection("DIFF", RowBytes({TestFiles::DifficultyLevelRow({}, 11)})),
      RulesSection("ERAS", RowBytes({TestFiles::EraRow({})})),
      RulesSection("ESPN", RowBytes({TestFiles::EspionageRow({}, 11)})),
      RulesSection("EXPR", RowBytes({TestFiles::CombatExperienceRow({}, 11)})),
      RulesSection("GOOD", RowBytes({TestFiles::NaturalResourceRow({})})),
      RulesSection("GOVT", RowBytes({TestFiles::GovernmentTypeRow(government)})),
      RulesSection("RULE", RowBytes({TestFiles::GeneralRuleRow(rule, 11)})),
      RulesSection("TERR", RowBytes({TestFiles::TerrainTypeRow({}, {}, 12)})),
      RulesSection("PRTO", RowBytes({TestFiles::UnitTypeRow({}, 11, 1)})),
      RulesSection("TECH", RowBytes({TestFiles::TechRow({})})),
      RulesSection("TFRM", RowBytes({TestFiles::WorkerJobRow({})})),
      RulesSection("WSIZ", RowBytes({TestFiles::WorldSizeInfoRow({})})),
      RulesSection("WCHR", RowBytes({Record(4)})),
      RulesSection("WMAP", RowBytes({TestFiles::WorldMapInfoRow(map)})),
      RulesSection("TILE", RowBytes({TestFiles::RulesTileRow({})})),
      RulesSection("CONT", RowBytes({TestFiles::ContinentRow({})})),
      TestFiles::ScenarioSection(scenario, 11, 0),
  });
  // Every section is written with 12.8 row layouts into a real temporary .biq file, so the trace
  // comes from the full file reader.
  TestFiles::TempFile temp(TestFiles::BuildRulesFile(Version(rules12_8), sections), "trace.biq");
  Game game;
  testing::internal::CaptureStdout();
  // Load is called with true as its second argument, and its standard output is captured.
  // ReaderError turns a thrown reader error into its text, or into an empty string when the load
  // succeeds.
  std::string error = TestFiles::ReaderError([&] { game.Load(temp.path(), true, false); });
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(error, "");
  // Each label must match exactly, including the byte width in parentheses. Several rows check a
  // label whose typing differs from the field's usual spelling.
  const char* const lines[] = {
      "Build Types Count(4) = 1\n",
      "   BuildingType #0\n",
      "      buildingTypesLength(4) = 252\n",
      "      description(64) = \"\"\n",
      "      greatWondersBits(4) = 0x00000000\n",
      "Citizen Types Count(4) = 1\n",
      "   CitizenType #0\n",
      "      citizenTypesLength(4) = 116\n",
      "Culture Opinions Count(4) = 1\n",
      "   CultureOpinion #0\n",
      "      cultureOpinionsLength(4) = 88\n",
      "Difficulty Levels Count(4) = 1\n",
      "   DifficultyLevel #0\n",
      "      difficultyLevelsLength(4) = 116\n",
      "Eras Count(4) = 1\n",
      "   Era #0\n",
      "      erasLength(4) = 260\n",
      "Espionages Count(4) = 1\n",
      "   Espionage #0\n",
      "      espionagesLength(4) = 232\n",
      "      missionPerformedByBits(4) = 0x00000000\n",
      "Combat Experiences Count(4) = 1\n",
      "   CombatExperience #0\n",
      "      combatExperiencesLength(4) = 40\n",
      "Natural Resources Count(4) = 1\n",
      "   NaturalResource #0\n",
      "      naturalResourcesLength(4) = 88\n",
      "Government Types Count(4) = 1\n",
      "   GovernmentType #0\n",
      "      governmentTypesLength(4) = 476\n",
      "         Performance vs Government Type #0\n",
      "            canBribeThisGovernmentType(4) = 0\n",
      "General Rules Count(4) = 1\n",
      "   GeneralRule #0\n",
      "      generalRulesLength(4) = 288\n",
      "      citiesNeededToAupportAnArmy(4) = 0\n",
      "Terrain Types Count(4) = 1\n",
      "   TerrainType #0\n",
      "      terrainTypesLength(4) = 110\n",
      "      civilopediaEentry(32) = \"\"\n",
      "Unit Types Count(4) = 1\n",
      "   UnitType #0\n",
      "      unitTypesLength(4) = 197\n",
      "      useExactCost(4) = 0\n",
      "Races Count(4) = 1\n",
      "   Races #0\n",
      "      racesLength(4) = 288\n",
      "Techs Count(4) = 1\n",
      "   Tech #0\n",
      "      techsLength(4) = 104\n",
      "Worker Jobs Count(4) = 1\n",
      "   WorkerJob #0\n",
      "      workerJobsLength(4) = 112\n",
      "World Size Infos Count(4) = 1\n",
      "   WorldSizeInfo #0\n",
      "      worldSizeInfosLength(4) = 80\n",
      "World Characteristics Count(4) = 1\n",
      "   WorldCharacteristic #0\n",
      "      worldCharacteristicsLength(4) = 4\n",
      "World Map Infos Count(4) = 1\n",
      "   WorldMapInfo #0\n",
      "      worldMapInfosLength(4) = 40\n",
      "Tiles Count(4) = 1\n",
      "   Tile #0\n",
      "      tilesLength(4) = 22\n",
      "      file(1) = 0\n      xtgc.pcx\n",
      "Continents Count(4) = 1\n",
      "   Continent #0\n",
      "      continentsLength(4) = 8\n",
      "   NumberOfPlayableCivs(4) = 0\n",
      "   civilizationCultureLimitScalesWithMapSize(1) = 0\n",
      "   (4) = 12294\n",
      "   alliance name #4(256) = \"Alliance 4\"\n",
  };
  // Each line is searched for anywhere in the output, so their order is not checked. A missing
  // line is reported by its text.
  for (const char* line : lines) EXPECT_NE(out.find(line), std::string::npos) << line;
}
