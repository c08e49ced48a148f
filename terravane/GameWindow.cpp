/*
 * Finds the game's window at Start and types key strings into it, failing the search pass with a
 * status line and a cause when keys cannot reach the game. FindGameWindow stores the chosen
 * window, process and title in the config and switches to the game's Wine. TypeIntoGame relies on
 * those fields and moves GameWindow to the window that took the keys. GameKeyboard returns the
 * keyboard to the game after Terravane's window is hidden and shown again; Hiding must come before
 * Shown, which acts only when the game had the keyboard.
 */
#include "terravane/GameWindow.h"

#include "terravane/Host.h"

#include "platform/ui/Dialogs.h"

GameFound FindGameWindow(TConfigInfo& config, Host& host) {
    const GameWindowChoice game = ChooseGameWindow([&](const std::string& title) { return host.WindowsTitled(title); },
                                                   [&](long process) { return host.IsWineProgram(process); });
    config.GameWindow = game.window;
    config.GameProcess = game.process;
    // The title is kept only with a window, so an ambiguous choice, whose title names the
    // contested caption, leaves GameTitle empty.
    config.GameTitle = game.window != 0 ? game.title : std::string();
    if (game.window != 0) {
        // From here on, drive paths and started programs go through the game's own Wine.
        host.UseWineOfWindow(game.window);
        return GameFound::Yes;
    }
    // Which window is the game's cannot be told, so no key may be typed into any of them.
    if (game.ambiguous) {
        platform::ui::ShowWarning(AmbiguousGameText(game.title));
        return GameFound::Ambiguous;
    }
    platform::ui::ShowWarning(
        "CIV3/PTW/C3C is not currently running!  Please remember to start CIV before activating Terravane.");
    return GameFound::No;
}

void FailPass(TSearchState& search, MainView& view, const std::string& cause, const std::string& status) {
    // Failures only counts up here; StopFlag and RetryFlag together end this pass and ask for a
    // new game.
    ++search.Failures;
    search.StopFlag = true;
    search.RetryFlag = true;
    search.FailureCause = cause;
    view.SetStatusText(0, status);
}

void FailForKeysNotTyped(const TConfigInfo& config, TSearchState& search, Host& host, MainView& view,
                         const KeysTyped& typed, const std::string& more, const std::string& typedBefore) {
    const std::string after = typedBefore.empty() ? std::string() : " after \"" + typedBefore + "\"";
    // A nonzero window means the game's window was activated and some keys may have gone in before
    // another window took the keyboard; with no window, the checks tell a vanished game from a
    // lookalike window of another program.
    if (typed.window != 0)
        FailPass(search, view, "another window took the keyboard from the game's", kGameWindowLostKeyboard + more);
    else if (host.OnlyOtherProgramsTitled(config.GameTitle, config.GameProcess))
        FailPass(search, view, "no game window, only another program's titled \"" + config.GameTitle + "\"",
                 "No keys were typed" + after + ": the only window titled \"" + config.GameTitle +
                     "\" is another program's" + more);
    else
        FailPass(search, view, "no game window", kGameWindowNotFound + after + more);
}

bool TypeIntoGame(TConfigInfo& config, TSearchState& search, Host& host, MainView& view, const std::string& keys,
                  const std::string& typedBefore) {
    const KeysTyped typed = host.SendKeys(config.GameTitle, config.GameProcess, keys);
    // Kept even when typing fails, so GameWindow follows the window last activated.
    if (typed.window != 0) config.GameWindow = typed.window;
    if (typed) return true;
    FailForKeysNotTyped(config, search, host, view, typed, std::string(), typedBefore);
    return false;
}

void GameKeyboard::Hiding(TWindowHandle game) { gameHadKeyboard_ = host_.HoldsKeyboard(game); }

void GameKeyboard::Shown(TWindowHandle game, TWindowHandle shown) {
    // Cleared before waiting, so a second Shown without a new Hiding does nothing.
    if (!gameHadKeyboard_) return;
    gameHadKeyboard_ = false;
    // Polls `pending` until it turns false or `bound` milliseconds of steady time pass, handling
    // messages each round so the window can map.
    const auto waitWhile = [&](std::int64_t bound, const auto& pending) {
        const std::int64_t end = host_.SteadyMilliseconds() + bound;
        while (pending() && host_.SteadyMilliseconds() < end) {
            // The toolkit maps the window as its events are handled.
            host_.ProcessMessages();
            host_.Sleep(kPoll);
        }
    };
    waitWhile(kShowWait, [&] { return !host_.IsShown(shown); });
    // A manager that gives the keyboard to the windows it shows does so as it shows them, or a
    // little later on a loaded machine.
    if (manager_ != Manager::LeavesIt) waitWhile(kManagerWait, [&] { return host_.HoldsKeyboard(game); });
    const bool left = !host_.HoldsKeyboard(game);
    // Unknown becomes one kind at the first show; afterwards it changes only from LeavesIt to
    // TakesKeyboard, when a later show finds the keyboard gone.
    if (left || manager_ == Manager::Unknown) manager_ = left ? Manager::TakesKeyboard : Manager::LeavesIt;
    if (left) host_.ActivateWindow(game);
}
