#include "platform/fs/SafeWrites.h"
#include "platform/fs/Internal.h"

#include "platform/fs/DirectorySearch.h"
#include "platform/fs/RegularFile.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fs {

namespace {

using detail::DropTemp;
using detail::FdCloser;
using detail::FinishTemp;
using detail::RaiseFor;
using detail::SplitPath;
using detail::TempFile;
using detail::WriteAll;

// Follows symbolic links to the file they lead to (which need not exist yet); 0 or the error.
int ResolveLinks(std::string& path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
        char target[PATH_MAX];
        ssize_t n = readlink(path.c_str(), target, sizeof target);
        if (n < 0) return errno;
        if (n == 0 || size_t(n) == sizeof target) return ENAMETOOLONG;
        std::string link(target, size_t(n));
        size_t slash = path.rfind('/');
        path = link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    return ELOOP;
}

// Copies a regular file into a temporary file beside `to`, renamed into place once whole.
int CopyWhole(const std::string& from, const std::string& to, bool replace) {
    // A FIFO in the source's place would block a plain open until a writer came.
    RegularFile source(from);
    if (!source.IsOpen()) return source.State() == RegularFile::Status::notRegular && source.Error() != EISDIR
                                     ? EINVAL
                                     : source.Error();
    FdCloser in{source.Release()};
    struct stat src {};
    if (fstat(in.fd, &src) != 0) return errno;
    struct stat dst {};
    if (lstat(to.c_str(), &dst) == 0) {
        if (S_ISDIR(dst.st_mode)) return EISDIR;
        if (!replace) return EEXIST;
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) return EINVAL;
    }
    TempFile temp;
    if (int err = CreateTempBeside(to, src.st_mode & 07777, temp, false, &src)) return err;
    std::vector<char> buffer(std::size_t(1) << 20);
    int err = 0;
    for (;;) {
        ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
        if ((err = WriteAll(temp.fd, buffer.data(), std::size_t(n))) != 0) break;
    }
    if (err == 0) {
        const struct timespec times[2] = {src.st_atim, src.st_mtim};
        futimens(temp.fd, times);
        return FinishTemp(temp, to, replace);
    }
    DropTemp(temp);
    return err;
}

// Writes the content over the file itself, keeping its identity (links, owner, mode). Room for
// it is taken first, so a full disk refuses before a byte changes. With a blank, content shorter
// than the file goes in followed by blanks up to the file's length, in one write, and the file is
// cut only then: a kill between the two leaves the new content and blanks, never the old file's
// tail behind the new content.
void WriteInPlace(const std::string& target, const void* data, std::size_t size, const std::string& shown,
                  std::optional<char> blank) {
    FdCloser f{::open(target.c_str(), O_WRONLY | O_CLOEXEC)};
    if (f.fd < 0) RaiseFor(errno, shown);
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) RaiseFor(errno, shown);
    const char* bytes = static_cast<const char*>(data);
    std::size_t length = size;
    std::string padded;
    if (blank && std::uint64_t(st.st_size) > size) {
        padded.reserve(std::size_t(st.st_size));
        padded.assign(bytes, size);
        padded.append(std::size_t(st.st_size) - size, *blank);
        bytes = padded.data();
        length = padded.size();
    }
    if (length > 0 && fallocate(f.fd, FALLOC_FL_KEEP_SIZE, 0, off_t(length)) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        RaiseFor(errno, shown);
    if (int err = WriteAll(f.fd, bytes, length)) RaiseFor(err, shown);
    if (::ftruncate(f.fd, off_t(size)) != 0) RaiseFor(errno, shown);
    if (::fsync(f.fd) != 0 && errno != EINVAL) RaiseFor(errno, shown);
    int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0) RaiseFor(errno, shown);
}

} // namespace

