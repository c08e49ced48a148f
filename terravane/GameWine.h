#pragma once
// The game's window by the captions of its editions, and the Wine that runs it; shared by
// Terravane and Quenmoril so both resolve the game's drives through the same prefix.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The editions' window captions in the order they are looked for: the base game, Play the World,
// Conquests, the Complete edition and the Gold edition.
inline constexpr const char* kTitleBaseGame = "Civilization III";
inline constexpr const char* kTitlePlayTheWorld = "Civilization III: Play the World";
inline constexpr const char* kTitleConquests = "Civilization III: Conquests";
inline constexpr const char* kTitleComplete = "Civilization III: Complete";
inline constexpr const char* kTitleGold = "Civilization III: Gold Edition";
inline constexpr std::array<const char*, 5> kGameTitles{kTitleBaseGame, kTitlePlayTheWorld, kTitleConquests,
                                                        kTitleComplete, kTitleGold};

namespace platform::keys {
class Desktop;
}

// A top-level window and the process that owns it as the window says (0 when it does not say).
struct TitledWindow {
    unsigned long window = 0;
    long process = 0;
};

// The top-level windows of the desktop whose title equals `title`, as Desktop::FindWindows orders
// them, each with its process.
std::vector<TitledWindow> FindTitledWindows(platform::keys::Desktop& desktop, const std::string& title);

// Whether the number can be a process's.
bool ValidProcess(long process);
// Whether the process is a Wine program (every program Wine runs is).
bool IsWineProcess(long process);

// The game's window as found among the windows of its captions.
struct GameWindowChoice {
    std::string title; // empty when no game was found
    unsigned long window = 0; // 0 when no game was found or it is ambiguous
    long process = 0;
    // Windows of the caption found belong to more than one Wine program: which of them is the
    // game cannot be told, and none is taken.
    bool ambiguous = false;
};

// The game is a Wine program showing a window of an edition's caption: the first caption of
// kGameTitles that windows of exactly one Wine program bear. Windows of other programs (a
// terminal titled like the game) are passed over. `windowsTitled` gives the windows whose title
// equals the text, the one to take first; `isWine` tells a Wine program.
GameWindowChoice ChooseGameWindow(const std::function<std::vector<TitledWindow>(const std::string&)>& windowsTitled,
                                  const std::function<bool(long)>& isWine);

// What the status and the messages say when windows of the caption belong to more than one Wine
// program.
std::string AmbiguousGameText(const std::string& title);

// The folders a Wine program runs from, the most telling first: the folder of the Windows program
// that its command line names (Wine shows that program's path, "C:\...\Civ3Conquests.exe" or a
// native one, in place of its loader or after it; a relative one is taken from `current`), then
// its current folder `current`. A Windows path stays one ("C:\...\Conquests"); the others are
// native.
std::vector<std::string> ProgramFolders(const std::optional<std::vector<std::string>>& commandLine,
                                        const std::optional<std::string>& current);
// The same for process `process` as it shows them now; empty when it cannot be read.
std::vector<std::string> GameProcessFolders(long process);

// The Wine that runs process `pid` (its loader and prefix) becomes the one that drive paths
// resolve through and that goes with every program started from here; false, changing
// nothing, when it cannot be told.
bool UseWineOfProcess(long pid);

// The same for the game's window on the X display ($DISPLAY): a program that did not start
// from the game (Quenmoril started by hand) finds the game's prefix as Terravane does. False,
// changing nothing, without a display, a game window, or a Wine that can be told from it.
bool UseWineOfRunningGame();
