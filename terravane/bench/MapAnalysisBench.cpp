// One analysis of the 1495 AD save as the search makes it, without its waits and without the
// screenshot: the newest of 50 autosaves, open, tally, 20 rule sets of 10 rules, the map kept
// (the game's save of it moved to the output folder) and its ".set" written. Against it,
// opening and closing the same save through the same library; and the analysis rejecting the map
// against one rule, against the costliest Rules folders a search takes (the largest plain rule
// set, the most rule sets, the costliest rule set with index lines, the most small rule sets with
// index lines or field lines) and against 100 rule sets of 100 rules: what they take beyond the
// one rule (beyond the analysis that keeps the map, for a folder whose rule sets accept it) is the
// rule-set work of a map. How the figures are taken: brindlex/bench/steady/SteadyRun.h.
#include "terravane/DataDefinition.h"
#include "terravane/MapAnalysis.h"
#include "terravane/MapSearch.h"
#include "terravane/RuleRecord.h"
#include "terravane/RuleSetFile.h"
#include "terravane/memdset/MemDataSet.h"

#include "RuleSetFiles.h"

#include "steady/SteadyRun.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kSave = std::string(TERRAVANE_TESTDATA) + "/saves/conquests-1495ad.SAV";

// Nothing waits and no picture is taken. The host plays the game's part in saving: a name typed
// after Ctrl+S and the Enter after it give a save of that name in the game's "Saves" folder,
// linked to a copy of the real save made once (the game's writing is not the analysis's cost).
class StandInGame : public Host {
public:
    StandInGame(fs::path saves, fs::path save) : saves_(std::move(saves)), save_(std::move(save)) {}

    void Sleep(int) override {}
    void ProcessMessages() override {}
    KeysTyped SendKeys(const std::string&, long, const std::string& keys) override {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const char key = keys[i];
            if (key == '^' || key == '%' || key == '+') {
                ++i; // a shortcut, not part of a name
                typed_.clear();
            } else if (key == '~') {
                if (!typed_.empty()) Save(saves_ / typed_);
                typed_.clear();
            } else {
                typed_ += key;
            }
        }
        return {1, true};
    }
    std::vector<std::uint8_t> ScreenShotJpeg(int) override { return {}; }

private:
    void Save(const fs::path& target) {
        fs::remove(target);
        fs::create_hard_link(save_, target);
    }

    fs::path saves_;
    fs::path save_;
    std::string typed_;
};

class QuietView : public MainView {
public:
    void SetStatusText(int, const std::string&) override {}
    void SetCounterText(CounterPanel, const std::string&) override {}
    void HideMainWindow() override {}
    void ShowMainWindow() override {}
    void MoveToTopCentre() override {}
    void SetSearchButtons(bool, bool) override {}
    void RedrawPanelMain() override {}
};

// A folder of this process's own, removed with everything in it.
struct OwnFolder {
    explicit OwnFolder(fs::path p) : path(std::move(p)) { fs::create_directories(path); }
    ~OwnFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;
    fs::path path;
};

