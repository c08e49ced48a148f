/*
 * Picks the game's window among the windows that Wine programs show under each edition's caption,
 * finds the folders a Wine program runs from, and makes that program's Wine the one used for drive
 * paths and started programs. ChooseGameWindow takes its window lookup and its Wine test as
 * functions, so Host and UseWineOfRunningGame feed it the live desktop while other callers can
 * feed it lists. ProgramFolders works from a given command line and current folder;
 * GameProcessFolders reads both from the running process. UseWineOfProcess sets the prefix and
 * runtime that later path and process calls share.
 */
#include "terravane/GameWine.h"

#include "platform/fs/FileSystem.h"
#include "platform/keys/Desktop.h"
#include "platform/process/Process.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

GameWindowChoice ChooseGameWindow(const std::function<std::vector<TitledWindow>(const std::string&)>& windowsTitled,
                                  const std::function<bool(long)>& isWine) {
    // Captions are tried in kGameTitles order, and the first with any Wine window decides; later
    // captions are not reached even when that one is ambiguous.
    for (const char* title : kGameTitles) {
        GameWindowChoice choice;
        std::set<long> programs;
        for (const TitledWindow& w : windowsTitled(title)) {
            // A nonpositive process means the window does not name its owner, so it is skipped
            // before isWine is asked.
            if (w.process <= 0 || !isWine(w.process)) continue;
            // Only the first window of the first Wine program is kept: for windows of processes 7,
            // 7 and 9, the choice stays on 7's first window and programs ends with two members, so
            // the caption is ambiguous.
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

// The upper bound keeps the int casts at the platform calls from overflowing.
bool ValidProcess(long process) { return process > 0 && process <= 0x7fffffffL; }

bool IsWineProcess(long process) { return ValidProcess(process) && platform::process::IsWineProgram(int(process)); }

namespace {

bool EndsWithExe(const std::string& name) {
    // The last four characters are compared case-insensitively, so "CIV3CONQUESTS.EXE" counts.
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".exe";
}

// The folder of the program named by `program` (a Windows path, a native one or one relative to
// `current`), without its trailing separator but for a root.
std::optional<std::string> ProgramFolder(const std::string& program, const std::optional<std::string>& current) {
    const std::size_t cut = program.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? std::string() : program.substr(0, cut);
    // For "C:\Civ3\Civ3Conquests.exe" the folder is "C:\Civ3"; for "C:\Civ3Conquests.exe" the cut
    // leaves "C:", so the root "C:\" is built from the first two characters.
    if (platform::fs::IsDrivePath(program)) return folder.size() <= 2 ? program.substr(0, 2) + "\\" : folder;
    // For "/Civ3Conquests.exe" the folder is empty, so the root "/" is returned.
    if (!program.empty() && program.front() == '/') return folder.empty() ? std::string("/") : folder;
    if (!current) return std::nullopt;
    std::string relative = folder;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    // Backslashes become slashes, so "a\bin\game.exe" under current "/home/g" gives
    // "/home/g/a/bin".
    return relative.empty() ? *current : *current + "/" + relative;
}

} // namespace

std::vector<std::string> ProgramFolders(const std::optional<std::vector<std::string>>& commandLine,
                                        const std::optional<std::string>& current) {
    std::vector<std::string> folders;
    if (commandLine) {
        // The program is the first argument that is not Wine's loader.
        for (const std::string& arg : *commandLine) {
            const std::string name = arg.substr(arg.find_last_of("/\\") + 1); // npos + 1 == 0
            if (platform::process::IsWineLoaderFile(name)) continue;
            // The first argument that is not the loader decides: when it is not an .exe, no
            // program folder is added.
            if (EndsWithExe(name))
                if (auto folder = ProgramFolder(arg, current)) folders.push_back(*folder);
            break;
        }
    }
    // The current folder goes last, and only when it differs from the program's folder, so no
    // folder is listed twice.
    if (current && std::find(folders.begin(), folders.end(), *current) == folders.end()) folders.push_back(*current);
    return folders;
}

std::vector<std::string> GameProcessFolders(long process) {
    if (!ValidProcess(process)) return {};
    return ProgramFolders(platform::process::CommandLineOf(int(process)),
                          platform::process::CurrentFolderOf(int(process)));
}

bool UseWineOfProcess(long pid) {
    if (!ValidProcess(pid)) return false;
    auto wine = platform::process::WineOfProcess(int(pid));
    if (!wine) return false;
    // The prefix and the runtime are set together from one lookup, so drive paths and started
    // programs use the same Wine.
    platform::fs::SetGameWinePrefix(wine->prefix);
    platform::process::SetWineRuntime(*wine);
    return true;
}

bool UseWineOfRunningGame() {
    try {
        // Opens a Desktop of its own, so this works without a Host.
        platform::keys::Desktop desktop;
        const GameWindowChoice game = ChooseGameWindow(
            [&](const std::string& title) { return FindTitledWindows(desktop, title); }, IsWineProcess);
        return game.window != 0 && UseWineOfProcess(game.process);
    } catch (const platform::keys::DesktopError&) {
        return false; // no X display: no game window either
    }
}
