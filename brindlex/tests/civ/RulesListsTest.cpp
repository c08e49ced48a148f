// Rules rows that carry lists (governments, general rules, races, world maps), the tables of a
// rules file's map, counts of no rows, and how a section's table replaces the one in place.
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

// LoadRules returns the failure text, and these tests compare it with these strings in full, so
// changing the wording in CIV::File::CheckCount breaks every case that expects them.
const char* const countTooLarge = "CIV::File::CheckCount : Count exceeds the data left";
const char* const negativeCount = "CIV::File::CheckCount : Negative count";

// The constructor copies the relation list, as RulesRowConstructors checks, so callers can change
// and reuse the same vector for the next row. Every other number comes from the shared Sentinels,
// so a field read into the wrong place shows up in the round trip.
CIV::GovernmentType Government(const char* name, int32_t numberOfGovernments,
                               const std::vector<CIV::GovernmentRelation>& relations,
                               Sentinels& s) {
  return CIV::GovernmentType(s(), s(), s(), s(), s(), name, "GOVT_X", "m1", "f1", "m2", "f2", "m3",
                             "f3", fullWidth32, "", s(), s(), s(), s(), numberOfGovernments,
                             int32_t(relations.size()), relations.data(), s(), s(), s(), s(), s(),
                             -1, s(), s(), s(), s(), s(), s(), s(), s());
}

}  // namespace

TEST(RulesLists, GovernmentsHoldOneRelationPerGovernmentOfTheSection) {
  Sentinels s{10};
  // numberOfGovernments says 7; the rows still list one relation per row of the section.
  std::vector<CIV::GovernmentRelation> relations{{1, s(), s()}, {0, s(), s()}, {2, s(), s()}};
  // The 12 gives the first row 12 bytes past its fields, which the reader has to pass over to find
  // the second row.
  CIV::GovernmentType first = Government("Despotism", 7, relations, s);
  // This works only because the earlier row keeps its own copy: first holds 2 here, second holds
  // 255 and third holds -5. All three values lie outside 0 and 1.
  relations[2].canBribeThisGovernmentType = 255;
  CIV::GovernmentType second = Government("Monarchy", 7, relations, s);
  relations[2].canBribeThisGovernmentType = -5;
  CIV::GovernmentType third = Government("Republic", 7, relations, s);
  Game game;
  ASSERT_EQ(LoadRules(game, RulesSection("GOVT", RowBytes({TestFiles::GovernmentTypeRow(first, 12),
                                                           TestFiles::GovernmentTypeRow(second),
                                                           TestFiles::GovernmentTypeRow(third)}))),
            "");
  ASSERT_EQ(game.governmentTypeCount, 3);
  for (int32_t i = 0; i < 3; ++i) {
    const CIV::GovernmentType& row = game.governmentTypes[i];
    EXPECT_EQ(row.numberOfGovernments, 7);
    ASSERT_EQ(row.relationCount, 3);
    EXPECT_EQ(row.relations[0].canBribeThisGovernmentType, 1);
    EXPECT_EQ(row.relations[1].canBribeThisGovernmentType, 0);
    // Any value but 0 and 1 is held as -1.
    EXPECT_EQ(row.relations[2].canBribeThisGovernmentType, -1);
    // Written again with the value held, the row is the one read apart from that value.
    CIV::GovernmentType& expected = i == 0 ? first : i == 1 ? second : third;
    // The expected row is changed in place so the byte comparison only fails on a difference other
    // than the normalised value.
    expected.relations[2].canBribeThisGovernmentType = -1;
    EXPECT_TRUE(SameRow(TestFiles::GovernmentTypeRow(row), TestFiles::GovernmentTypeRow(expected)))
        << i;
  }
  EXPECT_STREQ(game.governmentTypes[1].name.c_str(), "Monarchy");
  // The two sizes differ by 24 bytes for two relations, which is 12 bytes per relation. That
  // leaves 560 - 8 * 12 = 464 bytes for the row's fixed part.
  EXPECT_EQ(TestFiles::GovernmentRowSize(8), 560u);
  EXPECT_EQ(TestFiles::GovernmentRowSize(6), 536u);
}

