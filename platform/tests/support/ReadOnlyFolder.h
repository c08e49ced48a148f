#pragma once
// An existing folder that this process may not write while the object lives: for root, which
// ignores file modes, a read-only bind mount of the folder onto itself; for another user, its
// mode without the write bits. Made() tells whether it worked (root needs the right to mount).
// Reason() is the system's text for what a write there then meets.

#include <string>
#include <utility>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::test {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string path) : path_(std::move(path)) {
        if (geteuid() == 0) {
            mounted_ = ::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) == 0;
            if (mounted_ && ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
                ::umount2(path_.c_str(), MNT_DETACH);
                mounted_ = false;
            }
            made_ = mounted_;
            return;
        }
        struct stat st {};
        made_ = ::stat(path_.c_str(), &st) == 0 && ::chmod(path_.c_str(), st.st_mode & 07555) == 0;
        mode_ = st.st_mode & 07777;
    }
    ~ReadOnlyFolder() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        else if (made_) ::chmod(path_.c_str(), mode_);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool Made() const { return made_; }
    const char* Reason() const { return mounted_ ? "Read-only file system" : "Permission denied"; }

private:
    std::string path_;
    bool made_ = false;
    bool mounted_ = false;
    mode_t mode_ = 0;
};

} // namespace platform::test
