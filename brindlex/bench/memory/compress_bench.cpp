// The Compress export of sources far larger than a save, made of a real save repeated: the time
// per MB of source and the most heap a round held (peak_heap_MiB, heap/PeakHeap.h), which stays a few
// blocks whatever the source's size. How the figures are taken: steady/SteadyRun.h.
#include <benchmark/benchmark.h>

#include <brindlex/brindlex.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "heap/PeakHeap.h"
#include "steady/SteadyRun.h"

namespace {

namespace fs = std::filesystem;

// A private folder with the sources, made on first use and removed at exit.
class Sources {
public:
  Sources() : folder(fs::temp_directory_path() / ("brindlex-compress-bench-" + std::to_string(getpid()))) {
    fs::create_directories(folder);
  }
  ~Sources() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  Sources(const Sources&) = delete;
  Sources& operator=(const Sources&) = delete;

  // The 1495 AD save repeated to `mib` MiB; "" without the test data.
  std::string Of(int mib) {
    const std::string path = (folder / (std::to_string(mib) + "MiB.SAV")).string();
    if (fs::exists(path)) return path;
    std::ifstream in(fs::path(TERRAVANE_TESTDATA) / "saves" / "conquests-1495ad.SAV", std::ios::binary);
    const std::vector<char> save((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (save.empty()) return "";
    std::ofstream out(path, std::ios::binary);
    for (std::uint64_t left = std::uint64_t(mib) << 20; left > 0;) {
      const std::uint64_t n = std::min<std::uint64_t>(left, save.size());
      out.write(save.data(), std::streamsize(n));
      left -= n;
    }
    return out ? path : "";
  }

  std::string Destination() const { return (folder / "out.z").string(); }

private:
  fs::path folder;
};

Sources& TheSources() {
  static Sources sources;
  return sources;
}

void BM_CompressExport(benchmark::State& state) {
  const int mib = int(state.range(0));
  const std::string source = TheSources().Of(mib);
  if (source.empty()) {
    state.SkipWithError(steady::kNoTestData);
    return;
  }
  const std::string destination = TheSources().Destination();
  std::int64_t peak = 0;
  steady::Run(state, [&] {
    peakheap::Reset();
    const int result = Compress(source.c_str(), destination.c_str());
    peak = std::max(peak, peakheap::Peak());
    if (result != 1) {
      state.SkipWithError("Compress failed");
      return false;
    }
    return true;
  });
  state.SetBytesProcessed(std::int64_t(state.iterations()) * (std::int64_t(mib) << 20));
  state.counters["peak_heap_MiB"] = double(peak) / (1 << 20);
}

// One round per repetition: a second and more at 64 MiB.
BENCHMARK(BM_CompressExport)->Arg(16)->Arg(64)->Iterations(1)->Apply(steady::Repeated)->Unit(benchmark::kMillisecond);

}  // namespace
