#include "platform/fs/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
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

bool DeleteFile(const std::string& path) {
    if (DirectoryExists(path)) {
        errno = EISDIR;
        return false;
    }
    return unlink(path.c_str()) == 0;
}

bool ForceDirectories(const std::string& path) {
    if (path.empty()) return false;
    // Nothing is created on the way to a folder that ".." leaves: "/a/../b" makes only "/b".
    const std::filesystem::path target = std::filesystem::path(path).lexically_normal();
    std::vector<std::filesystem::path> steps;
    std::filesystem::path walked;
    for (const auto& part : target) {
        if (part.empty()) continue;
        std::filesystem::path next = walked / part;
        // Refuse before creating anything: a missing drive letter would become a plain folder.
        struct stat st {};
        if (walked.filename() == "dosdevices" && lstat(next.c_str(), &st) != 0) return false;
        steps.push_back(next);
        walked = std::move(next);
    }
    std::vector<const std::filesystem::path*> made;
    for (const auto& step : steps) {
        if (DirectoryExists(step)) continue;
        if (::mkdir(step.c_str(), 0777) == 0) {
            made.push_back(&step);
            continue;
        }
        if (errno == EEXIST && DirectoryExists(step)) continue;
        // A create that fails part of the way leaves none of the folders it made.
        for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir((*it)->c_str());
        return false;
    }
    return DirectoryExists(target);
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
    case EFBIG:
        throw EInOutError(101, "Disk full: " + path);
    case EEXIST:
        throw EInOutError(80, "File exists: " + path);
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

RegularFile::RegularFile(const std::string& path, bool forWriting) {
    auto fail = [this](Status status, int error) {
        status_ = status;
        error_ = error;
    };
    auto failedOpen = [&fail](int error) {
        fail(error == ENOENT || error == ENOTDIR ? Status::missing : Status::failed, error);
    };
    auto special = [&fail](const struct stat& st) { fail(Status::notRegular, S_ISDIR(st.st_mode) ? EISDIR : ENODEV); };
    struct stat st {};
    if (path.empty()) {
        failedOpen(ENOENT);
        return;
    }
    if (::stat(path.c_str(), &st) != 0) {
        failedOpen(errno);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        special(st);
        return;
    }
    const int fd = ::open(path.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A folder put at the path since the look cannot be opened for writing.
        if (errno == EISDIR) fail(Status::notRegular, EISDIR);
        else failedOpen(errno);
        return;
    }
    FdCloser guard{fd};
    if (::fstat(fd, &st) != 0) {
        fail(Status::failed, errno);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        special(st);
        return;
    }
    const int mode = ::fcntl(fd, F_GETFL);
    if (mode == -1 || ::fcntl(fd, F_SETFL, mode & ~O_NONBLOCK) == -1) {
        fail(Status::failed, errno);
        return;
    }
    guard.fd = -1;
    fd_ = fd;
    size_ = std::int64_t(st.st_size);
    status_ = Status::opened;
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

int RegularFile::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

std::string RegularFile::Reason() const {
    if (status_ == Status::notRegular && error_ != EISDIR) return "Not a regular file";
    if (status_ == Status::opened && error_ == 0) return std::string();
    return std::strerror(error_);
}

std::int64_t RegularFile::Read(void* buffer, std::size_t count) {
    if (fd_ < 0) return -1;
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, out + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error_ = errno;
            return -1;
        }
        if (n == 0) break;
        done += std::size_t(n);
    }
    return std::int64_t(done);
}

std::optional<std::string> RegularFile::ReadAll(std::int64_t limit) {
    if (fd_ < 0) return std::nullopt;
    std::string content;
    // The size at the open is only a hint: the file may have changed since.
    content.reserve(std::size_t(std::clamp<std::int64_t>(size_, 0, std::min<std::int64_t>(limit, 1 << 30))));
    char chunk[65536];
    for (;;) {
        const std::int64_t n = Read(chunk, sizeof chunk);
        if (n < 0) return std::nullopt;
        if (n == 0) return content;
        if (std::int64_t(content.size()) + n > limit) {
            error_ = EFBIG;
            return std::nullopt;
        }
        content.append(chunk, std::size_t(n));
    }
}

