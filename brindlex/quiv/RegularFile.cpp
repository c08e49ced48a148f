#include "quiv/RegularFile.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace QUIV {

namespace {

// Numbers the new files of one process, so that two at once never take the same name.
unsigned NextNumber() {
  static std::atomic<unsigned> next{0};
  return next++;
}

// What is known of a destination that exists: a rename may take its place only when the new
// file can be what it was.
struct Existing {
  bool exists = false;
  bool device = false;  // a character device, written in place
  int mode = 0;
  unsigned owner = 0;
  unsigned group = 0;
  uint64_t links = 1;
};

}  // namespace

#if defined(_WIN32)

// Windows keeps its pipes out of the file system, so a look before the open is enough.
namespace {

bool IsRegular(const struct _stat64& info) { return (info.st_mode & _S_IFMT) == _S_IFREG; }

OpenResult Opened(std::FILE*& file, struct _stat64& info) {
  if (_fstat64(_fileno(file), &info) == 0 && IsRegular(info)) return OpenResult::opened;
  std::fclose(file);
  file = nullptr;
  return OpenResult::notRegular;
}

}  // namespace

OpenResult OpenRegularFile(const char* path, std::FILE*& file, int64_t& length) {
  file = nullptr;
  length = 0;
  struct _stat64 info;
  if (!path || _stat64(path, &info) != 0) return OpenResult::failed;
  if (!IsRegular(info)) return OpenResult::notRegular;
  file = std::fopen(path, "rb");
  if (!file) return OpenResult::failed;
  const OpenResult result = Opened(file, info);
  if (result == OpenResult::opened) length = info.st_size;
  return result;
}

namespace {

const char* const kSeparators = "\\/";

// Whether the destination may be replaced, and by what: `target` is the file that takes the new
// content, `existing` what is known of it. Windows keeps no permission bits or owner worth
// carrying over.
OpenResult Replaceable(const char* destination, std::string& target, Existing& existing) {
  target = destination;
  struct _stat64 info;
  if (_stat64(destination, &info) != 0) return OpenResult::opened;
  existing.exists = true;
  if ((info.st_mode & _S_IFMT) == _S_IFCHR) {
    existing.device = true;
  } else if (!IsRegular(info)) {
    return OpenResult::notRegular;
  }
  if (_access(destination, 2) != 0) return OpenResult::failed;
  if (!existing.device) {
    const HANDLE file = CreateFileA(destination, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION about;
    if (file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &about)) existing.links = about.nNumberOfLinks;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  return OpenResult::opened;
}

int ProcessId() { return _getpid(); }

int CreateNew(const char* path) {
  return _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

bool KeepIdentity(int, const Existing&) { return true; }

std::FILE* StreamOf(int fd) { return _fdopen(fd, "wb"); }

void CloseDescriptor(int fd) { _close(fd); }

bool MoveOver(const char* from, const char* to) { return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0; }

bool ToDisk(std::FILE* file) { return std::fflush(file) == 0 && _commit(_fileno(file)) == 0; }

// A file of the temporary folder that goes when it is closed.
std::FILE* AnonymousFile(const std::string&) {
  char folder[MAX_PATH + 1];
  char name[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof folder, folder);
  if (n == 0 || n > MAX_PATH || GetTempFileNameA(folder, "bdx", 0, name) == 0) return nullptr;
  const int fd = _open(name, _O_RDWR | _O_BINARY | _O_TEMPORARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    std::remove(name);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "w+b");
  if (!file) _close(fd);
  return file;
}

// Writes the content over the file itself; the size it had beyond the content goes.
bool WriteOver(const std::string& target, std::FILE* content) {
  const int fd = _open(target.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return false;
  struct _stat64 info;
  const bool regular = _fstat64(fd, &info) == 0 && IsRegular(info);
  bool ok = std::fseek(content, 0, SEEK_SET) == 0;
  static char buffer[1 << 16];
  int64_t size = 0;
  while (ok) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, content);
    if (n == 0) {
      ok = !std::ferror(content);
      break;
    }
    ok = _write(fd, buffer, unsigned(n)) == int(n);
    size += int64_t(n);
  }
  if (ok && regular) ok = _chsize_s(fd, size) == 0 && _commit(fd) == 0;
  return _close(fd) == 0 && ok;
}

}  // namespace

#else

namespace {

// Opens without blocking (a pipe, a terminal or a device that appeared at the path after the
// look would otherwise hold the open) and takes the file only when it is regular. Regular files
// then go back to ordinary blocking reads and writes.
OpenResult OpenNonBlocking(const char* path, int flags, const char* mode, std::FILE*& file,
                           struct stat& info) {
  const int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return OpenResult::failed;
  OpenResult result = OpenResult::failed;
  if (::fstat(fd, &info) == 0) {
    result = S_ISREG(info.st_mode) ? OpenResult::opened : OpenResult::notRegular;
    if (result == OpenResult::opened) {
      const int status = ::fcntl(fd, F_GETFL);
      if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) result = OpenResult::failed;
    }
    if (result == OpenResult::opened) {
      file = ::fdopen(fd, mode);
      if (file) return result;
      result = OpenResult::failed;
    }
  }
  ::close(fd);
  return result;
}

}  // namespace