// A private folder with the autosaves (the real save, read in place through a link, being the
// newest), the game's folder and the rule sets; removed at exit.
class Workspace {
public:
    Workspace() : folder(fs::temp_directory_path() / ("terravane-bench-" + std::to_string(getpid()))) {
        for (const char* d : {"auto", "game/Saves"}) fs::create_directories(root / d);
        newest = (root / "auto" / "Conquests Autosave 1495 AD.SAV").string();
        fs::create_symlink(kSave, newest);
        fs::copy_file(kSave, gameSave);
        const auto saved = fs::last_write_time(kSave);
        for (int i = 0; i < 49; ++i) {
            const fs::path older = root / "auto" / ("Conquests Autosave " + std::to_string(4000 - 10 * i) + " BC.SAV");
            std::ofstream(older) << "an older autosave";
            fs::last_write_time(older, saved - std::chrono::hours(1 + i));
        }
        library.Bind();
        MakeRuleSets();
    }
    ~Workspace() { FreeRuleStreams(rules); }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    OwnFolder folder;
    const fs::path& root = folder.path;
    std::string newest;
    // What the game writes when it saves.
    const fs::path gameSave = root / "game-save.sav";
    SaveLibrary library;
    TRuleStream* rules = nullptr;

private:
    // 20 rule sets of five And rules that hold and five Or rules, of which every other set has
    // one that holds: every rule is tested, half the sets accept.
    void MakeRuleSets() {
        TRuleStream** tail = &rules;
        std::size_t variable = 0;
        for (int set = 0; set < 20; ++set) {
            TMemDataSet table;
            DefineRuleFields(table);
            table.Open();
            for (int rule = 0; rule < 10; ++rule) {
                const bool isAnd = rule < 5;
                table.Append();
                table.FieldByName(kRuleOperatorField)->SetAsString(isAnd ? "And" : "Or");
                table.FieldByName(kVariableField)->SetAsString(RuleVariables[variable++ % RuleVariables.size()].Name);
                table.FieldByName(kOperatorField)->SetAsString(isAnd ? ">" : "<");
                table.FieldByName(kValueField)->SetAsInteger(isAnd ? -1 : (set % 2 == 0 && rule == 9 ? 100000 : 0));
                table.Post();
            }
            TRuleStream* node = NewRuleStream();
            table.SaveToStream(*node->Stream);
            node->FileName = "rules" + std::to_string(set) + ".dat";
            *tail = node;
            tail = &node->Next;
        }
    }
};

// The workspace, made on first use; nullptr when the case was skipped, with the reason.
Workspace* Prepare(benchmark::State& state) {
    if (!fs::exists(kSave)) {
        state.SkipWithError(steady::kNoTestData);
        return nullptr;
    }
    static std::unique_ptr<Workspace> space;
    try {
        if (!space) space = std::make_unique<Workspace>();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
    if (!space->library.OpenSavFile) {
        state.SkipWithError("the library did not bind");
        return nullptr;
    }
    return space.get();
}

void BM_OpenClose(benchmark::State& state) {
    Workspace* w = Prepare(state);
    if (!w) return;
    steady::Run(state, [&] {
        const int handle = w->library.OpenSavFile(w->newest.c_str());
        if (handle <= 0) {
            state.SkipWithError("the save did not open");
            return false;
        }
        w->library.CloseSavFile(handle);
        return true;
    });
}
// Timed rounds chosen for about a fifth of a second per repetition.
BENCHMARK(BM_OpenClose)->Iterations(80)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);

// One analysis after another, as a search makes them, over the workspace's folders and the rule
// sets given; `check` tells after each round whether it did what it should. Each case keeps its
// maps in an output folder of its own: keeping a map costs more in a fuller folder.
struct Analyses {
    Analyses(Workspace& w, TRuleStream* rules)
        : out(w.root / ("out" + std::to_string(++made))), game(w.root / "game" / "Saves", w.gameSave),
          analysis(config, search, statistics, w.library, table, game, view) {
        config.AutoSaveDir = config.AutoSaveFolder = (w.root / "auto").string();
        config.GameDir = (w.root / "game").string() + "/";
        config.OutputDir = config.OutputFolder = out.path.string();
        config.GameTitle = "Civilization III: Conquests";
        config.Counter = 42;
        config.RuleStreams = rules;
        search.LowestLimit = 99999;
        DefineRuleFields(table);
        analysis.SetIniFileName((w.root / "terravane.ini").string());
    }
    void Run(benchmark::State& state, const std::function<const char*(int accepted)>& check) {
        steady::Run(state, [&] {
            const int accepted = search.Accepted;
            search.LastSaveAge = 0; // the same save again is not a failure here
            analysis.ProcessGeneratedMap();
            ++config.Counter; // as the search moves on after each map
            if (const char* wrong = check(accepted)) {
                state.SkipWithError(wrong);
                return false;
            }
            return true;
        });
    }

