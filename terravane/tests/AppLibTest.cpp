#include "terravane/AppLib.h"

#include "platform/fs/FileSystem.h"
#include "platform/tests/support/SpecialFiles.h"
#include "platform/tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::test::ReadFile;
using platform::test::TempDir;
using platform::test::WriteFile;

namespace {

TEST(SettingsTest, AFileWithoutTheSectionGivesTheDefaults) {
    TempDir dir;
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
    LoadSettings(c, dir / "none.INI");
    EXPECT_EQ(c.Counter, 1);
    platform::test::HangGuard guard;
    platform::test::MakeSpecial(platform::test::Special::fifo, dir / "fifo.INI");
    TConfigInfo f;
    f.Counter = 9;
    LoadSettings(f, dir / "fifo.INI");
    EXPECT_EQ(f.Counter, 1);
    EXPECT_EQ(f.OutputDir, kDefaultOutputDir);
}

TEST(SettingsTest, ValuesAreReadInTheProfileConvention) {
    TempDir dir;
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
    EXPECT_EQ(c.JPGCompressionQuality, 70) << "a number out of the integer range gives the default";
}

// Each number that Setup has a control for is taken into that control's range, whatever the file
// says: a delay of -2147483648 or of weeks would overflow the search's arithmetic or leave the
// window deaf to Stop and close for that long. Numbers without a control stand as written.
TEST(SettingsTest, NumbersAreTakenIntoSetupsRanges) {
    TempDir dir;
    struct Case {
        const char* key;
        const char* value;
        std::int32_t TConfigInfo::*field;
        std::int32_t read;
    } cases[] = {
        {"Delay4NewGame", "-2147483648", &TConfigInfo::Delay4NewGame, 2000},
        {"Delay4NewGame", "1999", &TConfigInfo::Delay4NewGame, 2000},
        {"Delay4NewGame", "2000", &TConfigInfo::Delay4NewGame, 2000},
        {"Delay4NewGame", "120001", &TConfigInfo::Delay4NewGame, 120000},
        {"Delay4NewGame", "2147483647", &TConfigInfo::Delay4NewGame, 120000},
        {"Delay4SaveGame", "999", &TConfigInfo::Delay4SaveGame, 1000},
        {"Delay4SaveGame", "2147483647", &TConfigInfo::Delay4SaveGame, 120000},
        {"Delay4Keystrokes", "-1", &TConfigInfo::Delay4Keystrokes, 0},
        {"Delay4Keystrokes", "0", &TConfigInfo::Delay4Keystrokes, 0},
        {"Delay4Keystrokes", "10001", &TConfigInfo::Delay4Keystrokes, 10000},
        {"Delay4CivDialogs", "499", &TConfigInfo::Delay4CivDialogs, 500},
        {"Delay4CivDialogs", "20001", &TConfigInfo::Delay4CivDialogs, 20000},
        {"MaxAcceptGame", "0", &TConfigInfo::MaxAcceptGame, 10},
        {"MaxAcceptGame", "10001", &TConfigInfo::MaxAcceptGame, 10000},
        {"NoRun2RestartC3C", "1", &TConfigInfo::NoRun2RestartC3C, 2},
        {"NoRun2RestartC3C", "300", &TConfigInfo::NoRun2RestartC3C, 256},
        {"Delay4RestartC3C", "4999", &TConfigInfo::Delay4RestartC3C, 5000},
        {"Delay4RestartC3C", "90001", &TConfigInfo::Delay4RestartC3C, 90000},
        {"JPGCompressionQuality", "24", &TConfigInfo::JPGCompressionQuality, 25},
        {"JPGCompressionQuality", "101", &TConfigInfo::JPGCompressionQuality, 100},
        {"JPGCompressionQuality", "100", &TConfigInfo::JPGCompressionQuality, 100},
        {"Counter", "-7", &TConfigInfo::Counter, -7},
        {"IconPositionX", "-2147483648", &TConfigInfo::IconPositionX, -2147483647 - 1},
    };
    for (const Case& k : cases) {
        WriteFile(dir / "t.ini", std::string("[Config]\n") + k.key + "=" + k.value + "\n");
        TConfigInfo c;
        LoadSettings(c, dir / "t.ini");
        EXPECT_EQ(c.*k.field, k.read) << k.key << "=" << k.value;
    }
}

TEST(SettingsTest, SaveWritesThirteenKeysInOrder) {
    TempDir dir;
    TConfigInfo c;
    c.Delay4NewGame = 1, c.Delay4SaveGame = 2, c.Delay4RestartC3C = 3;
    c.OutputDir = "c:\\Civ3Maps", c.AutoSaveDir = "/games/civ3/Saves/Auto";
    c.Counter = 42, c.Delay4Keystrokes = 4, c.Delay4CivDialogs = 5, c.MaxAcceptGame = 6;
    c.QuickStartGame = false, c.NoRun2RestartC3C = 7, c.JPGCompressionQuality = 8;
    c.DisableRuleSetWarning = true;
    c.IconPositionX = 99, c.RulesDir = "/never/saved", c.GameDir = "/never/either";
    SaveSettings(c, dir / "Terravane.INI");
    EXPECT_EQ(ReadFile(dir / "Terravane.INI"),
              "[Config]\r\nDelay4NewGame=1\r\nDelay4SaveGame=2\r\nDelay4RestartC3C=3\r\n"
              "OutputDir=c:\\Civ3Maps\r\nAutoSaveDir=/games/civ3/Saves/Auto\r\nCounter=42\r\n"
              "Delay4Keystrokes=4\r\nDelay4CivDialogs=5\r\nMaxAcceptGame=6\r\nQuickStartGame=0\r\n"
              "NoRun2RestartC3C=7\r\nJPGCompressionQuality=8\r\nDisableRuleSetWarning=1\r\n");
    TConfigInfo back;
    LoadSettings(back, dir / "Terravane.INI");
    EXPECT_EQ(back.Counter, 42);
    EXPECT_FALSE(back.QuickStartGame);
    EXPECT_TRUE(back.DisableRuleSetWarning);
    EXPECT_EQ(back.IconPositionX, -1);
}

TEST(SettingsTest, TheSettingsFileIsTheFirstArgumentOrBesideTheProgram) {
    EXPECT_EQ(GetIniFileName({"/tmp/other.ini", "ignored"}), "/tmp/other.ini");
    const std::string program = platform::fs::ProgramPath();
    EXPECT_EQ(GetIniFileName({}), program + ".INI") << "the test program has no extension";
    EXPECT_EQ(GetAppDir(), platform::fs::ProgramDir());
    // Quenmoril reads GetAppDir() + "Terravane.INI": absolute wherever it was started from.
    EXPECT_EQ(GetAppDir().front(), '/');
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(GetIniFileName({"my.ini"}), here + "/my.ini");
    EXPECT_EQ(GetIniFileName({"../my.ini"}), here + "/../my.ini");
    SetAppDirForTesting("/opt/tv");
    EXPECT_EQ(GetAppDir(), "/opt/tv/");
    SetAppDirForTesting("");
    EXPECT_EQ(GetAppDir(), platform::fs::ProgramDir());
}

TEST(SettingsTest, PathHelpers) {
    EXPECT_EQ(ExtractFilePath("/a/b/c.sav"), "/a/b/");
    EXPECT_EQ(ExtractFilePath("C:\\Civ3\\Saves\\Auto"), "C:\\Civ3\\Saves\\");
    EXPECT_EQ(ExtractFilePath("name"), "");
    EXPECT_EQ(IncludeTrailingSeparator("/out"), "/out/");
    EXPECT_EQ(IncludeTrailingSeparator("/out/"), "/out/");
    EXPECT_EQ(IncludeTrailingSeparator(""), "");
    EXPECT_EQ(SettingPath("", "OutputDir"), "");
}

TEST(RuleStreamTest, NewNodesAndFreeingTheList) {
    TRuleStream* head = nullptr;
    FreeRuleStreams(head); // nothing to do
    TRuleStream** tail = &head;
    for (int i = 0; i < 100000; ++i) { // a long list frees without deep recursion
        *tail = NewRuleStream();
        ASSERT_NE((*tail)->Stream, nullptr);
        EXPECT_EQ((*tail)->Stream->Size(), 0);
        EXPECT_EQ((*tail)->Accepted + (*tail)->Rejected, 0);
        tail = &(*tail)->Next;
    }
    FreeRuleStreams(head);
    EXPECT_EQ(head, nullptr);
}

TEST(DataDefinitionTest, IterationNames) {
    EXPECT_EQ(FormatIterationNumber(42), "00000042");
    EXPECT_EQ(FormatIterationNumber(123456789), "123456789");
    EXPECT_EQ(FormatIterationNumber(0), "00000000");
}

} // namespace