// The path is looked at before it is opened: opening some devices has effects of its own, and a
// special file the caller named is never touched.

OpenResult OpenRegularFile(const char* path, std::FILE*& file, int64_t& length) {
  file = nullptr;
  length = 0;
  struct stat info;
  if (!path || ::stat(path, &info) != 0) return OpenResult::failed;
  if (!S_ISREG(info.st_mode)) return OpenResult::notRegular;
  const OpenResult result = OpenNonBlocking(path, O_RDONLY, "rb", file, info);
  if (result == OpenResult::opened) length = int64_t(info.st_size);
  return result;
}

namespace {

const char* const kSeparators = "/";

// Whether the destination may be replaced, and by what: `target` is the file that takes the new
// content (the one a link leads to), `existing` what is known of it.
OpenResult Replaceable(const char* destination, std::string& target, Existing& existing) {
  target = destination;
  struct stat info;
  bool exists = ::lstat(destination, &info) == 0;
  if (exists && S_ISLNK(info.st_mode)) {
    char* resolved = ::realpath(destination, nullptr);
    if (!resolved) return OpenResult::failed;
    target = resolved;
    std::free(resolved);
    exists = ::stat(target.c_str(), &info) == 0;
  }
  if (!exists) return OpenResult::opened;
  existing.exists = true;
  // A character device (/dev/null, say) takes what is written to it; a pipe or a socket could
  // keep a writer waiting, and a block device is a whole disk.
  if (S_ISCHR(info.st_mode)) {
    existing.device = true;
  } else if (!S_ISREG(info.st_mode)) {
    return OpenResult::notRegular;
  }
  if (::access(target.c_str(), W_OK) != 0) return OpenResult::failed;
  existing.mode = int(info.st_mode & 07777);
  existing.owner = info.st_uid;
  existing.group = info.st_gid;
  existing.links = uint64_t(info.st_nlink);
  return OpenResult::opened;
}

int ProcessId() { return int(::getpid()); }

int CreateNew(const char* path) { return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666); }

// Gives the new file the destination's owner and permissions; false when the owner cannot be
// given (a file of another user that this one may write), so that a rename would change it.
bool KeepIdentity(int fd, const Existing& existing) {
  if (!existing.exists) return true;
  struct stat info;
  if (::fstat(fd, &info) != 0) return false;
  // The owner first: changing it clears the set-id bits that the mode then restores.
  if ((info.st_uid != existing.owner || info.st_gid != existing.group) &&
      ::fchown(fd, existing.owner, existing.group) != 0)
    return false;
  return ::fchmod(fd, mode_t(existing.mode)) == 0;
}

std::FILE* StreamOf(int fd) { return ::fdopen(fd, "wb"); }

void CloseDescriptor(int fd) { ::close(fd); }

bool MoveOver(const char* from, const char* to) { return ::rename(from, to) == 0; }

// A file system that cannot flush (EINVAL) has nothing more to give.
bool ToDisk(std::FILE* file) { return std::fflush(file) == 0 && (::fsync(::fileno(file)) == 0 || errno == EINVAL); }

