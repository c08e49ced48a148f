#pragma once
// The game's main window, found by the caption of each edition, and the keys typed into it.

#include "terravane/DataDefinition.h"
#include "terravane/GameWine.h"
#include "terravane/Host.h"

#include <cstdint>
#include <string>

// The status line when a key string was not typed because the game's window could not be
// activated.
inline constexpr const char* kGameWindowNotFound = "The game's window was not found: no keys were typed";
// The status line when another window took the keyboard from the game's while a key string was
// typed.
inline constexpr const char* kGameWindowLostKeyboard =
    "Another window took the keyboard from the game's: the rest of the keys were not typed";

// The pass fails as a failed analysis does: the search pauses and tries a new game, and the
// sixth failure in a row ends it, naming `cause`; the status says `status`.
void FailPass(TSearchState& search, MainView& view, const std::string& cause, const std::string& status);

// Keys the game's window could not take fail the pass. The status says why (the game's window is
// gone, only another program's window bears its title, or another window took the keyboard from
// it while `typed` was typed), after which key string of the same dialog or pass nothing was
// typed when `typedBefore` names one, then `more`.
void FailForKeysNotTyped(const TConfigInfo& config, TSearchState& search, Host& host, MainView& view,
                         const KeysTyped& typed, const std::string& more = std::string(),
                         const std::string& typedBefore = std::string());

enum class GameFound { Yes, No, Ambiguous };

// Sets GameTitle, GameWindow and GameProcess from the game's window as ChooseGameWindow finds it:
// the first caption that windows of exactly one Wine program bear. When none does, warns that the
// game is not running; when windows of that caption belong to more than one Wine program, warns
// that the game cannot be told among them. Either way GameTitle is empty, GameWindow and
// GameProcess are 0.
GameFound FindGameWindow(TConfigInfo& config, Host& host);

// Types the key string into the game's own window: one titled GameTitle of the process
// GameProcess (or of one it started), never another program's of that title; GameWindow is the
// window typed into. False, with nothing more typed, when the game has no window that could be
// activated or another window took the keyboard from it: the attempt fails then
// (FailForKeysNotTyped), and the status and the cause say which, and after which key string of
// the same pass (`typedBefore`, empty: none) nothing was typed.
bool TypeIntoGame(TConfigInfo& config, TSearchState& search, Host& host, MainView& view, const std::string& keys,
                  const std::string& typedBefore = std::string());

// The game's keyboard while Terravane's main window is hidden for a picture and shown again.
// Some window managers give the keyboard to every window they show, whatever it asks; the game,
// which had it, would lose it until the next key string.
class GameKeyboard {
public:
    explicit GameKeyboard(Host& host) : host_(host) {}
    // The main window is to be hidden: whether the game has the keyboard is noted.
    void Hiding(TWindowHandle game);
    // The main window `shown` has just been asked to show. When the game had the keyboard: once
    // the window is shown and the window manager has taken the keyboard, or has let it be for as
    // long as it may take, the keyboard goes back to the game when it left it. Whether the manager
    // took it is remembered: one that did is waited for at every show, one that did not only at
    // the first. A manager later than that leaves the keyboard to the next key string, which
    // activates the game (and types nothing while another window has it).
    void Shown(TWindowHandle game, TWindowHandle shown);

    // How long the window may take to show, and the window manager to take the keyboard.
    static constexpr std::int64_t kShowWait = 2000;
    static constexpr std::int64_t kManagerWait = 2000;
    static constexpr int kPoll = 10;

private:
    Host& host_;
    bool gameHadKeyboard_ = false;
    enum class Manager { Unknown, TakesKeyboard, LeavesIt } manager_ = Manager::Unknown;
};
