#include "platform/fs/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fs {
namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool MatchFrom(const std::string& name, size_t n, const std::string& mask, size_t m) {
    while (m < mask.size()) {
        if (mask[m] == '*') {
            while (m < mask.size() && mask[m] == '*') ++m;
            if (m == mask.size()) return true;
            for (size_t k = n; k <= name.size(); ++k)
                if (MatchFrom(name, k, mask, m)) return true;
            return false;
        }
        if (n == name.size()) return false;
        if (mask[m] != '?' && Upper(mask[m]) != Upper(name[n])) return false;
        ++n;
        ++m;
    }
    return n == name.size();
}

int AttributesOf(const std::string& name, const struct stat& st) {
    int attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= faDirectory;
    else if (S_ISREG(st.st_mode))
        attr |= faArchive;
    else
        attr |= faDevice;
    if (!(st.st_mode & S_IWUSR)) attr |= faReadOnly;
    if (name.size() > 1 && name[0] == '.' && name != "..") attr |= faHidden;
    return attr;
}

bool NameLess(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char x = Upper(a[i]), y = Upper(b[i]);
        if (x != y) return (unsigned char)x < (unsigned char)y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

} // namespace

bool MatchesMask(const std::string& name, const std::string& mask) {
    if (MatchFrom(name, 0, mask, 0)) return true;
    // "name.*" also matches the name without any extension.
    if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0)
        return MatchFrom(name, 0, mask.substr(0, mask.size() - 2), 0);
    return false;
}

std::int32_t ToDosDateTime(std::int64_t unixSeconds) {
    time_t t = time_t(unixSeconds);
    struct tm lt {};
    if (!localtime_r(&t, &lt)) return 0;
    int year = lt.tm_year + 1900;
    if (year < 1980 || year > 2107) return 0;
    std::uint32_t date = std::uint32_t((year - 1980) << 9 | (lt.tm_mon + 1) << 5 | lt.tm_mday);
    std::uint32_t time = std::uint32_t(lt.tm_hour << 11 | lt.tm_min << 5 | lt.tm_sec / 2);
    return std::int32_t(date << 16 | time);
}

std::optional<std::vector<SearchRec>> FindFiles(const std::string& pattern, int attr) {
    size_t slash = pattern.rfind('/');
    std::string folder = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
    std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (mask.empty()) return std::nullopt;

    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) return std::nullopt;
    char resolved[PATH_MAX];
    bool isRoot = realpath(folder.c_str(), resolved) && std::string(resolved) == "/";
    const int excluded = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);

    std::vector<SearchRec> dots, rest;
    while (struct dirent* e = readdir(dir.get())) {
        std::string name = e->d_name;
        bool dot = name == "." || name == "..";
        if (dot && isRoot) continue;
        if (!MatchesMask(name, mask)) continue;
        SearchRec rec;
        rec.Name = name;
        struct stat st {};
        if (fstatat(dirfd(dir.get()), name.c_str(), &st, 0) == 0) {
            rec.Attr = AttributesOf(name, st);
            rec.Time = ToDosDateTime(st.st_mtim.tv_sec);
            rec.Size = S_ISREG(st.st_mode) ? std::int64_t(st.st_size) : 0;
        } else if (fstatat(dirfd(dir.get()), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            rec.Attr = faReparsePoint | (name[0] == '.' ? faHidden : 0);
            rec.Time = ToDosDateTime(st.st_mtim.tv_sec);
        } else {
            continue; // gone since it was listed
        }
        if (rec.Attr & excluded) continue;
        (dot ? dots : rest).push_back(std::move(rec));
    }
    std::sort(dots.begin(), dots.end(),
              [](const SearchRec& a, const SearchRec& b) { return a.Name.size() < b.Name.size(); });
    // Each name upper-cased once, then sorted by that key (ties by the bytes of the name).
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        std::string key = rest[i].Name;
        for (char& c : key) c = Upper(c);
        keys.emplace_back(std::move(key), i);
    }
    std::sort(keys.begin(), keys.end(), [&rest](const auto& a, const auto& b) {
        if (a.first != b.first) {
            return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
                                                [](char x, char y) { return (unsigned char)x < (unsigned char)y; });
        }
        return rest[a.second].Name < rest[b.second].Name;
    });
    dots.reserve(dots.size() + rest.size());
    for (const auto& key : keys) dots.push_back(std::move(rest[key.second]));
    return dots;
}

