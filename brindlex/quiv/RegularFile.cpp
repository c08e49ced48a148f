#include "quiv/RegularFile.h"

#include <sys/stat.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace QUIV {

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

OpenResult CreateRegularFile(const char* path, std::FILE*& file) {
  file = nullptr;
  struct _stat64 info;
  if (!path) return OpenResult::failed;
  if (_stat64(path, &info) == 0 && !IsRegular(info)) return OpenResult::notRegular;
  file = std::fopen(path, "wb");
  if (!file) return OpenResult::failed;
  return Opened(file, info);
}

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

// Both look at the path before opening it: opening some devices has effects of its own, and a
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

OpenResult CreateRegularFile(const char* path, std::FILE*& file) {
  file = nullptr;
  struct stat info;
  if (!path) return OpenResult::failed;
  if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode)) return OpenResult::notRegular;
  return OpenNonBlocking(path, O_WRONLY | O_CREAT | O_TRUNC, "wb", file, info);
}

#endif

}  // namespace QUIV
