#include "terravane/GameWindow.h"

#include "terravane/Host.h"

#include "platform/ui/Dialogs.h"

GameFound FindGameWindow(TConfigInfo& config, Host& host) {
    const GameWindowChoice game = ChooseGameWindow([&](const std::string& title) { return host.WindowsTitled(title); },
                                                   [&](long process) { return host.IsWineProgram(process); });
    config.GameWindow = game.window;
    config.GameProcess = game.process;
    config.GameTitle = game.window != 0 ? game.title : std::string();
    if (game.window != 0) {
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

namespace {

void Fail(TSearchState& search, MainView& view, const std::string& cause, const std::string& status) {
    ++search.Failures;
    search.StopFlag = true;
    search.RetryFlag = true;
    search.FailureCause = cause;
    view.SetStatusText(0, status);
}

} // namespace

void FailForKeysNotTyped(const TConfigInfo& config, TSearchState& search, Host& host, MainView& view,
                         const std::string& more, const std::string& typedBefore) {
    const std::string after = typedBefore.empty() ? std::string() : " after \"" + typedBefore + "\"";
    if (host.OnlyOtherProgramsTitled(config.GameTitle, config.GameProcess))
        Fail(search, view, "no game window, only another program's titled \"" + config.GameTitle + "\"",
             "No keys were typed" + after + ": the only window titled \"" + config.GameTitle +
                 "\" is another program's" + more);
    else
        Fail(search, view, "no game window", kGameWindowNotFound + after + more);
}

bool TypeIntoGame(TConfigInfo& config, TSearchState& search, Host& host, MainView& view, const std::string& keys) {
    if (const TWindowHandle window = host.SendKeys(config.GameTitle, config.GameProcess, keys)) {
        config.GameWindow = window;
        return true;
    }
    FailForKeysNotTyped(config, search, host, view);
    return false;
}
