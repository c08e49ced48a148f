#pragma once
// The game's main window, found by the caption of each edition.

#include "terravane/DataDefinition.h"
#include "terravane/GameWine.h"

class Host;
class MainView;

// The status line when a key string was not typed because the game's window could not be
// activated.
inline constexpr const char* kGameWindowNotFound = "The game's window was not found: no keys were typed";

// Keys the game's window could not take fail the pass as a failed analysis does: the search
// pauses and tries a new game, and the sixth failure in a row ends it. The status says why.
void FailForMissingGameWindow(TSearchState& search, MainView& view);

// Sets GameTitle and GameWindow from the first caption that a top-level window bears; warns when
// none does (GameTitle empty, GameWindow 0).
void FindGameWindow(TConfigInfo& config, Host& host);
