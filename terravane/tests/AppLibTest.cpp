/*
 * Checks the settings file, the command line, the path helpers, the rule-stream list and the
 * iteration names through their public calls. LoadSettings fills a TConfigInfo from a [Config]
 * section, and any key it cannot read keeps its default. SaveSettings writes that section back in
 * CRLF lines, and SettingDelay turns a delay setting into the wait actually used. SettingPath
 * resolves a folder setting against GetAppDir. Tests that move the application folder with
 * SetAppDirForTesting pass "" at their end, so later tests in the same process see the program's
 * folder again.
 */
#include "terravane/AppLib.h"
#include "terravane/CommandLine.h"

#include "platform/fs/FileSystem.h"
#include "platform/tests/support/SpecialFiles.h"
#include "platform/tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>

using platform::test::ReadFile;
using platform::test::TempDir;
using platform::test::WriteFile;

namespace {

TEST(SettingsTest, AFileWithoutTheSectionGivesTheDefaults) {
    TempDir dir;
    // An empty file and a file holding only another section must both leave every field at its
    // default.
    for (const std::string& content : {std::string(), std::string("[Other]\nCounter=7\n")}) {
        WriteFile(dir / "Terravane.INI", content);
        TConfigInfo c;
        LoadSettings(c, dir / "Terravane.INI");
        EXPECT_EQ(c.IconPositionX, -1);
        EXPECT_EQ(c.IconPositionY, 13);
        EXPECT_EQ(c.Delay4NewGame, 9000);
        EXPECT_EQ(c.Delay4RestartC3C, 15000);
        EXPECT_EQ(c.Delay4SaveGame, 9000);
        EXPECT_EQ(c.OutputDir, "c:\\Civ3Maps");
        EXPECT_EQ(c.AutoSaveDir, "C:\\Program Files\\Infogrames Interactive\\Civilization III\\Saves\\Auto");
        EXPECT_EQ(c.Delay4Keystrokes, 400);
        EXPECT_EQ(c.Delay4CivDialogs, 4000);
        EXPECT_EQ(c.MaxAcceptGame, 250);
        EXPECT_TRUE(c.QuickStartGame);
        EXPECT_EQ(c.NoRun2RestartC3C, 50);
        EXPECT_EQ(c.Counter, 1);
        EXPECT_EQ(c.JPGCompressionQuality, 70);
        EXPECT_FALSE(c.DisableRuleSetWarning);
    }
    // A missing file reads the same, and so does a FIFO in its place, without waiting for a writer.
    TConfigInfo c;
    // A missing file loads without error and gives the defaults.
    LoadSettings(c, dir / "none.INI");
    EXPECT_EQ(c.Counter, 1);
    platform::test::HangGuard guard;
    platform::test::MakeSpecial(platform::test::Special::fifo, dir / "fifo.INI");
    TConfigInfo f;
    // Counter is preset to 9, so the check below proves the FIFO load resets it to the default 1
    // rather than leaving the field as it was.
    f.Counter = 9;
    LoadSettings(f, dir / "fifo.INI");
    EXPECT_EQ(f.Counter, 1);
    EXPECT_EQ(f.OutputDir, kDefaultOutputDir);
}

TEST(SettingsTest, ValuesAreReadInTheProfileConvention) {
    TempDir dir;
    // The byte-order mark, CRLF endings and a lower-case section and key name must all still be
    // read, so matching of names ignores case.
    WriteFile(dir / "t.ini",
              "\xEF\xBB\xBF[config]\r\ndelay4newgame=5000\r\nNoRun2RestartC3C=30\r\nCounter=abc\r\n"
              "QuickStartGame=7\r\nDisableRuleSetWarning=0\r\nOutputDir=/home/me/maps\r\n"
              "JPGCompressionQuality=99999999999\r\n");
    TConfigInfo c;
    LoadSettings(c, dir / "t.ini");
    EXPECT_EQ(c.Delay4NewGame, 5000);
    EXPECT_EQ(c.NoRun2RestartC3C, 30);
    EXPECT_EQ(c.Counter, 1) << "text where a number belongs gives the default";
    EXPECT_TRUE(c.QuickStartGame) << "any non-zero integer is true";
    EXPECT_FALSE(c.DisableRuleSetWarning);
    EXPECT_EQ(c.OutputDir, "/home/me/maps");
    // 99999999999 does not fit in 32 bits, so the field falls back to its default instead of being
    // truncated.
    EXPECT_EQ(c.JPGCompressionQuality, 70) << "a number out of the integer range gives the default";
}

// Every number is taken as it stands, in or out of Setup's ranges: what the file says is what
// the search does (the settings file keeps saying it). Text that is no 32-bit integer gives the
// default, as the profile reading gives it.
TEST(SettingsTest, NumbersAreTakenAsTheyStand) {
    TempDir dir;
    struct Case {
        const char* key;
        const char* value;
        // A pointer to member lets one loop check a different field for each case.
        std::int32_t TConfigInfo::*field;
        std::int32_t read;
    } cases[] = {
        {"MaxAcceptGame", "3", &TConfigInfo::MaxAcceptGame, 3},
        {"MaxAcceptGame", "0", &TConfigInfo::MaxAcceptGame, 0},
        {"MaxAcceptGame", "-5", &TConfigInfo::MaxAcceptGame, -5},
        {"MaxAcceptGame", "2147483647", &TConfigInfo::MaxAcceptGame, 2147483647},
        {"NoRun2RestartC3C", "1", &TConfigInfo::NoRun2RestartC3C, 1},
        {"NoRun2RestartC3C", "300", &TConfigInfo::NoRun2RestartC3C, 300},
        {"Delay4CivDialogs", "200", &TConfigInfo::Delay4CivDialogs, 200},
        {"Delay4NewGame", "1000", &TConfigInfo::Delay4NewGame, 1000},
        {"Delay4NewGame", "-2147483648", &TConfigInfo::Delay4NewGame, -2147483647 - 1},
        {"Delay4SaveGame", "2147483647", &TConfigInfo::Delay4SaveGame, 2147483647},
        {"Delay4Keystrokes", "-1", &TConfigInfo::Delay4Keystrokes, -1},
        {"Delay4RestartC3C", "90001", &TConfigInfo::Delay4RestartC3C, 90001},
        {"JPGCompressionQuality", "10", &TConfigInfo::JPGCompressionQuality, 10},
        {"Counter", "-7", &TConfigInfo::Counter, -7},
        // No 32-bit integer: the default.
        {"MaxAcceptGame", "2147483648", &TConfigInfo::MaxAcceptGame, 250},
        {"Delay4NewGame", "-2147483649", &TConfigInfo::Delay4NewGame, 9000},
        {"JPGCompressionQuality", "99999999999", &TConfigInfo::JPGCompressionQuality, 70},
        {"Delay4Keystrokes", "3.5", &TConfigInfo::Delay4Keystrokes, 400},
        {"NoRun2RestartC3C", "ten", &TConfigInfo::NoRun2RestartC3C, 50},
        {"Delay4CivDialogs", "", &TConfigInfo::Delay4CivDialogs, 4000},
    };
    for (const Case& k : cases) {
        // Each case writes a fresh file with one key, so every other field stays at its default
        // and only the checked one can change.
        WriteFile(dir / "t.ini", std::string("[Config]\n") + k.key + "=" + k.value + "\n");
        TConfigInfo c;
        LoadSettings(c, dir / "t.ini");
        EXPECT_EQ(c.*k.field, k.read) << k.key << "=" << k.value;
    }
}

// A wait is its setting as it stands, except what would break the search: below 0 it waits
// nothing, and beyond Setup's maximum it waits that maximum (days with the window deaf to Stop).
TEST(SettingsTest, AWaitIsItsSettingWithinNothingAndSetupsMaximum) {
    struct Case {
        std::int32_t TConfigInfo::*delay;
        std::int32_t value;
        // The offset is added to the setting before the result is bounded: 9000 - 1000 gives 8000,
        // and 600 - 1000 is below 0, so it gives 0.
        std::int32_t offset;
        int wait;
    } cases[] = {
        {&TConfigInfo::Delay4CivDialogs, 200, 0, 200},
        {&TConfigInfo::Delay4Keystrokes, 0, 0, 0},
        {&TConfigInfo::Delay4Keystrokes, -1, 0, 0},
        {&TConfigInfo::Delay4Keystrokes, 10000, 0, 10000},
        {&TConfigInfo::Delay4Keystrokes, 10001, 0, 10000},
        {&TConfigInfo::Delay4CivDialogs, 2147483647, 0, 20000},
        {&TConfigInfo::Delay4SaveGame, 2147483647, 0, 120000},
        {&TConfigInfo::Delay4RestartC3C, 100000, 0, 90000},
        {&TConfigInfo::Delay4NewGame, 9000, -1000, 8000},
        {&TConfigInfo::Delay4NewGame, 600, -1000, 0},
        {&TConfigInfo::Delay4NewGame, -2147483647 - 1, -1000, 0},
        {&TConfigInfo::Delay4NewGame, 2147483647, -1000, 119000},
    };
    for (const Case& k : cases) {
        TConfigInfo c;
        // Only the delay under test is set; the others keep their defaults, which SettingDelay
        // must not read.
        c.*k.delay = k.value;
        EXPECT_EQ(SettingDelay(c, k.delay, k.offset), k.wait) << k.value << " " << k.offset;
    }
}

TEST(SettingsTest, SaveWritesThirteenKeysInOrder) {
    TempDir dir;
    TConfigInfo c;
    // The comma operator chains the assignments; each value differs, so a swapped key would show
    // in the file.
    c.Delay4NewGame = 1, c.Delay4SaveGame = 2, c.Delay4RestartC3C = 3;
    c.OutputDir = "c:\\Civ3Maps", c.AutoSaveDir = "/games/civ3/Saves/Auto";
    c.Counter = 42, c.Delay4Keystrokes = 4, c.Delay4CivDialogs = 5, c.MaxAcceptGame = 6;
    c.QuickStartGame = false, c.NoRun2RestartC3C = 7, c.JPGCompressionQuality = 8;
    c.DisableRuleSetWarning = true;
    // These fields are set only to show that the save leaves them out: the expected file has no
    // such keys, and IconPositionX reads back as its default -1.
    c.IconPositionX = 99, c.RulesDir = "/never/saved", c.GameDir = "/never/either";
    SaveSettings(c, dir / "Terravane.INI");
    // The saved form is exact: a [Config] header, CRLF after every line, and the booleans written
    // as 0 and 1.
    EXPECT_EQ(ReadFile(dir / "Terravane.INI"),
              "[Config]\r\nDelay4NewGame=1\r\nDelay4SaveGame=2\r\nDelay4RestartC3C=3\r\n"
              "OutputDir=c:\\Civ3Maps\r\nAutoSaveDir=/games/civ3/Saves/Auto\r\nCounter=42\r\n"
              "Delay4Keystrokes=4\r\nDelay4CivDialogs=5\r\nMaxAcceptGame=6\r\nQuickStartGame=0\r\n"
              "NoRun2RestartC3C=7\r\nJPGCompressionQuality=8\r\nDisableRuleSetWarning=1\r\n");
    TConfigInfo back;
    // Reading the saved file back must give the same values, which shows the two formats agree.
    LoadSettings(back, dir / "Terravane.INI");
    EXPECT_EQ(back.Counter, 42);
    EXPECT_FALSE(back.QuickStartGame);
    EXPECT_TRUE(back.DisableRuleSetWarning);
    EXPECT_EQ(back.IconPositionX, -1);
}

TEST(SettingsTest, TheSettingsFileIsTheFirstArgumentOrBesideTheProgram) {
    // The first argument names the file, and any further arguments are not looked at.
    EXPECT_EQ(GetIniFileName({"/tmp/other.ini", "ignored"}), "/tmp/other.ini");
    const std::string program = platform::fs::ProgramPath();
    // With no argument, the name is the program's path with ".INI" appended.
    EXPECT_EQ(GetIniFileName({}), program + ".INI") << "the test program has no extension";
    EXPECT_EQ(GetAppDir(), platform::fs::ProgramDir());
    // Quenmoril reads GetAppDir() + "Terravane.INI": absolute wherever it was started from.
    EXPECT_EQ(GetAppDir().front(), '/');
    const std::string here = std::filesystem::current_path().string();
    // A relative name is joined to the current directory as written, without folding "..".
    EXPECT_EQ(GetIniFileName({"my.ini"}), here + "/my.ini");
    EXPECT_EQ(GetIniFileName({"../my.ini"}), here + "/../my.ini");
    EXPECT_EQ(GetIniFileName({"-my.ini"}), here + "/-my.ini") << "a name beginning with \"-\" is a name";
    // A folder given without a separator gets one, and "" goes back to the program's folder.
    SetAppDirForTesting("/opt/tv");
    EXPECT_EQ(GetAppDir(), "/opt/tv/");
    SetAppDirForTesting("");
    EXPECT_EQ(GetAppDir(), platform::fs::ProgramDir());
}

// The usage is asked for with --help or -h: first on Terravane's command line, whose further
// arguments are not read, alone on Quenmoril's, which Terravane starts with a folder's words after
// the name. Every other argument is the program's as given, one beginning with "-" too.
TEST(CommandLineTest, HelpIsAnsweredAndEveryOtherArgumentIsGiven) {
    using Args = std::vector<std::string>;
    struct Case {
        HelpAsked help;
        Args arguments;
        bool usage;
    } cases[] = {
        {HelpAsked::first, {"--help"}, true},
        {HelpAsked::first, {"-h"}, true},
        {HelpAsked::first, {"-h", "my.ini"}, true},
        {HelpAsked::first, {"my.ini", "--help"}, false},
        {HelpAsked::first, {"my.ini", "-h"}, false},
        {HelpAsked::first, {"-my.ini"}, false},
        {HelpAsked::first, {"--helpp"}, false},
        {HelpAsked::first, {"-", "--", "x"}, false},
        {HelpAsked::first, {}, false},
        {HelpAsked::alone, {"-h"}, true},
        {HelpAsked::alone, {"--help"}, true},
        {HelpAsked::alone, {"c:\\my", "-h", "maps"}, false},
        {HelpAsked::alone, {"-x"}, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string line = "program";
        for (const std::string& a : c.arguments) line += " " + a;
        SCOPED_TRACE(line);
        // argv[0] is "program", matching the traced line, so the parser sees the case's arguments
        // from index 1.
        std::vector<const char*> argv{"program"};
        for (const std::string& a : c.arguments) argv.push_back(a.c_str());
        // Output goes to a file opened "w+", so what the parser printed can be read back after it
        // is closed.
        FILE* out = std::fopen((dir / "out").c_str(), "w+");
        ASSERT_NE(out, nullptr);
        const CommandLine parsed = ParseCommandLine(int(argv.size()), argv.data(), c.help, "usage: program\n", out);
        std::fclose(out);
        // An exit code of 0 comes only with the usage text; otherwise it is empty, so the caller
        // goes on running.
        EXPECT_EQ(parsed.exitCode, c.usage ? std::optional<int>(0) : std::nullopt);
        EXPECT_EQ(ReadFile(dir / "out"), c.usage ? "usage: program\n" : "");
        // The arguments are passed through unchanged in every case, including cases where help was
        // answered.
        EXPECT_EQ(parsed.arguments, c.arguments);
    }
}

TEST(SettingsTest, PathHelpers) {
    // The directory part is cut after the last "/" or "\", keeping the separator; a bare name has
    // no directory part.
    EXPECT_EQ(ExtractFilePath("/a/b/c.sav"), "/a/b/");
    EXPECT_EQ(ExtractFilePath("C:\\Civ3\\Saves\\Auto"), "C:\\Civ3\\Saves\\");
    EXPECT_EQ(ExtractFilePath("name"), "");
    EXPECT_EQ(IncludeTrailingSeparator("/out"), "/out/");
    EXPECT_EQ(IncludeTrailingSeparator("/out/"), "/out/");
    // An empty folder gets no separator, so "" does not turn into the root.
    EXPECT_EQ(IncludeTrailingSeparator(""), "");
    // An empty setting resolves to "", not to the application folder.
    EXPECT_EQ(SettingPath("", "OutputDir"), "");
}

// A folder setting is UTF-8 text or refused, naming the setting with the bytes that are not text
// shown as \xNN: an overlong form (a lead byte C0 or C1, or E0 and F0 too short for their length)
// would let other bytes stand for "/" or "." in a name. The characters at the edges of the forms
// are taken.
TEST(SettingsTest, AFolderSettingIsUtf8TextOrRefused) {
    TempDir dir;
    // The application folder is the temporary folder, so an accepted setting resolves under it, as
    // checked below.
    SetAppDirForTesting(dir.Path().string());
    struct Case {
        std::string bytes;
        const char* shown; // nullptr: taken
    } cases[] = {
        {"\xC0\xAF", "\\xC0\\xAF"},
        {"\xC0\x80", "\\xC0\\x80"},
        {"\xC1\xBF", "\\xC1\\xBF"},
        {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
        {"\xF0\x80\x80\xAF", "\\xF0\\x80\\x80\\xAF"},
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},         // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, // beyond U+10FFFF
        {"\xC3", "\\xC3"},                           // cut short
        {"\x80", "\\x80"},
        {"\xC2\xA0", nullptr},
        {"\xDF\xBF", nullptr},
        {"\xE0\xA0\x80", nullptr},
        {"\xED\x9F\xBF", nullptr},
        {"\xF0\x90\x80\x80", nullptr},
        {"\xF4\x8F\xBF\xBF", nullptr},
    };
    for (const Case& c : cases) {
        const std::string setting = "maps" + c.bytes;
        SCOPED_TRACE(c.shown ? c.shown : "taken");
        if (!c.shown) {
            // Accepted bytes are kept exactly and joined to the application folder.
            EXPECT_EQ(SettingPath(setting, "OutputDir"), dir / setting);
            continue;
        }
        try {
            SettingPath(setting, "OutputDir");
            // Reached only when SettingPath did not throw.
            ADD_FAILURE() << "a setting that is not text was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("The setting OutputDir \"maps") + c.shown +
                          "\" holds a control character or bytes that are not text (shown here as \\xNN), so it "
                          "names no folder Terravane can use: give the folder again in Setup");
        }
    }
    // Restores the program's folder for the tests that run after this one.
    SetAppDirForTesting("");
}

