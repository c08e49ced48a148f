#pragma once
// Writes that leave a user's file whole or untouched: replacing a file, copying, moving and
// making new files, never a part of one and never through a link where a new file is asked for.
#include <cstddef>
#include <optional>
#include <string>

namespace platform::fs {

// Copies contents, permissions and modification time, whole or not at all: into a temporary file
// beside the destination, renamed into place once complete. With failIfExists an existing
// destination is left alone and the copy fails. On failure errno tells why.
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);
// Fails when the destination exists; across file systems it copies whole and then deletes.
bool RenameFile(const std::string& from, const std::string& to);

// Creates or overwrites the file with exactly these bytes, through WriteFileSafely.
void WriteRecordFile(const std::string& path, const void* record, std::size_t size);

// Replaces the file as a whole: the bytes go to a temporary file beside it (a name that no
// listing mask of the programs matches, within the folder's name limit), are flushed to the
// disk, and the temporary file is renamed over the target with the target's mode (and owner,
// where that may be given). A crash or a full disk leaves the old file or the whole new one,
// never a part. A symbolic link is written through to its target. A file the user may not write
// is refused (access denied) and left untouched. Where a rename would not keep the file itself
// (other hard links to it, or a folder the user may not write), the complete content is written
// over it in place, room for it taken first. The temporary files that processes which no longer
// run left in the folder are removed, but never the staged files of WriteBeside. Raises
// EInOutError; the temporary file is removed on failure.
// `blank` is a byte the file's reader reads as nothing (a blank for a settings file): written in
// place, content shorter than the file is first written whole with blanks up to the file's length,
// then the file is cut, so a kill at any moment leaves a file that reads as the old or the new one.
// Without it the new content is written and then the file cut.
void WriteFileSafely(const std::string& path, const void* data, std::size_t size,
                     std::optional<char> blank = std::nullopt);

// Moves a file to a name that must not exist yet: a rename, or where the rename cannot be made
// (another file system) a whole copy as CopyFile makes it, after which the original is deleted.
// Raises EInOutError naming the destination; on failure the original is where it was and
// nothing is left under the new name. The original is never swept as a left temporary file.
void MoveFileWhole(const std::string& from, const std::string& to);

// Writes a new file under a temporary name beside `path` (in its folder, a name that no listing
// mask of the programs matches), flushed to the disk, and returns that name; MoveFileWhole then
// puts it in place. The file is created new, never through a link. Raises EInOutError naming
// `path`, with nothing left behind. The staged file is named apart from the other temporary files:
// no later write sweeps it, also when its process has ended; it waits for whoever moves it in or
// deletes it (LeftTemporaries lists it as staged).
std::string WriteBeside(const std::string& path, const void* data, std::size_t size);

// Makes `to` a new file with the content of `from`, which stays: a second name of the same file
// where both lie on one file system, else a whole copy as MoveFileWhole makes one. Any entry
// named `to`, a link included, refuses it (file exists); nothing is written through a link.
// Raises EInOutError naming the file at fault, with nothing left under `to` or beside it.
void LinkOrCopyNew(const std::string& from, const std::string& to);
// Makes `to` a new file, a whole copy of `from` as MoveFileWhole makes one, never a second name of
// it: the copy stays as it is when `from` is later written in place. Any entry named `to` refuses
// it (file exists). Raises EInOutError naming the file at fault, with nothing left under `to` or
// beside it.
void CopyNew(const std::string& from, const std::string& to);

} // namespace platform::fs
