/*
 * Exercises CIV::File, a reader that opens a save or rules file, returns the magic it recognised
 * and then reads typed values, texts and chunk names from a position that starts just past that
 * magic. Each test writes bytes to a TempFile, opens it and checks values, positions and the exact
 * failure texts ReaderError captures, so those messages are part of what is pinned down. The
 * FileKinds cases try the same data plain, behind a prefix and compressed, and Size and Tell must
 * come out the same in every form. The trace tests capture stdout to fix the trace layout and the
 * closing summary.
 */
#include "civ/File.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ReaderError.h"
#include "support/SaveBuilder.h"

using CIV::File;
using TestFiles::Bytes;
using TestFiles::Concat;
using TestFiles::ReaderError;
using TestFiles::TempFile;
using TestFiles::Writer;

namespace {

// Copies the characters without a terminating NUL, so Text("CIV3") is exactly four bytes.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A plain file: the magic and a body that tells where it ends.
Bytes PlainFile(const char* magic) {
  Writer w;
  w.Name(magic).Long(0x01020304).Append(Text("GAME")).Long(77);
  // The layout is 4 + 4 + 4 + 4 + 300 = 316 bytes. The tests expect the last byte to read as 299 &
  // 0xFF, so each Byte call keeps only the low 8 bits of i.
  for (int i = 0; i < 300; ++i) w.Byte(i);
  return w.bytes();
}

std::string Spaces(size_t n) { return std::string(n, ' '); }

// A compressed save of `decodedSize` bytes: "CIV3", then zeros made by the format's densest
// token, a copy of 518 bytes from one byte back in 24 bits. About 172 decoded bytes per byte.
Bytes Bomb(int64_t decodedSize) {
  // Two fixed leading bytes come first, then a bit stream packed from the least significant bit
  // up.
  Bytes out{0x00, 0x06};
  uint64_t bits = 0;
  int count = 0;
  // put ORs the low n bits of value in above the bits still pending and moves every full byte out,
  // so count stays below 8 between calls. Each value must fit in its n bits.
  auto put = [&](uint32_t value, int n) {
    bits |= uint64_t(value) << count;
    for (count += n; count >= 8; count -= 8, bits >>= 8) out.push_back(uint8_t(bits));
  };
  // A literal is a 0 flag bit followed by the eight bits of the byte, 9 bits in all.
  auto literal = [&](uint8_t byte) { put(uint32_t(byte) << 1, 9); };
  for (char c : {'C', 'I', 'V', '3'}) literal(uint8_t(c));
  // This lone zero gives the one-byte-back copies a zero to repeat. Together with the magic it
  // makes 5 decoded bytes, hence decodedSize - 5.
  literal(0);
  int64_t left = decodedSize - 5;
  // Each token takes 3 bytes and yields 518 decoded bytes, about 172.7 to one. For decodedSize
  // 1041, left starts at 1036, two tokens cover it exactly and no literal follows.
  for (; left >= 518; left -= 518) {
    // Flag 1; length symbol 15 (seven 0 bits) with extra 254; distance symbol 0 and six 0 bits.
    put(1 | 254u << 8 | 3u << 16, 24);
  }
  // The remainder below 518 goes out as single zero literals, so the decoded total is exact.
  for (; left > 0; --left) literal(0);
  put(1 | 32640u << 1, 16);  // the end token
  // Flushes the last partial byte, whose unused high bits stay zero.
  if (count > 0) out.push_back(uint8_t(bits));
  return out;
}

}  // namespace

// The magic text PlainFile writes, and the value OpenFile is expected to return for it.
struct FileKindCase {
  const char* magic;
  int32_t value;
};

class FileKinds : public ::testing::TestWithParam<FileKindCase> {};

// Every kind opens the same way whether plain, behind the prefix, compressed or both.
TEST_P(FileKinds, OpenFileReturnsTheMagicAndLeavesThePositionAfterIt) {
  // Size and Tell are compared against the plain bytes in all four forms, so neither the prefix
  // nor the compression may show in positions.
  const Bytes plain = PlainFile(GetParam().magic);
  const Bytes forms[] = {plain, TestFiles::WithPrefix(plain, 0xAB), TestFiles::Compressed(plain),
                         TestFiles::WithPrefix(TestFiles::Compressed(plain), 0x11)};
  for (const Bytes& form : forms) {
    TempFile temp(form);
    File file;
    EXPECT_EQ(file.OpenFile(temp.path()), GetParam().value);
    EXPECT_EQ(file.Tell(), 4);
    EXPECT_EQ(file.Size(), int32_t(plain.size()));
    EXPECT_EQ(file.ReadLong("First"), 0x01020304);
    // Jumps to the last byte, 316 - 1 = 315. Reading that byte must then leave AtEnd true.
    file.SkipTo(int64_t(plain.size()) - 1, "Body", false);
    EXPECT_EQ(file.ReadByte("Last"), 299 & 0xFF);
    EXPECT_TRUE(file.AtEnd());
  }
}

