// Compress and Uncompress make their new destination on the disk before it takes the name, or
// flush it after their last write where they write it in place, and a flush, a rename or a read
// of the source that fails leaves the old destination and nothing beside it; the content for a
// device waits in the temporary folder. The system calls (and the C library's fread) are wrapped
// in this program (its definitions come before the C library's): they pass through, note what was
// flushed, written, named and made unnamed, and fail on demand.
#include <brindlex/brindlex.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdarg>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CodecTestSupport.h"

namespace {

using FileId = std::pair<dev_t, ino_t>;

bool recording = false;
bool failFlush = false;
bool failRename = false;
std::map<FileId, off_t> flushedAt;  // the size each file had when it was last flushed, unless written since
std::vector<std::string> named;     // the new files given the destination's name
std::vector<std::string> unflushed; // those named with content that was not on the disk
std::vector<std::string> unnamedIn; // the folders where an unnamed file was asked for
// A source whose reads fail once this many of its bytes were read, as a failing disk's would.
std::optional<FileId> failingSource;
size_t failAfter = 0;
size_t sourceRead = 0;

template <class F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The exports' new files: destination + "." + process + "-" + number + ".part".
bool IsNewFile(const char* path) {
  const std::string name(path);
  return name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0;
}

}  // namespace

extern "C" {

int fsync(int fd) {
  static const auto real = Real<int (*)(int)>("fsync");
  struct stat info;
  if (recording && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    if (failFlush) {
      errno = EIO;
      return -1;
    }
    flushedAt[{info.st_dev, info.st_ino}] = info.st_size;
  }
  return real(fd);
}

void Changed(int fd) {
  struct stat info;
  if (recording && ::fstat(fd, &info) == 0) flushedAt.erase({info.st_dev, info.st_ino});
}

ssize_t write(int fd, const void* data, size_t count) {
  static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
  Changed(fd);
  return real(fd, data, count);
}

int ftruncate(int fd, off_t length) noexcept {
  static const auto real = Real<int (*)(int, off_t)>("ftruncate");
  Changed(fd);
  return real(fd, length);
}

int Open(const char* function, const char* path, int flags, va_list rest) {
  using RealOpen = int (*)(const char*, int, ...);
  const mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(rest, int)) : 0;
  if (recording && (flags & O_TMPFILE) == O_TMPFILE) unnamedIn.push_back(path);
  return Real<RealOpen>(function)(path, flags, mode);
}

int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = Open("open", path, flags, rest);
  va_end(rest);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = Open("open64", path, flags, rest);
  va_end(rest);
  return fd;
}

size_t fread(void* data, size_t size, size_t count, FILE* stream) {
  static const auto real = Real<size_t (*)(void*, size_t, size_t, FILE*)>("fread");
  struct stat info;
  if (failingSource && ::fstat(::fileno(stream), &info) == 0 && FileId{info.st_dev, info.st_ino} == *failingSource) {
    if (sourceRead >= failAfter) {
      // The descriptor takes no more reads: the C library's next read of it fails.
      const int writeOnly = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      ::dup2(writeOnly, ::fileno(stream));
      ::close(writeOnly);
    }
    const size_t n = real(data, size, count, stream);
    sourceRead += n * size;
    return n;
  }
  return real(data, size, count, stream);
}

int rename(const char* from, const char* to) noexcept {
  static const auto real = Real<int (*)(const char*, const char*)>("rename");
  struct stat info;
  if (recording && IsNewFile(from) && ::lstat(from, &info) == 0) {
    if (failRename) {
      errno = EIO;
      return -1;
    }
    named.push_back(to);
    const auto flushed = flushedAt.find({info.st_dev, info.st_ino});
    if (flushed == flushedAt.end() || flushed->second != info.st_size)
      unflushed.push_back(std::string(from) + " -> " + to);
  }
  return real(from, to);
}

}  // extern "C"

