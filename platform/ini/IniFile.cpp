#include "platform/ini/IniFile.h"

#include "platform/fs/FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// The file's bytes; nullopt when it is missing (`missing` set) or present but unreadable (a
// folder, FIFO or device, no permission, over the size limit), with `why` telling which.
std::optional<std::string> ReadWholeFile(const std::string& path, bool* missing = nullptr,
                                         std::string* why = nullptr) {
    if (missing) *missing = false;
    fs::RegularFile file(path);
    std::optional<std::string> content;
    if (file.IsOpen() && file.Size() <= kMaxIniFileSize) content = file.ReadAll(kMaxIniFileSize);
    if (content) return content;
    if (missing) *missing = file.State() == fs::RegularFile::Status::missing;
    if (why) {
        const bool tooLarge = file.IsOpen() && (file.Size() > kMaxIniFileSize || file.Error() == EFBIG);
        *why = tooLarge ? "larger than the " + std::to_string(kMaxIniFileSize >> 20) + " MiB of a settings file"
                        : file.Reason();
    }
    return std::nullopt;
}

// Windows editors begin UTF-8 files with a byte-order mark; it is not part of the first line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One line: its text is [begin, end), its ending (as found) [end, next).
struct Line {
    size_t begin = 0;
    size_t end = 0;
    size_t next = 0;
};

// The line that starts at `pos`.
Line LineAt(std::string_view content, size_t pos) {
    const size_t nl = content.find('\n', pos);
    if (nl == std::string_view::npos) return {pos, content.size(), content.size()};
    size_t end = nl;
    if (end > pos && content[end - 1] == '\r') --end;
    return {pos, end, nl + 1};
}

// The section name when the line is a header.
std::optional<std::string_view> SectionOf(std::string_view text) {
    std::string_view t = Trim(text);
    if (t.empty() || t[0] != '[') return std::nullopt;
    size_t close = t.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> KeyOf(std::string_view text) {
    std::string_view t = Trim(text);
    if (t.empty() || t[0] == ';') return std::nullopt;
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return KeyLine{Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

// Where a key stands in the file: one pass over the lines up to the end of the first section of
// that name (later sections of the same name are not looked at).
struct Place {
    bool section = false;       // the section exists
    std::optional<Line> key;    // the key's line in it
    Line lastFilled;            // the section's last non-blank line (its header when none)
};

Place Locate(std::string_view content, std::string_view section, std::string_view key) {
    Place place;
    section = Trim(section);
    key = Trim(key);
    size_t pos = content.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
    while (pos < content.size()) {
        const Line line = LineAt(content, pos);
        pos = line.next;
        const std::string_view text = content.substr(line.begin, line.end - line.begin);
        const auto header = SectionOf(text);
        if (!place.section) {
            if (header && SameText(*header, section)) {
                place.section = true;
                place.lastFilled = line;
            }
            continue;
        }
        if (header) break;
        if (Trim(text).empty()) continue;
        place.lastFilled = line;
        if (auto kl = KeyOf(text); kl && SameText(kl->key, key)) {
            place.key = line;
            break;
        }
    }
    return place;
}

std::optional<int> ParseInteger(const std::string& text) {
    std::string t(Trim(text));
    if (t.empty()) return std::nullopt;
    size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    if (i == t.size()) return std::nullopt;
    for (size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return std::nullopt;
    errno = 0;
    long long v = std::strtoll(t.c_str(), nullptr, 10);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return std::nullopt;
    return int(v);
}

} // namespace

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    auto content = ReadWholeFile(fileName_);
    if (!content) return defaultValue;
    const Place place = Locate(*content, section, key);
    if (!place.key) return defaultValue;
    const Line& line = *place.key;
    std::string_view value = KeyOf(std::string_view(*content).substr(line.begin, line.end - line.begin))->value;
    // A value wrapped in a pair of matching quotes is given without them.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

int IniFile::ReadInteger(const std::string& section, const std::string& key,
                         int defaultValue) const {
    auto v = ParseInteger(ReadString(section, key, std::string()));
    return v ? *v : defaultValue;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key,
                       bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
    std::string content;
    bool missing = false;
    std::string why;
    if (auto existing = ReadWholeFile(fileName_, &missing, &why))
        content = std::move(*existing);
    else if (!missing) // rewriting a file we could not read would lose its other lines
        throw IniFileError("Unable to write to " + fileName_ + ": " + why);
    // New lines follow the file's own line endings; a new file gets the Windows ones.
    std::string eol = "\r\n";
    if (content.find('\n') != std::string::npos && content.find("\r\n") == std::string::npos)
        eol = "\n";

    // The file spliced at one place: the key's line replaced, or a line (and section) added.
    const Place place = Locate(content, section, key);
    std::string out;
    out.reserve(content.size() + section.size() + key.size() + value.size() + 8);
    if (!place.section) {
        out = content;
        const bool body = content.size() > (content.compare(0, 3, kByteOrderMark) == 0 ? 3u : 0u);
        if (body && content.back() != '\n') out += eol;
        out.append("[").append(Trim(section)).append("]").append(eol);
        out.append(Trim(key)).append("=").append(value).append(eol);
    } else if (place.key) {
        const Line& line = *place.key;
        const std::string_view text = std::string_view(content).substr(line.begin, line.end - line.begin);
        out.append(content, 0, line.begin);
        out.append(KeyOf(text)->key).append("=").append(value);
        out.append(content, line.end, std::string::npos);
    } else {
        // After the last non-blank line of the section.
        const Line& after = place.lastFilled;
        out.append(content, 0, after.next);
        if (after.next == after.end) out += eol;
        out.append(Trim(key)).append("=").append(value).append(eol);
        out.append(content, after.next, std::string::npos);
    }
    // The settings change after every map; a crash must not leave half a file. Written in place
    // (a linked file), a shorter file is padded with blanks, which end its last line or make one of
    // their own, before it is cut: a kill in between leaves no part of the old file's last lines.
    try {
        fs::WriteFileSafely(fileName_, out.data(), out.size(), ' ');
    } catch (const fs::EInOutError& e) {
        // The reason without the path it names (which may be the temporary file's).
        const std::string text = e.what();
        throw IniFileError("Unable to write to " + fileName_ + ": " + text.substr(0, text.find(": ")));
    }
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

} // namespace platform
