#include <brindlex/brindlex.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "CodecTestSupport.h"
#include "platform/tests/support/FileSizeLimit.h"
#include "platform/tests/support/SmallTmpfs.h"
#include "platform/tests/support/TempDir.h"
#include "platform/tests/support/Unprivileged.h"

using namespace codectest;
namespace fs = std::filesystem;

namespace {

class CodecExports : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("brindlex-codec-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    platform::test::OpenUpForRemoval(dir_);
    fs::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // The names in the test's folder.
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }

  std::string Write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(Path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return Path(name);
  }

  fs::path dir_;
};

TEST_F(CodecExports, IsFileCompressedReadsTheFirstTwoBytes) {
  struct Case {
    Bytes bytes;
    int result;
  };
  const Case cases[] = {
      {{0, 6}, 1},   {{0, 4, 0x99}, 1}, {{0, 5}, 1}, {{0, 7}, 0}, {{0, 3}, 0},
      {{1, 6}, 0},   {{0}, 0},          {{}, 0},     {{'C', 'I', 'V', '3'}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsFileCompressed(Write("f", c.bytes).c_str()), c.result) << testing::PrintToString(c.bytes);
  }
  EXPECT_EQ(IsFileCompressed(Path("missing").c_str()), -1);
}

TEST_F(CodecExports, CompressWritesTheSquashedStream) {
  const std::string src = Write("one", {0x61});
  ASSERT_EQ(Compress(src.c_str(), Path("one.z").c_str()), 1);
  EXPECT_EQ(ReadFile(Path("one.z")), (Bytes{0x00, 0x06, 0xC2, 0x02, 0xFE, 0x01}));
  EXPECT_EQ(IsFileCompressed(Path("one.z").c_str()), 1);
  ASSERT_EQ(Uncompress(Path("one.z").c_str(), Path("one.out").c_str()), 1);
  EXPECT_EQ(ReadFile(Path("one.out")), Bytes{0x61});

  // An existing destination is overwritten, not appended to.
  Write("big", Bytes(5000, 0x11));
  ASSERT_EQ(Compress(src.c_str(), Path("big").c_str()), 1);
  EXPECT_EQ(ReadFile(Path("big")).size(), 6u);
}

