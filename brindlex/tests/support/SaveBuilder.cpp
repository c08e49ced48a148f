/*
 * Builds test save and rules files byte by byte. Record writes little-endian fields at fixed
 * offsets into a buffer whose size is set up front, and throws logic_error on any write past its
 * end, while Writer appends pieces in order. SaveHeader, SaveChunk, RulesSection and
 * VersionSection frame pieces, EmbeddedRules puts rules behind a "BIC " chunk, and BuildSave and
 * BuildRulesFile join them into whole files. WithPrefix and Compressed transform a finished file,
 * and TempFile writes one into a fresh temporary folder that it deletes on destruction.
 */
#include "support/SaveBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "codec/HashSquasher.h"

namespace TestFiles {

namespace {

// Writes the low `width` bytes of value, least significant first, and drops the rest; 0x1A00 at
// width 2 gives 00 1A.
void PutLE(uint8_t* p, uint32_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) p[i] = uint8_t(value >> (8 * i));
}

// 656 + 64, where the Title field ends, so every fixed field of the VER# entry fits.
constexpr size_t versionEntryMinimum = 720;
constexpr size_t prefixSize = 128;

}  // namespace

Record::Record(size_t size, uint8_t fill) : data(size, fill) {}

// Each Record write goes through this check, so a field crossing the end throws instead of growing
// the record.
uint8_t* Record::At(size_t offset, size_t width) {
  if (offset + width > data.size())
    throw std::logic_error("field at " + std::to_string(offset) + " outside a record of " +
                           std::to_string(data.size()) + " bytes");
  return data.data() + offset;
}

Record& Record::Long(size_t offset, int32_t value) {
  PutLE(At(offset, 4), uint32_t(value), 4);
  return *this;
}

// Only the low 16 bits are kept, so -1 is stored as FF FF.
Record& Record::Word(size_t offset, int32_t value) {
  PutLE(At(offset, 2), uint32_t(value), 2);
  return *this;
}

Record& Record::Byte(size_t offset, int32_t value) {
  *At(offset, 1) = uint8_t(value);
  return *this;
}

// The float's bit pattern is copied unchanged and stored like any other Long.
Record& Record::Float(size_t offset, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return Long(offset, int32_t(bits));
}

Record& Record::Text(size_t offset, size_t width, const std::string& text) {
  if (text.size() > width) throw std::logic_error("text longer than its field");
  uint8_t* p = At(offset, width);
  // Zeroing the whole field before the copy gives the NUL padding and leaves no bytes of an
  // earlier, longer text.
  std::memset(p, 0, width);
  std::memcpy(p, text.data(), text.size());
  return *this;
}

Record& Record::Raw(size_t offset, const Bytes& bytes) {
  // An empty list writes nothing and never calls At, so it passes at any offset, even past the
  // end.
  if (!bytes.empty()) std::memcpy(At(offset, bytes.size()), bytes.data(), bytes.size());
  return *this;
}

Record& Record::Name(size_t offset, const char* fourLetters) {
  std::memcpy(At(offset, 4), fourLetters, 4);
  return *this;
}

Writer& Writer::Long(int32_t value) {
  data.resize(data.size() + 4);
  PutLE(data.data() + data.size() - 4, uint32_t(value), 4);
  return *this;
}

Writer& Writer::Word(int32_t value) {
  data.resize(data.size() + 2);
  PutLE(data.data() + data.size() - 2, uint32_t(value), 2);
  return *this;
}

Writer& Writer::Byte(int32_t value) {
  data.push_back(uint8_t(value));
  return *this;
}

Writer& Writer::Name(const char* fourLetters) {
  data.insert(data.end(), fourLetters, fourLetters + 4);
  return *this;
}

Writer& Writer::Text(size_t width, const std::string& text) {
  return Append(Record(width).Text(0, width, text).bytes());
}

Writer& Writer::Append(const Bytes& bytes) {
  data.insert(data.end(), bytes.begin(), bytes.end());
  return *this;
}

// Lets a count or length be filled in after the bytes it describes have been appended.
void Writer::PatchLong(size_t offset, int32_t value) {
  if (offset + 4 > data.size()) throw std::logic_error("patch outside the data");
  PutLE(data.data() + offset, uint32_t(value), 4);
}

