#include "terravane/MapAnalysis.h"

#include "terravane/AppLib.h"
#include "terravane/GameWindow.h"
#include "terravane/RuleRecord.h"
#include "terravane/memdset/MemDataSet.h"

#include "platform/fs/FileSystem.h"
#include "platform/ini/IniFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <unistd.h>

namespace {

// The game's window could not be activated for the save dialog's keys, or another window took the
// keyboard from it while they were typed (`typed` says which): the analysis fails there, after the
// dialog's key string `typedBefore` (empty: none). When it was lost while the game was to save an
// accepted map again, that map's autosave is set aside under `setAside` (empty when it could not
// be).
struct GameWindowLost {
    KeysTyped typed;
    std::string typedBefore;
    bool accepted = false;
    std::string setAside;
};
// The game's save for keeping holds another world than the one analysed; the accepted map's
// autosave is set aside under `setAside` (empty when it could not be).
struct AnotherWorldSaved {
    std::string setAside;
};

std::string AutosaveSetAsideText(const std::string& aside) {
    return " The autosave the map was analysed from is set aside as " + aside +
           ", where no search writes: load it in the game from there, or copy it where you keep maps.";
}

using Counter = std::int32_t TMapStatistics::*;

// A name field of the tile record: up to its first NUL, never past the field.
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N));
}

// Blanks and control characters off both ends.
std::string_view Trimmed(std::string_view text) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Terrains counted under their own name; "Forest" is counted apart with its base terrain.
constexpr std::pair<std::string_view, Counter> kTerrains[] = {
    {"Grassland", &TMapStatistics::Grassland}, {"Flood Plain", &TMapStatistics::FloodPlain},
    {"Plains", &TMapStatistics::Plains},       {"Hills", &TMapStatistics::Hills},
    {"Jungle", &TMapStatistics::Jungle},       {"Desert", &TMapStatistics::Desert},
    {"Tundra", &TMapStatistics::Tundra},       {"Mountains", &TMapStatistics::Mountains},
    {"Coast", &TMapStatistics::Coast},         {"Marsh", &TMapStatistics::Marsh},
};

// Resources counted without regard to their terrain.
constexpr std::pair<std::string_view, Counter> kPlainResources[] = {
    {"Gold", &TMapStatistics::GoldResource}, {"Oasis", &TMapStatistics::Oasis},
    {"Sugar", &TMapStatistics::Sugar},       {"Tobacco", &TMapStatistics::Tobacco},
    {"Fruit", &TMapStatistics::Fruit},       {"Dyes", &TMapStatistics::Dyes},
    {"Furs", &TMapStatistics::Furs},         {"Gems", &TMapStatistics::Gems},
    {"Incense", &TMapStatistics::Incense},   {"Ivory", &TMapStatistics::Ivory},
    {"Silks", &TMapStatistics::Silks},       {"Spices", &TMapStatistics::Spices},
};

// Resources with a count of their own on one terrain.
struct PairedResource {
    std::string_view resource;
    Counter all;
    std::string_view terrain;
    Counter onTerrain;
};
constexpr PairedResource kPairedResources[] = {
    {"Cattle", &TMapStatistics::Cattle, "Grassland", &TMapStatistics::CattleOnGrassland},
    {"Cattle", &TMapStatistics::Cattle, "Plains", &TMapStatistics::CattleOnPlains},
    {"Fish", &TMapStatistics::Fish, "Marsh", &TMapStatistics::FishOnMarsh},
    {"Game", &TMapStatistics::Deer, "Forest", &TMapStatistics::DeerOnForest},
    {"Game", &TMapStatistics::Deer, "Marsh", &TMapStatistics::DeerOnMarsh},
    {"Wheat", &TMapStatistics::Wheat, "Flood Plain", &TMapStatistics::WheatOnFloodPlain},
    {"Wines", &TMapStatistics::Wines, "Hills", &TMapStatistics::WinesOnHills},
};

template <class Table>
Counter Lookup(const Table& table, std::string_view name) {
    for (const auto& [key, counter] : table)
        if (key == name) return counter;
    return nullptr;
}

void TallyResource(TMapStatistics& m, std::string_view resource, std::string_view terrain) {
    if (resource.empty()) return;
    if (Counter c = Lookup(kPlainResources, resource)) {
        ++(m.*c);
        return;
    }
    bool counted = false;
    for (const PairedResource& r : kPairedResources) {
        if (r.resource != resource) continue;
        if (!counted) ++(m.*r.all);
        counted = true;
        // A tile has one terrain, so at most one pair of the resource matches.
        if (r.terrain == terrain) {
            ++(m.*r.onTerrain);
            return;
        }
    }
}

