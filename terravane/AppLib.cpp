#include "terravane/AppLib.h"

#include "platform/fs/FileSystem.h"
#include "platform/ini/IniFile.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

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

namespace {

// The length of the UTF-8 character at text[at], 0 when the bytes there are none (a stray byte,
// a sequence cut short, an overlong or surrogate form, or beyond U+10FFFF).
size_t Utf8Length(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(at);
    if (lead < 0x80) return 1;
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    const unsigned second = byte(at + 1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second >= 0x90))
        return 0;
    return length;
}

// Whether the text is UTF-8 without control characters; `shown` gets it with every other byte
// written as \xNN, so a message can show it.
bool IsPlainText(const std::string& text, std::string& shown) {
    static const char hex[] = "0123456789ABCDEF";
    bool plain = true;
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const size_t length = byte < 0x20 || byte == 0x7F ? 0 : Utf8Length(text, at);
        if (length == 0) {
            plain = false;
            shown.append("\\x").append(1, hex[byte >> 4]).append(1, hex[byte & 15]);
            ++at;
        } else {
            shown.append(text, at, length);
            at += length;
        }
    }
    return plain;
}

} // namespace

std::string SettingPath(const std::string& setting, const char* key, const char* program) {
    if (setting.empty()) return setting;
    using platform::fs::UnusablePath;
    std::string shown;
    if (!IsPlainText(setting, shown))
        throw std::runtime_error(std::string("The setting ") + key + " \"" + shown +
                                 "\" holds a control character or bytes that are not text (shown here as \\xNN), so "
                                 "it names no folder " + program + " can use: give the folder again in Setup");
    const std::string named = std::string("The setting ") + key + " \"" + setting + "\"";
    // An example of the setting it is about: a game's autosave folder is no place for maps.
    const std::string example = std::string(key) == "AutoSaveDir" ? kDefaultAutoSaveDir : kDefaultOutputDir;
    switch (platform::fs::UnusableWindowsPath(setting)) {
    case UnusablePath::network:
        throw std::runtime_error(named + " is a network path, which " + program + " cannot use: give a folder on a "
                                 "drive (such as " + example + ") or a Linux folder");
    case UnusablePath::driveRelative:
        throw std::runtime_error(named + " is relative to the current folder of drive " + setting.substr(0, 2) +
                                 ", which " + program + " cannot use: give the whole path (such as " +
                                 setting.substr(0, 2) + "\\" + setting.substr(2) + ")");
    case UnusablePath::none: break;
    }
    if (platform::fs::IsDrivePath(setting) || setting.front() == '/') return platform::fs::NativePath(setting);
    // Windows form: a backslash separates as "/" does. Relative to the program's folder, whatever
    // folder is current: the viewer resolves the same text from there, and the game's restart
    // changes the current folder.
    std::string path = setting;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.front() != '/') path = IncludeTrailingSeparator(GetAppDir()) + path;
    return platform::fs::NativePath(path);
}

std::string DialogFolder(const std::string& setting) {
    try {
        return SettingPath(setting, "");
    } catch (const std::runtime_error&) {
        return std::string();
    }
}

std::string ExtractFilePath(const std::string& path) {
    size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string IncludeTrailingSeparator(const std::string& path) {
    if (path.empty()) return path;
    return path.back() == '/' ? path : path + "/";
}

std::string NameKey(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return key;
}

namespace {

// The text with each letter in the case of the letter at its place in `model` (".sav" after
// ".SET" is ".SAV", after ".Set" ".Sav").
std::string InCaseOf(std::string_view text, std::string_view model) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size() && i < model.size(); ++i) {
        const char m = model[i];
        if (m >= 'A' && m <= 'Z' && out[i] >= 'a' && out[i] <= 'z') out[i] = char(out[i] - 'a' + 'A');
        else if (m >= 'a' && m <= 'z' && out[i] >= 'A' && out[i] <= 'Z') out[i] = char(out[i] - 'A' + 'a');
    }
    return out;
}

// A name's part before its last dot, and the rest.
std::pair<std::string, std::string> StemAndExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {name, std::string()};
    return {name.substr(0, dot), name.substr(dot)};
}

} // namespace

std::string MapFileBeside(const std::string& setPath, std::string_view extension) {
    const std::string folder = ExtractFilePath(setPath);
    const std::string setName = setPath.substr(folder.size());
    const auto [stem, setExtension] = StemAndExtension(setName);
    const std::string own = stem + InCaseOf(extension, setExtension);
    if (platform::fs::EntryExists(folder + own)) return folder + own;
    // The listing matches its mask ignoring case, in name order; a mask character in the name
    // matches more, which the key then leaves out.
    const auto entries = platform::fs::FindFiles((folder.empty() ? "./" : folder) + own, platform::fs::faAnyFile);
    if (!entries) return folder + own;
    const std::string key = NameKey(own);
    for (const platform::fs::SearchRec& entry : *entries) {
        if (NameKey(entry.Name) != key) continue;
        // Another record whose own-case file this is keeps it.
        const auto [entryStem, entryExtension] = StemAndExtension(entry.Name);
        const std::string claimant = entryStem + InCaseOf(setExtension, entryExtension);
        if (claimant != setName && platform::fs::EntryExists(folder + claimant)) continue;
        return folder + entry.Name;
    }
    return folder + own;
}
