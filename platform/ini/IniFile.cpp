#include "platform/ini/IniFile.h"

#include "platform/fs/FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// One line of the file; `text` excludes the line ending, `ending` keeps it as found.
struct Line {
    std::string text;
    std::string ending;
};

// The file's bytes; nullopt when it cannot be read, with `missing` telling whether it is
// simply absent.
std::optional<std::string> ReadWholeFile(const std::string& path, bool* missing = nullptr) {
    if (missing) *missing = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (missing) *missing = (errno == ENOENT);
        return std::nullopt;
    }
    std::string content;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        content.append(buffer, size_t(n));
    }
    ::close(fd);
    return content;
}

// Windows editors begin UTF-8 files with a byte-order mark; it is not part of the first line.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

std::vector<Line> SplitLines(const std::string& content) {
    std::vector<Line> lines;
    size_t pos = content.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        Line line;
        if (nl == std::string::npos) {
            line.text = content.substr(pos);
            pos = content.size();
        } else {
            size_t end = nl;
            if (end > pos && content[end - 1] == '\r') --end;
            line.text = content.substr(pos, end - pos);
            line.ending = content.substr(end, nl + 1 - end);
            pos = nl + 1;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The section name when the line is a header.
std::optional<std::string> SectionOf(const std::string& text) {
    std::string t = Trim(text);
    if (t.empty() || t[0] != '[') return std::nullopt;
    size_t close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

struct KeyLine {
    std::string key;
    std::string value;
};

std::optional<KeyLine> KeyOf(const std::string& text) {
    std::string t = Trim(text);
    if (t.empty() || t[0] == ';') return std::nullopt;
    size_t eq = t.find('=');
    if (eq == std::string::npos) return std::nullopt;
    return KeyLine{Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

// Index range [first, last) of the lines of the first section with this name; first is the
// header's index.
std::optional<std::pair<size_t, size_t>> FindSection(const std::vector<Line>& lines,
                                                     const std::string& section) {
    for (size_t i = 0; i < lines.size(); ++i) {
        auto name = SectionOf(lines[i].text);
        if (!name || !SameText(*name, Trim(section))) continue;
        size_t end = i + 1;
        while (end < lines.size() && !SectionOf(lines[end].text)) ++end;
        return std::make_pair(i, end);
    }
    return std::nullopt;
}

std::optional<size_t> FindKey(const std::vector<Line>& lines, std::pair<size_t, size_t> range,
                              const std::string& key) {
    for (size_t i = range.first + 1; i < range.second; ++i) {
        auto kl = KeyOf(lines[i].text);
        if (kl && SameText(kl->key, Trim(key))) return i;
    }
    return std::nullopt;
}

std::optional<int> ParseInteger(const std::string& text) {
    std::string t = Trim(text);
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
    auto lines = SplitLines(*content);
    auto range = FindSection(lines, section);
    if (!range) return defaultValue;
    auto index = FindKey(lines, *range, key);
    if (!index) return defaultValue;
    std::string value = KeyOf(lines[*index].text)->value;
    // A value wrapped in a pair of matching quotes is given without them.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return value;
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
    if (auto existing = ReadWholeFile(fileName_, &missing))
        content = std::move(*existing);
    else if (!missing) // rewriting a file we could not read would lose its other lines
        throw IniFileError("Unable to write to " + fileName_);
    // New lines follow the file's own line endings; a new file gets the Windows ones.
    std::string eol = "\r\n";
    if (content.find('\n') != std::string::npos && content.find("\r\n") == std::string::npos)
        eol = "\n";

    auto lines = SplitLines(content);
    auto range = FindSection(lines, section);
    if (!range) {
        if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = eol;
        lines.push_back({"[" + Trim(section) + "]", eol});
        lines.push_back({Trim(key) + "=" + value, eol});
    } else if (auto index = FindKey(lines, *range, key)) {
        Line& line = lines[*index];
        std::string keyAsWritten = KeyOf(line.text)->key;
        line.text = keyAsWritten + "=" + value;
    } else {
        // After the last non-blank line of the section.
        size_t at = range->second;
        while (at > range->first + 1 && Trim(lines[at - 1].text).empty()) --at;
        if (lines[at - 1].ending.empty()) lines[at - 1].ending = eol;
        lines.insert(lines.begin() + std::ptrdiff_t(at), Line{Trim(key) + "=" + value, eol});
    }

    std::string out = content.compare(0, 3, kByteOrderMark) == 0 ? kByteOrderMark : "";
    for (const Line& line : lines) out += line.text + line.ending;
    // The settings change after every map; a crash must not leave half a file.
    try {
        fs::WriteFileSafely(fileName_, out.data(), out.size());
    } catch (const fs::EInOutError&) {
        throw IniFileError("Unable to write to " + fileName_);
    }
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

} // namespace platform
