#include "platform/ini/IniFile.h"
#include "platform/tests/support/SmallTmpfs.h"
#include "platform/tests/support/TempDir.h"
#include "platform/tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <csignal>

#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::IniFile;
using platform::test::ReadFile;
using platform::test::TempDir;
using platform::test::WriteFile;

namespace {

const char* const kGameIni =
    "; game settings\r\n"
    "[Conquests]\r\n"
    "Top Menu = 2\r\n"
    "Video Mode=1024x768\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Empty=\r\n"
    "\r\n"
    "[Config]\r\n"
    "OutputDir=/home/me/maps\r\n"
    "[conquests]\r\n"
    "Top Menu=9\r\n";

TEST(IniFileTest, ReadsIgnoringCaseAndBlanks) {
    TempDir dir;
    WriteFile(dir / "conquests.ini", kGameIni);
    IniFile ini(dir / "conquests.ini");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Conquests", "Top Menu", "2"},        // key with a blank, value trimmed
        {"CONQUESTS", "top menu", "2"},        // case ignored; the first section wins
        {" Conquests ", "Video Mode", "1024x768"},
        {"Conquests", "Quoted", "  padded  "}, // surrounding quotes dropped, inside kept
        {"Conquests", "Empty", ""},
        {"config", "OUTPUTDIR", "/home/me/maps"},
        {"Config", "Top Menu", "<default>"},   // key of another section
        {"Conquests", "; game settings", "<default>"},
        {"Nowhere", "Top Menu", "<default>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected)
            << c.section << " / " << c.key;
    EXPECT_EQ(ini.ReadInteger("Conquests", "Top Menu", 0), 2);
}

TEST(IniFileTest, MissingFileGivesDefaults) {
    TempDir dir;
    IniFile ini(dir / "absent.ini");
    EXPECT_EQ(ini.ReadString("Config", "OutputDir", "c:\\Civ3Maps"), "c:\\Civ3Maps");
    EXPECT_EQ(ini.ReadInteger("Config", "IconPositionX", -1), -1);
    EXPECT_TRUE(ini.ReadBool("Config", "QuickStartGame", true));
    EXPECT_FALSE(ini.ReadBool("Config", "DisableRuleSetWarning", false));
    EXPECT_FALSE(std::filesystem::exists(dir / "absent.ini")) << "reading must not create";
}

TEST(IniFileTest, IntegersAndBooleans) {
    struct Case {
        const char* text;
        int asInteger; // with default 77
        bool asBool;   // with default false
    } cases[] = {
        {"12", 12, true},       {"-5", -5, true},   {"+3", 3, true},
        {"0", 0, false},        {"2", 2, true},     {"  7  ", 7, true},
        {"abc", 77, false},     {"12x", 77, false}, {"", 77, false},
        {"99999999999", 77, false}, {"-2147483648", -2147483647 - 1, true},
        {"yes", 77, false},     {"1.5", 77, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        WriteFile(dir / "v.ini", std::string("[S]\nK=") + c.text + "\n");
        IniFile ini(dir / "v.ini");
        EXPECT_EQ(ini.ReadInteger("S", "K", 77), c.asInteger) << '"' << c.text << '"';
        EXPECT_EQ(ini.ReadBool("S", "K", false), c.asBool) << '"' << c.text << '"';
    }
    // An unreadable boolean keeps a true default.
    WriteFile(dir / "v.ini", "[S]\nK=yes\n");
    EXPECT_TRUE(IniFile(dir / "v.ini").ReadBool("S", "K", true));
}

TEST(IniFileTest, WriteCreatesFileAndSection) {
    TempDir dir;
    IniFile ini(dir / "sub.ini");
    ini.WriteInteger("Config", "Counter", 42);
    ini.WriteBool("Config", "QuickStartGame", true);
    ini.WriteBool("Config", "DisableRuleSetWarning", false);
    ini.WriteString("Other", "Top Menu", "3");
    EXPECT_EQ(ReadFile(dir / "sub.ini"),
              "[Config]\r\nCounter=42\r\nQuickStartGame=1\r\nDisableRuleSetWarning=0\r\n"
              "[Other]\r\nTop Menu=3\r\n");
    EXPECT_EQ(ini.ReadInteger("config", "counter", 0), 42);
    EXPECT_TRUE(ini.ReadBool("Config", "QuickStartGame", false));
}

TEST(IniFileTest, WriteLeavesOtherLinesAsTheyWere) {
    TempDir dir;
    const std::string path = dir / "conquests.ini";
    WriteFile(path, kGameIni);
    IniFile ini(path);

    // Replacing a value keeps the key as spelled in the file.
    ini.WriteInteger("CONQUESTS", "top menu", 0);
    std::string expected = kGameIni;
    expected.replace(expected.find("Top Menu = 2"), 12, "Top Menu=0");
    EXPECT_EQ(ReadFile(path), expected);

    // A new key goes after the section's last key, before its trailing blank line.
    ini.WriteInteger("Conquests", "PlayIntro", 0);
    expected.insert(expected.find("\r\n\r\n[Config]") + 2, "PlayIntro=0\r\n");
    EXPECT_EQ(ReadFile(path), expected);

    // A new key in the last section of a file.
    ini.WriteString("conquests", "Top Menu", "1"); // the first [Conquests] holds it
    expected.replace(expected.find("Top Menu=0"), 10, "Top Menu=1");
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(ini.ReadInteger("Conquests", "PlayIntro", -1), 0);
}

TEST(IniFileTest, WriteKeepsUnixLineEndingsAndMissingFinalNewline) {
    TempDir dir;
    const std::string path = dir / "unix.ini";
    WriteFile(path, "[A]\nx=1\n[B]\ny=2");
    IniFile ini(path);
    ini.WriteString("B", "z", "3");
    ini.WriteString("A", "w", "4");
    ini.WriteString("C", "v", "5");
    EXPECT_EQ(ReadFile(path), "[A]\nx=1\nw=4\n[B]\ny=2\nz=3\n[C]\nv=5\n");
}

// A failed write raises with the file and the reason, and leaves what was there.
TEST(IniFileTest, WriteFailureRaisesWithTheReason) {
    TempDir dir;
    chmod(dir.Path().c_str(), 0777);
    auto refused = [](const std::string& path) {
        try {
            IniFile(path).WriteInteger("Config", "Counter", 2);
        } catch (const platform::IniFileError& e) {
            return std::string(e.what());
        }
        return std::string("written");
    };
    // A folder in place of the file cannot be written as a file.
    std::filesystem::create_directory(dir / "folder.ini");
    EXPECT_EQ(refused(dir / "folder.ini"), "Unable to write to " + dir / "folder.ini" + ": Is a directory");
    EXPECT_EQ(refused(dir / "no/such/folder/x.ini"), "Unable to write to " + dir / "no/such/folder/x.ini" + ": File not found");

    // A read-only file, for a user who may not write it (root writes every file).
    const std::string readOnly = dir / "read-only.ini";
    WriteFile(readOnly, "[Config]\nCounter=1\n");
    chmod(readOnly.c_str(), 0444);
    const int code = platform::test::AsUnprivileged([&] {
        return refused(readOnly) == "Unable to write to " + readOnly + ": File access denied" ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile(readOnly), "[Config]\nCounter=1\n");

    // A full disk.
    platform::test::SmallTmpfs disk(64);
    if (disk.Mounted()) {
        const std::string full = disk / "full.ini";
        WriteFile(full, "[Config]\nCounter=1\n");
        std::ofstream(disk / "filler", std::ios::binary) << std::string(80 * 1024, 'x'); // fills it, and fails
        EXPECT_EQ(refused(full), "Unable to write to " + full + ": Disk full");
        EXPECT_EQ(ReadFile(full), "[Config]\nCounter=1\n");
    }
}

// A file that exists but cannot be read is not replaced by one holding only the new key. Its
// owner may write it but not read it; run as that user, since root reads every file.
TEST(IniFileTest, AnUnreadableFileIsNotReplaced) {
    TempDir dir;
    chmod(dir.Path().c_str(), 0777);
    const std::string path = dir / "locked.ini";
    WriteFile(path, "[Config]\nCounter=1\n");
    chmod(path.c_str(), 0200);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), platform::test::kNobody, platform::test::kNobody), 0);
    }
    const int result = platform::test::AsUnprivileged([&] {
        try {
            IniFile(path).WriteInteger("Config", "Counter", 2);
            return 0;
        } catch (const platform::IniFileError&) {
            return 1;
        }
    });
    EXPECT_EQ(result, 1);
    chmod(path.c_str(), 0600); // read back by its owner too, who is not root
    EXPECT_EQ(ReadFile(path), "[Config]\nCounter=1\n");
}

