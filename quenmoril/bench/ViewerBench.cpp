// The viewer's costliest work over what its limits allow, off screen, with the most heap a round
// held (peak_heap_MiB, heap/PeakHeap.h):
// - opening over 2,000 records whose rule-set fields are full of names no other record has, in
//   no order, and "Show Rule Set..." over those names;
// - showing the largest pictures on a full-HD, a 4K and an 8K screen, painted once: the busiest
//   screenshot Terravane writes of an 8K screen within the file's limit, the largest picture of
//   all (32767 x 32767, the largest screen it captures), and the largest progressive and
//   arithmetic-coded ones.
// How the figures are taken: brindlex/bench/steady/SteadyRun.h.
#include "quenmoril/formColumnSelection.h"
#include "quenmoril/formQuenmoril.h"
#include "quenmoril/formRuleSelection.h"

#include "terravane/AppLib.h"
#include "terravane/DataDefinition.h"

#include "platform/fs/FileSystem.h"
#include "platform/screen/Jpeg.h"
#include "platform/tests/support/Pictures.h"

#include "heap/PeakHeap.h"
#include "steady/SteadyRun.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 2000;

// A folder of its own for the run, removed at exit.
const fs::path& Folder() {
    static struct Made {
        fs::path path = fs::temp_directory_path() / ("quenmoril-bench-" + std::to_string(getpid()));
        Made() { fs::create_directories(path); }
        ~Made() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } made;
    return made.path;
}

// Three screens side by side.
const QSize kScreens[] = {{1920, 1080}, {3840, 2160}, {7680, 4320}};
const char* const kScreenNames[] = {"screen_fullHD", "screen_4K", "screen_8K"};

QApplication& App() {
    static QApplication* app = [] {
        const fs::path config = Folder() / "screens.json";
        std::ofstream json(config);
        json << "{\"screens\": [";
        for (int i = 0, x = 0; i < 3; x += kScreens[i].width(), ++i)
            json << (i ? "," : "") << "{\"name\": \"" << kScreenNames[i] << "\", \"x\": " << x
                 << ", \"y\": 0, \"width\": " << kScreens[i].width() << ", \"height\": " << kScreens[i].height() << "}";
        json << "]}";
        json.close();
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.string().c_str());
        static int argc = 1;
        static char name[] = "quenmoril_bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv); // lives until the program ends
    }();
    return *app;
}

// The program folder: Terravane.INI naming an output folder of its own.
std::string ViewerFolder(const std::string& name) {
    const fs::path folder = Folder() / name;
    fs::create_directories(folder / "maps");
    std::ofstream(folder / "Terravane.INI") << "[Config]\nOutputDir=" << (folder / "maps").string() << "\n";
    return folder.string();
}

void WriteRecord(const fs::path& maps, int counter, const std::string& names) {
    TMapStatistics statistics{};
    statistics.Counter = counter;
    std::memcpy(statistics.RuleSetNames, names.data(), std::min(names.size(), sizeof statistics.RuleSetNames - 1));
    platform::fs::WriteRecordFile((maps / (FormatIterationNumber(counter) + ".set")).string(), &statistics,
                                  sizeof statistics);
}

// 2,000 records, each field as full of names as it holds: names of 4 letters without extension,
// every one in one record only, in no order, so that each lands anywhere in the sorted list.
struct ManyRuleSets {
    std::string folder = ViewerFolder("many-rule-sets");
    int names = 0;
    ManyRuleSets() {
        std::vector<std::string> all;
        for (int i = 0; all.size() < std::size_t(kRecords) * 204; ++i) {
            std::string name(4, 'a');
            for (int k = 0, n = i; k < 4; ++k, n /= 26) name[std::size_t(k)] = char('a' + n % 26);
            all.push_back(name);
        }
        std::shuffle(all.begin(), all.end(), std::mt19937(7));
        std::size_t next = 0;
        for (int r = 1; r <= kRecords; ++r) {
            std::string field;
            while (field.size() + 5 < sizeof(TMapStatistics::RuleSetNames) && next < all.size()) {
                field += (field.empty() ? "" : "\t") + all[next++];
                ++names;
            }
            WriteRecord(fs::path(folder) / "maps", r, field);
        }
    }
};

ManyRuleSets& TheRuleSets() {
    static ManyRuleSets files;
    return files;
}

struct Viewer {
    std::unique_ptr<TfrmQuenmoril> form;
    std::unique_ptr<TfrmColumnSelection> columns;
    std::unique_ptr<TfrmRuleSelection> ruleSets;

    // As the program block makes it, then shown and painted once.
    explicit Viewer(const std::string& folder, int screen = 0) {
        App();
        SetAppDirForTesting(folder);
        form = std::make_unique<TfrmQuenmoril>();
        columns = std::make_unique<TfrmColumnSelection>();
        ruleSets = std::make_unique<TfrmRuleSelection>();
        form->UseSelectionDialogs(*columns, *ruleSets);
        // The window fills its screen, as the maximised viewer does.
        for (QScreen* s : QGuiApplication::screens())
            if (s->name() == QLatin1String(kScreenNames[screen])) {
                form->setScreen(s);
                form->setGeometry(s->geometry());
            }
        form->show();
        QApplication::processEvents();
    }
    ~Viewer() {
        form.reset();
        QApplication::processEvents();
    }
};

void ReportPeak(benchmark::State& state, std::int64_t peak) { state.counters["peak_heap_MiB"] = double(peak) / (1 << 20); }

