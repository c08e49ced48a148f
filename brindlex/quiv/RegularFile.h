// Opening the files the library reads and writes. A caller may name anything as a path: a named
// pipe or a device would block the plain open (a pipe until a writer comes) or the reads, so
// only regular files are opened, and the open itself cannot block on anything else.
#ifndef BRINDLEX_QUIV_REGULARFILE_H
#define BRINDLEX_QUIV_REGULARFILE_H

#include <cstdint>
#include <cstdio>

namespace QUIV {

enum class OpenResult {
  opened,
  failed,      // the path cannot be opened (missing, no permission, ...)
  notRegular,  // a folder, pipe, device or socket; it was not opened for reading or writing
};

// Opens an existing regular file for reading in binary mode; `length` receives its size.
OpenResult OpenRegularFile(const char* path, std::FILE*& file, int64_t& length);

// Creates a file for writing in binary mode, or empties an existing regular file. A path naming
// anything but a regular file is left as it is.
OpenResult CreateRegularFile(const char* path, std::FILE*& file);

}  // namespace QUIV

#endif
