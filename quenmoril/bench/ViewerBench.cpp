// The viewer's costliest work over what its limits allow, off screen, with the most heap a round
// held (peak_heap_MiB, heap/PeakHeap.h):
// - opening over 2,000 records whose rule-set fields are full of names no other record has, in
//   no order, and "Show Rule Set..." over those names;
// - showing pictures on a full-HD, a 4K and an 8K screen, painted once: textured screenshots of
//   each screen as Terravane writes them (its default quality, and the best for 8K), the busiest
//   screenshot of an 8K screen within the file's limit, the largest picture of all (32767 x
//   32767, the largest screen it captures), the largest progressive one, a screenshot coded
//   again arithmetic-coded (as jpegtran -arithmetic does), and pictures coded otherwise at the
//   limits: arithmetic-coded with the costliest coefficients up to the work, and textured in as
//   many scans over as many blocks as a picture may have;
// - refusing a textured picture whose work passes the limit (arithmetic-coded in 100 scans), and
//   a file of 600 bytes declaring a gigapixel.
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
#include <map>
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

// Texture at every scale, as a screen of the game's terrain has it: value noise of six octaves
// (from 64 pixels down to 2) in each colour, and a grain of single pixels over it.
platform::screen::Image Textured(int width, int height) {
    platform::screen::Image image{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 3)};
    auto hash = [](std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
        std::uint32_t v = x * 374761393u + y * 668265263u + seed * 2246822519u;
        v = (v ^ (v >> 13)) * 1274126177u;
        return int((v ^ (v >> 16)) & 0xFFu);
    };
    constexpr int kOctaves = 6;
    constexpr int kWeights[kOctaves] = {32, 21, 14, 9, 6, 4};
    // The noise's values at the corners of each octave's cells, per colour.
    std::vector<int> corners[3][kOctaves];
    int columns[kOctaves];
    for (int octave = 0; octave < kOctaves; ++octave) {
        const int shift = 6 - octave;
        columns[octave] = (width >> shift) + 2;
        const int rows = (height >> shift) + 2;
        for (std::uint32_t k = 0; k < 3; ++k) {
            corners[k][octave].resize(std::size_t(columns[octave]) * std::size_t(rows));
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < columns[octave]; ++x)
                    corners[k][octave][std::size_t(y) * std::size_t(columns[octave]) + std::size_t(x)] =
                        hash(std::uint32_t(x), std::uint32_t(y), k * 8 + std::uint32_t(octave));
        }
    }
    std::uint8_t* out = image.rgb.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (std::uint32_t k = 0; k < 3; ++k) {
                int value = 0;
                for (int octave = 0; octave < kOctaves; ++octave) {
                    const int shift = 6 - octave, cell = 1 << shift;
                    const int fx = x & (cell - 1), fy = y & (cell - 1);
                    const int* at = corners[k][octave].data() + std::size_t(y >> shift) * std::size_t(columns[octave]) +
                                    std::size_t(x >> shift);
                    const int top = at[0] * (cell - fx) + at[1] * fx;
                    const int bottom = at[columns[octave]] * (cell - fx) + at[columns[octave] + 1] * fx;
                    value += ((top * (cell - fy) + bottom * fy) >> (2 * shift)) * kWeights[octave];
                }
                value = value / 86 + hash(std::uint32_t(x), std::uint32_t(y), 99 + k) / 8 - 16;
                *out++ = std::uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
            }
    return image;
}

// The textured picture of a size, made once.
const platform::screen::Image& TexturedOnce(int width, int height) {
    static std::map<std::pair<int, int>, platform::screen::Image> made;
    auto [at, fresh] = made.try_emplace({width, height});
    if (fresh) at->second = Textured(width, height);
    return at->second;
}

// The best quality from `best` down whose file stays within the limit.
std::vector<std::uint8_t> Within(std::int64_t limit, const std::function<std::vector<std::uint8_t>(int)>& encode,
                                 int best = 100) {
    for (int quality = best;; quality -= 5) {
        std::vector<std::uint8_t> bytes = encode(quality);
        if (std::int64_t(bytes.size()) <= limit || quality <= 5) return bytes;
    }
}

struct Picture {
    const char* name;
    std::vector<std::uint8_t> (*make)();
};

// A textured screenshot as Terravane writes it.
template <int Width, int Height, int Quality>
std::vector<std::uint8_t> Screenshot() {
    return platform::screen::EncodeJpeg(TexturedOnce(Width, Height), Quality);
}

// Textured grey, a coefficient at a time in `scans` scans, within the file's limit (from quality
// 90: each try of these takes seconds, and the better ones are far beyond it).
std::vector<std::uint8_t> GreyInScans(int width, int height, int scans, bool arithmetic) {
    const std::vector<jpeg_scan_info> script = platform::test::OneCoefficientAtATime(scans);
    return Within(
        platform::screen::kMaxJpegOtherwiseFileBytes,
        [&](int quality) {
            return platform::test::EncodeCoded(TexturedOnce(width, height),
                                               {.arithmetic = arithmetic, .quality = quality, .grey = true, .scans = script});
        },
        90);
}