    static inline int made = 0;
    OwnFolder out;
    TConfigInfo config;
    TSearchState search{};
    TMapStatistics statistics{};
    TMemDataSet table;
    StandInGame game;
    QuietView view;
    MapAnalysis analysis;
};

void BM_ProcessGeneratedMap(benchmark::State& state) {
    Workspace* w = Prepare(state);
    if (!w) return;
    Analyses a(*w, w->rules);
    a.Run(state, [&](int accepted) {
        return a.search.Accepted == accepted + 1 ? nullptr : "the analysis did not keep the map";
    });
    if (!state.error_occurred() && a.statistics.DominationLimit != 1226)
        state.SkipWithError("the analysis read another domination limit than the save's 1226");
}
BENCHMARK(BM_ProcessGeneratedMap)->Iterations(50)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);

// A Rules folder: the rule-set files (their bytes) in listing order.
using RulesFolder = std::vector<std::string>;

TRuleStream* Streams(const RulesFolder& files) {
    TRuleStream* folder = nullptr;
    TRuleStream** tail = &folder;
    for (std::size_t i = 0; i < files.size(); ++i) {
        TRuleStream* node = NewRuleStream();
        node->Stream->WriteBuffer(files[i].data(), std::int64_t(files[i].size()));
        node->FileName = "rules" + std::to_string(i) + ".dat";
        *tail = node;
        tail = &node->Next;
    }
    return folder;
}

// What the folder counts at Start.
std::int64_t Cost(const RulesFolder& files) {
    std::int64_t total = 0;
    for (const std::string& bytes : files) total += MapSearch::RuleSetCost(std::int64_t(bytes.size()), IsPlainRuleSet(bytes));
    return total;
}

// Nullptr when a search takes the folder, whose first file is `plain` or not, and, `atTheLimit`,
// no more: one rule more in a single rule set, or one more rule set like the first, would be
// refused at Start. `scratch` is a file the check may write.
const char* NotTaken(const RulesFolder& files, bool plain, bool atTheLimit, const fs::path& scratch) {
    const std::string& first = files.front();
    if (IsPlainRuleSet(first) != plain) return "the rule set is not of the kind wanted";
    for (const std::string* bytes : {&first, &files.back()}) {
        std::ofstream(scratch, std::ios::binary | std::ios::trunc) << *bytes;
        TMemDataSet table;
        try {
            LoadRuleSetFile(table, scratch.string());
        } catch (const ERuleSetError&) {
            return "the Start refuses a rule set of the folder";
        }
    }
    const std::int64_t cost = Cost(files);
    if (cost > MapSearch::kRuleSetsBudget) return "a search does not take the rule sets";
    const std::int64_t more = files.size() == 1 ? MapSearch::RuleSetCost(std::int64_t(first.size()) + kRuleBytes, plain)
                                                : cost + MapSearch::RuleSetCost(std::int64_t(first.size()), plain);
    return !atTheLimit || more > MapSearch::kRuleSetsBudget ? nullptr : "the rule sets are not the most a search takes";
}

// The analysis against the folder, as many times as the steady run takes; `kept` tells whether
// its rule sets accept the map (kept each time) or none does (nothing kept).
void AnalysedAgainst(benchmark::State& state, const RulesFolder& files, bool plain, bool atTheLimit, bool kept) {
    Workspace* w = Prepare(state);
    if (!w) return;
    if (const char* wrong = NotTaken(files, plain, atTheLimit, w->root / "check.dat"))
        return state.SkipWithError(wrong);
    TRuleStream* folder = Streams(files);
    {
        Analyses a(*w, folder);
        a.Run(state, [&](int accepted) {
            if (a.search.Accepted == accepted + (kept ? 1 : 0)) return static_cast<const char*>(nullptr);
            return kept ? "the analysis did not keep the map" : "a rule set accepted the map";
        });
    }
    FreeRuleStreams(folder);
}