TEST(RuleStreamTest, NewNodesAndFreeingTheList) {
    TRuleStream* head = nullptr;
    // An empty list is a null head, and freeing it must do nothing.
    FreeRuleStreams(head); // nothing to do
    TRuleStream** tail = &head;
    // The list has 100000 nodes, so freeing them one frame per node could overflow the stack.
    for (int i = 0; i < 100000; ++i) { // a long list frees without deep recursion
        *tail = NewRuleStream();
        ASSERT_NE((*tail)->Stream, nullptr);
        EXPECT_EQ((*tail)->Stream->Size(), 0);
        EXPECT_EQ((*tail)->Accepted + (*tail)->Rejected, 0);
        // tail now points at the new node's Next field, so the next node is linked in there.
        tail = &(*tail)->Next;
    }
    FreeRuleStreams(head);
    // FreeRuleStreams takes the head by reference and leaves it null, so a freed list cannot be
    // used again by mistake.
    EXPECT_EQ(head, nullptr);
}

TEST(DataDefinitionTest, IterationNames) {
    // Numbers are zero-padded to eight digits, and longer numbers are not cut.
    EXPECT_EQ(FormatIterationNumber(42), "00000042");
    EXPECT_EQ(FormatIterationNumber(123456789), "123456789");
    EXPECT_EQ(FormatIterationNumber(0), "00000000");
}

} // namespace
