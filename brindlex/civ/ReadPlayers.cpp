// The 32 player slots of a save: for each a LEAD record, the data that follows it, its CULT and
// two ESPN chunks and its research queue.
#include <cmath>
#include <cstdint>

#include "civ/Game.h"
#include "civ/SaveRecord.h"

namespace CIV {

namespace {

// The score is stored as a float; a damaged one (not a number, or beyond 32 bits) must not
// reach an integer conversion that has no defined result.
int32_t RoundScore(float score) {
  // Adding 0.5 then flooring rounds halves upward: 2.5 becomes 3 and -2.5 becomes -2. The work is
  // done in double, which holds every 32-bit integer exactly, so the bounds below compare exactly.
  double rounded = std::floor(double(score) + 0.5);
  // A NaN score stays NaN through floor and fails every comparison, so it has to be caught here,
  // before the range checks, and it scores 0.
  if (std::isnan(rounded)) return 0;
  // Infinities and other out-of-range values clamp to the nearest 32-bit bound instead of being
  // converted.
  if (rounded < double(INT32_MIN)) return INT32_MIN;
  if (rounded > double(INT32_MAX)) return INT32_MAX;
  return int32_t(rounded);
}

// Reads 32 per-slot values into `into`, starting at `offset`, `width` bytes each.
void ReadSlots(SaveRecord& record, File& file, int64_t offset, int width, const char* label,
               int32_t* into) {
  file.Trace("For each player");
  // The offset is counted within the record, and one value is read per slot in player order, so
  // into must hold Game::maxPlayers entries.
  record.At(offset);
  // Any width other than 4 reads a single byte, which is widened into the 32-bit slot.
  for (int q = 0; q < Game::maxPlayers; ++q)
    into[q] = width == 4 ? file.ReadLong(label) : file.ReadByte(label);
}

void ReadLeadRecord(Player& player, File& file, int savVersionCode) {
  // Fields are fetched by fixed offsets within the LEAD record; the gaps between offsets are bytes
  // this reader does not keep.
  SaveRecord lead = SaveRecord::Chunk(file);
  player.PlayerNo = lead.Long(0, "PlayerNo");
  player.RaceNo = lead.Long(4, "RaceNo");
  player.Power = lead.Long(12, "Power");
  player.CapitalCityID = lead.Long(16, "CapitalCityID");
  player.Difficulty = lead.Long(20, "Difficulty");
  player.GoldenAgeEndTurn = lead.Long(32, "GoldenAgeEndTurn");
  // Wrapping sum: two damaged halves must not overflow.
  uint32_t gold = uint32_t(lead.Long(40, "gold1"));
  // For example, 2147483647 and 1 sum to 2147483648 as unsigned, which leaves the bit pattern
  // 0x80000000 for Gold.
  gold += uint32_t(lead.Long(44, "gold2"));
  player.Gold = int32_t(gold);
  player.Score = RoundScore(lead.Float(48, "Score"));
  player.RemainingTurnsOfAnarchy = lead.Long(128, "RemainingTurnsOfAnarchy");
  player.Government = lead.Long(132, "Government");
  player.Mobilization = lead.Long(136, "Mobilization");
  player.Era = lead.Long(216, "Era");
  player.ResearchCompleted = lead.Long(220, "ResearchCompleted");
  player.CurrentResearch = lead.Long(224, "CurrentResearch");
  player.TurnsResearched = lead.Long(228, "TurnsResearched");

  // Saves from version 18 on count 32 strategies instead of 18, which moves the rest down.
  const int strategies = savVersionCode >= 6 ? 32 : 18;
  // With 32 strategies each of the two word lists is 14 words, or 28 bytes, longer, so shift is
  // 56, the growth of both lists together. With 18 strategies it is 0.
  const int64_t shift = 2 * (strategies - 18) * 2;
  file.Trace("For each strategy");
  lead.At(236);
  for (int s = 0; s < strategies; ++s) file.ReadWord("OwnedUnitCount");
  file.Trace("For each strategy");
  // The second list starts right after the first: 236 + 32 * 2 = 300 = 272 + 28 with 32
  // strategies, or 236 + 18 * 2 = 272 with 18.
  lead.At(272 + shift / 2);
  for (int s = 0; s < strategies; ++s) file.ReadWord("BuildingUnitCount");

  // Fields after both lists move by the whole shift: with 32 strategies the second list ends at
  // 300 + 64 = 364 = 308 + 56.
  player.ArmyCount = lead.Long(308 + shift, "ArmyCount");
  player.UnitCount = lead.Long(312 + shift, "UnitCount");
  player.CityCount = lead.Long(320 + shift, "CityCount");
  player.ColonyCount = lead.Long(324 + shift, "ColonyCount");
  player.ContinentCount = lead.Long(328 + shift, "ContinentCount");
  player.LuxuryRate = lead.Long(336 + shift, "LuxuryRate");
  player.ScienceRate = lead.Long(340 + shift, "ScienceRate");
  player.TaxRate = lead.Long(344 + shift, "TaxRate");
  // The tables step by 128 bytes for long tables and 32 for byte tables, one entry for each slot.
  ReadSlots(lead, file, 2908 + shift, 4, "RemainingRefuseContactTurns",
            player.RemainingRefuseContactTurns);
  ReadSlots(lead, file, 3164 + shift, 4, "WarWeariness", player.WarWeariness);
  ReadSlots(lead, file, 3292 + shift, 1, "WarStatus", player.WarStatus);
  ReadSlots(lead, file, 3324 + shift, 1, "Embassy", player.Embassy);
  ReadSlots(lead, file, 3356 + shift, 1, "Spy", player.Spy);
  ReadSlots(lead, file, 3388 + shift, 1, "FailedSpyMissionThisTurn",
            player.FailedSpyMissionThisTurn);
  ReadSlots(lead, file, 3548 + shift, 4, "GPTToPlayer", player.GPTToPlayer);
  ReadSlots(lead, file, 3676 + shift, 4, "Contact", player.Contact);
  ReadSlots(lead, file, 3804 + shift, 4, "Agreements", player.Agreements);
  ReadSlots(lead, file, 3932 + shift, 4, "Alliances", player.Alliances);
  ReadSlots(lead, file, 4060 + shift, 4, "Embargos", player.Embargos);
  // The five text fields sit back to back: 4264 + 32 = 4296, + 24 = 4320, and so on up to 4440.
  player.Colour = lead.Long(4260 + shift, "Colour");
  player.Name = lead.Text(4264 + shift, 32, "Name");
  player.Title = lead.Text(4296 + shift, 24, "Title");
  player.Formal = lead.Text(4320 + shift, 40, "Formal");
  player.Noun = lead.Text(4360 + shift, 40, "Noun");
  player.Adjective = lead.Text(4400 + shift, 40, "Adjective");
  // After Adjective the cursor moves 28 bytes past 4440 + shift, ahead of the version-specific
  // fields.
  lead.At(4440 + shift + 28);

  // This block runs only when there are 32 strategies, so shift is always 56 here and the offsets
  // below already include it.
  if (savVersionCode >= 6) {
    player.VictoryPoints = lead.Long(4528, "VictoryPoints");
    player.LocationVictoryPoints = lead.Long(4536, "LocationVictoryPoints");
    player.CaptureVictoryPoints = lead.Long(4540, "CaptureVictoryPoints");
    player.Password = lead.Text(4584, 228, "Password");
    player.CitiesFoundedCount = lead.Long(4844, "CitiesFoundedCount");
  }
  lead.End();
}

}  // namespace

void Game::ReadPlayers(File& file) {
  file.Trace("Players : [LEAD]");
  file.Indent();
  // players is set to null before the new allocation, so a failing new leaves no pointer to freed
  // memory.
  delete[] players;
  players = nullptr;
  players = new Player[maxPlayers];

  // Negative rule counts are clamped to zero, so every loop and SetCount below does nothing for
  // them.
  const int32_t buildings = buildingTypeCount > 0 ? buildingTypeCount : 0;
  const int32_t unitKinds = unitTypeCount > 0 ? unitTypeCount : 0;
  const int32_t resources = naturalResourceCount > 0 ? naturalResourceCount : 0;
  // The spaceship part count comes only from the first general rule and is 0 when no general rules
  // are loaded.
  int32_t parts = generalRules && generalRuleCount > 0 ? generalRules[0].numberOfSpaceshipParts : 0;
  if (parts < 0) parts = 0;
  const int32_t continentBlocks = ContinentCount > 0 ? ContinentCount : 0;

  for (int i = 0; i < maxPlayers; ++i) {
    Player& player = players[i];
    // Each slot starts at its own LEAD chunk, and the rest follows in a fixed order: diplomacy
    // lists, the race-only block, CULT, two ESPN chunks and the research queue.
    file.SeekChunk(File::chunkLEAD, false);
    TraceLine(file, "Player #%d", i);
    file.Indent();
    file.Trace("LEAD(4)");
    ReadLeadRecord(player, file, savVersionCode);

    file.Trace("Post LEAD section data");
    file.Trace("For each player");
    // There is one diplomacy list per slot, including the player's own. Each list is a count
    // followed by three longs, 12 bytes, per entry, and the count is checked before the list is
    // sized.
    for (int q = 0; q < maxPlayers; ++q) {
      TraceLine(file, "Player #%d", q);
      int32_t entries = file.ReadLong("DiploEntryCount");
      file.CheckCount(entries, 12);
      player.DiploEntries[q].SetCount(entries);
      if (entries > 0) {
        file.Trace("For each DiploEntry");
        for (int32_t k = 0; k < entries; ++k) {
          TraceLine(file, "Entry #%d", k);
          Player::DiploEntry& entry = player.DiploEntries[q][k];
          entry.EntryType = file.ReadLong("EntryType");
          entry.Data1 = file.ReadLong("Data1");
          entry.Data2 = file.ReadLong("Data2");
        }
      }
    }

    // Only slots whose race number is 0 or more carry the building, unit, spaceship, resource and
    // continent block; other slots go straight to CULT.
    if (player.RaceNo >= 0) {
      // Per building: three words, a long and a byte.
      file.CheckCount(buildings, 2 + 2 + 2 + 4 + 1);
      // Each per-building list spans all building types before the next list begins, so the five
      // loops must keep this order; only the completed counts are kept.
      player.CompletedBuildingCount.SetCount(buildings);
      file.Trace("For each building type");
      for (int32_t b = 0; b < buildings; ++b)
        player.CompletedBuildingCount[b] = file.ReadWord("CompletedBuildingCount");
      file.Trace("For each building type");
      for (int32_t b = 0; b < buildings; ++b) file.ReadWord("ConstructingBuildingCount");
      file.Trace("For each building type");
      for (int32_t b = 0; b < buildings; ++b) file.ReadWord("BuildingData ???");
      file.Trace("For each building type");
      for (int32_t b = 0; b < buildings; ++b) file.ReadLong("SmallWonderCity");
      file.Trace("For each building type");
      for (int32_t b = 0; b < buildings; ++b) file.ReadByte("SmallWonderBuilt");

      file.Trace("For each unit type");
      // Unit types take three words each and none are kept. The trace names each one from
      // unitTypes, so that table must hold unitKinds rows.
      for (int32_t u = 0; u < unitKinds; ++u) {
        TraceLine(file, "Unit #%d (%s)", u, unitTypes[u].name.c_str());
        file.ReadWord("CompletedUnitsCount");
        file.ReadWord("ConstructingUnitsCount");
        file.ReadWord("UnitData ???");
      }

      file.CheckCount(parts, 2);
      player.SpaceShipPartCount.SetCount(parts);
      file.Trace("For each spaceship part");
      for (int32_t s = 0; s < parts; ++s)
        player.SpaceShipPartCount[s] = file.ReadWord("SpaceShipPartCount");

      // Each resource takes three flag bytes per slot, plus one NumberAvailable byte read in the
      // later loop: 3 * maxPlayers + 1.
      file.CheckCount(resources, 3 * maxPlayers + 1);
      player.Resources.SetCount(resources);
      file.Trace("For each resource type");
      for (int32_t r = 0; r < resources; ++r) {
        TraceLine(file, "Resource #%d (%s)", r, naturalResources[r].name.c_str());
        Player::ResourceInfo& info = player.Resources[r];
        for (int q = 0; q < maxPlayers; ++q) {
          TraceLine(file, "Player #%d", q);
          info.HasResource[q] = file.ReadByte("HasResource") != 0;
          info.ImportExport[q] = file.ReadByte("ImportExport") != 0;
          info.Tradeable[q] = file.ReadByte("Tradeable") != 0;
        }
      }
      file.Trace("For each resource type");
      for (int32_t r = 0; r < resources; ++r)
        player.Resources[r].NumberAvailable = file.ReadByte("NumberAvailable");

      // The continent blocks use the ContinentCount read with the rules. Each is 16 skipped bytes,
      // and saves of version code 2 or later then add one long per continent.
      file.CheckCount(continentBlocks, 16);
      for (int32_t c = 0; c < continentBlocks; ++c) file.SkipBytes(16, "UNKNOWN", false);
      if (savVersionCode >= 2)
        for (int32_t c = 0; c < continentBlocks; ++c) file.ReadLong("CitiesOnContinentCount");
    }

    file.SeekChunk(File::chunkCULT, false);
    file.Trace("");
    file.Trace("CULT(4)");
    SaveRecord culture = SaveRecord::Chunk(file);
    // TotalCulture, at offset 4, is the only CULT field kept.
    player.TotalCulture = culture.Long(4, "TotalCulture");
    culture.End();

    // Both ESPN chunks are found and passed over whole; nothing in them is kept.
    for (int k = 1; k <= 2; ++k) {
      file.SeekChunk(File::chunkESPN, false);
      file.Trace("");
      file.Trace(k == 1 ? "ESPN#1(4)" : "ESPN#2(4)");
      SaveRecord::Chunk(file).End();
    }

    file.Trace("");
    file.Trace("Post ESPN#2 section data");
    int32_t queued = file.ReadLong("QueueSize");
    // The queue is a count of 4-byte tech entries, none of which are stored.
    file.CheckCount(queued, 4);
    file.Trace("For each queue item");
    for (int32_t k = 0; k < queued; ++k) file.ReadLong("TechQueued");
    file.Unindent();
  }
  file.Unindent();
}

}  // namespace CIV
