// Loading helpers shared by the tests of the rules sections.
#ifndef BRINDLEX_TESTS_SUPPORT_RULESLOADING_H
#define BRINDLEX_TESTS_SUPPORT_RULESLOADING_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "civ/File.h"
#include "civ/Game.h"
#include "support/ReaderError.h"
#include "support/RulesRows.h"
#include "support/SaveBuilder.h"

namespace RulesTests {

using TestFiles::Bytes;
using TestFiles::Record;

// A rules version and the code it maps to.
struct Layout {
  int32_t major;
  int32_t minor;
  int bic;
};

inline constexpr Layout rules2_5{2, 5, 1};
inline constexpr Layout rules2_10{2, 10, 2};
inline constexpr Layout rules3_7{3, 7, 4};
inline constexpr Layout rules4_1{4, 1, 5};
inline constexpr Layout rules11_17{11, 17, 6};
inline constexpr Layout rules11_18{11, 18, 7};
inline constexpr Layout rules11_19{11, 19, 8};
inline constexpr Layout rules12_6{12, 6, 9};
inline constexpr Layout rules12_8{12, 8, 11};

inline TestFiles::VersionEntry Version(const Layout& layout) {
  TestFiles::VersionEntry v;
  v.major = layout.major;
  v.minor = layout.minor;
  return v;
}

// Loads a stand-alone rules file made of `sections`; returns what was thrown ("" for none).
inline std::string LoadRules(CIV::Game& game, const Bytes& sections,
                             const Layout& layout = rules12_8, bool defaultNames = false) {
  TestFiles::TempFile temp(TestFiles::BuildRulesFile(Version(layout), sections), "test.biq");
  return TestFiles::ReaderError([&] { game.Load(temp.path(), false, defaultNames); });
}

// Reads the header and the embedded rules of a save, as Load does before the save sections.
inline std::string LoadEmbeddedRules(CIV::Game& game, int32_t major, int32_t minor,
                                     const Bytes& sections, const Layout& layout = rules12_8) {
  TestFiles::SaveSpec spec;
  spec.major = major;
  spec.minor = minor;
  spec.version = Version(layout);
  spec.rulesSections = sections;
  TestFiles::TempFile temp(TestFiles::BuildSave(spec));
  return TestFiles::ReaderError([&] {
    CIV::File file;
    file.OpenFile(temp.path());
    file.SkipTo(0, "Start", true);
    game.ReadSavHeader(file);
    game.ReadEmbeddedRules(file);
  });
}

// The same bytes, or the first offset where they differ.
inline testing::AssertionResult SameRow(const Record& actual, const Record& expected) {
  const Bytes& a = actual.bytes();
  const Bytes& e = expected.bytes();
  if (a.size() != e.size())
    return testing::AssertionFailure() << "row of " << a.size() << " bytes, expected " << e.size();
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != e[i])
      return testing::AssertionFailure() << "first difference at offset " << i << ": " << int(a[i])
                                         << ", expected " << int(e[i]);
  }
  return testing::AssertionSuccess();
}

// Distinct values for the integer fields of a row (argument order does not matter).
struct Sentinels {
  int32_t next;
  int32_t operator()() { return next++ * 7 - 3; }
};

// A text that fills a 32-byte field to the last byte.
inline const char* const fullWidth32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";

}  // namespace RulesTests

#endif
