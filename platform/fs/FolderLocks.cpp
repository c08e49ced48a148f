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
    std::vector<std::pair<dev_t, ino_t>> locked;
    for (const std::string& folder : folders) {
        FdCloser dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        struct stat st {};
        if (dir.fd < 0 || ::fstat(dir.fd, &st) != 0) continue;
        // A second lock of this process on the same folder would wait for the first.
        const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
        if (std::find(locked.begin(), locked.end(), id) != locked.end()) continue;
        if (::flock(dir.fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) continue;
            busy_ = folder;
            Release();
            return;
        }
        locked.push_back(id);
        fds_.push_back(dir.fd);
        dir.fd = -1;
    }
}

FolderLocks::~FolderLocks() { Release(); }

void FolderLocks::Release() {
    for (int fd : fds_) ::close(fd);
    fds_.clear();
}

} // namespace platform::fs
