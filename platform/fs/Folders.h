#pragma once
// Deleting files, making folders, the current folder and the running program's own place.
#include <string>

namespace platform::fs {

// Files only; a folder is not deleted. On failure errno tells why (EISDIR for a folder).
bool DeleteFile(const std::string& path);
// Creates the folder with all missing parents; true when it exists afterwards. The path is
// normalised first, so ".." never leaves a folder made on the way; a create that fails part of
// the way removes the folders it made. A Wine drive letter (an entry of a "dosdevices" folder)
// is a mapping, never created as a folder.
bool ForceDirectories(const std::string& path);
bool SetCurrentDir(const std::string& path);

// The running program's file and its folder with a trailing separator.
std::string ProgramPath();
std::string ProgramDir();

} // namespace platform::fs