INSTANTIATE_TEST_SUITE_P(Magics, FileKinds,
                         ::testing::Values(FileKindCase{"CIV3", File::magicCIV3},
                                           FileKindCase{"BIC ", File::magicBIC},
                                           FileKindCase{"BICX", File::magicBICX}),
                         [](const ::testing::TestParamInfo<FileKindCase>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // trailing blank of "BIC " is cut. find_last_not_of gives 2 and erasing
                           // from 3 leaves "BIC", while "CIV3" is left whole.
                           std::string name = info.param.magic;
                           name.erase(name.find_last_not_of(' ') + 1);
                           return name;
                         });

TEST(FileOpen, UnrecognisedFilesFailByTheirLength) {
  struct Case {
    size_t length;
    const char* error;
  } cases[] = {
      {0, "CIV::File::ReadLong : EOF"},
      {3, "CIV::File::ReadLong : EOF"},
      {4, "CIV::File::SkipBytes : seek failed"},
      {127, "CIV::File::SkipBytes : seek failed"},
      {128, "CIV::File::ReadLong : EOF"},
      {131, "CIV::File::ReadLong : EOF"},
      {132, "CIV::File::OpenFile : Can't recognize file"},
      {5000, "CIV::File::OpenFile : Can't recognize file"},
  };
  // The expected messages show the opener reading a magic at offset 0, then skipping to 128 and
  // reading another there. Under 4 bytes the first read fails, from 4 to 127 the skip fails, from
  // 128 to 131 the second read fails, and from 132 on both reads succeed but match nothing.
  for (const Case& c : cases) {
    TempFile temp(Bytes(c.length, 'x'));
    File file;
    EXPECT_EQ(ReaderError([&] { file.OpenFile(temp.path()); }), c.error) << c.length << " bytes";
  }
}

TEST(FileOpen, MissingFileAndFolderFailToOpen) {
  TempFile temp(Bytes{});
  File file;
  // Appending to the temp name gives a path that does not exist. The parent folder does exist but
  // is not a file, and both cases fail with the same message.
  std::string missing = std::string(temp.path()) + ".none";
  EXPECT_EQ(ReaderError([&] { file.OpenFile(missing.c_str()); }),
            "CIV::File::OpenFile : Failed to open file");
  std::string folder = std::filesystem::path(temp.path()).parent_path().string();
  EXPECT_EQ(ReaderError([&] { file.OpenFile(folder.c_str()); }),
            "CIV::File::OpenFile : Failed to open file");
}

TEST(FileOpen, CompressedDataWithoutAMagicIsNotRecognised) {
  // Starts with the signature of a compressed save, but decodes to "CIVX".
  Bytes notASave = TestFiles::Compressed(PlainFile("CIVX"));
  // A stream broken off after its first literal decodes to less than a magic.
  Bytes brokenOff = TestFiles::Compressed(PlainFile("CIV3"));
  brokenOff.resize(4);
  // Putting a prefix in front of the cut stream is refused the same way.
  for (const Bytes& contents : {notASave, brokenOff, TestFiles::WithPrefix(brokenOff)}) {
    TempFile temp(contents);
    File file;
    EXPECT_EQ(ReaderError([&] { file.OpenFile(temp.path()); }),
              "CIV::File::OpenFile : Can't recognize file");
  }
}

