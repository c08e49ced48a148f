// The framing every rules section shares: a count, then per row a length, the row's fields and
// a skip to the row's declared end (a row whose fields run past that end fails there with
// "CIV::File::SkipBytes : Trying to skip backwards").
#ifndef BRINDLEX_CIV_RULESSECTIONREADER_H
#define BRINDLEX_CIV_RULESSECTIONREADER_H

#include <cstddef>
#include <cstdint>

#include "civ/File.h"
#include "civ/Game.h"
#include "quiv/String.h"

namespace CIV::RulesSection {

// The section's own words: the count, the per-row trace line (the row index follows it), the
// row length and the skip to each row's end.
struct Labels {
  const char* count;
  const char* row;
  const char* length;
  const char* skip;
};

template <class Row, class ReadRow>
void ReadRows(File& file, Row* rows, int32_t count, const Labels& labels, ReadRow&& readRow) {
  file.Indent();
  for (int32_t i = 0; i < count; ++i) {
    if (file.IsTracing()) {
      QUIV::String line(labels.row);
      line += i;
      file.Trace(line.c_str());
    }
    file.Indent();
    int32_t length = file.ReadLong(labels.length);
    int64_t end = int64_t(file.Tell()) + length;
    readRow(rows[i], i);
    file.SkipTo(end, labels.skip, false);
    file.Unindent();
  }
  file.Unindent();
}

// Every row holds its 4-byte length and at least `fieldBytes` bytes of fields, so a count the
// data cannot hold fails before anything is allocated for it.
inline void CheckRows(File& file, int32_t count, int64_t fieldBytes) {
  if (count > 0) file.CheckCount(count, 4 + fieldBytes);
}

// A table of a kind the built-in sets also have: the built-in table is left alone.
template <class Row, class ReadRow>
void Read(Game& game, File& file, Row*& table, int32_t& count, Row* RulesSet::*kind,
          const Labels& labels, int64_t fieldBytes, ReadRow&& readRow) {
  int32_t newCount = file.ReadLong(labels.count);
  CheckRows(file, newCount, fieldBytes);
  game.ReplaceRulesTable(table, count, kind, newCount, file);
  ReadRows(file, table, newCount, labels, readRow);
}

// A table only a rules file with a map has; the game always owns it.
template <class Row, class ReadRow>
void ReadOwned(File& file, Row*& table, int32_t& count, const Labels& labels, int64_t fieldBytes,
               ReadRow&& readRow) {
  int32_t newCount = file.ReadLong(labels.count);
  CheckRows(file, newCount, fieldBytes);
  delete[] table;
  table = nullptr;
  count = newCount;
  if (newCount > 0) table = new Row[std::size_t(newCount)];
  ReadRows(file, table, newCount, labels, readRow);
}

}  // namespace CIV::RulesSection

#endif
