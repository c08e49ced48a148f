// The game folder that AutoSaveDir gives, checked against the running edition's own files, and
// the folders the game's process runs from as its command line and current folder tell them.

#include "terravane/GameFolder.h"
#include "terravane/GameWine.h"

#include "platform/fs/FileSystem.h"
#include "platform/tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using platform::test::TempDir;
using platform::test::WriteFile;

namespace {

using Args = std::vector<std::string>;
using Folders = std::vector<std::string>;

// Wine shows the Windows program it runs in place of its loader, or after it, by the path it was
// given; the program's folder comes first, then the current folder. A process that names no
// Windows program (the stand-in game, a program of this machine) has its current folder alone.
TEST(ProgramFoldersTest, TheProgramsFolderFirstThenTheCurrentOne) {
    struct Case {
        const char* what;
        std::optional<Args> commandLine;
        std::optional<std::string> current;
        Folders folders;
    } cases[] = {
        {"a Windows program as Wine shows it", Args{"C:\\Games\\Civ3\\Conquests\\Civ3Conquests.exe", "", ""},
         "/home/u", Folders{"C:\\Games\\Civ3\\Conquests", "/home/u"}},
        {"a native program after the loader", Args{"/usr/lib/wine/wine64", "/g/Civ3/Conquests/Civ3Conquests.exe"},
         "/home/u", Folders{"/g/Civ3/Conquests", "/home/u"}},
        {"a Windows program after the preloader, any case", Args{"wine64-preloader", "c:/x/CIV3CONQUESTS.EXE", "-q"},
         "/home/u", Folders{"c:/x", "/home/u"}},
        {"a program named in its own folder", Args{"wine", "Civ3Conquests.exe"}, "/g/Conquests",
         Folders{"/g/Conquests"}},
        {"a program below the current folder", Args{"wine", "Conquests\\Civ3Conquests.exe"}, "/g",
         Folders{"/g/Conquests", "/g"}},
        {"a relative program without a current folder", Args{"wine", "Civ3Conquests.exe"}, std::nullopt, Folders{}},
        {"a Windows program in a drive's root", Args{"D:\\Civ3Conquests.exe"}, "/", Folders{"D:\\", "/"}},
        {"a native program in the root", Args{"wine", "/Civ3Conquests.exe"}, "/g", Folders{"/", "/g"}},
        {"the stand-in game", Args{"/bin/standin-wine/wine", "--game-dir", "/g"}, "/g", Folders{"/g"}},
        {"a program of this machine", Args{"/usr/bin/xterm", "-e", "x.exe"}, "/g", Folders{"/g"}},
        {"a command line that cannot be read", std::nullopt, "/g", Folders{"/g"}},
        {"nothing that can be read", std::nullopt, std::nullopt, Folders{}},
    };
    for (const Case& c : cases) EXPECT_EQ(ProgramFolders(c.commandLine, c.current), c.folders) << c.what;
    EXPECT_TRUE(GameProcessFolders(0).empty());
}

// A Complete install: the base game in "Civilization III", Conquests (its program named in
// capitals, no INI yet, as a fresh install) in "Conquests" below it, Play the World (its INI
// alone) in "Civ3PTW", and folders named like its files in "Civ3PTW/Folders". A drive c: of a
// Wine prefix leads to the install's folder.
class GameFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"Saves/Auto", "Conquests", "Civ3PTW/Folders/civ3ptw.exe", "Civ3PTW/Folders/ptw.ini"})
            std::filesystem::create_directories(Base() + folder);
        WriteFile(Base() + "Civilization3.exe", "MZ");
        WriteFile(Base() + "civilization3.ini", "[Civilization III]\r\n");
        WriteFile(Base() + "Conquests/CIV3CONQUESTS.EXE", "MZ");
        WriteFile(Base() + "Civ3PTW/PTW.INI", "[Civ3PTW]\r\n");
        std::filesystem::create_directories(dir / "prefix/dosdevices");
        std::filesystem::create_directory_symlink(dir.Path(), dir / "prefix/dosdevices/c:");
        platform::fs::SetGameWinePrefix(dir / "prefix");
    }
    void TearDown() override { platform::fs::SetGameWinePrefix(""); }

    std::string Base() const { return dir / "Civilization III/"; }

    TempDir dir;
};

