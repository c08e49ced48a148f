// The three fixed canonical Huffman codes of the implode format (literal, length, distance) and
// the tables built from them at compile time, shared by the decoder and the compressor.
#ifndef BRINDLEX_CODEC_IMPLODECODES_H
#define BRINDLEX_CODEC_IMPLODECODES_H

#include <array>
#include <cstdint>

namespace implode {

constexpr int kMaxCodeLength = 13;
constexpr int kEndLength = 519;  // the length that ends a stream
constexpr int kMaxCopyLength = 518;

// Length symbols 0 to 15.
constexpr std::array<uint8_t, 16> kLengthCodeLengths = {2, 3, 3, 3, 4, 4, 4, 5,
                                                        5, 5, 5, 6, 6, 6, 7, 7};
constexpr std::array<uint16_t, 16> kLengthBase = {3,  2,  4,  5,  6,  7,  8,   9,
                                                  10, 12, 16, 24, 40, 72, 136, 264};
constexpr std::array<uint8_t, 16> kLengthExtraBits = {0, 0, 0, 0, 0, 0, 0, 0,
                                                      1, 2, 3, 4, 5, 6, 7, 8};

constexpr std::array<uint8_t, 64> MakeDistanceCodeLengths() {
  std::array<uint8_t, 64> lengths{};
  for (int s = 0; s < 64; ++s)
    lengths[s] = s == 0 ? 2 : s <= 2 ? 4 : s <= 6 ? 5 : s <= 21 ? 6 : s <= 47 ? 7 : 8;
  return lengths;
}
constexpr std::array<uint8_t, 64> kDistanceCodeLengths = MakeDistanceCodeLengths();

// Code lengths of the literal code, by byte value.
constexpr std::array<uint8_t, 256> kLiteralCodeLengths = {
    11, 12, 12, 12, 12, 12, 12, 12, 12, 8,  7,  12, 12, 7,  12, 12,  // 0x
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12,  // 1x
    4,  10, 8,  12, 10, 12, 10, 8,  7,  7,  8,  9,  7,  6,  7,  8,   // 2x
    7,  6,  7,  7,  7,  7,  8,  7,  7,  8,  8,  12, 11, 7,  9,  11,  // 3x
    12, 6,  7,  6,  6,  5,  7,  8,  8,  6,  11, 9,  6,  7,  6,  6,   // 4x
    7,  11, 6,  6,  6,  7,  9,  8,  9,  9,  11, 8,  11, 9,  12, 8,   // 5x
    12, 5,  6,  6,  6,  5,  6,  6,  6,  5,  11, 7,  5,  6,  5,  5,   // 6x
    6,  10, 5,  5,  5,  5,  8,  7,  8,  8,  10, 11, 11, 12, 12, 12,  // 7x
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 8x
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 9x
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // Ax
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // Bx
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // Cx
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // Dx
    13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13,  // Ex
    13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // Fx
};

// A canonical code: codes of one length are consecutive, shorter lengths first, and within a
// length the symbols take codes in increasing order.
template <int N>
struct CanonicalCode {
  std::array<uint8_t, N> length{};
  std::array<uint16_t, N> code{};                   // the code, most significant bit first
  std::array<uint16_t, kMaxCodeLength + 1> count{};  // codes per length
  std::array<uint16_t, N> symbols{};                // symbols in code order
  bool complete = false;
};

template <int N>
constexpr CanonicalCode<N> MakeCanonicalCode(const std::array<uint8_t, N>& lengths) {
  CanonicalCode<N> c;
  c.length = lengths;
  for (int s = 0; s < N; ++s) ++c.count[lengths[s]];
  uint32_t next = 0;
  int order = 0;
  for (int len = 1; len <= kMaxCodeLength; ++len) {
    for (int s = 0; s < N; ++s) {
      if (lengths[s] != len) continue;
      c.code[s] = static_cast<uint16_t>(next++);
      c.symbols[order++] = static_cast<uint16_t>(s);
    }
    if (len < kMaxCodeLength) next <<= 1;
  }
  // Complete when the code space is used up exactly: the sum of 2^-length is 1.
  uint32_t space = 0;
  for (int s = 0; s < N; ++s)
    if (lengths[s] > 0) space += 1u << (kMaxCodeLength - lengths[s]);
  c.complete = order == N && space == (1u << kMaxCodeLength);
  return c;
}

// The bits of a code as they stand in the stream, read least significant bit first: the code's
// most significant bit comes first and every bit is inverted.
constexpr uint32_t StreamBits(uint32_t code, int length) {
  uint32_t bits = 0;
  for (int i = 0; i < length; ++i) bits |= ((~code >> (length - 1 - i)) & 1u) << i;
  return bits;
}

constexpr CanonicalCode<256> kLiteralCode = MakeCanonicalCode<256>(kLiteralCodeLengths);
constexpr CanonicalCode<16> kLengthCode = MakeCanonicalCode<16>(kLengthCodeLengths);
constexpr CanonicalCode<64> kDistanceCode = MakeCanonicalCode<64>(kDistanceCodeLengths);

}  // namespace implode

#endif
