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

class TCustomMemDataSet;

// The name the game is asked to save under, in its "Saves" folder.
inline constexpr const char* kTemporarySaveName = "TerravaneTmp.sav";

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

class MapAnalysis {
public:
    MapAnalysis(TConfigInfo& config, TSearchState& search, TMapStatistics& statistics, const SaveLibrary& library,
                TCustomMemDataSet& ruleTable, Host& host, MainView& view);

    // The newest entry of the autosave folder (directories included; the caller tests for a
    // file), or empty when the folder cannot be listed or holds nothing.
    std::string FindNewestAutosave();

    // The settings file, where an iteration number moved past kept maps is saved at once.
    void SetIniFileName(std::string iniFileName) { iniFileName_ = std::move(iniFileName); }

    // Analyses the world the game shows now. An accepted map is kept whole or not at all: its
    // ".sav" goes under a free iteration number first, and only then come its ".jpg" and ".set".
    // A save that cannot be kept raises EKeepMapError with the game's save left where the game
    // wrote it and nothing of the map in the output folder; a ".jpg" or ".set" that cannot be
    // written raises platform::fs::EInOutError. When the game's window cannot be activated for
    // the keys of its save dialog, the rest of them is not typed, nothing is kept and the
    // analysis fails.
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
    // Moves Counter on to the first number whose three file names are all free; raises when
    // none is left.
    void ChooseFreeIteration(const std::string& outputFolder);
    void KeepMap(const std::string& outputBase, bool temporarySave);
    void TakeScreenShot(const std::string& picture);

    TConfigInfo& config_;
    TSearchState& search_;
    TMapStatistics& statistics_;
    const SaveLibrary& library_;
    TCustomMemDataSet& ruleTable_;
    Host& host_;
    MainView& view_;
    std::string iniFileName_;
};
