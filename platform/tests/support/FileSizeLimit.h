#pragma once
// Files larger than a few bytes cannot be written while it lives: a full disk, as a program sees
// one (writes past the limit fail with EFBIG instead of raising SIGXFSZ).

#include <csignal>

#include <sys/resource.h>

namespace platform::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes = 100) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace platform::test
