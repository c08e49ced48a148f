// The cities of a save: each a run of five CITY chunks, POPD with a CTZN chunk per citizen,
// BINF with one entry per building type, BITM and, from version 18 on, DATE.
#include "civ/Game.h"
#include "civ/SaveRecord.h"

namespace CIV {

namespace {

// Only a CITY chunk of this length starts a city.
constexpr int32_t cityStartLength = 136;

// A citizen's CTZN chunk: name, length and the fields read from it.
constexpr int64_t minCitizenBytes = 8 + 300;

// One building entry after BINF: year, builder and culture.
constexpr int64_t buildingEntryBytes = 12;

// Reads the 136-byte opening CITY chunk at fixed offsets. Bytes 9-11, 24-31, 56-59 and 76-79 are
// never read. The three labels ending in '?' are read only for the trace and then dropped. The
// Year taken here is replaced by the DATE chunk's Year when that chunk is read.
void ReadFirstChunk(City& city, SaveRecord& chunk) {
  city.ID = chunk.Long(0, "ID");
  city.X = chunk.Word(4, "X");
  city.Y = chunk.Word(6, "Y");
  city.Owner = chunk.Byte(8, "Owner");
  city.MaintainenceGoldPT = chunk.Long(12, "MaintainenceGoldPT");
  city.CityFlags = chunk.Long(16, "CityFlags");
  city.GovernorSettingsBits = chunk.Long(20, "GovernorSettingsBits");
  city.TotalFood = chunk.Long(32, "TotalFood");
  city.ShieldsCollected = chunk.Long(36, "ShieldsCollected");
  city.Pollution = chunk.Long(40, "Pollution");
  city.Constructing = chunk.Long(44, "Constructing");
  city.ConstructingType = chunk.Long(48, "ContructingType");
  city.Year = chunk.Long(52, "Year (Civ only)");
  city.CulturalInfluence = chunk.Long(60, "CulturalInfluence");
  chunk.Long(64, "MilitaryPolice?");
  chunk.Long(68, "LuxConnectedCount?");
  chunk.Long(72, "LuxConnectedBits?");
  city.DraftTurnsLeft = chunk.Long(80, "DraftTurnsLeft");
  chunk.End();
}

// Nine one-byte percentages sit at offsets 0 to 8 in the order of the percents table. Entry k of
// percents and entry k of labels describe the same byte, so the two tables must stay in the same
// order.
void ReadUnhappiness(City& city, SaveRecord& chunk) {
  int32_t* const percents[9] = {
      &city.UnhappyNoReasonPercent,          &city.UnhappyCrowdedPercent,
      &city.UnhappyWarWearinessPercent,      &city.UnhappyAgresssionPercent,
      &city.UnhappyPropagandaPercent,        &city.UnhappyDraftPercent,
      &city.UnhappyOppressionPercent,        &city.UnhappyThisCityImprovementsPercent,
      &city.UnhappyOtherCityImprovementsPercent};
  static const char* const labels[9] = {
      "UnhappyNoReasonPercent",          "UnhappyCrowdedPercent",
      "UnhappyWarWearinessPercent",      "UnhappyAgresssionPercent",
      "UnhappyPropagandaPercent",        "UnhappyDraftPercent",
      "UnhappyOppressionPercent",        "UnhappyThisCityImprovementsPercent",
      "UnhappyOtherCityImprovementsPercent"};
  for (int k = 0; k < 9; ++k) *percents[k] = chunk.Byte(k, labels[k]);
  chunk.End();
}

// CulturePT is at 0, and TotalCulture takes one long per player from offset 4, so player q's value
// is at 4 + 4q (q 2 is at 12). The per-turn yields are read from fixed offsets 140 to 148,
// whatever the value of Game::maxPlayers.
void ReadYields(City& city, SaveRecord& chunk, File& file) {
  city.CulturePT = chunk.Long(0, "CulturePT");
  file.Trace("For each player");
  for (int q = 0; q < Game::maxPlayers; ++q) city.TotalCulture[q] = chunk.Long(4 + 4 * q, "TotalCulture");
  city.FoodPerTurn = chunk.Long(140, "FoodPerTurn");
  city.ShieldsPerTurn = chunk.Long(144, "ShieldsPerTurn");
  city.CommercePerTurn = chunk.Long(148, "CommercePerTurn");
  chunk.End();
}

// After the 24-byte name and the slot count, nine queue slots of 8 bytes run from 28 to 99 (slot 8
// is at 92 and 96), which is why the gold figures start at 100. All nine slots are traced, with
// those at or past QueueSlotsUsed marked not used, and none is stored in the city.
void ReadNameAndGold(City& city, SaveRecord& chunk, File& file) {
  city.Name = chunk.Text(0, 24, "Name");
  int32_t slotsUsed = chunk.Long(24, "QueueSlotsUsed");
  file.Trace("For each queue slot");
  for (int32_t k = 0; k < 9; ++k) {
    TraceLine(file, k < slotsUsed ? "QueueSlot #%d" : "QueueSlot #%d (Not Used)", k);
    chunk.Long(28 + 8 * k, "Constructing");
    chunk.Long(32 + 8 * k, "ConstructingType");
  }
  city.FoodPerTurnForPop = chunk.Long(100, "FoodPerTurnForPop");
  city.CorruptShieldsPerTurn = chunk.Long(104, "CorruptShieldsPerTurn");
  city.CorruptGoldPerTurn = chunk.Long(108, "CorruptGoldPerTurn");
  city.ExcessFoodPerTurn = chunk.Long(112, "ExcessFoodPerTurn");
  city.UnwastedShieldsPerTurn = chunk.Long(116, "UnwastedShieldsPerTurn");
  city.UncorruptGoldPerTurn = chunk.Long(120, "UncorruptGoldPerTurn");
  city.LuxGoldPerTurn = chunk.Long(124, "LuxGoldPerTurn");
  city.ScienceGoldPerTurn = chunk.Long(128, "ScienceGoldPerTurn?");
  city.TreasuryGoldPerTurn = chunk.Long(132, "TreasuryGoldPerTurn");
  city.EntertainerCount = chunk.Long(136, "EntertainerCount?");
  city.ScientistCount = chunk.Long(140, "ScientistCount?");
  city.TaxManCount = chunk.Long(144, "TaxManCount?");
  chunk.End();
}

// Byte 0, the 262-byte name at 2 and the CityID at 276 are read only for the trace. The last
// field, at 296, ends at byte 300, which with the 8-byte chunk name and length gives
// minCitizenBytes.
void ReadCitizen(City::Citizen& citizen, SaveRecord& chunk) {
  citizen.TileWorked = chunk.Byte(1, "TileWorked");
  chunk.Text(2, 262, "Name");
  citizen.Type = chunk.Long(264, "Type");
  citizen.Sex = chunk.Long(268, "Sex");
  citizen.BirthDate = chunk.Long(272, "BirthDate");
  chunk.Long(276, "CityID");
  citizen.ID = chunk.Long(280, "ID");
  citizen.SpecialistType = chunk.Long(284, "SpecialistType");
  citizen.Nationality = chunk.Long(288, "Nationality");
  citizen.AffectedByRace = chunk.Long(292, "AffectedByRace");
  citizen.AffectedSince = chunk.Long(296, "AffectedSince");
  chunk.End();
}

// Seeks the next chunk of a city's run and starts its record.
SaveRecord NextChunk(File& file, int chunk, const char* traceName,
                     const char* lengthLabel = "Length") {
  file.SeekChunk(chunk, false);
  file.Trace("");
  file.Trace(traceName);
  return SaveRecord::Chunk(file, lengthLabel);
}

}  // namespace

// Fills the already-sized cities list in file order, then sorts it. Returns without tracing
// anything when there are no cities.
void Game::ReadCities(File& file) {
  if (cities.Count() == 0) return;
  file.Trace("Cities : [CITY]");
  file.Indent();
  int32_t i = 0;
  while (i < cities.Count()) {
    file.SeekChunk(File::chunkCITY, false);
    file.Trace("CITY#1(4)");
    SaveRecord first = SaveRecord::Chunk(file);
    // A CITY chunk of any other length does not start a city. It is closed and the search moves on
    // without advancing i, so i counts only accepted cities.
    if (first.Length() != cityStartLength) {
      first.End();
      continue;
    }
    TraceLine(file, "City #%d", i);
    file.Indent();
    City& city = cities[i++];
    ReadFirstChunk(city, first);

    SaveRecord second = NextChunk(file, File::chunkCITY, "CITY#2(4)");
    ReadUnhappiness(city, second);
    NextChunk(file, File::chunkCITY, "CITY#3(4)").End();
    SaveRecord fourth = NextChunk(file, File::chunkCITY, "CITY#4(4)");
    ReadYields(city, fourth, file);
    SaveRecord fifth = NextChunk(file, File::chunkCITY, "CITY#5(4)");
    ReadNameAndGold(city, fifth, file);

    SaveRecord population = NextChunk(file, File::chunkPOPD, "POPD(4)");
    population.Long(0, "SpecialistCount");
    int32_t citizens = population.Long(4, "CitizenCount");
    // The citizen count is checked against the per-citizen minimum size before it sizes the list
    // and drives the CTZN loop.
    file.CheckCount(citizens, minCitizenBytes);
    city.Citizens.SetCount(citizens);
    population.End();
    for (int32_t k = 0; k < citizens; ++k) {
      SaveRecord citizen = NextChunk(file, File::chunkCTZN, "CTZN(4)", "CTZN Length");
      ReadCitizen(city.Citizens[k], citizen);
    }

    SaveRecord inventory = NextChunk(file, File::chunkBINF, "BINF(4)");
    int32_t entries = inventory.Long(0, "BuildingCount");
    inventory.End();
    if (entries > 0) {
      file.CheckCount(entries, buildingEntryBytes);
      file.Trace("For each building");
      // Every entry is read even when it is dropped below, so the file stays positioned at the
      // next entry. The entry's index b is its building type.
      for (int32_t b = 0; b < entries; ++b) {
        bool known = b < buildingTypeCount;
        TraceLine(file, "Building #%d (%s)", b, known ? buildingTypes[b].name.c_str() : "");
        City::Building building;
        building.Type = b;
        building.Year = file.ReadLong("Year");
        building.BuiltByPlayer = file.ReadLong("BuiltByPlayer");
        building.Culture = file.ReadLong("Culture");
        // An entry past the game's building table names no building type of this game.
        if (building.BuiltByPlayer >= 0 && known) city.Buildings.Insert(building, INT32_MAX);
      }
    }

    SaveRecord usable = NextChunk(file, File::chunkBITM, "BITM(4)");
    usable.At(0);
    // The 32 bits bytes are read straight from the file after At(0). The two counts at offsets 32
    // and 36 then come from the chunk record.
    for (int k = 0; k < 32; ++k) file.ReadByte("UsableBuildingsBits");
    usable.Long(32, "BuildingsCount");
    usable.Long(36, "BuildingBytes");
    usable.End();

    if (savVersionCode >= 6) {
      SaveRecord date = NextChunk(file, File::chunkDATE, "DATE(4)");
      date.Text(0, 64, "YearText");
      date.Long(64, "BaseTimeUnit");
      date.Long(68, "Month");
      date.Long(72, "Week");
      // Overwrites the Year read from the first CITY chunk, so for these saves the DATE chunk's
      // value wins.
      city.Year = date.Long(76, "Year");
      date.End();
    }
    file.Unindent();
  }
  file.Unindent();
  // Sorting happens after every city is read, so index i inside the loop is read order, not the
  // city's final position.
  cities.Sort();
}

}  // namespace CIV
