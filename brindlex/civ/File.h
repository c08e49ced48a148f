// CIV::File: the byte-level reader under every section reader. It holds the whole (decoded) file
// in memory and offers bounds-checked little-endian reads at a read position, a forward search for
// four-letter chunk names and an optional trace of everything read.
//
// Failures are thrown as static texts (const char*) naming the failing step, for example
// "CIV::File::ReadLong : EOF". Nothing here catches.
//
// Rules for section readers (every reader relies on these instead of touching bytes itself):
// - Offsets are 64-bit. Compute ends as `int64_t end = file.Tell() + length;` and move there with
//   SkipTo(end, ...): a target outside 0..size fails with "CIV::File::SkipBytes : seek failed",
//   never wraps around.
// - Before allocating anything for a count read from the file, call
//   CheckCount(count, bytesPerItem) with the fewest bytes one item can occupy in the file. It
//   throws "CIV::File::CheckCount : Negative count" for count < 0 and
//   "CIV::File::CheckCount : Count exceeds the data left" when count * bytesPerItem is more than
//   BytesLeft(). A count that the format allows to be negative (meaning "none") is tested by the
//   reader before the call.
// - ReadCString fails with "CIV::File::ReadCString : EOF" when no NUL comes before the end.
#ifndef BRINDLEX_CIV_FILE_H
#define BRINDLEX_CIV_FILE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "quiv/String.h"

namespace CIV {

class File {
public:
  // Indexes of the chunk-name table, in table order.
  enum Chunk : int {
    chunkBIC, chunkBICX, chunkBINF, chunkBITM, chunkBLDG, chunkCITY, chunkCLNY, chunkCNSL,
    chunkCONT, chunkCTZN, chunkCULT, chunkDATE, chunkDIFF, chunkERAS, chunkESPN, chunkEXPR,
    chunkFAXX, chunkFLAV, chunkGAME, chunkGOOD, chunkGOVT, chunkHIST, chunkICBM, chunkIDLS,
    chunkLEAD, chunkPALV, chunkPEER, chunkPOPD, chunkPRTO, chunkRACE, chunkRPLE, chunkRPLS,
    chunkRPLT, chunkRULE, chunkSLOC, chunkTECH, chunkTERR, chunkTFRM, chunkTILE, chunkTUTR,
    chunkUNIT, chunkVERS, chunkWCHR, chunkWMAP, chunkWRLD, chunkWSIZ, chunkUnknown,
    chunkCount
  };

  // The three magics as OpenFile returns them (the four bytes read as a little-endian value).
  static constexpr int32_t magicCIV3 = 0x33564943;
  static constexpr int32_t magicBIC = 0x20434942;
  static constexpr int32_t magicBICX = 0x58434942;

  // Largest file the reader holds: positions are 32-bit.
  static constexpr int64_t maxSize = 0x7FFFFFFF;
  // Largest save or rules file the reader holds, plain or once decoded. A few bytes of the
  // compressed format can stand for hundreds of decoded ones, so a small crafted file could
  // otherwise take gigabytes and seconds before it is judged, and a plain file is read whole.
  // The game's largest map (362 x 362) makes saves of some tens of megabytes at most; this
  // leaves ample room above them.
  static constexpr int64_t maxDecodedSize = int64_t(256) << 20;
  static_assert(maxDecodedSize <= maxSize);

  // The file's bytes, in malloc'd memory so that a decoding can grow them in place.
  struct FreeBytes {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  using Bytes = std::unique_ptr<uint8_t[], FreeBytes>;

