// Rule-set files at the sizes the loader accepts and beyond, and the setup dialog's rule grid
// over the largest rule set: loading a 64 MiB rule set with an index line, a rule set of 30,000
// field definitions (refused: the limit is 1,024) and one of 1,024, and in the setup dialog the
// navigator's First, Last, Prior and Next and closing the dialog (which saves "default.dat").
// Each case also gives the most heap its round held at once beyond what was held before
// (peak_heap_MiB, PeakHeap.h). How the times are taken: brindlex/bench/steady/SteadyRun.h.
#include "PeakHeap.h"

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

// The largest rule set the loader accepts: 1,065,217 rules of 63 bytes with the header and one
// index line make 67,108,801 bytes, 63 short of 64 MiB.
constexpr int kRules = 1065217;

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

    // The largest rule set, written by the table itself: rules of every variable with values
    // in no order, and an index on Value.
    const std::string& LargeRuleSet() {
        if (large.empty()) {
            TMemDataSet table;
            DefineRuleFields(table);
            table.Open();
            std::uint32_t value = 1;
            for (int i = 0; i < kRules; ++i) {
                value = value * 1103515245u + 12345u;
                table.Append();
                table.FieldByName(kRuleOperatorField)->SetAsString(i % 3 ? "And" : "Or");
                table.FieldByName(kVariableField)->SetAsString(RuleVariables[std::size_t(i) % RuleVariables.size()].Name);
                table.FieldByName(kOperatorField)->SetAsString(">");
                table.FieldByName(kValueField)->SetAsInteger(std::int32_t(value >> 12));
                table.Post();
            }
            table.Indexes().AddIndex("ByValue", kValueField, 0);
            large = (root / "large.dat").string();
            table.SaveToFile(large);
            fs::copy_file(large, root / "dialog" / "default.dat");
        }
        return large;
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

private:
    fs::path root;
    std::string large;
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

void BM_LoadRuleSet64MiBWithIndex(benchmark::State& state) { Load(state, TheFiles().LargeRuleSet(), false); }
BENCHMARK(BM_LoadRuleSet64MiBWithIndex)->Iterations(5)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);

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
TfrmMapConfig* OpenDialog() {
    App();
    SetAppDirForTesting(TheFiles().DialogFolder());
    auto* dialog = new TfrmMapConfig(TheFiles().DialogFolder());
    if (auto* pages = dialog->findChild<QTabWidget*>("AdvPageControl1")) {
        const QSignalBlocker quiet(pages);
        pages->setCurrentWidget(dialog->findChild<QWidget*>("TabRuleSet"));
    }
    dialog->show();
    QApplication::processEvents();
    return dialog;
}

// A round of navigator buttons, each followed by the grid's repainting.
void Navigate(benchmark::State& state, std::initializer_list<DBNavigator::Button> buttons) {
    TheFiles().LargeRuleSet();
    TfrmMapConfig* dialog = OpenDialog();
    auto* navigator = dialog->findChild<DBNavigator*>("wwDBNavigator1");
    if (!navigator || dialog->RuleTable().RecordCount() != kRules) {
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
        TfrmMapConfig* dialog = OpenDialog();
        dialog->findChild<DBNavigator*>("wwDBNavigator1")->click(DBNavigator::Last);
        QApplication::processEvents();
        const bool loaded = dialog->RuleTable().RecordCount() == kRules;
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
