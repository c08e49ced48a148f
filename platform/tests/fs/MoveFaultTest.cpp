// A move whose rename is refused copies the file whole and deletes the original only then: the
// original is never swept as a left temporary file by the copy's own start, also when it is a
// temporary file that an ended process left (a kept map's staged record, which a later Start
// moves in), and also when the copy fails after it. The rename and the creation of the copy's
// temporary file are refused through the system calls this program wraps (its definitions come
// before the C library's).
#include "platform/fs/FileSystem.h"
#include "platform/tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string refusedSource;  // the file whose renames are refused (access denied)
int refuseTemporaries = 0; // the error the creation of a temporary file ("...~") gives, 0: none

template <class F>
F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool IsTemporary(const char* path) {
    const size_t n = std::strlen(path);
    return n > 0 && path[n - 1] == '~';
}

// True when the creation is refused; errno then tells why.
bool Refused(const char* path, int flags) {
    if (!refuseTemporaries || !(flags & O_CREAT) || !IsTemporary(path)) return false;
    errno = refuseTemporaries;
    return true;
}

} // namespace

extern "C" {

int rename(const char* from, const char* to) noexcept {
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    if (!refusedSource.empty() && refusedSource == from) return errno = EACCES, -1;
    return real(from, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) noexcept {
    static const auto real = Real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    if (!refusedSource.empty() && refusedSource == from) return errno = EACCES, -1;
    return real(fromDir, from, toDir, to, flags);
}

// open and open64 (which of them a call reaches depends on the build's file offset size).
#define WRAPPED_OPEN(name)                                                          \
    int name(const char* path, int flags, ...) {                                    \
        static const auto real = Real<int (*)(const char*, int, ...)>(#name);       \
        va_list args;                                                               \
        va_start(args, flags);                                                      \
        const mode_t mode = (flags & O_CREAT) ? mode_t(va_arg(args, unsigned)) : 0; \
        va_end(args);                                                               \
        return Refused(path, flags) ? -1 : real(path, flags, mode);                 \
    }
WRAPPED_OPEN(open)
WRAPPED_OPEN(open64)

} // extern "C"

namespace {

namespace fs = platform::fs;
using platform::test::ReadFile;
using platform::test::TempDir;
using platform::test::WriteFile;

std::vector<std::string> Names(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A record staged by a process that has ended, as a search killed before its record's rename
// leaves it.
std::string StagedByAnEndedProcess(const TempDir& dir) {
    const std::string list = dir / "staged.txt";
    const pid_t child = fork();
    if (child == 0) {
        std::ofstream(list) << fs::WriteBeside(dir / "00000001.set", "record", 6);
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    std::string staged;
    std::getline(std::ifstream(list), staged);
    std::filesystem::remove(list);
    return staged;
}

struct Faults {
    Faults(const std::string& source, int temporaries) {
        refusedSource = source;
        refuseTemporaries = temporaries;
    }
    ~Faults() {
        refusedSource.clear();
        refuseTemporaries = 0;
    }
};

TEST(MoveFaultTest, AMoveNeverDeletesItsOwnSource) {
    struct Case {
        const char* what;
        bool staged;    // else a plain temporary file of an ended process, as an earlier version staged
        bool copyFails; // the copy's temporary file cannot be made either
    } cases[] = {
        {"a staged record, its copy refused", true, true},
        {"a staged record, copied", true, false},
        {"an ended process's temporary file, its copy refused", false, true},
        {"an ended process's temporary file, copied", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string source = StagedByAnEndedProcess(dir);
        ASSERT_FALSE(source.empty());
        if (!c.staged) {
            // The same file under the name of an ended writer's plain temporary file.
            const pid_t ended = fork();
            if (ended == 0) _exit(0);
            waitpid(ended, nullptr, 0);
            const std::string plain = dir / (".00000001.set." + std::to_string(ended) + "-0~");
            std::filesystem::rename(source, plain);
            source = plain;
        }
        try {
            Faults faults(source, c.copyFails ? EACCES : 0);
            fs::MoveFileWhole(source, dir / "00000001.set");
            EXPECT_FALSE(c.copyFails) << "moved although the copy was refused";
        } catch (const fs::EInOutError& e) {
            EXPECT_TRUE(c.copyFails) << e.what();
        }
        if (c.copyFails) {
            EXPECT_EQ(ReadFile(source), "record") << "the source is where it was";
            EXPECT_FALSE(fs::EntryExists(dir / "00000001.set"));
        } else {
            EXPECT_EQ(ReadFile(dir / "00000001.set"), "record");
            EXPECT_EQ(Names(dir), std::vector<std::string>{"00000001.set"});
        }
    }
}

} // namespace
