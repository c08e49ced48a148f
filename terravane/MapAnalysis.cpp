#include "terravane/MapAnalysis.h"

#include "terravane/AppLib.h"
#include "terravane/RuleRecord.h"
#include "terravane/memdset/MemDataSet.h"

#include "platform/fs/FileSystem.h"
#include "platform/ini/IniFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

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

std::string MapAnalysis::TemporarySavePath() const {
    return platform::fs::FindIgnoringCase(IncludeTrailingSeparator(config_.GameDir) + "Saves/" + kTemporarySaveName);
}

void MapAnalysis::MakeTemporarySave() {
    const std::string stale = TemporarySavePath();
    if (host_.FileExists(stale)) host_.DeleteFile(stale);
    view_.SetStatusText(0, "Saving Game...");
    host_.SendKeys(config_.GameTitle, "^s");
    host_.ProcessMessages();
    host_.Sleep(config_.Delay4CivDialogs);
    host_.SendKeys(config_.GameTitle, kTemporarySaveName);
    host_.Sleep(config_.Delay4CivDialogs);
    host_.SendKeys(config_.GameTitle, "~");
    host_.ProcessMessages();
    host_.Sleep(config_.Delay4SaveGame);
    host_.ProcessMessages();
}

void MapAnalysis::SaveAgainForKeeping() {
    host_.SendKeys(config_.GameTitle, "^s");
    host_.ProcessMessages();
    host_.Sleep(config_.Delay4CivDialogs);
    host_.SendKeys(config_.GameTitle, kTemporarySaveName);
    host_.ProcessMessages();
    host_.Sleep(config_.Delay4CivDialogs);
    host_.ProcessMessages();
    host_.SendKeys(config_.GameTitle, "~");
    host_.ProcessMessages();
    host_.Sleep(config_.Delay4SaveGame);
}

void MapAnalysis::ReadSave(const std::string& savePath) {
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
    for (std::int32_t index = 0; index < m.VisibleTiles; ++index) {
        library_.TileInfo(tile, handle, 1, index);
        TallyTile(m, tile);
    }
    library_.CloseSave(handle);

    m.FoodBonus = std::int32_t(FoodBonusOf(m));
    m.Luxury = std::int32_t(LuxuryOf(m));
    view_.SetStatusText(1, "Recent Limit: " + Decimal(m.DominationLimit) + " River: " + Decimal(m.River) +
                               " Lake: " + Decimal(m.Lake) + " Food Bonus: " + Decimal(m.FoodBonus) +
                               " Luxury: " + Decimal(m.Luxury) +
                               " Despot FSG: " + Decimal(std::int64_t(m.FoodSum) - m.FoodSumBase) + "," +
                               Decimal(std::int64_t(m.ShieldSum) - m.ShieldSumBase) + "," +
                               Decimal(std::int64_t(m.GoldSum) - m.GoldSumBase));
}

void MapAnalysis::TakeScreenShot(const std::string& picture) {
    view_.HideMainWindow();
    host_.ProcessMessages();
    host_.Sleep(300);
    host_.ProcessMessages();
    try {
        host_.SaveScreenShot(picture, config_.JPGCompressionQuality);
    } catch (...) {
        // The error ends the search; the window must not stay hidden behind it.
        view_.ShowMainWindow();
        throw;
    }
    view_.ShowMainWindow();
    host_.ProcessMessages();
}

void MapAnalysis::ChooseFreeIteration(const std::string& outputFolder) {
    auto taken = [&](std::int32_t counter) {
        for (const char* extension : {".sav", ".jpg", ".set"}) {
            const std::string path = outputFolder + FormatIterationNumber(counter) + extension;
            if (host_.FileExists(path) || host_.DirectoryExists(path)) return true;
        }
        return false;
    };
    const std::int32_t first = config_.Counter;
    while (taken(config_.Counter)) {
        if (config_.Counter == std::numeric_limits<std::int32_t>::max())
            throw EKeepMapError("The accepted map could not be kept in " + config_.OutputDir +
                                ": every iteration number from " + FormatIterationNumber(first) +
                                " to 2147483647 is taken. Set \"Counter\" in " + iniFileName_ +
                                " to a free lower number, or choose another output folder in Setup.");
        ++config_.Counter;
    }
    // Saved at once, so that a search that ends here does not start on these numbers again.
    if (config_.Counter != first)
        platform::IniFile(iniFileName_).WriteInteger(kConfigSection, "Counter", config_.Counter);
}

void MapAnalysis::KeepMap(const std::string& outputBase, bool temporarySave) {
    view_.SetStatusText(0, "Saving Acceptable Map...");
    const std::string name = FormatIterationNumber(config_.Counter);
    const std::string destination = outputBase + ".sav";
    if (!temporarySave) SaveAgainForKeeping();
    const std::string saved = TemporarySavePath();
    const std::string cannotKeep = "The accepted map " + name + " could not be kept in " + config_.OutputDir + ": ";
    if (!host_.FileExists(saved))
        throw EKeepMapError(cannotKeep + "the game's save " + saved +
                            " was not there after saving. The \"save game\" delay in Setup (Time (ms) delay for "
                            "Saving Game) may be too short for this game: make it longer.");
    // The save is the map: it goes whole under its name, or stays where the game wrote it.
    try {
        host_.MoveFileWhole(saved, destination);
    } catch (const platform::fs::EInOutError& e) {
        throw EKeepMapError(cannotKeep + e.what() + ". The game's save stays in " + saved +
                            " until the next search. Make the output folder writable and give its disk room, or "
                            "choose another output folder in Setup.");
    }
    if (temporarySave) host_.ProcessMessages();
    ++search_.Accepted;
    TakeScreenShot(outputBase + ".jpg");
}

void MapAnalysis::ProcessGeneratedMap() {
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
        host_.ProcessMessages();
        view_.SetStatusText(0, "Waiting for Civ to launch...");
        host_.ProcessMessages();
        return;
    }

    search_.LastSaveAge = age;
    search_.Failures = 0;
    ResetMapStatistics(statistics_);
    if (!library_.OpenSavFile) return;
    ReadSave(savePath);

    const std::string outputFolder = IncludeTrailingSeparator(config_.OutputFolder);
    std::string outputBase;
    bool kept = false;
    bool saveStored = false;
    platform::db::TMemoryStream noRules;
    for (TRuleStream* node = config_.RuleStreams; node; node = node->Next) {
        platform::db::TMemoryStream& stream = node->Stream ? *node->Stream : noRules;
        ruleTable_.Close();
        stream.SetPosition(0);
        ruleTable_.LoadFromStream(stream);
        ruleTable_.Open();
        if (!EvaluateRuleSet(statistics_, ruleTable_)) {
            ++node->Rejected;
            continue;
        }
        if (!saveStored) {
            ChooseFreeIteration(outputFolder);
            outputBase = outputFolder + FormatIterationNumber(config_.Counter);
            KeepMap(outputBase, temporarySave);
            saveStored = true;
            std::memset(statistics_.RuleSetNames, 0, sizeof statistics_.RuleSetNames);
        }
        AppendRuleSetName(statistics_, node->FileName);
        ++node->Accepted;
        kept = true;
    }

    if (kept) {
        statistics_.Counter = config_.Counter;
        statistics_.TimeStamp = host_.Now();
        host_.WriteFileSafely(outputBase + ".set", &statistics_, sizeof statistics_);
    } else {
        view_.SetStatusText(0, "Rejecting Map...");
        ++search_.Rejected;
        if (temporarySave) {
            host_.DeleteFile(savePath);
            host_.ProcessMessages();
        }
    }
}
