/*
 * Reads four rules sections that the game owns itself: world characteristics, world maps, tiles
 * and continents. Each goes through RulesSection::ReadOwned with a fixed row size and a lambda
 * that parses one row. World map rows also copy their height and width into the game's Height and
 * Width. The continent section sets ContinentCount, which ReadPlayers later uses to size each
 * player's continent blocks.
 */
#include "civ/Game.h"
#include "civ/RulesSectionReader.h"

namespace CIV {

namespace {

// The terrain image file a rules-file tile names, for the trace.
const char* TerrainImageFile(int32_t file) {
  static const char* const names[] = {"xtgc.pcx", "xgpc.pcx", "dgc.pcx",  "xdpc.pcx", "xdgp.pcx",
                                      "xggc.pcx", "wcso.pcx", "wsss.pcx", "wooo.pcx"};
  // Only file codes 0 to 8 have a name; any other code traces an empty line instead of indexing
  // past the table.
  return file >= 0 && file < 9 ? names[file] : "";
}

}  // namespace

void Game::ReadWorldCharacteristics(File& file) {
  static const RulesSection::Labels labels{"World Characteristics Count", "WorldCharacteristic #",
                                           "worldCharacteristicsLength", "WorldCharacteristics"};
  // Only the number of rows is kept; each row is passed over whole.
  RulesSection::ReadOwned(file, worldCharacteristics, worldCharacteristicCount, labels, 0,
                          [](WorldCharacteristic&, int32_t) {});
}

void Game::ReadWorldMap(File& file) {
  static const RulesSection::Labels labels{"World Map Infos Count", "WorldMapInfo #",
                                           "worldMapInfosLength", "WorldMapInfos"};
  // The 40 fixed bytes are seven longs plus an 8-byte and a 4-byte skip; the 4 bytes per resource
  // occurrence are not part of it.
  RulesSection::ReadOwned(file, worldMapInfos, worldMapInfoCount, labels, 40,
                          [&](WorldMapInfo& row, int32_t) {
                            int32_t resources = file.ReadLong("numberOfResources");
                            file.CheckCount(resources, 4);
                            row.resourceOccurences.SetCount(resources);
                            file.Indent();
                            for (int32_t j = 0; j < resources; ++j)
                              row.resourceOccurences[j] = file.ReadLong("resourceOccurences");
                            file.Unindent();
                            row.numberOfContinents = file.ReadLong("numberOfContinents");
                            row.height = file.ReadLong("height");
                            // Every row overwrites Height and Width, so when there are several
                            // rows the last one read decides the map size.
                            Height = row.height;
                            row.distanceBetweenCivs = file.ReadLong("distanceBetweenCivs");
                            row.numberOfCivs = file.ReadLong("numberOfCivs");
                            file.SkipBytes(8, "UNKNOWN", false);
                            row.width = file.ReadLong("width");
                            Width = row.width;
                            file.SkipBytes(4, "UNKNOWN", false);
                            row.mapSeed = file.ReadLong("mapSeed");
                          });
}

void Game::ReadRulesTiles(File& file) {
  static const RulesSection::Labels labels{"Tiles Count", "Tile #", "tilesLength", "Tiles"};
  // The 22 bytes are riverInfo 2, resource 4, image and file 1 each, 2 skipped, overlay and
  // terrain 1 each, bonus 2, 6 skipped and continent 2.
  RulesSection::ReadOwned(file, tiles, tileCount, labels, 22, [&](Tile& tile, int32_t) {
    tile.RiverInfo = file.ReadWord("riverInfo");
    tile.ResourceIndex = file.ReadLong("resource");
    tile.Image = file.ReadByte("image");
    tile.File = file.ReadByte("file");
    file.Trace(TerrainImageFile(tile.File));
    file.SkipBytes(2, "UNKNOWN", false);
    tile.OverlayBits = file.ReadByte("overlayBits");
    // Terrain codes of rules are never remapped.
    int32_t terrain = file.ReadByte("terrain");
    // The low four bits give the base terrain and the high four bits the terrain, so a byte of
    // 0x32 gives base 2 and terrain 3. The Stored copies start equal to these values.
    tile.BaseTerrain = tile.StoredBaseTerrain = terrain & 15;
    tile.Terrain = tile.StoredTerrain = terrain >> 4;
    tile.BonusBits = file.ReadWord("bonusBits");
    file.SkipBytes(6, "UNKNOWN", false);
    tile.Continent = file.ReadWord("continent");
  });
}

void Game::ReadRulesContinents(File& file) {
  static const RulesSection::Labels labels{"Continents Count", "Continent #", "continentsLength",
                                           "Continents"};
  // Each continent row is two longs, 8 bytes, and the row count lands in ContinentCount.
  RulesSection::ReadOwned(file, continents, ContinentCount, labels, 8,
                          [&](Continent& continent, int32_t) {
                            continent.Type = file.ReadLong("type");
                            continent.TileCount = file.ReadLong("tileCount");
                          });
}

}  // namespace CIV
