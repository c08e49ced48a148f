// Compress and Uncompress make their new destination on the disk before it takes the name, and a
// flush or a rename that fails leaves the old destination and nothing beside it. The system calls
// are wrapped in this program (its definitions come before the C library's): they pass through,
// note what was flushed and what was named, and fail on demand.
#include <brindlex/brindlex.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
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
std::map<FileId, off_t> flushedAt;  // the size each file had when it was last flushed
std::vector<std::string> named;     // the new files given the destination's name
std::vector<std::string> unflushed; // those named with content that was not on the disk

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

  // Runs both exports onto `name` while recording; their results.
  std::pair<int, int> Both(const std::string& name) {
    flushedAt.clear();
    named.clear();
    unflushed.clear();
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

}  // namespace
