#pragma once
// Settings files with the Windows profile semantics: sections and keys are matched ignoring
// case, a missing or unreadable file (a folder, FIFO or device at its path included), section
// or key gives the caller's default, and a write changes one line (or adds it, with its section
// and file when needed) leaving every other line as it was; a write to a file that exists but
// cannot be read raises.
// Every call reads the file afresh, so two objects on one file always agree; each reads it once
// and finds its key in one pass over the lines.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

// A larger file is no settings file: it is refused as unreadable (every read gives the default,
// every write raises) instead of being loaded. The game's and the programs' own INI files are a
// few kilobytes.
constexpr std::int64_t kMaxIniFileSize = 1 << 20;

// Raised when a value cannot be written.
class IniFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniFile {
public:
    explicit IniFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // A value that is not a decimal integer gives the default.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    // Read as an integer; any non-zero value is true.
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    // Written as 1 or 0.
    void WriteBool(const std::string& section, const std::string& key, bool value);

private:
    std::string fileName_;
};

} // namespace platform
