#include "platform/fs/FileSystem.h"
#include "platform/tests/support/FileSizeLimit.h"
#include "platform/tests/support/LockHolder.h"
#include "platform/tests/support/SmallTmpfs.h"
#include "platform/tests/support/TempDir.h"
#include "platform/tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/wait.h>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <csignal>
#include <fcntl.h>

namespace fs = platform::fs;
using platform::test::AsUnprivileged;
using platform::test::ReadFile;
using platform::test::TempDir;
using platform::test::WriteFile;

namespace {

// Local time is UTC while a test runs, so packed time stamps can be written down.
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = getenv("TZ")) oldTz_ = tz, hadTz_ = true;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    static void SetTime(const std::string& path, std::time_t t) {
        struct utimbuf times {t, t};
        ASSERT_EQ(utime(path.c_str(), &times), 0);
    }

private:
    std::string oldTz_;
    bool hadTz_ = false;
};

std::time_t Utc(int y, int mo, int d, int h, int mi, int s) {
    struct tm t {};
    t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi,
    t.tm_sec = s;
    return timegm(&t);
}

TEST(MaskTest, WindowsWildcards) {
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    } cases[] = {
        {"a.dat", "*.dat", true},     {"A.DAT", "*.dat", true},   {"a.data", "*.dat", false},
        {"dat", "*.dat", false},      {"x.sav", "*.*", true},     {"noext", "*.*", true},
        {".", "*.*", true},           {"..", "*.*", true},        {".", "*.dat", false},
        {"00000042.set", "*.set", true}, {"abc", "a?c", true},    {"ac", "a?c", false},
        {"abc", "abc.*", true},       {"abc.x", "abc.*", true},   {"abcd", "abc.*", false},
        {"a.b.c", "*.c", true},       {"anything", "*", true},    {"", "*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fs::MatchesMask(c.name, c.mask), c.matches) << c.name << " vs " << c.mask;
}

TEST_F(FileSystemTest, PacksDosDateTime) {
    struct Case {
        std::time_t when;
        std::uint32_t packed;
    } cases[] = {
        {Utc(1980, 1, 1, 0, 0, 0), 0x00210000u},
        {Utc(2005, 7, 15, 13, 45, 30), 0x32EF6DAFu},
        {Utc(2005, 7, 15, 13, 45, 31), 0x32EF6DAFu}, // two-second resolution
        {Utc(2107, 12, 31, 23, 59, 58), 0xFF9FBF7Du},
        {Utc(1979, 12, 31, 23, 59, 59), 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::uint32_t(fs::ToDosDateTime(c.when)), c.packed) << c.when;
}

TEST_F(FileSystemTest, ListsByMaskWithAttributes) {
    TempDir dir;
    // "m.dat" and "N.dat" sort apart with and without case.
    for (const char* name : {"b.dat", "A.DAT", "c.txt", ".hidden.dat", "ro.dat", "N.dat", "m.dat"})
        WriteFile(dir / name, "12345");
    chmod((dir / "ro.dat").c_str(), 0444);
    std::filesystem::create_directory(dir / "sub.dat");
    ASSERT_EQ(mkfifo((dir / "pipe.dat").c_str(), 0644), 0);
    ASSERT_EQ(symlink("nowhere", (dir / "dangle.dat").c_str()), 0);
    SetTime(dir / "b.dat", Utc(2005, 7, 15, 13, 45, 30));

    auto all = fs::FindFiles(dir / "*.*");
    ASSERT_TRUE(all);
    std::vector<std::pair<std::string, int>> got;
    for (const auto& rec : *all) got.emplace_back(rec.Name, rec.Attr);
    std::vector<std::pair<std::string, int>> expected = {
        {".", 0x10},          {"..", 0x10},         {".hidden.dat", 0x22}, {"A.DAT", 0x20},
        {"b.dat", 0x20},      {"c.txt", 0x20},      {"dangle.dat", 0x400}, {"m.dat", 0x20},
        {"N.dat", 0x20},      {"pipe.dat", 0x40},   {"ro.dat", 0x21},      {"sub.dat", 0x10},
    };
    EXPECT_EQ(got, expected);
    for (const auto& rec : *all)
        if (rec.Name == "b.dat") {
            EXPECT_EQ(std::uint32_t(rec.Time), 0x32EF6DAFu);
            EXPECT_EQ(rec.Size, 5);
            EXPECT_EQ(rec.Time, fs::FileAge(dir / "b.dat"));
        }

    struct Case {
        const char* mask;
        int attr;
        std::vector<std::string> names;
    } cases[] = {
        {"*.dat", fs::faAnyFile,
         {".hidden.dat", "A.DAT", "b.dat", "dangle.dat", "m.dat", "N.dat", "pipe.dat", "ro.dat", "sub.dat"}},
        {"*.dat", fs::faReadOnly | fs::faArchive,
         {"A.DAT", "b.dat", "dangle.dat", "m.dat", "N.dat", "pipe.dat", "ro.dat"}},
        {"*.txt", fs::faAnyFile, {"c.txt"}},
        {"*.sav", fs::faAnyFile, {}},
    };
    for (const Case& c : cases) {
        auto list = fs::FindFiles(dir / c.mask, c.attr);
        ASSERT_TRUE(list) << c.mask;
        std::vector<std::string> names;
        for (const auto& rec : *list) names.push_back(rec.Name);
        EXPECT_EQ(names, c.names) << c.mask << " attr " << c.attr;
    }
}

TEST_F(FileSystemTest, ListingFailuresAndRoot) {
    TempDir dir;
    EXPECT_FALSE(fs::FindFiles(dir / "missing/*.*"));
    EXPECT_FALSE(fs::FindFiles(dir.Path().string() + "/")); // no mask
    auto root = fs::FindFiles("/*.*");
    ASSERT_TRUE(root);
    for (const auto& rec : *root) EXPECT_TRUE(rec.Name != "." && rec.Name != "..");
}

TEST_F(FileSystemTest, ExistenceAndAge) {
    TempDir dir;
    WriteFile(dir / "f", "x");
    std::filesystem::create_directory(dir / "d");
    EXPECT_TRUE(fs::FileExists(dir / "f"));
    EXPECT_FALSE(fs::FileExists(dir / "d"));
    EXPECT_FALSE(fs::FileExists(dir / "none"));
    EXPECT_FALSE(fs::FileExists(""));
    EXPECT_TRUE(fs::DirectoryExists(dir / "d"));
    EXPECT_FALSE(fs::DirectoryExists(dir / "f"));
    EXPECT_EQ(fs::FileAge(dir / "none"), -1);
    EXPECT_EQ(fs::FileAge(dir / "d"), -1);
    SetTime(dir / "f", Utc(2020, 2, 29, 8, 0, 1));
    EXPECT_EQ(std::uint32_t(fs::FileAge(dir / "f")), std::uint32_t(fs::ToDosDateTime(Utc(2020, 2, 29, 8, 0, 0))));
}

TEST_F(FileSystemTest, CopyRenameDelete) {
    TempDir dir;
    const std::string src = dir / "TerravaneTmp.sav", dst = dir / "00000042.sav";
    WriteFile(src, "new save");
    SetTime(src, Utc(2006, 1, 2, 3, 4, 6));
    WriteFile(dst, "old");

    EXPECT_FALSE(fs::CopyFile(src, dst, true));
    EXPECT_EQ(ReadFile(dst), "old");
    EXPECT_TRUE(fs::CopyFile(src, dst, false));
    EXPECT_EQ(ReadFile(dst), "new save");
    EXPECT_EQ(fs::FileAge(dst), fs::FileAge(src)) << "the copy keeps the time stamp";
    EXPECT_TRUE(fs::CopyFile(src, dir / "fresh.sav", true));
    EXPECT_FALSE(fs::CopyFile(dir / "none", dir / "x", false));
    EXPECT_FALSE(fs::CopyFile(src, dir.Path().string(), false));
    EXPECT_FALSE(fs::CopyFile(src, src, false));
    EXPECT_EQ(ReadFile(src), "new save");

    // Rename never replaces an existing file.
    EXPECT_FALSE(fs::RenameFile(src, dst));
    EXPECT_TRUE(fs::FileExists(src));
    EXPECT_TRUE(fs::DeleteFile(dst));
    EXPECT_TRUE(fs::RenameFile(src, dst));
    EXPECT_FALSE(fs::FileExists(src));
    EXPECT_EQ(ReadFile(dst), "new save");
    EXPECT_FALSE(fs::RenameFile(src, dir / "other"));

    EXPECT_FALSE(fs::DeleteFile(dir / "none"));
    std::filesystem::create_directory(dir / "folder");
    EXPECT_FALSE(fs::DeleteFile(dir / "folder"));
    EXPECT_TRUE(fs::DirectoryExists(dir / "folder"));
}

TEST_F(FileSystemTest, FoldersAndProgramDir) {
    TempDir dir;
    EXPECT_TRUE(fs::ForceDirectories(dir / "a/b/c"));
    EXPECT_TRUE(fs::DirectoryExists(dir / "a/b/c"));
    EXPECT_TRUE(fs::ForceDirectories(dir / "a/b/c/"));
    WriteFile(dir / "file", "");
    EXPECT_FALSE(fs::ForceDirectories(dir / "file/sub"));
    EXPECT_FALSE(fs::ForceDirectories(""));

    auto before = std::filesystem::current_path();
    EXPECT_TRUE(fs::SetCurrentDir(dir / "a/b"));
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir.Path() / "a/b"));
    EXPECT_FALSE(fs::SetCurrentDir(dir / "none"));
    EXPECT_FALSE(fs::SetCurrentDir(""));
    std::filesystem::current_path(before);

    std::string programDir = fs::ProgramDir();
    ASSERT_FALSE(programDir.empty());
    EXPECT_EQ(programDir.back(), '/');
    EXPECT_EQ(programDir + "platform_fs_tests", fs::ProgramPath());
}

