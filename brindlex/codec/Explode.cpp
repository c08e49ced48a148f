#include "codec/Explode.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "codec/ImplodeCodes.h"

namespace {

using namespace implode;

static_assert(kLiteralCode.complete && kLengthCode.complete && kDistanceCode.complete,
              "every code must be complete, so that a lookup always finds a symbol");

// Lookup tables indexed by the next stream bits (least significant first). A complete code
// fills every entry, so a lookup on enough bits always finds the symbol.
struct SymbolEntry {
  uint8_t symbol;
  uint8_t length;  // bits the code takes
};

template <int Bits, int N>
constexpr std::array<SymbolEntry, (1u << Bits)> MakeLookup(const CanonicalCode<N>& c) {
  std::array<SymbolEntry, (1u << Bits)> table{};
  for (int s = 0; s < N; ++s) {
    const int len = c.length[s];
    const uint32_t bits = StreamBits(c.code[s], len);
    for (uint32_t high = 0; high < (1u << (Bits - len)); ++high)
      table[bits | (high << len)] = {static_cast<uint8_t>(s), static_cast<uint8_t>(len)};
  }
  return table;
}

constexpr auto kLiteralLookup = MakeLookup<13>(kLiteralCode);
constexpr auto kLengthLookup = MakeLookup<7>(kLengthCode);
constexpr auto kDistanceLookup = MakeLookup<8>(kDistanceCode);

constexpr uint32_t kWindowSize = 4096;
// Decoded bytes live in one linear buffer: the 4096 bytes handed out last (the history that
// copies reach back into), then the window being filled. A copy may run past the window's end
// by up to a whole copy plus the 8-byte overrun of the fast copy; those bytes move to the front
// of the next window when the window is handed out.
constexpr uint32_t kBufferSize = 2 * kWindowSize + kMaxCopyLength + 64;

enum : int { kGoOn = 100 };

class Exploder {
 public:
  Exploder(DclInputCallback input, void* inputHandle, DclOutputCallback output,
           void* outputHandle)
      : input_(input), inputHandle_(inputHandle), output_(output), outputHandle_(outputHandle) {}

  int Run() {
    int result = Decode();
    const uint32_t fill = static_cast<uint32_t>(out_ - window_);
    if (result != kDclStopped && fill > 0) {
      if (output_(outputHandle_, window_, fill) != 0 && result == kDclDone) result = kDclStopped;
    }
    return result;
  }

 private:
  int Decode() {
    if (!Need(8)) return kDclInputEnded;
    const uint32_t coding = Take(8);
    if (coding > 1) return kDclBadLiteralCoding;
    if (!Need(8)) return kDclInputEnded;
    const uint32_t dictionary = Take(8);
    if (dictionary < 4 || dictionary > 6) return kDclBadDictionary;
    codedLiterals_ = coding == 1;
    dictionaryBits_ = dictionary;

    for (;;) {
      const int r = inLeft_ < 8 ? ExactToken() : codedLiterals_ ? FastTokens<true>() : FastTokens<false>();
      if (r != kGoOn) return r;
    }
  }

  // --- bit input ---------------------------------------------------------------------------

  // Tops a bit buffer of fewer than 64 bits up to at least 56 from the current block, which must
  // hold at least 8 more bytes. Bits above the count are the stream's next bits, never garbage.
  static void Refill(const uint8_t*& in, uint32_t& left, uint64_t& bits, uint32_t& count) {
    uint64_t word;
    std::memcpy(&word, in, 8);
    if constexpr (std::endian::native == std::endian::big) word = ByteSwap(word);
    bits |= word << count;
    const uint32_t take = (63 - count) >> 3;
    in += take;
    left -= take;
    count += take * 8;
  }

  static uint64_t ByteSwap(uint64_t v) {
    uint64_t r = 0;
    for (int i = 0; i < 8; ++i) r = (r << 8) | ((v >> (8 * i)) & 0xFF);
    return r;
  }

  // Makes sure n bits (at most 32) are held, taking input bytes one at a time and asking for a
  // new block only when the current one is used up. False when the input has ended.
  bool Need(uint32_t n) {
    while (bitCount_ < n) {
      if (inLeft_ == 0) {
        const uint8_t* block = nullptr;
        inLeft_ = input_(inputHandle_, &block);
        if (inLeft_ == 0 || block == nullptr) {
          inLeft_ = 0;
          return false;
        }
        in_ = block;
      }
      bits_ &= (uint64_t{1} << bitCount_) - 1;
      bits_ |= static_cast<uint64_t>(*in_++) << bitCount_;
      --inLeft_;
      bitCount_ += 8;
    }
    return true;
  }

