#include "terravane/MapSearch.h"

#include "terravane/AppLib.h"
#include "terravane/GameWindow.h"
#include "terravane/MapAnalysis.h"

#include "platform/fs/FileSystem.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace {

// The pause after a failed analysis, before a new game is tried.
constexpr int kRetryPause = 25000;
// Failed analyses in a row that end the search.
constexpr int kMaxFailures = 6;

} // namespace

MapSearch::MapSearch(TConfigInfo& config, TSearchState& search, TMemDataSet& ruleTable, Host& host,
                     MainView& view, std::string iniFileName, Actions actions)
    : config_(config), search_(search), ruleTable_(ruleTable), host_(host), view_(view),
      iniFileName_(std::move(iniFileName)), actions_(std::move(actions)) {}

bool MapSearch::Type(const std::string& keys) {
    // Nothing more of a failed pass is typed.
    if (search_.RetryFlag) return false;
    // Keys typed without the game's window activated would go to whatever window has the keyboard.
    if (!TypeIntoGame(config_, search_, host_, view_, keys, typedInPass_)) {
        // A game started again that ended without a window will show none: retrying would only
        // wait, pass after pass.
        if (!startedGame_.empty() && !host_.ProcessRunning(config_.GameProcess))
            EndSearch("the game could not be started again: " + startedGame_ + " ended before its window showed");
        return false;
    }
    startedGame_.clear();
    gameAtMenu_ = false;
    typedInPass_ = keys;
    return true;
}

void MapSearch::MessagePass() { host_.ProcessMessages(); }

void MapSearch::Wait(std::int64_t milliseconds) {
    host_.Sleep(int(std::clamp<std::int64_t>(milliseconds, 0, std::numeric_limits<int>::max())));
}

void MapSearch::BtnStopClick() {
    view_.SetSearchButtons(true, false);
    search_.StopFlag = true;
}

void MapSearch::Abandon() {
    if (!running_) return;
    abandoned_ = true;
    search_.StopFlag = true;
}

std::int64_t MapSearch::RuleSetCost(std::int64_t ruleSetBytes, bool plain) {
    const std::int64_t beyond = std::max<std::int64_t>(ruleSetBytes - kRuleSetHeaderBytes, 0);
    const std::int64_t cost = plain ? beyond : (beyond * kRuleSetsBudget + kOtherRuleSetsBudget - 1) / kOtherRuleSetsBudget;
    return std::max(cost, kMinRuleSetRules * kRuleBytes);
}

TRuleStream* MapSearch::LoadRuleSets() {
    FreeRuleStreams(config_.RuleStreams);
    TRuleStream* head = nullptr;
    TRuleStream** tail = &head;
    std::int64_t total = 0;
    try {
        auto listing = host_.FindFiles(IncludeTrailingSeparator(config_.RulesDir) + "*.dat", platform::fs::faAnyFile);
        if (!listing) return nullptr;
        for (const auto& entry : *listing) {
            if ((entry.Attr & ~platform::fs::faAnyFile) != 0 || entry.Name == "." || entry.Name == "..") continue;
            const std::string path = IncludeTrailingSeparator(config_.RulesDir) + entry.Name;
            // A search uses every rule set of the folder or none: one that is damaged (some of its
            // rules missing) would accept maps that no rule chose.
            const std::string notUsed =
                " Start uses every rule set in " + config_.RulesDir + ": replace this one or move it out of the folder.";
            TRuleStream* node = NewRuleStream();
            *tail = node;
            tail = &node->Next;
            try {
                LoadRuleSetFile(ruleTable_, path);
                ruleTable_.SaveToStream(*node->Stream);
            } catch (const ERuleSetError& e) {
                throw ERuleSetError(e.what() + notUsed);
            } catch (const std::exception& e) {
                throw ERuleSetError("The rule set \"" + path + "\" cannot be read: " + AsSentence(e.what()) + notUsed);
            }
            node->FileName = entry.Name;
            const std::string_view bytes(reinterpret_cast<const char*>(node->Stream->Memory()),
                                         std::size_t(node->Stream->Size()));
            total += RuleSetCost(node->Stream->Size(), IsPlainRuleSet(bytes));
            if (total > kRuleSetsBudget)
                throw std::runtime_error(
                    "The rule sets in " + config_.RulesDir + " hold more than a search takes (" +
                    std::to_string(kMaxRules) + " rules in all, as one rule-set file holds, a rule set of fewer than " +
                    std::to_string(kMinRuleSetRules) + " rules counting as " + std::to_string(kMinRuleSetRules) +
                    ", and rule sets with index lines or other fields together no more than one file with index "
                    "lines holds (" + DataFileLimitText(TCustomMemDataSet::MaxIndexedDataFileBytes) + "); passed at " +
                    entry.Name + "). Move the rule sets you do not need out of the folder.");
        }
    } catch (...) {
        FreeRuleStreams(head);
        throw;
    }
    return head;
}