// A file over the limit is no settings file: its values give the defaults and a write leaves it.
TEST(IniFileTest, AFileOverTheSizeLimitIsRefused) {
    TempDir dir;
    const std::string path = dir / "Terravane.INI";
    const std::string head = "[Config]\r\nCounter=5\r\n";
    for (std::int64_t size : {platform::kMaxIniFileSize, platform::kMaxIniFileSize + 1}) {
        const std::string content = head + std::string(std::size_t(size) - head.size(), '\n');
        WriteFile(path, content);
        IniFile ini(path);
        const bool over = size > platform::kMaxIniFileSize;
        EXPECT_EQ(ini.ReadInteger("Config", "Counter", 1), over ? 1 : 5) << size;
        if (over) {
            try {
                ini.WriteInteger("Config", "Counter", 6);
                ADD_FAILURE() << "written";
            } catch (const platform::IniFileError& e) {
                EXPECT_EQ(std::string(e.what()), "Unable to write to " + path + ": larger than the 1 MiB of a settings file");
            }
            EXPECT_EQ(ReadFile(path), content);
        }
    }
}

TEST(IniFileTest, AByteOrderMarkDoesNotHideTheFirstSection) {
    TempDir dir;
    const std::string path = dir / "conquests.ini";
    WriteFile(path, "\xEF\xBB\xBF[Conquests]\r\nTop Menu=2\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Conquests", "Top Menu", 0), 2);
    ini.WriteInteger("Conquests", "PlayIntro", 0);
    EXPECT_EQ(ReadFile(path), "\xEF\xBB\xBF[Conquests]\r\nTop Menu=2\r\nPlayIntro=0\r\n");
}

