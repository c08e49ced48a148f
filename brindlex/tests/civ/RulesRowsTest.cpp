// Every rules section with fixed-size rows: each layout variant read back into the right fields
// (a row read and written again gives the bytes it was read from), rows passed over to their
// declared end, and rows shorter than their fields refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "civ/Game.h"
#include "support/RulesLoading.h"

using CIV::Game;
using TestFiles::Bytes;
using TestFiles::Concat;
using TestFiles::Record;
using TestFiles::RowBytes;
using TestFiles::RulesSection;
using namespace RulesTests;

namespace {

// This is the failure when a row's declared length ends before the bytes its fields have already
// used. The reader would then have to move backwards to reach the row's end.
const char* const skipBackwards = "CIV::File::SkipBytes : Trying to skip backwards";

// Checks that each row of the table, written again, gives the row it was read from.
template <class Row, class Build>
void ExpectRows(const Row* table, int32_t count, const std::vector<Record>& expected, Build build) {
  // These ASSERTs return only from this helper, so the calling test continues with its other
  // checks after a failure here.
  ASSERT_EQ(count, int32_t(expected.size()));
  ASSERT_NE(table, nullptr);
  for (int32_t i = 0; i < count; ++i) EXPECT_TRUE(SameRow(build(table[i]), expected[i])) << i;
}

}  // namespace

TEST(RulesRows, BuildingTypes) {
  // Each layout writes and reads its own row shape, so one round trip per layout covers every
  // variant.
  for (const Layout& layout : {rules2_5, rules2_10, rules12_8}) {
    Sentinels s{1};
    // Rows of the built-in style: texts, indexes and the four bit sets.
    CIV::BuildingType palace(fullWidth32, "", s(), s(), s(), s(), s(), s(), s(), s(), s(), s(), s(),
                             s(), s(), s(), s(), s(), s(), s(), s(), s(), s(), s(), s(), s(), s(),
                             s(), int32_t(0x80000001), s(), s(), s(), s());
    CIV::BuildingType harbor("Harbor", "BLDG_Harbor", s(), s(), s(), s(), s(), s(), s(), s(), s(),
                             s(), s(), s(), s(), s(), s(), s(), s(), s(), s(), s(), s(), s(), s(),
                             s(), s(), s(), 1 << 20, s(), s(), 1, s());
    // The description is read and dropped; the round trip writes it back the same.
    const std::string description = "A building";
    // The expected rows have no extra bytes, so the comparison holds only if the 20 extra bytes of
    // the first row were skipped and not read into fields.
    std::vector<Record> expected{TestFiles::BuildingTypeRow(palace, layout.bic, description),
                                 TestFiles::BuildingTypeRow(harbor, layout.bic, description)};
    // The first row carries 20 more bytes than its fields, passed over.
    Bytes section = RulesSection(
        "BLDG",
        RowBytes({TestFiles::BuildingTypeRow(palace, layout.bic, description, 20), expected[1]}));
    Game game;
    ASSERT_EQ(LoadRules(game, section, layout), "") << layout.bic;
    ExpectRows(game.buildingTypes, game.buildingTypeCount, expected,
               [&](const CIV::BuildingType& row) {
                 return TestFiles::BuildingTypeRow(row, layout.bic, description);
               });
    // Layout bic 1 has no army requirement, so that field keeps its zero default.
    if (layout.bic == 1) {
      EXPECT_EQ(game.buildingTypes[0].armiesCountRequired, 0);
    }
    EXPECT_STREQ(game.buildingTypes[0].name.c_str(), fullWidth32);
    EXPECT_EQ(game.buildingTypes[1].greatWondersBits, 1);
  }
}

