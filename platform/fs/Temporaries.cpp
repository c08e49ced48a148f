#include "platform/fs/Temporaries.h"
#include "platform/fs/Internal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fs {

namespace {

using detail::DirCloser;
using detail::FdCloser;
using detail::SplitPath;
using detail::TempFile;

// Temporary files are named "." + name + "." + process id + "-" + attempt + "~": the "~" keeps
// them out of every listing mask of the programs ("*.set", "*.dat", "*.jpg", "*.sav"). A staged
// file of WriteBeside has "+" for the "-". The name is shortened where the whole would pass the
// folder's limit for names.
std::string TempStem(const std::string& folder, const std::string& name) {
    long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = NAME_MAX;
    constexpr size_t reserved = 2 + 10 + 1 + 2 + 1; // the dots, the id, "-", the attempt, "~"
    const size_t keep = size_t(limit) > reserved ? size_t(limit) - reserved : 0;
    std::string stem = ".";
    stem.append(name, 0, keep);
    stem += '.';
    return stem;
}

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The name a temporary file stands for, the process that made it and whether it is staged, from
// its own name; false for any other name.
bool ParseTempName(std::string_view entry, std::string_view& name, pid_t& pid, bool& staged) {
    if (entry.size() < 6 || entry.front() != '.' || entry.back() != '~') return false;
    const std::string_view rest = entry.substr(0, entry.size() - 1);
    const size_t dash = rest.find_last_of("-+");
    if (dash == std::string_view::npos || !AllDigits(rest.substr(dash + 1))) return false;
    staged = rest[dash] == '+';
    const size_t dot = rest.rfind('.', dash);
    if (dot == std::string_view::npos || dot < 2) return false;
    const std::string_view id = rest.substr(dot + 1, dash - dot - 1);
    if (!AllDigits(id) || id.size() > 9) return false;
    name = rest.substr(1, dot - 1);
    pid = pid_t(std::stol(std::string(id)));
    return pid > 0;
}

// A process that no longer runs (one we may not ask about counts as running).
bool ProcessEnded(pid_t pid) { return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH; }

// Removes the temporary files that processes left in the folder when they died, whatever file
// they were for: the target of an interrupted write may have been renamed or never made. A staged
// file waits for the move that a later process makes (a kept map's, for the next Start), and the
// file being copied from is the copy's own source: both stay.
void RemoveStaleTemps(const std::string& folder, const struct stat* source) {
    for (const LeftTemporary& left : LeftTemporaries(folder)) {
        if (left.staged) continue;
        struct stat st {};
        if (source && lstat(left.path.c_str(), &st) == 0 && st.st_dev == source->st_dev &&
            st.st_ino == source->st_ino)
            continue;
        ::unlink(left.path.c_str());
    }
}

} // namespace

// The folder part (with its "/", or "./") and the name of a path.
std::pair<std::string, std::string> detail::SplitPath(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"./", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

int detail::CreateTempBeside(const std::string& target, mode_t mode, detail::TempFile& temp, bool staged,
                             const struct stat* source) {
    const auto [folder, name] = SplitPath(target);
    const std::string stem = TempStem(folder, name);
    RemoveStaleTemps(folder, source);
    const std::string prefix = target.find('/') == std::string::npos ? std::string() : folder;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp.path = prefix + stem + std::to_string(getpid()) + (staged ? "+" : "-") + std::to_string(attempt) + "~";
        temp.fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (temp.fd >= 0) return 0;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int detail::WriteAll(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        done += std::size_t(n);
    }
    return 0;
}

void detail::SyncFolder(const std::string& folder) {
    FdCloser dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) ::fsync(dir.fd);
}

int detail::FinishTemp(TempFile& temp, const std::string& target, bool replace) {
    int err = 0;
    if (::fsync(temp.fd) != 0 && errno != EINVAL) err = errno;
    if (::close(temp.fd) != 0 && err == 0) err = errno;
    temp.fd = -1;
    if (err == 0) {
        if (replace) {
            if (::rename(temp.path.c_str(), target.c_str()) != 0) err = errno;
        } else if (renameat2(AT_FDCWD, temp.path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            err = errno;
            // File systems without the no-replace flag: a hard link never replaces.
            if ((err == EINVAL || err == ENOSYS) && ::link(temp.path.c_str(), target.c_str()) == 0) err = 0;
        }
    }
    ::unlink(temp.path.c_str()); // after a rename nothing is left under the name
    if (err == 0) SyncFolder(SplitPath(target).first);
    return err;
}

void detail::DropTemp(TempFile& temp) {
    if (temp.fd >= 0) ::close(temp.fd);
    temp.fd = -1;
    ::unlink(temp.path.c_str());
}

std::vector<LeftTemporary> LeftTemporaries(const std::string& folder, TemporaryOwners owners) {
    std::vector<LeftTemporary> left;
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) return left;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    while (struct dirent* e = readdir(dir.get())) {
        std::string_view name;
        pid_t pid = 0;
        bool staged = false;
        struct stat st {};
        if (!ParseTempName(e->d_name, name, pid, staged) || (owners == TemporaryOwners::ended && !ProcessEnded(pid)) ||
            fstatat(dirfd(dir.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        left.push_back({prefix + e->d_name, std::string(name), staged});
    }
    return left;
}

} // namespace platform::fs
