// Reading the settings at start-up (LoadSettings, the 15 keys) from files far larger than any
// real one: 8 MiB, which is refused, and 1 MiB, the largest settings file read, each of blank
// lines or of key=value lines that are none of the keys looked for, so every key is sought
// through the whole file. Besides the time, each case gives the most memory the heap held at
// once during one reading (peak_heap_MiB, heap/PeakHeap.h). How the figures are taken: brindlex/bench/steady/SteadyRun.h.
#include "heap/PeakHeap.h"

#include "terravane/AppLib.h"

#include "platform/ini/IniFile.h"

#include "steady/SteadyRun.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

enum class Filler { blankLines, keyLines };

// A settings file of `bytes` bytes: the section, then lines of the filler.
std::string MakeSettingsFile(Filler filler, std::size_t bytes) {
    const fs::path path = fs::temp_directory_path() /
                          ("terravane-settings-bench-" + std::to_string(getpid()) + "-" +
                           std::to_string(int(filler)) + "-" + std::to_string(bytes) + ".INI");
    std::string content = "[Config]\r\n";
    const std::string line = filler == Filler::blankLines ? "\r\n" : "Unused=value\r\n";
    while (content.size() + line.size() <= bytes) content += line;
    content.resize(bytes, '\n');
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

void BM_LoadSettings(benchmark::State& state, Filler filler, std::size_t bytes) {
    const std::string path = MakeSettingsFile(filler, bytes);
    if (fs::file_size(path) != bytes) return state.SkipWithError("the settings file was not written");
    double peakMiB = 0;
    steady::Run(state, [&] {
        TConfigInfo config;
        peakheap::Reset();
        LoadSettings(config, path);
        peakMiB = std::max(peakMiB, double(peakheap::Peak()) / (1 << 20));
        // Nothing in these files is a key: every value is its default.
        if (config.Counter != 1 || config.OutputDir != kDefaultOutputDir) {
            state.SkipWithError("a value that is no default");
            return false;
        }
        return true;
    });
    state.counters["peak_heap_MiB"] = peakMiB;
    fs::remove(path);
}

constexpr std::size_t kMiB = 1 << 20;
static_assert(platform::kMaxIniFileSize == kMiB, "the 1 MiB cases are the largest file read");

BENCHMARK_CAPTURE(BM_LoadSettings, blank_lines_8MiB, Filler::blankLines, 8 * kMiB)
    ->Iterations(50)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadSettings, key_lines_8MiB, Filler::keyLines, 8 * kMiB)
    ->Iterations(50)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadSettings, blank_lines_1MiB, Filler::blankLines, kMiB)
    ->Iterations(20)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadSettings, key_lines_1MiB, Filler::keyLines, kMiB)
    ->Iterations(20)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);

} // namespace