std::string MapSearch::GameIniFile(const char** section) const {
    const char* file = "civilization3.ini";
    *section = "Civilization III";
    if (search_.GameVersion == 1) file = "ptw.ini", *section = "Civ3PTW";
    else if (search_.GameVersion == 2) file = "conquests.ini", *section = "Conquests";
    return platform::fs::FindIgnoringCase(config_.GameDir + file);
}

int MapSearch::ReadGameTopMenu() {
    const char* section = nullptr;
    platform::IniFile ini(GameIniFile(&section));
    const int topMenu = ini.ReadInteger(section, "Top Menu", 0);
    // The intro would swallow the first key after a restart.
    if (search_.GameVersion == 2) ini.WriteInteger(section, "PlayIntro", 0);
    return topMenu;
}

void MapSearch::UpdateCounters() {
    if (config_.Counter == std::numeric_limits<std::int32_t>::max()) {
        // No number is left to name a further map: the search ends here, as after Stop.
        EndSearch("no iteration number is left after 2147483647");
        platform::ui::ShowError("The iteration number has reached 2147483647, the last there is: the search ends. "
                                "Set \"Counter\" in " + iniFileName_ + " to a lower number to search on.");
    } else {
        ++config_.Counter;
        platform::IniFile(iniFileName_).WriteInteger(kConfigSection, "Counter", config_.Counter);
    }
    auto show = [this](CounterPanel panel, std::int32_t value) {
        view_.SetCounterText(panel, ' ' + std::to_string(value));
    };
    show(CounterPanel::IterationId, config_.Counter);
    show(CounterPanel::MapGenerated, search_.MapsGenerated);
    show(CounterPanel::HighestDomFound, search_.HighestLimit);
    show(CounterPanel::LowestDomFound, search_.LowestLimit);
    show(CounterPanel::NumAccept, search_.Accepted);
    show(CounterPanel::NumReject, search_.Rejected);
}

std::string MapSearch::GameDirOf(const std::string& autoSaveSetting) {
    // A drive's folder stays within its drive: the game's INI is written there, never into the
    // prefix or above it. Any other is taken as the search takes it (relative ones from the
    // program's folder).
    const std::string autoSave =
        platform::fs::IsDrivePath(autoSaveSetting) ? autoSaveSetting : SettingPath(autoSaveSetting, "AutoSaveDir");
    const std::optional<std::string> folder = platform::fs::FolderAbove(autoSave, 2);
    if (!folder)
        throw std::runtime_error("The setting AutoSaveDir \"" + autoSaveSetting +
                                 "\" is not two folders below a drive's root, so it names no game folder (two levels "
                                 "above it): give the game's autosave folder (such as " + kDefaultAutoSaveDir + ")");
    // Nor is the root folder the game's, whatever leads there (a drive mapped to it, a link): the
    // game's INI would be written into it and the game started from it.
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(*folder, ec);
    if (!ec && !real.lexically_normal().has_relative_path())
        throw std::runtime_error("The setting AutoSaveDir \"" + autoSaveSetting +
                                 "\" makes the root folder / the game's folder (two levels above it), where Terravane "
                                 "would write the game's INI file and start Conquests: give the game's autosave folder "
                                 "(such as " + kDefaultAutoSaveDir + ")");
    return *folder;
}

