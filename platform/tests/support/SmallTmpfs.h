#pragma once
// A small file system of its own (a tmpfs of a few hundred KiB) mounted on a fresh folder: a
// disk that fills up, a rename that crosses file systems, or (read-only) a folder no one may
// write, root included. Mounting needs root's rights; Mounted() tells whether it worked.

#include "platform/tests/support/TempDir.h"

#include <string>

#include <sys/mount.h>

namespace platform::test {

class SmallTmpfs {
public:
    explicit SmallTmpfs(int kib, bool readOnly = false) {
        const std::string options = "size=" + std::to_string(kib) + "k,mode=0777";
        const unsigned long flags = MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
        mounted_ = ::mount("tmpfs", dir_.Path().c_str(), "tmpfs", flags, options.c_str()) == 0;
    }
    ~SmallTmpfs() {
        if (mounted_) ::umount2(dir_.Path().c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    std::string Path() const { return dir_.Path().string(); }
    std::string operator/(const std::string& name) const { return dir_ / name; }

private:
    TempDir dir_;
    bool mounted_ = false;
};

} // namespace platform::test
