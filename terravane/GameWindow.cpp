#include "terravane/GameWindow.h"

#include "terravane/Host.h"

#include "platform/ui/Dialogs.h"

void FindGameWindow(TConfigInfo& config, Host& host) {
    config.GameTitle.clear();
    for (const char* title : kGameTitles) {
        config.GameWindow = host.FindWindow(title);
        if (config.GameWindow != 0) {
            config.GameTitle = title;
            host.UseWineOfWindow(config.GameWindow);
            return;
        }
    }
    platform::ui::ShowWarning(
        "CIV3/PTW/C3C is not currently running!  Please remember to start CIV before activating Terravane.");
}
