// Builds save and rules files for tests. Fixed layouts are written field by field at the
// absolute offsets of the format into records of pinned size, so a builder mistake cannot
// mirror a reader mistake by writing fields one after another.
#ifndef BRINDLEX_TESTS_SUPPORT_SAVEBUILDER_H
#define BRINDLEX_TESTS_SUPPORT_SAVEBUILDER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TestFiles {

using Bytes = std::vector<uint8_t>;

// A fixed-size record; every write must lie inside it.
class Record {
public:
  explicit Record(size_t size, uint8_t fill = 0);
  Record& Long(size_t offset, int32_t value);
  Record& Word(size_t offset, int32_t value);
  Record& Byte(size_t offset, int32_t value);
  Record& Float(size_t offset, float value);
  // A text field of `width` bytes, NUL-padded; a text of exactly `width` bytes has no NUL.
  Record& Text(size_t offset, size_t width, const std::string& text);
  Record& Raw(size_t offset, const Bytes& bytes);
  Record& Name(size_t offset, const char* fourLetters);
  const Bytes& bytes() const { return data; }
  size_t size() const { return data.size(); }

private:
  uint8_t* At(size_t offset, size_t width);
  Bytes data;
};

// Appends pieces one after another (for sequences whose pieces have their own layouts).
class Writer {
public:
  Writer& Long(int32_t value);
  Writer& Word(int32_t value);
  Writer& Byte(int32_t value);
  Writer& Name(const char* fourLetters);
  Writer& Text(size_t width, const std::string& text);
  Writer& Append(const Bytes& bytes);
  Writer& Append(const Record& record) { return Append(record.bytes()); }
  void PatchLong(size_t offset, int32_t value);
  size_t size() const { return data.size(); }
  const Bytes& bytes() const { return data; }

private:
  Bytes data;
};

Bytes Concat(std::initializer_list<Bytes> pieces);

// Magic values as the files hold them.
inline constexpr const char* magicCIV3 = "CIV3";
inline constexpr const char* magicBIC = "BIC ";
inline constexpr const char* magicBICX = "BICX";
inline constexpr const char* magicBICQ = "BICQ";

// Save header: "CIV3" at 0, 16-bit 0x1A00 at 4, major at 6 and, above major 16, minor at 10.
Bytes SaveHeader(int32_t major, int32_t minor);

// A save chunk: the four letters, int32 Length (the payload's size unless given), the payload.
Bytes SaveChunk(const char* name, const Bytes& payload);
Bytes SaveChunk(const char* name, const Bytes& payload, int32_t length);

// A rules section: the four letters, int32 count, then per row int32 length and the row.
Bytes RulesSection(const char* name, const std::vector<Bytes>& rows);
// The same with a count and row lengths of the caller's choice (damaged sections).
Bytes RulesSection(const char* name, int32_t count, const std::vector<Bytes>& rows,
                   const std::vector<int32_t>& rowLengths);

// VER#: four letters, Count, Length, then one entry of `entryLength` bytes (720 at least):
// CDCDCDCD at 0, the check value at 4, major at 8, minor at 12, Description (640) at 16,
// Title (64) at 656.
struct VersionEntry {
  int32_t major = 12;
  int32_t minor = 8;
  std::string description = "Description";
  std::string title = "Title";
  int32_t count = 1;
  int32_t check = 0;
  size_t entryLength = 720;
};
Bytes VersionSection(const VersionEntry& entry);

// The "BIC " chunk and the embedded rules behind it. The chunk holds int32 EmbeddedBICLength
// followed by `chunkPadding` bytes; the embedded rules are the magic "BICQ" and `rules`.
Bytes EmbeddedRules(const Bytes& rules, size_t chunkPadding = 520);

// PEER: four letters, int32 length (24 as the game writes it) and four int32 values.
Bytes PeerChunk(int32_t long1 = 0, int32_t long2 = 0, int32_t long3 = 0, int32_t long4 = -1);

// A save: header, embedded rules (VER# then `rulesSections`), then `sections` as given.
struct SaveSpec {
  int32_t major = 24;
  int32_t minor = 10;
  VersionEntry version;
  Bytes rulesSections;
  Bytes sections;
};
Bytes BuildSave(const SaveSpec& spec);

// A stand-alone rules file: the magic, VER#, then the sections.
Bytes BuildRulesFile(const VersionEntry& version, const Bytes& sections,
                     const char* magic = magicBICX);

// The file behind a 128-byte prefix of `fill` bytes.
Bytes WithPrefix(const Bytes& file, uint8_t fill = 0);

// The file compressed by the library's own compressor (plain literals, 4096-byte dictionary).
Bytes Compressed(const Bytes& file);

// A file in a private temporary folder, removed with the object.
class TempFile {
public:
  explicit TempFile(const Bytes& contents, const std::string& name = "test.SAV");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const char* path() const { return filePath.c_str(); }

private:
  std::string folder;
  std::string filePath;
};

}  // namespace TestFiles

#endif