// A compressed file decoding past the limit fails by the limit, not by memory running out or
// by what the data turned out to be; one just as long that decodes to less opens whole.
TEST(FileOpen, DecodingPastTheLimitIsRefused) {
  {
    // The Bomb output is only a few bytes per 518 decoded, so only a limit counted on decoded
    // bytes can stop it. The message must name that limit.
    TempFile temp(Bomb(File::maxDecodedSize + 1));
    File file;
    EXPECT_EQ(ReaderError([&] { file.OpenFile(temp.path()); }),
              "CIV::File::OpenFile : Decoded file too large");
  }

  Bytes plain = Text("CIV3");
  // The fixed seed keeps the data repeatable. Random bytes hardly compress, so the compressed file
  // stays large.
  std::mt19937 rng(19);
  while (plain.size() < 1600000) plain.push_back(uint8_t(rng()));
  Bytes compressed = TestFiles::Compressed(plain);
  // Long enough that the densest stream of its length would pass the limit.
  ASSERT_GT(int64_t(compressed.size()) * 172, File::maxDecodedSize);
  TempFile temp(compressed);
  File file;
  ASSERT_EQ(file.OpenFile(temp.path()), File::magicCIV3);
  ASSERT_EQ(file.Size(), int32_t(plain.size()));
  file.SkipTo(file.Size() - 4, "last", false);
  // Compared as unsigned so that a top byte of 0x80 or more matches bit for bit.
  EXPECT_EQ(uint32_t(file.ReadLong("last")),
            uint32_t(plain[plain.size() - 4] | plain[plain.size() - 3] << 8 |
                     plain[plain.size() - 2] << 16 | plain[plain.size() - 1] << 24));
}

// A plain file is refused from its size when it holds more than a save may, before anything
// of it is read; its prefix does not count.
TEST(FileOpen, PlainFilesBeyondTheLimitAreRefusedFromTheirSize) {
  struct Case {
    size_t prefix;
    int64_t plainBytes;
    const char* error;
  } cases[] = {
      {0, File::maxDecodedSize + 1, "CIV::File::OpenFile : File too large"},
      {128, File::maxDecodedSize + 1, "CIV::File::OpenFile : File too large"},
      {128, File::maxDecodedSize, ""},
  };
  for (const Case& c : cases) {
    TempFile temp(Concat({Bytes(c.prefix, ' '), PlainFile("CIV3")}));
    // resize_file pads with zeros past PlainFile's bytes, so the part after the prefix is exactly
    // plainBytes long.
    std::filesystem::resize_file(temp.path(), c.prefix + uint64_t(c.plainBytes));  // zeros, no disk
    File file;
    int32_t magic = 0;
    EXPECT_EQ(ReaderError([&] { magic = file.OpenFile(temp.path()); }), c.error) << c.prefix << " + " << c.plainBytes;
    // An empty expected error means the open must succeed. Only then are the magic and the size
    // checked.
    if (*c.error) continue;
    EXPECT_EQ(magic, File::magicCIV3);
    EXPECT_EQ(file.Size(), c.plainBytes);
  }
}

TEST(FileOpen, ATruncatedCompressedFileGivesTheBytesDecodedSoFar) {
  Bytes plain = PlainFile("CIV3");
  Bytes compressed = TestFiles::Compressed(plain);
  // Halving the compressed bytes leaves a stream that ends early. The open still succeeds with
  // what was decoded, which is more than the magic but less than the whole.
  compressed.resize(compressed.size() / 2);
  TempFile temp(compressed);
  File file;
  EXPECT_EQ(file.OpenFile(temp.path()), File::magicCIV3);
  EXPECT_GT(file.Size(), 4);
  EXPECT_LT(file.Size(), int32_t(plain.size()));
}

TEST(FileOpen, OpeningAgainReplacesTheData) {
  TempFile first(PlainFile("CIV3"));
  TempFile second(Concat({Text("BIC "), Bytes(10, 0)}));
  File file;
  file.OpenFile(first.path());
  file.SkipBytes(100, "x", false);
  // The second file is "BIC " plus 10 zeros, 14 bytes. Reopening must reset the position to 4 from
  // the 104 left by the first file.
  EXPECT_EQ(file.OpenFile(second.path()), File::magicBIC);
  EXPECT_EQ(file.Size(), 14);
  EXPECT_EQ(file.Tell(), 4);
  // After Close, Size is 0 and AtEnd holds.
  file.Close();
  EXPECT_EQ(file.Size(), 0);
  EXPECT_TRUE(file.AtEnd());
}

// temp is held by pointer so each test can build its own bytes in Open. It is declared before
// file, so file is destroyed first.
class OpenBytes : public ::testing::Test {
protected:
  // Opens "CIV3" followed by `body`; the position is then 4.
  void Open(const Bytes& body) {
    temp = std::make_unique<TempFile>(Concat({Text("CIV3"), body}));
    file.OpenFile(temp->path());
  }
  std::unique_ptr<TempFile> temp;
  File file;
};