// Appends a rule-set file name to the accepting names. The field ends with a NUL; a name that
// would not fit before it is left out whole (later, shorter names may still fit).
void AppendRuleSetName(TMapStatistics& m, std::string_view fileName) {
    constexpr std::size_t capacity = sizeof m.RuleSetNames - 1;
    const std::size_t used = strnlen(m.RuleSetNames, capacity);
    const std::size_t separator = used == 0 ? 0 : 1;
    if (used + separator + fileName.size() > capacity) return;
    char* out = m.RuleSetNames + used;
    if (separator) *out++ = '\t';
    std::memcpy(out, fileName.data(), fileName.size());
    out[fileName.size()] = '\0';
}

std::string Decimal(std::int64_t value) { return std::to_string(value); }

// FNV-1a over what places and describes each explored tile; names up to their NUL, so bytes the
// library leaves behind a name do not count.
class TileDigest {
public:
    void Add(const TTileInfo& t) {
        Bytes(&t.x, sizeof t.x);
        Bytes(&t.y, sizeof t.y);
        for (std::uint8_t flag : {t.river, t.lake, t.hut, t.overlay80, t.bonusShield, t.settler}) Bytes(&flag, 1);
        for (std::string_view name : {FieldText(t.terrain.name), FieldText(t.baseTerrain.name), FieldText(t.resource)}) {
            const std::uint64_t size = name.size();
            Bytes(&size, sizeof size);
            Bytes(name.data(), name.size());
        }
    }
    std::uint64_t Value() const { return hash_; }

private:
    void Bytes(const void* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            hash_ ^= static_cast<const unsigned char*>(data)[i];
            hash_ *= 0x100000001b3ULL;
        }
    }
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// The game's "Saves" folder, with its separator, in the case it has.
std::string SavesFolder(const std::string& gameDir) {
    return IncludeTrailingSeparator(platform::fs::FindIgnoringCase(IncludeTrailingSeparator(gameDir) + "Saves"));
}

// Gives a save the first set-aside name free in the folder at the host's time: moved there, or
// copied whole. Raises platform::fs::EInOutError when it cannot.
std::string SetAsideSave(Host& host, const std::string& save, const std::string& folder, bool copy) {
    const double now = host.Now();
    for (int attempt = 1;; ++attempt) {
        try {
            const std::string aside = folder + SetAsideName(now, attempt);
            if (copy) host.CopyNew(save, aside);
            else host.MoveFileWhole(save, aside);
            return aside;
        } catch (const platform::fs::EInOutError& e) {
            // A save set aside earlier keeps its name.
            if (e.Code() != 80 || attempt == 1000) throw;
        }
    }
}

// How a plain save ends: the bytes from the name of its last section, the game's PEER, to the end
// of the file (0 where its last bytes hold none); -1 for a file that is no plain save ("CIV3" at
// its start or after a 128-byte prefix), a compressed one included, or that cannot be read.
// Saves that the game writes of one world end alike; the library opens one whose PEER section
// lacks its last values, or one that ends before that section.
std::int64_t PlainSaveEnd(const std::string& path) {
    platform::fs::RegularFile file(path);
    if (!file.IsOpen()) return -1;
    const std::int64_t size = file.Size();
    auto readAt = [&](std::int64_t at, char* into, std::int64_t count) {
        return at >= 0 && count >= 0 && at + count <= size &&
               ::pread(file.Descriptor(), into, std::size_t(count), off_t(at)) == ssize_t(count);
    };
    char magic[4];
    const bool plain = (readAt(0, magic, 4) && std::memcmp(magic, "CIV3", 4) == 0) ||
                       (readAt(128, magic, 4) && std::memcmp(magic, "CIV3", 4) == 0);
    if (!plain) return -1;
    char tail[64];
    const std::int64_t length = std::min<std::int64_t>(size, sizeof tail);
    if (!readAt(size - length, tail, length)) return -1;
    for (std::int64_t at = length - 4; at >= 0; --at)
        if (std::memcmp(tail + at, "PEER", 4) == 0) return length - at;
    return 0;
}

// Deletes the saves set aside in the game's "Saves" folder whose maps are whole in the output
// folder: the same file as a kept save there (a second name of it, or its whole copy) with the
// map's record beside it. Only sizes and time stamps are compared before the bytes of a pair.
void DeleteSetAsideCopiesOfKeptMaps(Host& host, const std::string& outputFolder, const std::string& saves) {
    auto asides = host.FindFiles(saves + kSetAsidePrefix + "*.sav", platform::fs::faReadOnly | platform::fs::faArchive);
    if (!asides || asides->empty()) return;
    auto kept = host.FindFiles(outputFolder + "*.sav", platform::fs::faReadOnly | platform::fs::faArchive);
    if (!kept) return;
    std::unordered_multimap<std::int64_t, std::string> keptBySize;
    for (const platform::fs::SearchRec& save : *kept)
        if ((save.Attr & platform::fs::faArchive) != 0) keptBySize.emplace(save.Size, save.Name);
    for (const platform::fs::SearchRec& aside : *asides) {
        if ((aside.Attr & platform::fs::faArchive) == 0) continue;
        const auto [from, to] = keptBySize.equal_range(aside.Size);
        for (auto it = from; it != to; ++it) {
            const std::string save = outputFolder + it->second;
            const std::string record = save.substr(0, save.size() - 4) + ".set";
            if (host.EntryExists(record) && platform::fs::IsCopyOf(saves + aside.Name, save)) {
                host.DeleteFile(saves + aside.Name);
                break;
            }
        }
    }
}

} // namespace

