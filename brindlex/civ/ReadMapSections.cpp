// The map of a save: WRLD (size and world size), TILE (every tile) and CONT (the continents).
#include "civ/Game.h"
#include "civ/SaveRecord.h"

namespace CIV {

namespace {

// Saves of version 24 number their terrain with Marsh and Volcano before Coast; the rest of the
// library uses the older numbering, in which 9, 10 and 11 are Coast, Sea and Ocean.
int32_t InternalTerrain(int32_t stored) {
  static const int32_t internal[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 9, 10, 11, 0, 0};
  return internal[stored & 15];
}

// Fewest bytes one tile occupies: its chunk headers and the fields read from them.
int64_t MinTileBytes(int savVersionCode) {
  return savVersionCode >= 9 ? 4 * 8 + 28 + 12 + 118 : 2 * 8 + 28 + 118;
}

// Truncating division that cannot overflow (INT32_MIN / -1), wrapped back to 32 bits.
int32_t Divide(int32_t a, int32_t b) { return int32_t(uint32_t(int64_t(a) / b)); }

}  // namespace

void Game::ReadWorldDetails(File& file) {
  file.Trace("World Details : [WRLD]");
  file.Indent();

  file.SeekChunk(File::chunkWRLD, false);
  file.Trace("WRLD#1(4)");
  SaveRecord first = SaveRecord::Chunk(file);
  first.Word(0, "ContinentCount");
  first.End();

  file.SeekChunk(File::chunkWRLD, false);
  file.Trace("");
  file.Trace("WRLD#2(4)");
  SaveRecord second = SaveRecord::Chunk(file);
  second.Long(0, "LandContinentCount");
  Height = second.Long(4, "Height");
  second.Long(8, "CivDistance");
  second.Long(12, "CivCount");
  second.Long(16, "PercentWater");
  Width = second.Long(24, "Width");
  second.Long(156, "WorldSeed");
  second.Long(160, "MapFlags");
  second.End();

  file.SeekChunk(File::chunkWRLD, false);
  file.Trace("");
  file.Trace("WRLD#3(4)");
  SaveRecord third = SaveRecord::Chunk(file);
  static const char* const settings[12] = {
      "ClimateSelected",       "ClimateActual",       "BarbariansSelected",
      "BarbariansActual",      "LandFormSelected",    "LandFormActual",
      "OceanCoverageSelected", "OceanCoverageActual", "TemperatureSelected",
      "TemperatureActual",     "WorldAgeSelected",    "WorldAgeActual"};
  for (int i = 0; i < 12; ++i) third.Long(4 * i, settings[i]);
  WorldSize = third.Long(48, "WorldSize");
  third.End();

  // The culture limit grows with the map against the standard size (row 2). A world size the
  // table does not hold, or a standard size of no extent, leaves the limit as it is.
  if (savVersionCode >= 9 && civilizationCultureLimitScalesWithMapSize && worldSizeInfos &&
      worldSizeInfoCount > 2 && WorldSize >= 0 && WorldSize < worldSizeInfoCount) {
    const WorldSizeInfo& size = worldSizeInfos[WorldSize];
    const WorldSizeInfo& standard = worldSizeInfos[2];
    int32_t a = int32_t((int64_t(size.width) + size.height) / 2);
    int32_t b = int32_t((int64_t(standard.width) + standard.height) / 2);
    if (b != 0) {
      // The product is 32-bit, as the game computes it.
      int32_t product = int32_t(uint32_t(CultureValueForCivilization) * uint32_t(a));
      CultureValueForCivilization = Divide(product, b);
    }
  }
  file.Unindent();
}

void Game::ReadTiles(File& file) {
  // Only an even width keeps every tile of the diamond grid inside Width x Height / 2 slots and
  // lets x wrap without breaking the grid's parity. A map of no tiles in one direction only
  // would pass the count check below and still run the row loop over the other one.
  if (Width < 0 || Height < 0 || Width % 2 != 0 || (Width == 0) != (Height == 0))
    throw "CIV::Game::ReadTiles : Bad map size";
  int64_t count = int64_t(Width) * Height / 2;
  file.CheckCount(count, MinTileBytes(savVersionCode));
  delete[] tiles;
  tiles = nullptr;
  tileCount = int32_t(count);
  if (tileCount > 0) tiles = new Tile[size_t(tileCount)];

  file.Trace("Game Tiles : [TILE]");
  file.Indent();
  int32_t i = 0;
  for (int32_t y = 0; y < Height; ++y) {
    for (int32_t x = y & 1; x < Width; x += 2, ++i) {
      Tile& tile = tiles[i];
      file.SeekChunk(File::chunkTILE, false);
      TraceLine(file, "Tile #%d (%d,%d)", i, x, y);
      file.Indent();

      file.Trace("TILE#1(4)");
      SaveRecord first = SaveRecord::Chunk(file);
      tile.RiverInfo = first.Byte(0, "RiverInfo");
      tile.OwnerCiv = first.Byte(1, "OwnerCiv");
      tile.ResourceIndex = first.Long(4, "ResourceIndex");
      tile.TopUnitID = first.Long(8, "TopUnitID");
      tile.Image = first.Byte(12, "Image");
      tile.File = first.Byte(13, "File");
      tile.OverlayBits = first.Byte(16, "OverlayBits");
      int32_t terrain = first.Byte(17, "TerrainBits");
      tile.StoredBaseTerrain = tile.BaseTerrain = terrain & 15;
      tile.StoredTerrain = tile.Terrain = terrain >> 4;
      tile.BonusBits = first.Byte(18, "BonusBits");
      tile.RiverData = first.Byte(19, "RiverData");
      tile.BarbCampID = first.Word(20, "BarbCampID");
      tile.CityID = first.Word(22, "CityID");
      tile.ColonyID = first.Word(24, "ColonyID");
      tile.Continent = first.Word(26, "Continent");
      first.End();

      if (savVersionCode >= 9) {
        file.SeekChunk(File::chunkTILE, false);
        file.Trace("");
        file.Trace("TILE#2(4)");
        SaveRecord second = SaveRecord::Chunk(file);
        tile.OverlayBits = second.Long(0, "OverlayBits");
        terrain = second.Byte(5, "TerrainBits");
        tile.StoredBaseTerrain = terrain & 15;
        tile.StoredTerrain = (terrain >> 4) & 15;
        tile.BaseTerrain = InternalTerrain(tile.StoredBaseTerrain);
        tile.Terrain = InternalTerrain(tile.StoredTerrain);
        tile.BonusBits = second.Long(8, "BonusBits");
        second.End();

        file.SeekChunk(File::chunkTILE, false);
        file.Trace("");
        file.Trace("TILE#3(4)");
        SaveRecord::Chunk(file).End();
      }

      file.SeekChunk(File::chunkTILE, false);
      file.Trace("");
      file.Trace("TILE#4(4)");
      SaveRecord fourth = SaveRecord::Chunk(file);
      tile.ExploredByBits = fourth.Long(0, "ExploredByBits");
      tile.VisibleToUnitsBits = fourth.Long(4, "VisibleToUnitsBits");
      tile.VisibleToReconBits = fourth.Long(8, "VisibleToReconBits");
      tile.VisibleToCitiesBits = fourth.Long(12, "VisibleToCitiesBits");
      tile.CityWorkingTileID = fourth.Word(20, "CityWorkingTileID");
      fourth.Words(22, tile.TradeRoute, maxPlayers, "TradeRoute");
      fourth.Bytes(86, tile.KnownBonusBits, maxPlayers, "KnownBonusBits");
      fourth.End();

      file.Unindent();
    }
  }
  file.Unindent();
}

void Game::ReadContinents(File& file) {
  file.Trace("Continents : [CONT]");
  file.Indent();
  delete[] continents;
  continents = nullptr;
  if (ContinentCount > 0) {
    // Each continent is a chunk of at least its name, length, type and tile count.
    file.CheckCount(ContinentCount, 16);
    continents = new Continent[size_t(ContinentCount)];
  }
  for (int32_t i = 0; i < ContinentCount; ++i) {
    file.SeekChunk(File::chunkCONT, false);
    TraceLine(file, "Continent #%d", i);
    file.Indent();
    file.Trace("CONT(4)");
    SaveRecord chunk = SaveRecord::Chunk(file);
    continents[i].Type = chunk.Long(0, "Type");
    continents[i].TileCount = chunk.Long(4, "TileCount");
    chunk.End();
    file.Unindent();
  }
  file.Unindent();

  file.Trace("ResourceCounts");
  file.Indent();
  for (int32_t r = 0; r < naturalResourceCount; ++r) file.ReadLong("ResourceCount");
  file.Unindent();
}

}  // namespace CIV
