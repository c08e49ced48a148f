/*
 * Tests of DclExplode built on the Decode harness: hand-built streams from BitWriter and raw bytes
 * are checked for their result and their joined output, usually under several input block sizes.
 * Further cases cover when output is handed out in 4096-byte windows, the largest copy distances
 * per dictionary value, stopping through the output callback, and how far input is read. The
 * decoder is also checked on a real rules file and on damaged streams from HashSquasher, next to
 * DclExplodeBuffer and the growth rule of AppendDecodedBytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "codec/Explode.h"
#include "codec/HashSquasher.h"
#include "CodecTestSupport.h"

using namespace codectest;

namespace {

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Repeat(uint8_t byte, size_t n) { return Bytes(n, byte); }

// a is taken by value, so the caller's vector is left alone and the extended copy is returned.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct StreamCase {
  const char* name;
  Bytes stream;
  int result;
  Bytes output;  // everything delivered
};

// Each entry pairs a stream with the result and the joined output expected whatever the block
// size.
std::vector<StreamCase> StreamCases() {
  std::vector<StreamCase> cases;
  cases.push_back({"no input", {}, kDclInputEnded, {}});
  // A lone zero byte ends as kDclInputEnded, but a lone 2 is already rejected, so the first header
  // byte is checked before the second is read.
  cases.push_back({"one header byte", {0}, kDclInputEnded, {}});
  cases.push_back({"literal coding 2", {2, 6}, kDclBadLiteralCoding, {}});
  cases.push_back({"literal coding 2 alone", {2}, kDclBadLiteralCoding, {}});
  // Only the dictionary values 4, 5 and 6 are used as valid anywhere in these tests.
  cases.push_back({"dictionary 3", {0, 3}, kDclBadDictionary, {}});
  cases.push_back({"dictionary 7", {1, 7}, kDclBadDictionary, {}});
  cases.push_back({"end token alone", BitWriter().Header(0, 6).End().bytes(), kDclDone, {}});
  cases.push_back({"end token alone, coded literals, dictionary 4",
                   BitWriter().Header(1, 4).End().bytes(), kDclDone, {}});
  cases.push_back({"three literals",
                   BitWriter().Header(0, 6).Literal('a').Literal('b').Literal('c').End().bytes(),
                   kDclDone, Text("abc")});
  // Fixed raw bytes rather than BitWriter output, so the decoder is checked against a stream not
  // built by the test's own writer.
  cases.push_back({"known stream", {0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F}, kDclDone,
                   Text("AIAIAIAIAIAIA")});
  // With symbol 0 the distance is the low bits plus one (see the distance 10 copy below), so low 0
  // gives distance 1; 'x' plus a 10-byte copy gives 11 bytes.
  cases.push_back({"distance 1 repeats the last byte",
                   BitWriter()
                       .Header(0, 6)
                       .Literal('x')
                       .Copy(kLength10.bits, kLength10.count, kDistance0.bits, kDistance0.count, 0, 6)
                       .End()
                       .bytes(),
                   kDclDone, Repeat('x', 11)});
  // Dictionary 5 takes 5 low bits: low 2 gives distance 3. The 10-byte copy reads bytes it has
  // just written, so "abc" grows to 13 bytes.
  cases.push_back({"overlapping copy repeats the pattern",
                   BitWriter()
                       .Header(0, 5)
                       .Literal('a')
                       .Literal('b')
                       .Literal('c')
                       .Copy(kLength10.bits, kLength10.count, kDistance0.bits, kDistance0.count, 2, 5)
                       .End()
                       .bytes(),
                   kDclDone, Text("abcabcabcabca")});
  // A length-2 copy takes 2 low bits even under dictionary 6: low 1 gives distance 2, so "ab"
  // becomes "abab".
  cases.push_back({"length 2 takes two low bits",
                   BitWriter()
                       .Header(0, 6)
                       .Literal('a')
                       .Literal('b')
                       .Copy(kLength2.bits, kLength2.count, kDistance0.bits, kDistance0.count, 1, 2)
                       .End()
                       .bytes(),
                   kDclDone, Text("abab")});
  cases.push_back({"coded literals",
                   BitWriter()
                       .Header(1, 6)
                       .CodedLiteral(15, 4)     // space
                       .CodedLiteral(27, 5)     // 'e'
                       .CodedLiteral(0, 13)     // 0xFF
                       .CodedLiteral(4672, 13)  // 0x1A
                       .CodedLiteral(98, 7)     // '\n'
                       .CodedLiteral(1168, 11)  // 0x00
                       .End()
                       .bytes(),
                   kDclDone, Bytes{' ', 'e', 0xFF, 0x1A, '\n', 0x00}});
  // Low 1 means distance 2, one byte before 'x'. The error still delivers the 'x' that was already
  // decoded.
  cases.push_back({"copy before the first byte",
                   BitWriter()
                       .Header(0, 6)
                       .Literal('x')
                       .Copy(kLength3.bits, kLength3.count, kDistance0.bits, kDistance0.count, 1, 6)
                       .End()
                       .bytes(),
                   kDclDistanceTooFar, Text("x")});
  // No end token is written, since the copy fails first.
  cases.push_back({"copy with nothing decoded",
                   BitWriter()
                       .Header(0, 6)
                       .Copy(kLength3.bits, kLength3.count, kDistance0.bits, kDistance0.count, 0, 6)
                       .bytes(),
                   kDclDistanceTooFar, {}});
  cases.push_back({"input ends before the end token",
                   BitWriter().Header(0, 6).Literal('a').Literal('b').bytes(), kDclInputEnded,
                   Text("ab")});
  // The stream stops after the copy flag and length code, before any distance bits.
  cases.push_back({"input ends inside a copy",
                   BitWriter()
                       .Header(0, 6)
                       .Literal('a')
                       .Put(1, 1)
                       .Put(kLength3.bits, kLength3.count)
                       .bytes(),
                   kDclInputEnded, Text("a")});
  return cases;
}

// Whatever the size of the input blocks, a stream gives the same result and the same output.
TEST(DclExplode, DecodesHandBuiltStreams) {
  for (const StreamCase& c : StreamCases()) {
    // Block 0 hands over the whole stream at once; blocks of 1 and 3 bytes split header and codes
    // across input calls.
    for (size_t block : {size_t{0}, size_t{1}, size_t{3}}) {
      SCOPED_TRACE(std::string(c.name) + ", block " + std::to_string(block));
      const DecodeRun run = Decode(c.stream, block);
      EXPECT_EQ(run.result, c.result);
      EXPECT_EQ(run.Joined(), c.output);
      // A short stream is handed out in one call at the end, or not at all when empty.
      EXPECT_EQ(run.calls.size(), c.output.empty() ? 0u : 1u);
    }
  }
}

// Literals that fill the window exactly, then the given tail.
BitWriter Literals(uint8_t dictionary, size_t n, Bytes& expected) {
  BitWriter w;
  w.Header(0, dictionary);
  for (size_t i = 0; i < n; ++i) {
    // 37 is odd, so i*37 alone repeats every 256 bytes; adding i/251 breaks that period, e.g.
    // i=256 gives 1 rather than the 0 of i=0.
    const auto b = static_cast<uint8_t>((i * 37 + i / 251) & 0xFF);
    w.Literal(b);
    expected.push_back(b);
  }
  return w;
}

// With dictionary 6 the output arrives in calls of 4096 bytes as the window fills, and any
// remainder in one call at the end: 4097 literals give 4096, then 1.
TEST(DclExplode, HandsOutFullWindowsAsTheyFill) {
  struct Case {
    size_t literals;
    std::vector<size_t> calls;
  };
  for (const Case& c : {Case{4095, {4095}}, Case{4096, {4096}}, Case{4097, {4096, 1}},
                        Case{3 * 4096, {4096, 4096, 4096}}}) {
    SCOPED_TRACE(c.literals);
    Bytes expected;
    const Bytes stream = Literals(6, c.literals, expected).End().bytes();
    const DecodeRun run = Decode(stream);
    EXPECT_EQ(run.result, kDclDone);
    std::vector<size_t> sizes;
    for (const Bytes& call : run.calls) sizes.push_back(call.size());
    EXPECT_EQ(sizes, c.calls);
    EXPECT_EQ(run.Joined(), expected);
  }
}

// A copy that crosses the window's end: the window leaves full and the copy goes on.
TEST(DclExplode, CopyAcrossTheWindowEnd) {
  Bytes expected;
  // 4000 literals plus three 518-byte copies make 5554 bytes, so the first call holds 4096 and the
  // second 1458.
  BitWriter w = Literals(6, 4000, expected);
  for (int i = 0; i < 3; ++i) {
    w.Copy(kLength518.bits, kLength518.count, kDistance0.bits, kDistance0.count, 9, 6);  // distance 10
    // Copying byte by byte from 10 back reproduces the overlap, since each copy is longer than its
    // distance.
    for (int k = 0; k < 518; ++k) expected.push_back(expected[expected.size() - 10]);
  }
  const Bytes stream = w.End().bytes();
  for (size_t block : {size_t{0}, size_t{1}, size_t{7}}) {
    const DecodeRun run = Decode(stream, block);
    EXPECT_EQ(run.result, kDclDone);
    ASSERT_EQ(run.calls.size(), 2u);
    EXPECT_EQ(run.calls[0].size(), 4096u);
    EXPECT_EQ(run.Joined(), expected);
  }
}

// The largest distance of each dictionary size reaches back exactly one window, also across the
// first hand-out; a length-2 copy reaches at most 256 bytes back.
TEST(DclExplode, LargestDistancesPerDictionary) {
  // window is 1024, 2048 and 4096 for dictionaries 4, 5 and 6. Symbol 63 with all low bits set
  // gives 63*2^d + (2^d - 1) + 1, e.g. 63*16 + 15 + 1 = 1024 for dictionary 4.
  for (uint8_t dictionary : {4, 5, 6}) {
    SCOPED_TRACE(int{dictionary});
    const size_t window = size_t{64} << dictionary;
    const uint32_t allLow = (1u << dictionary) - 1;
    // With window + 100 literals, the copy's source is no longer the first byte decoded.
    for (size_t before : {window, window + 100}) {
      Bytes expected;
      BitWriter w = Literals(dictionary, before, expected);
      w.Copy(kLength3.bits, kLength3.count, kDistance63.bits, kDistance63.count, allLow, dictionary);
      for (int k = 0; k < 3; ++k) expected.push_back(expected[expected.size() - window]);
      // For length 2, symbol 63 with low 3 in 2 bits gives 63*4 + 3 + 1 = 256.
      w.Copy(kLength2.bits, kLength2.count, kDistance63.bits, kDistance63.count, 3, 2);
      for (int k = 0; k < 2; ++k) expected.push_back(expected[expected.size() - 256]);
      const DecodeRun run = Decode(w.End().bytes());
      EXPECT_EQ(run.result, kDclDone);
      EXPECT_EQ(run.Joined(), expected);
    }
    // One byte short of a window, within the first window: too far.
    Bytes expected;
    // After window - 1 literals a distance of window points one byte before the first.
    BitWriter w = Literals(dictionary, window - 1, expected);
    w.Copy(kLength3.bits, kLength3.count, kDistance63.bits, kDistance63.count, allLow, dictionary);
    const DecodeRun run = Decode(w.End().bytes());
    EXPECT_EQ(run.result, kDclDistanceTooFar);
    EXPECT_EQ(run.Joined(), expected);
  }
}

TEST(DclExplode, OutputCallbackStopsDecoding) {
  Bytes expected;
  // 10000 literals are handed out as 4096, 4096 and 1808 bytes, so stopAt 3 answers non-zero at
  // the final partial call.
  const Bytes stream = Literals(6, 10000, expected).End().bytes();
  struct Case {
    int stopAt;
    size_t calls;
  };
  // Stopping at a full window ends at once; stopping at the last, partial window turns the
  // finished stream's result into a stop as well.
  for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 3}}) {
    SCOPED_TRACE(c.stopAt);
    const DecodeRun run = Decode(stream, 0, c.stopAt);
    EXPECT_EQ(run.result, kDclStopped);
    EXPECT_EQ(run.calls.size(), c.calls);
  }
  // A broken stream keeps its own result when the last call answers non-zero.
  Bytes broken = stream;
  // Cutting 3 bytes loses the 16 bits of the end token and part of the last literal, yet three
  // calls still come out.
  broken.resize(broken.size() - 3);
  const DecodeRun run = Decode(broken, 0, 3);
  EXPECT_EQ(run.result, kDclInputEnded);
  EXPECT_EQ(run.calls.size(), 3u);
}

// The end token is the last thing read: bytes after it are never asked for.
TEST(DclExplode, StopsReadingAtTheEndToken) {
  Bytes stream = BitWriter().Header(0, 6).Literal('z').End().bytes();
  const size_t length = stream.size();
  stream.resize(length + 20, 0xEE);
  // The block size equals the real stream length, so one input call delivers exactly the stream; a
  // second call would mean the padding was asked for.
  const DecodeRun run = Decode(stream, length);
  EXPECT_EQ(run.result, kDclDone);
  EXPECT_EQ(run.inputCalls, 1);
  EXPECT_EQ(run.Joined(), Text("z"));
}

TEST(DclExplode, DecodesTheRealRulesFile) {
  const auto path = TestData() / "rules" / "mod-a.biq";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no test data at " << path;
  const Bytes stream = ReadFile(path);
  const DecodeRun whole = Decode(stream);
  ASSERT_EQ(whole.result, kDclDone);
  const Bytes decoded = whole.Joined();
  ASSERT_EQ(decoded.size(), 215463u);
  EXPECT_EQ(std::string(decoded.begin(), decoded.begin() + 4), "BICX");
  // 215463 bytes are 52 full windows of 4096 (212992 bytes) plus 2471 more, so 53 calls.
  ASSERT_EQ(whole.calls.size(), 215463u / 4096 + 1);
  for (size_t i = 0; i + 1 < whole.calls.size(); ++i) EXPECT_EQ(whole.calls[i].size(), 4096u);

  // Block sizes from 1 to beyond the file's size must give the same calls, window by window.
  for (size_t block : {size_t{1}, size_t{5}, size_t{4096}, size_t{65536}}) {
    SCOPED_TRACE(block);
    const DecodeRun run = Decode(stream, block);
    EXPECT_EQ(run.result, kDclDone);
    EXPECT_EQ(run.calls, whole.calls);
  }

  Bytes viaBuffer;
  EXPECT_EQ(DclExplodeBuffer(stream.data(), stream.size(), viaBuffer), kDclDone);
  EXPECT_EQ(viaBuffer, decoded);
}

TEST(DclExplode, BufferConvenienceKeepsBytesBeforeDamage) {
  const Bytes stream = BitWriter().Header(0, 6).Literal('q').Literal('r').bytes();
  // DclExplodeBuffer appends: the existing ">" stays in front of the decoded bytes.
  Bytes out = Text(">");
  EXPECT_EQ(DclExplodeBuffer(stream.data(), stream.size(), out), kDclInputEnded);
  EXPECT_EQ(out, Text(">qr"));
  Bytes none;
  // A null, empty input gives kDclInputEnded and leaves the buffer untouched.
  EXPECT_EQ(DclExplodeBuffer(nullptr, 0, none), kDclInputEnded);
  EXPECT_TRUE(none.empty());
}

TEST(AppendDecodedBytes, GrowsByAQuarterOrAtLeast128K) {
  DecodedBuffer b;
  // Nothing to append leaves an empty buffer without storage.
  EXPECT_EQ(AppendDecodedBytes(&b, nullptr, 0), 0);
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.capacity, 0u);
  EXPECT_EQ(b.length, 0u);
  const Bytes block(4096, 0x5A);
  EXPECT_EQ(AppendDecodedBytes(&b, block.data(), 4096), 0);
  // The first growth is the need plus 128K: 4096 + 131072 = 135168.
  EXPECT_EQ(b.capacity, 135168u);
  EXPECT_EQ(b.length, 4096u);
  // Fits: no new storage.
  uint8_t* before = b.data;
  EXPECT_EQ(AppendDecodedBytes(&b, block.data(), 4096), 0);
  EXPECT_EQ(b.data, before);
  EXPECT_EQ(b.capacity, 135168u);
  // Up to one million bytes: a quarter of the need is more than 128K.
  while (b.length + 4096 <= b.capacity) AppendDecodedBytes(&b, block.data(), 4096);
  const Bytes big(1000000 - b.length, 0x33);
  EXPECT_EQ(AppendDecodedBytes(&b, big.data(), static_cast<uint32_t>(big.size())), 0);
  EXPECT_EQ(b.length, 1000000u);
  // At a need of 1000000 a quarter is 250000, more than 131072, so capacity becomes 1250000.
  EXPECT_EQ(b.capacity, 1250000u);
  EXPECT_EQ(b.data[0], 0x5A);
  EXPECT_EQ(b.data[999999], 0x33);
  // The test frees the storage with std::free itself.
  std::free(b.data);
}

// Damaged input of every kind: random bytes, truncated and bit-flipped compressed streams. The
// decoder must stay inside its buffers (the sanitizer build checks that), finish with one of its
// results, and behave the same whatever the input block size.
TEST(DclExplode, SurvivesDamagedStreams) {
  // A fixed seed makes every damaged stream the same on each run.
  std::mt19937 rng(20240601);
  std::vector<Bytes> sources;
  for (int bits : {4, 5, 6}) {
    // One source stream for each of the settings 4, 5 and 6; each must decode to kDclDone first.
    HashSquasher squasher(bits);
    Bytes text;
    for (int i = 0; i < 400; ++i) {
      const std::string line = "line " + std::to_string(i * 7919 % 1000) + " of the test text\n";
      text.insert(text.end(), line.begin(), line.end());
    }
    // A stretch over a 4-symbol alphabet, the repeating text, then full-range random bytes give
    // the compressor a mix of input.
    const Bytes mixed = Concat(RandomBytes(rng, 3000, 4), Concat(text, RandomBytes(rng, 2000)));
    size_t n = 0;
    const uint8_t* out = squasher.Compress(mixed.data(), mixed.size(), &n);
    sources.emplace_back(out, out + n);
  }
  const auto real = TestData() / "rules" / "mod-a.biq";
  if (std::filesystem::exists(real)) {
    sources.push_back(ReadFile(real));
  }

  auto check = [](const Bytes& stream, std::mt19937& r) -> DecodeRun {
    const DecodeRun whole = Decode(stream);
    // The result must fall between -3 and 2, and every call but the last holds a full window.
    EXPECT_TRUE(whole.result >= -3 && whole.result <= 2);
    for (size_t i = 0; i + 1 < whole.calls.size(); ++i) EXPECT_EQ(whole.calls[i].size(), 4096u);
    // A random block size of 1 to 9 bytes must reproduce the same result and the same calls as one
    // block.
    const size_t block = std::uniform_int_distribution<size_t>(1, 9)(r);
    const DecodeRun pieces = Decode(stream, block);
    EXPECT_EQ(pieces.result, whole.result);
    EXPECT_EQ(pieces.calls, whole.calls);
    return whole;
  };

  for (const Bytes& source : sources) {
    const DecodeRun original = Decode(source);
    ASSERT_EQ(original.result, kDclDone);
    const Bytes full = original.Joined();
    for (int round = 0; round < 60; ++round) {
      // A cut anywhere before the last byte loses the end token.
      Bytes cut = source;
      // The cut length is at most size - 1, so at least the last byte is lost. The output must
      // then be a prefix of the full output.
      cut.resize(std::uniform_int_distribution<size_t>(0, source.size() - 1)(rng));
      const DecodeRun truncated = check(cut, rng);
      EXPECT_EQ(truncated.result, kDclInputEnded);
      const Bytes got = truncated.Joined();
      ASSERT_LE(got.size(), full.size());
      EXPECT_TRUE(std::equal(got.begin(), got.end(), full.begin()));

      Bytes flipped = source;
      const int flips = std::uniform_int_distribution<int>(1, 8)(rng);
      for (int f = 0; f < flips; ++f) {
        // Flips start at index 2, so the header stays valid and the damage reaches the coded data.
        const size_t at = std::uniform_int_distribution<size_t>(2, source.size() - 1)(rng);
        flipped[at] ^= static_cast<uint8_t>(1u << std::uniform_int_distribution<int>(0, 7)(rng));
      }
      check(flipped, rng);
    }
  }
  for (int round = 0; round < 300; ++round) {
    Bytes noise = RandomBytes(rng, std::uniform_int_distribution<size_t>(0, 12000)(rng));
    // Three rounds in four get a header of coding 0 or 1 and dictionary 4 to 6, so the noise
    // reaches the token decoder; the rest keep random header bytes.
    if (noise.size() >= 2 && round % 4 != 0) {
      noise[0] = static_cast<uint8_t>(round % 2);
      noise[1] = static_cast<uint8_t>(4 + round % 3);
    }
    check(noise, rng);
  }
}

}  // namespace