void ReadRecordFile(const std::string& path, void* record, std::size_t size) {
    RegularFile file(path);
    if (file.State() == RegularFile::Status::notRegular) {
        if (file.Error() == EISDIR) RaiseFor(EISDIR, path);
        throw EInOutError(5, "Not a regular file: " + path);
    }
    if (!file.IsOpen()) RaiseFor(file.Error(), path);
    const std::int64_t n = file.Read(record, size);
    if (n < 0) RaiseFor(file.Error(), path);
    if (std::size_t(n) < size) throw EInOutError(100, "Read beyond end of file: " + path);
}

void WriteRecordFile(const std::string& path, const void* record, std::size_t size) {
    WriteFileSafely(path, record, size);
}

namespace {

// Follows symbolic links to the file they lead to (which need not exist yet); 0 or the error.
int ResolveLinks(std::string& path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
        char target[PATH_MAX];
        ssize_t n = readlink(path.c_str(), target, sizeof target);
        if (n < 0) return errno;
        if (n == 0 || size_t(n) == sizeof target) return ENAMETOOLONG;
        std::string link(target, size_t(n));
        size_t slash = path.rfind('/');
        path = link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    return ELOOP;
}

// The folder part (with its "/", or "./") and the name of a path.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"./", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Temporary files are named "." + name + "." + process id + "-" + attempt + "~": the "~" keeps
// them out of every listing mask of the programs ("*.set", "*.dat", "*.jpg", "*.sav"). The name
// is shortened where the whole would pass the folder's limit for names.
std::string TempStem(const std::string& folder, const std::string& name) {
    long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = NAME_MAX;
    constexpr size_t reserved = 2 + 10 + 1 + 2 + 1; // the dots, the id, "-", the attempt, "~"
    const size_t keep = size_t(limit) > reserved ? size_t(limit) - reserved : 0;
    std::string stem = ".";
    stem.append(name, 0, keep);
    stem += '.';
    return stem;
}

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The name a temporary file stands for and the process that made it, from its own name; false
// for any other name.
bool ParseTempName(std::string_view entry, std::string_view& name, pid_t& pid) {
    if (entry.size() < 6 || entry.front() != '.' || entry.back() != '~') return false;
    const std::string_view rest = entry.substr(0, entry.size() - 1);
    const size_t dash = rest.rfind('-');
    if (dash == std::string_view::npos || !AllDigits(rest.substr(dash + 1))) return false;
    const size_t dot = rest.rfind('.', dash);
    if (dot == std::string_view::npos || dot < 2) return false;
    const std::string_view id = rest.substr(dot + 1, dash - dot - 1);
    if (!AllDigits(id) || id.size() > 9) return false;
    name = rest.substr(1, dot - 1);
    pid = pid_t(std::stol(std::string(id)));
    return pid > 0;
}

// A process that no longer runs (one we may not ask about counts as running).
bool ProcessEnded(pid_t pid) { return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH; }

// Removes the temporary files that processes left in the folder when they died, whatever file
// they were for: the target of an interrupted write may have been renamed or never made.
void RemoveStaleTemps(const std::string& folder) {
    for (const LeftTemporary& left : LeftTemporaries(folder)) ::unlink(left.path.c_str());
}

// A new temporary file beside `target`, created with `mode` (the umask applies).
struct TempFile {
    std::string path;
    int fd = -1;
};
int CreateTempBeside(const std::string& target, mode_t mode, TempFile& temp) {
    const auto [folder, name] = SplitPath(target);
    const std::string stem = TempStem(folder, name);
    RemoveStaleTemps(folder);
    const std::string prefix = target.find('/') == std::string::npos ? std::string() : folder;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp.path = prefix + stem + std::to_string(getpid()) + "-" + std::to_string(attempt) + "~";
        temp.fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (temp.fd >= 0) return 0;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int WriteAll(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        done += std::size_t(n);
    }
    return 0;
}

void SyncFolder(const std::string& folder) {
    FdCloser dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) ::fsync(dir.fd);
}

