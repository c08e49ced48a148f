#pragma once
// Folder listings by mask with the Windows attribute bits, packed DOS time stamps and the
// existence tests.
#include <cstdint>
#include <optional>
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
// name order ignoring case, names equal but for case in the order of their bytes (capitals
// first), the order in which FindIgnoringCase picks among them. nullopt when the folder cannot be
// listed.
std::optional<std::vector<SearchRec>> FindFiles(const std::string& pattern, int attr = faAnyFile);

bool MatchesMask(const std::string& name, const std::string& mask);

// Packed DOS date-time (date in the high word), two-second resolution; 0 outside 1980..2107.
std::int32_t ToDosDateTime(std::int64_t unixSeconds);
// The file's time stamp; -1 when it is missing or a folder.
std::int32_t FileAge(const std::string& path);

bool FileExists(const std::string& path);      // an existing entry that is not a folder
bool DirectoryExists(const std::string& path);

// True when the folder holds an entry of this name of any kind: a file, a folder, a device, or a
// symbolic link whether or not it leads anywhere.
bool EntryExists(const std::string& path);

} // namespace platform::fs
