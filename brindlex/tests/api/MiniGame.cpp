/*
 * Builds a CIV::Game in memory for the summariser tests. The constructor allocates a half-size
 * tile array of unowned land without resources, three continents, every player slot, fourteen
 * terrain rows from a local table, three resources, a technology mask, and four unit and four
 * building types. SetTerrain, AddUnit, AddCity and AddReplayEvent then fill in the map. Units and
 * cities are sorted after each insert, the by-position unit list is rebuilt from scratch on every
 * AddUnit, and the replay is rebuilt as a single turn holding every event so far.
 */
#include "MiniGame.h"

namespace ApiTests {

namespace {

struct TerrainValues {
  const char* name;
  int32_t food, shields, commerce, foodBonus, shieldsBonus, commerceBonus;
};

// Indexed by stored terrain code, from desert 0 to ocean 13. Within a row the six yields mostly
// differ, as with grassland's 2, 4, 6, 1, 3, 5.
const TerrainValues terrainValues[terrainRows] = {
    {"Desert", 0, 1, 0, 1, 1, 1},      {"Plains", 1, 1, 0, 1, 1, 1},
    {"Grassland", 2, 4, 6, 1, 3, 5},   {"Tundra", 1, 0, 0, 0, 0, 1},
    {"Flood Plain", 3, 0, 0, 1, 0, 1}, {"Hills", 1, 0, 0, 1, 3, 0},
    {"Mountains", 0, 1, 0, 0, 2, 0},   {"Forest", 1, 12, 0, 0, 7, 9},
    {"Jungle", 1, 0, 0, 0, 0, 0},      {"Marsh", 1, 0, 0, 0, 0, 0},
    {"Volcano", 0, 3, 0, 0, 0, 0},     {"Coast", 1, 0, 2, 0, 0, 0},
    {"Sea", 1, 0, 2, 0, 0, 0},         {"Ocean", 1, 0, 2, 0, 0, 0},
};

}  // namespace

MiniGame::MiniGame(int32_t width, int32_t height, int32_t playerSlots, int32_t major) {
  savMajorVersion = major;
  Width = width;
  Height = height;
  // Only half of width x height is stored, and At maps (x, y) to (Width * y + x) / 2. For example,
  // an 8 x 4 map has 16 tiles, and (6, 1) is tile (8 + 6) / 2 = 7.
  tileCount = width * height / 2;
  tiles = new CIV::Tile[size_t(tileCount)];
  for (int32_t i = 0; i < tileCount; ++i) {
    tiles[i].ResourceIndex = -1;
    tiles[i].Continent = landMass;
    tiles[i].OwnerCiv = 0;
  }
  ContinentCount = 3;
  continents = new CIV::Continent[3];
  continents[landMass].Type = 1;
  continents[landMass].TileCount = 100;
  continents[lake].Type = 0;
  continents[lake].TileCount = 20;
  continents[bigWater].Type = 0;
  continents[bigWater].TileCount = 21;

  playerCount = playerSlots;
  // All maxPlayers slots are allocated, not only those in play, and each starts with CapitalCityID
  // -1.
  players = new CIV::Player[maxPlayers];
  for (int32_t p = 0; p < maxPlayers; ++p) players[p].CapitalCityID = -1;

  terrainTypeCount = terrainRows;
  terrainTypes = new CIV::TerrainType[terrainRows];
  for (int32_t i = 0; i < terrainRows; ++i) {
    const TerrainValues& v = terrainValues[i];
    CIV::TerrainType& row = terrainTypes[i];
    row.name = v.name;
    row.food = v.food;
    row.shields = v.shields;
    row.commerce = v.commerce;
    row.foodBonus = v.foodBonus;
    row.shieldsBonus = v.shieldsBonus;
    row.commerceBonus = v.commerceBonus;
  }

  naturalResourceCount = 3;
  naturalResources = new CIV::NaturalResource[3];
  naturalResources[wheat].name = "Wheat";
  naturalResources[wheat].prerequisite = -1;
  naturalResources[wheat].foodBonus = 2;
  naturalResources[iron].name = "Iron";
  naturalResources[iron].prerequisite = ironTech;
  naturalResources[iron].shieldsBonus = 2;
  naturalResources[gems].name = "Gems";
  // Gems requires index techRows, one past the last technology index 4, so its prerequisite lies
  // outside TechMask.
  naturalResources[gems].prerequisite = techRows;
  naturalResources[gems].commerceBonus = 4;
  techCount = techRows;
  // The trailing () zeroes all five mask entries.
  TechMask = new int32_t[techRows]();

  unitTypeCount = 4;
  unitTypes = new CIV::UnitType[4];
  unitTypes[settlerType].aiStrategyBits = 1 << 13;
  unitTypes[warriorType].attack = 1;
  unitTypes[warriorType].defense = 1;
  unitTypes[workerType].aiStrategyBits = 1 << 12;
  unitTypes[archerType].attack = 2;

  buildingTypeCount = 4;
  buildingTypes = new CIV::BuildingType[4];
  buildingTypes[palaceType].improvementsBits = 1;
  buildingTypes[courthouseType].improvementsBits = 1 << 8;
  buildingTypes[forbiddenPalaceType].smallWondersBits = 1 << 5;
}

void MiniGame::SetTerrain(int32_t x, int32_t y, int32_t shown, int32_t base) {
  CIV::Tile& tile = At(x, y);
  tile.StoredTerrain = shown;
  tile.StoredBaseTerrain = base;
  // Internal numbering: the three water codes become 9, 10, 11.
  tile.BaseTerrain = base >= coast ? base - 2 : base;
  tile.Terrain = shown >= coast ? shown - 2 : shown;
}

void MiniGame::AddUnit(int32_t id, int32_t x, int32_t y, int32_t owner, int32_t type) {
  CIV::Unit unit;
  unit.ID = id;
  unit.X = x;
  unit.Y = y;
  unit.Owner = owner;
  unit.UnitType = type;
  // Each unit is appended and the list sorted. Then unitsByPosition is emptied and refilled from
  // every unit, so the two lists always hold the same units.
  units.Insert(unit, INT32_MAX);
  units.Sort();
  unitsByPosition.DetachRange(0, unitsByPosition.Count());
  for (int32_t k = 0; k < units.Count(); ++k) unitsByPosition.Insert(units.At(k), INT32_MAX);
  unitsByPosition.Sort();
}

CIV::City& MiniGame::AddCity(int32_t id, int32_t x, int32_t y, int32_t owner, const char* name) {
  CIV::City city;
  city.ID = id;
  city.X = x;
  city.Y = y;
  city.Owner = owner;
  city.Name = name;
  cities.Insert(city, INT32_MAX);
  cities.Sort();
  // The inserted copy is looked up again after sorting, because the sort may move it, and a
  // reference to that stored copy is returned.
  return cities[cities.Find(&city, true)];
}

void MiniGame::AddReplayEvent(uint8_t kind, int32_t player, int32_t x, int32_t y,
                              const char* name) {
  CIV::ReplayEntry::Event event;
  event.Kind = kind;
  event.Player = player;
  event.X = x;
  event.Y = y;
  event.Name = name;
  events.push_back(event);
  // One replay turn holding every event added so far.
  delete[] replay;
  replay = new CIV::ReplayEntry[1];
  replayCount = 1;
  replay[0].eventCount = int32_t(events.size());
  replay[0].events = new CIV::ReplayEntry::Event[events.size()];
  for (size_t k = 0; k < events.size(); ++k) replay[0].events[k] = events[k];
}

}  // namespace ApiTests