void ResetMapStatistics(TMapStatistics& statistics) {
    const std::int32_t visibleTiles = statistics.VisibleTiles;
    std::memset(&statistics, 0, offsetof(TMapStatistics, Counter));
    statistics.VisibleTiles = visibleTiles;
    std::memset(statistics.RuleSetNames, 0, sizeof statistics.RuleSetNames);
}

void TallyTile(TMapStatistics& m, const TTileInfo& tile) {
    const std::string_view terrain = Trimmed(FieldText(tile.terrain.name));
    const std::string_view resource = Trimmed(FieldText(tile.resource));
    const std::string_view base = FieldText(tile.baseTerrain.name);

    if (tile.lake) ++m.Lake;
    if (tile.hut) ++m.Huts;
    if (tile.bonusShield && terrain == "Grassland") ++m.BonusGrassland;

    if (Counter c = Lookup(kTerrains, terrain)) {
        ++(m.*c);
    } else if (terrain == "Forest") {
        ++m.Forest;
        if (base == "Grassland") ++m.ForestOnGrassland;
        else if (base == "Plains") ++m.ForestOnPlains;
    }

    TallyResource(m, resource, terrain);

    if (std::int64_t(tile.baseTerrain.food) + tile.baseTerrain.foodBonus >= 5) ++m.FiveFood;
}

bool TestRuleVariable(const TMapStatistics& statistics, std::string_view name, std::string_view op,
                      std::int32_t value) {
    std::int64_t x = -1;
    for (const TRuleVariable& variable : RuleVariables) {
        if (name == variable.Name) {
            x = variable.Value(statistics);
            break;
        }
    }
    if (x < 0) return false;
    if (op == ">") return x > value;
    if (op == "<") return x < value;
    if (op == "=") return x == value;
    return false;
}

bool EvaluateRuleSet(const TMapStatistics& statistics, platform::db::TDataSet& table) {
    // The fields are read per record: an empty table accepts whatever fields its file defines.
    table.First();
    if (table.Eof()) return true;
    platform::db::TField* ruleOperator = table.FieldByName(kRuleOperatorField);
    platform::db::TField* variable = table.FieldByName(kVariableField);
    platform::db::TField* op = table.FieldByName(kOperatorField);
    platform::db::TField* value = table.FieldByName(kValueField);
    auto cut = [](std::string text, std::size_t length) {
        if (text.size() > length) text.resize(length);
        return text;
    };
    bool orSeen = false, orHeld = false;
    for (; !table.Eof(); table.Next()) {
        const std::string kind = cut(ruleOperator->AsString(), 3);
        const bool holds = TestRuleVariable(statistics, cut(variable->AsString(), 32), cut(op->AsString(), 1),
                                            value->AsInteger());
        if (kind == "And") {
            if (!holds) return false;
        } else {
            orSeen = true;
            orHeld = orHeld || holds;
        }
    }
    return !orSeen || orHeld;
}

MapAnalysis::MapAnalysis(TConfigInfo& config, TSearchState& search, TMapStatistics& statistics,
                         const SaveLibrary& library, TCustomMemDataSet& ruleTable, Host& host, MainView& view)
    : config_(config), search_(search), statistics_(statistics), library_(library), ruleTable_(ruleTable),
      host_(host), view_(view) {}

std::string MapAnalysis::FindNewestAutosave() {
    // Resolved at Start; the case of a folder the game made since is looked up again.
    const std::string folder = platform::fs::FindIgnoringCase(config_.AutoSaveFolder);
    if (folder.empty()) return std::string();
    const std::string prefix = IncludeTrailingSeparator(folder);
    auto entries = host_.FindFiles(prefix + "*.*", platform::fs::faAnyFile);
    if (!entries) return std::string();
    const platform::fs::SearchRec* newest = nullptr;
    for (const platform::fs::SearchRec& entry : *entries) {
        if ((entry.Attr & ~platform::fs::faAnyFile) != 0 || entry.Name == "." || entry.Name == "..") continue;
        // An equal time stamp later in the listing wins.
        if (!newest || entry.Time >= newest->Time) newest = &entry;
    }
    return newest ? prefix + newest->Name : std::string();
}

