#pragma once
// The game's main window, found by the caption of each edition, and the keys typed into it.

#include "terravane/DataDefinition.h"
#include "terravane/GameWine.h"

#include <string>

class Host;
class MainView;

// The status line when a key string was not typed because the game's window could not be
// activated.
inline constexpr const char* kGameWindowNotFound = "The game's window was not found: no keys were typed";

// Keys the game's window could not take fail the pass as a failed analysis does: the search
// pauses and tries a new game, and the sixth failure in a row ends it. The status says why (the
// game's window is gone, or only another program's window bears its title), after which key
// string of the same dialog nothing was typed when `typedBefore` names one, then `more`.
void FailForKeysNotTyped(const TConfigInfo& config, TSearchState& search, Host& host, MainView& view,
                         const std::string& more = std::string(), const std::string& typedBefore = std::string());

enum class GameFound { Yes, No, Ambiguous };

// Sets GameTitle, GameWindow and GameProcess from the game's window as ChooseGameWindow finds it:
// the first caption that windows of exactly one Wine program bear. When none does, warns that the
// game is not running; when windows of that caption belong to more than one Wine program, warns
// that the game cannot be told among them. Either way GameTitle is empty, GameWindow and
// GameProcess are 0.
GameFound FindGameWindow(TConfigInfo& config, Host& host);

// Types the key string into the game's own window: one titled GameTitle of the process
// GameProcess (or of one it started), never another program's of that title; GameWindow is the
// window typed into. False, with nothing typed, when the game has no window that could be
// activated: the attempt fails then (FailForKeysNotTyped), and when windows of the title
// belong to other programs the status and the cause say so.
bool TypeIntoGame(TConfigInfo& config, TSearchState& search, Host& host, MainView& view, const std::string& keys);
