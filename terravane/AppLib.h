#pragma once
// The program folder, the settings file and paths of settings; shared by Terravane and
// Quenmoril.

#include "terravane/DataDefinition.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The folder of the running program with a trailing "/" (the link to the program resolved).
std::string GetAppDir();
// Tests put the program folder elsewhere; an empty text restores the real one.
void SetAppDirForTesting(const std::string& folder);

// The settings file: the first argument when there is one, else the program's own path with its
// extension (if any) replaced by ".INI" (".../bin/Terravane" gives ".../bin/Terravane.INI").
// `arguments` are the command-line arguments after the program name. Always an absolute path: a
// relative argument is taken from the current folder at the call (start-up).
std::string GetIniFileName(const std::vector<std::string>& arguments);

// The settings file's section and keys.
inline constexpr const char* kConfigSection = "Config";
inline constexpr const char* kDefaultOutputDir = "c:\\Civ3Maps";
inline constexpr const char* kDefaultAutoSaveDir =
    "C:\\Program Files\\Infogrames Interactive\\Civilization III\\Saves\\Auto";

// A number of the settings with the range and step of its control in Setup, which keeps the
// value inside. The settings file's values are taken as they stand.
struct SettingRange {
    std::int32_t TConfigInfo::*field;
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t step;
};
inline constexpr SettingRange kSettingRanges[] = {
    {&TConfigInfo::Delay4NewGame, 2000, 120000, 1000},
    {&TConfigInfo::Delay4SaveGame, 1000, 120000, 1000},
    {&TConfigInfo::Delay4Keystrokes, 0, 10000, 50},
    {&TConfigInfo::Delay4CivDialogs, 500, 20000, 1000},
    {&TConfigInfo::MaxAcceptGame, 10, 10000, 50},
    {&TConfigInfo::NoRun2RestartC3C, 2, 256, 25},
    {&TConfigInfo::Delay4RestartC3C, 5000, 90000, 1000},
    {&TConfigInfo::JPGCompressionQuality, 25, 100, 1},
};
// The entry of kSettingRanges for a field of it.
const SettingRange& RangeOf(std::int32_t TConfigInfo::*field);

// The wait in milliseconds of a delay setting, `offset` added: the setting as it stands, but no
// longer than Setup's maximum for it (a hand-edited value would leave the window deaf to Stop and
// close for days) and no shorter than nothing.
int SettingDelay(const TConfigInfo& config, std::int32_t TConfigInfo::*delay, std::int32_t offset = 0);

// Reads the 15 keys into the configuration, each with its default when missing or when it is not
// a 32-bit integer; the values are taken as they stand.
void LoadSettings(TConfigInfo& config, const std::string& iniFileName);
// Writes the 13 keys that the user can change.
void SaveSettings(const TConfigInfo& config, const std::string& iniFileName);

// A folder setting as an absolute native path. "X:\..." names a Wine drive: resolved through
// Wine's drive mapping, names matched ignoring case, ".." stopping at the drive's root. "/..." is
// a native path. Any other is in Windows form, either separator taken ("\maps" is /maps;
// "maps", "..\maps" and "../maps" are relative), and a relative one is taken from the program's
// folder, where the settings file and the viewer are, so that both programs find the same folder
// wherever they were started from. Empty stays empty. A network path ("\\server\share",
// "//server/share"), a drive-relative one ("c:maps") or one holding a control character or bytes
// that are not UTF-8 text raises std::runtime_error with a message naming the setting `key` and
// the `program` that refuses it, with an example of that setting.
std::string SettingPath(const std::string& setting, const char* key, const char* program = "Terravane");
// The folder a file or folder dialog starts in for a setting: its native path, empty when the
// setting is refused (the dialog then starts where it would without one).
std::string DialogFolder(const std::string& setting);
// The folder part of a path, up to and including its last separator ("/" or "\").
std::string ExtractFilePath(const std::string& path);
// A native path with one trailing "/".
std::string IncludeTrailingSeparator(const std::string& path);

// Kept maps' names. Under Wine "00000042.SAV" and "00000042.sav" are one file, to the game and to
// the player: names are compared ignoring the case of ASCII letters, as Wine compares them.

// The name with its ASCII letters upper-cased: equal for names equal ignoring case.
std::string NameKey(std::string_view name);
// The save (".sav") or picture (".jpg") beside the kept map's record `setPath`: of the entries
// whose names equal the record's name with that extension ignoring case, the one in the record's
// own case ("00000042.SET" gives "00000042.SAV"), else the first in name order that no other
// record of the folder names in its own case. The record's own-case name when there is none.
std::string MapFileBeside(const std::string& setPath, std::string_view extension);