TEST_F(CodecExports, RoundTrips) {
  std::mt19937 rng(5);
  Bytes text;
  while (text.size() < 1000000) {
    const std::string line = "Settler " + std::to_string(text.size() % 313) + " builds a road.\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  text.resize(1000000);
  const Bytes cases[] = {{0x00}, RandomBytes(rng, 4096), Bytes(4097, 0x20), text, RandomBytes(rng, 70000),
                         RandomBytes(rng, 200000, 5)};
  for (const Bytes& input : cases) {
    SCOPED_TRACE(input.size());
    const std::string src = Write("src", input);
    ASSERT_EQ(Compress(src.c_str(), Path("z").c_str()), 1);
    ASSERT_EQ(Uncompress(Path("z").c_str(), Path("back").c_str()), 1);
    EXPECT_EQ(ReadFile(Path("back")), input);
    EXPECT_EQ(ReadFile(src), input);
  }
}

// The end token alone decodes to nothing: an empty but complete result.
TEST_F(CodecExports, UncompressOfAnEmptyStreamWritesAnEmptyFile) {
  const std::string src = Write("z", {0x00, 0x06, 0x01, 0xFF});
  ASSERT_EQ(Uncompress(src.c_str(), Path("out").c_str()), 1);
  ASSERT_TRUE(fs::exists(Path("out")));
  EXPECT_EQ(fs::file_size(Path("out")), 0u);
}

TEST_F(CodecExports, Failures) {
  const std::string empty = Write("empty", {});
  const std::string some = Write("some", {1, 2, 3, 4});
  Bytes stream = {0x00, 0x06, 0xC2, 0x02, 0xFE, 0x01};
  const std::string compressed = Write("ok.z", stream);
  const std::string noFolder = Path("no/such/folder/out");
  struct Case {
    const char* name;
    int (*call)(const char*, const char*);
    std::string source;
    std::string destination;
    int result;
  };
  const Case cases[] = {
      {"compress: missing source", Compress, Path("missing"), Path("d1"), -1},
      {"compress: empty source", Compress, empty, Path("d2"), -2},
      {"compress: destination folder missing", Compress, some, noFolder, -3},
      {"uncompress: missing source", Uncompress, Path("missing"), Path("d3"), -1},
      {"uncompress: empty source", Uncompress, empty, Path("d4"), -2},
      {"uncompress: destination folder missing", Uncompress, compressed, noFolder, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(c.source.c_str(), c.destination.c_str()), c.result);
    EXPECT_FALSE(fs::exists(c.destination));
  }
  EXPECT_EQ(ReadFile(some), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(ReadFile(compressed), stream);
}

// A source that is not a complete stream gives -2 and writes nothing, even when some bytes
// decoded before the damage.
TEST_F(CodecExports, UncompressRefusesDamagedStreams) {
  Bytes good;
  {
    const std::string src = Write("text", Bytes(20000, 'k'));
    ASSERT_EQ(Compress(src.c_str(), Path("good.z").c_str()), 1);
    good = ReadFile(Path("good.z"));
  }
  Bytes truncated = good;
  truncated.resize(good.size() - 1);
  struct Case {
    const char* name;
    Bytes stream;
  };
  const Case cases[] = {
      {"truncated before the end token", truncated},
      {"plain file", {'C', 'I', 'V', '3', 0, 0}},
      {"bad dictionary", {0x00, 0x07, 0x01, 0xFF}},
      {"bad literal coding", {0x02, 0x06, 0x01, 0xFF}},
      {"copy before the first byte", BitWriter().Header(0, 6).Literal('a').Copy(kLength3.bits, kLength3.count, kDistance0.bits, kDistance0.count, 5, 6).End().bytes()},
      {"header only", {0x00, 0x06}},
  };
  Write("old.out", {'o', 'l', 'd'});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string src = Write("bad.z", c.stream);
    EXPECT_EQ(Uncompress(src.c_str(), Path("bad.out").c_str()), -2);
    EXPECT_EQ(Uncompress(src.c_str(), Path("old.out").c_str()), -2);
    EXPECT_EQ(ReadFile(Path("old.out")), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(Listing(), (std::set<std::string>{"bad.z", "good.z", "old.out", "text"}));
  }
}

// A destination changes only when its new content is complete: a write that fails part-way (a
// file size limit stands in for a full disk) leaves the file that was there, and nothing beside
// it, for both exports.
TEST_F(CodecExports, AFailedWriteLeavesTheDestinationThatWasThere) {
  std::mt19937 rng(11);
  const std::string src = Write("src", RandomBytes(rng, 300000));
  ASSERT_EQ(Compress(src.c_str(), Path("src.z").c_str()), 1);
  Write("old", {'o', 'l', 'd'});

  int uncompressed = 0, compressed = 0;
  {
    platform::test::FileSizeLimit full(100000);
    uncompressed = Uncompress(Path("src.z").c_str(), Path("old").c_str());
    compressed = Compress(src.c_str(), Path("old").c_str());
  }

  EXPECT_EQ(uncompressed, -3);
  EXPECT_EQ(compressed, -3);
  EXPECT_EQ(ReadFile(Path("old")), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(Listing(), (std::set<std::string>{"old", "src", "src.z"}));

  // A small destination waits whole in the stream's buffer: only its last flush meets the full disk.
  const std::string small = Write("small", RandomBytes(rng, 1000));
  ASSERT_EQ(Compress(small.c_str(), Path("small.z").c_str()), 1);
  {
    platform::test::FileSizeLimit full(100);
    uncompressed = Uncompress(Path("small.z").c_str(), Path("old").c_str());
    compressed = Compress(small.c_str(), Path("old").c_str());
  }
  EXPECT_EQ(uncompressed, -3);
  EXPECT_EQ(compressed, -3);
  EXPECT_EQ(ReadFile(Path("old")), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(Listing(), (std::set<std::string>{"old", "small", "small.z", "src", "src.z"}));
}

// A destination that is a link is written through it, and an existing file keeps its
// permissions; one the caller may not write is left alone, also in a folder where files can be
// made and replaced.
TEST_F(CodecExports, DestinationsAreWrittenThroughLinksAndKeepTheirPermissions) {
  const std::string src = Write("one", {0x61});
  ASSERT_EQ(Compress(src.c_str(), Path("one.z").c_str()), 1);
  Write("target", {1, 2, 3});
  fs::permissions(Path("target"), fs::perms(0640));
  fs::create_symlink("target", Path("link"));
  ASSERT_EQ(Uncompress(Path("one.z").c_str(), Path("link").c_str()), 1);
  EXPECT_TRUE(fs::is_symlink(Path("link")));
  EXPECT_EQ(ReadFile(Path("target")), Bytes{0x61});
  EXPECT_EQ(fs::status(Path("target")).permissions(), fs::perms(0640));

  Write("locked", {9});
  fs::permissions(Path("locked"), fs::perms(0444));
  fs::permissions(dir_, fs::perms::all);
  const std::string z = Path("one.z"), locked = Path("locked");
  EXPECT_EQ(platform::test::AsUnprivileged([&] {
              return (Uncompress(z.c_str(), locked.c_str()) == -3 ? 0 : 1) |
                     (Compress(z.c_str(), locked.c_str()) == -3 ? 0 : 2);
            }),
            0);
  EXPECT_EQ(ReadFile(locked), Bytes{9});
  EXPECT_EQ(Listing(), (std::set<std::string>{"link", "locked", "one", "one.z", "target"}));
}

// A destination that a new file could not stand in for is written over in place: one with a
// second name, and one the caller may write in a folder it may not. Each stays the file it was:
// every name sees the new content, and nothing is left beside it.
TEST_F(CodecExports, DestinationsStayTheFilesTheyWere) {
  const Bytes old = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const Bytes stream = {0x00, 0x06, 0xC2, 0x02, 0xFE, 0x01};
  const std::string one = Write("one", {0x61});
  const std::string z = Write("one.z", stream);

  // A second hard link.
  const std::string linked = Write("linked", old);
  fs::create_hard_link(linked, Path("second"));
  ASSERT_EQ(Uncompress(z.c_str(), linked.c_str()), 1);
  EXPECT_EQ(ReadFile(Path("second")), Bytes{0x61});
  ASSERT_EQ(Compress(one.c_str(), Path("second").c_str()), 1);
  EXPECT_EQ(ReadFile(linked), stream);
  EXPECT_EQ(fs::hard_link_count(linked), 2u);
  EXPECT_EQ(Listing(), (std::set<std::string>{"linked", "one", "one.z", "second"}));

  // A file the caller may write in a folder it may not: without write bits, so that it holds
  // for a caller who owns the folder too.
  fs::create_directory(Path("closed"));
  const std::string closed = (dir_ / "closed" / "dest").string();
  Write("closed/dest", old);
  fs::permissions(closed, fs::perms(0666));
  fs::permissions(Path("closed"), fs::perms(0555));
  EXPECT_EQ(platform::test::AsUnprivileged([&] { return Uncompress(z.c_str(), closed.c_str()) == 1 ? 0 : 1; }), 0);
  EXPECT_EQ(ReadFile(closed), Bytes{0x61});
  EXPECT_EQ(platform::test::AsUnprivileged([&] { return Compress(one.c_str(), closed.c_str()) == 1 ? 0 : 1; }), 0);
  EXPECT_EQ(ReadFile(closed), stream);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "closed"), fs::directory_iterator()), 1);
}

// A device such as /dev/null is written, and stays the device: as root one of our own with the
// numbers of /dev/null, so that nothing can replace the system's; a user who may not make one
// writes /dev/null itself, which that user cannot replace.
TEST_F(CodecExports, ADeviceDestinationStaysTheDevice) {
  const std::string one = Write("one", {0x61});
  const std::string z = Write("one.z", {0x00, 0x06, 0xC2, 0x02, 0xFE, 0x01});
  std::string null = Path("null");
  if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    if (::geteuid() == 0) GTEST_SKIP() << "root here may not make a device: " << std::strerror(errno);
    null = "/dev/null";
  }
  EXPECT_EQ(Uncompress(z.c_str(), null.c_str()), 1);
  EXPECT_EQ(Compress(one.c_str(), null.c_str()), 1);
  EXPECT_TRUE(fs::is_character_file(null));
  std::set<std::string> listing{"one", "one.z"};
  if (null != "/dev/null") listing.insert("null");
  EXPECT_EQ(Listing(), listing);
}