TEST_F(OpenBytes, TypedReadsAreLittleEndianAndSigned) {
  // The bytes pair with the reads. FF FF is -1 and 00 80 is -32768 as signed words, FF read by
  // ReadByte is 255, and 00 00 C0 3F is 1.5f. That makes 22 bytes in all.
  Open({0xFF, 0xFF, 0x00, 0x80, 0x34, 0x12, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0xC0, 0x3F});
  EXPECT_EQ(file.ReadWord("a"), -1);
  EXPECT_EQ(file.ReadWord("b"), -32768);
  EXPECT_EQ(file.ReadWord("c"), 0x1234);
  EXPECT_EQ(file.ReadWord("d"), 32767);
  EXPECT_EQ(file.ReadLong("e"), -1);
  EXPECT_EQ(file.ReadByte("f"), 255);
  EXPECT_EQ(file.ReadByte("g"), 255);
  EXPECT_EQ(file.ReadLong("h"), 0x12345678);
  EXPECT_EQ(file.ReadFloat("i"), 1.5f);
  EXPECT_TRUE(file.AtEnd());
}

TEST_F(OpenBytes, AReadPastTheEndFailsWithoutMoving) {
  // The file is 7 bytes: the magic, then 1, 2 and 3 at positions 4 to 6.
  Open({1, 2, 3});
  struct Case {
    const char* error;
    std::function<void()> read;
  } cases[] = {
      {"CIV::File::ReadLong : EOF", [&] { file.ReadLong("x"); }},
      {"CIV::File::ReadFloat : EOF", [&] { file.ReadFloat("x"); }},
      {"CIV::File::ReadString : EOF", [&] { file.ReadString(4, "x"); }},
      {"CIV::File::ReadString : EOF", [&] { file.ReadString(-1, "x"); }},
      {"CIV::File::ReadCString : EOF", [&] { file.ReadCString("x"); }},
  };
  for (const Case& c : cases) {
    // A forced SkipTo rewinds to 4 before each read. Every case needs more than the 3 bytes left,
    // or, for ReadCString, a NUL that never comes.
    file.SkipTo(4, "x", true);
    EXPECT_EQ(ReaderError(c.read), c.error);
  }
  // At 6 a word needs two bytes but only one is left. The failed read must not move the position,
  // so the next byte read is still 3.
  file.SkipTo(6, "x", true);
  EXPECT_EQ(ReaderError([&] { file.ReadWord("x"); }), "CIV::File::ReadWord : EOF");
  EXPECT_EQ(file.Tell(), 6);
  EXPECT_EQ(file.ReadByte("x"), 3);
  EXPECT_EQ(ReaderError([&] { file.ReadByte("x"); }), "CIV::File::ReadByte : EOF");
  EXPECT_EQ(file.Tell(), 7);
}

TEST_F(OpenBytes, FixedTextFields) {
  // 32 non-NUL bytes fill the field with no terminator, and all 32 must be kept.
  Bytes full(32, 'a');
  full[31] = 'z';
  Bytes empty(32, 'q');
  empty[0] = 0;
  Open(Concat({full, empty, Text(std::string("ab\0cd\0\0\0", 8))}));
  QUIV::String text = file.ReadString(32, "full");
  EXPECT_STREQ(text.c_str(), std::string(31, 'a').append("z").c_str());
  EXPECT_STREQ(file.ReadString(32, "empty").c_str(), "");
  // The empty field still consumes its 32 bytes: 4 + 32 + 32 = 68.
  EXPECT_EQ(file.Tell(), 68);
  // A zero length reads nothing and keeps the position.
  EXPECT_STREQ(file.ReadString(0, "none").c_str(), "");
  EXPECT_EQ(file.Tell(), 68);
  // The text stops at the first NUL, but the whole 8-byte field is consumed, which reaches the
  // end.
  EXPECT_STREQ(file.ReadString(8, "short").c_str(), "ab");
  EXPECT_TRUE(file.AtEnd());
}

TEST_F(OpenBytes, NulTerminatedTexts) {
  Bytes body = Text("hello");
  body.push_back(0);
  body.push_back(0);
  body.insert(body.end(), {'t', 'a', 'i', 'l'});
  Open(body);
  EXPECT_STREQ(file.ReadCString("a").c_str(), "hello");
  // The NUL is consumed too: 4 + 5 + 1 = 10.
  EXPECT_EQ(file.Tell(), 10);
  // A lone NUL gives an empty text and moves one byte.
  EXPECT_STREQ(file.ReadCString("b").c_str(), "");
  EXPECT_EQ(file.Tell(), 11);
  // A text that runs to the end without its NUL is refused rather than read beyond the data.
  EXPECT_EQ(ReaderError([&] { file.ReadCString("c"); }), "CIV::File::ReadCString : EOF");
  EXPECT_EQ(file.Tell(), 11);
}