TEST_F(FileSystemTest, RecordFiles) {
    TempDir dir;
    std::array<unsigned char, 1248> out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>(i * 7);
    fs::WriteRecordFile(dir / "00000001.set", out.data(), out.size());
    EXPECT_EQ(std::filesystem::file_size(dir / "00000001.set"), 1248u);
    std::array<unsigned char, 1248> in{};
    fs::ReadRecordFile(dir / "00000001.set", in.data(), in.size());
    EXPECT_EQ(in, out);

    WriteFile(dir / "short.set", std::string(1247, 'x'));
    struct Case {
        std::string path;
        int code;
    } cases[] = {{dir / "short.set", 100}, {dir / "missing.set", 2}, {dir.Path().string(), 5}};
    for (const Case& c : cases) {
        try {
            fs::ReadRecordFile(c.path, in.data(), in.size());
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const fs::EInOutError& e) {
            EXPECT_EQ(e.Code(), c.code) << c.path << ": " << e.what();
        }
    }
    EXPECT_THROW(fs::WriteRecordFile(dir / "no/such/x.set", out.data(), out.size()), fs::EInOutError);
}

// A Wine prefix in a temporary folder: drive c: is a link to drive_c, as Wine makes it.
class WinePathTest : public FileSystemTest {
protected:
    void SetUp() override {
        FileSystemTest::SetUp();
        if (const char* p = getenv("WINEPREFIX")) oldPrefix_ = p, hadPrefix_ = true;
        prefix_ = dir_ / "prefix";
        std::filesystem::create_directories(prefix_ + "/dosdevices");
        std::filesystem::create_directories(prefix_ + "/drive_c/Program Files/Civ3/Saves/Auto");
        std::filesystem::create_directory_symlink("../drive_c", prefix_ + "/dosdevices/c:");
        setenv("WINEPREFIX", prefix_.c_str(), 1);
    }
    void TearDown() override {
        if (hadPrefix_) setenv("WINEPREFIX", oldPrefix_.c_str(), 1);
        else unsetenv("WINEPREFIX");
        fs::SetGameWinePrefix("");
        FileSystemTest::TearDown();
    }
    TempDir dir_;
    std::string prefix_;

private:
    std::string oldPrefix_;
    bool hadPrefix_ = false;
};

