// Three small sections of a save: the consul/council chunk, the colonies and the palace views.
// Only the colonies are kept; the other two are read to move past them.
#include "civ/Game.h"
#include "civ/SaveRecord.h"

namespace CIV {

namespace {

// A CLNY chunk: name, length and the four values read from it.
constexpr int64_t minColonyBytes = 8 + 16;

// Every colony of a save is of this kind.
constexpr int32_t colonyKind = 3;

}  // namespace

void Game::ReadConsulCouncil(File& file) {
  file.SeekChunk(File::chunkCNSL, false);
  file.Trace("Consul/Council [CNSL]");
  file.Indent();
  file.Trace("CNSL(4)");
  int32_t length = file.ReadLong("Length");
  file.SkipBytes(length, "UNKNOWN", false);
  file.Unindent();
}

void Game::ReadColonies(File& file) {
  if (ColonyCount <= 0) return;
  file.CheckCount(ColonyCount, minColonyBytes);
  delete[] colonies;
  colonies = new Colony[size_t(ColonyCount)];
  file.Trace("Colonies : [CLNY]");
  file.Indent();
  for (int32_t i = 0; i < ColonyCount; ++i) {
    Colony& colony = colonies[i];
    file.SeekChunk(File::chunkCLNY, false);
    TraceLine(file, "Colony #%d", i);
    file.Indent();
    file.Trace("CLNY(4)");
    SaveRecord chunk = SaveRecord::Chunk(file);
    colony.ID = chunk.Long(0, "ID");
    colony.X = chunk.Long(4, "X");
    colony.Y = chunk.Long(8, "Y");
    colony.ControllingPlayer = chunk.Long(12, "ControllingPlayer");
    colony.Kind = colonyKind;
    chunk.End();
    file.Unindent();
  }
  file.Unindent();
}

void Game::ReadPalaceView(File& file) {
  file.Trace("Palace View : [PALV]");
  file.Indent();
  for (int i = 0; i < maxPlayers; ++i) {
    file.SeekChunk(File::chunkPALV, false);
    TraceLine(file, "PalaceView #%d", i);
    file.Indent();
    file.Trace("PALV(4)");
    SaveRecord chunk = SaveRecord::Chunk(file);
    for (int k = 0; k < 32; ++k) chunk.Long(4 + 4 * k, "SectionCulture");
    chunk.Long(140, "SectionMask");
    if (savVersionCode >= 7) chunk.Long(144, "UnusedUpgradeCount");
    chunk.End();
    file.Unindent();
  }
  file.Unindent();
}

}  // namespace CIV