bool MapSearch::Prepare(platform::fs::FolderLocks& locks) {
    switch (FindGameWindow(config_, host_)) {
    case GameFound::Yes: break;
    case GameFound::Ambiguous: return false; // the warning said why
    case GameFound::No:
        platform::ui::ShowError("Unable to detect CIV3/PTW/C3C process!  You can not run Terravane without running Civ!");
        return false;
    }
    config_.RuleStreams = LoadRuleSets();
    if (!config_.RuleStreams) {
        platform::ui::ShowError("No search criteria was found!  You need to configure the rule set for map to be accepted.");
        return false;
    }
    if (ruleTable_.RecordCount() <= 0) {
        platform::ui::ShowError("No search criteria was empty!  You need to configure the rule set for map to be accepted.");
        return false;
    }

    search_.StopFlag = false;
    search_.FailureCause.clear();
    ending_.clear();
    search_.LowestLimit = 99999;
    search_.HighestLimit = search_.Rejected = search_.Accepted = 0;
    search_.LastSaveAge = 0;
    search_.SetAsideMaps.clear();
    search_.LostMaps = 0;

    if (FindGameWindow(config_, host_) == GameFound::Ambiguous) return false;
    const std::string& title = config_.GameTitle;
    if (title == kTitlePlayTheWorld || title == kTitleGold) search_.GameVersion = 1, search_.MenuPosition = 1;
    else if (title == kTitleBaseGame) search_.GameVersion = 0, search_.MenuPosition = 1;
    else search_.GameVersion = 2, search_.MenuPosition = 2;
    if (!config_.QuickStartGame) --search_.MenuPosition;

    // Every folder is resolved once, for the whole search (restarting the game changes the current
    // folder), and checked before anything is created.
    const std::string outputDir = SettingPath(config_.OutputDir, "OutputDir");
    const std::string autoSaveDir = SettingPath(config_.AutoSaveDir, "AutoSaveDir");
    const std::string gameDir = GameDirOf(config_.AutoSaveDir);

    // One search at a time, and nothing written before that is sure: no folder made, no INI of
    // the game's written while another search drives it. The settings file's folder first, as it
    // exists; the game's Saves folder, where a search's saves of the game wait, as a second
    // Terravane with settings and maps of its own would drive the same game; the output folder
    // once it exists.
    const std::string settingsFolder = ExtractFilePath(iniFileName_);
    if (!LockSearch(locks, settingsFolder, "the settings file " + iniFileName_ + " (or another one in its folder)"))
        return false;
    const std::string savesFolder = platform::fs::FindIgnoringCase(IncludeTrailingSeparator(gameDir) + "Saves");
    if (!LockSearch(locks, savesFolder, "the game's Saves folder " + savesFolder)) return false;
    if (!host_.DirectoryExists(outputDir)) {
        MessagePass();
        if (platform::ui::AskConfirmation("Directory \"" + config_.OutputDir +
                                          "\" does not exist!  Do you wish to create it?") &&
            !host_.ForceDirectories(outputDir))
            throw std::runtime_error("Cannot create " + config_.OutputDir + "!");
        MessagePass();
        if (!host_.DirectoryExists(outputDir)) {
            MessagePass();
            platform::ui::ShowError("Unable to create output \"" + config_.OutputDir + "\" directory!  Wrenfallow:(");
            return false;
        }
    }
    if (!LockSearch(locks, outputDir, "the output folder " + config_.OutputDir)) return false;

    config_.OutputFolder = outputDir;
    config_.AutoSaveFolder = autoSaveDir;
    config_.GameDir = gameDir;
    search_.ScenarioFlag = false;
    search_.TopMenu = ReadGameTopMenu();
    // A cursor before the menu's first entry moves down to it with the rest; one further up than
    // the menu is long would take more keys than the menu has entries (a million from -1000000,
    // with the window deaf meanwhile): its setting is named instead.
    const std::int64_t downs = std::int64_t(search_.MenuPosition) - search_.TopMenu;
    const int entries = kMainMenuEntries[search_.GameVersion == 1 || search_.GameVersion == 2 ? search_.GameVersion : 0];
    if (downs > entries) {
        const char* section = nullptr;
        const std::string file = GameIniFile(&section);
        MessagePass();
        platform::ui::ShowError("The setting \"Top Menu\" in section [" + std::string(section) + "] of " + file +
                                " is " + std::to_string(search_.TopMenu) + ": moving the game's menu cursor from there "
                                "to its new-game entry would take " + std::to_string(downs) + " {DOWN} keys, more "
                                "than the " + std::to_string(entries) + " entries of the menu. Start a \"New Game\" "
                                "in the game, then press Start during your 4000BC turn.");
        return false;
    }
    if (search_.TopMenu > search_.MenuPosition) {
        if (search_.GameVersion == 1 || search_.GameVersion == 2) {
            MessagePass();
            if (platform::ui::AskConfirmation("Are you using CivContent/Scenario to generate map?")) {
                search_.ScenarioFlag = true;
                config_.QuickStartGame = false;
            }
        }
        if (!search_.ScenarioFlag) {
            MessagePass();
            platform::ui::ShowInformation("In order for the Terravane to work correctly, Please start a \"New Game\", "
                                          "then activate the Terravane during your 4000BC turn!");
            return false;
        }
    }
    return true;
}