TEST_F(OpenBytes, Checks) {
  Open(Writer().Long(7).Word(0x1A00).Word(-2).bytes());
  file.CheckLong(7);
  file.CheckWord(0x1A00);
  // Word(-2) is stored as FE FF and reads as -2, so 0xFFFE, which is 65534 as an int, does not
  // match it.
  EXPECT_EQ(ReaderError([&] { file.CheckWord(0xFFFE); }), "CIV::File::CheckWord : Check failed");
}

TEST_F(OpenBytes, Skips) {
  Open(Bytes(96, 0));  // size 100
  file.SkipBytes(0, "x", false);
  file.SkipTo(4, "x", false);
  EXPECT_EQ(file.Tell(), 4);
  file.SkipTo(50, "x", false);
  // Without force, a target behind the position fails and leaves the position at 50.
  EXPECT_EQ(ReaderError([&] { file.SkipTo(10, "x", false); }),
            "CIV::File::SkipBytes : Trying to skip backwards");
  EXPECT_EQ(file.Tell(), 50);
  file.SkipTo(10, "x", true);
  EXPECT_EQ(file.Tell(), 10);
  struct Case {
    int64_t target;
    bool force;
  } beyond[] = {{101, false}, {-1, true}, {int64_t(1) << 32, false}, {(int64_t(1) << 32) + 20, true},
                {-(int64_t(1) << 32) + 20, true}, {INT64_MAX / 2, false}};
  // Every target lies outside 0..100 and must fail without moving the position. Cut to 32 bits, 1
  // << 32 would become 0 and both ±(1 << 32) + 20 would become 20, all inside the file, so passing
  // these shows the target is checked at full width.
  for (const Case& c : beyond) {
    EXPECT_EQ(ReaderError([&] { file.SkipTo(c.target, "x", c.force); }),
              "CIV::File::SkipBytes : seek failed")
        << c.target;
    EXPECT_EQ(file.Tell(), 10);
  }
  // The target may equal the size, and the position is then at the end.
  file.SkipTo(100, "x", false);
  EXPECT_TRUE(file.AtEnd());
  file.SkipTo(0, "x", true);
  EXPECT_EQ(file.Tell(), 0);
}

TEST_F(OpenBytes, CountsAreCheckedAgainstTheBytesLeft) {
  Open(Bytes(40, 0));  // 40 bytes left
  // CheckCount passes when count times size is at most the 40 bytes left. 0*4, 10*4 = 40 and 40*1
  // pass, while 11*4 = 44 fails.
  file.CheckCount(0, 4);
  file.CheckCount(10, 4);
  file.CheckCount(40, 1);
  EXPECT_EQ(ReaderError([&] { file.CheckCount(11, 4); }),
            "CIV::File::CheckCount : Count exceeds the data left");
  // INT32_MAX times 1 << 20 is about 2^51, far past 32 bits, and must still be refused.
  EXPECT_EQ(ReaderError([&] { file.CheckCount(INT32_MAX, 1 << 20); }),
            "CIV::File::CheckCount : Count exceeds the data left");
  EXPECT_EQ(ReaderError([&] { file.CheckCount(-1, 4); }), "CIV::File::CheckCount : Negative count");
}

TEST_F(OpenBytes, SeekChunkFindsTheFirstOccurrenceFromThePosition) {
  Open(Text("GAMExxGAMELEADGAM"));
  // The search starts at the position and leaves it just past the name it finds. "GAME" at 4 ends
  // at 8, the next one at 10 ends at 14, and "LEAD" at 14 ends at 18.
  file.SeekChunk(File::chunkGAME, false);
  EXPECT_EQ(file.Tell(), 8);
  file.SeekChunk(File::chunkGAME, false);
  EXPECT_EQ(file.Tell(), 14);
  file.SeekChunk(File::chunkLEAD, true);
  EXPECT_EQ(file.Tell(), 18);
  // "GAM" at the very end is no chunk name.
  EXPECT_EQ(ReaderError([&] { file.SeekChunk(File::chunkGAME, false); }),
            "CIV::File::SeekChunk : EOF");
}