TEST(RulesRows, CitizensCultureDifficultyAndEras) {
  Sentinels s{100};
  CIV::CitizenType entertainer(s(), "Entertainer", "CTZN_Entertainer", "Entertainers", -1, s(), s(),
                               s());
  // The full-width name and empty key check that a name filling its field does not run into the
  // key.
  CIV::CitizenType scientist(s(), fullWidth32, "", "Scientists", s(), s(), s(), s());
  CIV::CultureOpinion opinion("In awe of", s(), s(), s(), s(), s(), s());
  CIV::Era era("Ancient Times", "ERAS_Ancient_Times", "R1", "R2", "", "R4", fullWidth32, s());
  Game game;
  ASSERT_EQ(
      LoadRules(game,
                Concat({RulesSection("CTZN", RowBytes({TestFiles::CitizenTypeRow(entertainer, 9),
                                                       TestFiles::CitizenTypeRow(scientist)})),
                        RulesSection("CULT", RowBytes({TestFiles::CultureOpinionRow(opinion, 3)})),
                        RulesSection("ERAS", RowBytes({TestFiles::EraRow(era)}))})),
      "");
  ExpectRows(game.citizenTypes, game.citizenTypeCount,
             {TestFiles::CitizenTypeRow(entertainer), TestFiles::CitizenTypeRow(scientist)},
             [](const CIV::CitizenType& row) { return TestFiles::CitizenTypeRow(row); });
  ExpectRows(game.cultureOpinions, game.cultureOpinionCount,
             {TestFiles::CultureOpinionRow(opinion)},
             [](const CIV::CultureOpinion& row) { return TestFiles::CultureOpinionRow(row); });
  ExpectRows(game.eras, game.eraCount, {TestFiles::EraRow(era)},
             [](const CIV::Era& row) { return TestFiles::EraRow(row); });

  for (const Layout& layout : {rules2_5, rules12_8}) {
    CIV::DifficultyLevel level("Regent", s(), s(), s(), s(), s(), s(), s(), s(), s(), s(), s(), s(),
                               s());
    Game other;
    Bytes section =
        RulesSection("DIFF", RowBytes({TestFiles::DifficultyLevelRow(level, layout.bic)}));
    ASSERT_EQ(LoadRules(other, section, layout), "");
    ExpectRows(other.difficultyLevels, other.difficultyLevelCount,
               {TestFiles::DifficultyLevelRow(level, layout.bic)},
               [&](const CIV::DifficultyLevel& row) {
                 return TestFiles::DifficultyLevelRow(row, layout.bic);
               });
    // Layout bic 1 has neither of these fields, so both keep their zero defaults.
    if (layout.bic == 1) {
      EXPECT_EQ(other.difficultyLevels[0].maxGovernmentTransitionTime, 0);
      EXPECT_EQ(other.difficultyLevels[0].corruptionPercentage, 0);
    }
  }
}

TEST(RulesRows, CultureOpinionsOfOldRulesStartWithEightBytes) {
  CIV::CultureOpinion opinion("Admires", 1, 2, 3, 4, 5, 6);
  Bytes rows = RulesSection("CULT", RowBytes({TestFiles::CultureOpinionRow(opinion)}));
  // Major version 3 or less: 8 bytes in front of the count; 4 and more: none.
  Bytes older =
      Concat({Bytes{'C', 'U', 'L', 'T'}, Bytes(8, 0xEE), Bytes(rows.begin() + 4, rows.end())});
  for (const auto& [layout, section] :
       {std::pair{rules2_10, older}, std::pair{rules3_7, older}, std::pair{rules4_1, rows}}) {
    Game game;
    ASSERT_EQ(LoadRules(game, section, layout), "") << layout.major;
    ExpectRows(game.cultureOpinions, game.cultureOpinionCount,
               {TestFiles::CultureOpinionRow(opinion)},
               [](const CIV::CultureOpinion& row) { return TestFiles::CultureOpinionRow(row); });
  }
}

