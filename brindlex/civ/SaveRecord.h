// Helpers shared by the save-section readers: a record whose fields are read at their offsets
// from the record's start, and trace lines formatted only while the trace is on.
#ifndef BRINDLEX_CIV_SAVERECORD_H
#define BRINDLEX_CIV_SAVERECORD_H

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "civ/File.h"
#include "quiv/String.h"

namespace CIV {

// Reads one record of a save. Every field is reached by moving forward to its offset (the bytes
// between fields are passed over and show in the trace as unknown), so a field can never be read
// from the wrong place; an offset behind the position fails as a skip backwards.
class SaveRecord {
public:
  // The record starts at the current position.
  explicit SaveRecord(File& f) : file(f), start(f.Tell()) {}

  // A chunk found by its name: reads int32 `lengthLabel` and starts the record after it.
  static SaveRecord Chunk(File& f, const char* lengthLabel = "Length") {
    int32_t length = f.ReadLong(lengthLabel);
    SaveRecord record(f);
    record.length = length;
    return record;
  }

  int32_t Long(int64_t offset, const char* label) {
    At(offset);
    return file.ReadLong(label);
  }
  int32_t Word(int64_t offset, const char* label) {
    At(offset);
    return file.ReadWord(label);
  }
  int32_t Byte(int64_t offset, const char* label) {
    At(offset);
    return file.ReadByte(label);
  }
  float Float(int64_t offset, const char* label) {
    At(offset);
    return file.ReadFloat(label);
  }
  QUIV::String Text(int64_t offset, int32_t width, const char* label) {
    At(offset);
    return file.ReadString(width, label);
  }
  // `count` values in a row from `offset` on (null `into` passes over them); see File::ReadLongs.
  void Longs(int64_t offset, int32_t* into, int32_t count, const char* label) {
    At(offset);
    file.ReadLongs(into, count, label);
  }
  void Words(int64_t offset, int32_t* into, int32_t count, const char* label) {
    At(offset);
    file.ReadWords(into, count, label);
  }
  void Bytes(int64_t offset, int32_t* into, int32_t count, const char* label) {
    At(offset);
    file.ReadBytes(into, count, label);
  }
  // Moves to `offset` for reads the caller makes itself (blocks of values).
  void At(int64_t offset) { file.SkipTo(start + offset, "UNKNOWN", false); }
  // Passes over the rest of a chunk; fails when its fields ran past its length.
  void End() { file.SkipTo(start + length, "UNKNOWN", false); }
  void End(const char* label) { file.SkipTo(start + length, label, false); }

  int64_t Start() const { return start; }
  int32_t Length() const { return length; }

private:
  File& file;
  int64_t start;
  int32_t length = 0;
};

// Formats a trace line like printf and writes it; the caller has checked that the trace is on.
inline void TraceFormatted(File& file, const char* format, ...) __attribute__((format(printf, 2, 3)));
inline void TraceFormatted(File& file, const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  file.Trace(line);
}

// A trace line formatted like printf. A variadic function is never inlined, so the check of
// the trace stays here and a read with the trace off makes no call at all.
template <class... Args>
inline void TraceLine(File& file, const char* format, Args... args) {
  if (file.IsTracing()) TraceFormatted(file, format, args...);
}

}  // namespace CIV

#endif