// Flushes, closes and renames the temporary file into place (never over an existing file unless
// `replace`); 0 or the error, with the temporary file removed on failure.
int FinishTemp(TempFile& temp, const std::string& target, bool replace) {
    int err = 0;
    if (::fsync(temp.fd) != 0 && errno != EINVAL) err = errno;
    if (::close(temp.fd) != 0 && err == 0) err = errno;
    temp.fd = -1;
    if (err == 0) {
        if (replace) {
            if (::rename(temp.path.c_str(), target.c_str()) != 0) err = errno;
        } else if (renameat2(AT_FDCWD, temp.path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            err = errno;
            // File systems without the no-replace flag: a hard link never replaces.
            if ((err == EINVAL || err == ENOSYS) && ::link(temp.path.c_str(), target.c_str()) == 0) err = 0;
        }
    }
    ::unlink(temp.path.c_str()); // after a rename nothing is left under the name
    if (err == 0) SyncFolder(SplitPath(target).first);
    return err;
}

void DropTemp(TempFile& temp) {
    if (temp.fd >= 0) ::close(temp.fd);
    temp.fd = -1;
    ::unlink(temp.path.c_str());
}

// Copies a regular file into a temporary file beside `to`, renamed into place once whole.
int CopyWhole(const std::string& from, const std::string& to, bool replace) {
    // A FIFO in the source's place would block a plain open until a writer came.
    RegularFile source(from);
    if (!source.IsOpen()) return source.State() == RegularFile::Status::notRegular && source.Error() != EISDIR
                                     ? EINVAL
                                     : source.Error();
    FdCloser in{source.Release()};
    struct stat src {};
    if (fstat(in.fd, &src) != 0) return errno;
    struct stat dst {};
    if (lstat(to.c_str(), &dst) == 0) {
        if (S_ISDIR(dst.st_mode)) return EISDIR;
        if (!replace) return EEXIST;
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) return EINVAL;
    }
    TempFile temp;
    if (int err = CreateTempBeside(to, src.st_mode & 07777, temp)) return err;
    std::vector<char> buffer(std::size_t(1) << 20);
    int err = 0;
    for (;;) {
        ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
        if ((err = WriteAll(temp.fd, buffer.data(), std::size_t(n))) != 0) break;
    }
    if (err == 0) {
        const struct timespec times[2] = {src.st_atim, src.st_mtim};
        futimens(temp.fd, times);
        return FinishTemp(temp, to, replace);
    }
    DropTemp(temp);
    return err;
}

// Writes the content over the file itself, keeping its identity (links, owner, mode). Room for
// it is taken first, so a full disk refuses before a byte changes.
void WriteInPlace(const std::string& target, const void* data, std::size_t size, const std::string& shown) {
    FdCloser f{::open(target.c_str(), O_WRONLY | O_CLOEXEC)};
    if (f.fd < 0) RaiseFor(errno, shown);
    if (size > 0 && fallocate(f.fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        RaiseFor(errno, shown);
    if (int err = WriteAll(f.fd, static_cast<const char*>(data), size)) RaiseFor(err, shown);
    if (::ftruncate(f.fd, off_t(size)) != 0) RaiseFor(errno, shown);
    if (::fsync(f.fd) != 0 && errno != EINVAL) RaiseFor(errno, shown);
    int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0) RaiseFor(errno, shown);
}

} // namespace

