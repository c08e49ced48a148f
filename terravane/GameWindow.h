#pragma once
// The game's main window, found by the caption of each edition.

#include "terravane/DataDefinition.h"
#include "terravane/GameWine.h"

class Host;

// Sets GameTitle and GameWindow from the first caption that a top-level window bears; warns when
// none does (GameTitle empty, GameWindow 0).
void FindGameWindow(TConfigInfo& config, Host& host);
