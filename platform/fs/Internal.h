#pragma once
// What the file routines share among themselves; the programs use the headers of FileSystem.h.

#include <cstddef>
#include <string>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform::fs::detail {

inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
// Name order ignoring case, ties by the bytes of the names.
bool NameLess(const std::string& a, const std::string& b);

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// Raises the EInOutError of a system error number for the path.
[[noreturn]] void RaiseFor(int err, const std::string& path);

// The folder part (with its "/", or "./") and the name of a path.
std::pair<std::string, std::string> SplitPath(const std::string& path);

// Writes all bytes; 0 or the error.
int WriteAll(int fd, const char* data, std::size_t size);
void SyncFolder(const std::string& folder);

// A new temporary file beside `target`, created with `mode` (the umask applies); 0 or the error.
// A staged one (WriteBeside's) is named apart: no later write sweeps it. The temporary files of
// ended processes in the folder are swept first, but for `source`, the file a copy reads.
struct TempFile {
    std::string path;
    int fd = -1;
};
int CreateTempBeside(const std::string& target, mode_t mode, TempFile& temp, bool staged = false,
                     const struct stat* source = nullptr);
// Flushes, closes and renames the temporary file into place (never over an existing file unless
// `replace`); 0 or the error, with the temporary file removed on failure.
int FinishTemp(TempFile& temp, const std::string& target, bool replace);
void DropTemp(TempFile& temp);

} // namespace platform::fs::detail