void MapSearch::BtnStartClick() {
    if (running_) return;
    abandoned_ = false;
    // Message passes run inside the search, also while it prepares; an exception ends it without
    // the viewer, and the next Start must still be possible.
    running_ = true;
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } guard{running_};
    platform::fs::FolderLocks locks(std::vector<std::string>{});
    startedGame_.clear();
    if (!Prepare(locks)) return;
    // A search killed while it kept a map left it for this one to finish.
    FinishInterruptedKeeps(host_, config_.OutputFolder, config_.GameDir);

    view_.SetSearchButtons(false, true);
    search_.MapsGenerated = 0;
    search_.PassesSinceRestart = 0;
    firstPass_ = true;
    gameAtMenu_ = false;
    search_.Failures = 0;
    search_.RetryFlag = false;

    // More maps than the maximum end the search; at the largest maximum no count could be more.
    const std::int32_t lastToGoOn = std::min(config_.MaxAcceptGame, std::numeric_limits<std::int32_t>::max() - 1);
    bool afterFailures = false;
    for (;;) {
        while (search_.Accepted <= lastToGoOn)
            if (!Pass()) break;
        // The end block.
        if (!search_.RetryFlag || abandoned_) break;
        Wait(kRetryPause);
        if (search_.Failures >= kMaxFailures) {
            afterFailures = true;
            break;
        }
        search_.StopFlag = false;
        search_.RetryFlag = false;
    }
    running_ = false;
    if (abandoned_) return;
    view_.SetStatusText(0, EndingText(afterFailures, search_.Accepted > lastToGoOn));
    actions_.launchReportModule(config_.OutputDir);
}

void MapSearch::EndSearch(std::string why) {
    search_.StopFlag = true;
    search_.RetryFlag = false;
    ending_ = std::move(why);
}

