// Speed of the compressed-file codec on real game files: decoding in MB/s of decoded output,
// compressing in MB/s of input. The saves are plain files; their compressed copies are made in
// the set-up with the compressor the library writes files with. How the figures are taken:
// steady/SteadyRun.h.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/Explode.h"
#include "codec/HashSquasher.h"
#include "codec/ImplodeCodes.h"
#include "steady/SteadyRun.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Cases index this array with state.range(0), so its order matches the Args({0}) and Args({1})
// registrations and their iteration counts below.
const char* const kSaves[] = {"saves/conquests-4000bc.SAV", "saves/conquests-1495ad.SAV"};

Bytes ReadFile(const std::string& relative) {
  // A missing file leaves the stream failed and the iterators then yield nothing, so the result is
  // empty; every case treats an empty input as absent test data.
  std::ifstream in(std::filesystem::path(TERRAVANE_TESTDATA) / relative, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes Squash(const Bytes& plain) {
  // The same argument as the timed Squash below, so the decoding cases read streams made the way
  // the compressing cases make them.
  HashSquasher squasher(6);
  size_t n = 0;
  const uint8_t* out = squasher.Compress(plain.data(), plain.size(), &n);
  return Bytes(out, out + n);
}

// Collects decoded bytes into storage sized beforehand, so that the figure is the decoder's.
struct Sink {
  uint8_t* data;
  size_t capacity;
  size_t length;
};

// Returns 1 and copies nothing when the chunk would go past capacity, so the decoder never writes
// beyond the storage; otherwise appends the chunk and returns 0.
int Collect(void* handle, const uint8_t* data, uint32_t length) {
  auto* s = static_cast<Sink*>(handle);
  if (s->length + length > s->capacity) return 1;
  std::memcpy(s->data + s->length, data, length);
  s->length += length;
  return 0;
}

struct Source {
  const uint8_t* data;
  size_t size;
};

// Hands over the whole remaining input as one chunk and sets size to 0, so the first call returns
// stream.size() and every later call returns 0.
uint32_t Feed(void* handle, const uint8_t** data) {
  auto* s = static_cast<Source*>(handle);
  *data = s->data;
  const auto n = static_cast<uint32_t>(s->size);
  s->size = 0;
  return n;
}

void Explode(benchmark::State& state, const Bytes& stream) {
  if (stream.empty()) {
    state.SkipWithError("test data missing");
    return;
  }
  // 64u << 20 is 67108864 bytes, allocated once before the rounds so no timed round pays for it.
  Bytes out(64u << 20);
  size_t decoded = 0;
  steady::Run(state, [&] {
    // Source and sink are rebuilt each round because Feed empties the source and Collect advances
    // length; reused, they would leave a later round nothing to read.
    Source source{stream.data(), stream.size()};
    Sink sink{out.data(), out.size(), 0};
    const int result = DclExplode(Feed, &source, Collect, &sink);
    if (result != kDclDone) {
      state.SkipWithError("decoding failed");
      return false;
    }
    decoded = sink.length;
    benchmark::DoNotOptimize(out.data());
    return true;
  });
  // For example 1000 iterations that each decode 2000000 bytes report 2000000000 bytes processed.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * decoded));
  state.counters["compressed"] = static_cast<double>(stream.size());
  state.counters["decoded"] = static_cast<double>(decoded);
}

void Squash(benchmark::State& state, const Bytes& plain) {
  if (plain.empty()) {
    state.SkipWithError("test data missing");
    return;
  }
  // One squasher serves every round, and n keeps the compressed size of the last round for the
  // ratio below.
  HashSquasher squasher(6);
  size_t n = 0;
  steady::Run(state, [&] {
    benchmark::DoNotOptimize(squasher.Compress(plain.data(), plain.size(), &n));
    return true;
  });
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
  // For example 250000 compressed bytes from a 1000000-byte input give 0.25.
  state.counters["ratio"] = static_cast<double>(n) / static_cast<double>(plain.size());
}

// The slowest kinds of stream: one token per byte. Plain literals come from compressing bytes
// without repeats; coded literals are written here, byte by byte, with the literal code.
Bytes Noise(size_t n) {
  Bytes b(n);
  // A fixed seed gives the same bytes on every run; the state wraps modulo 2^32, and each byte is
  // its bits 23 to 30.
  uint32_t x = 12345;
  for (auto& v : b) {
    x = x * 1103515245u + 12345u;
    v = static_cast<uint8_t>(x >> 23);
  }
  return b;
}

Bytes CodedLiterals(const Bytes& plain) {
  // Two fixed bytes precede the packed bits.
  Bytes out = {1, 6};
  uint64_t bits = 0;
  int count = 0;
  // Appends the low n bits of value, least significant first, and flushes each full byte: with 6
  // bits pending, a 3-bit put makes 9, writes one byte and leaves 1.
  auto put = [&](uint32_t value, int n) {
    bits |= static_cast<uint64_t>(value) << count;
    count += n;
    while (count >= 8) {
      out.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  for (uint8_t b : plain) {
    const int len = implode::kLiteralCode.length[b];
    // The shift puts a 0 bit ahead of each code, so every literal takes len + 1 bits.
    put(implode::StreamBits(implode::kLiteralCode.code[b], len) << 1, len + 1);
  }
  // The closing token starts with a 1 bit where each literal starts with 0.
  put(1u | (32640u << 1), 16);
  // Leftover bits go out in one last byte whose unused high bits are zero.
  if (count > 0) out.push_back(static_cast<uint8_t>(bits));
  return out;
}

void BM_ExplodePlainLiterals(benchmark::State& state) {
  // Static, so the 1 MiB input is made and compressed once per process, outside every timing.
  static const Bytes stream = Squash(Noise(1 << 20));
  Explode(state, stream);
}

void BM_ExplodeCodedLiterals(benchmark::State& state) {
  static const Bytes stream = [] {
    const Bytes save = ReadFile(kSaves[1]);
    // An empty save leaves the stream empty, and Explode then skips the case as missing test data.
    return save.empty() ? Bytes{} : CodedLiterals(save);
  }();
  Explode(state, stream);
}

void BM_ExplodeRulesFile(benchmark::State& state) {
  // The rules file goes to the decoder as it is stored, with no compression here.
  static const Bytes stream = ReadFile("rules/mod-a.biq");
  Explode(state, stream);
}

void BM_ExplodeSave(benchmark::State& state) {
  // Both saves are read and compressed on the first call, whichever argument runs first.
  static const Bytes streams[] = {Squash(ReadFile(kSaves[0])), Squash(ReadFile(kSaves[1]))};
  state.SetLabel(kSaves[state.range(0)]);
  Explode(state, streams[state.range(0)]);
}

void BM_SquashSave(benchmark::State& state) {
  static const Bytes saves[] = {ReadFile(kSaves[0]), ReadFile(kSaves[1])};
  state.SetLabel(kSaves[state.range(0)]);
  Squash(state, saves[state.range(0)]);
}

void BM_SquashRulesFile(benchmark::State& state) {
  static const Bytes plain = [] {
    const Bytes stream = ReadFile("rules/mod-a.biq");
    Bytes out;
    // Decoded once from the stored rules file, so the timed rounds compress its plain content.
    if (!stream.empty()) DclExplodeBuffer(stream.data(), stream.size(), out);
    return out;
  }();
  Squash(state, plain);
}

// Timed rounds chosen for about a fifth of a second per repetition.
using benchmark::kMicrosecond;
using benchmark::kMillisecond;
using steady::Repeated;
// Counts are set per case because the inputs differ in size and speed: the second save gets 200
// rounds where the first gets 1000.
BENCHMARK(BM_ExplodeRulesFile)->Iterations(2000)->Apply(Repeated)->Unit(kMicrosecond);
BENCHMARK(BM_ExplodeSave)->Args({0})->Iterations(1000)->Apply(Repeated)->Unit(kMicrosecond);
BENCHMARK(BM_ExplodeSave)->Args({1})->Iterations(200)->Apply(Repeated)->Unit(kMicrosecond);
BENCHMARK(BM_ExplodePlainLiterals)->Iterations(200)->Apply(Repeated)->Unit(kMicrosecond);
BENCHMARK(BM_ExplodeCodedLiterals)->Iterations(25)->Apply(Repeated)->Unit(kMillisecond);
BENCHMARK(BM_SquashRulesFile)->Iterations(100)->Apply(Repeated)->Unit(kMillisecond);
BENCHMARK(BM_SquashSave)->Args({0})->Iterations(35)->Apply(Repeated)->Unit(kMillisecond);
BENCHMARK(BM_SquashSave)->Args({1})->Iterations(15)->Apply(Repeated)->Unit(kMillisecond);

}  // namespace
