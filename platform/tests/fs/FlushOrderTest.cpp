// A new file reaches the disk before it takes its name, and its folder after: a crash after the
// rename must find the whole new content under the name, never an empty or partial file where the
// old one was, nor the old file again. A file written in place reaches the disk after its last
// write. The system calls are wrapped in this program (its definitions come before the C
// library's), so the order in which the file routines flush, write and name their files is seen.
#include "platform/fs/FileSystem.h"
#include "platform/tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using FileId = std::pair<dev_t, ino_t>;

bool recording = false;
std::set<FileId> flushed;            // flushed, and not written since
std::vector<std::string> named;      // every temporary file given a name
std::vector<std::string> unflushed;  // those given a name before their content was on the disk
// The folder of each name given, and whether the folder was flushed since.
std::vector<std::pair<FileId, bool>> namedIn;

template <class F>
F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

std::optional<FileId> RegularId(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// The programs' temporary files: "." + name + "." + process + "-" + attempt + "~".
bool IsTemporary(const char* path) {
    const std::string name = std::filesystem::path(path).filename().string();
    return name.size() > 2 && name.front() == '.' && name.back() == '~';
}

void Named(const char* from, const char* to) {
    if (!recording || !IsTemporary(from)) return;
    struct stat st {};
    if (lstat(from, &st) != 0) return;
    const auto id = RegularId(st);
    if (!id) return;
    named.push_back(to);
    if (!flushed.count(*id)) unflushed.push_back(std::string(from) + " -> " + to);
    struct stat folder {};
    if (stat(std::filesystem::path(to).parent_path().c_str(), &folder) == 0)
        namedIn.emplace_back(FileId{folder.st_dev, folder.st_ino}, false);
}

void Changed(int fd) {
    struct stat st {};
    if (recording && fstat(fd, &st) == 0)
        if (const auto id = RegularId(st)) flushed.erase(*id);
}

} // namespace

extern "C" {

int fsync(int fd) {
    static const auto real = Real<int (*)(int)>("fsync");
    const int result = real(fd);
    struct stat st {};
    if (recording && result == 0 && fstat(fd, &st) == 0) {
        if (const auto id = RegularId(st)) flushed.insert(*id);
        if (S_ISDIR(st.st_mode))
            for (auto& [folder, synced] : namedIn) synced = synced || folder == FileId{st.st_dev, st.st_ino};
    }
    return result;
}

ssize_t write(int fd, const void* buffer, size_t count) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    Changed(fd);
    return real(fd, buffer, count);
}

int ftruncate(int fd, off_t length) noexcept {
    static const auto real = Real<int (*)(int, off_t)>("ftruncate");
    Changed(fd);
    return real(fd, length);
}

int rename(const char* from, const char* to) noexcept {
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    Named(from, to);
    return real(from, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) noexcept {
    static const auto real = Real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    Named(from, to);
    return real(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) noexcept {
    static const auto real = Real<int (*)(const char*, const char*)>("link");
    Named(from, to);
    return real(from, to);
}

} // extern "C"

namespace {

namespace fs = platform::fs;
using platform::test::ReadFile;
using platform::test::TempDir;
using platform::test::WriteFile;

struct Recording {
    Recording() {
        flushed.clear();
        named.clear();
        unflushed.clear();
        namedIn.clear();
        recording = true;
    }
    ~Recording() { recording = false; }
};

TEST(FlushOrderTest, EveryNewFileIsOnTheDiskBeforeItTakesItsNameAndItsFolderAfter) {
    TempDir dir;
    WriteFile(dir / "old.INI", "[Config]\nCounter=1\n");
    WriteFile(dir / "save.sav", "the game's save");
    std::filesystem::create_symlink(dir / "save.sav", dir / "save-link.sav");
    const std::string record(1248, 'r');
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* name;  // the file that must hold the new content
        std::string content;
        bool folderFlushed; // a move is a rename as its caller asks for it, nothing more
    } cases[] = {
        {"a new file written safely", [&] { fs::WriteFileSafely(dir / "new.INI", "[Config]\n", 9); }, "new.INI",
         "[Config]\n", true},
        {"a file replaced safely", [&] { fs::WriteFileSafely(dir / "old.INI", "[Config]\nCounter=2\n", 19); },
         "old.INI", "[Config]\nCounter=2\n", true},
        {"a record file", [&] { fs::WriteRecordFile(dir / "00000042.set", record.data(), record.size()); },
         "00000042.set", record, true},
        {"a copy", [&] { ASSERT_TRUE(fs::CopyFile(dir / "save.sav", dir / "copy.sav", true)); }, "copy.sav",
         "the game's save", true},
        {"a file written beside its name, then moved there",
         [&] { fs::MoveFileWhole(fs::WriteBeside(dir / "00000042.jpg", "JPEG", 4), dir / "00000042.jpg"); },
         "00000042.jpg", "JPEG", false},
        {"a copy of a link's file as a new file", [&] { fs::LinkOrCopyNew(dir / "save-link.sav", dir / "00000042.sav"); },
         "00000042.sav", "the game's save", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Recording recording;
            c.act();
        }
        EXPECT_EQ(ReadFile(dir / c.name), c.content);
        ASSERT_EQ(named.size(), 1u) << "the new file takes its name from a temporary file";
        EXPECT_EQ(std::filesystem::path(named[0]).filename(), c.name);
        EXPECT_TRUE(unflushed.empty()) << unflushed[0];
        if (c.folderFlushed) {
            ASSERT_EQ(namedIn.size(), 1u);
            EXPECT_TRUE(namedIn[0].second) << "the folder is flushed after the name is taken";
        }
    }
}

// A file that a rename would make another file of (a second hard link here) is written over in
// place: the new content and the cut to its length reach the disk before the write returns.
TEST(FlushOrderTest, AFileWrittenInPlaceIsOnTheDiskAfterItsLastWrite) {
    TempDir dir;
    const std::string record(1248, 'r');
    struct Case {
        const char* what;
        const char* name;
        std::string old;
        std::function<void()> act;
        std::string content;
    } cases[] = {
        {"a settings file cut shorter", "Terravane.INI", "[Config]\nCounter=100\nOutputDir=c:\\Civ3Maps\n",
         [&] { fs::WriteFileSafely(dir / "Terravane.INI", "[Config]\n", 9); }, "[Config]\n"},
        {"a settings file padded with blanks", "Terravane.INI", "[Config]\nCounter=100\n",
         [&] { fs::WriteFileSafely(dir / "Terravane.INI", "[Config]\n", 9, ' '); }, "[Config]\n"},
        {"a record file", "00000042.set", std::string(1248, 'o'),
         [&] { fs::WriteRecordFile(dir / "00000042.set", record.data(), record.size()); }, record},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / c.name, c.old);
        const std::string other = dir / (std::string(c.name) + ".link");
        std::filesystem::remove(other);
        std::filesystem::create_hard_link(dir / c.name, other);
        struct stat before {};
        ASSERT_EQ(stat(other.c_str(), &before), 0);
        {
            Recording recording;
            c.act();
        }
        EXPECT_EQ(ReadFile(other), c.content) << "written in place, its other name sees it";
        EXPECT_TRUE(named.empty()) << named[0];
        EXPECT_TRUE(flushed.count({before.st_dev, before.st_ino})) << "not flushed after its last write";
    }
}

} // namespace
