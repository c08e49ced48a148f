/*
 * Exercises Game::Load on saves and rules files that the SaveBuilder helpers assemble in memory,
 * write to a temporary file and load, comparing the reader's error text that ReaderError returns
 * ("" when the load succeeds). A synthetic save holds only its header and embedded rules, so its
 * load is expected to stop with afterRules, and the tests check the version fields and built-in
 * tables set before that point. Other tests check the section reader table, the section order for
 * each version code, the trailing peer chunk and the trace output. Real game files are used only
 * when present in the test data; otherwise those tests skip.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "civ/Game.h"
#include "civ/RulesDispatch.h"
#include "rules/BuiltInRules.h"
#include "support/ReaderError.h"
#include "support/SaveBuilder.h"

using CIV::File;
using CIV::Game;
using TestFiles::Bytes;
using TestFiles::Concat;
using TestFiles::ReaderError;
using TestFiles::RulesSection;
using TestFiles::TempFile;
using TestFiles::VersionEntry;
using TestFiles::Writer;

namespace {

// A save that holds nothing but its embedded rules: once they are read, the search for the GAME
// section runs off the end.
const char* const afterRules = "CIV::File::SeekChunk : EOF";

// A one-row section whose row is empty: a reader of fields refuses it (its row cannot hold them),
// while the skipper passes it over.
const char* const skipped = "";

// The TempFile lives until the load returns, so Load reads a file that still exists; the result is
// the reader's error text, or "" when Load finishes.
std::string LoadError(Game& game, const Bytes& contents, bool trace = false,
                      bool defaultNames = false) {
  TempFile temp(contents);
  return ReaderError([&] { game.Load(temp.path(), trace, defaultNames); });
}

// A minor of -1 builds an old-style header, which gives error texts that carry no minor version;
// the version entry and sections form the embedded rules.
Bytes Save(int32_t major, int32_t minor, const Bytes& rulesSections = {},
           const VersionEntry& version = {}) {
  TestFiles::SaveSpec spec;
  spec.major = major;
  spec.minor = minor;
  spec.version = version;
  spec.rulesSections = rulesSections;
  return TestFiles::BuildSave(spec);
}

// Builds a stand-alone rules file with a VER# entry made from version, followed by the given
// sections.
Bytes Rules(const Bytes& sections, const VersionEntry& version = {}) {
  return TestFiles::BuildRulesFile(version, sections);
}

// Every byte of a row has the same nonzero value, so a skipped row has content, not just a length.
Bytes Row(size_t size) { return Bytes(size, 0x5A); }

// A section nobody reads: a count and rows of their own lengths.
Bytes Passed(const char* name) { return RulesSection(name, {Row(3), Row(0), Row(12)}); }

// The row length is written as 0, so a reader that needs fields runs out of row, while the skipper
// moves on by zero bytes.
Bytes EmptyRow(const char* name) { return RulesSection(name, 1, {Bytes()}, {0}); }

// Stores value little-endian at offset, for example 100 becomes 64 00 00 00; the caller keeps
// offset + 4 within bytes.
void PatchLong(Bytes& bytes, size_t offset, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(uint32_t(value) >> (8 * i));
}

// An empty result makes the real-file tests skip instead of fail.
std::string RealFile(const char* name) {
  std::string path = std::string(TERRAVANE_TESTDATA) + "/" + name;
  return std::filesystem::exists(path) ? path : std::string();
}

}  // namespace

// Each save version maps to a code; only 14, 15, 16, 24.8 and 24.10 bring a built-in rules set,
// and the others give a null set.
TEST(LoadSave, VersionsMapToCodesAndBuiltInSets) {
  struct Case {
    int32_t major;
    int32_t minor;
    int code;
    RulesSet* (*set)();
  } cases[] = {
      {14, -1, 1, &BuiltInRulesC}, {15, -1, 2, &BuiltInRulesC}, {16, -1, 3, &BuiltInRulesC},
      {17, 0, 4, nullptr},         {18, 6, 6, nullptr},         {18, 7, 7, nullptr},
      {18, 12, 8, nullptr},        {24, 8, 9, &BuiltInRulesA},  {24, 10, 11, &BuiltInRulesB},
  };
  // Every case uses a fresh Game, so no field is left over from an earlier case.
  for (const Case& c : cases) {
    Game game;
    VersionEntry version;
    version.major = 12;
    version.minor = 7;
    version.title = "Conquests";
    // The embedded rules are version 12.7, so bicVersionCode must be 10 whatever the save version
    // is.
    EXPECT_EQ(LoadError(game, Save(c.major, c.minor, {}, version)), afterRules) << c.major;
    EXPECT_EQ(game.savMajorVersion, c.major);
    EXPECT_EQ(game.savMinorVersion, c.minor);
    EXPECT_EQ(game.savVersionCode, c.code) << c.major << "." << c.minor;
    EXPECT_EQ(game.builtInRules, c.set ? c.set() : nullptr);
    EXPECT_EQ(game.bicVersionCode, 10);
    EXPECT_EQ(game.version.BICMinorVersion, 7);
    EXPECT_STREQ(game.version.Title.c_str(), "Conquests");
    // These compare pointers, so a game that uses a built-in set points at the set's own tables
    // and holds no copies of them.
    if (c.set) {
      EXPECT_EQ(game.techs, c.set()->techs);
      EXPECT_EQ(game.unitTypeCount, c.set()->unitTypeCount);
      EXPECT_EQ(game.buildingTypes, c.set()->buildingTypes);
    }
  }
}

// Three games share the built-in set, and each is destroyed at the end of its round; the set's
// first tech must still read the same text afterwards.
TEST(LoadSave, BuiltInTablesOutliveTheGamesThatShareThem) {
  const RulesSet* set = BuiltInRulesA();
  ASSERT_GT(set->techCount, 0);
  // Copied into a std::string so the final check does not depend on memory the set owns.
  const std::string firstTech = set->techs[0].civilopediaEntry.c_str();
  for (int round = 0; round < 3; ++round) {
    auto game = std::make_unique<Game>();
    EXPECT_EQ(LoadError(*game, Save(24, 8)), afterRules);
    EXPECT_EQ(game->techs, set->techs);
    EXPECT_EQ(game->techCount, set->techCount);
    EXPECT_EQ(game->unitTypes, set->unitTypes);
    EXPECT_EQ(game->worldSizeInfoCount, set->worldSizeInfoCount);
  }
  EXPECT_EQ(set->techs[0].civilopediaEntry.c_str(), firstTech);
}

// Near misses such as 17.1, 24.9, 13 and a negative major are all refused; the error names the
// minor version only when the header has one.
TEST(LoadSave, UnsupportedVersionsAndDamagedHeaders) {
  struct Case {
    Bytes contents;
    const char* error;
  } cases[] = {
      {Save(17, 1), "Unsupported .sav version. Major Version = 17. Minor Version = 1"},
      {Save(13, -1), "Unsupported .sav version. Major Version = 13"},
      {Save(24, 9), "Unsupported .sav version. Major Version = 24. Minor Version = 9"},
      {Save(-5, -1), "Unsupported .sav version. Major Version = -5"},
  };
  for (const Case& c : cases) {
    Game game;
    EXPECT_EQ(LoadError(game, c.contents), c.error);
  }
  Bytes badMarker = Save(24, 10);
  // Changing this header byte makes CheckWord fail before any version is looked at.
  badMarker[5] = 0x1B;
  Game game;
  EXPECT_EQ(LoadError(game, badMarker), "CIV::File::CheckWord : Check failed");
}

TEST(LoadSave, OldHeadersHaveNoMinorVersion) {
  TempFile temp(Save(13, -1));
  File file;
  file.OpenFile(temp.path());
  file.SkipTo(0, "Start", true);
  Game game;
  EXPECT_NE(ReaderError([&] { game.ReadSavHeader(file); }), "");
  EXPECT_EQ(file.Tell(), 10);
}

// A prefixed form, a compressed form and a compressed form with a 0xEE prefix must all give the
// same codes and built-in set as the plain bytes.
TEST(LoadSave, PrefixedAndCompressedSavesReadLikePlainOnes) {
  Bytes plain = Save(24, 8, Passed("ZZZZ"));
  for (const Bytes& form : {plain, TestFiles::WithPrefix(plain), TestFiles::Compressed(plain),
                            TestFiles::WithPrefix(TestFiles::Compressed(plain), 0xEE)}) {
    Game game;
    EXPECT_EQ(LoadError(game, form), afterRules);
    EXPECT_EQ(game.savVersionCode, 9);
    EXPECT_EQ(game.bicVersionCode, 11);
    EXPECT_EQ(game.builtInRules, BuiltInRulesA());
  }
}

// The same Game is reused across loads, and each load sets its fields again.
TEST(LoadSave, EmbeddedRulesAreDispatchedUpToTheirEnd) {
  Game game;
  // Passed-over sections of every kind the dispatcher skips, then the save's own sections.
  Bytes skipped = Concat({Passed("SLOC"), Passed("CITY"), Passed("UNIT"), Passed("CLNY"),
                          Passed("LEAD"), Passed("HIST"), Passed("ZZZZ"), Passed(std::string(4, '\0').c_str())});
  // Includes a section whose name is four NUL bytes; every section here must be passed over.
  EXPECT_EQ(LoadError(game, Save(24, 10, skipped)), afterRules);
  EXPECT_EQ(LoadError(game, Save(24, 10, EmptyRow("ZZZZ"))), afterRules);
  // BLDG has a real reader, which cannot take an empty row, so this load fails earlier.
  EXPECT_NE(LoadError(game, Save(24, 10, EmptyRow("BLDG"))), afterRules);

  // An embedded length that ends the rules after VER# leaves the BLDG behind it unread.
  Bytes shortRules = Save(24, 10, EmptyRow("BLDG"));
  size_t chunk = 14;  // "BIC " right after the header of a 24.x save
  int32_t rulesOnlyVersion = 4 + int32_t(TestFiles::VersionSection({}).size());
  // The long 8 bytes past the chunk start is patched to 4 plus the size of a default VER# section.
  // Dispatch stops at that end, and the load reaches the GAME search without touching BLDG.
  PatchLong(shortRules, chunk + 8, rulesOnlyVersion);
  EXPECT_EQ(LoadError(game, shortRules), afterRules);
}

// Codes 1 to 10 read players before world details, tiles and continents; code 11 reads them after
// continents. The rest of the order is the same for all codes.
TEST(LoadSave, SectionOrderDependsOnTheVersionCode) {
  using R = Game::SectionReader;
  const std::vector<R> playersFirst = {
      &Game::ReadGameSection, &Game::ReadConsulCouncil, &Game::ReadPlayers,
      &Game::ReadWorldDetails, &Game::ReadTiles, &Game::ReadContinents, &Game::ReadUnits,
      &Game::ReadCities, &Game::ReadColonies, &Game::ReadPalaceView, &Game::ReadHistograph,
      &Game::ReadReplay};
  const std::vector<R> mapFirst = {
      &Game::ReadGameSection, &Game::ReadConsulCouncil, &Game::ReadWorldDetails,
      &Game::ReadTiles, &Game::ReadContinents, &Game::ReadPlayers, &Game::ReadUnits,
      &Game::ReadCities, &Game::ReadColonies, &Game::ReadPalaceView, &Game::ReadHistograph,
      &Game::ReadReplay};
  for (int code = 1; code <= 11; ++code)
    EXPECT_TRUE(Game::SaveSectionOrder(code) == (code <= 10 ? playersFirst : mapFirst)) << code;
}

// ReadSaveEnd starts right after the header. With no bytes left it reads nothing; otherwise it
// seeks forward to the peer chunk. For example, 7 junk bytes plus a 24-byte peer chunk end at 31.
// A tail with no peer, or a peer cut to 20 bytes, fails.
TEST(LoadSave, PeerIsReadOnlyWhenDataRemains) {
  Bytes head = TestFiles::SaveHeader(24, 10);
  Bytes peer = TestFiles::PeerChunk();
  struct Case {
    Bytes tail;
    const char* error;
    int32_t endsAt;  // position after the step, when it succeeds
  } cases[] = {
      {{}, "", 0},
      {TestFiles::PeerChunk(1, 2, 3, 4), "", 24},
      {Concat({Bytes(7, 1), TestFiles::PeerChunk()}), "", 31},
      {Bytes(9, 1), "CIV::File::SeekChunk : EOF", -1},
      {Bytes(peer.begin(), peer.begin() + 20),
       "CIV::File::ReadLong : EOF", -1},
  };
  for (const Case& c : cases) {
    TempFile temp(Concat({head, c.tail}));
    File file;
    file.OpenFile(temp.path());
    file.SkipTo(int64_t(head.size()), "Header", false);
    Game game;
    EXPECT_EQ(ReaderError([&] { game.ReadSaveEnd(file); }), c.error);
    // A failing case is marked -1, and its position is not checked.
    if (c.endsAt >= 0) {
      EXPECT_EQ(file.Tell(), int32_t(head.size()) + c.endsAt);
    }
  }
}

// A rules file sets all three codes to the same value and has no built-in set; 3.7 and 3.8 both
// give 4. The 640-byte description must be read in full.
TEST(LoadRules, VersionsMapToCodes) {
  struct Case {
    int32_t major;
    int32_t minor;
    int code;
  } cases[] = {{2, 5, 1},   {2, 10, 2},  {3, 7, 4},   {3, 8, 4},  {4, 1, 5},  {11, 17, 6},
               {11, 18, 7}, {11, 19, 8}, {12, 6, 9},  {12, 7, 10}, {12, 8, 11}};
  for (const Case& c : cases) {
    VersionEntry version;
    version.major = c.major;
    version.minor = c.minor;
    version.description = std::string(640, 'd');
    Game game;
    EXPECT_EQ(LoadError(game, Rules({}, version)), "");
    EXPECT_EQ(game.bicVersionCode, c.code);
    EXPECT_EQ(game.savVersionCode, c.code);
    EXPECT_EQ(game.versionCode, c.code);
    EXPECT_EQ(game.builtInRules, nullptr);
    EXPECT_EQ(game.techs, nullptr);
    EXPECT_EQ(game.version.Description.Length(), 640);
  }
}

// In the sub-cases an extra VER# entry, a failed check or an unknown minor is refused. A longer
// entry length is passed over, and an entry length patched below its fields' size means skipping
// backwards. A file with no VER# section at all fails.
TEST(LoadRules, DamagedVersionSections) {
  VersionEntry twoEntries, badCheck, unknown, longer;
  twoEntries.count = 2;
  badCheck.check = 5;
  unknown.minor = 9;
  longer.entryLength = 800;  // passed over up to the entry's length
  Bytes shortEntry = Rules({});
  PatchLong(shortEntry, 12, 100);  // Length says less than the fields take
  Bytes missing = TestFiles::Writer().Name("BICX").Long(1).Long(2).bytes();
  struct Case {
    Bytes contents;
    const char* error;
  } cases[] = {
      {Rules({}, twoEntries), "More than one entry in VER#"},
      {Rules({}, badCheck), "CIV::File::CheckLong : Check failed"},
      {Rules({}, unknown), "Unsupported .bic version. Major Version = 12. Minor Version = 9"},
      {Rules(Passed("ZZZZ"), longer), ""},
      {shortEntry, "CIV::File::SkipBytes : Trying to skip backwards"},
      {missing, "CIV::File::SeekChunk : EOF"},
  };
  for (const Case& c : cases) {
    Game game;
    EXPECT_EQ(LoadError(game, c.contents), c.error);
  }
}

// A VER# inside the sections is read on top of the first one. An unknown pair still overwrites
// BICMajorVersion but keeps the code, while a known pair changes only bicVersionCode.
// savVersionCode and versionCode keep 11 from the first entry.
TEST(LoadRules, ASecondVersionSection) {
  VersionEntry unknown, known;
  unknown.major = 99;
  known.minor = 6;
  Game game;
  // An unknown pair after a known one keeps the code already found.
  EXPECT_EQ(LoadError(game, Rules(TestFiles::VersionSection(unknown))), "");
  EXPECT_EQ(game.bicVersionCode, 11);
  EXPECT_EQ(game.version.BICMajorVersion, 99);
  EXPECT_EQ(LoadError(game, Rules(TestFiles::VersionSection(known))), "");
  EXPECT_EQ(game.bicVersionCode, 9);
  EXPECT_EQ(game.savVersionCode, 11);
  EXPECT_EQ(game.versionCode, 11);
}

// TUTR with a count of -4 and DATE with a count of 0 are passed over as having no rows.
TEST(LoadRules, UnreadSectionsArePassedOverByTheirRows) {
  Bytes sections = Concat({Passed("SLOC"), Passed("CITY"), Passed("UNIT"), Passed("CLNY"),
                           Passed("LEAD"), Passed("ZZZZ"), Passed("PEER"),
                           RulesSection("TUTR", -4, {}, {}), RulesSection("DATE", 0, {}, {})});
  Game game;
  EXPECT_EQ(LoadError(game, Rules(sections)), "");
  EXPECT_EQ(game.versionCode, 11);

  // Among the failing cases, a negative row length skips backwards and a length of 9 over an
  // 8-byte row seeks past the end. A count larger than the rows present, or a count with no rows,
  // runs out while reading a row length. A two-byte file cannot hold a chunk name.
  struct Case {
    Bytes section;
    const char* error;
  } damaged[] = {
      {RulesSection("ZZZZ", 1, {Row(8)}, {-4}), "CIV::File::SkipBytes : Trying to skip backwards"},
      {RulesSection("ZZZZ", 1, {Row(8)}, {9}), "CIV::File::SkipBytes : seek failed"},
      {RulesSection("ZZZZ", INT32_MAX, {Row(8)}, {}), "CIV::File::ReadLong : EOF"},
      {RulesSection("ZZZZ", 1, {}, {}), "CIV::File::ReadLong : EOF"},
      {Bytes{'Z', 'Z'}, "CIV::File::ReadChunkType : EOF"},
  };
  for (const Case& c : damaged) {
    Game other;
    EXPECT_EQ(LoadError(other, Rules(c.section)), c.error);
  }
}

// Every chunk id outside these 23 entries, and -1, maps to SkipSection.
TEST(LoadRules, EverySectionHasItsReader) {
  using R = Game::SectionReader;
  struct Case {
    int chunk;
    R reader;
  } read[] = {
      {File::chunkBLDG, &Game::ReadBuildingTypes},    {File::chunkCTZN, &Game::ReadCitizenTypes},
      {File::chunkCULT, &Game::ReadCultureOpinions},  {File::chunkDIFF, &Game::ReadDifficultyLevels},
      {File::chunkERAS, &Game::ReadEras},             {File::chunkESPN, &Game::ReadEspionages},
      {File::chunkEXPR, &Game::ReadCombatExperiences}, {File::chunkGOOD, &Game::ReadNaturalResources},
      {File::chunkGOVT, &Game::ReadGovernmentTypes},  {File::chunkRULE, &Game::ReadGeneralRules},
      {File::chunkPRTO, &Game::ReadUnitTypes},        {File::chunkRACE, &Game::ReadRaces},
      {File::chunkTECH, &Game::ReadTechs},            {File::chunkTFRM, &Game::ReadWorkerJobs},
      {File::chunkTERR, &Game::ReadTerrainTypes},     {File::chunkWSIZ, &Game::ReadWorldSizes},
      {File::chunkWCHR, &Game::ReadWorldCharacteristics}, {File::chunkWMAP, &Game::ReadWorldMap},
      {File::chunkTILE, &Game::ReadRulesTiles},       {File::chunkCONT, &Game::ReadRulesContinents},
      {File::chunkGAME, &Game::ReadScenarioProperties}, {File::chunkFLAV, &Game::SkipFlavors},
      {File::chunkVERS, &Game::ReadVersion},
  };
  int withReader = 0;
  for (int chunk = 0; chunk < File::chunkCount; ++chunk) {
    R expected = &Game::SkipSection;
    for (const Case& c : read)
      if (c.chunk == chunk) expected = c.reader;
    withReader += expected != &Game::SkipSection;
    EXPECT_TRUE(CIV::RulesReaderFor(chunk) == expected) << File::ChunkName(chunk);
  }
  EXPECT_EQ(withReader, 23);
  EXPECT_TRUE(CIV::RulesReaderFor(-1) == &Game::SkipSection);

  // The dispatcher calls the reader the table names.
  Game game;
  // Both sections are skipped, so their empty rows cause no error. A TECH section fails, which
  // shows the dispatcher calls the reader that the table names.
  EXPECT_EQ(LoadError(game, Rules(Concat({EmptyRow("SLOC"), EmptyRow("ZZZZ")}))), skipped);
  EXPECT_NE(LoadError(game, Rules(Concat({EmptyRow("SLOC"), EmptyRow("TECH")}))), skipped);
}

// The rows of Passed are 3, 0 and 12 bytes long, so "UNKNOWN #2" with length 12 shows that rows
// are numbered from 0.
TEST(LoadRules, TraceShowsTheSectionsAndTheSummary) {
  Game game;
  TempFile temp(Rules(Passed("SLOC")));
  testing::internal::CaptureStdout();
  game.Load(temp.path(), true, false);
  std::string out = testing::internal::GetCapturedStdout();
  for (const char* line : {"CIV3\n", "BICQ or BICX(4) = 1480804674\n", "VER#(4)\n",
                           "   BICMajorVersion(4) = 12\n", "   Title(64) = \"Title\"\n",
                           "SLOC(4)\n", "UNKNOWN Count(4) = 3\n", "   UNKNOWN #2\n",
                           "      unknownLength(4) = 12\n", "Closing file\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "in\n" << out;
}

// Whether the load succeeds or fails, the default-name flag is cleared and the lookup is emptied
// when Load returns.
TEST(LoadRules, DefaultNamesLiveOnlyDuringTheLoad) {
  Game game;
  EXPECT_EQ(LoadError(game, Rules({}), false, true), "");
  EXPECT_FALSE(game.useDefaultNames);
  EXPECT_EQ(game.nameLookup.Count(), 0);
  EXPECT_NE(LoadError(game, Rules(EmptyRow("BLDG")), false, true), skipped);
  EXPECT_FALSE(game.useDefaultNames);
  EXPECT_EQ(game.nameLookup.Count(), 0);
}

// Both real saves are 24.10 with 12.8 rules, so each code is 11 and built-in set B is used. The
// name lookup is empty even though defaultNames is true.
TEST(LoadRealFiles, SavesOfVersion24_10) {
  for (const char* name : {"saves/conquests-4000bc.SAV", "saves/conquests-1495ad.SAV"}) {
    std::string path = RealFile(name);
    if (path.empty()) GTEST_SKIP() << "real game files not present";
    Game game;
    EXPECT_EQ(ReaderError([&] { game.Load(path.c_str(), false, true); }), "") << name;
    EXPECT_EQ(game.savMajorVersion, 24);
    EXPECT_EQ(game.savMinorVersion, 10);
    EXPECT_EQ(game.savVersionCode, 11);
    EXPECT_EQ(game.bicVersionCode, 11);
    EXPECT_EQ(game.versionCode, 11);
    EXPECT_EQ(game.version.BICMajorVersion, 12);
    EXPECT_EQ(game.version.BICMinorVersion, 8);
    EXPECT_EQ(game.builtInRules, BuiltInRulesB());
    EXPECT_EQ(game.nameLookup.Count(), 0);
  }
}

// Only the consistency of the codes is checked, because the exact version depends on the file.
TEST(LoadRealFiles, CompressedRulesFile) {
  std::string path = RealFile("rules/mod-a.biq");
  if (path.empty()) GTEST_SKIP() << "real game files not present";
  Game game;
  EXPECT_EQ(ReaderError([&] { game.Load(path.c_str(), false, false); }), "");
  EXPECT_GT(game.bicVersionCode, 0);
  EXPECT_EQ(game.savVersionCode, game.bicVersionCode);
  EXPECT_EQ(game.versionCode, game.bicVersionCode);
  EXPECT_EQ(game.builtInRules, nullptr);
}