void MapAnalysis::TypeToGame(const std::string& keys) {
    const KeysTyped typed = host_.SendKeys(config_.GameTitle, config_.GameProcess, keys);
    if (!typed) throw GameWindowLost{typed, typed_, false, std::string()};
    typed_ = keys;
}

std::string MapAnalysis::TemporarySavePath() const {
    return platform::fs::FindIgnoringCase(IncludeTrailingSeparator(config_.GameDir) + "Saves/" + kTemporarySaveName);
}

void MapAnalysis::MakeTemporarySave() {
    const std::string stale = TemporarySavePath();
    if (host_.FileExists(stale)) host_.DeleteFile(stale);
    view_.SetStatusText(0, "Saving Game...");
    typed_.clear();
    TypeToGame("^s");
    host_.ProcessMessages();
    host_.Sleep(SettingDelay(config_, &TConfigInfo::Delay4CivDialogs));
    TypeToGame(kTemporarySaveName);
    host_.Sleep(SettingDelay(config_, &TConfigInfo::Delay4CivDialogs));
    TypeToGame("~");
    host_.ProcessMessages();
    host_.Sleep(SettingDelay(config_, &TConfigInfo::Delay4SaveGame));
    host_.ProcessMessages();
}

void MapAnalysis::SaveAgainForKeeping() {
    // A save left from before must not be kept as this map's when the game does not save now.
    const std::string stale = TemporarySavePath();
    if (host_.FileExists(stale)) host_.DeleteFile(stale);
    typed_.clear();
    TypeToGame("^s");
    host_.ProcessMessages();
    host_.Sleep(SettingDelay(config_, &TConfigInfo::Delay4CivDialogs));
    TypeToGame(kTemporarySaveName);
    host_.ProcessMessages();
    host_.Sleep(SettingDelay(config_, &TConfigInfo::Delay4CivDialogs));
    host_.ProcessMessages();
    TypeToGame("~");
    host_.ProcessMessages();
    host_.Sleep(SettingDelay(config_, &TConfigInfo::Delay4SaveGame));
}

void MapAnalysis::ReadSave(const std::string& savePath) {
    analysedWorld_ = WorldIdentity();
    const int handle = library_.OpenSave(savePath);
    if (handle <= 0) return; // the cleared record is evaluated

    TMapStatistics& m = statistics_;
    m.DominationLimit = library_.DominationLimit(handle);
    if (m.DominationLimit > search_.HighestLimit) search_.HighestLimit = m.DominationLimit;
    if (m.DominationLimit < search_.LowestLimit) search_.LowestLimit = m.DominationLimit;
    m.River = library_.RiverTileCount(handle, 1);
    m.VisibleTiles = library_.VisibleTileCount(handle, 1);
    m.FoodSum = library_.Food(handle, 1, 1, 1);
    m.GoldSum = library_.Gold(handle, 1, 1, 1);
    m.ShieldSum = library_.Shields(handle, 1, 1, 1);
    m.FoodSumBase = library_.Food(handle, 1, 1, 0);
    m.GoldSumBase = library_.Gold(handle, 1, 1, 0);
    m.ShieldSumBase = library_.Shields(handle, 1, 1, 0);
    TTileInfo tile;
    TileDigest tiles;
    for (std::int32_t index = 0; index < m.VisibleTiles; ++index) {
        library_.TileInfo(tile, handle, 1, index);
        TallyTile(m, tile);
        tiles.Add(tile);
    }
    library_.CloseSave(handle);
    analysedWorld_ = {true, m.DominationLimit, m.River, m.VisibleTiles, tiles.Value()};

    m.FoodBonus = std::int32_t(FoodBonusOf(m));
    m.Luxury = std::int32_t(LuxuryOf(m));
    view_.SetStatusText(1, "Recent Limit: " + Decimal(m.DominationLimit) + " River: " + Decimal(m.River) +
                               " Lake: " + Decimal(m.Lake) + " Food Bonus: " + Decimal(m.FoodBonus) +
                               " Luxury: " + Decimal(m.Luxury) +
                               " Despot FSG: " + Decimal(std::int64_t(m.FoodSum) - m.FoodSumBase) + "," +
                               Decimal(std::int64_t(m.ShieldSum) - m.ShieldSumBase) + "," +
                               Decimal(std::int64_t(m.GoldSum) - m.GoldSumBase));
}

