#include "terravane/GameWine.h"

#include "platform/fs/FileSystem.h"
#include "platform/keys/Desktop.h"
#include "platform/process/Process.h"

std::pair<std::string, unsigned long> FirstGameWindow(const std::function<unsigned long(const std::string&)>& find) {
    for (const char* title : kGameTitles)
        if (unsigned long window = find(title)) return {title, window};
    return {std::string(), 0};
}

bool UseWineOfProcess(long pid) {
    if (pid <= 0 || pid > 0x7fffffffL) return false;
    auto wine = platform::process::WineOfProcess(int(pid));
    if (!wine) return false;
    platform::fs::SetGameWinePrefix(wine->prefix);
    platform::process::SetWineRuntime(*wine);
    return true;
}

bool UseWineOfRunningGame() {
    try {
        platform::keys::Desktop desktop;
        const auto [title, window] = FirstGameWindow([&](const std::string& t) { return desktop.FindWindow(t); });
        return window != 0 && UseWineOfProcess(desktop.WindowPid(window));
    } catch (const platform::keys::DesktopError&) {
        return false; // no X display: no game window either
    }
}