namespace {

using namespace codectest;
namespace fs = std::filesystem;

class ExportsFlush : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("brindlex-flush-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::mt19937 rng(5);
    source_ = RandomBytes(rng, 200000, 16);
    Write("source", source_);
    ASSERT_EQ(Compress(Path("source").c_str(), Path("source.z").c_str()), 1);
    compressed_ = ReadFile(Path("source.z"));
  }
  void TearDown() override {
    recording = failFlush = failRename = false;
    failingSource.reset();
    fs::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(Path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }

  static FileId Id(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return {info.st_dev, info.st_ino};
  }

  // Runs both exports onto `name` while recording; their results.
  std::pair<int, int> Both(const std::string& name) {
    flushedAt.clear();
    named.clear();
    unflushed.clear();
    unnamedIn.clear();
    recording = true;
    const int compress = Compress(Path("source").c_str(), Path(name + ".z").c_str());
    const int uncompress = Uncompress(Path("source.z").c_str(), Path(name).c_str());
    recording = false;
    return {compress, uncompress};
  }

  fs::path dir_;
  Bytes source_, compressed_;
};

TEST_F(ExportsFlush, TheNewDestinationIsOnTheDiskBeforeItTakesItsName) {
  Write("old", {'o', 'l', 'd'});
  Write("old.z", {'o', 'l', 'd'});
  for (const std::string name : {"new", "old"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Both(name), std::make_pair(1, 1));
    EXPECT_EQ(ReadFile(Path(name)), source_);
    EXPECT_EQ(ReadFile(Path(name + ".z")), compressed_);
    EXPECT_EQ(named, (std::vector<std::string>{Path(name + ".z"), Path(name)}));
    EXPECT_TRUE(unflushed.empty()) << unflushed.front();
  }
}

TEST_F(ExportsFlush, AFlushOrARenameThatFailsLeavesTheOldDestination) {
  for (bool* fault : {&failFlush, &failRename}) {
    SCOPED_TRACE(fault == &failFlush ? "the flush fails" : "the rename fails");
    Write("old", {'o', 'l', 'd'});
    Write("old.z", {'o', 'l', 'd'});
    *fault = true;
    EXPECT_EQ(Both("old"), std::make_pair(-3, -3));
    *fault = false;
    EXPECT_EQ(ReadFile(Path("old")), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(ReadFile(Path("old.z")), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(Listing(), (std::set<std::string>{"old", "old.z", "source", "source.z"})) << "nothing left beside them";
  }
}

// A destination with a second name is written over in place: what was written is on the disk
// before the export returns, the cut to the new length included.
TEST_F(ExportsFlush, ADestinationWrittenInPlaceIsOnTheDiskAfterItsLastWrite) {
  for (const std::string name : {"linked", "linked.z"}) {
    Write(name, Bytes(300000, 'o'));  // longer than either content: the file is cut
    fs::create_hard_link(Path(name), Path(name + ".second"));
  }
  EXPECT_EQ(Both("linked"), std::make_pair(1, 1));
  EXPECT_EQ(ReadFile(Path("linked.second")), source_);
  EXPECT_EQ(ReadFile(Path("linked.z.second")), compressed_);
  EXPECT_TRUE(named.empty()) << named.front();
  for (const std::string name : {"linked", "linked.z"}) {
    SCOPED_TRACE(name);
    const auto flushed = flushedAt.find(Id(Path(name)));
    ASSERT_TRUE(flushed != flushedAt.end()) << "not flushed after its last write";
    EXPECT_EQ(flushed->second, off_t(fs::file_size(Path(name))));
  }
}

// A device's folder (/dev) may be held in memory: the new content for a device waits in the
// temporary folder, never beside the device. Root makes a device of its own with the numbers of
// /dev/null, so that no fault can replace the system's; another user writes /dev/null itself,
// where it may make nothing.
TEST_F(ExportsFlush, TheContentForADeviceWaitsInTheTemporaryFolder) {
  std::string device = Path("null");
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) device = "/dev/null";
  const std::string folder = fs::path(device).parent_path().string();
  flushedAt.clear();
  unnamedIn.clear();
  recording = true;
  const int compress = Compress(Path("source").c_str(), device.c_str());
  const int uncompress = Uncompress(Path("source.z").c_str(), device.c_str());
  recording = false;
  EXPECT_EQ(compress, 1);
  EXPECT_EQ(uncompress, 1);
  EXPECT_TRUE(fs::is_character_file(device));
  ASSERT_FALSE(unnamedIn.empty()) << "the content waited in no unnamed file";
  for (const std::string& where : unnamedIn) EXPECT_NE(fs::path(where), fs::path(folder)) << "beside the device";
}

// A source that cannot be read to its end (a read that fails half-way, as a failing disk's) is
// no source: -1, with the old destination kept and nothing left beside it, never the
// destination made from the part that was read.
TEST_F(ExportsFlush, ASourceWhoseReadFailsHalfWayLeavesTheOldDestination) {
  struct Case {
    const char* what;
    int (*run)(const char*, const char*);
    std::string source;
    std::string destination;
  } cases[] = {
      {"Compress", Compress, "source", "old.z"},
      {"Uncompress", Uncompress, "source.z", "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.destination, {'o', 'l', 'd'});
    failingSource = Id(Path(c.source));
    failAfter = fs::file_size(Path(c.source)) / 2;
    sourceRead = 0;
    const int result = c.run(Path(c.source).c_str(), Path(c.destination).c_str());
    failingSource.reset();
    EXPECT_GE(sourceRead, failAfter) << "the read did not reach the failure";
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ReadFile(Path(c.destination)), (Bytes{'o', 'l', 'd'}));
    fs::remove(Path(c.destination));
    EXPECT_EQ(Listing(), (std::set<std::string>{"source", "source.z"})) << "nothing left beside it";
  }
}

}  // namespace