void WriteFileSafely(const std::string& path, const void* data, std::size_t size) {
    if (path.empty() || path.back() == '/') RaiseFor(EISDIR, path);
    // A symbolic link stays a link: the file it leads to is the one written.
    std::string target = path;
    if (int err = ResolveLinks(target)) RaiseFor(err, path);
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) RaiseFor(errno, path);
    if (exists) {
        if (S_ISDIR(st.st_mode)) RaiseFor(EISDIR, path);
        // A read-only file stays as it is, as the user asked of it.
        if (!S_ISREG(st.st_mode) || faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            RaiseFor(EACCES, path);
        // A rename would make another file of it: its other names would keep the old content,
        // and a folder we may not write cannot take the temporary file.
        if (st.st_nlink > 1 || faccessat(AT_FDCWD, SplitPath(target).first.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
            WriteInPlace(target, data, size, path);
            return;
        }
    }
    TempFile temp;
    if (int err = CreateTempBeside(target, exists ? 0600 : 0666, temp)) RaiseFor(err, path);
    if (exists) {
        // The owner first: changing it clears the set-id bits that the mode then restores.
        if (fchown(temp.fd, st.st_uid, st.st_gid) != 0) {
            // Only the owner's own or root's files keep their owner; the mode is kept regardless.
        }
        fchmod(temp.fd, st.st_mode & 07777);
    }
    if (int err = WriteAll(temp.fd, static_cast<const char*>(data), size)) {
        DropTemp(temp);
        RaiseFor(err, path);
    }
    if (int err = FinishTemp(temp, target, true)) RaiseFor(err, path);
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
    if (!FileExists(from) || DirectoryExists(to)) {
        errno = DirectoryExists(to) || DirectoryExists(from) ? EISDIR : ENOENT;
        return false;
    }
    if (int err = CopyWhole(from, to, !failIfExists)) {
        errno = err;
        return false;
    }
    return true;
}

void MoveFileWhole(const std::string& from, const std::string& to) {
    struct stat st {};
    if (lstat(to.c_str(), &st) == 0) RaiseFor(EEXIST, to);
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    const int err = errno;
    if (err == EEXIST || err == ENOENT) RaiseFor(err, err == ENOENT && !FileExists(from) ? from : to);
    if (err == EINVAL || err == ENOSYS) {
        // File systems without the no-replace flag.
        if (lstat(to.c_str(), &st) == 0) RaiseFor(EEXIST, to);
        if (std::rename(from.c_str(), to.c_str()) == 0) return;
    }
    // Another file system, or a rename refused: a whole copy, and the original goes only then.
    if (int copyErr = CopyWhole(from, to, false)) RaiseFor(copyErr, to);
    ::unlink(from.c_str());
}

bool EntryExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

std::string WriteBeside(const std::string& path, const void* data, std::size_t size) {
    if (path.empty() || path.back() == '/') RaiseFor(EISDIR, path);
    TempFile temp;
    if (int err = CreateTempBeside(path, 0666, temp)) RaiseFor(err, path);
    int err = WriteAll(temp.fd, static_cast<const char*>(data), size);
    if (err == 0 && ::fsync(temp.fd) != 0 && errno != EINVAL) err = errno;
    if (err == 0) {
        const int fd = temp.fd;
        temp.fd = -1;
        if (::close(fd) != 0) err = errno;
    }
    if (err != 0) {
        DropTemp(temp);
        RaiseFor(err, path);
    }
    return temp.path;
}

void LinkOrCopyNew(const std::string& from, const std::string& to) {
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0) RaiseFor(errno, from);
    // A link would give the new name to the link itself, not to the file: that is copied.
    if (S_ISREG(st.st_mode)) {
        if (::link(from.c_str(), to.c_str()) == 0) return;
        const int err = errno;
        // Another file system, or one without (more) hard links: a whole copy instead.
        if (err != EXDEV && err != EPERM && err != EOPNOTSUPP && err != ENOSYS && err != EMLINK) RaiseFor(err, to);
    }
    if (int err = CopyWhole(from, to, false)) RaiseFor(err, to);
}

std::vector<LeftTemporary> LeftTemporaries(const std::string& folder) {
    std::vector<LeftTemporary> left;
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) return left;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    while (struct dirent* e = readdir(dir.get())) {
        std::string_view name;
        pid_t pid = 0;
        struct stat st {};
        if (!ParseTempName(e->d_name, name, pid) || !ProcessEnded(pid) ||
            fstatat(dirfd(dir.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        left.push_back({prefix + e->d_name, std::string(name)});
    }
    return left;
}

FolderLocks::FolderLocks(const std::vector<std::string>& folders) {
    std::vector<std::pair<dev_t, ino_t>> locked;
    for (const std::string& folder : folders) {
        FdCloser dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        struct stat st {};
        if (dir.fd < 0 || ::fstat(dir.fd, &st) != 0) continue;
        // A second lock of this process on the same folder would wait for the first.
        const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
        if (std::find(locked.begin(), locked.end(), id) != locked.end()) continue;
        if (::flock(dir.fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) continue;
            busy_ = folder;
            Release();
            return;
        }
        locked.push_back(id);
        fds_.push_back(dir.fd);
        dir.fd = -1;
    }
}

FolderLocks::~FolderLocks() { Release(); }

void FolderLocks::Release() {
    for (int fd : fds_) ::close(fd);
    fds_.clear();
}

bool RenameFile(const std::string& from, const std::string& to) {
    try {
        MoveFileWhole(from, to);
        return true;
    } catch (const EInOutError&) {
        return false;
    }
}

} // namespace platform::fs