void WriteFileSafely(const std::string& path, const void* data, std::size_t size, std::optional<char> blank) {
    if (path.empty() || path.back() == '/') RaiseFor(EISDIR, path);
    // A symbolic link stays a link: the file it leads to is the one written.
    std::string target = path;
    if (int err = ResolveLinks(target)) RaiseFor(err, path);
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) RaiseFor(errno, path);
    if (exists) {
        if (S_ISDIR(st.st_mode)) RaiseFor(EISDIR, path);
        // A read-only file stays as it is, as the user asked of it.
        if (!S_ISREG(st.st_mode) || faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            RaiseFor(EACCES, path);
        // A rename would make another file of it: its other names would keep the old content,
        // and a folder we may not write cannot take the temporary file.
        if (st.st_nlink > 1 || faccessat(AT_FDCWD, SplitPath(target).first.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
            WriteInPlace(target, data, size, path, blank);
            return;
        }
    }
    TempFile temp;
    if (int err = CreateTempBeside(target, exists ? 0600 : 0666, temp)) RaiseFor(err, path);
    if (exists) {
        // The owner first: changing it clears the set-id bits that the mode then restores.
        if (fchown(temp.fd, st.st_uid, st.st_gid) != 0) {
            // Only the owner's own or root's files keep their owner; the mode is kept regardless.
        }
        fchmod(temp.fd, st.st_mode & 07777);
    }
    if (int err = WriteAll(temp.fd, static_cast<const char*>(data), size)) {
        DropTemp(temp);
        RaiseFor(err, path);
    }
    if (int err = FinishTemp(temp, target, true)) RaiseFor(err, path);
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
    if (!FileExists(from) || DirectoryExists(to)) {
        errno = DirectoryExists(to) || DirectoryExists(from) ? EISDIR : ENOENT;
        return false;
    }
    if (int err = CopyWhole(from, to, !failIfExists)) {
        errno = err;
        return false;
    }
    return true;
}

void MoveFileWhole(const std::string& from, const std::string& to) {
    struct stat st {};
    if (lstat(to.c_str(), &st) == 0) RaiseFor(EEXIST, to);
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    const int err = errno;
    if (err == EEXIST || err == ENOENT) RaiseFor(err, err == ENOENT && !FileExists(from) ? from : to);
    if (err == EINVAL || err == ENOSYS) {
        // File systems without the no-replace flag.
        if (lstat(to.c_str(), &st) == 0) RaiseFor(EEXIST, to);
        if (std::rename(from.c_str(), to.c_str()) == 0) return;
    }
    // Another file system, or a rename refused: a whole copy, and the original goes only then.
    if (int copyErr = CopyWhole(from, to, false)) RaiseFor(copyErr, to);
    ::unlink(from.c_str());
}

std::string WriteBeside(const std::string& path, const void* data, std::size_t size) {
    if (path.empty() || path.back() == '/') RaiseFor(EISDIR, path);
    TempFile temp;
    if (int err = CreateTempBeside(path, 0666, temp, true)) RaiseFor(err, path);
    int err = WriteAll(temp.fd, static_cast<const char*>(data), size);
    if (err == 0 && ::fsync(temp.fd) != 0 && errno != EINVAL) err = errno;
    if (err == 0) {
        const int fd = temp.fd;
        temp.fd = -1;
        if (::close(fd) != 0) err = errno;
    }
    if (err != 0) {
        DropTemp(temp);
        RaiseFor(err, path);
    }
    return temp.path;
}

namespace {

// `to` made a new file of `from`'s content: a second name of it where `link` allows, else a copy.
void MakeNew(const std::string& from, const std::string& to, bool link) {
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0) RaiseFor(errno, from);
    // A link would give the new name to the link itself, not to the file: that is copied.
    if (link && S_ISREG(st.st_mode)) {
        if (::link(from.c_str(), to.c_str()) == 0) return;
        const int err = errno;
        // Another file system, or one without (more) hard links: a whole copy instead.
        if (err != EXDEV && err != EPERM && err != EOPNOTSUPP && err != ENOSYS && err != EMLINK) RaiseFor(err, to);
    }
    if (int err = CopyWhole(from, to, false)) RaiseFor(err, to);
}

} // namespace

void LinkOrCopyNew(const std::string& from, const std::string& to) { MakeNew(from, to, true); }

void CopyNew(const std::string& from, const std::string& to) { MakeNew(from, to, false); }

bool RenameFile(const std::string& from, const std::string& to) {
    try {
        MoveFileWhole(from, to);
        return true;
    } catch (const EInOutError&) {
        return false;
    }
}

void WriteRecordFile(const std::string& path, const void* record, std::size_t size) {
    WriteFileSafely(path, record, size);
}

} // namespace platform::fs
