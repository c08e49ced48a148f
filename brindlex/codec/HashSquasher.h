// Compressor writing the implode stream format with plain literals. Repeats are found through
// hash chains keyed by two bytes; the longest repeat among the 100 most recent candidates is
// taken at once (greedy, no lookahead).
#ifndef BRINDLEX_CODEC_HASHSQUASHER_H
#define BRINDLEX_CODEC_HASHSQUASHER_H

#include <cstddef>
#include <cstdint>
#include <memory>

class HashSquasher {
 public:
  // dictionaryBits 4 to 8 give a window of 1024 to 16384 bytes. Only 4, 5 and 6 make streams
  // that the decoder accepts.
  explicit HashSquasher(int dictionaryBits);
  virtual ~HashSquasher();

  HashSquasher(const HashSquasher&) = delete;
  HashSquasher& operator=(const HashSquasher&) = delete;

  // Compresses length bytes. The result belongs to the compressor and stays valid until the
  // next Compress or the destructor; *outputLength receives its size. Throws std::bad_alloc
  // when memory runs out.
  const uint8_t* Compress(const uint8_t* input, size_t length, size_t* outputLength);

  // Appends the count low bits of value (count at most 32), least significant first.
  void PutBits(uint32_t value, uint32_t count);

 private:
  // A list node: window slots and list heads share one array so that a slot can leave
  // whichever list it is in without knowing which one that is.
  struct Node {
    uint32_t next;
    uint32_t previous;
  };

  static constexpr uint32_t kChainCount = 65536;
  static constexpr uint32_t kMaxCandidates = 100;

  void ResetTables();
  uint32_t KeyAt(size_t position) const;
  void InsertPositions(size_t position, size_t n);
  bool FindLongestMatch(uint32_t& length, uint32_t& encodedDistance) const;

  uint32_t FreeListHead() const { return windowSize_ + kChainCount; }
  uint32_t ChainHead(uint32_t key) const { return windowSize_ + key; }
  void Unlink(uint32_t node);
  void LinkFirst(uint32_t head, uint32_t node);

  // Slots 0..W-1, then the 65536 chain heads, then the head of the free list.
  std::unique_ptr<Node[]> nodes_;
  // The input position each window slot stands for.
  std::unique_ptr<size_t[]> slotPositions_;
  uint8_t dictionaryBits_;
  uint32_t windowSize_;

  size_t inputLength_ = 0;
  size_t position_ = 0;
  const uint8_t* input_ = nullptr;

  size_t outputCapacity_ = 0;
  size_t outputLength_ = 0;
  uint32_t bitsUsed_ = 0;  // bits already used in output_[outputLength_]
  std::unique_ptr<uint8_t[]> output_;
};

#endif