std::string MapSearch::EndingText(bool afterFailures, bool maximumReached) const {
    std::string why;
    if (!ending_.empty()) why = ending_;
    else if (afterFailures)
        why = std::to_string(search_.Failures) + " failures in a row, the last: " + search_.FailureCause;
    else if (maximumReached)
        why = std::to_string(search_.Accepted) + (search_.Accepted == 1 ? " map" : " maps") +
              " kept, more than the maximum of " + std::to_string(config_.MaxAcceptGame);
    else why = "Stop was pressed";
    // A user back after the search finds here the accepted maps that passes set aside and did not
    // keep: each pass's own status is gone.
    const std::string notKept = NotKeptMaps();
    if (!notKept.empty()) why += ". " + notKept;
    return "Search ended: " + why;
}

std::string MapSearch::NotKeptMaps() const {
    std::vector<std::string> sentences;
    const std::vector<std::string>& asides = search_.SetAsideMaps;
    if (asides.size() == 1)
        sentences.push_back("An accepted map that was not kept is set aside as " + asides.front() +
                            ": load it in the game from there");
    else if (asides.size() > 1)
        sentences.push_back(std::to_string(asides.size()) + " accepted maps that were not kept are set aside in " +
                            ExtractFilePath(asides.front()) + " as \"" + kSetAsidePrefix +
                            " <date> <time>.sav\": load them in the game from there");
    if (search_.LostMaps == 1) sentences.push_back("An accepted map could not be set aside: it was lost");
    else if (search_.LostMaps > 1)
        sentences.push_back(std::to_string(search_.LostMaps) + " accepted maps could not be set aside: they were lost");
    std::string text;
    for (const std::string& sentence : sentences) text += (text.empty() ? "" : ". ") + sentence;
    return text;
}

bool MapSearch::LockSearch(platform::fs::FolderLocks& locks, const std::string& folder, const std::string& named) {
    if (locks.Add(folder)) return true;
    platform::ui::ShowError("Another search is running with " + named +
                            ": only one search can run at a time. Wait until it ends, or press Stop in its window, "
                            "then press Start again.");
    return false;
}

void MapSearch::Analyse() {
    ++search_.MapsGenerated;
    try {
        actions_.processGeneratedMap();
    } catch (const EKeepMapError& e) {
        // The error ends the search in place of its ending text, which would name what earlier
        // passes set aside.
        const std::string notKept = NotKeptMaps();
        if (notKept.empty()) throw;
        throw EKeepMapError(std::string(e.what()) + " Earlier in this search: " + notKept + ".");
    }
    UpdateCounters();
    MessagePass();
}

bool MapSearch::Pass() {
    const int keystrokes = SettingDelay(config_, &TConfigInfo::Delay4Keystrokes);
    const int dialogs = SettingDelay(config_, &TConfigInfo::Delay4CivDialogs);
    view_.SetStatusText(0, "Starting New Game...");
    typedInPass_.clear();
    // Leave the running game for the main menu; a game started again that has not had its first
    // key (its window came too late) is there already.
    for (const char* keys : {"^+Q", "{DOWN}", "~"}) {
        if (gameAtMenu_) break;
        if (!Type(keys)) return false;
        MessagePass();
        Wait(keystrokes);
        if (Stopped()) return false;
    }
    // The game keeps its menu cursor from one new game to the next: only the first pass moves it.
    if (firstPass_) {
        firstPass_ = false;
        for (std::int64_t i = std::int64_t(search_.MenuPosition) - search_.TopMenu; i >= 1; --i) {
            Type("{DOWN}");
            MessagePass();
            Wait(keystrokes);
            if (Stopped()) return false;
        }
    }
    if (Stopped()) return false;
    if (!Type("~")) return false;
    MessagePass();
    Wait(keystrokes);
    if (Stopped()) return false;
    if (!config_.QuickStartGame) {
        if (search_.ScenarioFlag) {
            Wait(dialogs);
            if (Stopped()) return false;
            if (!Type("~")) return false;
            MessagePass();
            Wait(SettingDelay(config_, &TConfigInfo::Delay4NewGame, -1000));
        }
        Wait(dialogs);
        if (Stopped()) return false;
        if (!Type("~")) return false;
        MessagePass();
        Wait(dialogs);
        if (Stopped()) return false;
        if (!Type("~")) return false;
        MessagePass();
    }
    Wait(SettingDelay(config_, &TConfigInfo::Delay4NewGame));
    if (!Type("~")) return false;
    MessagePass();
    view_.SetStatusText(0, "Verifying...");
    if (Stopped()) return false;
    Wait(dialogs);
    if (Stopped()) return false;

    Analyse();
    if (Stopped()) return false;

    if (search_.GameVersion == 2) {
        ++search_.PassesSinceRestart;
        if (search_.PassesSinceRestart > config_.NoRun2RestartC3C) {
            view_.SetStatusText(0, "Restarting C3C...");
            RestartGame();
            MessagePass();
            if (Stopped()) return false;
            Analyse();
        }
    }
    return !Stopped();
}