// The viewer's window made and shown over the records: reading them, the list of names and the
// grid. Closing it is not timed.
void BM_ViewerOpenManyRuleSets(benchmark::State& state) {
    const ManyRuleSets& files = TheRuleSets();
    std::int64_t peak = 0;
    bool listed = true;
    auto round = [&](bool timed) {
        peakheap::Reset();
        auto viewer = std::make_unique<Viewer>(files.folder);
        peak = std::max(peak, peakheap::Peak());
        listed = listed && viewer->form->DataRowCount() == kRecords &&
                 viewer->form->RuleSetNames().size() == files.names;
        if (timed) state.PauseTiming();
        viewer.reset();
        if (timed) state.ResumeTiming();
    };
    for (int i = 0; i < steady::WarmUpRounds(); ++i) round(false);
    for (auto _ : state) round(true);
    if (!listed) state.SkipWithError("the viewer did not list the records and their names");
    state.counters["rule_sets"] = files.names;
    ReportPeak(state, peak);
}
BENCHMARK(BM_ViewerOpenManyRuleSets)->Iterations(1)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);

// "Show Rule Set..." over the same names: the dialog filled with all of them, shown, closed
// with all ticked, and the rule-set cells and filter made again.
void BM_ViewerRuleFilterManyRuleSets(benchmark::State& state) {
    const ManyRuleSets& files = TheRuleSets();
    Viewer viewer(files.folder);
    std::int64_t peak = 0;
    bool filled = true;
    steady::Run(state, [&] {
        peakheap::Reset();
        viewer.ruleSets->Clear();
        QTimer::singleShot(0, viewer.ruleSets.get(), [&] { viewer.ruleSets->reject(); });
        viewer.form->popmenuRuleFilter1Click();
        peak = std::max(peak, peakheap::Peak());
        filled = filled && viewer.ruleSets->Count() == files.names;
        return true;
    });
    if (!filled) state.SkipWithError("the dialog did not list every name");
    ReportPeak(state, peak);
}
BENCHMARK(BM_ViewerRuleFilterManyRuleSets)->Iterations(1)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);

// A picture of a gentle slope with fine noise over it: as busy as a screen gets.
platform::screen::Image Busy(int width, int height, int noise) {
    platform::screen::Image image{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 3)};
    std::uint32_t x = 1;
    for (std::size_t i = 0; i < image.rgb.size(); ++i) {
        x = x * 1103515245u + 12345u;
        image.rgb[i] = std::uint8_t(i / 3 % std::size_t(width) * 160 / std::size_t(width) + ((x >> 24) & std::uint32_t(noise)));
    }
    return image;
}

// The best quality whose file stays within the limit.
std::vector<std::uint8_t> Within(std::int64_t limit, const std::function<std::vector<std::uint8_t>(int)>& encode) {
    for (int quality = 100;; quality -= 5) {
        std::vector<std::uint8_t> bytes = encode(quality);
        if (std::int64_t(bytes.size()) <= limit || quality <= 5) return bytes;
    }
}

struct Picture {
    const char* name;
    std::vector<std::uint8_t> (*make)();
};

const Picture kPictures[] = {
    {"screenshot_8192x4320",
     [] {
         return Within(platform::screen::kMaxJpegFileBytes,
                       [image = Busy(8192, 4320, 63)](int quality) { return platform::screen::EncodeJpeg(image, quality); });
     }},
    {"largest_32767x32767", [] { return platform::test::JpegOfOneColour(32767, 32767); }},
    {"progressive_3880x2160",
     [] {
         return Within(platform::screen::kMaxJpegOtherwiseFileBytes, [image = Busy(3880, 2160, 31)](int quality) {
             return platform::test::EncodeCoded(image, {.fullColour = true, .quality = quality});
         });
     }},
    {"arithmetic_progressive_3880x2160",
     [] {
         return Within(platform::screen::kMaxJpegOtherwiseFileBytes, [image = Busy(3880, 2160, 31)](int quality) {
             return platform::test::EncodeCoded(image, {.arithmetic = true, .fullColour = true, .quality = quality});
         });
     }},
};

// The map's picture on the "Screen Shots" page: read, decoded, put on the page and painted there
// (stretched to the page).
void ShowPicture(benchmark::State& state, const Picture* picture, int screen) {
    const std::string folder = ViewerFolder(std::string("picture-") + picture->name);
    const fs::path jpg = fs::path(folder) / "maps" / "00000001.jpg";
    if (!fs::exists(jpg)) {
        const std::vector<std::uint8_t> bytes = picture->make();
        std::ofstream(jpg, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        WriteRecord(fs::path(folder) / "maps", 1, "a.dat");
    }
    Viewer viewer(folder, screen);
    auto* page = viewer.form->findChild<QLabel*>("ImageStartLoc");
    std::int64_t peak = 0;
    steady::Run(state, [&] {
        peakheap::Reset();
        viewer.form->ShowScreenShot();
        page->repaint();
        peak = std::max(peak, peakheap::Peak());
        const QSize shown = page->pixmap().size();
        if (shown.isEmpty() || shown.width() > kScreens[screen].width() || shown.height() > kScreens[screen].height()) {
            state.SkipWithError("the picture was not shown within the screen's size");
            return false;
        }
        return true;
    });
    state.counters["file_MiB"] = double(fs::file_size(jpg)) / (1 << 20);
    ReportPeak(state, peak);
}

void RegisterPictures() {
    for (const Picture& picture : kPictures)
        for (int screen = 0; screen < 3; ++screen)
            benchmark::RegisterBenchmark(
                (std::string("BM_ViewerShowPicture/") + picture.name + "/" + kScreenNames[screen]).c_str(),
                ShowPicture, &picture, screen)
                ->Iterations(1)
                ->Apply(steady::Repeated)
                ->Unit(benchmark::kMillisecond);
}

const int registered = (RegisterPictures(), 0);

} // namespace