Bytes Concat(std::initializer_list<Bytes> pieces) {
  Bytes all;
  for (const Bytes& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
  return all;
}

Bytes SaveHeader(int32_t major, int32_t minor) {
  // Above major 16 the header grows to 14 bytes to hold the minor; major 24 gives 14 bytes, while
  // major 12 gives 10 and its minor is not written.
  Record header(major > 16 ? 14 : 10);
  header.Name(0, magicCIV3).Word(4, 0x1A00).Long(6, major);
  if (major > 16) header.Long(10, minor);
  return header.bytes();
}

Bytes SaveChunk(const char* name, const Bytes& payload) {
  return SaveChunk(name, payload, int32_t(payload.size()));
}

Bytes SaveChunk(const char* name, const Bytes& payload, int32_t length) {
  return Writer().Name(name).Long(length).Append(payload).bytes();
}

Bytes RulesSection(const char* name, const std::vector<Bytes>& rows) {
  std::vector<int32_t> lengths;
  for (const Bytes& row : rows) lengths.push_back(int32_t(row.size()));
  // The count is the number of rows and each length is that row's own size, so the section is well
  // formed.
  return RulesSection(name, int32_t(rows.size()), rows, lengths);
}

Bytes RulesSection(const char* name, int32_t count, const std::vector<Bytes>& rows,
                   const std::vector<int32_t>& rowLengths) {
  Writer w;
  w.Name(name).Long(count);
  // The count is written as given, whatever the number of rows. Rows past the end of rowLengths
  // use their own size, and surplus lengths are ignored.
  for (size_t i = 0; i < rows.size(); ++i)
    w.Long(i < rowLengths.size() ? rowLengths[i] : int32_t(rows[i].size())).Append(rows[i]);
  return w.bytes();
}

Bytes VersionSection(const VersionEntry& v) {
  if (v.entryLength < versionEntryMinimum) throw std::logic_error("VER# entry too short");
  // Bytes past Title, when entryLength exceeds 720, stay zero.
  Record entry(v.entryLength);
  entry.Long(0, int32_t(0xCDCDCDCD))
      .Long(4, v.check)
      .Long(8, v.major)
      .Long(12, v.minor)
      .Text(16, 640, v.description)
      .Text(656, 64, v.title);
  return Writer().Name("VER#").Long(v.count).Long(int32_t(v.entryLength)).Append(entry).bytes();
}

Bytes EmbeddedRules(const Bytes& rules, size_t chunkPadding) {
  Bytes embedded = Concat({Writer().Name(magicBICQ).bytes(), rules});
  Record chunk(4 + chunkPadding);
  // The length counts the "BICQ" magic too, so 100 bytes of rules give 104; the padding after it
  // stays zero.
  chunk.Long(0, int32_t(embedded.size()));
  return Concat({SaveChunk(magicBIC, chunk.bytes()), embedded});
}

Bytes PeerChunk(int32_t long1, int32_t long2, int32_t long3, int32_t long4) {
  Record peer(28);
  // Bytes 24 to 27 of the 28 are left zero.
  peer.Name(0, "PEER").Long(4, 24).Long(8, long1).Long(12, long2).Long(16, long3).Long(20, long4);
  return peer.bytes();
}

Bytes BuildSave(const SaveSpec& spec) {
  return Concat({SaveHeader(spec.major, spec.minor),
                 EmbeddedRules(Concat({VersionSection(spec.version), spec.rulesSections})),
                 spec.sections});
}

Bytes BuildRulesFile(const VersionEntry& version, const Bytes& sections, const char* magic) {
  return Concat({Writer().Name(magic).bytes(), VersionSection(version), sections});
}

Bytes WithPrefix(const Bytes& file, uint8_t fill) {
  return Concat({Bytes(prefixSize, fill), file});
}

Bytes Compressed(const Bytes& file) {
  HashSquasher squasher(6);
  size_t length = 0;
  const uint8_t* out = squasher.Compress(file.data(), file.size(), &length);
  // The output is copied out before the squasher is destroyed at the end of this function.
  return Bytes(out, out + length);
}

TempFile::TempFile(const Bytes& contents, const std::string& name) {
  std::string pattern = (std::filesystem::temp_directory_path() / "brindlex-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the new folder's name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  folder = pattern;
  filePath = folder + "/" + name;
  std::FILE* f = std::fopen(filePath.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + filePath);
  // Empty contents skip fwrite and leave an empty file.
  size_t written = contents.empty() ? 0 : std::fwrite(contents.data(), 1, contents.size(), f);
  std::fclose(f);
  // The stream is closed before the size check, so it is not left open when this throws.
  if (written != contents.size()) throw std::runtime_error("cannot write " + filePath);
}

TempFile::~TempFile() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
  // left as it is.
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace TestFiles
