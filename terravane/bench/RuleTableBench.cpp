// Rule-set files at the sizes the loader accepts and beyond, and the setup dialog's rule grid
// over the largest rule set: loading the largest plain rule set, the largest with an index line,
// the one that costs a load the most (RuleSetFiles.h), one with an index line that names a field
// thousands of times, a rule set of 30,000 field definitions (refused at the 1,025th) and one of
// 1,024 (the most a file may define); in the setup dialog opening it over the costliest rule set
// and over the largest, the navigator's First, Last, Prior and Next over the largest and closing
// the dialog (which saves "default.dat").
// Each case also gives the most heap its round held at once beyond what was held before
// (peak_heap_MiB, heap/PeakHeap.h). How the times are taken: brindlex/bench/steady/SteadyRun.h.
#include "heap/PeakHeap.h"
#include "RuleSetFiles.h"

#include "terravane/AppLib.h"
#include "terravane/DataDefinition.h"
#include "terravane/RuleRecord.h"
#include "terravane/formMapConfig.h"
#include "terravane/memdset/MemDataSet.h"

#include "platform/ui/DBNavigator.h"

#include "steady/SteadyRun.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSignalBlocker>
#include <QTabWidget>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::ui::DBNavigator;

class Files {
public:
    Files() : root(fs::temp_directory_path() / ("terravane-rule-bench-" + std::to_string(getpid()))) {
        fs::create_directories(root / "dialog");
    }
    ~Files() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    // The largest plain rule set (RuleSetFiles.h), also the setup dialog's "default.dat".
    const std::string& LargeRuleSet() {
        if (large.empty()) {
            large = Write("large.dat", rulefiles::Largest(largeRules));
            fs::copy_file(large, root / "dialog" / "default.dat");
        }
        return large;
    }
    int LargeRules() {
        LargeRuleSet();
        return largeRules;
    }

    const std::string& LargeWithIndex() {
        int rules = 0;
        if (largeWithIndex.empty()) largeWithIndex = Write("large-with-index.dat", rulefiles::LargestWithIndex(rules));
        return largeWithIndex;
    }

    const std::string& Costliest() {
        if (costliest.empty()) costliest = Write("costliest.dat", rulefiles::Costliest(costliestRules));
        return costliest;
    }
    int CostliestRules() {
        Costliest();
        return costliestRules;
    }

    const std::string& LongIndexLine() {
        int names = 0, rules = 0;
        if (longLine.empty()) longLine = Write("long-index-line.dat", rulefiles::LongIndexLine(names, rules));
        return longLine; // about 5,000 names over about 500 rules
    }

    // Field definitions only, no records.
    std::string ManyFields(int count) {
        const std::string path = (root / ("fields" + std::to_string(count) + ".dat")).string();
        if (!fs::exists(path)) {
            std::string text = "[INFO]\rVersion=2\r[FIELD]\r";
            for (int i = 0; i < count; ++i) text += "Field" + std::to_string(i) + ";3;0;0\r";
            text += "[INDEX]\r[DATA]\r";
            text.append(4, '\0');
            text += "\r[BLOB]\r";
            std::ofstream(path, std::ios::binary) << text;
        }
        return path;
    }

    std::string DialogFolder() const { return (root / "dialog").string(); }
    // A folder whose "default.dat" is the costliest rule set.
    std::string CostliestDialogFolder() {
        const fs::path folder = root / "costliest-dialog";
        if (!fs::exists(folder)) {
            fs::create_directories(folder);
            fs::copy_file(Costliest(), folder / "default.dat");
        }
        return folder.string();
    }

private:
    std::string Write(const char* name, const std::string& bytes) {
        const std::string path = (root / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path root;
    std::string large, largeWithIndex, costliest, longLine;
    int largeRules = 0, costliestRules = 0;
};

Files& TheFiles() {
    static Files files;
    return files;
}

void ReportPeak(benchmark::State& state, std::int64_t peak) {
    state.counters["peak_heap_MiB"] = double(peak) / (1 << 20);
}

// One load of the file into a closed table; `refused` tells what the file should give.
void Load(benchmark::State& state, const std::string& path, bool refused) {
    std::int64_t peak = 0;
    steady::Run(state, [&] {
        peakheap::Reset();
        bool threw = false;
        {
            TMemDataSet table;
            try {
                table.LoadFromFile(path);
            } catch (const std::exception&) {
                threw = true;
            }
        }
        peak = std::max(peak, peakheap::Peak());
        if (threw != refused) {
            state.SkipWithError(refused ? "the file was loaded" : "the file was refused");
            return false;
        }
        return true;
    });
    ReportPeak(state, peak);
}

void BM_LoadRuleSetLargest(benchmark::State& state) { Load(state, TheFiles().LargeRuleSet(), false); }
BENCHMARK(BM_LoadRuleSetLargest)->Iterations(20)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);

void BM_LoadRuleSetLargestWithIndex(benchmark::State& state) { Load(state, TheFiles().LargeWithIndex(), false); }
BENCHMARK(BM_LoadRuleSetLargestWithIndex)->Iterations(200)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);

void BM_LoadRuleSetCostliest(benchmark::State& state) { Load(state, TheFiles().Costliest(), false); }
BENCHMARK(BM_LoadRuleSetCostliest)->Iterations(5)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);

void BM_LoadRuleSetLongIndexLine(benchmark::State& state) { Load(state, TheFiles().LongIndexLine(), false); }
BENCHMARK(BM_LoadRuleSetLongIndexLine)->Iterations(5)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);