TEST(RulesRows, EspionagesExperiencesAndResources) {
  for (const Layout& layout : {rules2_5, rules12_8}) {
    Sentinels s{200};
    CIV::Espionage mission("Investigates a city", "Investigate City", "ESPN_Investigate_City",
                           int32_t(0x80000003), s());
    CIV::CombatExperience veteran("Veteran", s(), s());
    CIV::NaturalResource cattle("Cattle", "GOOD_Cattle", s(), s(), s(), s(), -1, s(), s(), s());
    // The resource name field is 24 bytes wide; a full one still leaves the key at 24.
    CIV::NaturalResource wide("ABCDEFGHIJKLMNOPQRSTUVWX", fullWidth32, s(), s(), s(), s(), s(), s(),
                              s(), s());
    Game game;
    ASSERT_EQ(
        LoadRules(
            game,
            Concat(
                {RulesSection("ESPN", RowBytes({TestFiles::EspionageRow(mission, layout.bic, 6)})),
                 RulesSection("EXPR",
                              RowBytes({TestFiles::CombatExperienceRow(veteran, layout.bic, 1)})),
                 RulesSection("GOOD", RowBytes({TestFiles::NaturalResourceRow(cattle),
                                                TestFiles::NaturalResourceRow(wide)}))}),
            layout),
        "");
    ExpectRows(game.espionages, game.espionageCount, {TestFiles::EspionageRow(mission, layout.bic)},
               [&](const CIV::Espionage& row) { return TestFiles::EspionageRow(row, layout.bic); });
    ExpectRows(game.combatExperiences, game.combatExperienceCount,
               {TestFiles::CombatExperienceRow(veteran, layout.bic)},
               [&](const CIV::CombatExperience& row) {
                 return TestFiles::CombatExperienceRow(row, layout.bic);
               });
    ExpectRows(game.naturalResources, game.naturalResourceCount,
               {TestFiles::NaturalResourceRow(cattle), TestFiles::NaturalResourceRow(wide)},
               [](const CIV::NaturalResource& row) { return TestFiles::NaturalResourceRow(row); });
    if (layout.bic == 1) {
      EXPECT_EQ(game.espionages[0].baseCost, 0);
      EXPECT_EQ(game.combatExperiences[0].retreatBonus, 0);
    }
    EXPECT_STREQ(game.naturalResources[1].name.c_str(), "ABCDEFGHIJKLMNOPQRSTUVWX");
  }
}

TEST(RulesRows, UnitTypesByVersionAndTerrainCount) {
  struct Case {
    Layout layout;
    int terrains;  // rows of a TERR section read before the units
  } cases[] = {{rules2_5, 0},   {rules2_10, 0},   {rules11_17, 0},
               {rules11_18, 0}, {rules11_18, 14}, {rules12_8, 3}};
  for (const Case& c : cases) {
    Sentinels s{300};
    CIV::UnitType settler(s(), "Settler", "PRTO_Settler", s(), s(), s(), s(), 0, s(), 0, s(), s(),
                          s(), s(), s(), s(), s(), s(), s(), s(), 0x2000, s(), s(), s(), s(), s(),
                          s(), s());
    // Layouts with bic 7 or more carry one movement byte per terrain row read earlier. For
    // example, 3 terrains under rules12_8 add 3 bytes, and earlier layouts add none.
    const size_t movementBytes = c.layout.bic >= 7 ? size_t(c.terrains) : 0;
    std::vector<Record> terrain;
    for (int t = 0; t < c.terrains; ++t)
      terrain.push_back(TestFiles::TerrainTypeRow(CIV::TerrainType(), {}, c.layout.major));
    // With 0 terrains this TERR section has no rows, so the units see an empty terrain table.
    Bytes sections = Concat({RulesSection("TERR", RowBytes(terrain)),
                             RulesSection("PRTO", RowBytes({TestFiles::UnitTypeRow(
                                                      settler, c.layout.bic, movementBytes, 5)}))});
    Game game;
    ASSERT_EQ(LoadRules(game, sections, c.layout), "") << c.layout.bic << " " << c.terrains;
    ExpectRows(game.unitTypes, game.unitTypeCount,
               {TestFiles::UnitTypeRow(settler, c.layout.bic, movementBytes)},
               [&](const CIV::UnitType& row) {
                 return TestFiles::UnitTypeRow(row, c.layout.bic, movementBytes);
               });
    const CIV::UnitType& read = game.unitTypes[0];
    // Layouts below bic 2 lack these two fields, and layouts below bic 7 lack useExactCost. Each
    // keeps its zero default.
    if (c.layout.bic < 2) {
      EXPECT_EQ(read.otherStrategyForUnit, 0);
      EXPECT_EQ(read.hitPointBonus, 0);
    }
    if (c.layout.bic < 7) {
      EXPECT_EQ(read.useExactCost, 0);
    }
    EXPECT_EQ(read.aiStrategyBits, 0x2000);
  }
}