// Another user's file that the caller may write, in a folder both may write, stays that user's
// file: the same owner and the same file, with the new content.
TEST_F(CodecExports, AnotherUsersFileStaysTheirs) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's file can be made only by root";
  const Bytes stream = {0x00, 0x06, 0xC2, 0x02, 0xFE, 0x01};
  const std::string one = Write("one", {0x61});
  const std::string z = Write("one.z", stream);
  fs::create_directory(Path("shared"));
  const std::string theirs = (dir_ / "shared" / "dest").string();
  Write("shared/dest", {1, 2, 3});
  fs::permissions(theirs, fs::perms(0666));
  fs::permissions(Path("shared"), fs::perms::all);
  struct stat before {};
  ASSERT_EQ(::stat(theirs.c_str(), &before), 0);
  EXPECT_EQ(platform::test::AsUnprivileged([&] { return Uncompress(z.c_str(), theirs.c_str()) == 1 ? 0 : 1; }), 0);
  EXPECT_EQ(ReadFile(theirs), Bytes{0x61});
  EXPECT_EQ(platform::test::AsUnprivileged([&] { return Compress(one.c_str(), theirs.c_str()) == 1 ? 0 : 1; }), 0);
  EXPECT_EQ(ReadFile(theirs), stream);
  struct stat after {};
  ASSERT_EQ(::stat(theirs.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(fs::status(theirs).permissions(), fs::perms(0666));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "shared"), fs::directory_iterator()), 1);
}

