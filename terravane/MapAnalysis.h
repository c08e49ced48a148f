#pragma once
// One analysis of a generated world: find or make a save of it, have the save library read it,
// tally the tiles player 1 has explored, test every loaded rule set and keep the map (".sav",
// ".jpg", ".set" in the output folder) when one accepts it.

#include "terravane/DataDefinition.h"
#include "terravane/Host.h"
#include "terravane/SaveLibrary.h"

#include "platform/db/DataSet.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TCustomMemDataSet;

// The status when the game's save for keeping a map held another world than the one analysed.
inline constexpr const char* kAnotherWorldSaved = "The game saved another world: the map was not kept";

// The name the game is asked to save under, in its "Saves" folder.
inline constexpr const char* kTemporarySaveName = "TerravaneTmp.sav";
// An accepted map's save waits in the game's "Saves" folder under this prefix, the local date and
// time and ".sav" ("TerravaneMap 2023-03-15 12-00-00.sav", then " (2)", " (3)" ... before ".sav"
// where the name is taken) until its map is whole in the output folder, and stays there when it
// cannot be kept: no search writes the name. It carries no iteration number, which may name
// another map by the time the save is looked for.
inline constexpr const char* kSetAsidePrefix = "TerravaneMap";

// The set-aside name at the local time `now` (days since 1899-12-30), the attempt-th of that time.
std::string SetAsideName(double now, int attempt);

// Clears the record for the next map: everything up to ForestOnPlains and the rule-set names;
// VisibleTiles stays until the next successful count, Counter, Reserved and TimeStamp stay too.
void ResetMapStatistics(TMapStatistics& statistics);

// Adds one explored tile.
void TallyTile(TMapStatistics& statistics, const TTileInfo& tile);

// The rule "name operator value" against the record. Unknown names and negative values (a
// failed query) are false whatever the operator; names compare exactly.
bool TestRuleVariable(const TMapStatistics& statistics, std::string_view name, std::string_view op,
                      std::int32_t value);

// Tests the records of an open rule table in table order: every "And" rule must hold, and when
// there are other rules at least one of them must hold. An empty table accepts.
bool EvaluateRuleSet(const TMapStatistics& statistics, platform::db::TDataSet& table);

// An accepted map that could not be kept: the text says what failed, where, and what to do.
class EKeepMapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Finishes what a search killed while keeping a map left; run under the search's lock, which shows
// that no search writes there now, whatever process ids its temporary files carry. The game's save
// left under the temporary name is set aside first, as it may be an accepted map's only save
// (EKeepMapError, naming it, when it cannot be); a map that cannot be finished now keeps its files
// for the next Start.
void FinishInterruptedKeeps(Host& host, const std::string& outputFolder, const std::string& gameDir);

class MapAnalysis {
public:
    MapAnalysis(TConfigInfo& config, TSearchState& search, TMapStatistics& statistics, const SaveLibrary& library,
                TCustomMemDataSet& ruleTable, Host& host, MainView& view);

    // The newest entry of the autosave folder (directories included; the caller tests for a
    // file), or empty when the folder cannot be listed or holds nothing.
    std::string FindNewestAutosave();

    // The settings file, where an iteration number moved past kept maps is saved at once.
    void SetIniFileName(std::string iniFileName) { iniFileName_ = std::move(iniFileName); }

    // Analyses the world the game shows now. An accepted map is kept whole or not at all: one that
    // cannot be kept raises EKeepMapError naming where its save is set aside.
    // The analysis fails, as one without a new save, when the game's window is lost for its save
    // dialog (keys typed then would reach another window) or its save for keeping holds another
    // world than the autosave analysed (after a lost key): a record of one world would be kept
    // with the save of another.
    void ProcessGeneratedMap();

private:
    void AnalyseGeneratedMap();
    // Types into the game's window; raises past the analysis when it cannot be activated.
    void TypeToGame(const std::string& keys);
    // The game's temporary save, found ignoring case where the folder and file exist.
    std::string TemporarySavePath() const;
    // The game saves the world under the temporary name (as after a new world without autosave).
    void MakeTemporarySave();
    // The game saves again for a map kept from its autosave.
    void SaveAgainForKeeping();
    void ReadSave(const std::string& savePath);
    // What tells one world from another as the save library reads a save: the map's domination
    // limit (from the land of the whole map), player 1's river and explored tile counts, and where
    // each explored tile lies and what it is. `read` is false for a save the library cannot open.
    struct WorldIdentity {
        bool read = false;
        std::int32_t dominationLimit = 0, riverTiles = 0, visibleTiles = 0;
        std::uint64_t tiles = 0; // a digest of the explored tiles in the library's order
        bool operator==(const WorldIdentity&) const = default;
    };
    WorldIdentity ReadWorld(const std::string& savePath) const;
    // Moves Counter on to the first number whose three file names are all free, in any case;
    // false when none is left.
    bool ChooseFreeIteration(const std::string& outputFolder);
    // Gives a save a set-aside name in the game's "Saves" folder, moved there or copied whole;
    // raises platform::fs::EInOutError when it cannot.
    std::string SetAside(const std::string& save, bool copy);
    // The analysed autosave set aside by a move where no copy of it was made (no room for one),
    // `copy` then naming it. What an error says about it; empty when there is none to set aside.
    std::string SetAutosaveAside(std::string& copy, const std::string& autosave);
    // A failed pass's accepted map, set aside under `setAside` or lost (empty), noted in the
    // search's state for its end; what the status adds about it.
    std::string NotKept(const std::string& setAside);
    // `analysedSave` is the save the map was analysed from: an autosave, or the temporary save.
    void KeepMap(const std::string& outputFolder, bool temporarySave, const std::string& analysedSave);
    // The map's three files under `base`, none over anything: the picture and the record wait
    // under temporary names beside their places, then the save, the picture and the record go in;
    // the map is whole once its record is there. A failure undoes what was done and raises again.
    void PutMapInPlace(const std::string& base, const std::string& aside);
    std::vector<std::uint8_t> TakeScreenShot();

    TConfigInfo& config_;
    TSearchState& search_;
    TMapStatistics& statistics_;
    const SaveLibrary& library_;
    TCustomMemDataSet& ruleTable_;
    Host& host_;
    MainView& view_;
    std::string iniFileName_;
    // The world of the save analysed last.
    WorldIdentity analysedWorld_;
    // The key string of the game's current dialog typed last: a window lost after it does not
    // leave the game as if nothing was typed.
    std::string typed_;
};