TEST_F(WinePathTest, DrivePathsResolveThroughTheMappingIgnoringCase) {
    const std::string c = prefix_ + "/dosdevices/c:";
    struct Case {
        const char* setting;
        std::string native;
    } cases[] = {
        {"C:\\Program Files\\Civ3\\Saves\\Auto", c + "/Program Files/Civ3/Saves/Auto"},
        {"c:\\PROGRAM FILES\\civ3\\saves\\auto\\", c + "/Program Files/Civ3/Saves/Auto/"},
        {"C:\\Program Files\\Civ3\\Saves\\New\\Deeper", c + "/Program Files/Civ3/Saves/New/Deeper"},
        {"C:/program files/civ3", c + "/Program Files/Civ3"},
        {"C:", c},
        {"c:\\Civ3Maps", c + "/Civ3Maps"},
        {"d:\\Civ3Maps", prefix_ + "/dosdevices/d:/Civ3Maps"},
        // ".." stops at the drive's root, as on Windows, before the mapping is followed.
        {"c:\\..\\..\\Civ3Maps", c + "/Civ3Maps"},
        {"C:\\Program Files\\.\\..\\program files\\civ3", c + "/Program Files/Civ3"},
        {"c:\\..", c + "/"},
    };
    for (const Case& k : cases) EXPECT_EQ(fs::NativePath(k.setting), k.native) << k.setting;
    EXPECT_TRUE(fs::DirectoryExists(fs::NativePath("c:\\program files\\CIV3\\saves\\AUTO")));

    // Native paths stand as written, but for the case of their existing parts.
    EXPECT_EQ(fs::NativePath(dir_ / "PREFIX/drive_c/program files"), dir_ / "prefix/drive_c/Program Files");
    EXPECT_EQ(fs::NativePath("relative\\name"), "relative\\name");
    EXPECT_FALSE(fs::IsDrivePath("c:name"));
    EXPECT_FALSE(fs::IsDrivePath("1:\\x"));

    // A drive with no mapping is missing and is never created.
    EXPECT_FALSE(fs::DirectoryExists(fs::NativePath("d:\\Civ3Maps")));
    EXPECT_FALSE(fs::ForceDirectories(fs::NativePath("d:\\Civ3Maps")));
    EXPECT_FALSE(std::filesystem::exists(prefix_ + "/dosdevices/d:"));
    EXPECT_TRUE(fs::ForceDirectories(fs::NativePath("c:\\Civ3Maps\\Night 1")));
    EXPECT_TRUE(fs::DirectoryExists(prefix_ + "/drive_c/Civ3Maps/Night 1"));
}

// Network paths with either separator and drive-relative paths name no folder here; the drive's
// root ("c:", "c:\") and native paths do.
TEST(UnusablePathTest, NetworkAndDriveRelativeFormsAreTold) {
    using fs::UnusablePath;
    struct Case {
        const char* path;
        UnusablePath kind;
    } cases[] = {
        {"\\\\server\\share\\maps", UnusablePath::network},
        {"//server/share/maps", UnusablePath::network},
        {"\\/server/share", UnusablePath::network},
        {"/\\server\\share", UnusablePath::network},
        {"//", UnusablePath::network},
        {"c:maps", UnusablePath::driveRelative},
        {"c:m", UnusablePath::driveRelative},
        {"Z:..\\maps", UnusablePath::driveRelative},
        {"c:", UnusablePath::none},
        {"c:\\", UnusablePath::none},
        {"c:/maps", UnusablePath::none},
        {"/home/me/maps", UnusablePath::none},
        {"/", UnusablePath::none},
        {"maps/night", UnusablePath::none},
        {"1:maps", UnusablePath::none},
        {"", UnusablePath::none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fs::UnusableWindowsPath(c.path), c.kind) << c.path;
        if (c.kind != UnusablePath::none) {
            EXPECT_EQ(fs::NativePath(c.path), c.path) << "given back for the caller to refuse";
            EXPECT_EQ(fs::FolderAbove(c.path, 0), std::nullopt) << c.path;
        }
    }
}

// Levels above a folder keep the path's semantics: within the drive for "X:\...", within "/"
// for native paths, from the current folder for relative ones; a trailing separator names the
// same folder.
TEST_F(WinePathTest, FoldersAboveStayOnTheDrive) {
    const std::string c = prefix_ + "/dosdevices/c:";
    std::filesystem::create_directories(dir_ / "here/Game/Saves/Auto");
    const auto oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_ / "here");
    struct Case {
        std::string path;
        std::optional<std::string> twoAbove;
    } cases[] = {
        {"C:\\Program Files\\Civ3\\Saves\\Auto", c + "/Program Files/Civ3/"},
        {"c:\\program files\\CIV3\\saves\\auto\\", c + "/Program Files/Civ3/"},
        {"C:/Program Files/Civ3/Saves/Auto/", c + "/Program Files/Civ3/"},
        {"c:\\Saves\\Auto", c + "/"},
        {"c:\\x\\..\\..\\..\\Saves\\.\\Auto", c + "/"},
        {"c:\\x", std::nullopt},
        {"c:\\x\\..\\y\\..", std::nullopt},
        {"z:\\", std::nullopt},
        {"C:", std::nullopt},
        {"c:\\..\\..\\x", std::nullopt},
        {"", std::nullopt},
        {"/games/Civ3/Saves/Auto", "/games/Civ3/"},
        {"/games/Civ3/Saves/Auto/", "/games/Civ3/"},
        {"/Saves/Auto", "/"},
        {"/../../Saves/Auto", "/"},
        {"/x", std::nullopt},
        {"/", std::nullopt},
        {"Game/Saves/Auto", dir_ / "here/Game/"},
        {"game/saves/auto", dir_ / "here/Game/"},
        {"Game/Saves/Auto/../Auto", dir_ / "here/Game/"},
        {"Auto", dir_.Path().string() + "/"},
    };
    for (const Case& k : cases) EXPECT_EQ(fs::FolderAbove(k.path, 2), k.twoAbove) << k.path;
    EXPECT_EQ(fs::FolderAbove("c:\\x", 1), c + "/");
    EXPECT_EQ(fs::FolderAbove("c:\\x", 0), c + "/x/");
    std::filesystem::current_path(oldCwd);
}

