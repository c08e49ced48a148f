/*
 * Compresses bytes into the implode format with plain literals. The length and distance bit
 * patterns are built at compile time from the shared canonical codes. Squash drives the work: at
 * each position FindLongestMatch walks the hash chain of the next two bytes, PutBits writes either
 * a literal or a length/distance token, and InsertPositions adds the covered positions to the
 * chains. Window slots are recycled by position modulo the window size and always sit in one
 * circular list (a key's chain or the free list). ResetTables runs first in both entry points:
 * Compress works on a whole buffer with worst-case output room, while CompressStream goes through
 * Refill and Flush.
 */
#include "codec/HashSquasher.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <new>

#include "codec/ImplodeCodes.h"

namespace {

using namespace implode;

// A code as it is put into the stream, ready for PutBits.
struct BitCode {
  uint32_t bits;   // to send least significant first
  uint32_t count;  // number of bits
};

// For each length 2 to 519: the length symbol's code bits, its extra value above them.
constexpr std::array<BitCode, kEndLength + 1> MakeLengthTable() {
  std::array<BitCode, kEndLength + 1> table{};
  // Each length symbol covers base .. base + 2^extra - 1; for example, symbol 8 (base 10, 1 extra
  // bit) fills lengths 10 and 11, with the extra value placed above the code bits.
  for (int s = 0; s < 16; ++s) {
    const int len = kLengthCode.length[s];
    const uint32_t code = StreamBits(kLengthCode.code[s], len);
    for (uint32_t extra = 0; extra < (1u << kLengthExtraBits[s]); ++extra) {
      const uint32_t length = kLengthBase[s] + extra;
      table[length] = {code | (extra << len), static_cast<uint32_t>(len + kLengthExtraBits[s])};
    }
  }
  return table;
}

constexpr std::array<BitCode, 64> MakeDistanceTable() {
  std::array<BitCode, 64> table{};
  for (int s = 0; s < 64; ++s) {
    const int len = kDistanceCode.length[s];
    // Only the symbol's code; Squash appends the distance's low bits after it.
    table[s] = {StreamBits(kDistanceCode.code[s], len), static_cast<uint32_t>(len)};
  }
  return table;
}

constexpr auto kLengthBits = MakeLengthTable();
constexpr auto kDistanceBits = MakeDistanceTable();

// Example: length 2 is symbol 1, whose canonical 3-bit code is 010; inverted and sent most
// significant bit first, this becomes 101 = 5.
static_assert(kLengthBits[2].bits == 5 && kLengthBits[2].count == 3);
static_assert(kLengthBits[3].bits == 3 && kLengthBits[3].count == 2);
static_assert(kLengthBits[4].bits == 1 && kLengthBits[4].count == 3);
static_assert(kLengthBits[kEndLength].bits == 32640 && kLengthBits[kEndLength].count == 15);
static_assert(kDistanceBits[0].bits == 3 && kDistanceBits[0].count == 2);
static_assert(kDistanceBits[1].bits == 13 && kDistanceBits[1].count == 4);

// Number of equal bytes at a and b, at most limit.
size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t limit) {
  size_t n = 0;
  if constexpr (std::endian::native == std::endian::little) {
    while (n + 8 <= limit) {
      uint64_t x, y;
      std::memcpy(&x, a + n, 8);
      std::memcpy(&y, b + n, 8);
      // The first differing byte is the lowest set bit of x ^ y divided by 8; for example, x ^ y =
      // 0xFF00 gives 8 >> 3 = 1 equal byte.
      if (x != y) return n + static_cast<size_t>(std::countr_zero(x ^ y) >> 3);
      n += 8;
    }
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// Streaming: the input read at a time, and the output handed out once it holds this much.
constexpr size_t kInputBlock = size_t{1} << 16;
constexpr size_t kOutputBlock = size_t{1} << 16;
// The most bytes one PutBits call adds: a flag, a length and a distance field.
constexpr size_t kMostPerToken = 8;

}  // namespace

// The window is 2^dictionaryBits * 64 bytes; for example, 6 gives 4096.
HashSquasher::HashSquasher(int dictionaryBits)
    : dictionaryBits_(static_cast<uint8_t>(dictionaryBits)),
      windowSize_(1u << dictionaryBits << 6) {
  // Larger windows would need distance symbols beyond the 64 of the code.
  assert(dictionaryBits >= 4 && dictionaryBits <= 8);
}

HashSquasher::~HashSquasher() = default;

void HashSquasher::ResetTables() {
  const uint32_t total = windowSize_ + kChainCount + 1;
  if (!nodes_) {
    nodes_.reset(new Node[total]);
    slotPositions_.reset(new uint64_t[windowSize_]);
  }
  // A head that points to itself is an empty circular list.
  for (uint32_t h = windowSize_; h < total; ++h) nodes_[h] = {h, h};
  const uint32_t free = FreeListHead();
  // Every slot starts in the free list, slot 0 first, so Unlink in InsertPositions always finds a
  // list to leave.
  for (uint32_t i = 0; i < windowSize_; ++i) LinkFirst(free, windowSize_ - 1 - i);
}

// The node's own links are left stale; LinkFirst overwrites them.
void HashSquasher::Unlink(uint32_t node) {
  Node& n = nodes_[node];
  nodes_[n.previous].next = n.next;
  nodes_[n.next].previous = n.previous;
}

void HashSquasher::LinkFirst(uint32_t head, uint32_t node) {
  Node& h = nodes_[head];
  nodes_[node] = {h.next, head};
  nodes_[h.next].previous = node;
  h.next = node;
}

uint32_t HashSquasher::KeyAt(uint64_t position) const {
  // The last byte is keyed with 0 as its second byte; MatchLength still checks every candidate
  // byte by byte.
  const uint32_t next = position + 1 < inputEnd_ ? *At(position + 1) : 0;
  return *At(position) | (next << 8);
}

void HashSquasher::InsertPositions(uint64_t position, uint32_t n) {
  for (uint64_t q = position; q < position + n; ++q) {
    // Reusing slot q mod W drops the position one window back, so the chains hold only positions
    // within one window.
    const uint32_t slot = static_cast<uint32_t>(q & (windowSize_ - 1));
    Unlink(slot);
    LinkFirst(ChainHead(KeyAt(q)), slot);
    slotPositions_[slot] = q;
  }
}

bool HashSquasher::FindLongestMatch(uint32_t& length, uint32_t& encodedDistance) const {
  // Starting at 1 means that only repeats of 2 or more bytes are taken.
  size_t best = 1;
  size_t bestEncoded = 0;
  // While input is still to come, more than the longest repeat lies ahead (Refill).
  const uint64_t left = inputEnd_ - position_;
  const size_t longest = left < kMaxCopyLength ? static_cast<size_t>(left) : kMaxCopyLength;
  const uint8_t* here = At(position_);
  const uint32_t head = ChainHead(KeyAt(position_));
  uint32_t node = nodes_[head].next;
  for (uint32_t walked = 0; walked < kMaxCandidates && node != head && best < longest;
       ++walked, node = nodes_[node].next) {
    const uint64_t candidate = slotPositions_[node];
    const size_t distance = static_cast<size_t>(position_ - candidate);
    // The match is capped at distance - 1 and at longest; for example, a candidate 3 bytes back
    // compares at most 2 bytes.
    const size_t limit = distance - 1 < longest ? distance - 1 : longest;
    const uint8_t* there = At(candidate);
    // A candidate can only win when it matches beyond the best length so far.
    if (limit <= best || there[best] != here[best]) continue;
    const size_t n = MatchLength(there, here, limit);
    // A length of 2 carries only 2 low distance bits, so 64 symbols reach only encoded distances
    // below 256.
    if (n > best && (n > 2 || distance - 1 < 256)) {
      best = n;
      bestEncoded = distance - 1;
    }
  }
  if (best < 2) return false;
  length = static_cast<uint32_t>(best);
  encodedDistance = static_cast<uint32_t>(bestEncoded);
  return true;
}

void HashSquasher::PutBits(uint32_t value, uint32_t count) {
  uint64_t pending = count >= 32 ? value : value & ((uint32_t{1} << count) - 1);
  // The bits of a partly filled byte sit below the new ones.
  if (bitsUsed_ > 0) pending = (pending << bitsUsed_) | output_[outputLength_];
  uint32_t total = bitsUsed_ + count;
  while (total >= 8) {
    output_[outputLength_++] = static_cast<uint8_t>(pending);
    pending >>= 8;
    total -= 8;
  }
  // A partly filled byte is stored but not yet counted in outputLength_.
  if (total > 0) output_[outputLength_] = static_cast<uint8_t>(pending);
  bitsUsed_ = total;
}

void HashSquasher::Refill() {
  // Repeats reach back one window at most: the bytes before it are done with.
  const uint64_t keepFrom = position_ - inputStart_ > windowSize_ ? position_ - windowSize_ : inputStart_;
  const size_t kept = static_cast<size_t>(inputEnd_ - keepFrom);
  // The kept bytes move to the front of the block; the source and destination may overlap.
  std::memmove(block_.get(), At(keepFrom), kept);
  input_ = block_.get();
  inputStart_ = keepFrom;
  size_t filled = kept;
  while (filled < blockCapacity_ && !inputEnded_) {
    const size_t n = read_(readHandle_, block_.get() + filled, blockCapacity_ - filled);
    if (n == 0) inputEnded_ = true;
    filled += n;
  }
  inputEnd_ = inputStart_ + filled;
}

bool HashSquasher::Flush() {
  if (outputLength_ > 0 && !write_(writeHandle_, output_.get(), outputLength_)) return false;
  // The partly filled byte moves to the front so that the next PutBits continues it.
  output_[0] = output_[outputLength_];
  outputLength_ = 0;
  return true;
}

bool HashSquasher::Squash() {
  // Sent least significant bit first, this writes the byte 0 (plain literals) and then the byte
  // dictionaryBits.
  PutBits(uint32_t{dictionaryBits_} * 256, 16);
  for (;;) {
    // Refills while at most the longest repeat lies ahead, so a repeat is never cut short by the
    // block's end.
    if (!inputEnded_ && inputEnd_ - position_ <= kMaxCopyLength) Refill();
    if (position_ >= inputEnd_) break;
    uint32_t len, encoded;
    if (FindLongestMatch(len, encoded)) {
      // Example with dictionaryBits 6: encoded 1000 gives symbol 15 and low bits 40.
      const uint32_t lowBits = len == 2 ? 2 : dictionaryBits_;
      const uint32_t symbol = encoded >> lowBits;
      const uint32_t low = encoded & ((1u << lowBits) - 1);
      const BitCode& lc = kLengthBits[len];
      const BitCode& dc = kDistanceBits[symbol];
      const uint32_t field = dc.bits | (low << dc.count);
      // Flag 1, then the length code with its extra bits, the distance symbol and the low bits.
      // The longest token is 1 + 15 + 8 + 8 = 32 bits.
      PutBits(1u | (lc.bits << 1) | (field << (1 + lc.count)), 1 + lc.count + dc.count + lowBits);
      InsertPositions(position_, len);
      position_ += len;
    } else {
      // Flag 0, then the byte's 8 bits.
      PutBits(uint32_t{*At(position_)} * 2, 9);
      InsertPositions(position_, 1);
      position_ += 1;
    }
    // Output is handed out in blocks only when streaming; Compress keeps it all.
    if (write_ && outputLength_ >= kOutputBlock && !Flush()) return false;
  }
  // Flag 1, then the 15-bit code of length 519: 1 | 32640 << 1 = 65281.
  PutBits(65281, 16);
  return true;
}

const uint8_t* HashSquasher::Compress(const uint8_t* input, size_t length, size_t* outputLength) {
  ResetTables();

  input_ = input;
  inputStart_ = 0;
  inputEnd_ = length;
  inputEnded_ = true;
  position_ = 0;
  write_ = nullptr;
  output_.reset();
  // Every byte a 9-bit literal, the header, the end token and a last partial byte.
  outputCapacity_ = length / 8 * 9 + (length % 8) * 9 / 8 + 5;
  output_.reset(new uint8_t[outputCapacity_]);
  outputLength_ = 0;
  bitsUsed_ = 0;

  Squash();
  *outputLength = outputLength_ + (bitsUsed_ > 0 ? 1 : 0);
  return output_.get();
}

bool HashSquasher::CompressStream(Reader read, void* readHandle, Writer write, void* writeHandle) {
  ResetTables();

  // One window behind the position, a block and the longest repeat ahead of it.
  blockCapacity_ = windowSize_ + kInputBlock + kMaxCopyLength + 1;
  if (!block_) block_.reset(new uint8_t[blockCapacity_]);
  read_ = read;
  readHandle_ = readHandle;
  write_ = write;
  writeHandle_ = writeHandle;
  input_ = block_.get();
  inputStart_ = inputEnd_ = position_ = 0;
  inputEnded_ = false;
  output_.reset();
  // Flush runs once the output reaches kOutputBlock, so at most one token and the partly filled
  // byte go beyond it.
  outputCapacity_ = kOutputBlock + kMostPerToken + 5;
  output_.reset(new uint8_t[outputCapacity_]);
  outputLength_ = 0;
  bitsUsed_ = 0;

  const bool done = Squash();
  if (done && bitsUsed_ > 0) ++outputLength_;  // the last byte, its high bits 0
  const bool written = done && (outputLength_ == 0 || write_(writeHandle_, output_.get(), outputLength_));
  write_ = nullptr;
  read_ = nullptr;
  outputLength_ = 0;
  bitsUsed_ = 0;
  return written;
}