std::int32_t FileAge(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return ToDosDateTime(st.st_mtim.tv_sec);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
    namespace sfs = std::filesystem;
    std::error_code ec;
    if (!FileExists(from) || DirectoryExists(to)) return false;
    auto options = failIfExists ? sfs::copy_options::none : sfs::copy_options::overwrite_existing;
    if (!sfs::copy_file(from, to, options, ec) || ec) return false;
    auto stamp = sfs::last_write_time(from, ec);
    if (!ec) sfs::last_write_time(to, stamp, ec);
    return true;
}

bool RenameFile(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the no-replace flag.
    struct stat st {};
    if (lstat(to.c_str(), &st) == 0) return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool DeleteFile(const std::string& path) {
    if (DirectoryExists(path)) return false;
    return unlink(path.c_str()) == 0;
}

bool ForceDirectories(const std::string& path) {
    if (path.empty()) return false;
    // Refuse before creating anything: a missing drive letter would become a plain folder.
    std::filesystem::path walked;
    for (const auto& part : std::filesystem::path(path)) {
        if (part.empty()) continue;
        std::filesystem::path next = walked / part;
        struct stat st {};
        if (walked.filename() == "dosdevices" && lstat(next.c_str(), &st) != 0) return false;
        walked = std::move(next);
    }
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return DirectoryExists(path);
}

bool SetCurrentDir(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

std::string ProgramPath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string ProgramDir() {
    std::string path = ProgramPath();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsDrivePath(const std::string& path) {
    if (path.size() < 2 || path[1] != ':') return false;
    char c = path[0];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return path.size() == 2 || path[2] == '\\' || path[2] == '/';
}

namespace {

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

std::string NativePath(const std::string& path) {
    if (!IsDrivePath(path)) return FindIgnoringCase(path);
    char drive = path[0] >= 'A' && path[0] <= 'Z' ? char(path[0] - 'A' + 'a') : path[0];
    std::string rest = path.substr(2);
    for (char& c : rest)
        if (c == '\\') c = '/';
    std::string root = WinePrefix() + "/dosdevices/" + drive + ":";
    if (rest.empty()) return root;
    return FindIgnoringCase(root + rest);
}

EInOutError::EInOutError(int code, const std::string& message)
    : std::runtime_error(message), code_(code) {}

namespace {

[[noreturn]] void RaiseFor(int err, const std::string& path) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        throw EInOutError(2, "File not found: " + path);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        throw EInOutError(5, "File access denied: " + path);
    case ENOSPC:
    case EDQUOT:
        throw EInOutError(101, "Disk full: " + path);
    default:
        throw EInOutError(err, "I/O error " + std::to_string(err) + ": " + path);
    }
}

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

void ReadRecordFile(const std::string& path, void* record, std::size_t size) {
    FdCloser f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) RaiseFor(errno, path);
    auto* out = static_cast<char*>(record);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(f.fd, out + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseFor(errno, path);
        if (n == 0) throw EInOutError(100, "Read beyond end of file: " + path);
        done += std::size_t(n);
    }
}

void WriteRecordFile(const std::string& path, const void* record, std::size_t size) {
    WriteFileSafely(path, record, size);
}

void WriteFileSafely(const std::string& path, const void* data, std::size_t size) {
    if (path.empty() || path.back() == '/') RaiseFor(EISDIR, path);
    if (DirectoryExists(path)) RaiseFor(EISDIR, path);
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "~" at the end keeps the name out of every listing mask ("*.set", "*.dat", "*.jpg", "*.sav").
    std::string temp;
    FdCloser f{-1};
    for (int attempt = 0; attempt < 100 && f.fd < 0; ++attempt) {
        temp = (slash == std::string::npos ? std::string() : folder) + "." + name + "." +
               std::to_string(getpid()) + "-" + std::to_string(attempt) + "~";
        f.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (f.fd < 0 && errno != EEXIST) RaiseFor(errno, path);
    }
    if (f.fd < 0) RaiseFor(EEXIST, path);
    auto fail = [&](int err) {
        if (f.fd >= 0) ::close(f.fd);
        f.fd = -1;
        ::unlink(temp.c_str());
        RaiseFor(err, path);
    };
    const auto* in = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(f.fd, in + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno);
        if (n == 0) fail(ENOSPC);
        done += std::size_t(n);
    }
    if (::fsync(f.fd) != 0 && errno != EINVAL) fail(errno);
    int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        RaiseFor(err, path);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        RaiseFor(err, path);
    }
    // The rename itself reaches the disk with the folder.
    FdCloser dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) ::fsync(dir.fd);
}

} // namespace platform::fs