TEST(RulesRows, TechsAndWorkerJobs) {
  Sentinels s{400};
  // 0x6000 puts the bits above the low byte, and the 8 extra bytes on this row must be skipped to
  // reach the unnamed tech.
  CIV::Tech pottery("Pottery", "TECH_Pottery", s(), s(), s(), s(), s(), -1, s(), s(), s(), 0x6000);
  CIV::Tech unnamed("", fullWidth32, s(), s(), s(), s(), s(), s(), s(), s(), s(), s());
  CIV::WorkerJob road("Build Road", "TFRM_Road", s(), s(), s(), s(), fullWidth32);
  Game game;
  ASSERT_EQ(
      LoadRules(game, Concat({RulesSection("TECH", RowBytes({TestFiles::TechRow(pottery, 8),
                                                             TestFiles::TechRow(unnamed)})),
                              RulesSection("TFRM", RowBytes({TestFiles::WorkerJobRow(road)}))})),
      "");
  ExpectRows(game.techs, game.techCount, {TestFiles::TechRow(pottery), TestFiles::TechRow(unnamed)},
             [](const CIV::Tech& row) { return TestFiles::TechRow(row); });
  ExpectRows(game.workerJobs, game.workerJobCount, {TestFiles::WorkerJobRow(road)},
             [](const CIV::WorkerJob& row) { return TestFiles::WorkerJobRow(row); });
}

TEST(RulesRows, TerrainTypesFoldTheirResourceBytes) {
  struct Case {
    int32_t possibleResources;
    Bytes bytes;
    int32_t folded;
  } cases[] = {
      {0, {}, 0},
      {-3, {}, 0},
      {8, {0xFF}, 0xFF},
      {26, {1, 2, 3, 4}, 0x01020304},
      // The first of five bytes is shifted out.
      {33, {0x99, 0x80, 0x00, 0x10, 0x01}, int32_t(0x80001001)},
  };
  for (const Layout& layout : {rules3_7, rules12_8}) {
    for (const Case& c : cases) {
      // Only major 4 and above store the city permission, so under major 3 allowCities is expected
      // to stay false.
      CIV::TerrainType expected(c.possibleResources, c.folded, "Grassland", "TERR_Grassland", 1, 2,
                                3, 4, 5, 6, 7, 8, 9, 10, layout.major >= 4, 0);
      Game game;
      ASSERT_EQ(LoadRules(game,
                          RulesSection("TERR", RowBytes({TestFiles::TerrainTypeRow(
                                                   expected, c.bytes, layout.major, 2)})),
                          layout),
                "")
          << c.possibleResources;
      ExpectRows(game.terrainTypes, game.terrainTypeCount,
                 {TestFiles::TerrainTypeRow(expected, c.bytes, layout.major)},
                 [&](const CIV::TerrainType& row) {
                   return TestFiles::TerrainTypeRow(row, c.bytes, layout.major);
                 });
      EXPECT_EQ(game.terrainTypes[0].possibleResourcesBits, c.folded) << c.possibleResources;
      EXPECT_EQ(game.terrainTypes[0].allowCities, layout.major >= 4);
    }
  }
  // Only a stored 1 allows.
  Game game;
  CIV::TerrainType plain;
  ASSERT_EQ(
      LoadRules(game,
                RulesSection(
                    "TERR", RowBytes({TestFiles::TerrainTypeRowWithPermissions(plain, {}, 2, 1),
                                      TestFiles::TerrainTypeRowWithPermissions(plain, {}, 1, 0)}))),
      "");
  EXPECT_FALSE(game.terrainTypes[0].allowCities);
  EXPECT_TRUE(game.terrainTypes[0].allowColonies);
  EXPECT_TRUE(game.terrainTypes[1].allowCities);
  EXPECT_FALSE(game.terrainTypes[1].allowColonies);
}

TEST(RulesRows, WorldSizesSkipTheBytesAfterTheTechRate) {
  CIV::WorldSizeInfo standard(20, 240, "Standard", 100, 12, 8, 110);
  CIV::WorldSizeInfo full(1, 2, fullWidth32, 3, 4, 5, 6);
  Game game;
  // The standard row carries 4 extra bytes, which must be passed over before the full-width row.
  ASSERT_EQ(LoadRules(game, RulesSection("WSIZ", RowBytes({TestFiles::WorldSizeInfoRow(standard, 4),
                                                           TestFiles::WorldSizeInfoRow(full)}))),
            "");
  ExpectRows(game.worldSizeInfos, game.worldSizeInfoCount,
             {TestFiles::WorldSizeInfoRow(standard), TestFiles::WorldSizeInfoRow(full)},
             [](const CIV::WorldSizeInfo& row) { return TestFiles::WorldSizeInfoRow(row); });
}

