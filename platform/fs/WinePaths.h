#pragma once
// Windows paths of the game and the settings made native through the game's Wine prefix, and
// files of the game found ignoring case, as Wine finds them.
#include <cstddef>
#include <optional>
#include <string>

namespace platform::fs {

// Paths as the game and the settings write them. A text of the form "X:\..." names a Wine
// drive: it resolves to <prefix>/dosdevices/x:/..., backslashes becoming "/", with ".." stopping
// at the drive's root as on Windows. Every other text is taken as a native path, ".." and "."
// resolved by the text alone. Each component below the drive (below the first folder that exists
// for native paths) is matched ignoring case when the exact name is absent, as Wine finds files;
// components that do not exist are kept as written. A path of UnusableWindowsPath is given back
// unchanged: callers refuse it first.
std::string NativePath(const std::string& path);
// The same case-insensitive lookup for a native path.
std::string FindIgnoringCase(const std::string& path);
// True for a "X:\..." or "X:" text.
bool IsDrivePath(const std::string& path);
// Windows forms that name no folder here: a network path ("\\server\share\..." or, as Windows
// takes either separator, "//server/share/...") and a path relative to a drive's current folder
// ("c:maps"). Taken as native names they would become folders of those literal names in the
// current folder, or folders below "/".
enum class UnusablePath { none, network, driveRelative };
UnusablePath UnusableWindowsPath(const std::string& path);
// The folder `levels` levels above the folder `path` names, with the semantics of NativePath:
// a "X:\..." text within its drive (".." stopping at the drive's root), a native path within "/",
// a relative one taken from the current folder at the call. A trailing separator names the same
// folder. Given as an absolute native path with a trailing "/"; nullopt when `path` lies fewer
// than `levels` folders below its root, is empty, or is an UnusableWindowsPath.
std::optional<std::string> FolderAbove(const std::string& path, size_t levels);

// The Wine prefix that drive paths resolve through: the prefix of the running game as the
// program last found it (SetGameWinePrefix), else $WINEPREFIX when set, else ~/.wine.
std::string WinePrefix();
void SetGameWinePrefix(const std::string& prefix);

} // namespace platform::fs
