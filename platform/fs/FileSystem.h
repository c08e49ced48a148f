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

// Copies contents, permissions and modification time, whole or not at all: into a temporary file
// beside the destination, renamed into place once complete. With failIfExists an existing
// destination is left alone and the copy fails. On failure errno tells why.
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);
// Fails when the destination exists; across file systems it copies whole and then deletes.
bool RenameFile(const std::string& from, const std::string& to);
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

// A file opened for reading only when it is a regular file. The path is looked at first (a
// device may act on being opened), then opened without waiting (a FIFO or device put at the path
// in between would hold a plain open until a writer came) and looked at again through the open
// descriptor; a regular file then reads as usual. A FIFO, device, socket or folder is never read
// and never gives a size. Every file the programs read goes through this.
class RegularFile {
public:
    enum class Status {
        opened,
        missing,    // nothing at the path (or a folder on the way is missing)
        notRegular, // a folder, FIFO, device or socket
        failed,     // anything else: no permission, too many open files, ...
    };

    explicit RegularFile(const std::string& path, bool forWriting = false);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    Status State() const { return status_; }
    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    // The descriptor becomes the caller's, who closes it.
    int Release();
    // The file's size when it was opened.
    std::int64_t Size() const { return size_; }
    // The system's error number of a failed or missing open; EISDIR for a folder, ENODEV for
    // another special file.
    int Error() const { return error_; }
    // Why it was not opened, for a message: the system's text ("No such file or directory",
    // "Is a directory", "Permission denied", ...) or "Not a regular file".
    std::string Reason() const;

    // Reads up to `count` bytes, fewer only at the end of the file; -1 after a read error.
    std::int64_t Read(void* buffer, std::size_t count);
    // The rest of the file; nullopt after a read error or when it holds more than `limit` bytes
    // (Error() is then EFBIG).
    std::optional<std::string> ReadAll(std::int64_t limit = INT64_MAX);

private:
    int fd_ = -1;
    Status status_ = Status::failed;
    int error_ = 0;
    std::int64_t size_ = 0;
};

// The input/output error of record files; Code follows the Windows error numbers
// (2 file not found, 5 access denied, 80 file exists, 100 read beyond end of file, 101 disk full).
class EInOutError : public std::runtime_error {
public:
    EInOutError(int code, const std::string& message);
    int Code() const { return code_; }

private:
    int code_;
};

// Reads exactly `size` bytes from the start of the file; a folder, FIFO or device raises code 5.
void ReadRecordFile(const std::string& path, void* record, std::size_t size);
// Creates or overwrites the file with exactly these bytes, through WriteFileSafely.
void WriteRecordFile(const std::string& path, const void* record, std::size_t size);

// Replaces the file as a whole: the bytes go to a temporary file beside it (a name that no
// listing mask of the programs matches, within the folder's name limit), are flushed to the
// disk, and the temporary file is renamed over the target with the target's mode (and owner,
// where that may be given). A crash or a full disk leaves the old file or the whole new one,
// never a part. A symbolic link is written through to its target. A file the user may not write
// is refused (access denied) and left untouched. Where a rename would not keep the file itself
// (other hard links to it, or a folder the user may not write), the complete content is written
// over it in place, room for it taken first. Temporary files of the same name left by processes
// that no longer run are removed. Raises EInOutError; the temporary file is removed on failure.
void WriteFileSafely(const std::string& path, const void* data, std::size_t size);

// Moves a file to a name that must not exist yet: a rename, or where the rename cannot be made
// (another file system) a whole copy as CopyFile makes it, after which the original is deleted.
// Raises EInOutError naming the destination; on failure the original is where it was and
// nothing is left under the new name.
void MoveFileWhole(const std::string& from, const std::string& to);

// True when the folder holds an entry of this name of any kind: a file, a folder, a device, or a
// symbolic link whether or not it leads anywhere.
bool EntryExists(const std::string& path);

// Writes a new file under a temporary name beside `path` (in its folder, a name that no listing
// mask of the programs matches), flushed to the disk, and returns that name; MoveFileWhole then
// puts it in place. The file is created new, never through a link. Raises EInOutError naming
// `path`, with nothing left behind.
std::string WriteBeside(const std::string& path, const void* data, std::size_t size);

// Makes `to` a new file with the content of `from`, which stays: a second name of the same file
// where both lie on one file system, else a whole copy as MoveFileWhole makes one. Any entry
// named `to`, a link included, refuses it (file exists); nothing is written through a link.
// Raises EInOutError naming the file at fault, with nothing left under `to` or beside it.
void LinkOrCopyNew(const std::string& from, const std::string& to);

// The temporary files of WriteBeside, WriteFileSafely and the copies that a process left in the
// folder when it ended before finishing: the path of each, and the name of the file it stood for
// (shortened as the temporary name was, where that name was long).
struct LeftTemporary {
    std::string path;
    std::string name;
};
std::vector<LeftTemporary> LeftTemporaries(const std::string& folder);

// Exclusive locks on folders, held together while the object lives: no other process holds one
// of them meanwhile. The system drops them when the process ends, however it ends; programs
// started meanwhile do not get them. A folder named twice, or under another name, is locked
// once; one that cannot be opened, or whose file system has no locks, is passed over.
class FolderLocks {
public:
    explicit FolderLocks(const std::vector<std::string>& folders);
    ~FolderLocks();
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;

    // False when another process holds one of them; none is held then.
    bool Held() const { return busy_.empty(); }
    // The folder another process holds.
    const std::string& Busy() const { return busy_; }

private:
    void Release();

    std::vector<int> fds_;
    std::string busy_;
};

} // namespace platform::fs
