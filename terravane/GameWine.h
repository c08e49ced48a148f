#pragma once
// The game's window by the captions of its editions, and the Wine that runs it; shared by
// Terravane and Quenmoril so both resolve the game's drives through the same prefix.

#include <array>
#include <functional>
#include <string>
#include <utility>

// The editions' window captions in the order they are looked for: the base game, Play the World,
// Conquests, the Complete edition and the Gold edition.
inline constexpr const char* kTitleBaseGame = "Civilization III";
inline constexpr const char* kTitlePlayTheWorld = "Civilization III: Play the World";
inline constexpr const char* kTitleConquests = "Civilization III: Conquests";
inline constexpr const char* kTitleComplete = "Civilization III: Complete";
inline constexpr const char* kTitleGold = "Civilization III: Gold Edition";
inline constexpr std::array<const char*, 5> kGameTitles{kTitleBaseGame, kTitlePlayTheWorld, kTitleConquests,
                                                        kTitleComplete, kTitleGold};

// The first caption of kGameTitles that `find` finds a window for, with that window; an empty
// caption and 0 when none. `find` gives the top-level window whose title equals the text, 0
// when there is none.
std::pair<std::string, unsigned long> FirstGameWindow(const std::function<unsigned long(const std::string&)>& find);

// The Wine that runs process `pid` (its loader and prefix) becomes the one that drive paths
// resolve through and that goes with every program started from here; false, changing
// nothing, when it cannot be told.
bool UseWineOfProcess(long pid);

// The same for the game's window on the X display ($DISPLAY): a program that did not start
// from the game (Quenmoril started by hand) finds the game's prefix as Terravane does. False,
// changing nothing, without a display, a game window, or a Wine that can be told from it.
bool UseWineOfRunningGame();
