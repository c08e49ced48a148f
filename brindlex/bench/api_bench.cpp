// Opening and closing the real saves through the exports, plain and compressed, against
// decoding the compressed copy alone (reading the file and decoding it into memory, as opening
// does first) and against the Uncompress export writing the decoded copy to a file, and the steps
// of an open on their own: loading the game, then its trade networks, the rest being the summary.
// An open of a compressed save should cost at most about one and a half Uncompress of it; the
// "literals" copies stand for the long compressed saves of late games. The compressed copies are written in the set-up by the library's
// compressor. How the figures are taken: steady/SteadyRun.h.
#include <benchmark/benchmark.h>

#include <brindlex/brindlex.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "civ/Game.h"
#include "codec/Explode.h"
#include "steady/SteadyRun.h"

namespace {

namespace fs = std::filesystem;

const char* const kSaveNames[] = {"conquests-4000bc.SAV", "conquests-1495ad.SAV"};

std::string PlainPath(const char* name) {
  return (fs::path(TERRAVANE_TESTDATA) / "saves" / name).string();
}

// Compressed copies in a private folder, removed at exit.
class CompressedCopies {
public:
  CompressedCopies()
      : folder(fs::temp_directory_path() / ("brindlex-bench-" + std::to_string(getpid()))) {
    fs::create_directories(folder);
  }
  ~CompressedCopies() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  CompressedCopies(const CompressedCopies&) = delete;
  CompressedCopies& operator=(const CompressedCopies&) = delete;

  // The copy of a save, made on first use; "" when the save is absent or cannot be compressed.
  std::string Of(const char* name) {
    const std::string copy = (folder / name).string();
    if (!fs::exists(copy) && Compress(PlainPath(name).c_str(), copy.c_str()) != 1) return "";
    return copy;
  }

  // A copy with every byte stored as a literal: the compressor makes the test saves small
  // (160 KB for 1495 AD), but the game's late saves on large maps are compressed files of
  // 1.5 to 3 MB, and this one is 2.4 MB.
  std::string LiteralsOf(const char* name) {
    const std::string copy = (folder / (std::string("literals-") + name)).string();
    if (fs::exists(copy)) return copy;
    std::FILE* in = std::fopen(PlainPath(name).c_str(), "rb");
    if (!in) return "";
    std::string out{'\0', '\6'};
    uint64_t bits = 0;
    int count = 0;
    auto put = [&](uint32_t value, int n) {
      bits |= uint64_t(value) << count;
      for (count += n; count >= 8; count -= 8, bits >>= 8) out.push_back(char(uint8_t(bits)));
    };
    for (int c; (c = std::fgetc(in)) != EOF;) put(uint32_t(c) << 1, 9);  // flag 0, the byte
    std::fclose(in);
    put(1 | 32640u << 1, 16);  // the end token
    if (count > 0) out.push_back(char(uint8_t(bits)));
    std::FILE* f = std::fopen(copy.c_str(), "wb");
    const bool written = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (f) std::fclose(f);
    return written ? copy : "";
  }

private:
  fs::path folder;
};

CompressedCopies& Copies() {
  static CompressedCopies copies;
  return copies;
}

void OpenClose(benchmark::State& state, const std::string& path) {
  if (path.empty() || !fs::exists(path)) {
    state.SkipWithError("test data missing");
    return;
  }
  steady::Run(state, [&] {
    const int handle = OpenSavFile(path.c_str());
    if (handle < 1) {
      state.SkipWithError("the save did not open");
      return false;
    }
    benchmark::DoNotOptimize(handle);
    CloseSavFile(handle);
    return true;
  });
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(path)));
}

void OpenClosePlain(benchmark::State& state, const char* name) { OpenClose(state, PlainPath(name)); }

void OpenCloseCompressed(benchmark::State& state, const char* name) {
  OpenClose(state, Copies().Of(name));
}

void OpenCloseLiterals(benchmark::State& state, const char* name) {
  OpenClose(state, Copies().LiteralsOf(name));
}

// Reads the compressed file and decodes it into memory, nothing more.
void DecodeOnly(benchmark::State& state, const char* name) {
  const std::string path = Copies().Of(name);
  if (path.empty()) {
    state.SkipWithError("test data missing");
    return;
  }
  steady::Run(state, [&] {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
      state.SkipWithError("cannot open the compressed copy");
      return false;
    }
    DecodedBuffer decoded;
    const int result = DclExplode(ReadCompressedInput, file, AppendDecodedBytes, &decoded);
    std::fclose(file);
    benchmark::DoNotOptimize(decoded.data);
    std::free(decoded.data);
    if (result != kDclDone) {
      state.SkipWithError("decoding failed");
      return false;
    }
    return true;
  });
}

// The Uncompress export: a compressed copy decoded and written to a file.
void UncompressFile(benchmark::State& state, const std::string& path) {
  if (path.empty()) {
    state.SkipWithError("test data missing");
    return;
  }
  const std::string target = path + ".decoded";
  steady::Run(state, [&] {
    if (Uncompress(path.c_str(), target.c_str()) != 1) {
      state.SkipWithError("Uncompress failed");
      return false;
    }
    return true;
  });
  std::remove(target.c_str());
}

void UncompressCompressed(benchmark::State& state, const char* name) {
  UncompressFile(state, Copies().Of(name));
}

void UncompressLiterals(benchmark::State& state, const char* name) {
  UncompressFile(state, Copies().LiteralsOf(name));
}

// The first steps of an open: the reader alone, or with the trade networks.
void LoadSteps(benchmark::State& state, const char* name, bool tradeNetworks) {
  const std::string path = Copies().Of(name);
  if (path.empty()) {
    state.SkipWithError("test data missing");
    return;
  }
  steady::Run(state, [&] {
    CIV::Game game;
    try {
      game.Load(path.c_str(), false, false);
    } catch (...) {
      state.SkipWithError("the save did not load");
      return false;
    }
    if (tradeNetworks) game.ComputeTradeNetworks();
    benchmark::DoNotOptimize(game.tiles);
    return true;
  });
}

void LoadOnly(benchmark::State& state, const char* name) { LoadSteps(state, name, false); }
void LoadTradeNetworks(benchmark::State& state, const char* name) {
  LoadSteps(state, name, true);
}

// The timed rounds of each case, per save, chosen for about a fifth of a second per repetition.
struct Case {
  const char* name;
  void (*run)(benchmark::State&, const char*);
  benchmark::IterationCount rounds[2];
};

const Case kCases[] = {
    {"OpenClose/plain/", OpenClosePlain, {250, 80}},
    {"OpenClose/compressed/", OpenCloseCompressed, {200, 60}},
    {"DecodeOnly/compressed/", DecodeOnly, {1000, 200}},
    {"Uncompress/compressed/", UncompressCompressed, {500, 100}},
    {"OpenClose/literals/", OpenCloseLiterals, {100, 40}},
    {"Uncompress/literals/", UncompressLiterals, {200, 60}},
    {"LoadOnly/compressed/", LoadOnly, {250, 100}},
    {"LoadTradeNetworks/compressed/", LoadTradeNetworks, {250, 80}},
};

void RegisterAll() {
  for (int save = 0; save < 2; ++save) {
    for (const Case& c : kCases) {
      benchmark::RegisterBenchmark((std::string(c.name) + kSaveNames[save]).c_str(), c.run,
                                   kSaveNames[save])
          ->Iterations(c.rounds[save])
          ->Apply(steady::Repeated)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

const int registered = (RegisterAll(), 0);

}  // namespace
