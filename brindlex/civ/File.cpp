#include "civ/File.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "codec/Explode.h"
#include "quiv/RegularFile.h"

namespace CIV {

namespace {

// The four bytes of each chunk name as they stand in the file, and the name the trace shows.
struct ChunkEntry {
  char bytes[4];
  const char* text;
};

const ChunkEntry chunkTable[File::chunkCount] = {
    {{'B', 'I', 'C', ' '}, "BIC"},  {{'B', 'I', 'C', 'X'}, "BICX"}, {{'B', 'I', 'N', 'F'}, "BINF"},
    {{'B', 'I', 'T', 'M'}, "BITM"}, {{'B', 'L', 'D', 'G'}, "BLDG"}, {{'C', 'I', 'T', 'Y'}, "CITY"},
    {{'C', 'L', 'N', 'Y'}, "CLNY"}, {{'C', 'N', 'S', 'L'}, "CNSL"}, {{'C', 'O', 'N', 'T'}, "CONT"},
    {{'C', 'T', 'Z', 'N'}, "CTZN"}, {{'C', 'U', 'L', 'T'}, "CULT"}, {{'D', 'A', 'T', 'E'}, "DATE"},
    {{'D', 'I', 'F', 'F'}, "DIFF"}, {{'E', 'R', 'A', 'S'}, "ERAS"}, {{'E', 'S', 'P', 'N'}, "ESPN"},
    {{'E', 'X', 'P', 'R'}, "EXPR"}, {{'F', 'A', 'X', 'X'}, "FAXX"}, {{'F', 'L', 'A', 'V'}, "FLAV"},
    {{'G', 'A', 'M', 'E'}, "GAME"}, {{'G', 'O', 'O', 'D'}, "GOOD"}, {{'G', 'O', 'V', 'T'}, "GOVT"},
    {{'H', 'I', 'S', 'T'}, "HIST"}, {{'I', 'C', 'B', 'M'}, "ICBM"}, {{'I', 'D', 'L', 'S'}, "IDLS"},
    {{'L', 'E', 'A', 'D'}, "LEAD"}, {{'P', 'A', 'L', 'V'}, "PALV"}, {{'P', 'E', 'E', 'R'}, "PEER"},
    {{'P', 'O', 'P', 'D'}, "POPD"}, {{'P', 'R', 'T', 'O'}, "PRTO"}, {{'R', 'A', 'C', 'E'}, "RACE"},
    {{'R', 'P', 'L', 'E'}, "RPLE"}, {{'R', 'P', 'L', 'S'}, "RPLS"}, {{'R', 'P', 'L', 'T'}, "RPLT"},
    {{'R', 'U', 'L', 'E'}, "RULE"}, {{'S', 'L', 'O', 'C'}, "SLOC"}, {{'T', 'E', 'C', 'H'}, "TECH"},
    {{'T', 'E', 'R', 'R'}, "TERR"}, {{'T', 'F', 'R', 'M'}, "TFRM"}, {{'T', 'I', 'L', 'E'}, "TILE"},
    {{'T', 'U', 'T', 'R'}, "TUTR"}, {{'U', 'N', 'I', 'T'}, "UNIT"}, {{'V', 'E', 'R', '#'}, "VER#"},
    {{'W', 'C', 'H', 'R'}, "WCHR"}, {{'W', 'M', 'A', 'P'}, "WMAP"}, {{'W', 'R', 'L', 'D'}, "WRLD"},
    {{'W', 'S', 'I', 'Z'}, "WSIZ"}, {{0, 0, 0, 0}, "UNKNOWN"},
};

// 00 06 then the first literal "C" or "B": a compressed save or rules file.
constexpr int32_t compressedSave = 0x24860600;
constexpr int32_t compressedRules = 0x24840600;

constexpr int prefixSize = 128;

// The compressed bytes, read from the file as the decoder asks for them: a stream that stops
// early, or passes the limit, leaves the rest of the file unread.
struct CompressedInput {
  std::FILE* file = nullptr;
  bool failed = false;
  uint8_t block[65536];
};

uint32_t ReadCompressedInput(void* input, const uint8_t** bytes) {
  auto* in = static_cast<CompressedInput*>(input);
  *bytes = in->block;
  const size_t n = std::fread(in->block, 1, sizeof in->block, in->file);
  if (n < sizeof in->block && std::ferror(in->file)) in->failed = true;
  return uint32_t(n);
}

// Growing output of the decoder.
struct DecodedData {
  File::Bytes buffer;
  int64_t capacity = 0;
  int64_t count = 0;
  bool tooLarge = false;
};

struct OsFile {
  std::FILE* f = nullptr;
  ~OsFile() {
    if (f) std::fclose(f);
  }
};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(size_t(length > 0 ? length : 0), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

bool IsHexLabel(const char* label) {
  return std::strstr(label, "Flag") || std::strstr(label, "Bit") || std::strstr(label, "Mask");
}

QUIV::String TextOf(const uint8_t* bytes, size_t length) {
  QUIV::String text;
  // Most texts of a save are empty; an empty String needs no buffer.
  if (length > 0) text.Assign(reinterpret_cast<const char*>(bytes), int32_t(length));
  return text;
}

}  // namespace

File::File() : size(0), position(0), tracedUpTo(-1), unknownBytes(0), tracing(false), indent(0) {}

File::~File() { Close(); }

const char* File::ChunkName(int chunk) {
  if (chunk < 0 || chunk >= chunkCount) chunk = chunkUnknown;
  return chunkTable[chunk].text;
}

bool File::IsMagic(int32_t value) const {
  return value == magicCIV3 || value == magicBIC || value == magicBICX;
}

bool File::IsCompressedSignature(int32_t value) const {
  return value == compressedSave || value == compressedRules;
}

int File::AppendDecodedBytes(void* buffer, const uint8_t* bytes, uint32_t n) {
  auto* out = static_cast<DecodedData*>(buffer);
  int64_t need = out->count + n;
  // A small stream can expand far beyond any save: stop as soon as it passes the limit.
  if (need > maxDecodedSize) {
    out->tooLarge = true;
    return 1;
  }
  if (need > out->capacity) {
    int64_t capacity =
        std::min<int64_t>(need + std::max<int64_t>(need / 4, 131072), maxDecodedSize);
    // realloc moves the bytes decoded so far only when the block cannot grow where it is.
    void* grown = std::realloc(out->buffer.get(), size_t(capacity));
    if (!grown) throw std::bad_alloc();
    out->buffer.release();
    out->buffer.reset(static_cast<uint8_t*>(grown));
    out->capacity = capacity;
  }
  std::memcpy(out->buffer.get() + out->count, bytes, n);
  out->count = need;
  return 0;
}

File::Bytes File::AllocateBytes(int64_t n) {
  // Never null, not even for no bytes: an open file always holds data.
  void* bytes = std::malloc(size_t(std::max<int64_t>(n, 1)));
  if (!bytes) throw std::bad_alloc();
  return Bytes(static_cast<uint8_t*>(bytes));
}

void File::ReadFrom(std::FILE* file, int64_t start, int64_t n) {
  data = AllocateBytes(n);
  if (std::fseek(file, long(start), SEEK_SET) != 0 || std::fread(data.get(), 1, size_t(n), file) != size_t(n))
    throw "CIV::File::OpenFile : Failed to open file";
  size = int32_t(n);
  position = 0;
}

void File::Decode(std::FILE* file, int64_t start, int64_t length) {
  // One pass: the output grows by a quarter at a time and never past the limit, so a crafted
  // stream costs at most the limit before it is refused, and a real save is decoded once. It
  // starts at four times the compressed bytes, about what a save decodes to, so that a large
  // save is rarely moved while it grows.
  DecodedData out;
  auto in = std::make_unique<CompressedInput>();
  in->file = file;
  if (std::fseek(file, long(start), SEEK_SET) != 0) throw "CIV::File::OpenFile : Failed to open file";
  out.capacity = std::clamp<int64_t>(4 * (length - start), 131072, maxDecodedSize);
  out.buffer = AllocateBytes(out.capacity);
  // The status is not examined: whatever was decoded before the stream stopped is the data.
  DclExplode(&ReadCompressedInput, in.get(), &File::AppendDecodedBytes, &out);
  if (in->failed) throw "CIV::File::OpenFile : Failed to open file";
  if (out.tooLarge) throw "CIV::File::OpenFile : Decoded file too large";
  data = out.buffer ? std::move(out.buffer) : AllocateBytes(0);
  size = int32_t(out.count);
  position = 0;
  tracedUpTo = -1;
  unknownBytes = 0;
}

int32_t File::OpenFile(const char* path) {
  bool keepTracing = tracing;
  tracing = false;
  indent = 0;
  Close();

  OsFile os;
  int64_t length = 0;
  // A folder, pipe or device is refused before anything can wait on it.
  if (QUIV::OpenRegularFile(path, os.f, length) != QUIV::OpenResult::opened)
    throw "CIV::File::OpenFile : Failed to open file";
  // The header first: what it says decides what is read of the rest. A plain file is refused
  // from its size and read whole only within the limit; a compressed one is read as far as
  // its decoding goes.
  ReadFrom(os.f, 0, std::min<int64_t>(length, prefixSize + 4));
  int32_t magic = ReadLong("Magic");
  int64_t start = 0;
  bool compressed = IsCompressedSignature(magic);
  if (!IsMagic(magic) && !compressed) {
    SkipBytes(prefixSize - 4, "Prefix", false);
    magic = ReadLong("Magic");
    start = prefixSize;
    compressed = IsCompressedSignature(magic);
    if (!IsMagic(magic) && !compressed) throw "CIV::File::OpenFile : Can't recognize file";
  }
  if (compressed) {
    Decode(os.f, start, length);
    // A stream that broke off before even the magic holds no recognisable file.
    if (size < 4) throw "CIV::File::OpenFile : Can't recognize file";
    magic = ReadLong("Magic");
    if (!IsMagic(magic)) throw "CIV::File::OpenFile : Can't recognize file";
  } else {
    if (length - start > maxDecodedSize) throw "CIV::File::OpenFile : File too large";
    ReadFrom(os.f, start, length - start);
  }

  tracing = keepTracing;
  position = 4;
  tracedUpTo = 4;
  if (tracing) Line("CIV3");
  return magic;
}

void File::Close() {
  if (!data) return;
  if (tracing) Summary();
  data.reset();
  size = 0;
  position = 0;
  unknownBytes = 0;
  tracedUpTo = -1;
}

float File::ReadFloat(const char* label) {
  Require(4, "CIV::File::ReadFloat : EOF");
  uint32_t bits = PeekU32();
  float value;
  std::memcpy(&value, &bits, sizeof value);
  if (tracing) {
    DumpTo(position);
    ValueLine(label, 4, int32_t(bits));
    Line(Format("%s(4) = %g", label ? label : "", double(value)).c_str());
  }
  position += 4;
  tracedUpTo = position;
  return value;
}

QUIV::String File::ReadString(int32_t width, const char* label) {
  Require(width, "CIV::File::ReadString : EOF");
  const uint8_t* p = data.get() + position;
  const void* nul = width > 0 ? std::memchr(p, 0, size_t(width)) : nullptr;
  size_t length = nul ? size_t(static_cast<const uint8_t*>(nul) - p) : size_t(width);
  QUIV::String text = TextOf(p, length);
  if (tracing) {
    DumpTo(position);
    Line(Format("%s(%d) = \"%s\"", label ? label : "", width, text.c_str()).c_str());
  }
  position += width;
  tracedUpTo = position;
  return text;
}

QUIV::String File::ReadCString(const char* label) {
  if (position >= size) throw "CIV::File::ReadCString : EOF";
  const uint8_t* p = data.get() + position;
  const void* nul = std::memchr(p, 0, size_t(size - position));
  if (!nul) throw "CIV::File::ReadCString : EOF";
  size_t length = size_t(static_cast<const uint8_t*>(nul) - p);
  QUIV::String text = TextOf(p, length);
  if (tracing) {
    DumpTo(position);
    Line(Format("%s(%d) = \"%s\"", label ? label : "", int(length + 1), text.c_str()).c_str());
  }
  position += int32_t(length + 1);
  tracedUpTo = position;
  return text;
}

template <int width>
void File::ReadValues(int32_t* into, int32_t count, const char* label) {
  if (count <= 0) return;
  if (tracing || int64_t(count) * width > BytesLeft()) {
    // Value by value: each traced, and a short file fails at the first value past its end.
    for (int32_t k = 0; k < count; ++k) {
      int32_t value = width == 4 ? ReadLong(label) : width == 2 ? ReadWord(label) : ReadByte(label);
      if (into) into[k] = value;
    }
    return;
  }
  if (into) {
    const uint8_t* p = data.get() + position;
    for (int32_t k = 0; k < count; ++k, p += width) {
      if constexpr (width == 4)
        into[k] = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                          uint32_t(p[3]) << 24);
      else if constexpr (width == 2)
        into[k] = int16_t(uint16_t(p[0] | p[1] << 8));
      else
        into[k] = p[0];
    }
  }
  position += count * width;
  tracedUpTo = position;
}

void File::ReadLongs(int32_t* into, int32_t count, const char* label) {
  ReadValues<4>(into, count, label);
}

void File::ReadWords(int32_t* into, int32_t count, const char* label) {
  ReadValues<2>(into, count, label);
}

void File::ReadBytes(int32_t* into, int32_t count, const char* label) {
  ReadValues<1>(into, count, label);
}

void File::CheckLong(int32_t expected) {
  std::string label = tracing ? Format("CheckLong:%d", expected) : std::string();
  if (ReadLong(label.c_str()) != expected) throw "CIV::File::CheckLong : Check failed";
}

void File::CheckWord(int32_t expected) {
  std::string label = tracing ? Format("CheckWord:%d", expected) : std::string();
  if (ReadWord(label.c_str()) != expected) throw "CIV::File::CheckWord : Check failed";
}

void File::CheckCount(int64_t count, int64_t bytesPerItem) const {
  if (count < 0) throw "CIV::File::CheckCount : Negative count";
  if (bytesPerItem > 0 && count > BytesLeft() / bytesPerItem)
    throw "CIV::File::CheckCount : Count exceeds the data left";
}

void File::SeekChunk(int chunk, bool printLabel) {
  if (chunk < 0 || chunk >= chunkCount) chunk = chunkUnknown;
  const char* name = chunkTable[chunk].bytes;
  int32_t start = position;
  const uint8_t* base = data.get();
  int64_t found = -1;
  // Readers mostly stand right before the chunk they seek.
  if (int64_t(size) - start >= 4 && std::memcmp(base + start, name, 4) == 0) found = start;
  for (int64_t i = start; found < 0 && i + 4 <= size;) {
    const void* hit = std::memchr(base + i, name[0], size_t(size - 3 - i));
    if (!hit) break;
    i = static_cast<const uint8_t*>(hit) - base;
    if (std::memcmp(base + i, name, 4) == 0) {
      found = i;
      break;
    }
    ++i;
  }
  if (found < 0) {
    position = size;
    if (tracing)
      Line(Format("Failed to find chunk \"%s\" seeking from 0x%08X", chunkTable[chunk].text,
                  unsigned(start)).c_str());
    throw "CIV::File::SeekChunk : EOF";
  }
  position = int32_t(found + 4);
  if (tracing) {
    DumpTo(found);
    if (printLabel) Line(Format("%s(4)", chunkTable[chunk].text).c_str());
  }
  tracedUpTo = position;
}

int File::ReadChunkType() {
  if (int64_t(size) - position < 4) {
    position = size;
    throw "CIV::File::ReadChunkType : EOF";
  }
  const uint8_t* p = data.get() + position;
  position += 4;
  for (int i = 0; i < chunkCount; ++i) {
    if (std::memcmp(p, chunkTable[i].bytes, 4) == 0) {
      if (tracing) {
        DumpTo(position - 4);
        Line(Format("%s(4)", chunkTable[i].text).c_str());
      }
      tracedUpTo = position;
      return i;
    }
  }
  if (tracing) {
    DumpTo(position - 4);
    Line(Format("Failed to identify chunk type for bytes : %02X%02X%02X%02X", p[0], p[1], p[2],
                p[3]).c_str());
  }
  tracedUpTo = position;
  return chunkUnknown;
}

void File::TraceText(const char* text) {
  DumpTo(position);
  tracedUpTo = position;
  Line(text);
}

void File::Line(const char* text) {
  std::printf("%*s%s\n", std::max(indent, 0) * 3, "", text);
}

void File::TraceValue(const char* label, int width, int32_t value) {
  DumpTo(position);
  ValueLine(label, width, value);
}

void File::ValueLine(const char* label, int width, int32_t value) {
  if (!label) label = "";
  const char* format;
  if (IsHexLabel(label))
    format = width == 4 ? "%s(4) = 0x%08X" : width == 2 ? "%s(2) = 0x%04X" : "%s(1) = 0x%02X";
  else
    format = width == 4 ? "%s(4) = %d" : width == 2 ? "%s(2) = %d" : "%s(1) = %d";
  Line(Format(format, label, value).c_str());
}

// Dumps the bytes no reader looked at, from tracedUpTo up to `end`.
void File::DumpTo(int64_t end) {
  int64_t from = tracedUpTo;
  if (from < 0 || end > size || end <= from) return;
  int32_t n = int32_t(end - from);
  unknownBytes += n;
  Line(Format("Unknown(%d)=", n).c_str());
  ++indent;
  int perLine = n < 16 ? 4 : n < 64 ? 16 : 32;
  const uint8_t* run = data.get() + from;
  for (int32_t offset = 0; offset < n; offset += perLine) {
    std::string line = Format("%06X:", unsigned(offset));
    int inLine = std::min<int32_t>(perLine, n - offset);
    for (int c = 0; c < perLine; ++c) {
      line += c < inLine ? Format("%02X", run[offset + c]) : std::string("  ");
      if (c % 4 == 3) line += ' ';
    }
    for (int c = 0; c < inLine; ++c) {
      uint8_t b = run[offset + c];
      line += (b >= 33 && b <= 126) ? char(b) : '.';
      if (c % 4 == 3) line += ' ';
    }
    Line(line.c_str());
  }
  --indent;
  tracedUpTo = int32_t(end);
}

void File::Summary() {
  DumpTo(size);
  int32_t known = size - unknownBytes;
  double knownPercent = size ? known * 100.0 / size : 0.0;
  double unknownPercent = size ? unknownBytes * 100.0 / size : 0.0;
  Line("Closing file");
  Line(Format("FileSize = %d bytes", size).c_str());
  Line(Format("Known = %d bytes (%0.2f%%)", known, knownPercent).c_str());
  Line(Format("Unknown = %d bytes (%0.2f%%)", unknownBytes, unknownPercent).c_str());
}

}  // namespace CIV