  uint32_t Take(uint32_t n) {
    const uint32_t v = static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1));
    bits_ >>= n;
    bitCount_ -= n;
    return v;
  }

  // Reads one symbol a bit at a time against the per-length code counts, so that no input is
  // asked for beyond the code's last bit. False when the input has ended.
  template <int N>
  bool ExactSymbol(const CanonicalCode<N>& c, uint32_t& symbol) {
    uint32_t code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxCodeLength; ++len) {
      if (!Need(1)) return false;
      code |= Take(1) ^ 1u;
      const uint32_t count = c.count[len];
      if (code - first < count) {
        symbol = c.symbols[index + (code - first)];
        return true;
      }
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return false;  // unreachable: the codes are complete
  }

  // --- output ------------------------------------------------------------------------------

  // Hands out the full window; what was decoded past it starts the next one.
  bool HandOut(uint8_t*& out) {
    if (output_(outputHandle_, window_, kWindowSize) != 0) return false;
    std::memmove(buffer_, window_, static_cast<size_t>(out - window_));
    out -= kWindowSize;
    firstWindow_ = false;
    return true;
  }

  // Copies length bytes from distance back, one pattern repeat at a time when they overlap.
  static uint8_t* Copy(uint8_t* out, uint32_t length, uint32_t distance) {
    uint8_t* dst = out;
    const uint8_t* src = out - distance;
    uint8_t* const end = out + length;
    if (distance >= 8) {
      // Every 8-byte read ends at or before the byte being written.
      do {
        std::memcpy(dst, src, 8);
        dst += 8;
        src += 8;
      } while (dst < end);
    } else if (distance == 1) {
      std::memset(dst, *src, length);
    } else {
      while (dst < end) *dst++ = *src++;
    }
    return end;
  }

  // --- tokens ------------------------------------------------------------------------------

  // Decodes tokens while the current block holds 8 more bytes, refilling the bit buffer before
  // a token whenever it holds fewer bits than the longest token takes (1 + 7 + 8 + 8 + 6 = 30).
  template <bool CodedLiterals>
  int FastTokens() {
    uint8_t* out = out_;
    const uint8_t* in = in_;
    uint32_t left = inLeft_;
    uint64_t bits = bits_;
    uint32_t count = bitCount_;
    int r = kGoOn;
    for (;;) {
      if (count < 30) {
        if (left < 8) break;
        Refill(in, left, bits, count);
      }
      if ((bits & 1) == 0) {
        uint32_t used;
        if constexpr (CodedLiterals) {
          const SymbolEntry e = kLiteralLookup[(bits >> 1) & 0x1FFF];
          *out++ = e.symbol;
          used = 1 + e.length;
        } else {
          *out++ = static_cast<uint8_t>(bits >> 1);
          used = 9;
        }
        bits >>= used;
        count -= used;
      } else {
        const SymbolEntry le = kLengthLookup[(bits >> 1) & 0x7F];
        const uint32_t extra = kLengthExtraBits[le.symbol];
        bits >>= 1 + le.length;
        const uint32_t length = kLengthBase[le.symbol] + static_cast<uint32_t>(bits & ((1u << extra) - 1));
        bits >>= extra;
        count -= 1 + le.length + extra;
        if (length == kEndLength) {
          r = kDclDone;
          break;
        }
        const SymbolEntry de = kDistanceLookup[bits & 0xFF];
        const uint32_t low = length == 2 ? 2 : dictionaryBits_;
        bits >>= de.length;
        const uint32_t distance =
            ((static_cast<uint32_t>(de.symbol) << low) | static_cast<uint32_t>(bits & ((1u << low) - 1))) + 1;
        bits >>= low;
        count -= de.length + low;
        if (firstWindow_ && distance > static_cast<uint32_t>(out - window_)) {
          r = kDclDistanceTooFar;
          break;
        }
        out = Copy(out, length, distance);
      }
      if (out >= window_ + kWindowSize && !HandOut(out)) {
        r = kDclStopped;
        break;
      }
    }
    out_ = out;
    in_ = in;
    inLeft_ = left;
    bits_ = bits;
    bitCount_ = count;
    return r;
  }

  // One token read exactly as the format describes, for the last bytes of each input block.
  int ExactToken() {
    if (!Need(1)) return kDclInputEnded;
    if (Take(1) == 0) {
      uint32_t literal;
      if (codedLiterals_) {
        if (!ExactSymbol(kLiteralCode, literal)) return kDclInputEnded;
      } else {
        if (!Need(8)) return kDclInputEnded;
        literal = Take(8);
      }
      *out_++ = static_cast<uint8_t>(literal);
    } else {
      uint32_t symbol;
      if (!ExactSymbol(kLengthCode, symbol)) return kDclInputEnded;
      const uint32_t extra = kLengthExtraBits[symbol];
      if (!Need(extra)) return kDclInputEnded;
      const uint32_t length = kLengthBase[symbol] + Take(extra);
      if (length == kEndLength) return kDclDone;
      if (!ExactSymbol(kDistanceCode, symbol)) return kDclInputEnded;
      const uint32_t low = length == 2 ? 2 : dictionaryBits_;
      if (!Need(low)) return kDclInputEnded;
      const uint32_t distance = ((symbol << low) | Take(low)) + 1;
      if (firstWindow_ && distance > static_cast<uint32_t>(out_ - window_)) return kDclDistanceTooFar;
      out_ = Copy(out_, length, distance);
    }
    if (out_ >= window_ + kWindowSize && !HandOut(out_)) return kDclStopped;
    return kGoOn;
  }

  DclInputCallback input_;
  void* inputHandle_;
  DclOutputCallback output_;
  void* outputHandle_;

  const uint8_t* in_ = nullptr;
  uint32_t inLeft_ = 0;
  uint64_t bits_ = 0;
  uint32_t bitCount_ = 0;

  bool codedLiterals_ = false;
  uint32_t dictionaryBits_ = 0;
  bool firstWindow_ = true;

  alignas(16) uint8_t buffer_[kBufferSize] = {};
  uint8_t* const window_ = buffer_ + kWindowSize;
  uint8_t* out_ = window_;
};