// The analysis against `sets` rule sets of these bytes, none of which accepts the map.
void RejectedBy(benchmark::State& state, int sets, const std::string& bytes, bool plain, bool atTheLimit = true) {
    AnalysedAgainst(state, RulesFolder(std::size_t(sets), bytes), plain, atTheLimit, false);
}

// Against one rule set of one rule: the analysis itself, with next to no rule-set work, which
// the cases below add to it.
void BM_ProcessGeneratedMapOneRule(benchmark::State& state) {
    RejectedBy(state, 1, rulefiles::EveryRuleTested(1), true, false);
}

// The costliest Rules folder a search takes of rule sets with index lines (RuleSetFiles.h): one
// rule set as large as a file with index lines may be, reloaded for the map with every index a
// file may hold sorted again, rejecting the map at its first rule. Splitting its rules over more
// rule sets sorts fewer at a time.
void BM_ProcessGeneratedMapCostliestRules(benchmark::State& state) {
    int rules = 0;
    RejectedBy(state, 1, rulefiles::Costliest(rules), false);
}

// The largest plain rule set a search takes (kMaxRules rules), every rule tested for the map.
void BM_ProcessGeneratedMapLargestRuleSet(benchmark::State& state) {
    RejectedBy(state, 1, rulefiles::EveryRuleTested(kMaxRules), true);
}

// The most rule sets a search takes: rule sets of one rule, each counting as kMinRuleSetRules,
// each reloaded for the map.
void BM_ProcessGeneratedMapMostRuleSets(benchmark::State& state) {
    RejectedBy(state, kMaxRules / MapSearch::kMinRuleSetRules, rulefiles::EveryRuleTested(1), true);
}

// As many rule sets of these bytes as a search takes, with index lines or other fields, and, read
// last, a plain rule set of one rule: the Start refuses a folder whose last rule set has none.
// Rule sets without rules accept every map: the map is kept, as in BM_ProcessGeneratedMap, in as
// many rounds.
void KeptByTheMost(benchmark::State& state, const std::string& bytes) {
    const std::string last = rulefiles::EveryRuleTested(1);
    const std::int64_t room = MapSearch::kRuleSetsBudget - MapSearch::RuleSetCost(std::int64_t(last.size()), true);
    RulesFolder files(std::size_t(room / MapSearch::RuleSetCost(std::int64_t(bytes.size()), false)), bytes);
    files.push_back(last);
    AnalysedAgainst(state, files, false, true, true);
}

// The costliest Rules folders a search takes of small rule sets with index lines: rule sets
// without rules, each with range(0) of the shortest index lines, all made again for the map.
void BM_ProcessGeneratedMapMostIndexedRuleSets(benchmark::State& state) {
    KeptByTheMost(state, rulefiles::EmptyWithLines(int(state.range(0)), 0));
}

// Rule sets without rules, each with the most field lines a file may hold, of the shortest.
void BM_ProcessGeneratedMapMostFieldLines(benchmark::State& state) {
    KeptByTheMost(state, rulefiles::EmptyWithLines(0, TCustomMemDataSet::MaxFieldDefinitions - 4));
}

// 100 rule sets of 100 rules, every rule tested.
void BM_ProcessGeneratedMap100RuleSetsOf100(benchmark::State& state) {
    RejectedBy(state, 100, rulefiles::EveryRuleTested(100), true, false);
}

} // namespace

BENCHMARK(BM_ProcessGeneratedMapOneRule)->Iterations(20)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessGeneratedMapCostliestRules)->Iterations(20)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessGeneratedMapLargestRuleSet)->Iterations(20)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessGeneratedMapMostRuleSets)->Iterations(20)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessGeneratedMapMostIndexedRuleSets)->Arg(1)->Arg(16)->Iterations(50)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessGeneratedMapMostFieldLines)->Iterations(50)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessGeneratedMap100RuleSetsOf100)->Iterations(20)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);