void MapSearch::RestartGame() {
    const int keystrokes = SettingDelay(config_, &TConfigInfo::Delay4Keystrokes);
    const int restart = SettingDelay(config_, &TConfigInfo::Delay4RestartC3C);
    // Out of the game: two dialogs dismissed, the exit dialog opened and confirmed.
    struct Step {
        int wait;
        const char* keys;
    } const steps[] = {{1000, "~"}, {500, "~"}, {500, "{ESC}"}, {keystrokes, "{DOWN}"}};
    if (Stopped()) return;
    for (const Step& step : steps) {
        Wait(step.wait);
        if (!Type(step.keys)) return;
        MessagePass();
        if (Stopped()) return;
    }
    Wait(keystrokes);
    if (!Type("~")) return;
    // Its passes count anew, also when it did not quit: it is tried again after as many.
    search_.PassesSinceRestart = 0;

    view_.SetStatusText(0, "Waiting for C3C to terminate...sleepping " + std::to_string(restart) + "ms");
    Wait(restart);
    MessagePass();
    // A copy started beside a game that did not quit (its exit keys went astray) would take the
    // keys meant for it, and leave it another program's window of the game's title: the running
    // game stays the game, and the next pass starts a new game in it.
    if (host_.ProcessRunning(config_.GameProcess)) {
        FailPass(search_, view_, "the game did not quit for its restart",
                 "The game did not quit for its restart: it still runs, and no second copy was started");
        return;
    }
    // Started again, it is at its main menu.
    gameAtMenu_ = true;
    view_.SetStatusText(0, "Launching C3C...");
    MessagePass();
    // The game's own file, whatever the case of its name; quoted, as the folder may hold blanks.
    const std::string program = platform::fs::FindIgnoringCase(config_.GameDir + "Civ3Conquests.Exe");
    // The game has quit: without it started again every later key would find no window, pass
    // after pass, and the search would end without saying why.
    if (!host_.SetCurrentDir(config_.GameDir)) {
        EndSearch("the game could not be started again: its folder " + config_.GameDir + " cannot be opened");
        return;
    }
    const long started = host_.StartProgram("\"" + program + "\"", config_.GameDir);
    if (!started) {
        EndSearch("the game could not be started again: " +
                  (host_.FileExists(program) ? program + " could not be run (is Wine installed?)"
                                             : "there is no Civ3Conquests.Exe in " + config_.GameDir));
        return;
    }
    // From now on the game is the program started: another window of its title (a terminal the
    // user went back to, a second game) is not.
    config_.GameProcess = started;
    config_.GameWindow = 0;
    startedGame_ = program;
    typedInPass_.clear(); // nothing typed into this game yet
    MessagePass();
    view_.RedrawPanelMain();
    Wait(restart);
    view_.MoveToTopCentre();
    view_.SetStatusText(0, "Starting New Game...");

    if (Stopped()) return;
    if (!Type("~")) return;
    if (Stopped()) return;
    Wait(restart);
    MessagePass();
    if (Stopped()) return;
    if (!Type("~")) return;
    MessagePass();
    if (Stopped()) return;
    Wait(SettingDelay(config_, &TConfigInfo::Delay4CivDialogs));
}