TEST_F(GameFolderTest, AFolderHoldsTheGameWithItsProgramOrItsIni) {
    struct Case {
        std::string folder;
        int version;
        bool holds;
    } cases[] = {
        {Base(), 0, true},
        {Base(), 1, false},
        {Base(), 2, false},
        {Base() + "Conquests/", 2, true},
        {Base() + "Conquests", 2, true},
        {Base() + "Conquests/", 0, false},
        {Base() + "Civ3PTW/", 1, true},
        {Base() + "Civ3PTW/Folders/", 1, false}, // folders of the names are no files
        {Base() + "Conquets/", 2, false},
        {Base() + "Saves/Auto/", 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(HoldsGame(c.folder, c.version), c.holds) << c.folder << " " << c.version;
}

// The folder refused names the setting and what the folder lacks; of the folders the game runs
// from, the first that holds the game is named, in the form the process shows it, with the
// autosave folder to set below it.
TEST_F(GameFolderTest, ARefusalNamesTheSettingItsFolderAndTheFolderTheGameRunsFrom) {
    const std::string setting = "C:\\Civilization III\\Saves\\Auto";
    const std::string conquests = "The setting AutoSaveDir \"" + setting + "\" gives the game folder " + Base() +
                                  " (two levels above it), which holds neither Civ3Conquests.exe nor conquests.ini: "
                                  "it is not the folder of the running game, Civilization III: Conquests. ";
    struct Case {
        const char* what;
        std::string gameDir;
        int version;
        const char* title;
        Folders processFolders;
        std::string text;
    } cases[] = {
        {"the game's own folder", Base() + "Conquests/", 2, kTitleConquests, Folders{}, ""},
        {"the base game's folder for Conquests, the game's folder unknown", Base(), 2, kTitleConquests, Folders{},
         conquests + "Set AutoSaveDir in Setup to the game's autosave folder, Saves\\Auto in the folder of its "
                     "Civ3Conquests.exe, then press Start."},
        {"the game's folder as Wine shows it", Base(), 2, kTitleConquests,
         Folders{"C:\\Civilization III\\Conquests", "/home/u"},
         conquests + "The game runs from C:\\Civilization III\\Conquests: set AutoSaveDir in Setup to "
                     "C:\\Civilization III\\Conquests\\Saves\\Auto, then press Start."},
        {"the game's current folder, after a program folder that is not the game's", Base(), 2, kTitleConquests,
         Folders{"C:\\Civilization III", Base() + "Conquests"},
         conquests + "The game runs from " + Base() + "Conquests: set AutoSaveDir in Setup to " + Base() +
             "Conquests/Saves/Auto, then press Start."},
        {"no folder of the game's process holds the game", Base(), 2, kTitleComplete,
         Folders{"C:\\Civilization III", "/nowhere"},
         "The setting AutoSaveDir \"" + setting + "\" gives the game folder " + Base() + " (two levels above it), "
         "which holds neither Civ3Conquests.exe nor conquests.ini: it is not the folder of the running game, "
         "Civilization III: Complete. Set AutoSaveDir in Setup to the game's autosave folder, Saves\\Auto in the "
         "folder of its Civ3Conquests.exe, then press Start."},
        {"a mistyped folder", Base() + "Conquets/", 1, kTitlePlayTheWorld, Folders{"C:\\Civilization III\\Civ3PTW"},
         "The setting AutoSaveDir \"" + setting + "\" gives the game folder " + Base() + "Conquets/ (two levels above "
         "it), which does not exist: it is not the folder of the running game, Civilization III: Play the World. "
         "The game runs from C:\\Civilization III\\Civ3PTW: set AutoSaveDir in Setup to "
         "C:\\Civilization III\\Civ3PTW\\Saves\\Auto, then press Start."},
        {"a folder shown with its trailing separator", dir / "prefix/", 0, kTitleBaseGame,
         Folders{"C:\\Civilization III\\"},
         "The setting AutoSaveDir \"" + setting + "\" gives the game folder " + dir / "prefix/" + " (two levels above "
         "it), which holds neither Civilization3.exe nor civilization3.ini: it is not the folder of the running game, "
         "Civilization III. The game runs from C:\\Civilization III\\: set AutoSaveDir in Setup to "
         "C:\\Civilization III\\Saves\\Auto, then press Start."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameFolderRefusal(setting, c.gameDir, c.version, c.title, c.processFolders), c.text) << c.what;
}

// A folder with the game's INI and not its program is a fresh install's only while the game runs
// from no other folder: an earlier search wrote conquests.ini into the base game's folder that the
// default AutoSaveDir gives.
TEST_F(GameFolderTest, AnIniAloneIsTheGamesFolderOnlyWhenTheGameRunsFromNoOther) {
    WriteFile(Base() + "conquests.ini", "[Conquests]\r\nPlayIntro=0\r\n");
    const std::string setting = "C:\\Civilization III\\Saves\\Auto";
    const std::string stray = "The setting AutoSaveDir \"" + setting + "\" gives the game folder " + Base() +
                              " (two levels above it), which holds conquests.ini but not Civ3Conquests.exe: it is not "
                              "the folder of the running game, Civilization III: Conquests. ";
    struct Case {
        const char* what;
        std::string gameDir;
        int version;
        Folders processFolders;
        std::string text;
    } cases[] = {
        {"the game's folder unknown", Base(), 2, Folders{}, ""},
        {"the game runs from the folder", Base(), 2, Folders{"C:\\Civilization III"}, ""},
        {"the game runs from another folder", Base(), 2, Folders{"C:\\Civilization III\\Conquests"},
         stray + "The game runs from C:\\Civilization III\\Conquests: set AutoSaveDir in Setup to "
                 "C:\\Civilization III\\Conquests\\Saves\\Auto, then press Start."},
        {"Play the World's INI alone, the game running from it", Base() + "Civ3PTW/", 1,
         Folders{"C:\\Civilization III\\Civ3PTW"}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameFolderRefusal(setting, c.gameDir, c.version, kTitleConquests, c.processFolders), c.text)
            << c.what;
}

} // namespace