const Picture kPictures[] = {
    {"textured_screenshot_1920x1080", Screenshot<1920, 1080, 70>},
    {"textured_screenshot_3840x2160", Screenshot<3840, 2160, 70>},
    {"textured_screenshot_7680x4320", Screenshot<7680, 4320, 70>},
    {"textured_screenshot_7680x4320_quality_100", Screenshot<7680, 4320, 100>},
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
    {"arithmetic_progressive_1920x1080",
     [] {
         return Within(platform::screen::kMaxJpegOtherwiseFileBytes, [](int quality) {
             return platform::test::EncodeCoded(TexturedOnce(1920, 1080), {.arithmetic = true, .quality = quality});
         });
     }},
    // A screenshot as Terravane writes it, coded again as jpegtran -arithmetic does.
    {"arithmetic_screenshot_2560x1440",
     [] {
         return platform::test::Recoded(Screenshot<2560, 1440, 70>(), {.progressive = false, .arithmetic = true});
     }},
    // 94,864 blocks of 16 + 64 x 160 steps, 24 to make each and 4 for each of its pixels: 999.5
    // million, every coefficient the largest a picture of 8-bit samples has (larger ones pass the
    // file's limit).
    {"arithmetic_at_the_work_limit_2464x2464",
     [] { return platform::test::GreyOfCoefficients(2464, 2464, 1023, {.progressive = false, .arithmetic = true}); }},
    // The most scans over the most blocks a picture in several scans has, Huffman-coded.
    {"textured_100_scans_6144x4096", [] { return GreyInScans(6144, 4096, 100, false); }},
};

struct Refused {
    Picture picture;
    const char* why; // in the message
};

const Refused kRefused[] = {
    // Its first scans are 393,216 blocks of 16 + 160 steps each: the 15th passes the limit.
    {{"textured_arithmetic_100_scans_6144x4096", [] { return GreyInScans(6144, 4096, 100, true); }},
     "too costly to decode"},
    // 600 bytes declaring 32768 x 32768 pixels, whose 25 million blocks take 12 MiB at least.
    {{"claiming_32768x32768", [] { return platform::test::JpegClaiming(32768, 32768); }}, "cut short"},
};

// The folder of a picture's map, its picture written once.
std::string PictureFolder(const Picture& picture, fs::path& jpg) {
    const std::string folder = ViewerFolder(std::string("picture-") + picture.name);
    jpg = fs::path(folder) / "maps" / "00000001.jpg";
    if (!fs::exists(jpg)) {
        const std::vector<std::uint8_t> bytes = picture.make();
        std::ofstream(jpg, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        WriteRecord(fs::path(folder) / "maps", 1, "a.dat");
    }
    return folder;
}

// The map's picture on the "Screen Shots" page: read, decoded, put on the page and painted there
// (stretched to the page).
void ShowPicture(benchmark::State& state, const Picture* picture, int screen) {
    fs::path jpg;
    const std::string folder = PictureFolder(*picture, jpg);
    Viewer viewer(folder, screen);
    auto* page = viewer.form->findChild<QLabel*>("ImageStartLoc");
    std::int64_t peak = 0;
    steady::Run(state, [&] {
        peakheap::Reset();
        try {
            viewer.form->ShowScreenShot();
        } catch (const platform::screen::JpegError& e) {
            state.SkipWithError((std::string("the picture was refused: ") + e.what()).c_str());
            return false;
        }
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

// A picture refused for its work: read, and refused from its headers.
void RefusePicture(benchmark::State& state, const Refused* refused) {
    fs::path jpg;
    const std::string folder = PictureFolder(refused->picture, jpg);
    Viewer viewer(folder);
    std::int64_t peak = 0;
    steady::Run(state, [&] {
        peakheap::Reset();
        try {
            viewer.form->ShowScreenShot();
        } catch (const platform::screen::JpegError& e) {
            peak = std::max(peak, peakheap::Peak());
            if (std::string(e.what()).find(refused->why) != std::string::npos) return true;
            state.SkipWithError((std::string("the picture was refused otherwise: ") + e.what()).c_str());
            return false;
        }
        state.SkipWithError("the picture was not refused");
        return false;
    });
    state.counters["file_MiB"] = double(fs::file_size(jpg)) / (1 << 20);
    ReportPeak(state, peak);
}

void RegisterPictures() {
    for (const Refused& refused : kRefused)
        benchmark::RegisterBenchmark((std::string("BM_ViewerRefusePicture/") + refused.picture.name).c_str(),
                                     RefusePicture, &refused)
            ->Iterations(1)
            ->Apply(steady::Repeated)
            ->Unit(benchmark::kMillisecond);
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