// The running game's prefix wins over one that our own environment names: the settings'
// drives are the game's.
TEST_F(WinePathTest, ThePrefixComesFromTheGameThenTheEnvironmentThenHome) {
    EXPECT_EQ(fs::WinePrefix(), prefix_);
    fs::SetGameWinePrefix("/games/prefix");
    EXPECT_EQ(fs::WinePrefix(), "/games/prefix");
    EXPECT_EQ(fs::NativePath("C:\\x"), "/games/prefix/dosdevices/c:/x");
    fs::SetGameWinePrefix("");
    EXPECT_EQ(fs::WinePrefix(), prefix_);
    unsetenv("WINEPREFIX");
    const char* home = getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(fs::WinePrefix(), std::string(home) + "/.wine");
}

TEST_F(FileSystemTest, IgnoringCaseTakesTheExactNameFirst) {
    TempDir dir;
    std::filesystem::create_directories(dir / "Game/Saves");
    WriteFile(dir / "Game/conquests.ini", "");
    WriteFile(dir / "Game/Conquests.INI", "");
    EXPECT_EQ(fs::FindIgnoringCase(dir / "game/CONQUESTS.ini"), dir / "Game/Conquests.INI");
    EXPECT_EQ(fs::FindIgnoringCase(dir / "Game/conquests.ini"), dir / "Game/conquests.ini");
    EXPECT_EQ(fs::FindIgnoringCase(dir / "GAME/saves/TerravaneTmp.sav"), dir / "Game/Saves/TerravaneTmp.sav");
    EXPECT_EQ(fs::FindIgnoringCase(dir / "nothing/here/"), dir / "nothing/here/");
}

TEST_F(FileSystemTest, SafeWritesReplaceWholeOrNotAtAll) {
    TempDir dir;
    const std::string path = dir / "00000001.set";
    const std::string first(1248, 'a'), second(1248, 'b');
    fs::WriteFileSafely(path, first.data(), first.size());
    fs::WriteFileSafely(path, second.data(), second.size());
    EXPECT_EQ(ReadFile(path), second);
    auto listing = fs::FindFiles(dir / "*.*");
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->size(), 3u) << "only ., .. and the file: no temporary file is left";

    // A write that runs out of room (a file size limit stands in for a full disk) leaves the
    // old file whole and no temporary file beside it.
    const std::string third(1248, 'c');
    {
        platform::test::FileSizeLimit full;
        EXPECT_THROW(fs::WriteFileSafely(path, third.data(), third.size()), fs::EInOutError);
    }
    EXPECT_EQ(ReadFile(path), second);
    listing = fs::FindFiles(dir / "*.*");
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->size(), 3u);

    EXPECT_THROW(fs::WriteFileSafely(dir / "none/x.set", first.data(), first.size()), fs::EInOutError);
    EXPECT_THROW(fs::WriteFileSafely(dir.Path().string(), first.data(), first.size()), fs::EInOutError);
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