MapAnalysis::WorldIdentity MapAnalysis::ReadWorld(const std::string& savePath) const {
    WorldIdentity world;
    const int handle = library_.OpenSave(savePath);
    if (handle <= 0) return world;
    world.read = true;
    world.dominationLimit = library_.DominationLimit(handle);
    world.riverTiles = library_.RiverTileCount(handle, 1);
    world.visibleTiles = library_.VisibleTileCount(handle, 1);
    TTileInfo tile;
    TileDigest tiles;
    for (std::int32_t index = 0; index < world.visibleTiles; ++index) {
        library_.TileInfo(tile, handle, 1, index);
        tiles.Add(tile);
    }
    library_.CloseSave(handle);
    world.tiles = tiles.Value();
    return world;
}

std::vector<std::uint8_t> MapAnalysis::TakeScreenShot() {
    view_.HideMainWindow();
    host_.ProcessMessages();
    host_.Sleep(300);
    host_.ProcessMessages();
    std::vector<std::uint8_t> picture;
    try {
        picture = host_.ScreenShotJpeg(config_.JPGCompressionQuality);
    } catch (...) {
        // The error ends the search; the window must not stay hidden behind it.
        view_.ShowMainWindow();
        throw;
    }
    view_.ShowMainWindow();
    host_.ProcessMessages();
    return picture;
}

bool MapAnalysis::ChooseFreeIteration(const std::string& outputFolder) {
    // Any entry takes a name, a link that leads nowhere too: a kept file is never made through one.
    // Under Wine a name in another case is the same file, to the game and to the player.
    std::unordered_set<std::string> names;
    if (auto entries = host_.FindFiles(outputFolder + "*", platform::fs::faAnyFile))
        for (const platform::fs::SearchRec& entry : *entries) names.insert(NameKey(entry.Name));
    auto taken = [&](std::int32_t counter) {
        for (const char* extension : {".sav", ".jpg", ".set"}) {
            const std::string name = FormatIterationNumber(counter) + extension;
            if (names.count(NameKey(name)) || host_.EntryExists(outputFolder + name)) return true;
        }
        return false;
    };
    const std::int32_t first = config_.Counter;
    bool found = true;
    while (taken(config_.Counter)) {
        if (config_.Counter == std::numeric_limits<std::int32_t>::max()) {
            found = false;
            break;
        }
        ++config_.Counter;
    }
    // Saved at once, so that a search that ends here does not start on these numbers again.
    if (config_.Counter != first)
        platform::IniFile(iniFileName_).WriteInteger(kConfigSection, "Counter", config_.Counter);
    return found;
}

std::string SetAsideName(double now, int attempt) {
    // Days since 1899-12-30 in local time, read back as a calendar date without a time zone.
    const double seconds = std::floor((now - 25569.0) * 86400.0 + 0.5);
    const std::time_t t = std::time_t(std::clamp(seconds, 0.0, 253402300799.0)); // up to the year 9999
    struct tm date {};
    gmtime_r(&t, &date);
    char text[64];
    std::snprintf(text, sizeof text, "%s %04d-%02d-%02d %02d-%02d-%02d", kSetAsidePrefix, date.tm_year + 1900,
                  date.tm_mon + 1, date.tm_mday, date.tm_hour, date.tm_min, date.tm_sec);
    std::string name = text;
    if (attempt > 1) name += " (" + std::to_string(attempt) + ")";
    return name + ".sav";
}

std::string MapAnalysis::SetAside(const std::string& save, bool copy) {
    return SetAsideSave(host_, save, ExtractFilePath(TemporarySavePath()), copy);
}

std::string MapAnalysis::SetAutosaveAside(std::string& copy, const std::string& autosave) {
    if (copy.empty() && host_.FileExists(autosave)) {
        try {
            copy = SetAside(autosave, false);
        } catch (const platform::fs::EInOutError& e) {
            return " Its autosave " + autosave + " could not be set aside (" + e.what() +
                   "): copy it elsewhere before you start again, as the game writes over its autosaves.";
        }
    }
    return copy.empty() ? std::string() : AutosaveSetAsideText(copy);
}

