#include "platform/fs/Folders.h"

#include "platform/fs/DirectorySearch.h"

#include <cerrno>
#include <filesystem>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace platform::fs {

bool DeleteFile(const std::string& path) {
    if (DirectoryExists(path)) {
        errno = EISDIR;
        return false;
    }
    return unlink(path.c_str()) == 0;
}

bool ForceDirectories(const std::string& path) {
    if (path.empty()) return false;
    // Nothing is created on the way to a folder that ".." leaves: "/a/../b" makes only "/b".
    const std::filesystem::path target = std::filesystem::path(path).lexically_normal();
    std::vector<std::filesystem::path> steps;
    std::filesystem::path walked;
    for (const auto& part : target) {
        if (part.empty()) continue;
        std::filesystem::path next = walked / part;
        // Refuse before creating anything: a missing drive letter would become a plain folder.
        struct stat st {};
        if (walked.filename() == "dosdevices" && lstat(next.c_str(), &st) != 0) return false;
        steps.push_back(next);
        walked = std::move(next);
    }
    std::vector<const std::filesystem::path*> made;
    for (const auto& step : steps) {
        if (DirectoryExists(step)) continue;
        if (::mkdir(step.c_str(), 0777) == 0) {
            made.push_back(&step);
            continue;
        }
        if (errno == EEXIST && DirectoryExists(step)) continue;
        // A create that fails part of the way leaves none of the folders it made.
        for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir((*it)->c_str());
        return false;
    }
    return DirectoryExists(target);
}

bool SetCurrentDir(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

std::string ProgramPath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string ProgramDir() {
    std::string path = ProgramPath();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace platform::fs
