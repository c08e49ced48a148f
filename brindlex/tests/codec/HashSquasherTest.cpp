#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "CodecTestSupport.h"
#include "codec/Explode.h"
#include "codec/HashSquasher.h"

using namespace codectest;

namespace {

Bytes Squash(HashSquasher& squasher, const Bytes& input) {
  size_t n = 12345;
  const uint8_t* out = squasher.Compress(input.data(), input.size(), &n);
  return Bytes(out, out + n);
}

Bytes Squash(int bits, const Bytes& input) {
  HashSquasher squasher(bits);
  return Squash(squasher, input);
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(HashSquasher, BitLayouts) {
  struct Case {
    const char* name;
    int bits;
    Bytes input;
    Bytes expected;
  };
  const Case cases[] = {
      {"empty", 6, {}, {0x00, 0x06, 0x01, 0xFF}},
      {"empty, dictionary 4", 4, {}, {0x00, 0x04, 0x01, 0xFF}},
      {"empty, dictionary 8", 8, {}, {0x00, 0x08, 0x01, 0xFF}},
      {"one byte", 6, {0x61}, {0x00, 0x06, 0xC2, 0x02, 0xFE, 0x01}},
      // A repeat is at most its distance minus 1 long: the first copy of a run of five is a
      // length-2 copy from three bytes back.
      {"run of five", 6, Text("aaaaa"),
       BitWriter()
           .Header(0, 6)
           .Literal('a')
           .Literal('a')
           .Literal('a')
           .Copy(kLength2.bits, kLength2.count, kDistance0.bits, kDistance0.count, 2, 2)
           .End()
           .bytes()},
      {"repeat of three", 5, Text("abcdabcd"),
       BitWriter()
           .Header(0, 5)
           .Literal('a')
           .Literal('b')
           .Literal('c')
           .Literal('d')
           .Copy(kLength3.bits, kLength3.count, kDistance0.bits, kDistance0.count, 3, 5)
           .Literal('d')
           .End()
           .bytes()},
      // The last byte's key pairs it with 0, like the earlier "x", 0; it still comes out plain.
      {"last byte", 6, Bytes{'x', 0, 'y', 'z', 'x'},
       BitWriter()
           .Header(0, 6)
           .Literal('x')
           .Literal(0)
           .Literal('y')
           .Literal('z')
           .Literal('x')
           .End()
           .bytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Squash(c.bits, c.input), c.expected);
  }
}

// Bytes none of whose adjacent pairs occurs twice, so that they hold no repeat, built from
// bytes other than those of the marker.
Bytes UniquePairs(std::mt19937& rng, size_t n, const std::string& avoid) {
  std::set<std::pair<int, int>> used;
  Bytes out;
  int previous = -1;
  std::uniform_int_distribution<int> d(0, 255);
  while (out.size() < n) {
    const int b = d(rng);
    if (avoid.find(static_cast<char>(b)) != std::string::npos) continue;
    if (previous >= 0 && !used.insert({previous, b}).second) continue;
    out.push_back(static_cast<uint8_t>(b));
    previous = b;
  }
  return out;
}

size_t StreamBytes(size_t bits) { return (bits + 7) / 8; }

// A marker repeated at a given distance is found when it lies within the window (and, for a
// 2-byte repeat, within 256 bytes), and otherwise comes out as plain literals.
TEST(HashSquasher, FindsRepeatsOnlyWithinReach) {
  std::mt19937 rng(7);
  struct Case {
    int bits;
    std::string marker;
    size_t distance;
    bool found;
  };
  const Case cases[] = {
      {4, "QRSTU", 1024, true},  {4, "QRSTU", 1025, false}, {5, "QRSTU", 2048, true},
      {5, "QRSTU", 2049, false}, {6, "QRSTU", 4096, true},  {6, "QRSTU", 4097, false},
      {6, "QR", 256, true},      {6, "QR", 257, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " " + c.marker + " " + std::to_string(c.distance));
    const Bytes filler = UniquePairs(rng, c.distance - c.marker.size(), c.marker);
    Bytes input = Text(c.marker);
    input.insert(input.end(), filler.begin(), filler.end());
    input.insert(input.end(), c.marker.begin(), c.marker.end());
    const Bytes out = Squash(c.bits, input);

    const size_t literalsBefore = c.distance;
    size_t bits = 16 + 9 * literalsBefore + 16;
    if (c.found) {
      // flag, length code (length 2: 3 bits, length 5: 3 bits), distance symbol 63 in 8 bits,
      // then the low bits
      const size_t low = c.marker.size() == 2 ? 2 : static_cast<size_t>(c.bits);
      bits += 1 + 3 + 8 + low;
    } else {
      bits += 9 * c.marker.size();
    }
    EXPECT_EQ(out.size(), StreamBytes(bits));

    Bytes decoded;
    if (c.bits <= 6) {
      EXPECT_EQ(DclExplodeBuffer(out.data(), out.size(), decoded), kDclDone);
      EXPECT_EQ(decoded, input);
    }
  }
}

TEST(HashSquasher, RoundTripsThroughTheDecoder) {
  std::mt19937 rng(99);
  Bytes alternating(6000);
  for (size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 ? 0x55 : 0xAA;
  Bytes text;
  while (text.size() < 1000000) {
    const std::string line = "The quick brown fox " + std::to_string(text.size() % 977) +
                             " jumps over the lazy dog.\r\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  struct Case {
    const char* name;
    Bytes input;
    bool shrinks;
  };
  const Case cases[] = {
      {"one byte", {0x42}, false},
      {"4096 equal bytes", Bytes(4096, 0x00), true},
      {"4097 equal bytes", Bytes(4097, 0x7E), true},
      {"6000 alternating bytes", alternating, true},
      {"6000 random bytes", RandomBytes(rng, 6000), false},
      {"small alphabet", RandomBytes(rng, 50000, 3), true},
      {"1 MB of text", text, true},
  };
  for (int bits : {4, 5, 6}) {
    HashSquasher squasher(bits);  // one compressor for all inputs: its tables are reset each time
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", bits " + std::to_string(bits));
      const Bytes out = Squash(squasher, c.input);
      ASSERT_GE(out.size(), 4u);
      EXPECT_EQ(out[0], 0);
      EXPECT_EQ(out[1], bits);
      EXPECT_LE(out.size(), c.input.size() * 9 / 8 + 5);
      if (c.shrinks) {
        EXPECT_LT(out.size(), c.input.size() / 2);
      }
      Bytes decoded;
      ASSERT_EQ(DclExplodeBuffer(out.data(), out.size(), decoded), kDclDone);
      EXPECT_EQ(decoded, c.input);
    }
  }
}

// "abQ", then blocks "ab" + a byte of its own, then "abQ" again. Every block's "ab" ties with
// all earlier ones at length 2 and must copy the most recent, 3 bytes back. The final "abQ" is
// a 3-byte repeat of the first one, but the walk looks at no more than 100 candidates: behind
// 99 blocks it is the 100th and is taken, behind 100 blocks it is the 101st and is not.
TEST(HashSquasher, TakesTheMostRecentAmongTheFirstHundredCandidates) {
  constexpr Field kDistance4{9, 5};  // distance symbol 4
  for (int blocks : {99, 100}) {
    SCOPED_TRACE(blocks);
    Bytes input = Text("abQ");
    BitWriter expected;
    expected.Header(0, 6).Literal('a').Literal('b').Literal('Q');
    for (int i = 0; i < blocks; ++i) {
      const auto own = static_cast<uint8_t>(0x80 + i);
      input.insert(input.end(), {'a', 'b', own});
      expected.Copy(kLength2.bits, kLength2.count, kDistance0.bits, kDistance0.count, 2, 2).Literal(own);
    }
    input.insert(input.end(), {'a', 'b', 'Q'});
    if (blocks == 99) {
      const uint32_t encoded = 3 + 3 * 99 - 1;  // back to the first "abQ"
      ASSERT_EQ(encoded >> 6, 4u);
      expected.Copy(kLength3.bits, kLength3.count, kDistance4.bits, kDistance4.count, encoded & 63, 6);
    } else {
      expected.Copy(kLength2.bits, kLength2.count, kDistance0.bits, kDistance0.count, 2, 2).Literal('Q');
    }
    const Bytes out = Squash(6, input);
    EXPECT_EQ(out, expected.End().bytes());
    Bytes decoded;
    ASSERT_EQ(DclExplodeBuffer(out.data(), out.size(), decoded), kDclDone);
    EXPECT_EQ(decoded, input);
  }
}

// Streams with the larger windows carry their dictionary bits in the header, which the decoder
// refuses before producing anything.
TEST(HashSquasher, LargerWindowsAreRefusedByTheDecoder) {
  const Bytes input = Text("abcabcabcabcabc");
  for (int bits : {7, 8}) {
    const Bytes out = Squash(bits, input);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], bits);
    const DecodeRun run = Decode(out);
    EXPECT_EQ(run.result, kDclBadDictionary);
    EXPECT_TRUE(run.calls.empty());
  }
}

