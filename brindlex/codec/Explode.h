// Decoder of the PKWARE DCL "implode" stream, the compressed form of the game's saves and rules
// files. The decoder knows nothing of files: it pulls compressed bytes through an input callback
// and pushes decoded bytes through an output callback, in blocks of 4096 bytes (the last block
// may be shorter).
#ifndef BRINDLEX_CODEC_EXPLODE_H
#define BRINDLEX_CODEC_EXPLODE_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Sets *data to the next block of compressed bytes and returns their count; 0 means no more input.
// The block must stay valid until the next call.
using DclInputCallback = uint32_t (*)(void* handle, const uint8_t** data);

// Receives the next `length` decoded bytes (1 to 4096); returns 0 to go on, non-zero to stop.
using DclOutputCallback = int (*)(void* handle, const uint8_t* data, uint32_t length);

// Results of DclExplode.
enum DclResult : int {
  kDclDone = 0,                // the end token was read and every decoded byte delivered
  kDclStopped = 1,             // the output callback asked to stop
  kDclInputEnded = 2,          // the input ended before the end token
  kDclBadLiteralCoding = -1,   // first header byte greater than 1
  kDclBadDictionary = -2,      // second header byte not 4, 5 or 6
  kDclDistanceTooFar = -3,     // a copy reaches back before the first decoded byte
};

// Decodes one stream. After any result but kDclStopped, every byte decoded before the stream
// ended (or broke) has reached the output callback. Never throws by itself; an exception thrown
// by a callback passes through. The decoder keeps no state between calls (its code tables are
// constants); ReadCompressedInput shares one buffer, so one file is decoded at a time.
int DclExplode(DclInputCallback input, void* inputHandle, DclOutputCallback output,
               void* outputHandle);

// The input callback for an open file (a FILE*): reads up to 65536 bytes into one process-wide
// buffer. Returns 0 at the end of the file or on a read error.
uint32_t ReadCompressedInput(void* file, const uint8_t** data);

// A growable byte buffer filled by AppendDecodedBytes; all zero when empty. The owner releases
// `data` with std::free.
struct DecodedBuffer {
  uint8_t* data = nullptr;
  size_t capacity = 0;
  size_t length = 0;
};

// The output callback for a DecodedBuffer. When the bytes do not fit, the buffer is reallocated
// (in place where it can) to the capacity need + max(need / 4, 131072) with need = length + n.
// Sets no limit of its own. Returns 0, or 1 (stop) when memory runs out; the buffer then still
// holds the bytes appended before.
int AppendDecodedBytes(void* buffer, const uint8_t* data, uint32_t n);

// Decodes a stream held in memory and appends the decoded bytes to `out`. Returns the result of
// DclExplode; `out` holds every byte delivered, also after a failure. Throws std::bad_alloc when
// memory runs out.
int DclExplodeBuffer(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

#endif