TEST_F(OpenBytes, ReadChunkTypeNamesTheFourBytes) {
  Open(Concat({Text("VER#BIC "), Bytes(4, 0), Text("ABCDTECH"), Text("WR")}));
  // Each call consumes four bytes whether the name is known or not, so after four calls Tell is 4
  // + 16 = 20. "WR" is too short and fails.
  EXPECT_EQ(file.ReadChunkType(), File::chunkVERS);
  EXPECT_EQ(file.ReadChunkType(), File::chunkBIC);
  EXPECT_EQ(file.ReadChunkType(), File::chunkUnknown);
  EXPECT_EQ(file.ReadChunkType(), File::chunkUnknown);
  EXPECT_EQ(file.Tell(), 20);
  EXPECT_EQ(file.ReadChunkType(), File::chunkTECH);
  EXPECT_EQ(ReaderError([&] { file.ReadChunkType(); }), "CIV::File::ReadChunkType : EOF");
}

TEST(FileChunkNames, NameTexts) {
  // The BIC name comes back without the blank it has in the file.
  EXPECT_STREQ(File::ChunkName(File::chunkBIC), "BIC");
  EXPECT_STREQ(File::ChunkName(File::chunkBICX), "BICX");
  EXPECT_STREQ(File::ChunkName(File::chunkVERS), "VER#");
  EXPECT_STREQ(File::ChunkName(File::chunkWSIZ), "WSIZ");
  EXPECT_STREQ(File::ChunkName(File::chunkUnknown), "UNKNOWN");
  EXPECT_EQ(File::chunkCount, 47);
}

namespace {

// One line of a passed-over run's dump, built column by column.
std::string DumpLine(int offset, const Bytes& bytes, size_t perLine) {
  // A line is the offset in six hex digits and a colon, then perLine hex pairs with blanks for
  // missing bytes and a space after every fourth column. The bytes follow as characters 33 to 126,
  // with others as dots, again spaced every four.
  char head[16];
  std::snprintf(head, sizeof head, "%06X:", offset);
  std::string line = head;
  for (size_t c = 0; c < perLine; ++c) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", c < bytes.size() ? bytes[c] : 0);
    line += c < bytes.size() ? std::string(hex) : Spaces(2);
    if (c % 4 == 3) line += ' ';
  }
  for (size_t c = 0; c < bytes.size(); ++c) {
    // A space byte (32) also shows as a dot.
    line += (bytes[c] >= 33 && bytes[c] <= 126) ? char(bytes[c]) : '.';
    if (c % 4 == 3) line += ' ';
  }
  return line;
}

}  // namespace