// Written in place, the destination changes only once the new content is whole and has room:
// a damaged stream, a failed write of the content (a file size limit stands in for a full disk)
// and a disk without room for it leave every name of the destination as it was.
TEST_F(CodecExports, InPlaceTheDestinationChangesOnlyOnceTheContentIsWhole) {
  const Bytes old = {'o', 'l', 'd'};
  std::mt19937 rng(13);
  const std::string src = Write("src", RandomBytes(rng, 300000));
  ASSERT_EQ(Compress(src.c_str(), Path("src.z").c_str()), 1);
  const std::string damaged = Write("damaged.z", {0x00, 0x06, 0xC2, 0x02});
  const std::string linked = Write("linked", old);
  fs::create_hard_link(linked, Path("second"));

  EXPECT_EQ(Uncompress(damaged.c_str(), linked.c_str()), -2);
  {
    platform::test::FileSizeLimit full(100000);
    EXPECT_EQ(Uncompress(Path("src.z").c_str(), linked.c_str()), -3);
    EXPECT_EQ(Compress(src.c_str(), linked.c_str()), -3);
  }
  EXPECT_EQ(ReadFile(Path("second")), old);
  EXPECT_EQ(Listing(), (std::set<std::string>{"damaged.z", "linked", "second", "src", "src.z"}));

  // A disk of 256 KiB, nearly full, in a folder the caller may not write: the content waits in
  // the temporary folder; a small one is written, one that finds no room on the destination's
  // disk is not.
  platform::test::SmallTmpfs disk(256);
  if (!disk.Mounted()) GTEST_SKIP() << "a small disk needs the right to mount";
  std::ofstream(disk / "dest", std::ios::binary) << "old";
  std::ofstream(disk / "filler", std::ios::binary) << std::string(200 * 1024, 'f');
  fs::permissions(disk / "dest", fs::perms(0666));
  fs::permissions(disk.Path(), fs::perms(0755));
  const std::string dest = disk / "dest";
  const std::string small = Write("small.z", {0x00, 0x06, 0xC2, 0x02, 0xFE, 0x01});
  EXPECT_EQ(platform::test::AsUnprivileged([&] { return Uncompress(small.c_str(), dest.c_str()) == 1 ? 0 : 1; }), 0);
  EXPECT_EQ(ReadFile(dest), Bytes{0x61});
  EXPECT_EQ(platform::test::AsUnprivileged([&] {
              return (Uncompress(Path("src.z").c_str(), dest.c_str()) == -3 ? 0 : 1) |
                     (Compress(src.c_str(), dest.c_str()) == -3 ? 0 : 2);
            }),
            0);
  EXPECT_EQ(ReadFile(dest), Bytes{0x61});
  EXPECT_EQ(std::distance(fs::directory_iterator(disk.Path()), fs::directory_iterator()), 2);
}

