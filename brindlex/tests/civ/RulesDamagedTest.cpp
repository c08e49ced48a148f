// Rules files with every section, cut short or with bytes changed: each load ends in a reader
// error text or loads, never reads outside the data or allocates what the file cannot hold
// (the sanitizer build is the proof).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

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

Bytes EverySection() {
  CIV::GovernmentType government;
  government.relationCount = 2;
  government.relations = new CIV::GovernmentRelation[2];
  std::vector<int32_t> parts{1, 2};
  const char* const levels[] = {"One"};
  CIV::GeneralRule rule("a", "b", "c", 2, parts.data(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, levels, 0,
                        0, 0, 0, 0, 0);
  const char* const names[] = {"x", "y"};
  CIV::Race race(2, names, 1, names, "l", "t", "k", "a", "c", "n", 1, names, names, 0, 0, 0, 0, 0,
                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  CIV::WorldMapInfo map;
  map.resourceOccurences.SetCount(1);
  map.resourceOccurences[0] = 3;
  std::vector<int32_t> civs{1, 2};
  CIV::ScenarioProperty scenario(1, 1, 2, civs.data(), 0, 0);
  return Concat({
      RulesSection("BLDG", RowBytes({TestFiles::BuildingTypeRow({}, 11, "")})),
      RulesSection("CTZN", RowBytes({TestFiles::CitizenTypeRow({})})),
      RulesSection("CULT", RowBytes({TestFiles::CultureOpinionRow({})})),
      RulesSection("DIFF", RowBytes({TestFiles::DifficultyLevelRow({}, 11)})),
      RulesSection("ERAS", RowBytes({TestFiles::EraRow({})})),
      RulesSection("ESPN", RowBytes({TestFiles::EspionageRow({}, 11)})),
      RulesSection("EXPR", RowBytes({TestFiles::CombatExperienceRow({}, 11)})),
      RulesSection("GOOD", RowBytes({TestFiles::NaturalResourceRow({})})),
      RulesSection("GOVT", RowBytes({TestFiles::GovernmentTypeRow(government),
                                     TestFiles::GovernmentTypeRow(government)})),
      RulesSection("RULE", RowBytes({TestFiles::GeneralRuleRow(rule, 11)})),
      RulesSection("TERR", RowBytes({TestFiles::TerrainTypeRow({}, {1, 2}, 12)})),
      RulesSection("PRTO", RowBytes({TestFiles::UnitTypeRow({}, 11, 1)})),
      RulesSection("RACE", RowBytes({TestFiles::RaceRow(race)})),
      RulesSection("TECH", RowBytes({TestFiles::TechRow({})})),
      RulesSection("TFRM", RowBytes({TestFiles::WorkerJobRow({})})),
      RulesSection("WSIZ", RowBytes({TestFiles::WorldSizeInfoRow({})})),
      RulesSection("WCHR", RowBytes({Record(4)})),
      RulesSection("WMAP", RowBytes({TestFiles::WorldMapInfoRow(map)})),
      RulesSection("TILE", RowBytes({TestFiles::RulesTileRow({}), TestFiles::RulesTileRow({})})),
      RulesSection("CONT", RowBytes({TestFiles::ContinentRow({})})),
      TestFiles::FlavorSection({2}),
      TestFiles::ScenarioSection(scenario, 9, 0),
  });
}

bool IsReaderText(const std::string& text) {
  return text.rfind("CIV::", 0) == 0 || text.rfind("Unsupported .", 0) == 0 ||
         text == "More than one entry in VER#" || text == "More than 1 entry in BIC.GAME";
}

void ExpectCleanOutcome(const Bytes& sections, const std::string& what) {
  Game game;
  std::string outcome = LoadRules(game, sections, rules12_6);
  EXPECT_TRUE(outcome.empty() || IsReaderText(outcome)) << what << ": " << outcome;
}

}  // namespace

TEST(RulesDamaged, CutShortAnywhere) {
  const Bytes whole = EverySection();
  {
    Game game;
    ASSERT_EQ(LoadRules(game, whole, rules12_6), "");
    EXPECT_EQ(game.tileCount, 2);
  }
  // The long GAME entry at the end is cut in steps; everything before it at every byte.
  const size_t gameStart = whole.size() - (12 + TestFiles::ScenarioEntrySize(9, 2));
  for (size_t length = 0; length < whole.size(); length += length < gameStart ? 1 : 61)
    ExpectCleanOutcome(Bytes(whole.begin(), whole.begin() + length), std::to_string(length));
}

TEST(RulesDamaged, RandomlyChangedBytes) {
  const Bytes whole = EverySection();
  // Changes fall before the mostly empty GAME entry, where the counts and lengths are.
  const size_t span = whole.size() - TestFiles::ScenarioEntrySize(9, 2) + 64;
  std::mt19937 random(5150);
  for (int round = 0; round < 2000; ++round) {
    Bytes damaged = whole;
    int changes = 1 + int(random() % 3);
    for (int i = 0; i < changes; ++i) {
      size_t at = random() % span;
      // Mostly the high byte of a little-endian value, where counts and lengths go wild.
      damaged[at] = random() % 2 ? uint8_t(random()) : uint8_t(0x80 | random());
    }
    ExpectCleanOutcome(damaged, "round " + std::to_string(round));
  }
}
