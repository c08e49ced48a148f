// A real save damaged in its sections (cut short, hostile counts, values the per-player arrays
// do not cover, random bytes) fails with a reader text or loads; a save that loads also runs the
// trade networks. Under the sanitizer build these tests show that no damage reads or writes
// outside an array, and no count reaches an allocation unchecked (std::bad_alloc would escape
// ReaderError and fail the test).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <random>
#include <string>

#include "civ/Game.h"
#include "support/ReaderError.h"
#include "support/SaveBuilder.h"

using CIV::Game;
using TestFiles::Bytes;
using TestFiles::ReaderError;
using TestFiles::TempFile;

namespace {

// Reads the real save once into a function-local static, so every test copies the same bytes. If
// the file cannot be opened, the stream yields nothing and the result is empty, which both tests
// treat as a reason to skip.
const Bytes& LaterSave() {
  static const Bytes bytes = [] {
    std::string path = std::string(TERRAVANE_TESTDATA) + "/saves/conquests-1495ad.SAV";
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

// Reads a little-endian 32-bit value at `at` without bounds checking, so the caller must keep `at
// + 4` within `b`. For example, bytes 01 00 00 00 read as 1 and FF FF FF FF read as -1.
int32_t Long(const Bytes& b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(b[at + size_t(i)]) << (8 * i);
  return int32_t(v);
}

// Writes `value` in the byte order `Long` reads, for example -3 becomes FD FF FF FF.
void PutLong(Bytes& b, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
}

// Offset of the first chunk `name` at or after `from`.
size_t Find(const Bytes& b, const char* name, size_t from = 0) {
  // Scans byte by byte rather than chunk by chunk, so the first match may lie inside another
  // chunk's data. The throw fails the test instead of running a damage at a made-up offset.
  for (size_t i = from; i + 4 <= b.size(); ++i)
    if (std::memcmp(&b[i], name, 4) == 0) return i;
  throw std::runtime_error(std::string("no chunk ") + name);
}

// Calls `visit` with the body offset of every chunk `name` whose length is `length`.
void EachChunk(Bytes& b, const char* name, int32_t length, const std::function<void(size_t)>& visit) {
  // Requiring the stored length to equal `length` filters out chance matches of the four letters
  // inside data. `i + 8 <= size` keeps the length read in range.
  for (size_t i = 0; i + 8 <= b.size(); ++i)
    if (std::memcmp(&b[i], name, 4) == 0 && Long(b, i + 4) == length) visit(i + 8);
}

// The body of the save's own GAME chunk (the embedded rules hold one too).
size_t GameBody(const Bytes& b) {
  // Walks back from the first CNSL to the nearest GAME tag before it, which is taken as the save's
  // own GAME rather than the one in the embedded rules.
  size_t consul = Find(b, "CNSL");
  size_t game = consul;
  while (std::memcmp(&b[game], "GAME", 4) != 0) --game;
  return game + 8;
}

struct Outcome {
  std::string error;
};

// Trade networks run only after a successful load, so that code sees the values the loader
// accepted from damaged data.
Outcome LoadAndTrade(const Bytes& bytes) {
  TempFile temp(bytes);
  Game game;
  Outcome outcome;
  outcome.error = ReaderError([&] { game.Load(temp.path(), false, false); });
  if (outcome.error.empty()) game.ComputeTradeNetworks();
  return outcome;
}

// Matched by string value in the test, where it means any text starting with "CIV::" is accepted.
constexpr const char* anyError = "any reader error";
constexpr const char* exceeds = "CIV::File::CheckCount : Count exceeds the data left";

struct Damage {
  const char* what;
  std::function<void(Bytes&)> apply;
  const char* expected;  // "" loads, anyError any reader text, else that text
};

// Each entry damages a fresh copy of the real save. The three PEER cuts trace the four bytes
// written after the last event's name. Cutting at PEER - 5 loses the name's last byte, so
// ReadCString hits EOF. Cutting at PEER - 4 keeps the name whole and the file loads. Cutting at
// PEER keeps those four bytes, but SeekChunk finds no chunk.
const Damage damages[] = {
    {"cut inside GAME", [](Bytes& b) { b.resize(GameBody(b) + 200); }, anyError},
    {"cut inside the map", [](Bytes& b) { b.resize(Find(b, "TILE") + 500000); }, anyError},
    {"cut inside the players",
     [](Bytes& b) { b.resize(Find(b, "LEAD") + 40000); }, anyError},
    {"cut inside the units", [](Bytes& b) { b.resize(Find(b, "UNIT") + 100000); }, anyError},
    {"cut inside the cities", [](Bytes& b) { b.resize(Find(b, "POPD") + 3000); }, anyError},
    {"cut inside the histograph", [](Bytes& b) { b.resize(Find(b, "HIST") + 1000); }, anyError},
    // The game writes four bytes after the last event's name, then PEER.
    {"cut inside the last event's name", [](Bytes& b) { b.resize(Find(b, "PEER") - 5); },
     "CIV::File::ReadCString : EOF"},
    {"bytes after the replay that hold no PEER", [](Bytes& b) { b.resize(Find(b, "PEER")); },
     "CIV::File::SeekChunk : EOF"},
    {"cut inside PEER", [](Bytes& b) { b.resize(Find(b, "PEER") + 10); },
     "CIV::File::ReadLong : EOF"},
    {"ends after the replay", [](Bytes& b) { b.resize(Find(b, "PEER") - 4); }, ""},
    {"huge unit count", [](Bytes& b) { PutLong(b, GameBody(b) + 24, 0x7FFFFFFF); }, exceeds},
    {"negative city count", [](Bytes& b) { PutLong(b, GameBody(b) + 28, -1); },
     "CIV::File::CheckCount : Negative count"},
    {"huge continent count", [](Bytes& b) { PutLong(b, GameBody(b) + 292, 0x40000000); },
     exceeds},
    {"player count 255", [](Bytes& b) { PutLong(b, GameBody(b) + 296, 255); },
     "CIV::Game::ReadGameSection : PlayerCount out of range"},
    {"odd width", [](Bytes& b) { PutLong(b, Find(b, "WRLD", Find(b, "WRLD") + 4) + 8 + 24, 101); },
     "CIV::Game::ReadTiles : Bad map size"},
    {"negative height",
     [](Bytes& b) { PutLong(b, Find(b, "WRLD", Find(b, "WRLD") + 4) + 8 + 4, -100); },
     "CIV::Game::ReadTiles : Bad map size"},
    {"huge map",
     [](Bytes& b) {
       // Searching from the first WRLD's offset + 4 finds the second WRLD. Adding 8 skips its tag
       // and length. Height is at +4 and width at +24, so setting both to 65536 asks for
       // 4,294,967,296 tiles.
       size_t second = Find(b, "WRLD", Find(b, "WRLD") + 4) + 8;
       PutLong(b, second + 4, 0x10000);
       PutLong(b, second + 24, 0x10000);
     },
     exceeds},
    {"huge diplomatic list",
     [](Bytes& b) {
       // The long just past LEAD's body, at tag + 8 + stored length, is the value this entry
       // treats as the diplomatic list count.
       size_t lead = Find(b, "LEAD");
       PutLong(b, lead + 8 + size_t(Long(b, lead + 4)), 0x7FFFFFFF);
     },
     exceeds},
    {"huge citizen count", [](Bytes& b) { PutLong(b, Find(b, "POPD") + 12, 0x01000000); },
     exceeds},
    {"negative citizen count", [](Bytes& b) { PutLong(b, Find(b, "POPD") + 12, -3); },
     "CIV::File::CheckCount : Negative count"},
    {"huge building list", [](Bytes& b) { PutLong(b, Find(b, "BINF") + 8, 0x10000000); },
     exceeds},
    {"huge histograph", [](Bytes& b) { PutLong(b, Find(b, "HIST") + 4, 0x7FFFFFF0); }, exceeds},
    {"huge replay", [](Bytes& b) { PutLong(b, Find(b, "RPLS") + 4, 0x7FFFFFF0); }, exceeds},
    {"huge event count",
     [](Bytes& b) {
       // Same layout as the LEAD entry: the long right after RPLT's body is overwritten as the
       // event count.
       size_t turn = Find(b, "RPLT");
       PutLong(b, turn + 8 + size_t(Long(b, turn + 4)), 0x7FFFFFF0);
     },
     exceeds},
    {"negative unit record length", [](Bytes& b) { PutLong(b, Find(b, "UNIT") + 4, -8); },
     "CIV::File::SkipBytes : Trying to skip backwards"},
    {"tiles owned by slot 255",
     [](Bytes& b) { EachChunk(b, "TILE", 36, [&](size_t body) { b[body + 1] = 0xFF; }); }, ""},
    {"units of owner 200 off the map",
     [](Bytes& b) {
       // Sets three longs in every 472-byte unit record to -5, 200 and 100000. The entry expects
       // the save to still load and trade to run with these values.
       EachChunk(b, "UNIT", 472, [&](size_t body) {
         PutLong(b, body + 4, -5);
         PutLong(b, body + 20, 200);
         PutLong(b, body + 32, 100000);
       });
     },
     ""},
    {"cities of owner 255 off the map",
     [](Bytes& b) {
       // Bytes F0 7F at +4 read little-endian as 0x7FF0 = 32752.
       EachChunk(b, "CITY", 136, [&](size_t body) {
         b[body + 4] = 0xF0;  // x = 0x..F0 as a signed word
         b[body + 5] = 0x7F;
         b[body + 8] = 0xFF;
       });
     },
     ""},
    {"capitals and citizens of unknown slots",
     [](Bytes& b) {
       // Sets a long in every 300-byte CTZN body and every 5532-byte LEAD body to slots no player
       // has, 250 and -77. The load must still succeed.
       EachChunk(b, "CTZN", 300, [&](size_t body) { PutLong(b, body + 288, 250); });
       EachChunk(b, "LEAD", 5532, [&](size_t body) { PutLong(b, body + 16, -77); });
     },
     ""},
};

// `rfind(prefix, 0) == 0` is a prefix test: it passes only when the error starts with "CIV::", so
// an empty error (a load) fails an anyError entry.
TEST(DamagedRealSave, FailsCleanlyOrLoads) {
  if (LaterSave().empty()) GTEST_SKIP() << "real game files not present";
  for (const Damage& d : damages) {
    Bytes bytes = LaterSave();
    d.apply(bytes);
    Outcome outcome = LoadAndTrade(bytes);
    if (std::string(d.expected) == anyError)
      EXPECT_EQ(outcome.error.rfind("CIV::", 0), 0u) << d.what << ": " << outcome.error;
    else
      EXPECT_EQ(outcome.error, d.expected) << d.what;
  }
}

// The fixed seed makes the rounds repeatable. No outcome is checked: a round passes when
// ReaderError sees only reader texts and the sanitizer reports nothing.
TEST(DamagedRealSave, RandomBytesInTheSections) {
  if (LaterSave().empty()) GTEST_SKIP() << "real game files not present";
  const Bytes& whole = LaterSave();
  size_t sections = GameBody(whole);
  std::mt19937 random(20261214);
  // Starting at the GAME body leaves the header and embedded rules intact, so the damage lands in
  // the save's own sections.
  std::uniform_int_distribution<size_t> where(sections, whole.size() - 1);
  std::uniform_int_distribution<int> value(0, 255);
  for (int round = 0; round < 40; ++round) {
    Bytes bytes = whole;
    for (int k = 0; k < 6; ++k) bytes[where(random)] = uint8_t(value(random));
    SCOPED_TRACE(round);
    LoadAndTrade(bytes);
  }
}

}  // namespace