// The input buffer that ReadCompressedInput fills, one per process.
uint8_t inputBuffer[65536];

struct MemoryInput {
  const uint8_t* data;
  size_t left;
};

uint32_t ReadMemory(void* handle, const uint8_t** data) {
  auto* m = static_cast<MemoryInput*>(handle);
  const uint32_t n = static_cast<uint32_t>(m->left < (1u << 30) ? m->left : (1u << 30));
  *data = m->data;
  m->data += n;
  m->left -= n;
  return n;
}

struct VectorOutput {
  std::vector<uint8_t>* out;
  bool outOfMemory;
};

int AppendToVector(void* handle, const uint8_t* data, uint32_t length) {
  auto* v = static_cast<VectorOutput*>(handle);
  try {
    v->out->insert(v->out->end(), data, data + length);
    return 0;
  } catch (const std::bad_alloc&) {
    v->outOfMemory = true;
    return 1;
  }
}

}  // namespace

int DclExplode(DclInputCallback input, void* inputHandle, DclOutputCallback output,
               void* outputHandle) {
  Exploder exploder(input, inputHandle, output, outputHandle);
  return exploder.Run();
}

uint32_t ReadCompressedInput(void* file, const uint8_t** data) {
  *data = inputBuffer;
  return static_cast<uint32_t>(std::fread(inputBuffer, 1, sizeof inputBuffer, static_cast<std::FILE*>(file)));
}

int AppendDecodedBytes(void* buffer, const uint8_t* data, uint32_t n) {
  auto* b = static_cast<DecodedBuffer*>(buffer);
  const size_t need = b->length + n;
  if (need < b->length) return 1;
  if (need > b->capacity) {
    const size_t growth = need / 4 > 131072 ? need / 4 : 131072;
    const size_t capacity = need + growth;
    if (capacity < need) return 1;
    // Grown in place where the allocator can (large blocks are remapped, not copied), so that
    // the old and the new storage are not both held at the peak.
    auto* grown = static_cast<uint8_t*>(std::realloc(b->data, capacity));
    if (grown == nullptr) return 1;
    b->data = grown;
    b->capacity = capacity;
  }
  if (n > 0) std::memcpy(b->data + b->length, data, n);
  b->length = need;
  return 0;
}

int DclExplodeBuffer(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  MemoryInput input{data, size};
  VectorOutput output{&out, false};
  const int result = DclExplode(ReadMemory, &input, AppendToVector, &output);
  if (output.outOfMemory) throw std::bad_alloc();
  return result;
}