  File();
  virtual ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Loads and recognises a save or rules file (plain, compressed, or either behind a 128-byte
  // prefix); returns its magic and leaves the position at 4. Only a regular file is opened
  // ("CIV::File::OpenFile : Failed to open file" for anything else). A plain file of more than
  // maxDecodedSize bytes after its prefix is refused from its size ("CIV::File::OpenFile : File
  // too large") before it is read, and decoding stops with "CIV::File::OpenFile : Decoded file
  // too large" once it passes maxDecodedSize, the rest of the file unread.
  int32_t OpenFile(const char* path);
  void Close();

  void SetTrace(bool on) { tracing = on; }
  bool IsTracing() const { return tracing; }

  int32_t ReadLong(const char* label) {
    Require(4, "CIV::File::ReadLong : EOF");
    return Took(4, label, int32_t(PeekU32()));
  }
  int32_t ReadWord(const char* label) {  // sign-extended
    Require(2, "CIV::File::ReadWord : EOF");
    const uint8_t* p = data.get() + position;
    return Took(2, label, int16_t(uint16_t(p[0] | p[1] << 8)));
  }
  int32_t ReadByte(const char* label) {  // 0 to 255
    Require(1, "CIV::File::ReadByte : EOF");
    return Took(1, label, data[size_t(position)]);
  }
  float ReadFloat(const char* label);
  // A fixed field of `width` bytes; the text ends at the first NUL inside it.
  QUIV::String ReadString(int32_t width, const char* label);
  // A NUL-terminated text; the position moves past the NUL.
  QUIV::String ReadCString(const char* label);
  // `count` values in a row, each read as ReadLong, ReadWord or ReadByte reads it, into `into`
  // (null passes over them). The same values, trace and failures as one call per value, but a
  // single bounds check while the trace is off.
  void ReadLongs(int32_t* into, int32_t count, const char* label);
  void ReadWords(int32_t* into, int32_t count, const char* label);
  void ReadBytes(int32_t* into, int32_t count, const char* label);
  void CheckLong(int32_t expected);
  void CheckWord(int32_t expected);

  // `label` is not used; it names the skipped bytes for the reader's sake.
  void SkipBytes(int64_t n, const char*, bool force) {
    if (!force && n < 0) throw "CIV::File::SkipBytes : Trying to skip backwards";
    if (!force && n == 0) return;
    if (n > 0 && position + n > size) throw "CIV::File::SkipBytes : seek failed";
    if (n < 0 && position + n < 0) throw "CIV::File::SkipBytes : seek failed";
    position = int32_t(position + n);
  }
  void SkipTo(int64_t target, const char* label, bool force) {
    SkipBytes(target - position, label, force);
  }
  int32_t Tell() const { return position; }
  bool AtEnd() const { return position >= size; }
  int32_t Size() const { return size; }
  int64_t BytesLeft() const { return position < size ? int64_t(size) - position : 0; }
  void CheckCount(int64_t count, int64_t bytesPerItem) const;

  void SeekChunk(int chunk, bool printLabel);
  int ReadChunkType();
  static const char* ChunkName(int chunk);

  void Indent() {
    if (tracing) DumpTo(position);
    tracedUpTo = position;
    ++indent;
  }
  void Unindent() {
    if (tracing) DumpTo(position);
    tracedUpTo = position;
    --indent;
  }
  void Trace(const char* text) {
    if (tracing) TraceText(text);
  }

private:
  static int AppendDecodedBytes(void* buffer, const uint8_t* data, uint32_t n);

  bool IsMagic(int32_t value) const;
  bool IsCompressedSignature(int32_t value) const;
  // The data become `n` bytes of the file from `start` on, or the decoding of the file from
  // `start` on (`length` is the file's size).
  void ReadFrom(std::FILE* file, int64_t start, int64_t n);
  void Decode(std::FILE* file, int64_t start, int64_t length);

  // Bounds check for a read of `width` bytes; throws `eofText` without moving.
  void Require(int64_t width, const char* eofText) const {
    if (width < 0 || width > int64_t(size) - position) throw eofText;
  }
  uint32_t PeekU32() const {
    const uint8_t* p = data.get() + position;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  // Ends the read of a `width`-byte value at the position: traces it and moves past it.
  int32_t Took(int width, const char* label, int32_t value) {
    if (tracing) TraceValue(label, width, value);
    position += width;
    tracedUpTo = position;
    return value;
  }
  template <int width>
  void ReadValues(int32_t* into, int32_t count, const char* label);
  void TraceValue(const char* label, int width, int32_t value);
  void TraceText(const char* text);
  void Line(const char* text);
  void DumpTo(int64_t end);
  void ValueLine(const char* label, int width, int32_t value);
  void Summary();

  static Bytes AllocateBytes(int64_t n);

  Bytes data;
  int32_t size;
  int32_t position;
  int32_t tracedUpTo;
  int32_t unknownBytes;
  bool tracing;
  int32_t indent;
};

}  // namespace CIV

#endif