mode_t Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A process id that ran and has ended.
pid_t DeadPid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// What a safe write does to each kind of target: the file the user named is written (through a
// link, keeping its mode, its links and its identity where a rename would lose them), a file the
// user may not write is refused untouched, and nothing is left beside it.
TEST_F(FileSystemTest, SafeWritesWriteTheFileTheUserNamed) {
    const std::string content = "[Config]\r\nCounter=7\r\n";
    const pid_t dead = DeadPid();
    struct Case {
        const char* what;
        std::function<std::string(const TempDir&)> make; // the name to write, with its surroundings
        bool unprivileged;
        int code; // 0: written
        std::function<void(const TempDir&)> check;
    } cases[] = {
        {"a symbolic link: the file it leads to is replaced in its own folder, the link stays",
         [](const TempDir& d) {
             std::filesystem::create_directory(d / "real");
             WriteFile(d / "real/T.INI", "old");
             std::filesystem::create_symlink("real/T.INI", d / "T.INI");
             return d / "T.INI";
         },
         false, 0,
         [&](const TempDir& d) {
             EXPECT_TRUE(std::filesystem::is_symlink(d / "T.INI"));
             EXPECT_EQ(ReadFile(d / "real/T.INI"), content);
             EXPECT_EQ(Names(d.Path().string()), (std::vector<std::string>{"T.INI", "real"}));
             EXPECT_EQ(Names(d / "real"), std::vector<std::string>{"T.INI"});
         }},
        {"a link that leads nowhere yet: the file is made where it leads",
         [](const TempDir& d) {
             std::filesystem::create_symlink("made.dat", d / "default.dat");
             return d / "default.dat";
         },
         false, 0,
         [&](const TempDir& d) {
             EXPECT_TRUE(std::filesystem::is_symlink(d / "default.dat"));
             EXPECT_EQ(ReadFile(d / "made.dat"), content);
         }},
        {"a private file stays private",
         [](const TempDir& d) {
             WriteFile(d / "T.INI", "old");
             chmod((d / "T.INI").c_str(), 0600);
             return d / "T.INI";
         },
         false, 0, [](const TempDir& d) { EXPECT_EQ(Mode(d / "T.INI"), 0600u); }},
        {"an executable file stays executable",
         [](const TempDir& d) {
             WriteFile(d / "run.sh", "old");
             chmod((d / "run.sh").c_str(), 0755);
             return d / "run.sh";
         },
         false, 0, [](const TempDir& d) { EXPECT_EQ(Mode(d / "run.sh"), 0755u); }},
        {"a file with two names: both see the new content",
         [](const TempDir& d) {
             WriteFile(d / "a.dat", "old");
             ::link((d / "a.dat").c_str(), (d / "b.dat").c_str());
             return d / "a.dat";
         },
         false, 0,
         [&](const TempDir& d) {
             EXPECT_EQ(ReadFile(d / "b.dat"), content);
             EXPECT_EQ(Inode(d / "a.dat"), Inode(d / "b.dat"));
         }},
        {"a name at the file system's limit",
         [](const TempDir& d) { return d / (std::string(251, 'n') + ".dat"); }, false, 0,
         [](const TempDir& d) { EXPECT_EQ(Names(d.Path().string()).size(), 1u); }},
        {"temporary files of a process that died go, whatever file they were for; those of a running one stay",
         [dead](const TempDir& d) {
             const std::string id = std::to_string(dead);
             WriteFile(d / (".T.INI." + id + "-0~"), "stale");
             WriteFile(d / ".T.INI.1-3~", "init's");
             WriteFile(d / (".Old.INI." + id + "-0~"), "of a settings file since renamed");
             WriteFile(d / (".00000007.sav." + id + "-12~"), "of a copy across file systems");
             WriteFile(d / ("notours." + id + "-0~"), "a user's");
             std::filesystem::create_directory(d / (".folder." + id + "-0~"));
             return d / "T.INI";
         },
         false, 0,
         [dead](const TempDir& d) {
             const std::string id = std::to_string(dead);
             EXPECT_EQ(Names(d.Path().string()), (std::vector<std::string>{".T.INI.1-3~", ".folder." + id + "-0~",
                                                                           "T.INI", "notours." + id + "-0~"}));
         }},
        {"a read-only file is refused and left as it was",
         [](const TempDir& d) {
             chmod(d.Path().c_str(), 0777);
             WriteFile(d / "T.INI", "old");
             chmod((d / "T.INI").c_str(), 0444);
             return d / "T.INI";
         },
         true, 5,
         [](const TempDir& d) {
             EXPECT_EQ(ReadFile(d / "T.INI"), "old");
             EXPECT_EQ(Mode(d / "T.INI"), 0444u);
             EXPECT_EQ(Names(d.Path().string()), std::vector<std::string>{"T.INI"});
         }},
        {"a writable file in a folder the user may not write is written in place",
         [](const TempDir& d) {
             WriteFile(d / "T.INI", "old, and longer than the new content has room for: " + std::string(100, '.'));
             chmod((d / "T.INI").c_str(), 0666);
             // Without write bits, so that the folder's owner may not write it either.
             chmod(d.Path().c_str(), 0555);
             return d / "T.INI";
         },
         true, 0, [](const TempDir& d) { EXPECT_EQ(Names(d.Path().string()), std::vector<std::string>{"T.INI"}); }},
        {"a new file in a folder the user may not write is refused",
         [](const TempDir& d) {
             chmod(d.Path().c_str(), 0555);
             return d / "T.INI";
         },
         true, 5, [](const TempDir& d) { EXPECT_TRUE(Names(d.Path().string()).empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = c.make(dir);
        const ino_t before = Inode(path);
        auto write = [&]() -> int {
            try {
                fs::WriteFileSafely(path, content.data(), content.size());
                return 0;
            } catch (const fs::EInOutError& e) {
                return e.Code() & 0x7F;
            }
        };
        EXPECT_EQ(c.unprivileged ? AsUnprivileged(write) : write(), c.code);
        if (c.code == 0) {
            EXPECT_EQ(ReadFile(path), content);
        }
        // Written in place where a rename would have made another file of it.
        if (c.unprivileged && c.code == 0) {
            EXPECT_EQ(Inode(path), before);
        }
        c.check(dir);
    }
}

// A kept map reaches another file system as a whole copy or not at all: a full disk leaves the
// original where it was and nothing under the new name or beside it.
TEST_F(FileSystemTest, MovesAcrossFileSystemsAreWholeOrNothing) {
    platform::test::SmallTmpfs disk(256);
    if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a small file system here";
    TempDir dir;
    const std::string small = dir / "TerravaneTmp.sav", big = dir / "big.sav";
    WriteFile(small, std::string(100 * 1024, 's'));
    SetTime(small, Utc(2006, 1, 2, 3, 4, 6));
    WriteFile(big, std::string(400 * 1024, 'b'));

    fs::MoveFileWhole(small, disk / "00000001.sav");
    EXPECT_FALSE(fs::FileExists(small));
    EXPECT_EQ(ReadFile(disk / "00000001.sav"), std::string(100 * 1024, 's'));
    EXPECT_EQ(std::uint32_t(fs::FileAge(disk / "00000001.sav")), std::uint32_t(fs::ToDosDateTime(Utc(2006, 1, 2, 3, 4, 6))));

    struct Case {
        const char* what;
        std::function<void()> act;
        int code;
    } cases[] = {
        {"a move onto a full disk", [&] { fs::MoveFileWhole(big, disk / "00000002.sav"); }, 101},
        {"a move onto a kept map", [&] { fs::MoveFileWhole(big, disk / "00000001.sav"); }, 80},
        {"a copy onto a full disk",
         [&] {
             if (!fs::CopyFile(big, disk / "00000003.sav", false)) throw fs::EInOutError(errno, "copy");
         },
         ENOSPC},
    };
    for (const Case& c : cases) {
        try {
            c.act();
            ADD_FAILURE() << "no error for " << c.what;
        } catch (const fs::EInOutError& e) {
            EXPECT_EQ(e.Code(), c.code) << c.what << ": " << e.what();
        }
        EXPECT_EQ(ReadFile(big), std::string(400 * 1024, 'b')) << c.what;
        EXPECT_EQ(Names(disk.Path()), std::vector<std::string>{"00000001.sav"}) << c.what;
    }
    EXPECT_TRUE(fs::RenameFile(disk / "00000001.sav", dir / "back.sav"));
    EXPECT_EQ(Names(disk.Path()), std::vector<std::string>{});
}

// The files of a kept map are made new: a name held by any entry, a link that leads nowhere
// included, refuses them and nothing is written where the link leads; a new name is a second name
// of the file on one file system and a whole copy across two.
TEST_F(FileSystemTest, NewFilesNeverReplaceAndNeverFollowALink) {
    TempDir dir;
    std::filesystem::create_directory(dir / "out");
    const std::string save = dir / "TerravaneMap00000042.sav";
    WriteFile(save, "the game's save");
    std::filesystem::create_symlink(dir / "elsewhere.jpg", dir / "out/00000042.jpg");
    EXPECT_TRUE(fs::EntryExists(dir / "out/00000042.jpg"));
    EXPECT_FALSE(fs::FileExists(dir / "out/00000042.jpg")) << "the link leads nowhere";
    EXPECT_FALSE(fs::EntryExists(dir / "out/00000042.set"));

    // Written beside its name under a name no listing mask matches, then put in place.
    const std::string staged = fs::WriteBeside(dir / "out/00000042.set", "record", 6);
    EXPECT_EQ(ReadFile(staged), "record");
    EXPECT_EQ(staged.rfind(dir / "out/.", 0), 0u) << staged;
    EXPECT_EQ(staged.back(), '~');
    fs::MoveFileWhole(staged, dir / "out/00000042.set");
    EXPECT_EQ(ReadFile(dir / "out/00000042.set"), "record");

    const std::string picture = fs::WriteBeside(dir / "out/00000042.jpg", "JPEG", 4);
    struct Case {
        const char* what;
        std::function<void()> act;
    } refused[] = {
        {"a picture put onto a link", [&] { fs::MoveFileWhole(picture, dir / "out/00000042.jpg"); }},
        {"a save linked onto a link", [&] { fs::LinkOrCopyNew(save, dir / "out/00000042.jpg"); }},
        {"a save linked onto a kept file", [&] { fs::LinkOrCopyNew(save, dir / "out/00000042.set"); }},
        // A link as the source is copied, not linked: the copy refuses a kept file all the same.
        {"a save copied onto a kept file", [&] { fs::LinkOrCopyNew(dir / "save-link.sav", dir / "out/00000042.set"); }},
        {"a copy onto a link", [&] { fs::CopyNew(save, dir / "out/00000042.jpg"); }},
        {"a copy onto a kept file", [&] { fs::CopyNew(save, dir / "out/00000042.set"); }},
    };
    std::filesystem::create_symlink(save, dir / "save-link.sav");
    for (const Case& c : refused) {
        try {
            c.act();
            ADD_FAILURE() << c.what << ": not refused";
        } catch (const fs::EInOutError& e) {
            EXPECT_EQ(e.Code(), 80) << c.what << ": " << e.what();
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.jpg")) << "nothing written where the link leads";
    EXPECT_EQ(ReadFile(dir / "out/00000042.set"), "record");
    EXPECT_EQ(ReadFile(picture), "JPEG");

    fs::LinkOrCopyNew(save, dir / "out/00000043.sav");
    EXPECT_EQ(Inode(dir / "out/00000043.sav"), Inode(save)) << "one file system: a second name";
    EXPECT_EQ(ReadFile(save), "the game's save");
    // A copy is never a second name: the original written in place later leaves it as it was.
    fs::CopyNew(save, dir / "copy.sav");
    EXPECT_NE(Inode(dir / "copy.sav"), Inode(save));
    std::ofstream(save, std::ios::in | std::ios::out) << "THE";
    EXPECT_EQ(ReadFile(dir / "copy.sav"), "the game's save");
    WriteFile(save, "the game's save");

    platform::test::SmallTmpfs disk(64);
    if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a small file system here";
    fs::LinkOrCopyNew(save, disk / "00000044.sav");
    EXPECT_EQ(ReadFile(disk / "00000044.sav"), "the game's save");
    EXPECT_EQ(ReadFile(save), "the game's save");
    const std::string big = dir / "big.sav";
    WriteFile(big, std::string(100 * 1024, 'b'));
    try {
        fs::LinkOrCopyNew(big, disk / "00000045.sav");
        ADD_FAILURE() << "copied onto a full disk";
    } catch (const fs::EInOutError& e) {
        EXPECT_EQ(e.Code(), 101) << e.what();
    }
    try {
        fs::WriteBeside(disk / "00000045.jpg", std::string(100 * 1024, 'j').data(), 100 * 1024);
        ADD_FAILURE() << "written onto a full disk";
    } catch (const fs::EInOutError& e) {
        EXPECT_EQ(e.Code(), 101) << e.what();
    }
    EXPECT_EQ(Names(disk.Path()), std::vector<std::string>{"00000044.sav"}) << "nothing left of either";

    // Across file systems the copy refuses a kept file too.
    WriteFile(disk / "00000046.sav", "another map's save");
    try {
        fs::LinkOrCopyNew(save, disk / "00000046.sav");
        ADD_FAILURE() << "copied across file systems onto a kept file";
    } catch (const fs::EInOutError& e) {
        EXPECT_EQ(e.Code(), 80) << e.what();
    }
    EXPECT_EQ(ReadFile(disk / "00000046.sav"), "another map's save");
}

// The temporary files a process left when it ended are found with the names they stood for;
// those of running processes, and other entries, are not.
TEST_F(FileSystemTest, LeftTemporariesAreThoseOfEndedProcesses) {
    TempDir dir;
    const std::string dead = std::to_string(DeadPid());
    WriteFile(dir / (".00000042.set." + dead + "-0~"), "record");
    WriteFile(dir / (".My.Map.jpg." + dead + "-12~"), "picture");
    WriteFile(dir / ".00000042.jpg.1-0~", "init's");
    WriteFile(dir / (".00000042.sav." + std::to_string(getpid()) + "-0~"), "ours");
    WriteFile(dir / ("00000042.set." + dead + "-0~"), "not hidden");
    WriteFile(dir / (".00000042.set." + dead + "-0"), "no tilde");
    std::filesystem::create_symlink(dir / "x", dir / (".00000043.set." + dead + "-0~"));
    std::filesystem::create_directory(dir / (".00000044.set." + dead + "-0~"));
    std::vector<std::string> found;
    for (const fs::LeftTemporary& t : fs::LeftTemporaries(dir.Path().string())) {
        EXPECT_EQ(t.path.rfind(dir.Path().string() + "/", 0), 0u) << t.path;
        found.push_back(t.name + " " + ReadFile(t.path));
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"00000042.set record", "My.Map.jpg picture"}));
    EXPECT_TRUE(fs::LeftTemporaries(dir / "missing").empty());

    // In a folder whose lock shows that no writer works there, every one is left, whatever
    // process now has the id in its name (ours too).
    found.clear();
    for (const fs::LeftTemporary& t : fs::LeftTemporaries(dir.Path().string(), fs::TemporaryOwners::anyProcess))
        found.push_back(t.name + " " + ReadFile(t.path));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"00000042.jpg init's", "00000042.sav ours", "00000042.set record",
                                               "My.Map.jpg picture"}));
}