// Input that comes in pieces of any size makes the same stream as the whole input at once:
// repeats that reach across the pieces and the compressor's own blocks are still found, and the
// last byte is still known as the last.
TEST(HashSquasher, AStreamReadInPiecesIsTheStreamOfTheWholeInput) {
  struct Source {
    const Bytes* input;
    size_t at;
    size_t piece;
  };
  const HashSquasher::Reader read = [](void* handle, uint8_t* data, size_t capacity) {
    auto* s = static_cast<Source*>(handle);
    const size_t n = std::min({capacity, s->piece, s->input->size() - s->at});
    std::copy_n(s->input->data() + s->at, n, data);
    s->at += n;
    return n;
  };
  const HashSquasher::Writer write = [](void* handle, const uint8_t* data, size_t length) {
    auto* out = static_cast<Bytes*>(handle);
    out->insert(out->end(), data, data + length);
    return true;
  };
  std::mt19937 rng(3);
  Bytes text;
  while (text.size() < 300000) {
    const std::string line = "Worker " + std::to_string(text.size() % 733) + " mines the hills.\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  // The compressor reads a window, 64 KiB and the longest repeat at a time.
  const size_t block = 4096 + 65536 + 519;
  // Random bytes repeated with the period of the window: every repeat reaches back a whole window,
  // also at each refill, which must keep that window's first byte (under the sanitizers a byte
  // less reads before the compressor's block).
  std::mt19937 periodRng(11);
  const Bytes period = RandomBytes(periodRng, 4096);
  Bytes periodic;
  while (periodic.size() < 3 * block) periodic.insert(periodic.end(), period.begin(), period.end());
  const Bytes cases[] = {{},
                         {0x61},
                         Bytes(block - 1, 0x33),
                         Bytes(block, 0x33),
                         Bytes(block + 1, 0x33),
                         Bytes(200000, 0x00),
                         text,
                         RandomBytes(rng, 150000),
                         RandomBytes(rng, 150000, 3),
                         periodic};
  HashSquasher whole(6), pieces(6);
  for (const Bytes& input : cases) {
    const Bytes expected = Squash(whole, input);
    for (size_t piece : {size_t{1} << 30, size_t{1000}, size_t{7}}) {
      SCOPED_TRACE(std::to_string(input.size()) + " bytes in pieces of " + std::to_string(piece));
      Source source{&input, 0, piece};
      Bytes out;
      ASSERT_TRUE(pieces.CompressStream(read, &source, write, &out));
      EXPECT_EQ(out, expected);
    }
  }

  // A writer that refuses stops the compression.
  Source source{&text, 0, size_t{1} << 30};
  int calls = 0;
  struct Refusing {
    int* calls;
  } refusing{&calls};
  EXPECT_FALSE(pieces.CompressStream(read, &source, [](void* handle, const uint8_t*, size_t) {
    ++*static_cast<Refusing*>(handle)->calls;
    return false;
  }, &refusing));
  EXPECT_EQ(calls, 1);
}

TEST(HashSquasher, RecompressesTheRealRulesFile) {
  const auto path = TestData() / "rules" / "mod-a.biq";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no test data at " << path;
  const Bytes stream = ReadFile(path);
  Bytes decoded;
  ASSERT_EQ(DclExplodeBuffer(stream.data(), stream.size(), decoded), kDclDone);
  const Bytes again = Squash(6, decoded);
  EXPECT_LT(again.size(), decoded.size() / 2);
  Bytes back;
  ASSERT_EQ(DclExplodeBuffer(again.data(), again.size(), back), kDclDone);
  EXPECT_EQ(back, decoded);
}

}  // namespace
