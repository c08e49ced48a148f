#include "terravane/GameWindow.h"

#include "terravane/Host.h"

#include "platform/ui/Dialogs.h"

void FindGameWindow(TConfigInfo& config, Host& host) {
    const auto [title, window] = FirstGameWindow([&](const std::string& t) { return host.FindWindow(t); });
    config.GameTitle = title;
    config.GameWindow = window;
    if (window != 0) {
        host.UseWineOfWindow(window);
        return;
    }
    platform::ui::ShowWarning(
        "CIV3/PTW/C3C is not currently running!  Please remember to start CIV before activating Terravane.");
}

void FailForMissingGameWindow(TSearchState& search, MainView& view) {
    ++search.Failures;
    search.StopFlag = true;
    search.RetryFlag = true;
    search.FailureCause = "no game window";
    view.SetStatusText(0, kGameWindowNotFound);
}