// A kept map's picture and record that a process staged beside their names (WriteBeside) and left
// when it ended wait for the move that puts them in place: every other write in the folder (a
// settings file replaced, a copy, another map's files staged and moved in) sweeps the temporary
// files that ended processes left, but never those, and lists them as staged.
TEST_F(FileSystemTest, StagedFilesOfAnEndedProcessWaitThroughEveryOtherWrite) {
    TempDir dir;
    const std::string list = dir / "staged.txt";
    const pid_t child = fork();
    if (child == 0) {
        std::ofstream(list) << fs::WriteBeside(dir / "00000042.jpg", "picture", 7) << "\n"
                            << fs::WriteBeside(dir / "00000042.set", "record", 6) << "\n";
        _exit(0);
    }
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    std::ifstream in(list);
    std::string picture, record;
    ASSERT_TRUE(std::getline(in, picture) && std::getline(in, record));
    std::filesystem::remove(list);
    const std::string swept = dir / (".Terravane.INI." + std::to_string(DeadPid()) + "-0~");
    WriteFile(dir / "00000041.sav", "a kept save");

    struct Case {
        const char* what;
        std::function<void()> write;
    } writes[] = {
        {"a settings file replaced", [&] { fs::WriteFileSafely(dir / "Terravane.INI", "[Config]", 8); }},
        {"a rule set replaced", [&] { fs::WriteFileSafely(dir / "default.dat", "rules", 5); }},
        {"a map copied", [&] { ASSERT_TRUE(fs::CopyFile(dir / "00000041.sav", dir / "copy.sav", true)); }},
        {"a new copy", [&] { fs::CopyNew(dir / "00000041.sav", dir / "00000043.sav"); }},
        {"another map's record staged and moved in",
         [&] { fs::MoveFileWhole(fs::WriteBeside(dir / "00000043.set", "new", 3), dir / "00000043.set"); }},
    };
    for (const Case& c : writes) {
        WriteFile(swept, "a killed write's");
        c.write();
        EXPECT_FALSE(fs::EntryExists(swept)) << c.what << ": an ended process's temporary file stays";
        EXPECT_EQ(ReadFile(picture), "picture") << c.what;
        EXPECT_EQ(ReadFile(record), "record") << c.what;
    }
    std::vector<std::string> left;
    for (const fs::LeftTemporary& t : fs::LeftTemporaries(dir.Path().string()))
        left.push_back(t.name + (t.staged ? " staged" : ""));
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"00000042.jpg staged", "00000042.set staged"}));

    fs::MoveFileWhole(picture, dir / "00000042.jpg");
    fs::MoveFileWhole(record, dir / "00000042.set");
    EXPECT_EQ(ReadFile(dir / "00000042.set"), "record");
    EXPECT_EQ(Names(dir.Path().string()),
              (std::vector<std::string>{"00000041.sav", "00000042.jpg", "00000042.set", "00000043.sav",
                                        "00000043.set", "Terravane.INI", "copy.sav", "default.dat"}));
}