void MapAnalysis::KeepMap(const std::string& outputFolder, bool temporarySave, const std::string& analysedSave) {
    view_.SetStatusText(0, "Saving Acceptable Map...");
    // The game writes over its autosave with its next one, also after a kill: the autosave's world
    // waits in a copy (never a second name, as the game may write its autosave in place) until the
    // game's save of it has a set-aside name. The copy comes before anything else, so that a kill
    // after it leaves the world set aside; until it is whole the world is in the autosave, as it
    // was before the map was accepted.
    std::string autosaveCopy;
    // How the save analysed ends, which the game's save of the same world must match.
    const std::int64_t analysedEnd = temporarySave ? -1 : PlainSaveEnd(analysedSave);
    if (!temporarySave) {
        try {
            autosaveCopy = SetAside(analysedSave, true);
        } catch (const platform::fs::EInOutError&) {
            // Without room for the copy, the autosave itself is set aside should it stay the map's
            // only save.
        }
    }
    const std::int32_t first = config_.Counter;
    const bool numbered = ChooseFreeIteration(outputFolder);
    const std::string name = FormatIterationNumber(config_.Counter);
    const std::string cannotKeep = "The accepted map " + name + " could not be kept in " + config_.OutputDir + ": ";
    const std::string allTaken = "every iteration number from " + FormatIterationNumber(first) +
                                 " to 2147483647 is taken. Set \"Counter\" in " +
                                 iniFileName_ + " to a free lower number, or choose another output folder in Setup.";
    // The game is not asked to save again for a map that has no number to go under.
    if (!numbered && !temporarySave)
        throw EKeepMapError("The accepted map could not be kept in " + config_.OutputDir + ": " + allTaken +
                            SetAutosaveAside(autosaveCopy, analysedSave));
    if (!temporarySave) {
        try {
            SaveAgainForKeeping();
        } catch (GameWindowLost& lost) {
            // Nothing is kept and the analysis fails, but the accepted world stays set aside: the
            // game writes over its autosave with the next world.
            SetAutosaveAside(autosaveCopy, analysedSave);
            lost.accepted = true;
            lost.setAside = autosaveCopy;
            throw;
        }
    }
    const std::string saved = TemporarySavePath();
    const bool there = host_.FileExists(saved);
    // After a lost key the game may play another world than the autosave analysed: its save would
    // be kept with a record of a world it does not hold. (With no world read from the autosave,
    // there is none to compare with.) A save the library cannot read holds no world: the game's
    // drive filled while it saved, or it was still writing when the save delay ended.
    const bool compared = there && !temporarySave && analysedWorld_.read;
    const WorldIdentity savedWorld = compared ? ReadWorld(saved) : WorldIdentity();
    // A plain save that ends short of how the save analysed ends lacks its last bytes, though the
    // library reads the world in it: no whole save of the map.
    const std::int64_t savedEnd = compared && savedWorld.read && analysedEnd >= 0 ? PlainSaveEnd(saved) : -1;
    const bool cut = savedEnd >= 0 && savedEnd < analysedEnd;
    if (!there || (compared && !savedWorld.read) || cut) {
        std::string error =
            cannotKeep + "the game's save " + saved +
            (there ? std::string(cut ? " is cut short" : " could not be read") +
                         ": the game's drive is full, or the game was still writing the save when the "
                         "\"save game\" delay in Setup (Time (ms) delay for Saving Game) ended. Give the game's "
                         "drive room, or make that delay longer."
                   : " was not there after saving. Either the game did not follow the keys (another window "
                     "was in front of it, a delay in Setup is too short for it, or it was left on another "
                     "menu entry), or the \"save game\" delay in Setup (Time (ms) delay for Saving Game) is "
                     "too short for this game, or the game's drive is full and the game could not write its "
                     "save. Keep other windows away from the game, make the delays longer and give the game's "
                     "drive room; when the game is not at the first turn of a new game, start one before you "
                     "press Start again.");
        // The autosave is the map's only whole save now.
        if (!temporarySave) error += SetAutosaveAside(autosaveCopy, analysedSave);
        // What the game left of its save is no map.
        if (there) host_.DeleteFile(saved);
        throw EKeepMapError(error);
    }
    // The game has moved on to another world, whose autosave takes the analysed one's place: the
    // copy is the accepted world's only save. Without one, the autosave is set aside while it still
    // holds the world analysed (a rename needs no room).
    if (compared && savedWorld != analysedWorld_) {
        if (autosaveCopy.empty() && host_.FileExists(analysedSave) && ReadWorld(analysedSave) == analysedWorld_)
            SetAutosaveAside(autosaveCopy, analysedSave);
        throw AnotherWorldSaved{autosaveCopy};
    }
    // From here on the save has a name no search writes: a failure, or a kill at any moment, leaves
    // it there when the map is not whole in the output folder. Until then it is under the temporary
    // name, which the next Start sets aside when this search is killed meanwhile, and the copy
    // stays.
    std::string aside;
    try {
        aside = SetAside(saved, false);
    } catch (const platform::fs::EInOutError& e) {
        throw EKeepMapError(cannotKeep + "its save could not be given a name of its own in the game's folder (" +
                            e.what() + "). It is still in " + saved +
                            ", which the game writes over with its next save: copy it elsewhere before you start "
                            "again." + (autosaveCopy.empty() ? std::string() : AutosaveSetAsideText(autosaveCopy)));
    }
    // The game's save takes the copy's place.
    if (!autosaveCopy.empty()) host_.DeleteFile(autosaveCopy);
    if (temporarySave) host_.ProcessMessages();
    const std::string stays = " The map's save is in " + aside +
                              ", where no search writes: load it in the game from there, or copy it where you keep maps.";
    if (!numbered) throw EKeepMapError(cannotKeep + allTaken + stays);

    try {
        PutMapInPlace(outputFolder + name, aside);
    } catch (const std::exception& e) {
        std::string advice;
        if (const auto* io = dynamic_cast<const platform::fs::EInOutError*>(&e)) {
            advice = io->Code() == 80 ? " Another program made a file of that name in the output folder meanwhile."
                                      : " Make the output folder writable and give its disk room, or choose another "
                                        "output folder in Setup.";
        }
        throw EKeepMapError(cannotKeep + e.what() + "." + advice + stays);
    }
    host_.DeleteFile(aside);
    ++search_.Accepted;
}

