// Opening the files the library reads and writes. A caller may name anything as a path: a named
// pipe or a device would block the plain open (a pipe until a writer comes) or the reads, so
// only regular files are opened, and the open itself cannot block on anything else.
#ifndef BRINDLEX_QUIV_REGULARFILE_H
#define BRINDLEX_QUIV_REGULARFILE_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace QUIV {

enum class OpenResult {
  opened,
  failed,      // the path cannot be opened (missing, no permission, ...)
  notRegular,  // a folder, pipe, device or socket; it was not opened for reading or writing
};

// Opens an existing regular file for reading in binary mode; `length` receives its size.
OpenResult OpenRegularFile(const char* path, std::FILE*& file, int64_t& length);

// The new content of a destination, written whole before the destination changes: until then,
// and whenever it is not completed, the destination stays as it was and nothing else is left
// behind. Usually it is a file beside the destination that takes its name once complete. Where
// that would make another file of the destination (it has other hard links, its owner cannot be
// given to a new file, its folder takes no new file, or it is a device such as /dev/null), the
// content goes to a temporary file elsewhere, unnamed, and is written over the destination in
// place once complete, room for it taken first. A destination that is a link is written through
// it (the file it leads to gets the new content); an existing one keeps its permissions.
class Replacement {
public:
  // Creates the file for the new content, empty, for writing in binary mode. A destination that
  // exists and is a folder, pipe, socket or block device is left alone (notRegular), and so is
  // one that may not be written, or a link that leads nowhere (failed).
  explicit Replacement(const char* destination);
  // Drops the new content unless it was completed.
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  OpenResult Status() const { return status_; }
  std::FILE* File() const { return file_; }
  // Puts the new content in the destination's place; false when that fails.
  bool Complete();

private:
  OpenResult status_ = OpenResult::failed;
  std::FILE* file_ = nullptr;
  bool inPlace_ = false;
  std::string temporary_;
  std::string target_;
};

}  // namespace QUIV

#endif