// Written in place (the settings file has a second name, so a rename would part them), the file
// reads as the old or the new one whichever system call of the write a kill lands on: the new
// content may be followed by blanks, never by the old file's last bytes. The writer runs traced and
// is killed at its first, second, third ... stop at a system call until it writes unhindered.
TEST(IniFileTest, AKillAtAnyMomentOfAWriteInPlaceLeavesTheOldOrTheNewFile) {
    const std::string old = "[Config]\r\nOutputDir=c:\\Civ3Maps\\a folder of a long name\r\nCounter=1\r\n"
                            "DisableRuleSetWarning=0\r\n";
    const struct {
        const char* what;
        const char* outputDir;
    } cases[] = {{"shorter", "c:\\m"}, {"longer", "c:\\Civ3Maps\\a folder of a name that is longer still"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string expected = old;
        const std::string before = "c:\\Civ3Maps\\a folder of a long name";
        expected.replace(expected.find(before), before.size(), c.outputDir);
        TempDir dir;
        const std::string path = dir / "Terravane.INI";
        for (int stops = 0;; ++stops) {
            SCOPED_TRACE("killed at stop " + std::to_string(stops));
            std::filesystem::remove(path);
            std::filesystem::remove(dir / "second name");
            WriteFile(path, old);
            ASSERT_EQ(link(path.c_str(), (dir / "second name").c_str()), 0);
            const pid_t child = fork();
            if (child == 0) {
                if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(7);
                raise(SIGSTOP);
                try {
                    IniFile(path).WriteString("Config", "OutputDir", c.outputDir);
                } catch (...) {
                    _exit(3);
                }
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 7) GTEST_SKIP() << "no right to trace a process here";
            ASSERT_TRUE(WIFSTOPPED(status));
            bool ended = false;
            for (int stop = 0; stop < stops && !ended; ++stop) {
                ASSERT_EQ(ptrace(PTRACE_SYSCALL, child, nullptr, nullptr), 0);
                ASSERT_EQ(waitpid(child, &status, 0), child);
                ended = WIFEXITED(status) || WIFSIGNALED(status);
            }
            if (!ended) {
                kill(child, SIGKILL);
                ASSERT_EQ(waitpid(child, &status, 0), child);
            }
            const std::string now = ReadFile(path);
            const bool isNew = now.compare(0, expected.size(), expected) == 0 &&
                               now.find_first_not_of(' ', expected.size()) == std::string::npos;
            EXPECT_TRUE(now == old || isNew) << now;
            const IniFile ini(path);
            const std::string read = ini.ReadString("Config", "OutputDir", "");
            EXPECT_TRUE(read == before || read == c.outputDir) << read;
            EXPECT_EQ(ini.ReadInteger("Config", "Counter", -1), 1);
            EXPECT_EQ(ini.ReadString("Config", "DisableRuleSetWarning", "none"), "0");
            if (ended) {
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                EXPECT_EQ(now, expected);
                EXPECT_EQ(ReadFile(dir / "second name"), expected) << "one file under both names";
                break;
            }
        }
    }
}

} // namespace