TEST(RulesLists, GeneralRulesReadTheirPartsAndCultureLevels) {
  struct Case {
    Layout layout;
    // The -2 case checks that a negative count neither allocates nor reads, yet is stored as
    // given.
    int32_t parts;  // negative: none read, the value kept
    int32_t levels;
  } cases[] = {{rules12_8, 10, 6}, {rules12_8, 0, 0}, {rules12_8, -2, 1}, {rules2_5, 3, 2}};
  for (const Case& c : cases) {
    Sentinels s{50};
    std::vector<int32_t> parts;
    // For 0 or a negative count the vector stays empty, and parts.data() may then be null. The
    // constructor must accept that.
    for (int32_t j = 0; j < c.parts; ++j) parts.push_back(s());
    std::vector<std::string> texts;
    for (int32_t j = 0; j < c.levels; ++j) texts.push_back("Level " + std::to_string(j));
    texts.resize(size_t(c.levels));
    std::vector<const char*> names;
    // The pointers point into texts, so texts must not grow once this loop has run and must
    // outlive the constructor call.
    for (const std::string& t : texts) names.push_back(t.c_str());
    CIV::GeneralRule rule("Town", "City", "Metropolis", c.parts, parts.data(), s(), s(), s(), s(),
                          s(), s(), s(), s(), s(), s(), s(), s(), s(), s(), s(), s(), s(), s(), s(),
                          s(), s(), s(), s(), s(), s(), s(), s(), s(), s(), s(), s(), s(), s(), s(),
                          s(), s(), c.levels, names.data(), s(), s(), s(), s(), s(), s());
    Game game;
    ASSERT_EQ(LoadRules(game,
                        RulesSection("RULE",
                                     RowBytes({TestFiles::GeneralRuleRow(rule, c.layout.bic, 7)})),
                        c.layout),
              "")
        << c.parts << " " << c.levels;
    ASSERT_EQ(game.generalRuleCount, 1);
    const CIV::GeneralRule& row = game.generalRules[0];
    EXPECT_TRUE(SameRow(TestFiles::GeneralRuleRow(row, c.layout.bic),
                        TestFiles::GeneralRuleRow(rule, c.layout.bic)));
    EXPECT_EQ(row.numberOfSpaceshipParts, c.parts);
    // Only a positive count gets an array, so the 0 and -2 cases both leave the pointer null.
    EXPECT_EQ(row.requiredInstancesOfSpaceshipParts != nullptr, c.parts > 0);
    EXPECT_EQ(row.cultureLevelNames.Count(), c.levels);
    // The layout with bic 1 has no border factor or minimum research time, so both keep their zero
    // defaults.
    if (c.layout.bic == 1) {
      EXPECT_EQ(row.borderFactor, 0);
      EXPECT_EQ(row.minimumResearchTime, 0);
    }
  }
  // 10 parts and 6 levels put the barbarians at 140 and the border multiplier at 688.
  EXPECT_EQ(TestFiles::GeneralRuleRowSize(11, 10, 6), 688u + 24);
}