// Each section with a row length one byte short of its fields.
TEST(RulesRows, ShorterThanTheirFieldsFail) {
  struct Case {
    const char* name;
    Record row;
    Layout layout;
  };
  // The list-carrying rows get non-empty lists so that cutting one byte off the length removes
  // part of a real field, not padding.
  CIV::Race race;
  race.cityName.SetCount(2);
  CIV::GeneralRule rule;
  rule.numberOfSpaceshipParts = 3;
  rule.requiredInstancesOfSpaceshipParts = new int32_t[3]{1, 2, 3};
  rule.cultureLevelNames.SetCount(2);
  CIV::GovernmentType government;
  government.relationCount = 1;
  government.relations = new CIV::GovernmentRelation[1];
  CIV::WorldMapInfo map;
  map.resourceOccurences.SetCount(2);
  map.resourceOccurences[0] = map.resourceOccurences[1] = 0;
  const Case cases[] = {
      {"BLDG", TestFiles::BuildingTypeRow({}, 11, ""), rules12_8},
      {"BLDG", TestFiles::BuildingTypeRow({}, 1, ""), rules2_5},
      {"CTZN", TestFiles::CitizenTypeRow({}), rules12_8},
      {"CULT", TestFiles::CultureOpinionRow({}), rules12_8},
      {"DIFF", TestFiles::DifficultyLevelRow({}, 11), rules12_8},
      {"DIFF", TestFiles::DifficultyLevelRow({}, 1), rules2_5},
      {"ERAS", TestFiles::EraRow({}), rules12_8},
      {"ESPN", TestFiles::EspionageRow({}, 11), rules12_8},
      {"ESPN", TestFiles::EspionageRow({}, 1), rules2_5},
      {"EXPR", TestFiles::CombatExperienceRow({}, 11), rules12_8},
      {"EXPR", TestFiles::CombatExperienceRow({}, 1), rules2_5},
      {"GOOD", TestFiles::NaturalResourceRow({}), rules12_8},
      {"GOVT", TestFiles::GovernmentTypeRow(government), rules12_8},
      {"RULE", TestFiles::GeneralRuleRow(rule, 11), rules12_8},
      {"RULE", TestFiles::GeneralRuleRow(rule, 1), rules2_5},
      {"PRTO", TestFiles::UnitTypeRow({}, 11, 0), rules12_8},
      {"PRTO", TestFiles::UnitTypeRow({}, 6, 0), rules11_17},
      {"PRTO", TestFiles::UnitTypeRow({}, 1, 0), rules2_5},
      {"RACE", TestFiles::RaceRow(race), rules12_8},
      {"TECH", TestFiles::TechRow({}), rules12_8},
      {"TFRM", TestFiles::WorkerJobRow({}), rules12_8},
      {"TERR", TestFiles::TerrainTypeRow({}, {}, 12), rules12_8},
      {"TERR", TestFiles::TerrainTypeRow({}, {}, 3), rules3_7},
      {"WSIZ", TestFiles::WorldSizeInfoRow({}), rules12_8},
      {"WMAP", TestFiles::WorldMapInfoRow(map), rules12_8},
      {"TILE", TestFiles::RulesTileRow({}), rules12_8},
      {"CONT", TestFiles::ContinentRow({}), rules12_8},
  };
  for (const Case& c : cases) {
    // The bytes of the whole row are there; only its declared length is one short.
    Bytes section = RulesSection(c.name, 1, {c.row.bytes()}, {int32_t(c.row.size()) - 1});
    Game game;
    // The 16 zero bytes after the section leave data beyond the row, so the only fault the reader
    // can meet is the short declared length.
    EXPECT_EQ(LoadRules(game, Concat({section, Bytes(16, 0)}), c.layout), skipBackwards)
        << c.name << " " << c.layout.bic;
    Game exact;
    // The same row with its true length loads without error, so the failure above comes from the
    // length alone.
    EXPECT_EQ(LoadRules(exact, RulesSection(c.name, RowBytes({c.row})), c.layout), "")
        << c.name << " " << c.layout.bic;
  }
}