void MapAnalysis::PutMapInPlace(const std::string& base, const std::string& aside) {
    std::string stagedPicture, stagedRecord;
    bool savePut = false, picturePut = false;
    try {
        const std::vector<std::uint8_t> picture = TakeScreenShot();
        statistics_.Counter = config_.Counter;
        statistics_.TimeStamp = host_.Now();
        stagedPicture = host_.WriteBeside(base + ".jpg", picture.data(), picture.size());
        stagedRecord = host_.WriteBeside(base + ".set", &statistics_, sizeof statistics_);
        host_.LinkOrCopyNew(aside, base + ".sav");
        savePut = true;
        host_.MoveFileWhole(stagedPicture, base + ".jpg");
        picturePut = true;
        host_.MoveFileWhole(stagedRecord, base + ".set");
    } catch (...) {
        // Undone in an order that a kill in between still leaves a map a later search finishes,
        // or nothing: the picture back under its temporary name, then the save, then the rest.
        if (picturePut) {
            try {
                host_.MoveFileWhole(base + ".jpg", stagedPicture);
            } catch (const platform::fs::EInOutError&) {
                host_.DeleteFile(base + ".jpg");
            }
        }
        if (savePut) host_.DeleteFile(base + ".sav");
        for (const std::string& staged : {stagedRecord, stagedPicture})
            if (!staged.empty()) host_.DeleteFile(staged);
        throw;
    }
}

void FinishInterruptedKeeps(Host& host, const std::string& outputFolder, const std::string& gameDir) {
    const std::string folder = IncludeTrailingSeparator(outputFolder);
    const std::string saves = gameDir.empty() ? std::string() : SavesFolder(gameDir);
    // A search killed after the game saved a world, before that save had a set-aside name, left it
    // under the temporary name, which the next save of the game's deletes first.
    const std::string gameSave =
        saves.empty() ? std::string() : platform::fs::FindIgnoringCase(saves + kTemporarySaveName);
    if (!gameSave.empty() && host.FileExists(gameSave)) {
        try {
            SetAsideSave(host, gameSave, saves, false);
        } catch (const platform::fs::EInOutError& e) {
            throw EKeepMapError("The game's save " + gameSave + ", which a search left there (it may hold an "
                                "accepted map), could not be set aside in " + saves + " (" + e.what() + "). Copy it "
                                "elsewhere, or delete it when you do not want it, before you press Start again.");
        }
    }
    // A search killed while it copied an autosave there left the copy's temporary file. Only a
    // search sets saves aside there, the one that drives the game: that is this one now.
    if (!saves.empty())
        for (const platform::fs::LeftTemporary& copy :
             host.LeftTemporaries(saves, platform::fs::TemporaryOwners::anyProcess))
            if (copy.name.rfind(kSetAsidePrefix, 0) == 0) host.DeleteFile(copy.path);
    // The search's lock shows that no search writes here: a temporary file is a dead search's even
    // where its process id has been given to another process since (after a restart).
    const std::vector<platform::fs::LeftTemporary> left =
        host.LeftTemporaries(folder, platform::fs::TemporaryOwners::anyProcess);
    // A kept map's name: the iteration number's digits and one of its three extensions.
    auto numberOf = [](const std::string& name, const char* extension) {
        const std::size_t digits = name.size() - std::min<std::size_t>(name.size(), 4);
        if (digits < 8 || name.compare(digits, std::string::npos, extension) != 0 ||
            !std::all_of(name.begin(), name.begin() + std::ptrdiff_t(digits), [](char c) { return c >= '0' && c <= '9'; }))
            return std::string();
        return name.substr(0, digits);
    };
    // The keep's staged file of a name; one of an earlier version is not marked as staged, and a
    // copy's unfinished temporary file of that name may lie beside the staged one.
    auto stagedFile = [&left](const std::string& name) {
        const platform::fs::LeftTemporary* found = nullptr;
        for (const platform::fs::LeftTemporary& temporary : left)
            if (temporary.name == name && (!found || (temporary.staged && !found->staged))) found = &temporary;
        return found;
    };
    std::unordered_set<std::string> unfinished, seen;
    for (const platform::fs::LeftTemporary& temporary : left) {
        const std::string number = numberOf(temporary.name, ".set");
        if (number.empty() || !seen.insert(number).second) continue;
        const std::string base = folder + number;
        // Only a save already in place is finished; without it the map is still set aside.
        if (!host.EntryExists(base + ".sav") || host.EntryExists(base + ".set")) continue;
        try {
            const platform::fs::LeftTemporary* picture = stagedFile(number + ".jpg");
            if (picture && !host.EntryExists(base + ".jpg")) host.MoveFileWhole(picture->path, base + ".jpg");
            host.MoveFileWhole(stagedFile(number + ".set")->path, base + ".set");
        } catch (const platform::fs::EInOutError&) {
            // Left for the next search to try again, with its temporary files and its set-aside save.
            unfinished.insert(number);
        }
    }
    for (const platform::fs::LeftTemporary& temporary : left)
        for (const char* extension : {".sav", ".jpg", ".set"}) {
            const std::string number = numberOf(temporary.name, extension);
            if (!number.empty() && !unfinished.count(number) && host.EntryExists(temporary.path))
                host.DeleteFile(temporary.path);
        }
    if (!saves.empty()) DeleteSetAsideCopiesOfKeptMaps(host, folder, saves);
}

