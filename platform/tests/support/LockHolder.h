#pragma once
// Another process that holds folder locks, as a second program would: it runs `before` (with its
// own process id at hand), takes the locks and keeps them until it is killed, by Kill() or at the
// end of the holder's scope.

#include "platform/fs/FileSystem.h"

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace platform::test {

class LockHolder {
public:
    explicit LockHolder(const std::vector<std::string>& folders, const std::function<void()>& before = nullptr) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            if (before) before();
            platform::fs::FolderLocks locks(folders);
            const char held = locks.Held() ? 'y' : 'n';
            (void)!write(ready[1], &held, 1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char held = 0;
        held_ = pid_ > 0 && read(ready[0], &held, 1) == 1 && held == 'y';
        close(ready[0]);
    }
    ~LockHolder() { Kill(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // Whether it got every lock.
    bool Held() const { return held_; }
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

} // namespace platform::test
