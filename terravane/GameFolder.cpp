/*
 * Decides at Start whether the game folder that AutoSaveDir gives is the running game's, and
 * refuses with an error box when it is not. GameFolderRefusal first looks in gameDir for the
 * edition's program. It then searches the process's folders for one that holds the game, and
 * accepts a folder with only the INI when no other folder runs the game or that folder is the same
 * one. When such a folder is found, the refusal names it and the autosave folder to set there.
 * CheckGameFolder gathers its inputs from the config, the search state and Host, then shows the
 * text.
 */
#include "terravane/GameFolder.h"

#include "terravane/Host.h"

#include "platform/fs/FileSystem.h"
#include "platform/ui/Dialogs.h"

#include <filesystem>
#include <system_error>

namespace {

// Indexed by GameFilesOf: entry 0 is the base game, 1 and 2 the later editions, so the order must
// match the GameVersion numbering.
const GameFiles kGameFiles[] = {
    {"civilization3.ini", "Civilization III", "Civilization3.exe"},
    {"ptw.ini", "Civ3PTW", "Civ3PTW.exe"},
    {"conquests.ini", "Conquests", "Civ3Conquests.exe"},
};

std::string WithSeparator(const std::string& folder) {
    // An empty folder stays empty rather than becoming "/", so a name appended to it stays
    // relative; "/games/civ3" gives "/games/civ3/", and "/games/civ3/" comes back unchanged.
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// A folder as the game's process shows it, made native: a Windows one through the game's prefix.
std::string NativeFolder(const std::string& folder) {
    return WithSeparator(platform::fs::IsDrivePath(folder) ? platform::fs::NativePath(folder) : folder);
}

// The autosave folder below a folder, in the folder's own form.
std::string AutoSaveFolderIn(const std::string& folder) {
    // A drive path gets a backslash unless it already ends in either separator, so "C:\Civ3" gives
    // "C:\Civ3\Saves\Auto", while "/g/civ3" gives "/g/civ3/Saves/Auto"; folder.back() needs a
    // non-empty folder, and the only caller passes a non-empty runsFrom.
    if (platform::fs::IsDrivePath(folder))
        return folder + (folder.back() == '\\' || folder.back() == '/' ? "" : "\\") + "Saves\\Auto";
    return folder + (folder.back() == '/' ? "" : "/") + "Saves/Auto";
}

} // namespace

const GameFiles& GameFilesOf(int gameVersion) {
    // Any number other than 1 or 2, negatives included, falls back to index 0, so the table is
    // never read out of range.
    return kGameFiles[gameVersion == 1 || gameVersion == 2 ? gameVersion : 0];
}

namespace {

bool Holds(const std::string& folder, const char* name) {
    std::error_code ec;
    // The error_code overload makes a missing or unreadable path count as absent instead of
    // throwing.
    return std::filesystem::is_regular_file(platform::fs::FindIgnoringCase(WithSeparator(folder) + name), ec);
}

bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code ec;
    // Compares filesystem identity, so two spellings of one folder match; a missing folder or an
    // error gives false.
    return std::filesystem::equivalent(a, b, ec);
}

} // namespace

bool HoldsGame(const std::string& folder, int gameVersion) {
    const GameFiles& files = GameFilesOf(gameVersion);
    // Either file counts, so a fresh install with the program and no INI yet passes.
    return Holds(folder, files.program) || Holds(folder, files.ini);
}

std::string GameFolderRefusal(const std::string& autoSaveSetting, const std::string& gameDir, int gameVersion,
                              const std::string& title, const std::vector<std::string>& processFolders) {
    const GameFiles& files = GameFilesOf(gameVersion);
    // The program in gameDir settles it at once, whatever folders the process shows.
    if (Holds(gameDir, files.program)) return std::string();
    std::string runsFrom;
    // Takes the first process folder, in ProgramFolders' order, that holds the edition; each is
    // made native for the check, but runsFrom keeps the form the process showed, for the message.
    for (const std::string& folder : processFolders)
        if (!folder.empty() && HoldsGame(NativeFolder(folder), gameVersion)) {
            runsFrom = folder;
            break;
        }
    // An INI alone is a fresh install's folder only when the game does not run from another one:
    // an earlier search wrote the game's INI into whatever folder AutoSaveDir gave.
    const bool holdsIni = Holds(gameDir, files.ini);
    if (holdsIni && (runsFrom.empty() || SameFolder(NativeFolder(runsFrom), gameDir))) return std::string();
    std::error_code ec;
    // Picks the most specific case: INI without program, an existing folder with neither file, or
    // no folder at all (is_directory also gives false on error).
    const std::string what = holdsIni ? std::string("holds ") + files.ini + " but not " + files.program
                             : std::filesystem::is_directory(gameDir, ec)
                                 ? std::string("holds neither ") + files.program + " nor " + files.ini
                                 : std::string("does not exist");
    std::string text = "The setting AutoSaveDir \"" + autoSaveSetting + "\" gives the game folder " + gameDir +
                       " (two levels above it), which " + what + ": it is not the folder of the running game, " +
                       title + ". ";
    if (!runsFrom.empty())
        return text + "The game runs from " + runsFrom + ": set AutoSaveDir in Setup to " + AutoSaveFolderIn(runsFrom) +
               ", then press Start.";
    return text + "Set AutoSaveDir in Setup to the game's autosave folder, Saves\\Auto in the folder of its " +
           files.program + ", then press Start.";
}

bool CheckGameFolder(const TConfigInfo& config, const TSearchState& search, Host& host, const std::string& gameDir) {
    const std::string refusal = GameFolderRefusal(config.AutoSaveDir, gameDir, search.GameVersion, config.GameTitle,
                                                  host.ProcessFolders(config.GameProcess));
    if (refusal.empty()) return true;
    platform::ui::ShowError(refusal);
    return false;
}