// An unnamed file that goes when it is closed: in the destination's folder where one can be
// made there (on the destination's disk; none is given for a device, whose folder may be held
// in memory), else in the temporary folder.
std::FILE* AnonymousFile(const std::string& folder) {
  std::vector<std::string> places;
  if (!folder.empty()) places.push_back(folder);
  if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) places.push_back(tmp);
  places.push_back("/tmp");
  for (const std::string& place : places) {
    int fd = ::open(place.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      // A file system without unnamed files: a named one, its name gone at once.
      std::string name = place + "/.brindlex-XXXXXX";
      fd = ::mkostemp(name.data(), O_CLOEXEC);
      if (fd >= 0) ::unlink(name.c_str());
    }
    if (fd < 0) continue;
    if (std::FILE* file = ::fdopen(fd, "w+b")) return file;
    ::close(fd);
  }
  return nullptr;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// Writes the content over the file itself, keeping what it is (its links, owner and mode); the
// size it had beyond the content goes. Its room is taken first, so that a full disk refuses
// before a byte changes. A device is opened without waiting and never waited on: a write it
// cannot take at once fails.
bool WriteOver(const std::string& target, std::FILE* content) {
  const int in = ::fileno(content);
  struct stat source;
  if (::fstat(in, &source) != 0) return false;
  const off_t size = source.st_size;
  const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool ok = ::fstat(fd, &info) == 0 && (S_ISREG(info.st_mode) || S_ISCHR(info.st_mode));
  const bool regular = ok && S_ISREG(info.st_mode);
  if (ok && regular && size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0)
    ok = errno == EOPNOTSUPP || errno == ENOSYS;  // room not reserved where it cannot be
  static char buffer[1 << 16];
  for (off_t at = 0; ok && at < size;) {
    const size_t want = size - at < off_t(sizeof buffer) ? size_t(size - at) : sizeof buffer;
    const ssize_t n = ::pread(in, buffer, want, at);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0 && WriteAll(fd, buffer, size_t(n));
    at += n;
  }
  if (ok && regular) ok = ::ftruncate(fd, size) == 0;
  if (ok) ok = ::fsync(fd) == 0 || errno == EINVAL;
  return ::close(fd) == 0 && ok;
}

}  // namespace

#endif

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of(kSeparators);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// The folder takes no new file: the destination can still be written in place.
bool FolderRefused(int error) { return error == EACCES || error == EPERM || error == EROFS; }

}  // namespace

Replacement::Replacement(const char* destination) {
  if (!destination) return;
  Existing existing;
  status_ = Replaceable(destination, target_, existing);
  if (status_ != OpenResult::opened) return;
  status_ = OpenResult::failed;
  if (!existing.device && existing.links <= 1) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      temporary_ = target_ + "." + std::to_string(ProcessId()) + "-" + std::to_string(NextNumber()) + ".part";
      const int fd = CreateNew(temporary_.c_str());
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) {
        // Without a file to write over, nothing can be made.
        if (!existing.exists || !FolderRefused(errno)) return;
        break;
      }
      if (KeepIdentity(fd, existing)) file_ = StreamOf(fd);
      if (file_) {
        status_ = OpenResult::opened;
        return;
      }
      CloseDescriptor(fd);
      std::remove(temporary_.c_str());
      if (!existing.exists) return;
      break;
    }
    temporary_.clear();
    if (!existing.exists) return;
  }
  // The destination stays the file it is: the content waits elsewhere until it is whole.
  file_ = AnonymousFile(existing.device ? std::string() : FolderOf(target_));
  if (!file_) return;
  inPlace_ = true;
  status_ = OpenResult::opened;
}

bool Replacement::Complete() {
  if (!file_) return false;
  if (inPlace_) {
    const bool written = std::fflush(file_) == 0 && WriteOver(target_, file_);
    std::fclose(file_);
    file_ = nullptr;
    return written;
  }
  // On the disk before it takes the name: a crash then leaves the old file or the whole new one.
  const bool written = ToDisk(file_);
  const bool closed = std::fclose(file_) == 0 && written;
  file_ = nullptr;
  if (!closed || !MoveOver(temporary_.c_str(), target_.c_str())) {
    std::remove(temporary_.c_str());
    return false;
  }
  temporary_.clear();
  return true;
}

Replacement::~Replacement() {
  if (!file_) return;
  std::fclose(file_);
  if (!inPlace_) std::remove(temporary_.c_str());
}

}  // namespace QUIV