// A process we may not ask about (another user's: kill gives EPERM) may still be writing: its
// temporary file is neither listed as left nor removed by a write beside it, while an ended
// process's is. Run as an unprivileged user, for whom init is another user's process.
TEST_F(FileSystemTest, TemporariesOfAnotherUsersProcessAreLeftAlone) {
    TempDir dir;
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
    const std::string others = dir / ".00000042.set.1-0~";
    const std::string dead = dir / (".00000042.jpg." + std::to_string(DeadPid()) + "-0~");
    WriteFile(others, "init's");
    WriteFile(dead, "left");
    const int result = AsUnprivileged([&] {
        if (kill(1, 0) == 0 || errno != EPERM) return 3; // init is no other user's process here
        std::vector<std::string> left;
        for (const fs::LeftTemporary& t : fs::LeftTemporaries(dir.Path().string())) left.push_back(t.path);
        if (left != std::vector<std::string>{dead}) return 1;
        fs::WriteFileSafely(dir / "00000042.set", "record", 6);
        return fs::FileExists(others) && !fs::FileExists(dead) ? 0 : 2;
    });
    if (result == 3) GTEST_SKIP() << "init is this user's own process here";
    EXPECT_NE(result, 1) << "another user's temporary was listed as left, or the ended one was not";
    EXPECT_NE(result, 2) << "a write beside them removed another user's temporary, or kept the ended one";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(others), "init's");
}