TEST(FileTrace, ValuesDumpsAndSummary) {
  Bytes run20 = Text("ABCDEFGHIJKLMNOPQRST");
  Writer w;
  w.Name("CIV3").Append(run20).Long(7).Name("GAME").Append(Bytes(64, 0)).Long(0x10);
  w.Word(-32768).Byte(0xFF).Append(Writer().Long(0x3FC00000).bytes());
  w.Append(Text(std::string("abc\0\0\0\0\0", 8))).Append(Text(std::string("hello\0", 6)));
  w.Append(Text("xyz"));
  // The layout is 4 + 20 + 4 + 4 + 64 + 4 + 2 + 1 + 4 + 8 + 6 + 3 = 124 bytes.
  ASSERT_EQ(w.size(), 124u);
  TempFile temp(w.bytes());

  testing::internal::CaptureStdout();
  {
    File file;
    file.SetTrace(true);
    file.OpenFile(temp.path());
    file.SkipBytes(20, "run", false);
    file.ReadLong("Value");
    file.SeekChunk(File::chunkGAME, true);
    file.Indent();
    file.SkipBytes(64, "run", false);
    file.ReadLong("MapFlags");
    file.Unindent();
    file.ReadWord("Small");
    file.ReadByte("ByteMask");
    file.ReadFloat("F");
    file.ReadString(8, "Name");
    file.ReadCString("Text");
  }
  std::string out = testing::internal::GetCapturedStdout();

  std::string expected = "CIV3\n";
  // Skipped runs print as Unknown with a dump whose offsets start at 0 for each run. The 20-byte
  // run is dumped 16 per line, the 64-byte run 32 per line and the 3-byte tail 4 per line.
  expected += "Unknown(20)=\n";
  expected += "   " + DumpLine(0, Bytes(run20.begin(), run20.begin() + 16), 16) + "\n";
  expected += "   " + DumpLine(16, Bytes(run20.begin() + 16, run20.end()), 16) + "\n";
  expected += "Value(4) = 7\n";
  expected += "GAME(4)\n";
  // Indent adds three spaces before both labels and dump lines.
  expected += "   Unknown(64)=\n";
  expected += "      " + DumpLine(0, Bytes(32, 0), 32) + "\n";
  expected += "      " + DumpLine(32, Bytes(32, 0), 32) + "\n";
  expected += "   MapFlags(4) = 0x00000010\n";
  expected += "Small(2) = -32768\n";
  expected += "ByteMask(1) = 0xFF\n";
  // A float prints twice: first its bits as an integer, then its value.
  expected += "F(4) = 1069547520\n";
  expected += "F(4) = 1.5\n";
  expected += "Name(8) = \"abc\"\n";
  expected += "Text(6) = \"hello\"\n";
  // The three bytes never read are dumped as Unknown when the file closes.
  expected += "Unknown(3)=\n";
  expected += "   " + DumpLine(0, Text("xyz"), 4) + "\n";
  expected += "Closing file\n";
  expected += "FileSize = 124 bytes\n";
  // Known counts the magic and every value read: 4 + 4 + 4 + 4 + 2 + 1 + 4 + 8 + 6 = 37, and 37 /
  // 124 is 29.84%. Unknown is the 20 + 64 + 3 = 87 bytes skipped or left unread.
  expected += "Known = 37 bytes (29.84%)\n";
  expected += "Unknown = 87 bytes (70.16%)\n";
  EXPECT_EQ(out, expected);
  // The layout itself, spelled out once.
  EXPECT_EQ(DumpLine(16, Text("QRST"), 16),
            "000010:51525354 " + Spaces(9) + Spaces(9) + Spaces(9) + "QRST ");
}

TEST(FileTrace, HexLabelsFailedSearchesAndUnknownNames) {
  TempFile temp(Concat({Text("CIV3"), Writer().Word(-2).Long(5).bytes(), Text("ZZZZ")}));
  testing::internal::CaptureStdout();
  {
    File file;
    file.SetTrace(true);
    file.OpenFile(temp.path());
    file.ReadWord("SomeBits");
    file.ReadLong("CheckMask");
    EXPECT_EQ(file.ReadChunkType(), File::chunkUnknown);
    file.Trace("Units : [UNIT]");
    file.SkipTo(4, "x", true);
    EXPECT_EQ(ReaderError([&] { file.SeekChunk(File::chunkLEAD, true); }),
              "CIV::File::SeekChunk : EOF");
  }
  std::string out = testing::internal::GetCapturedStdout();
  // A word read as -2 shows sign-extended to eight hex digits under this label.
  EXPECT_NE(out.find("SomeBits(2) = 0xFFFFFFFE\n"), std::string::npos) << out;
  EXPECT_NE(out.find("CheckMask(4) = 0x00000005\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Failed to identify chunk type for bytes : 5A5A5A5A\nUnits : [UNIT]\n"),
            std::string::npos)
      << out;
  // The failed search names the chunk and the position it started from, which is 4 after the
  // forced SkipTo.
  EXPECT_NE(out.find("Failed to find chunk \"LEAD\" seeking from 0x00000004\n"), std::string::npos)
      << out;
}

