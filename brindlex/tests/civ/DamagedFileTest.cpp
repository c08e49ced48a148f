// Damaged and hostile files must end in a reader error text (or load, where the damage leaves a
// readable file): never a crash, an access outside the data or an allocation a small file makes
// huge. Run under the sanitizer build, these tests are the proof.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "civ/Game.h"
#include "support/ReaderError.h"
#include "support/SaveBuilder.h"

using CIV::Game;
using TestFiles::Bytes;
using TestFiles::Concat;
using TestFiles::ReaderError;
using TestFiles::RulesSection;
using TestFiles::TempFile;

namespace {

// Loads the bytes and returns the reader text thrown ("" for a load that succeeded); anything
// else thrown fails the test.
std::string Outcome(const Bytes& contents) {
  TempFile temp(contents);
  Game game;
  return ReaderError([&] { game.Load(temp.path(), false, false); });
}

void ExpectCleanOutcome(const Bytes& contents, const std::string& what) {
  SCOPED_TRACE(what);
  Outcome(contents);
}

Bytes Rows(const char* name) {
  return RulesSection(name, {Bytes(5, 1), Bytes(0), Bytes(17, 2)});
}

Bytes SampleRules() {
  return TestFiles::BuildRulesFile({}, Concat({Rows("SLOC"), Rows("ZZZZ"), Rows("LEAD")}));
}

Bytes SampleSave() {
  TestFiles::SaveSpec spec;
  spec.rulesSections = Concat({Rows("SLOC"), Rows("ZZZZ")});
  spec.sections = Concat({TestFiles::SaveChunk("GAME", Bytes(40, 3)), TestFiles::PeerChunk()});
  return TestFiles::BuildSave(spec);
}

void PatchLong(Bytes& bytes, size_t offset, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(uint32_t(value) >> (8 * i));
}

}  // namespace

TEST(DamagedFiles, TruncatedAnywhere) {
  const Bytes files[] = {SampleRules(), SampleSave()};
  for (const Bytes& whole : files) {
    for (size_t length = 0; length < whole.size(); ++length)
      ExpectCleanOutcome(Bytes(whole.begin(), whole.begin() + length), std::to_string(length));
  }
}

TEST(DamagedFiles, CompressedStreamsTruncatedAnywhere) {
  const Bytes files[] = {TestFiles::Compressed(SampleRules()),
                         TestFiles::WithPrefix(TestFiles::Compressed(SampleSave()))};
  for (const Bytes& whole : files) {
    for (size_t length = 0; length < whole.size(); ++length)
      ExpectCleanOutcome(Bytes(whole.begin(), whole.begin() + length), std::to_string(length));
  }
}

TEST(DamagedFiles, CountsAndLengthsOutOfRange) {
  const int32_t hostile[] = {INT32_MAX, INT32_MIN, -1, 0x40000000, 1 << 20};
  // Offsets in a rules file: VER# Count at 8, its Length at 12; the first section's count right
  // after the VER# entry, and its first row length after that.
  const Bytes rules = SampleRules();
  const size_t firstSection = 4 + 12 + 720;
  const size_t rulesFields[] = {8, 12, firstSection + 4, firstSection + 8};
  // In a 24.x save: "BIC " at 14, its Length at 18 and EmbeddedBICLength at 22.
  const Bytes save = SampleSave();
  const size_t saveFields[] = {18, 22};
  for (int32_t value : hostile) {
    for (size_t offset : rulesFields) {
      Bytes damaged = rules;
      PatchLong(damaged, offset, value);
      ExpectCleanOutcome(damaged, "rules +" + std::to_string(offset) + " = " + std::to_string(value));
    }
    for (size_t offset : saveFields) {
      Bytes damaged = save;
      PatchLong(damaged, offset, value);
      ExpectCleanOutcome(damaged, "save +" + std::to_string(offset) + " = " + std::to_string(value));
    }
  }
  // Spot checks of the texts.
  Bytes hugeChunk = save;
  PatchLong(hugeChunk, 18, INT32_MAX);
  EXPECT_EQ(Outcome(hugeChunk), "CIV::File::SkipBytes : seek failed");
  Bytes negativeChunk = save;
  PatchLong(negativeChunk, 18, INT32_MIN);
  EXPECT_EQ(Outcome(negativeChunk), "CIV::File::SkipBytes : Trying to skip backwards");
  Bytes hugeRow = rules;
  PatchLong(hugeRow, firstSection + 8, INT32_MAX);
  EXPECT_EQ(Outcome(hugeRow), "CIV::File::SkipBytes : seek failed");
}

TEST(DamagedFiles, RandomlyCorruptedBytes) {
  std::mt19937 random(20260101);
  const Bytes files[] = {SampleRules(), SampleSave(), TestFiles::Compressed(SampleSave())};
  for (const Bytes& whole : files) {
    for (int round = 0; round < 300; ++round) {
      Bytes damaged = whole;
      int changes = 1 + int(random() % 4);
      for (int i = 0; i < changes; ++i) damaged[random() % damaged.size()] = uint8_t(random());
      ExpectCleanOutcome(damaged, "round " + std::to_string(round));
    }
  }
}