// Names equal but for case follow each other in the order of their bytes (capitals first), the
// order in which a name is also picked among those equal to it ignoring case: the viewer, which
// takes the first of a listing, and Terravane, which looks a name up, take the same file of
// "00000042.SAV" and "00000042.sav". The folder's own order does not matter: the names are made
// in both orders.
TEST_F(FileSystemTest, NamesEqualButForCaseAreListedInTheOrderOfTheirBytes) {
    struct Case {
        std::vector<std::string> names; // in the order listed
        const char* asked;              // a name equal to them ignoring case, not among them
    } cases[] = {
        {{"00000042.SAV", "00000042.Sav", "00000042.sav"}, "00000042.sAV"},
        {{"A.dat", "a.DAT", "a.dat"}, "A.DAT"},
        {{"MAP.jpg", "Map.jpg", "map.JPG"}, "mAP.JPG"},
    };
    for (const Case& c : cases)
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(c.names.front() + (reversed ? ", made last first" : ", made first first"));
            TempDir dir;
            std::vector<std::string> made = c.names;
            if (reversed) std::reverse(made.begin(), made.end());
            for (const std::string& name : made) WriteFile(dir / name, name);
            const auto listed = fs::FindFiles(dir / "*.*", fs::faAnyFile & ~fs::faDirectory);
            ASSERT_TRUE(listed);
            std::vector<std::string> names;
            for (const fs::SearchRec& rec : *listed) names.push_back(rec.Name);
            EXPECT_EQ(names, c.names);
            EXPECT_EQ(fs::FindIgnoringCase(dir / c.asked), dir / c.names.front());
        }
}

// A save and another name of it, or its whole copy (its bytes and its time stamp, as the copies
// here make them), are one map's save; another file is not, even with the same bytes or size.
TEST_F(FileSystemTest, IsCopyOfTellsASecondNameOrAWholeCopy) {
    TempDir dir;
    const std::string save = dir / "save.sav";
    WriteFile(save, "the map's bytes");
    auto at = [&](const std::string& name) { return std::string(dir / name); };
    ASSERT_EQ(link(save.c_str(), at("linked.sav").c_str()), 0);
    ASSERT_TRUE(fs::CopyFile(save, at("copy.sav"), true));
    WriteFile(at("written again.sav"), "the map's bytes"); // now, not at the save's time
    timespec older[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, at("written again.sav").c_str(), older, 0), 0);
    ASSERT_TRUE(fs::CopyFile(save, at("changed.sav"), true));
    {
        // The same length and time stamp, one byte changed.
        struct stat st {};
        ASSERT_EQ(stat(save.c_str(), &st), 0);
        WriteFile(at("changed.sav"), "the map's bytez");
        const timespec same[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, at("changed.sav").c_str(), same, 0), 0);
    }
    std::filesystem::create_symlink(save, at("symlink.sav"));
    const struct {
        const char* name;
        bool copy;
    } cases[] = {{"linked.sav", true},  {"copy.sav", true},     {"written again.sav", false},
                 {"changed.sav", false}, {"symlink.sav", false}, {"missing.sav", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(fs::IsCopyOf(save, at(c.name)), c.copy) << c.name;
        EXPECT_EQ(fs::IsCopyOf(at(c.name), save), c.copy) << c.name;
    }
}

// One lock holder at a time: a second process is refused while the first lives, and the lock is
// free once it has been killed or has let go, also when a program it started still runs.
TEST_F(FileSystemTest, FolderLocksHoldOneProcessAtATime) {
    TempDir dir;
    std::filesystem::create_directories(dir / "out");
    std::filesystem::create_directory_symlink(dir / "out", dir / "link to out");
    const std::vector<std::string> folders{dir / "out", dir / "link to out", dir.Path().string(), dir / "missing"};
    // Another process's try: 1 when it got every lock, 0 when one was busy.
    auto tryInChild = [&] {
        const pid_t pid = fork();
        if (pid == 0) _exit(fs::FolderLocks({dir / "out"}).Held() ? 1 : 0);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    platform::test::LockHolder holder(folders);
    EXPECT_TRUE(holder.Held()) << "a folder named twice is locked once";
    {
        fs::FolderLocks second({dir.Path().string(), dir / "out"});
        EXPECT_FALSE(second.Held());
        EXPECT_EQ(second.Busy(), dir.Path().string());
    }
    EXPECT_EQ(tryInChild(), 0);
    holder.Kill();
    EXPECT_EQ(tryInChild(), 1) << "a killed holder holds nothing";

    // A program started under the lock does not keep it.
    pid_t program = 0;
    {
        fs::FolderLocks locks({dir / "out"});
        ASSERT_TRUE(locks.Held());
        // Until it runs the program, the child has the lock's descriptor; the pipe closes then.
        int started[2];
        ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
        program = fork();
        if (program == 0) {
            execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(started[1]);
        char byte;
        EXPECT_EQ(read(started[0], &byte, 1), 0);
        close(started[0]);
        EXPECT_EQ(tryInChild(), 0);
    }
    EXPECT_EQ(tryInChild(), 1);
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
}

// Folders added to the locks later hold with the others: one held already, under any name, is
// held once (a second lock of the process on it would be refused as another's), and one another
// process holds refuses the addition and lets go of them all.
TEST_F(FileSystemTest, FolderLocksAddedLaterHoldWithTheOthers) {
    TempDir dir;
    std::filesystem::create_directories(dir / "out");
    std::filesystem::create_directories(dir / "other");
    std::filesystem::create_directory_symlink(dir.Path(), dir / "link to it");
    auto heldElsewhere = [&](const std::string& folder) {
        const pid_t pid = fork();
        if (pid == 0) _exit(fs::FolderLocks({folder}).Held() ? 0 : 1);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 1;
    };
    // Started first: a process forked later would share our locks.
    platform::test::LockHolder other({dir / "other"});
    ASSERT_TRUE(other.Held());

    fs::FolderLocks locks({dir.Path().string()});
    EXPECT_TRUE(locks.Add(dir / "link to it"));
    EXPECT_TRUE(locks.Add(dir.Path().string() + "/"));
    EXPECT_TRUE(locks.Add(dir / "out"));
    EXPECT_TRUE(locks.Held());
    EXPECT_TRUE(heldElsewhere(dir.Path().string()));
    EXPECT_TRUE(heldElsewhere(dir / "out"));

    EXPECT_FALSE(locks.Add(dir / "other"));
    EXPECT_FALSE(locks.Held());
    EXPECT_EQ(locks.Busy(), dir / "other");
    EXPECT_FALSE(heldElsewhere(dir.Path().string())) << "none is held then";
    EXPECT_FALSE(heldElsewhere(dir / "out"));
}

} // namespace
