#include "terravane/AppLib.h"

#include "platform/fs/FileSystem.h"
#include "platform/ini/IniFile.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace {

std::string& AppDirOverride() {
    static std::string folder;
    return folder;
}

} // namespace

std::string GetAppDir() {
    if (!AppDirOverride().empty()) return AppDirOverride();
    // Program paths on Linux may be longer than 255 characters; the whole folder is kept.
    return platform::fs::ProgramDir();
}

void SetAppDirForTesting(const std::string& folder) {
    AppDirOverride() = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::string GetIniFileName(const std::vector<std::string>& arguments) {
    if (!arguments.empty() && !arguments.front().empty()) {
        // Relative to the folder the program was started in, once: later changes of the current
        // folder (starting the viewer) must not lead to a second settings file.
        std::error_code ec;
        auto absolute = std::filesystem::absolute(arguments.front(), ec);
        return ec ? arguments.front() : absolute.string();
    }
    std::string path = platform::fs::ProgramPath();
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
    return path + ".INI";
}

void LoadSettings(TConfigInfo& c, const std::string& iniFileName) {
    platform::IniFile ini(iniFileName);
    const char* s = kConfigSection;
    c.IconPositionX = ini.ReadInteger(s, "IconPositionX", -1);
    c.IconPositionY = ini.ReadInteger(s, "IconPositionY", 13);
    c.Delay4NewGame = ini.ReadInteger(s, "Delay4NewGame", 9000);
    c.Delay4RestartC3C = ini.ReadInteger(s, "Delay4RestartC3C", 15000);
    c.Delay4SaveGame = ini.ReadInteger(s, "Delay4SaveGame", 9000);
    c.OutputDir = ini.ReadString(s, "OutputDir", kDefaultOutputDir);
    c.AutoSaveDir = ini.ReadString(s, "AutoSaveDir", kDefaultAutoSaveDir);
    c.Delay4Keystrokes = ini.ReadInteger(s, "Delay4Keystrokes", 400);
    c.Delay4CivDialogs = ini.ReadInteger(s, "Delay4CivDialogs", 4000);
    c.MaxAcceptGame = ini.ReadInteger(s, "MaxAcceptGame", 250);
    c.QuickStartGame = ini.ReadBool(s, "QuickStartGame", true);
    c.NoRun2RestartC3C = ini.ReadInteger(s, "NoRun2RestartC3C", 50);
    c.Counter = ini.ReadInteger(s, "Counter", 1);
    c.JPGCompressionQuality = ini.ReadInteger(s, "JPGCompressionQuality", 70);
    c.DisableRuleSetWarning = ini.ReadBool(s, "DisableRuleSetWarning", false);
}

const SettingRange& RangeOf(std::int32_t TConfigInfo::*field) {
    for (const SettingRange& range : kSettingRanges)
        if (range.field == field) return range;
    throw std::logic_error("no range for this setting");
}

int SettingDelay(const TConfigInfo& config, std::int32_t TConfigInfo::*delay, std::int32_t offset) {
    const std::int64_t wait = std::int64_t(std::min(config.*delay, RangeOf(delay).maximum)) + offset;
    return int(std::max<std::int64_t>(wait, 0));
}

void SaveSettings(const TConfigInfo& c, const std::string& iniFileName) {
    platform::IniFile ini(iniFileName);
    const char* s = kConfigSection;
    ini.WriteInteger(s, "Delay4NewGame", c.Delay4NewGame);
    ini.WriteInteger(s, "Delay4SaveGame", c.Delay4SaveGame);
    ini.WriteInteger(s, "Delay4RestartC3C", c.Delay4RestartC3C);
    ini.WriteString(s, "OutputDir", c.OutputDir);
    ini.WriteString(s, "AutoSaveDir", c.AutoSaveDir);
    ini.WriteInteger(s, "Counter", c.Counter);
    ini.WriteInteger(s, "Delay4Keystrokes", c.Delay4Keystrokes);
    ini.WriteInteger(s, "Delay4CivDialogs", c.Delay4CivDialogs);
    ini.WriteInteger(s, "MaxAcceptGame", c.MaxAcceptGame);
    ini.WriteBool(s, "QuickStartGame", c.QuickStartGame);
    ini.WriteInteger(s, "NoRun2RestartC3C", c.NoRun2RestartC3C);
    ini.WriteInteger(s, "JPGCompressionQuality", c.JPGCompressionQuality);
    ini.WriteBool(s, "DisableRuleSetWarning", c.DisableRuleSetWarning);
}

std::string SettingPath(const std::string& setting, const char* key) {
    if (setting.empty()) return setting;
    using platform::fs::UnusablePath;
    const std::string named = std::string("The setting ") + key + " \"" + setting + "\"";
    switch (platform::fs::UnusableWindowsPath(setting)) {
    case UnusablePath::network:
        throw std::runtime_error(named + " is a network path, which Terravane cannot use: give a folder on a "
                                         "drive (such as c:\\Civ3Maps) or a Linux folder");
    case UnusablePath::driveRelative:
        throw std::runtime_error(named + " is relative to the current folder of drive " + setting.substr(0, 2) +
                                 ", which Terravane cannot use: give the whole path (such as " +
                                 setting.substr(0, 2) + "\\" + setting.substr(2) + ")");
    case UnusablePath::none: break;
    }
    const std::string native = platform::fs::NativePath(setting);
    if (!native.empty() && native.front() == '/') return native;
    // Once, from the folder current now: the search changes it when it restarts the game.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(native, ec).lexically_normal();
    return ec ? native : absolute.string();
}

std::string DialogFolder(const std::string& setting) {
    if (platform::fs::UnusableWindowsPath(setting) != platform::fs::UnusablePath::none) return std::string();
    return SettingPath(setting, "");
}

std::string ExtractFilePath(const std::string& path) {
    size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string IncludeTrailingSeparator(const std::string& path) {
    if (path.empty()) return path;
    return path.back() == '/' ? path : path + "/";
}
