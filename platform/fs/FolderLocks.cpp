/*
 * Takes exclusive, non-blocking flock locks on folders and keeps each locked descriptor open until
 * Release. The constructor adds folders in order and stops at the first one another process holds.
 * Add knows folders by device and inode. On contention it records that folder and drops every
 * lock, so Held turns false and later Add calls fail.
 */
#include "platform/fs/FolderLocks.h"
#include "platform/fs/Internal.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fs {

using detail::FdCloser;

FolderLocks::FolderLocks(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders)
        if (!Add(folder)) return;
}

bool FolderLocks::Add(const std::string& folder) {
    if (!Held()) return false;
    FdCloser dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    struct stat st {};
    if (dir.fd < 0 || ::fstat(dir.fd, &st) != 0) return true;
    const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    if (std::find(held_.begin(), held_.end(), id) != held_.end()) return true;
    if (::flock(dir.fd, LOCK_EX | LOCK_NB) != 0) {
        // Any failure other than contention, such as a file system without locks, passes the
        // folder over.
        if (errno != EWOULDBLOCK) return true;
        busy_ = folder;
        Release();
        return false;
    }
    held_.push_back(id);
    fds_.push_back(dir.fd);
    // Ownership moves to fds_, so the closer leaves it open.
    dir.fd = -1;
    return true;
}

FolderLocks::~FolderLocks() { Release(); }

void FolderLocks::Release() {
    for (int fd : fds_) ::close(fd);
    fds_.clear();
    held_.clear();
}

} // namespace platform::fs
