#pragma once
// File routines with the Windows behaviour the programs were written against: folder listings
// by mask with attribute bits, packed DOS time stamps, copy/rename/delete that report success
// instead of raising, and files of fixed-size records that raise an input/output error.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::fs {

// Attribute bits of a listing entry.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;
// Bits outside faAnyFile: entries the programs pass over.
constexpr int faDevice = 0x40;       // fifo, socket or device node
constexpr int faReparsePoint = 0x400; // a symbolic link that leads nowhere

struct SearchRec {
    std::string Name;     // without folder
    int Attr = 0;
    std::int32_t Time = 0; // packed DOS date-time, local time
    std::int64_t Size = 0;
};

// Lists `folder/mask`; the mask uses * and ? and ignores case ("*.*" matches every name).
// Entries with hidden, system, volume or directory bits that `attr` does not ask for are left
// out. "." and ".." come first, as directories, except in the root folder; the rest follow in
// name order ignoring case. nullopt when the folder cannot be listed.
std::optional<std::vector<SearchRec>> FindFiles(const std::string& pattern, int attr = faAnyFile);

bool MatchesMask(const std::string& name, const std::string& mask);

// Packed DOS date-time (date in the high word), two-second resolution; 0 outside 1980..2107.
std::int32_t ToDosDateTime(std::int64_t unixSeconds);
// The file's time stamp; -1 when it is missing or a folder.
std::int32_t FileAge(const std::string& path);

bool FileExists(const std::string& path);      // an existing entry that is not a folder
bool DirectoryExists(const std::string& path);

// Copies contents, permissions and modification time. With failIfExists an existing
// destination is left alone and the copy fails.
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);
// Fails when the destination exists.
bool RenameFile(const std::string& from, const std::string& to);
// Files only; a folder is not deleted.
bool DeleteFile(const std::string& path);
// Creates the folder with all missing parents; true when it exists afterwards. A Wine drive
// letter (an entry of a "dosdevices" folder) is a mapping, never created as a folder.
bool ForceDirectories(const std::string& path);
bool SetCurrentDir(const std::string& path);

// The running program's file and its folder with a trailing separator.
std::string ProgramPath();
std::string ProgramDir();

// Paths as the game and the settings write them. A text of the form "X:\..." names a Wine
// drive: it resolves to <prefix>/dosdevices/x:/..., backslashes becoming "/". Every other text
// is taken as a native path as it stands. Each component below the drive (below the first
// folder that exists for native paths) is matched ignoring case when the exact name is absent,
// as Wine finds files; components that do not exist are kept as written.
std::string NativePath(const std::string& path);
// The same case-insensitive lookup for a native path.
std::string FindIgnoringCase(const std::string& path);
// True for a "X:\..." or "X:" text.
bool IsDrivePath(const std::string& path);

// The Wine prefix that drive paths resolve through: the prefix of the running game as the
// program last found it (SetGameWinePrefix), else $WINEPREFIX when set, else ~/.wine.
std::string WinePrefix();
void SetGameWinePrefix(const std::string& prefix);

// The input/output error of record files; Code follows the Windows error numbers
// (2 file not found, 5 access denied, 100 read beyond end of file, 101 disk full).
class EInOutError : public std::runtime_error {
public:
    EInOutError(int code, const std::string& message);
    int Code() const { return code_; }

private:
    int code_;
};

// Reads exactly `size` bytes from the start of the file.
void ReadRecordFile(const std::string& path, void* record, std::size_t size);
// Creates or overwrites the file with exactly these bytes, through WriteFileSafely.
void WriteRecordFile(const std::string& path, const void* record, std::size_t size);

// Replaces the file as a whole: the bytes go to a temporary file beside it (a name that no
// listing mask of the programs matches), are flushed to the disk, and the temporary file is
// renamed over the target. A crash or a full disk leaves the old file or the whole new one,
// never a part. Raises EInOutError; the temporary file is removed on failure.
void WriteFileSafely(const std::string& path, const void* data, std::size_t size);

} // namespace platform::fs