TEST(RulesLists, RacesReadOnePairOfEraFilesPerEraInPlace) {
  // The pointer array is sliced in order: the first cities entries are city names, then leaders,
  // then eras forward files and eras reverse files. The Race copies them, so returning it after
  // texts dies leaves nothing dangling.
  auto race = [](int32_t cities, int32_t leaders, int32_t eras) {
    std::vector<std::string> texts;
    for (int32_t j = 0; j < cities + leaders + 2 * eras; ++j)
      texts.push_back("Text " + std::to_string(j));
    texts.push_back("ABCDEFGHIJKLMNOPQRSTUVWX");  // fills a 24-byte city name
    std::vector<const char*> p;
    for (const std::string& t : texts) p.push_back(t.c_str());
    // With 3 cities, p[2] becomes the 24-character text. With no cities that text is never used.
    if (cities > 0) p[size_t(cities) - 1] = texts.back().c_str();
    Sentinels s{70};
    return CIV::Race(cities, p.data(), leaders, p.data() + cities, "Leader", "King", "RACE_Romans",
                     "Roman", "Rome", "Romans", eras, p.data() + cities + leaders,
                     p.data() + cities + leaders + eras, s(), s(), s(), s(), s(), s(), s(), s(),
                     s(), s(), s(), s(), s(), s(), s(), s(), s(), s());
  };
  struct Case {
    int32_t cities;
    int32_t leaders;
    int32_t eras;  // rows of an ERAS section read before the races; 0: no era table
  } cases[] = {{3, 2, 4}, {0, 0, 4}, {2, 1, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    CIV::Race expected = race(c.cities, c.leaders, c.eras);
    std::vector<Record> eras(size_t(c.eras), TestFiles::EraRow({}));
    // The ERAS section comes first so that the era count is known when the races are read. With 0
    // eras there is no ERAS section at all.
    Bytes sections = Concat({c.eras ? RulesSection("ERAS", RowBytes(eras)) : Bytes{},
                             RulesSection("RACE", RowBytes({TestFiles::RaceRow(expected, 9),
                                                            TestFiles::RaceRow(expected)}))});
    Game game;
    ASSERT_EQ(LoadRules(game, sections), "") << c.cities << " " << c.leaders << " " << c.eras;
    ASSERT_EQ(game.raceCount, 2);
    for (int32_t i = 0; i < 2; ++i) {
      const CIV::Race& row = game.races[i];
      EXPECT_EQ(row.cityName.Count(), c.cities);
      EXPECT_EQ(row.greatLeaderName.Count(), c.leaders);
      // Both era file lists take their length from the era table read earlier, and are empty when
      // there is none.
      EXPECT_EQ(row.eraForwardFilename.Count(), c.eras);
      EXPECT_EQ(row.eraReverseFilename.Count(), c.eras);
      EXPECT_TRUE(SameRow(TestFiles::RaceRow(row), TestFiles::RaceRow(expected))) << i;
    }
    EXPECT_STREQ(game.races[1].civilizationName.c_str(), "Rome");
    if (c.cities > 0) {
      // A name filling all 24 bytes must come back whole, with no character cut off.
      EXPECT_STREQ(game.races[0].cityName[c.cities - 1].c_str(), "ABCDEFGHIJKLMNOPQRSTUVWX");
    }
  }
}

TEST(RulesLists, ListLengthsTheDataCannotHoldFailBeforeAllocating) {
  // Each row is whole but for a list length patched to a hostile value.
  CIV::Race race;
  Record raceRow = TestFiles::RaceRow(race);
  CIV::GeneralRule rule;
  Record ruleRow = TestFiles::GeneralRuleRow(rule, 11);
  CIV::WorldMapInfo map;
  Record mapRow = TestFiles::WorldMapInfoRow(map);
  struct Case {
    const char* name;
    Record row;
    // The offsets are 0 and 4 in a default race row, 96 and 260 in the general rule row for layout
    // 11, and 0 in the map row.
    size_t offset;  // of the list length in the row
    int32_t value;
    const char* error;
  } cases[] = {
      {"RACE", raceRow, 0, 0x7FFFFFFF, countTooLarge},
      {"RACE", raceRow, 0, -1, negativeCount},
      {"RACE", raceRow, 4, 1 << 24, countTooLarge},
      {"RULE", ruleRow, 96, 0x40000000, countTooLarge},
      {"RULE", ruleRow, 260, 1 << 20, countTooLarge},
      {"RULE", ruleRow, 260, -3, negativeCount},
      {"WMAP", mapRow, 0, 0x7FFFFFFF, countTooLarge},
      {"WMAP", mapRow, 0, -1, negativeCount},
  };
  for (Case& c : cases) {
    // The loop takes each case by reference, so this patches the case's own copy of the row and
    // leaves raceRow, ruleRow and mapRow as they were.
    c.row.Long(c.offset, c.value);
    Game game;
    EXPECT_EQ(LoadRules(game, RulesSection(c.name, RowBytes({c.row}))), c.error)
        << c.name << " +" << c.offset << " = " << c.value;
  }
  // Section counts are bounded the same way, the government rows by their relation lists.
  for (const char* name : {"BLDG", "GOVT", "RACE", "TILE", "WCHR"}) {
    Game game;
    EXPECT_EQ(LoadRules(game, RulesSection(name, 0x10000000, {}, {})), countTooLarge) << name;
  }
  Game game;
  // Forty governments mean forty relations in every row (one per government of the section). At 12
  // bytes per relation that needs far more than the 160 zero bytes provided, so the count is
  // refused.
  EXPECT_EQ(LoadRules(game, RulesSection("GOVT", 40, {Bytes(40 * 4, 0)}, {0})), countTooLarge);
}

TEST(RulesLists, CountsOfNoRowsLeaveNoTable) {
  // Zero and negative counts are both accepted without error. The count is stored as given, even
  // -100, and no table is allocated.
  for (int32_t count : {0, -1, -100}) {
    Game game;
    Bytes sections;
    for (const char* name :
         {"BLDG", "CTZN", "CULT", "DIFF", "ERAS", "ESPN", "EXPR", "GOOD", "GOVT", "RULE",
          "PRTO", "RACE", "TECH", "TFRM", "TERR", "WSIZ", "WCHR", "WMAP", "TILE", "CONT"})
      sections = Concat({sections, RulesSection(name, count, {}, {})});
    ASSERT_EQ(LoadRules(game, sections), "") << count;
    EXPECT_EQ(game.buildingTypes, nullptr);
    EXPECT_EQ(game.buildingTypeCount, count);
    EXPECT_EQ(game.governmentTypes, nullptr);
    EXPECT_EQ(game.governmentTypeCount, count);
    EXPECT_EQ(game.techs, nullptr);
    EXPECT_EQ(game.techCount, count);
    EXPECT_EQ(game.worldSizeInfos, nullptr);
    EXPECT_EQ(game.tiles, nullptr);
    EXPECT_EQ(game.tileCount, count);
    EXPECT_EQ(game.continents, nullptr);
    EXPECT_EQ(game.ContinentCount, count);
  }
}

TEST(RulesLists, ASectionReplacesTheTableInPlace) {
  // Both techs must differ only in name and advance ordinal, so the name alone shows which
  // section's rows remain.
  CIV::Tech first("First", "TECH_First", 1, 0, 0, 0, 0, -1, -1, -1, -1, 0);
  CIV::Tech second("Second", "TECH_Second", 2, 0, 0, 0, 0, -1, -1, -1, -1, 0);
  CIV::Continent land;
  land.Type = 0;
  land.TileCount = 40;
  Game game;
  // The first tables are freed when the second sections replace them (the sanitizer build
  // reports a leak otherwise).
  ASSERT_EQ(
      LoadRules(game, Concat({RulesSection("TECH", RowBytes({TestFiles::TechRow(first),
                                                             TestFiles::TechRow(first)})),
                              RulesSection("CONT", RowBytes({TestFiles::ContinentRow({})})),
                              RulesSection("TECH", RowBytes({TestFiles::TechRow(second)})),
                              RulesSection("CONT", RowBytes({TestFiles::ContinentRow(land)}))})),
      "");
  // The count is 1, not 2 or 3: the second TECH section replaces the first table rather than
  // adding to it.
  ASSERT_EQ(game.techCount, 1);
  EXPECT_STREQ(game.techs[0].name.c_str(), "Second");
  ASSERT_EQ(game.ContinentCount, 1);
  // The continent row with 40 tiles comes from the second CONT section, so the empty row read
  // earlier is gone.
  EXPECT_EQ(game.continents[0].TileCount, 40);
}

TEST(RulesLists, EmbeddedSectionsReplaceOnlyTheirBuiltInTable) {
  // BuiltInRulesB returns one shared set that outlives each Game. The checks at the end depend on
  // this.
  RulesSet* set = BuiltInRulesB();
  ASSERT_GT(set->buildingTypeCount, 0);
  ASSERT_GT(set->techCount, 0);
  // The name is copied into a std::string now so it can be compared after both games have been
  // destroyed.
  const std::string builtInName = set->buildingTypes[0].name.c_str();
  CIV::BuildingType own("Own building", "BLDG_Own", -1, -1, -1, -1, 10, 1, 0, 0, 0, 0, 1, 0, 0, 0,
                        0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0);
  {
    Game game;
    ASSERT_EQ(LoadEmbeddedRules(
                  game, 24, 10,
                  RulesSection("BLDG", RowBytes({TestFiles::BuildingTypeRow(own, 11, "")}))),
              "");
    ASSERT_EQ(game.builtInRules, set);
    ASSERT_EQ(game.buildingTypeCount, 1);
    // The game gets a table of its own for the embedded BLDG section and does not write into the
    // built-in one.
    EXPECT_NE(game.buildingTypes, set->buildingTypes);
    EXPECT_STREQ(game.buildingTypes[0].name.c_str(), "Own building");
    // The other tables are the built-in set's own.
    EXPECT_EQ(game.techs, set->techs);
    EXPECT_EQ(game.techCount, set->techCount);
    EXPECT_EQ(game.unitTypes, set->unitTypes);
    EXPECT_EQ(game.races, set->races);
    EXPECT_EQ(game.governmentTypes, set->governmentTypes);
    EXPECT_EQ(game.terrainTypes, set->terrainTypes);
    EXPECT_EQ(game.worldSizeInfos, set->worldSizeInfos);
  }
  {
    // A count of 0 drops the built-in table from the game without touching it.
    Game game;
    // A TECH section with count 0 and no rows is enough to clear the game's tech table.
    ASSERT_EQ(LoadEmbeddedRules(game, 24, 10, RulesSection("TECH", 0, {}, {})), "");
    EXPECT_EQ(game.techs, nullptr);
    EXPECT_EQ(game.techCount, 0);
  }
  // Destroying those games left the built-in rows as they were.
  EXPECT_STREQ(set->buildingTypes[0].name.c_str(), builtInName.c_str());
  // The built-in set still has its techs after the game that dropped them was destroyed.
  EXPECT_GT(BuiltInRulesB()->techCount, 0);
}

TEST(RulesLists, WorldMapSetsTheMapSizeFromItsLastRow) {
  CIV::WorldMapInfo plain;
  plain.numberOfContinents = 3;
  plain.height = 60;
  plain.distanceBetweenCivs = 12;
  plain.numberOfCivs = 8;
  plain.width = 70;
  plain.mapSeed = 123456;
  CIV::WorldMapInfo listed;
  // Only the second row carries a resource list (3 entries: 10, 11 and 12). The first row's list
  // is empty, so both list lengths pass through the reader.
  listed.resourceOccurences.SetCount(3);
  for (int32_t j = 0; j < 3; ++j) listed.resourceOccurences[j] = 10 + j;
  listed.height = 80;
  listed.width = 100;
  listed.mapSeed = -7;
  Game game;
  // The first row has 5 extra bytes to skip.
  ASSERT_EQ(LoadRules(game, RulesSection("WMAP", RowBytes({TestFiles::WorldMapInfoRow(plain, 5),
                                                           TestFiles::WorldMapInfoRow(listed)}))),
            "");
  ASSERT_EQ(game.worldMapInfoCount, 2);
  EXPECT_TRUE(SameRow(TestFiles::WorldMapInfoRow(game.worldMapInfos[0]),
                      TestFiles::WorldMapInfoRow(plain)));
  EXPECT_TRUE(SameRow(TestFiles::WorldMapInfoRow(game.worldMapInfos[1]),
                      TestFiles::WorldMapInfoRow(listed)));
  // The size comes from the second row, 100 by 80, not from the first row's 70 by 60.
  EXPECT_EQ(game.Width, 100);
  EXPECT_EQ(game.Height, 80);
}

TEST(RulesLists, WorldCharacteristicsKeepOnlyTheirCount) {
  Game game;
  // Rows of 0, 37 and 4 bytes with arbitrary contents all load. Only the count of 3 and a non-null
  // table are kept.
  ASSERT_EQ(LoadRules(game, RulesSection("WCHR", {Bytes(0), Bytes(37, 0xEE), Bytes(4, 1)})), "");
  EXPECT_EQ(game.worldCharacteristicCount, 3);
  EXPECT_NE(game.worldCharacteristics, nullptr);
}

TEST(RulesLists, TilesOfRulesKeepTheirStoredTerrain) {
  CIV::Tile tile;
  tile.RiverInfo = -1;
  tile.ResourceIndex = 0x01020304;
  tile.Image = 200;
  tile.File = 8;
  tile.OverlayBits = 0x81;
  tile.Terrain = 2;
  tile.BaseTerrain = 1;
  tile.BonusBits = -2;
  tile.Continent = 513;
  CIV::Tile water;
  water.Terrain = 11;
  water.BaseTerrain = 7;
  water.File = 13;
  // The first tile row carries 3 extra bytes, so the second row is only found if they are skipped.
  Bytes section = RulesSection(
      "TILE", RowBytes({TestFiles::RulesTileRow(tile, 3), TestFiles::RulesTileRow(water)}));
  // Also inside the rules of a save of the newest version: no remapping.
  for (bool embedded : {false, true}) {
    Game game;
    ASSERT_EQ(embedded ? LoadEmbeddedRules(game, 24, 10, section) : LoadRules(game, section), "");
    ASSERT_EQ(game.tileCount, 2);
    const CIV::Tile& read = game.tiles[0];
    EXPECT_TRUE(SameRow(TestFiles::RulesTileRow(read), TestFiles::RulesTileRow(tile)));
    EXPECT_EQ(read.RiverInfo, -1);
    // StoredTerrain and StoredBaseTerrain match the terrain values as read, in both the plain and
    // the embedded load.
    EXPECT_EQ(read.StoredTerrain, 2);
    EXPECT_EQ(read.StoredBaseTerrain, 1);
    EXPECT_EQ(read.BonusBits, -2);
    EXPECT_EQ(game.tiles[1].Terrain, 11);
    EXPECT_EQ(game.tiles[1].StoredTerrain, 11);
    EXPECT_EQ(game.tiles[1].BaseTerrain, 7);
    // Owner and city are not part of a rules tile row and keep their zero defaults.
    EXPECT_EQ(read.OwnerCiv, 0);
    EXPECT_EQ(read.CityID, 0);
  }
}