std::string MapAnalysis::NotKept(const std::string& setAside) {
    if (setAside.empty()) {
        ++search_.LostMaps;
        return ". The accepted map's autosave could not be set aside: the accepted map was lost";
    }
    search_.SetAsideMaps.push_back(setAside);
    return ". The accepted map's autosave is set aside as " + setAside +
           ", where no search writes: load it in the game from there";
}

void MapAnalysis::ProcessGeneratedMap() {
    try {
        AnalyseGeneratedMap();
    } catch (const GameWindowLost& lost) {
        FailForKeysNotTyped(config_, search_, host_, view_, lost.typed,
                            lost.accepted ? NotKept(lost.setAside) : std::string(), lost.typedBefore);
    } catch (const AnotherWorldSaved& other) {
        FailPass(search_, view_, "another world saved", kAnotherWorldSaved + NotKept(other.setAside));
    }
}

void MapAnalysis::AnalyseGeneratedMap() {
    std::string savePath = FindNewestAutosave();
    const bool temporarySave = savePath.empty() || !host_.FileExists(savePath);
    if (temporarySave) {
        MakeTemporarySave();
        savePath = TemporarySavePath();
    }
    // A file that is missing has no time stamp (FileAge gives -1, never a valid date).
    std::int32_t age = host_.FileExists(savePath) ? host_.FileAge(savePath) : 0;
    if (age == -1) age = 0;

    if (age == 0 || (search_.LastSaveAge >= 1 && age == search_.LastSaveAge)) {
        ++search_.Failures;
        search_.StopFlag = true;
        search_.RetryFlag = true;
        search_.FailureCause = "no new save";
        host_.ProcessMessages();
        view_.SetStatusText(0, "Waiting for Civ to launch...");
        host_.ProcessMessages();
        return;
    }

    search_.LastSaveAge = age;
    ResetMapStatistics(statistics_);
    // Without the library a new save is all a pass can bring: it ends the run of failures.
    if (!library_.OpenSavFile) {
        search_.Failures = 0;
        return;
    }
    ReadSave(savePath);

    const std::string outputFolder = IncludeTrailingSeparator(config_.OutputFolder);
    // Every rule set is tested first: the record of a kept map names all that accept it.
    std::vector<TRuleStream*> accepting;
    platform::db::TMemoryStream noRules;
    for (TRuleStream* node = config_.RuleStreams; node; node = node->Next) {
        platform::db::TMemoryStream& stream = node->Stream ? *node->Stream : noRules;
        ruleTable_.Close();
        stream.SetPosition(0);
        ruleTable_.LoadFromStream(stream);
        ruleTable_.Open();
        if (EvaluateRuleSet(statistics_, ruleTable_)) accepting.push_back(node);
        else ++node->Rejected;
    }

    if (accepting.empty()) {
        view_.SetStatusText(0, "Rejecting Map...");
        ++search_.Rejected;
        // Only a pass whose map is kept or rejected ends a run of failures: one that fails at
        // the keep, after a new save was read, counts with the others.
        search_.Failures = 0;
        if (temporarySave) {
            host_.DeleteFile(savePath);
            host_.ProcessMessages();
        }
        return;
    }
    for (const TRuleStream* node : accepting) AppendRuleSetName(statistics_, node->FileName);
    KeepMap(outputFolder, temporarySave, savePath);
    search_.Failures = 0;
    for (TRuleStream* node : accepting) ++node->Accepted;
}
