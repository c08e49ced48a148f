// Helpers of the codec tests: a bit writer that builds streams token by token from hand-worked
// code bits, and a decoding harness that records every output call.
#ifndef BRINDLEX_TESTS_CODEC_CODECTESTSUPPORT_H
#define BRINDLEX_TESTS_CODEC_CODECTESTSUPPORT_H

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "codec/Explode.h"

namespace codectest {

using Bytes = std::vector<uint8_t>;

// Appends fields least significant bit first, as the stream stores them.
class BitWriter {
 public:
  BitWriter& Put(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      if (used_ == 0) bytes_.push_back(0);
      bytes_.back() |= static_cast<uint8_t>(((value >> i) & 1u) << used_);
      used_ = (used_ + 1) % 8;
    }
    return *this;
  }
  BitWriter& Header(uint8_t coding, uint8_t dictionary) { return Put(coding, 8).Put(dictionary, 8); }
  BitWriter& Literal(uint8_t byte) { return Put(0, 1).Put(byte, 8); }
  // A literal of the literal code, given as its stream bits.
  BitWriter& CodedLiteral(uint32_t streamBits, int count) { return Put(0, 1).Put(streamBits, count); }
  // A copy: the length field (code bits with any extra bits above) and the distance field
  // (symbol code bits, then the low bits).
  BitWriter& Copy(uint32_t lengthBits, int lengthCount, uint32_t symbolBits, int symbolCount,
                  uint32_t low, int lowCount) {
    return Put(1, 1).Put(lengthBits, lengthCount).Put(symbolBits, symbolCount).Put(low, lowCount);
  }
  BitWriter& End() { return Put(1, 1).Put(32640, 15); }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  int used_ = 0;
};

// Stream bits of a few codes, worked out by hand from the code lengths.
struct Field {
  uint32_t bits;
  int count;
};
constexpr Field kLength2{5, 3};                 // symbol 1
constexpr Field kLength3{3, 2};                 // symbol 0
constexpr Field kLength4{1, 3};                 // symbol 2
constexpr Field kLength10{4, 6};                // symbol 8, extra bit 0
constexpr Field kLength518{0u | (254u << 7), 15};  // symbol 15, extra 254
constexpr Field kDistance0{3, 2};               // distance symbol 0
constexpr Field kDistance1{13, 4};              // distance symbol 1
constexpr Field kDistance63{0, 8};              // distance symbol 63, the last code

struct DecodeRun {
  int result = 99;
  std::vector<Bytes> calls;  // every output call, in order
  int inputCalls = 0;

  Bytes Joined() const {
    Bytes all;
    for (const Bytes& c : calls) all.insert(all.end(), c.begin(), c.end());
    return all;
  }
};

// Feeds the stream in blocks of blockSize bytes (0: all at once). The output callback answers
// non-zero from call number stopAt on (counting from 1; 0: never).
inline DecodeRun Decode(const Bytes& stream, size_t blockSize = 0, int stopAt = 0) {
  struct Source {
    const Bytes* stream;
    size_t offset;
    size_t blockSize;
    int* calls;
    Bytes block;  // a private copy, so that reads past the block's end show up under ASan
  };
  struct Sink {
    DecodeRun* run;
    int stopAt;
  };
  DecodeRun run;
  Source source{&stream, 0, blockSize, &run.inputCalls, {}};
  Sink sink{&run, stopAt};
  auto input = [](void* h, const uint8_t** data) -> uint32_t {
    auto* s = static_cast<Source*>(h);
    ++*s->calls;
    const size_t left = s->stream->size() - s->offset;
    const size_t n = s->blockSize == 0 || s->blockSize > left ? left : s->blockSize;
    s->block.assign(s->stream->begin() + static_cast<std::ptrdiff_t>(s->offset),
                    s->stream->begin() + static_cast<std::ptrdiff_t>(s->offset + n));
    s->offset += n;
    *data = s->block.data();
    return static_cast<uint32_t>(n);
  };
  auto output = [](void* h, const uint8_t* data, uint32_t length) -> int {
    auto* s = static_cast<Sink*>(h);
    s->run->calls.emplace_back(data, data + length);
    return s->stopAt != 0 && static_cast<int>(s->run->calls.size()) >= s->stopAt ? 1 : 0;
  };
  run.result = DclExplode(input, &source, output, &sink);
  return run;
}

inline std::filesystem::path TestData() { return TERRAVANE_TESTDATA; }

inline Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes RandomBytes(std::mt19937& rng, size_t n, int alphabet = 256) {
  Bytes b(n);
  std::uniform_int_distribution<int> d(0, alphabet - 1);
  for (auto& x : b) x = static_cast<uint8_t>(d(rng));
  return b;
}

}  // namespace codectest

#endif