void BM_LoadRuleSet30000Fields(benchmark::State& state) { Load(state, TheFiles().ManyFields(30000), true); }
BENCHMARK(BM_LoadRuleSet30000Fields)->Iterations(200)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);

void BM_LoadRuleSet1024Fields(benchmark::State& state) { Load(state, TheFiles().ManyFields(1024), false); }
BENCHMARK(BM_LoadRuleSet1024Fields)->Iterations(200)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);

// The setup dialog, shown off screen, with the largest rule set as "default.dat".
QApplication& App() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "terravane_bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv); // lives until the program ends
    }();
    return *app;
}

// Shown on the "Rule Set" page, so that the grid lays out and paints its rows (switched to
// without the page's one-time hint, a message box).
TfrmMapConfig* OpenDialog(const std::string& folder) {
    App();
    SetAppDirForTesting(folder);
    auto* dialog = new TfrmMapConfig(folder);
    if (auto* pages = dialog->findChild<QTabWidget*>("AdvPageControl1")) {
        const QSignalBlocker quiet(pages);
        pages->setCurrentWidget(dialog->findChild<QWidget*>("TabRuleSet"));
    }
    dialog->show();
    QApplication::processEvents();
    return dialog;
}

// Opening the dialog over a rule set: loading it into the grid's table and showing the grid's
// first rows. Closing it (which saves "default.dat" again) is not timed.
void OpenOver(benchmark::State& state, const std::string& folder, int rules) {
    std::int64_t peak = 0;
    bool loaded = true;
    auto round = [&](bool timed) {
        peakheap::Reset();
        TfrmMapConfig* dialog = OpenDialog(folder);
        peak = std::max(peak, peakheap::Peak());
        loaded = loaded && dialog->RuleTable().RecordCount() == rules;
        if (timed) state.PauseTiming();
        delete dialog;
        QApplication::processEvents();
        if (timed) state.ResumeTiming();
    };
    for (int i = 0; i < steady::kWarmUpRounds; ++i) round(false);
    for (auto _ : state) round(true);
    if (!loaded) state.SkipWithError("the dialog did not load the rule set");
    ReportPeak(state, peak);
}

void BM_SetupDialogOpenCostliest(benchmark::State& state) {
    OpenOver(state, TheFiles().CostliestDialogFolder(), TheFiles().CostliestRules());
}
BENCHMARK(BM_SetupDialogOpenCostliest)->Iterations(5)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);

void BM_SetupDialogOpenLargest(benchmark::State& state) {
    OpenOver(state, TheFiles().DialogFolder(), TheFiles().LargeRules());
}
BENCHMARK(BM_SetupDialogOpenLargest)->Iterations(5)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);

// A round of navigator buttons, each followed by the grid's repainting.
void Navigate(benchmark::State& state, std::initializer_list<DBNavigator::Button> buttons) {
    TheFiles().LargeRuleSet();
    TfrmMapConfig* dialog = OpenDialog(TheFiles().DialogFolder());
    auto* navigator = dialog->findChild<DBNavigator*>("wwDBNavigator1");
    if (!navigator || dialog->RuleTable().RecordCount() != TheFiles().LargeRules()) {
        delete dialog;
        return state.SkipWithError("the dialog did not load the rule set");
    }
    navigator->click(DBNavigator::Last);
    std::int64_t peak = 0;
    steady::Run(state, [&] {
        peakheap::Reset();
        for (DBNavigator::Button button : buttons) {
            navigator->click(button);
            QApplication::processEvents();
        }
        peak = std::max(peak, peakheap::Peak());
        return true;
    });
    ReportPeak(state, peak);
    delete dialog;
}

void BM_SetupDialogFirst(benchmark::State& state) { Navigate(state, {DBNavigator::First}); }
BENCHMARK(BM_SetupDialogFirst)->Iterations(10)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);

void BM_SetupDialogLast(benchmark::State& state) { Navigate(state, {DBNavigator::Last}); }
BENCHMARK(BM_SetupDialogLast)->Iterations(10)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);

void BM_SetupDialogPriorNext(benchmark::State& state) { Navigate(state, {DBNavigator::Prior, DBNavigator::Next}); }
BENCHMARK(BM_SetupDialogPriorNext)->Iterations(100)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);

// Closing the dialog after going to the last rule: it saves "default.dat" and lets go of the
// table and the grid. Opening it again is not timed.
void BM_SetupDialogClose(benchmark::State& state) {
    TheFiles().LargeRuleSet();
    auto round = [&](bool timed) {
        if (timed) state.PauseTiming();
        TfrmMapConfig* dialog = OpenDialog(TheFiles().DialogFolder());
        dialog->findChild<DBNavigator*>("wwDBNavigator1")->click(DBNavigator::Last);
        QApplication::processEvents();
        const bool loaded = dialog->RuleTable().RecordCount() == TheFiles().LargeRules();
        if (timed) state.ResumeTiming();
        dialog->close();
        delete dialog;
        QApplication::processEvents();
        return loaded;
    };
    for (int i = 0; i < steady::WarmUpRounds(); ++i)
        if (!round(false)) return state.SkipWithError("the dialog did not load the rule set");
    for (auto _ : state)
        if (!round(true)) return state.SkipWithError("the dialog did not load the rule set");
}
BENCHMARK(BM_SetupDialogClose)->Iterations(3)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);

} // namespace
