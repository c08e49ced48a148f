#pragma once
// Special files where a program expects a file: a FIFO (a plain open for reading waits for a
// writer for ever), a folder and a device. Free of any test framework.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform::test {

enum class Special { fifo, folder, device };

// Puts the special file at the path; the device is a link to /dev/zero, which never ends, so no
// write through this path can reach the real device.
inline void MakeSpecial(Special kind, const std::string& path) {
    bool made = false;
    switch (kind) {
    case Special::fifo: made = mkfifo(path.c_str(), 0644) == 0; break;
    case Special::folder: made = std::filesystem::create_directory(path); break;
    case Special::device: made = symlink("/dev/zero", path.c_str()) == 0; break;
    }
    if (!made) throw std::runtime_error("cannot make " + path);
}

// What a reader reports for the special file: the system's text for a folder, else ours.
inline const char* ReasonFor(Special kind) { return kind == Special::folder ? "Is a directory" : "Not a regular file"; }

// Ends the test program when the code under test waits longer than this (SIGALRM's default),
// so a reader that blocks on a FIFO fails at once instead of at the test's time-out.
class HangGuard {
public:
    explicit HangGuard(unsigned seconds = 30) { alarm(seconds); }
    ~HangGuard() { alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

} // namespace platform::test
