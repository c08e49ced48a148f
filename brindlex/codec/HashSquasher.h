// Compressor writing the implode stream format with plain literals. Repeats are found through
// hash chains keyed by two bytes; the longest repeat among the 100 most recent candidates is
// taken at once (greedy, no lookahead). A repeat looks back at most one window and forward at
// most 518 bytes, so a stream is also made from input that comes block by block, with the same
// bytes as from the whole input at once.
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

  // Fills data with up to capacity bytes of input and returns their count; 0 at the end.
  using Reader = size_t (*)(void* handle, uint8_t* data, size_t capacity);
  // Takes the next length compressed bytes; false stops the compression.
  using Writer = bool (*)(void* handle, const uint8_t* data, size_t length);

  // Compresses everything read gives, holding a few blocks of it, and hands the stream to write
  // in blocks. Returns false when write stopped it. Throws std::bad_alloc when memory runs out.
  bool CompressStream(Reader read, void* readHandle, Writer write, void* writeHandle);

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
  // Compresses the input as it comes, through Refill and Flush when streaming.
  bool Squash();
  // Keeps the last window of input before the position and reads more behind it, until more
  // than the longest repeat lies ahead or the input ends.
  void Refill();
  // Hands out the whole bytes of output, keeping a partly filled last byte.
  bool Flush();
  const uint8_t* At(uint64_t position) const { return input_ + (position - inputStart_); }
  uint32_t KeyAt(uint64_t position) const;
  void InsertPositions(uint64_t position, uint32_t n);
  bool FindLongestMatch(uint32_t& length, uint32_t& encodedDistance) const;

  uint32_t FreeListHead() const { return windowSize_ + kChainCount; }
  uint32_t ChainHead(uint32_t key) const { return windowSize_ + key; }
  void Unlink(uint32_t node);
  void LinkFirst(uint32_t head, uint32_t node);

  // Slots 0..W-1, then the 65536 chain heads, then the head of the free list.
  std::unique_ptr<Node[]> nodes_;
  // The input position each window slot stands for.
  std::unique_ptr<uint64_t[]> slotPositions_;
  uint8_t dictionaryBits_;
  uint32_t windowSize_;

  // Positions count from the input's first byte. input_ holds the bytes from inputStart_ up to
  // inputEnd_; inputEnded_ tells that no byte follows them.
  uint64_t inputStart_ = 0;
  uint64_t inputEnd_ = 0;
  bool inputEnded_ = true;
  uint64_t position_ = 0;
  const uint8_t* input_ = nullptr;

  // Streaming only: the reader, the writer and the block of input they fill.
  Reader read_ = nullptr;
  void* readHandle_ = nullptr;
  Writer write_ = nullptr;
  void* writeHandle_ = nullptr;
  std::unique_ptr<uint8_t[]> block_;
  size_t blockCapacity_ = 0;

  size_t outputCapacity_ = 0;
  size_t outputLength_ = 0;
  uint32_t bitsUsed_ = 0;  // bits already used in output_[outputLength_]
  std::unique_ptr<uint8_t[]> output_;
};

#endif
