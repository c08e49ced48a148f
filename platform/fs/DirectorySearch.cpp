#include "platform/fs/DirectorySearch.h"
#include "platform/fs/Internal.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

namespace platform::fs {

namespace {

using detail::DirCloser;
using detail::Upper;

// Recursive backtracking: a run of stars collapses to one star, a trailing star matches the rest,
// and otherwise every split point from n to the end, the empty one included, is tried; "a*c"
// against "abbc" succeeds at k=3.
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
    // Name and mask must end together, so mask "a" fails on "ab".
    return n == name.size();
}

// Exactly one of directory, archive or device is set; read-only depends on the owner's write bit
// alone, whoever runs the program.
int AttributesOf(const std::string& name, const struct stat& st) {
    int attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= faDirectory;
    else if (S_ISREG(st.st_mode))
        attr |= faArchive;
    else
        attr |= faDevice;
    if (!(st.st_mode & S_IWUSR)) attr |= faReadOnly;
    // The size test spares ".", the comparison spares "..".
    if (name.size() > 1 && name[0] == '.' && name != "..") attr |= faHidden;
    return attr;
}

} // namespace

// Names equal but for case fall back to byte order, so "ABC" precedes "abc".
bool detail::NameLess(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char x = Upper(a[i]), y = Upper(b[i]);
        if (x != y) return (unsigned char)x < (unsigned char)y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

bool MatchesMask(const std::string& name, const std::string& mask) {
    if (MatchFrom(name, 0, mask, 0)) return true;
    // "name.*" also matches the name without any extension.
    if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0)
        return MatchFrom(name, 0, mask.substr(0, mask.size() - 2), 0);
    return false;
}

// Bits, high to low: year offset 7 (1980..2107), month 4, day 5, hour 5, minute 6, seconds/2 5;
// 2000-01-02 03:04:06 gives date 10274 and time 6275, and years from 2044 make the result
// negative.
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
    // realpath makes "/.." or "/./" count as the root too.
    bool isRoot = realpath(folder.c_str(), resolved) && std::string(resolved) == "/";
    // Only the four requested-or-not bits can exclude; read-only, archive, device and link entries
    // always pass, and faAnyFile excludes nothing.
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
    // "." is shorter than "..", so it comes first.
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
            // Keys compare as unsigned bytes, so names with non-ASCII bytes sort after the ASCII
            // ones.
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
    // stat follows links, so a link is aged by its target.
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

bool EntryExists(const std::string& path) {
    struct stat st {};
    // lstat is used, so a link that leads nowhere still counts.
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

} // namespace platform::fs
