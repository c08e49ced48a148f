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

// A file written under a name of its own beside the file it replaces, and given that file's
// name only once it is complete: until then, and whenever it is not completed, the destination
// stays as it was and nothing else is left behind. A destination that is a link is replaced
// through it (the file it leads to gets the new content); an existing one keeps its permissions.
class Replacement {
public:
  // Creates the new file, empty, for writing in binary mode. A destination that exists and is
  // not a regular file is left alone (notRegular), and so is one that may not be written, or a
  // link that leads nowhere (failed).
  explicit Replacement(const char* destination);
  // Removes the new file unless it was completed.
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  OpenResult Status() const { return status_; }
  std::FILE* File() const { return file_; }
  // Closes the new file and gives it the destination's name; false when either fails.
  bool Complete();

private:
  OpenResult status_ = OpenResult::failed;
  std::FILE* file_ = nullptr;
  std::string temporary_;
  std::string target_;
};

}  // namespace QUIV

#endif
