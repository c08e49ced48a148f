#pragma once
// The search: Start checks that the game runs and that rule sets exist, loads the rule sets, works
// out the edition and the way to its new-game menu entry, then runs passes that make the game
// generate a world and have it analysed, until enough maps are kept, Stop is pressed, the sixth
// analysis in a row fails or the game cannot be started again; then the status says why the search
// ended and the viewer starts. Everything runs on the user-interface thread:
// each key string is followed by a message pass (where Stop can run) and a plain sleep. Keys go
// only to the game's own window, of the program found at Start or started again: when it cannot
// be activated, nothing is typed and the pass fails as a failed analysis does.

#include "terravane/DataDefinition.h"
#include "terravane/Host.h"
#include "terravane/RuleSetFile.h"
#include "terravane/memdset/MemDataSet.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MapSearch {
public:
    struct Actions {
        std::function<void()> processGeneratedMap;                 // the analysis of one new world
        std::function<void(const std::string& folder)> launchReportModule; // the viewer
    };

    MapSearch(TConfigInfo& config, TSearchState& search, TMemDataSet& ruleTable, Host& host, MainView& view,
              std::string iniFileName, Actions actions);

    // The Start button. A press while a search runs (Stop re-enables the button before the search
    // notices) is refused: a second search would rebuild the rule-set list under the running one.
    void BtnStartClick();
    void BtnStopClick();
    // The main window closes: a running search ends at its next check, without the viewer.
    void Abandon();
    bool Running() const { return running_; }
    // The settings file where the iteration number is saved after every analysis.
    void SetIniFileName(std::string iniFileName) { iniFileName_ = std::move(iniFileName); }

    // Reads every "*.dat" of the Rules folder, in listing order, into a new list (the old one is
    // freed first); nil when none was loaded. The rule table holds the last one afterwards. A
    // file that cannot be read or is damaged raises, naming it, and so do rule sets that hold
    // more than a search takes together; then no list is made.
    TRuleStream* LoadRuleSets();
    // What a rule set costs a search, in the bytes of its rules: the search reads every rule set
    // again for every map, so together they cost no more than one rule-set file holds. Index lines
    // sort the rules again at each load: rule sets other than plain (as Setup writes them) together
    // cost no more than one file with index lines holds. Reading any one costs about what testing
    // kMinRuleSetRules rules does.
    static std::int64_t RuleSetCost(std::int64_t ruleSetBytes, bool plain);
    static constexpr std::int64_t kRuleSetsBudget = TCustomMemDataSet::MaxDataFileBytes - kRuleSetHeaderBytes;
    static constexpr std::int64_t kOtherRuleSetsBudget = kMaxOtherRuleSetBytes - kRuleSetHeaderBytes;
    static constexpr int kMinRuleSetRules = 10;
    static_assert(kRuleSetsBudget / kRuleBytes == kMaxRules);
    // The game INI's "Top Menu" (0 when missing); Conquests gets "PlayIntro" = 0 written.
    int ReadGameTopMenu();
    // The entries of each edition's main menu (by GameVersion): New Game, Quick Start, Civ Content
    // (the base game's Load Scenario) and Load Game, and Conquests' Tutorial before them.
    static constexpr int kMainMenuEntries[3] = {4, 4, 5};
    // Counter + 1, saved at once, and the six counters shown. At 2147483647 no number is left:
    // the search ends with a message and Counter stays.
    void UpdateCounters();
    // Quits Conquests by keys and starts it again from its folder; the program started is the
    // game from then on. When it cannot be started (its folder or program missing, no Wine to run
    // it, or it ends before its window shows) the search ends saying so. A game that still runs
    // after the wait for it to quit stays the game, and the pass fails saying so.
    void RestartGame();

    // The game folder of an AutoSaveDir setting: two levels above the autosave folder, within its
    // drive, as a native path with a trailing "/"; a relative setting is taken from the program's
    // folder, as SettingPath takes it. An autosave folder fewer than two levels below a drive's
    // root (or "/") names no game folder, and "/" itself, however reached, is none either:
    // std::runtime_error naming the setting.
    static std::string GameDirOf(const std::string& autoSaveSetting);

private:
    // The checks and settings before the first pass; the locks it took stay in `locks` for the
    // search.
    bool Prepare(platform::fs::FolderLocks& locks);
    // One search at a time: the settings file's folder, the game's Saves folder and the output
    // folder stay locked while it runs, by one set of locks, so that one folder that is two of them
    // is this search's alone. False, after a message naming the folder as `named`, when another
    // search holds it.
    bool LockSearch(platform::fs::FolderLocks& locks, const std::string& folder, const std::string& named);
    // The game's INI file of the edition, and its section.
    std::string GameIniFile(const char** section) const;
    // One pass; false when a check found the stop flag set.
    bool Pass();
    // Activates the game window and types the keys. False, with nothing typed, when the window
    // cannot be activated (the pass has failed then) or the pass has failed already.
    bool Type(const std::string& keys);
    // One pass over the pending events, where Stop and other handlers run.
    void MessagePass();
    // Taken into 0..2147483647 ms, so arithmetic on a delay cannot go wrong.
    void Wait(std::int64_t milliseconds);
    bool Stopped() const { return search_.StopFlag; }
    void Analyse();
    // The search ends after the current step, for the reason given (the status at its end).
    void EndSearch(std::string why);
    // What the status says when the search has ended: that it ended, and why.
    std::string EndingText(bool afterFailures, bool maximumReached) const;
    // The accepted maps that passes set aside and did not keep, and those lost, in sentences
    // joined by ". " (no last stop); empty for none.
    std::string NotKeptMaps() const;

    TConfigInfo& config_;
    TSearchState& search_;
    TMemDataSet& ruleTable_;
    Host& host_;
    MainView& view_;
    std::string iniFileName_;
    Actions actions_;
    bool running_ = false;
    bool abandoned_ = false;
    bool firstPass_ = false;
    // The game was quit and started again, and has not had a key since: it is at its main menu.
    bool gameAtMenu_ = false;
    // Why the search ended, when something other than the loop's own ends ended it.
    std::string ending_;
    // The game's program started again, until its window took a key: should the program end
    // before, it could not be started.
    std::string startedGame_;
    // The last key string of this pass the game took (empty: none yet, or none since it was
    // started again): a status of keys not typed says after which one.
    std::string typedInPass_;
};
