#include "platform/fs/WinePaths.h"
#include "platform/fs/Internal.h"

#include <filesystem>
#include <memory>
#include <vector>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fs {

bool IsDrivePath(const std::string& path) {
    if (path.size() < 2 || path[1] != ':') return false;
    char c = path[0];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return path.size() == 2 || path[2] == '\\' || path[2] == '/';
}

namespace {

using detail::DirCloser;
using detail::NameLess;
using detail::Upper;

std::string& GamePrefix() {
    static std::string prefix;
    return prefix;
}

std::string HomeFolder() {
    if (const char* home = getenv("HOME"); home && *home) return home;
    if (struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

// The entry of `folder` whose name equals `name` ignoring case; the exact name first, then the
// first in name order, so the choice does not depend on the order of the folder.
std::optional<std::string> EntryIgnoringCase(const std::string& folder, const std::string& name) {
    struct stat st {};
    std::string exact = folder.empty() ? name : (folder.back() == '/' ? folder + name : folder + "/" + name);
    if (lstat(exact.c_str(), &st) == 0) return name;
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (struct dirent* e = readdir(dir.get())) {
        std::string entry = e->d_name;
        if (entry.size() != name.size() || entry == "." || entry == "..") continue;
        bool same = true;
        for (size_t i = 0; i < entry.size() && same; ++i) same = Upper(entry[i]) == Upper(name[i]);
        if (same && (!best || NameLess(entry, *best))) best = entry;
    }
    return best;
}

} // namespace

std::string WinePrefix() {
    // The game's own prefix is where its drives are, whatever prefix our caller named.
    if (!GamePrefix().empty()) return GamePrefix();
    if (const char* env = getenv("WINEPREFIX"); env && *env) return env;
    return HomeFolder() + "/.wine";
}

void SetGameWinePrefix(const std::string& prefix) { GamePrefix() = prefix; }

std::string FindIgnoringCase(const std::string& path) {
    if (path.empty()) return path;
    std::string out = path[0] == '/' ? "/" : "";
    bool trailing = path.size() > 1 && path.back() == '/';
    bool found = true; // while every component so far exists, later ones are looked up
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(start, slash - start);
        start = slash + 1;
        if (part.empty()) continue;
        if (found && part != "." && part != "..") {
            if (auto entry = EntryIgnoringCase(out, part)) part = *entry;
            else found = false;
        }
        if (!out.empty() && out.back() != '/') out += '/';
        out += part;
    }
    if (trailing && !out.empty() && out.back() != '/') out += '/';
    return out;
}

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The folders below the drive's root of a "X:\..." text, with Windows semantics: "." dropped,
// ".." taking away the folder before it and stopping at the root.
std::vector<std::string> DriveFolders(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 2;
    while (start < path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

// The native folder of a drive's root, "<prefix>/dosdevices/x:".
std::string DriveRoot(char letter) {
    const char drive = letter >= 'A' && letter <= 'Z' ? char(letter - 'A' + 'a') : letter;
    return WinePrefix() + "/dosdevices/" + drive + ":";
}

std::string JoinBelow(std::string root, const std::vector<std::string>& parts, size_t count) {
    for (size_t i = 0; i < count; ++i) root += "/" + parts[i];
    return root;
}

} // namespace

UnusablePath UnusableWindowsPath(const std::string& path) {
    // Windows takes either separator, so "//server/share" is as much a network path as "\\server\share".
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return UnusablePath::network;
    const bool letter = !path.empty() && ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
    if (letter && path.size() > 2 && path[1] == ':' && !IsDrivePath(path)) return UnusablePath::driveRelative;
    return UnusablePath::none;
}

std::string NativePath(const std::string& path) {
    if (UnusableWindowsPath(path) != UnusablePath::none) return path;
    if (!IsDrivePath(path)) return FindIgnoringCase(std::filesystem::path(path).lexically_normal().string());
    const std::string root = DriveRoot(path[0]);
    if (path.size() == 2) return root;
    // Lexically, so the drive's link is never left upwards.
    const std::vector<std::string> parts = DriveFolders(path);
    std::string native = JoinBelow(root, parts, parts.size());
    if (parts.empty() || IsSeparator(path.back())) native += '/';
    return FindIgnoringCase(native);
}

std::optional<std::string> FolderAbove(const std::string& path, size_t levels) {
    if (path.empty() || UnusableWindowsPath(path) != UnusablePath::none) return std::nullopt;
    if (IsDrivePath(path)) {
        const std::vector<std::string> parts = DriveFolders(path);
        if (parts.size() < levels) return std::nullopt;
        return FindIgnoringCase(JoinBelow(DriveRoot(path[0]), parts, parts.size() - levels) + "/");
    }
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec).lexically_normal();
    if (ec) return std::nullopt;
    std::vector<std::string> parts;
    for (const auto& part : absolute.relative_path())
        if (!part.empty()) parts.push_back(part.string());
    if (parts.size() < levels) return std::nullopt;
    return FindIgnoringCase(JoinBelow("", parts, parts.size() - levels) + "/");
}

} // namespace platform::fs
