#include "platform/fs/FileSystem.h"
#include "platform/tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <sys/resource.h>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace fs = platform::fs;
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
    for (const char* name : {"b.dat", "A.DAT", "c.txt", ".hidden.dat", "ro.dat"})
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
        {"b.dat", 0x20},      {"c.txt", 0x20},      {"dangle.dat", 0x400}, {"pipe.dat", 0x40},
        {"ro.dat", 0x21},     {"sub.dat", 0x10},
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
         {".hidden.dat", "A.DAT", "b.dat", "dangle.dat", "pipe.dat", "ro.dat", "sub.dat"}},
        {"*.dat", fs::faReadOnly | fs::faArchive, {"A.DAT", "b.dat", "dangle.dat", "pipe.dat", "ro.dat"}},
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
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string third(1248, 'c');
    EXPECT_THROW(fs::WriteFileSafely(path, third.data(), third.size()), fs::EInOutError);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(ReadFile(path), second);
    listing = fs::FindFiles(dir / "*.*");
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->size(), 3u);

    EXPECT_THROW(fs::WriteFileSafely(dir / "none/x.set", first.data(), first.size()), fs::EInOutError);
    EXPECT_THROW(fs::WriteFileSafely(dir.Path().string(), first.data(), first.size()), fs::EInOutError);
}

} // namespace
