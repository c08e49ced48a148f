#pragma once
// The game's own files in its folder, by edition, and the check at Start that the game folder
// which AutoSaveDir gives is the running game's.

#include "terravane/DataDefinition.h"

#include <string>
#include <vector>

class Host;

// An edition's INI file (with its section) and program in its folder.
struct GameFiles {
    const char* ini;
    const char* section;
    const char* program;
};

// By TSearchState::GameVersion: 0 (and anything unknown) the base game, 1 Play the World or Gold,
// 2 Conquests or Complete.
const GameFiles& GameFilesOf(int gameVersion);

// Whether the native folder holds the edition's program or its INI file, each found ignoring
// case. A fresh install has the program and no INI yet.
bool HoldsGame(const std::string& folder, int gameVersion);

// Why the game folder `gameDir` (native, two levels above the setting `autoSaveSetting`) is not
// the running game's, the edition `gameVersion` titled `title`: it does not exist, or holds
// neither that edition's program nor its INI. The text names the setting, the folder it gives
// and the first of `processFolders` (the folders the game's process runs from, as
// GameProcessFolders gives them) that holds the game. Empty when `gameDir` holds the game.
std::string GameFolderRefusal(const std::string& autoSaveSetting, const std::string& gameDir, int gameVersion,
                              const std::string& title, const std::vector<std::string>& processFolders);

// The check at Start, before anything is written or typed: false, after an error box that says
// what GameFolderRefusal says, when `gameDir` is not the running game's folder.
bool CheckGameFolder(const TConfigInfo& config, const TSearchState& search, Host& host, const std::string& gameDir);
