#pragma once
// Runs a piece of a test as an unprivileged user. Root ignores file modes, so a test of what a
// user may not read or write runs that piece in a child process that has dropped to the user
// "nobody" (65534); run by another user, the child keeps that user's own rights.

#include <functional>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::test {

constexpr uid_t kNobody = 65534;

// The value `work` returned (0..254), or -1 when the child could not drop its rights or died.
inline int AsUnprivileged(const std::function<int()>& work) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                               setresuid(kNobody, kNobody, kNobody) != 0))
            _exit(255);
        _exit(work() & 0xFF);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

} // namespace platform::test