// Compress reads its source a few blocks at a time: a source far larger than the memory the
// process may take is compressed, and comes back whole.
TEST_F(CodecExports, CompressHoldsAFewBlocksOfItsSource) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
  constexpr std::uintmax_t kSource = std::uintmax_t{40} << 20;
  const std::string src = Path("src");
  const std::string z = Path("src.z");
  const std::string back = Path("back");
  std::ofstream(src, std::ios::binary).put('x');
  fs::resize_file(src, kSource);  // 'x' and zeros, no disk
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Room for what is held now and 16 MiB more: far less than the source.
    std::ifstream status("/proc/self/status");
    std::string line;
    rlim_t held = 0;
    while (std::getline(status, line))
      if (line.rfind("VmSize:", 0) == 0) held = rlim_t(std::stoull(line.substr(7))) * 1024;
    const rlimit limit{held + (rlim_t{16} << 20), held + (rlim_t{16} << 20)};
    if (held == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    if (Compress(src.c_str(), z.c_str()) != 1) _exit(1);
    _exit(Uncompress(z.c_str(), back.c_str()) == 1 ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "1: Compress failed, 2: Uncompress failed, 3: no limit";
  EXPECT_LT(fs::file_size(z), kSource / 20);
  ASSERT_EQ(fs::file_size(back), kSource);
  std::ifstream in(back, std::ios::binary);
  EXPECT_EQ(in.get(), 'x');
  std::vector<char> block(1 << 20);
  bool zeros = true;
  while (in.read(block.data(), std::streamsize(block.size())) || in.gcount() > 0)
    zeros = zeros && std::all_of(block.begin(), block.begin() + in.gcount(), [](char c) { return c == 0; });
  EXPECT_TRUE(zeros);
#endif
}

TEST_F(CodecExports, RealRulesFile) {
  const auto path = TestData() / "rules" / "mod-a.biq";
  if (!fs::exists(path)) GTEST_SKIP() << "no test data at " << path;
  EXPECT_EQ(IsFileCompressed(path.string().c_str()), 1);
  ASSERT_EQ(Uncompress(path.string().c_str(), Path("rules.biq").c_str()), 1);
  const Bytes decoded = ReadFile(Path("rules.biq"));
  ASSERT_EQ(decoded.size(), 215463u);
  EXPECT_EQ(std::string(decoded.begin(), decoded.begin() + 4), "BICX");
  EXPECT_EQ(IsFileCompressed(Path("rules.biq").c_str()), 0);

  ASSERT_EQ(Compress(Path("rules.biq").c_str(), Path("again.z").c_str()), 1);
  ASSERT_EQ(Uncompress(Path("again.z").c_str(), Path("again.biq").c_str()), 1);
  EXPECT_EQ(ReadFile(Path("again.biq")), decoded);
}

}  // namespace
