#include "quiv/RegularFile.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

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

// Whether the destination may be replaced, and by what: `target` is the file that takes the new
// content. Windows keeps no permission bits worth carrying over (`mode` stays -1).
OpenResult Replaceable(const char* destination, std::string& target, int&) {
  struct _stat64 info;
  if (_stat64(destination, &info) == 0) {
    if (!IsRegular(info)) return OpenResult::notRegular;
    if (_access(destination, 2) != 0) return OpenResult::failed;
  }
  target = destination;
  return OpenResult::opened;
}

int ProcessId() { return _getpid(); }

int CreateNew(const char* path) {
  return _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

std::FILE* StreamOf(int fd, int) { return _fdopen(fd, "wb"); }

void CloseDescriptor(int fd) { _close(fd); }

bool MoveOver(const char* from, const char* to) { return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0; }

bool ToDisk(std::FILE* file) { return std::fflush(file) == 0 && _commit(_fileno(file)) == 0; }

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

// Whether the destination may be replaced, and by what: `target` is the file that takes the new
// content (the one a link leads to), `mode` the permissions it keeps (-1 for a new file).
OpenResult Replaceable(const char* destination, std::string& target, int& mode) {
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
  if (!S_ISREG(info.st_mode)) return OpenResult::notRegular;
  if (::access(target.c_str(), W_OK) != 0) return OpenResult::failed;
  mode = int(info.st_mode & 07777);
  return OpenResult::opened;
}

int ProcessId() { return int(::getpid()); }

int CreateNew(const char* path) { return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666); }

std::FILE* StreamOf(int fd, int mode) { return mode < 0 || ::fchmod(fd, mode_t(mode)) == 0 ? ::fdopen(fd, "wb") : nullptr; }

void CloseDescriptor(int fd) { ::close(fd); }

bool MoveOver(const char* from, const char* to) { return ::rename(from, to) == 0; }

// A file system that cannot flush (EINVAL) has nothing more to give.
bool ToDisk(std::FILE* file) { return std::fflush(file) == 0 && (::fsync(::fileno(file)) == 0 || errno == EINVAL); }

}  // namespace

#endif

Replacement::Replacement(const char* destination) {
  if (!destination) return;
  int mode = -1;
  status_ = Replaceable(destination, target_, mode);
  if (status_ != OpenResult::opened) return;
  status_ = OpenResult::failed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = target_ + "." + std::to_string(ProcessId()) + "-" + std::to_string(NextNumber()) + ".part";
    const int fd = CreateNew(temporary_.c_str());
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return;
    file_ = StreamOf(fd, mode);
    if (file_) {
      status_ = OpenResult::opened;
    } else {
      CloseDescriptor(fd);
      std::remove(temporary_.c_str());
    }
    return;
  }
}

bool Replacement::Complete() {
  if (!file_) return false;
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
  std::remove(temporary_.c_str());
}

}  // namespace QUIV
