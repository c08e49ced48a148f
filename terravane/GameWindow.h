#pragma once
// The game's main window, found by the caption of each edition.

#include "terravane/DataDefinition.h"

#include <array>

class Host;

// The editions' window captions in the order they are looked for: the base game, Play the World,
// Conquests, the Complete edition and the Gold edition.
inline constexpr const char* kTitleBaseGame = "Civilization III";
inline constexpr const char* kTitlePlayTheWorld = "Civilization III: Play the World";
inline constexpr const char* kTitleConquests = "Civilization III: Conquests";
inline constexpr const char* kTitleComplete = "Civilization III: Complete";
inline constexpr const char* kTitleGold = "Civilization III: Gold Edition";
inline constexpr std::array<const char*, 5> kGameTitles{kTitleBaseGame, kTitlePlayTheWorld, kTitleConquests,
                                                        kTitleComplete, kTitleGold};

// Sets GameTitle and GameWindow from the first caption that a top-level window bears; warns when
// none does (GameTitle empty, GameWindow 0).
void FindGameWindow(TConfigInfo& config, Host& host);
