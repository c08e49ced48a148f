#pragma once
// Exclusive locks on folders, so that one process at a time works in them.
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace platform::fs {

// Exclusive locks on folders, held together while the object lives: no other process holds one
// of them meanwhile. The system drops them when the process ends, however it ends; programs
// started meanwhile do not get them. A folder named twice, or under another name, is locked
// once; one that cannot be opened, or whose file system has no locks, is passed over.
class FolderLocks {
public:
    explicit FolderLocks(const std::vector<std::string>& folders);
    ~FolderLocks();
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;

    // Locks one more folder with the others (one that exists only now, say); a folder these
    // locks hold already, under any name, is held once. False when another process holds it:
    // none is held then.
    bool Add(const std::string& folder);

    // False when another process holds one of them; none is held then.
    bool Held() const { return busy_.empty(); }
    // The folder another process holds.
    const std::string& Busy() const { return busy_; }

private:
    void Release();

    std::vector<int> fds_;
    // The folders held, by device and inode: a second lock of this process on one of them would
    // be refused as another holder's.
    std::vector<std::pair<dev_t, ino_t>> held_;
    std::string busy_;
};

} // namespace platform::fs