// A run of values read in one call gives what reading them one by one gives: the values, the
// position, the failure and its place in a short file, and the trace.
TEST(FileValueRuns, MatchReadingValueByValue) {
  const Bytes body = {0xFF, 0xFF, 0x00, 0x80, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x81, 0x7F, 0x00};
  TempFile temp(Concat({Text("CIV3"), body}));
  struct Outcome {
    std::vector<int32_t> values;
    int32_t position = 0;
    std::string error;
    std::string trace;
  };
  // Opens the file, skips `lead` bytes and reads `count` values of `width` bytes, either with
  // one call or one call per value; a negative count asks for nothing.
  auto read = [&](int width, int32_t count, int lead, bool trace, bool oneCall, bool keep) {
    Outcome out;
    // Slots start at -7, so slots that a failed or empty read never fills still compare equal
    // between the two ways.
    out.values.assign(count > 0 ? size_t(count) : 0, -7);
    testing::internal::CaptureStdout();
    {
      File file;
      file.SetTrace(trace);
      file.OpenFile(temp.path());
      file.SkipBytes(lead, "lead", false);
      // With keep false, the run readers get a null destination and must still read, move and
      // trace just as the single reads do.
      int32_t* into = keep ? out.values.data() : nullptr;
      out.error = ReaderError([&] {
        if (oneCall) {
          if (width == 4) file.ReadLongs(into, count, "Run");
          if (width == 2) file.ReadWords(into, count, "RunBits");
          if (width == 1) file.ReadBytes(into, count, "Run");
        } else {
          for (int32_t k = 0; k < count; ++k) {
            int32_t v = width == 4   ? file.ReadLong("Run")
                        : width == 2 ? file.ReadWord("RunBits")
                                     : file.ReadByte("Run");
            if (keep) out.values[size_t(k)] = v;
          }
        }
      });
      out.position = file.Tell();
    }
    out.trace = testing::internal::GetCapturedStdout();
    return out;
  };
  // The counts are chosen so some runs fit and others pass the 13-byte body; for example 6 longs
  // need 24 bytes and fail partway.
  const int32_t counts[] = {-1, 0, 1, 3, 6, 13};
  for (int width : {1, 2, 4})
    for (int32_t count : counts)
      for (int lead : {0, 1})
        for (bool trace : {false, true})
          for (bool keep : {true, false}) {
            SCOPED_TRACE(testing::Message() << "width " << width << " count " << count << " lead "
                                            << lead << " trace " << trace << " keep " << keep);
            Outcome single = read(width, count, lead, trace, false, keep);
            Outcome run = read(width, count, lead, trace, true, keep);
            EXPECT_EQ(run.values, single.values);
            EXPECT_EQ(run.position, single.position);
            EXPECT_EQ(run.error, single.error);
            EXPECT_EQ(run.trace, single.trace);
          }
  // The values themselves, once: little-endian and signed as the single reads are.
  Outcome words = read(2, 3, 0, false, true, true);
  EXPECT_EQ(words.values, (std::vector<int32_t>{-1, -32768, 0x1234}));
  Outcome longs = read(4, 2, 2, false, true, true);
  // After the 2 skipped bytes, the longs are 00 80 34 12 and 78 56 34 12.
  EXPECT_EQ(longs.values, (std::vector<int32_t>{0x12348000, 0x12345678}));
  Outcome bytes = read(1, 2, 10, false, true, true);
  // Bytes read unsigned, so 0x81 stays 129.
  EXPECT_EQ(bytes.values, (std::vector<int32_t>{0x81, 0x7F}));
  // Four longs need 16 bytes, but the body has only 13.
  EXPECT_EQ(read(4, 4, 0, false, true, true).error, "CIV::File::ReadLong : EOF");
}

TEST(FileTrace, NothingIsPrintedWithoutTracingOrAfterAFailedOpen) {
  TempFile good(PlainFile("CIV3"));
  TempFile bad(Bytes(200, 'x'));
  testing::internal::CaptureStdout();
  {
    File quiet;
    quiet.OpenFile(good.path());
    quiet.ReadLong("x");
    // Trace prints nothing while tracing is off.
    quiet.Trace("never");
    File failed;
    failed.SetTrace(true);
    // 200 bytes of 'x' match no magic. With tracing on, the failed open still prints nothing.
    EXPECT_NE(ReaderError([&] { failed.OpenFile(bad.path()); }), "");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(FileRealData, CompressedRulesFileAndPlainSave) {
  // TERRAVANE_TESTDATA names the data folder at compile time, and the test skips when the game
  // files are absent.
  std::string folder = TERRAVANE_TESTDATA;
  std::string rules = folder + "/rules/mod-a.biq";
  std::string save = folder + "/saves/conquests-4000bc.SAV";
  if (!std::filesystem::exists(rules) || !std::filesystem::exists(save))
    GTEST_SKIP() << "real game files not present";
  File file;
  EXPECT_EQ(file.OpenFile(rules.c_str()), File::magicBICX);
  EXPECT_EQ(file.Size(), 215463);
  file.SeekChunk(File::chunkVERS, false);
  EXPECT_EQ(file.ReadLong("Count"), 1);

  EXPECT_EQ(file.OpenFile(save.c_str()), File::magicCIV3);
  EXPECT_EQ(file.Size(), 1348158);
  file.SeekChunk(File::chunkBIC, false);
  EXPECT_EQ(file.Tell(), 34);
  file.SeekChunk(File::chunkPEER, false);
  EXPECT_EQ(file.ReadLong("PEER length"), 24);
}
