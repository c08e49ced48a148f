// The units of a save: one UNIT chunk each (and an IDLS chunk after some units of version-24
// saves), kept by ID and indexed by map position.
#include "civ/Game.h"
#include "civ/SaveRecord.h"

namespace CIV {

namespace {

// A unit with this flag is followed by an IDLS chunk.
constexpr int32_t followedByIdls = 0x02000000;

}  // namespace

void Game::ReadUnits(File& file) {
  if (units.Count() == 0) return;
  file.Trace("Units : [UNIT]");
  file.Indent();
  for (int32_t i = 0; i < units.Count(); ++i) {
    Unit& unit = units[i];
    file.SeekChunk(File::chunkUNIT, false);
    TraceLine(file, "Unit #%d", i);
    file.Indent();
    file.Trace("UNIT(4)");

    SaveRecord record = SaveRecord::Chunk(file);
    unit.ID = record.Long(0, "ID");
    unit.X = record.Long(4, "X");
    unit.Y = record.Long(8, "Y");
    unit.PreviousX = record.Long(12, "PreviousX");
    unit.PreviousY = record.Long(16, "PreviousY");
    unit.Owner = record.Long(20, "Owner");
    unit.Nationality = record.Long(24, "Nationality");
    unit.BarbTribe = record.Long(28, "BarbTribe");
    unit.UnitType = record.Long(32, "UnitType");
    unit.ExperienceLevel = record.Long(36, "ExperienceLevel");
    int32_t flags1 = record.Long(40, "Flags1");
    unit.Flags1Bit20 = (flags1 & 0x20) != 0;
    unit.Flags1Bit04 = (flags1 & 0x04) != 0;
    unit.Damage = record.Long(44, "Damage");
    unit.MovementUsed = record.Long(48, "MovementUsed");
    unit.WorkerJob = record.Long(56, "WorkerJob");
    unit.LoadedOnUnitID = record.Long(64, "LoadedOnUnitID");
    unit.Flags2Bit01 = (record.Long(68, "Flags2") & 0x01) != 0;
    record.Long(80, "UseName?");
    unit.Name = record.Text(84, 60, "Name");
    unit.GotoX = record.Long(144, "GotoX");
    unit.GotoY = record.Long(148, "GotoY");
    // Reserved tails: 127 bytes in every version, 112 more from version 16 on.
    record.At(279);
    if (savVersionCode >= 3) record.At(391);
    bool withIdls = false;
    if (savVersionCode >= 9) {
      file.Trace("C3C specific");
      withIdls = (record.Long(451, "C3CUnitFlags") & followedByIdls) != 0;
    }
    record.End();

    if (withIdls) {
      file.SeekChunk(File::chunkIDLS, false);
      file.Trace("");
      file.Trace("IDLS(4)");
      int32_t length = file.ReadLong("Length");
      file.SkipBytes(length, "UNKNOWN", false);
    }
    file.Unindent();
  }
  file.Unindent();

  units.Sort();
  for (int32_t i = 0; i < units.Count(); ++i) unitsByPosition.Insert(units.At(i), INT32_MAX);
  unitsByPosition.Sort();
}

}  // namespace CIV
