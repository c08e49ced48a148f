#include "terravane/GameWine.h"

#include "platform/fs/FileSystem.h"
#include "platform/keys/Desktop.h"
#include "platform/process/Process.h"

#include <set>

GameWindowChoice ChooseGameWindow(const std::function<std::vector<TitledWindow>(const std::string&)>& windowsTitled,
                                  const std::function<bool(long)>& isWine) {
    for (const char* title : kGameTitles) {
        GameWindowChoice choice;
        std::set<long> programs;
        for (const TitledWindow& w : windowsTitled(title)) {
            if (w.process <= 0 || !isWine(w.process)) continue;
            if (programs.insert(w.process).second && programs.size() == 1) choice = {title, w.window, w.process, false};
        }
        if (programs.size() > 1) return GameWindowChoice{title, 0, 0, true};
        if (!programs.empty()) return choice;
    }
    return {};
}

std::string AmbiguousGameText(const std::string& title) {
    return "More than one Wine program shows a window titled \"" + title +
           "\": Terravane cannot tell which of them is the game and types into none. Close the others, then "
           "press Start.";
}

std::vector<TitledWindow> FindTitledWindows(platform::keys::Desktop& desktop, const std::string& title) {
    std::vector<TitledWindow> windows;
    for (const platform::keys::WindowId w : desktop.FindWindows(title)) windows.push_back({w, desktop.WindowPid(w)});
    return windows;
}

bool ValidProcess(long process) { return process > 0 && process <= 0x7fffffffL; }

bool IsWineProcess(long process) { return ValidProcess(process) && platform::process::IsWineProgram(int(process)); }

bool UseWineOfProcess(long pid) {
    if (!ValidProcess(pid)) return false;
    auto wine = platform::process::WineOfProcess(int(pid));
    if (!wine) return false;
    platform::fs::SetGameWinePrefix(wine->prefix);
    platform::process::SetWineRuntime(*wine);
    return true;
}

bool UseWineOfRunningGame() {
    try {
        platform::keys::Desktop desktop;
        const GameWindowChoice game = ChooseGameWindow(
            [&](const std::string& title) { return FindTitledWindows(desktop, title); }, IsWineProcess);
        return game.window != 0 && UseWineOfProcess(game.process);
    } catch (const platform::keys::DesktopError&) {
        return false; // no X display: no game window either
    }
}
