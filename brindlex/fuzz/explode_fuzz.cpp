// Fuzz target of the implode decoder. Every input is decoded twice, from one block and one byte
// at a time, and both runs must agree; the input is also compressed and must decode back to
// itself.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/Explode.h"
#include "codec/HashSquasher.h"

namespace {

struct ByteSource {
  const uint8_t* data;
  size_t left;
  uint8_t byte;  // handed out from a copy, so that a read past it is caught
};

uint32_t OneByte(void* handle, const uint8_t** data) {
  auto* s = static_cast<ByteSource*>(handle);
  if (s->left == 0) return 0;
  s->byte = *s->data++;
  --s->left;
  *data = &s->byte;
  return 1;
}

struct Calls {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> sizes;
};

int Record(void* handle, const uint8_t* data, uint32_t length) {
  auto* c = static_cast<Calls*>(handle);
  if (length == 0 || length > 4096) __builtin_trap();
  c->bytes.insert(c->bytes.end(), data, data + length);
  c->sizes.push_back(length);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> whole;
  const int result = DclExplodeBuffer(data, size, whole);
  if (result < -3 || result > 2 || result == kDclStopped) __builtin_trap();

  ByteSource source{data, size, 0};
  Calls calls;
  const int byByte = DclExplode(OneByte, &source, Record, &calls);
  if (byByte != result || calls.bytes != whole) __builtin_trap();
  for (size_t i = 0; i + 1 < calls.sizes.size(); ++i)
    if (calls.sizes[i] != 4096) __builtin_trap();

  if (size <= 1 << 16) {
    // One compressor per window size, reused as the library reuses its tables.
    static HashSquasher squashers[3] = {HashSquasher(4), HashSquasher(5), HashSquasher(6)};
    size_t n = 0;
    const uint8_t* packed = squashers[size % 3].Compress(data, size, &n);
    std::vector<uint8_t> back;
    if (DclExplodeBuffer(packed, n, back) != kDclDone) __builtin_trap();
    if (back != std::vector<uint8_t>(data, data + size)) __builtin_trap();
  }
  return 0;
}
