/*
 * Opens only regular files: it stats the path, opens without blocking, stats the descriptor again,
 * then clears O_NONBLOCK. Failures are recorded as a Status and errno rather than thrown. Read
 * loops past short reads and EINTR. ReadAll and IsCopyOf build on Read. ReadRecordFile turns
 * failures into EInOutError through RaiseFor's Windows-style codes.
 */
#include "platform/fs/RegularFile.h"
#include "platform/fs/Internal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fs {

EInOutError::EInOutError(int code, const std::string& message)
    : std::runtime_error(message), code_(code) {}

// Errors not listed keep their system number as the code, with a generic message.
[[noreturn]] void detail::RaiseFor(int err, const std::string& path) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        throw EInOutError(2, "File not found: " + path);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        throw EInOutError(5, "File access denied: " + path);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        throw EInOutError(101, "Disk full: " + path);
    case EEXIST:
        throw EInOutError(80, "File exists: " + path);
    default:
        throw EInOutError(err, "I/O error " + std::to_string(err) + ": " + path);
    }
}

using detail::FdCloser;
using detail::RaiseFor;

RegularFile::RegularFile(const std::string& path, bool forWriting) {
    auto fail = [this](Status status, int error) {
        status_ = status;
        error_ = error;
    };
    auto failedOpen = [&fail](int error) {
        fail(error == ENOENT || error == ENOTDIR ? Status::missing : Status::failed, error);
    };
    auto special = [&fail](const struct stat& st) { fail(Status::notRegular, S_ISDIR(st.st_mode) ? EISDIR : ENODEV); };
    struct stat st {};
    if (path.empty()) {
        failedOpen(ENOENT);
        return;
    }
    if (::stat(path.c_str(), &st) != 0) {
        failedOpen(errno);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        special(st);
        return;
    }
    const int fd = ::open(path.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A folder put at the path since the look cannot be opened for writing.
        if (errno == EISDIR) fail(Status::notRegular, EISDIR);
        else failedOpen(errno);
        return;
    }
    FdCloser guard{fd};
    // Checked again through the descriptor, since the path may now name a different file than the
    // one stat saw.
    if (::fstat(fd, &st) != 0) {
        fail(Status::failed, errno);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        special(st);
        return;
    }
    const int mode = ::fcntl(fd, F_GETFL);
    // Non-blocking was needed only for the open itself; clearing it lets reads wait for data as
    // usual.
    if (mode == -1 || ::fcntl(fd, F_SETFL, mode & ~O_NONBLOCK) == -1) {
        fail(Status::failed, errno);
        return;
    }
    // The descriptor passes to fd_, so the guard no longer closes it.
    guard.fd = -1;
    fd_ = fd;
    size_ = std::int64_t(st.st_size);
    status_ = Status::opened;
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

int RegularFile::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

std::string RegularFile::Reason() const {
    // ENODEV's system text would name no device fault, so other special files get a fixed text; a
    // folder keeps strerror(EISDIR).
    if (status_ == Status::notRegular && error_ != EISDIR) return "Not a regular file";
    if (status_ == Status::opened && error_ == 0) return std::string();
    return std::strerror(error_);
}

std::int64_t RegularFile::Read(void* buffer, std::size_t count) {
    if (fd_ < 0) return -1;
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, out + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error_ = errno;
            return -1;
        }
        // End of file: the bytes read so far are returned, fewer than count.
        if (n == 0) break;
        done += std::size_t(n);
    }
    return std::int64_t(done);
}

std::optional<std::string> RegularFile::ReadAll(std::int64_t limit) {
    if (fd_ < 0) return std::nullopt;
    std::string content;
    // The size at the open is only a hint: the file may have changed since.
    content.reserve(std::size_t(std::clamp<std::int64_t>(size_, 0, std::min<std::int64_t>(limit, 1 << 30))));
    char chunk[65536];
    for (;;) {
        const std::int64_t n = Read(chunk, sizeof chunk);
        if (n < 0) return std::nullopt;
        if (n == 0) return content;
        // Checked before appending, so content never passes the limit: with limit 100, 90 bytes
        // held and a chunk of 20, it fails with EFBIG.
        if (std::int64_t(content.size()) + n > limit) {
            error_ = EFBIG;
            return std::nullopt;
        }
        content.append(chunk, std::size_t(n));
    }
}

void ReadRecordFile(const std::string& path, void* record, std::size_t size) {
    RegularFile file(path);
    if (file.State() == RegularFile::Status::notRegular) {
        if (file.Error() == EISDIR) RaiseFor(EISDIR, path);
        throw EInOutError(5, "Not a regular file: " + path);
    }
    if (!file.IsOpen()) RaiseFor(file.Error(), path);
    const std::int64_t n = file.Read(record, size);
    if (n < 0) RaiseFor(file.Error(), path);
    // A short file cannot fill the record, so it raises code 100.
    if (std::size_t(n) < size) throw EInOutError(100, "Read beyond end of file: " + path);
}

bool IsCopyOf(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (::lstat(a.c_str(), &sa) != 0 || ::lstat(b.c_str(), &sb) != 0 || !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode))
        return false;
    // Same device and inode means one file under two names.
    if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
    // Size and modification time are compared first, so most different files are rejected without
    // reading a byte.
    if (sa.st_size != sb.st_size || sa.st_mtim.tv_sec != sb.st_mtim.tv_sec || sa.st_mtim.tv_nsec != sb.st_mtim.tv_nsec)
        return false;
    RegularFile fa(a), fb(b);
    // Sizes are taken again at open, since either file may have changed after lstat.
    if (!fa.IsOpen() || !fb.IsOpen() || fa.Size() != fb.Size()) return false;
    std::vector<char> x(std::size_t(1) << 16), y(x.size());
    for (;;) {
        const std::int64_t n = fa.Read(x.data(), x.size());
        const std::int64_t m = fb.Read(y.data(), y.size());
        // Read returns a full chunk except at end of file, so unequal counts mean the lengths
        // differ.
        if (n < 0 || m < 0 || n != m) return false;
        if (n == 0) return true;
        if (std::memcmp(x.data(), y.data(), std::size_t(n)) != 0) return false;
    }
}

} // namespace platform::fs
