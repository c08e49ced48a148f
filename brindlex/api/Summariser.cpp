// Condenses a loaded game into the records that stay behind a handle.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/GameByHandle.h"
#include "civ/Game.h"

using CIV::Game;

namespace {

// The library answers for the human player of the save; resource visibility and capital
// distances are seen through this player's eyes.
constexpr int32_t viewingPlayer = 1;

// Terrain codes with another terrain under them (Forest, Jungle and the two codes above the
// table's named rows).
bool HasBaseTerrain(int32_t code) { return code == 7 || code == 8 || code == 14 || code == 15; }

// Base terrain codes that count as water; tiles on any other base terrain add to the land total
// behind the domination limit.
constexpr int32_t seaTerrain = 10;
constexpr int32_t oceanTerrain = 11;

// The largest body of water that counts as a lake.
constexpr int32_t lakeTileLimit = 20;

constexpr int32_t hutBit = 0x20;
constexpr int32_t overlay80Bit = 0x80;
constexpr int32_t bonusShieldBit = 1 << 16;
constexpr int32_t settlerStrategyBit = 1 << 13;
constexpr int32_t palaceBit = 1 << 0;
constexpr int32_t improvementBit8 = 1 << 8;
constexpr int32_t smallWonderBit5 = 1 << 5;

// Rows of the radius by index; entry 0 is the city's own tile.
constexpr RadiusOffset cityRadius[21] = {
    {0, 0},  {1, -1}, {2, 0},  {1, 1},  {0, 2},   {-1, 1},  {-2, 0},
    {-1, -1}, {0, -2}, {1, -3}, {2, -2}, {3, -1}, {3, 1},   {2, 2},
    {1, 3},  {-1, 3}, {-2, 2}, {-3, 1}, {-3, -1}, {-2, -2}, {-1, -3},
};

// Copies at most N - 1 characters and always terminates: a 40-character name in a 32-byte field
// keeps its first 31.
template <size_t N>
void CopyText(char (&field)[N], const char* text) {
  std::strncpy(field, text, N - 1);
  field[N - 1] = '\0';
}

int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A tile index for a position on the map, or -1 off the map.
int32_t TileIndexAt(const Game& game, int64_t x, int64_t y) {
  if (x < 0 || x >= game.Width || y < 0 || y >= game.Height) return -1;
  // Two columns share one table index because tiles sit on alternate columns: on a 10-wide map,
  // (3, 1) gives (10 + 3) / 2 = 6, after row 0's five tiles and (1, 1).
  int64_t index = (y * game.Width + x) / 2;
  // Also -1 when the index runs past the tile table or there is no table.
  return index < game.tileCount && game.tiles ? int32_t(index) : -1;
}

const CIV::Player* PlayerAt(const Game& game, int32_t slot) {
  return game.players && slot >= 0 && slot < Game::maxPlayers ? &game.players[slot] : nullptr;
}

void FillYield(TileYield& block, const CIV::TerrainType& row, const TileInfo& tile,
               const CIV::NaturalResource* resource) {
  // The lake, bonus-shield and river flags add 1 to food, shields and commerce respectively, then
  // the visible resource's bonus is added; for example, row food 2 on a lake with a +1 resource
  // gives 4.
  block.food = Saturate(int64_t(row.food) + tile.lake + (resource ? resource->foodBonus : 0));
  block.shields =
      Saturate(int64_t(row.shields) + tile.bonusShield + (resource ? resource->shieldsBonus : 0));
  block.commerce =
      Saturate(int64_t(row.commerce) + tile.river + (resource ? resource->commerceBonus : 0));
  block.foodBonus = row.foodBonus;
  block.shieldsBonus = row.shieldsBonus;
  block.commerceBonus = row.commerceBonus;
  CopyText(block.name, row.name.c_str());
}

bool HasSettlerOn(Game& game, int32_t x, int32_t y) {
  CIV::Unit key;
  key.X = x;
  key.Y = y;
  const QUIV::ArrayByRef<CIV::Unit>& units = game.unitsByPosition;
  // The key carries only a position, so this relies on unitsByPosition being ordered by position;
  // the exact Find may land anywhere in a run of units on that spot.
  int32_t i = units.Find(&key, true);
  if (i < 0) return false;
  // Walk back to the first unit on the spot, then test each unit there; a type outside the unit
  // table is skipped.
  auto standsHere = [&](int32_t k) { return units[k]->X == x && units[k]->Y == y; };
  while (i > 0 && standsHere(i - 1)) --i;
  for (; i < units.Count() && standsHere(i); ++i) {
    const int32_t type = units[i]->UnitType;
    if (type >= 0 && type < game.unitTypeCount &&
        (game.unitTypes[type].aiStrategyBits & settlerStrategyBit) != 0)
      return true;
  }
  return false;
}

// Rounds total / r to the nearest whole number. With r set from player 1's culture over 600, a
// player with 300 when player 1 has 1200 (r = 2) gets 150, and an r of zero or less gives 0.
int32_t CultureValue(int32_t totalCulture, float r) {
  if (r <= 0.0f) return 0;
  return Saturate(int64_t(std::floor(double(totalCulture) / double(r) + 0.5)));
}

// Gives each player's tile array room for all the tiles the player explored, so that the
// arrays, which grow by a small fixed step, are not copied over and over on a large map.
void ReserveTiles(const Game& game, GameByHandle& record) {
  const int32_t inPlay = record.players.Count();
  int32_t explored[Game::maxPlayers] = {};
  for (int32_t k = 0; k < game.tileCount; ++k)
    for (int32_t j = 0; j < inPlay; ++j) explored[j] += (game.tiles[k].ExploredByBits >> j) & 1;
  for (int32_t j = 0; j < inPlay; ++j) record.players[j].tiles.SetCapacity(explored[j], true);
}

// Marks the tiles with a unit of the position index on them, so that HasSettlerOn (a search of
// the index) is asked only there: it finds nothing anywhere else. Empty when the tile table does
// not match the map's size, and then every tile is asked.
std::vector<bool> TilesWithUnits(const Game& game) {
  std::vector<bool> marked;
  // The index is built only for an even width whose width times height, halved, equals the tile
  // count, such as 100 by 60 with 3000 tiles.
  if (game.Width <= 0 || game.Height <= 0 || game.Width % 2 != 0 ||
      int64_t(game.Width) * game.Height / 2 != game.tileCount)
    return marked;
  marked.assign(size_t(game.tileCount), false);
  const QUIV::ArrayByRef<CIV::Unit>& units = game.unitsByPosition;
  for (int32_t k = 0; k < units.Count(); ++k) {
    const int32_t x = units[k]->X;
    const int32_t y = units[k]->Y;
    // Tiles exist where x has the parity of y.
    if (x >= 0 && x < game.Width && y >= 0 && y < game.Height && ((x ^ y) & 1) == 0)
      marked[size_t((int64_t(y) * game.Width + x) / 2)] = true;
  }
  return marked;
}

void SummariseTiles(Game& game, GameByHandle& record, int32_t& land) {
  land = 0;
  const int32_t inPlay = record.players.Count();
  ReserveTiles(game, record);
  const std::vector<bool> withUnits = TilesWithUnits(game);
  int32_t k = 0;
  for (int32_t y = 0; y < game.Height; ++y) {
    // Each row starts at its parity column and steps by 2, so k follows the tile table in order; k
    // < tileCount stops the walk if the table is shorter than the map.
    for (int32_t x = y & 1; x < game.Width && k < game.tileCount; x += 2, ++k) {
      const CIV::Tile& tile = game.tiles[k];
      // Land is counted before the explored test, so tiles no player has seen still raise the
      // domination limit.
      if (tile.BaseTerrain != seaTerrain && tile.BaseTerrain != oceanTerrain) ++land;
      if (tile.ExploredByBits == 0) continue;

      const CIV::TerrainType& shown = GetTileTerrain(game, tile, false);
      const CIV::TerrainType& under = GetTileTerrain(game, tile, true);
      // The resource is judged by player 1's technology for every player's copy of the tile.
      const CIV::NaturalResource* resource = GetVisibleResource(game, tile, viewingPlayer);

      TileInfo info;
      std::memset(&info, 0, sizeof info);
      info.x = x;
      info.y = y;
      info.river = tile.RiverInfo != 0;
      // A lake needs a continent entry in range with Type 0 and at most 20 tiles; otherwise the
      // flag stays 0.
      info.lake = tile.Continent >= 0 && tile.Continent < game.ContinentCount &&
                  game.continents && game.continents[tile.Continent].Type == 0 &&
                  game.continents[tile.Continent].TileCount <= lakeTileLimit;
      info.hut = (tile.OverlayBits & hutBit) != 0;
      info.overlay80 = (tile.OverlayBits & overlay80Bit) != 0;
      info.bonusShield = (tile.BonusBits & bonusShieldBit) != 0;
      // The marked-tile test comes first so the search runs only where units stand; an empty
      // vector sends every explored tile to the search.
      info.settler = (withUnits.empty() || withUnits[size_t(k)]) && HasSettlerOn(game, x, y);
      // The flags are set first because FillYield reads lake, river and bonusShield from info.
      FillYield(info.terrain, shown, info, resource);
      FillYield(info.baseTerrain, under, info, resource);
      if (resource) CopyText(info.resource, resource->name.c_str());

      // Bit j of ExploredByBits stands for slot j; each player who explored the tile gets its own
      // copy, appended so the array stays in map order.
      for (int32_t j = 0; j < inPlay; ++j)
        if ((tile.ExploredByBits >> j) & 1) record.players[j].tiles.Insert(info, INT32_MAX);
    }
  }
}

// What every city's summary looks up, gathered once per game: the capital of each player slot
// and the replay's founding and capture events.
struct CityLookups {
  explicit CityLookups(Game& game) {
    for (int32_t p = 0; p < Game::maxPlayers; ++p) capitals[p] = game.GetCapitalCity(p);
    if (!game.replay) return;
    for (int32_t r = 0; r < game.replayCount; ++r) {
      const CIV::ReplayEntry& entry = game.replay[r];
      if (!entry.events) continue;
      for (int32_t e = 0; e < entry.eventCount; ++e)
        if (entry.events[e].Kind == 0 || entry.events[e].Kind == 2)
          foundings.push_back(&entry.events[e]);
    }
  }

  // HasForeignReplayEntry, over the gathered events.
  bool HasForeignFounding(const CIV::City& city) const {
    for (const CIV::ReplayEntry::Event* event : foundings)
      if (event->Player != city.Owner && event->X == city.X && event->Y == city.Y &&
          std::strcmp(event->Name.c_str(), city.Name.c_str()) == 0)
        return true;
    return false;
  }

  const CIV::City* capitals[Game::maxPlayers];
  std::vector<const CIV::ReplayEntry::Event*> foundings;
};

void SummariseCity(Game& game, const CityLookups& lookups, const CIV::City& city,
                   CityInfo& info) {
  std::memset(&info, 0, sizeof info);
  const int32_t owner = city.Owner;
  CopyText(info.name, city.Name.c_str());
  info.x = city.X;
  info.y = city.Y;
  info.year = city.Year;
  info.shieldsPerTurn = city.ShieldsPerTurn;
  info.goldPerTurn = Saturate(int64_t(city.UncorruptGoldPerTurn) + city.CorruptGoldPerTurn);
  info.cityFlag2 = (city.CityFlags & 2) != 0;
  info.cityFlag1 = (city.CityFlags & 1) != 0;
  // Summarise only passes cities whose owner is a slot in play, so owner indexes the per-slot
  // arrays.
  info.culture = city.TotalCulture[owner];

  for (int32_t b = 0; b < city.Buildings.Count(); ++b) {
    const CIV::City::Building& building = city.Buildings[b];
    // Buildings whose BuiltByPlayer is not the city's owner, or whose type is outside the table,
    // are skipped.
    if (building.BuiltByPlayer != owner) continue;
    if (building.Type < 0 || building.Type >= game.buildingTypeCount) continue;
    const CIV::BuildingType& type = game.buildingTypes[building.Type];
    if (type.improvementsBits & palaceBit) info.palace = 1;
    if (type.improvementsBits & improvementBit8) ++info.improvementBit8Count;
    if (type.smallWondersBits & smallWonderBit5) ++info.smallWonderBit5Count;
  }

  const int32_t cityTile = TileIndexAt(game, city.X, city.Y);
  // Needs the TradeRoute values from ComputeTradeNetworks, which LoadFromSave runs first; without
  // a capital, or with either tile off the map, capitalNetwork stays 0.
  if (const CIV::City* capital = lookups.capitals[owner]) {
    const int32_t capitalTile = TileIndexAt(game, capital->X, capital->Y);
    info.capitalNetwork = cityTile >= 0 && capitalTile >= 0 &&
                          game.tiles[cityTile].TradeRoute[owner] ==
                              game.tiles[capitalTile].TradeRoute[owner];
  }
  info.foundedByOwner = !lookups.HasForeignFounding(city);

  for (int32_t p = 0; p < Game::maxPlayers; ++p) {
    // Stays -1 unless the slot has a capital on a tile player 1 has explored; the owner's own
    // capital is measured too.
    info.capitalDistance[p] = -1;
    const CIV::City* capital = lookups.capitals[p];
    if (!capital) continue;
    const int32_t capitalTile = TileIndexAt(game, capital->X, capital->Y);
    if (capitalTile < 0 || ((game.tiles[capitalTile].ExploredByBits >> viewingPlayer) & 1) == 0)
      continue;
    info.capitalDistance[p] = CapitalDistance(city.X, city.Y, capital->X, capital->Y, game.Width);
  }

  for (int32_t c = 0; c < city.Citizens.Count(); ++c) {
    const CIV::City::Citizen& citizen = city.Citizens[c];
    if (citizen.Nationality < 0 || citizen.Nationality >= Game::maxPlayers) continue;
    if (citizen.Type == 3)
      ++info.citizensType3[citizen.Nationality];
    else
      ++info.citizensOther[citizen.Nationality];
  }

  // Scans all units of the game for each city, counting the owner's units on the city tile whose
  // type has any attack or defense.
  for (int32_t u = 0; u < game.units.Count(); ++u) {
    const CIV::Unit& unit = game.units[u];
    if (unit.Owner != owner || unit.X != city.X || unit.Y != city.Y) continue;
    if (unit.UnitType < 0 || unit.UnitType >= game.unitTypeCount) continue;
    const CIV::UnitType& type = game.unitTypes[unit.UnitType];
    if (type.defense > 0 || type.attack > 0) ++info.militaryUnits;
  }

  for (int32_t i = 0; i < 21; ++i) {
    const RadiusOffset offset = GetCityRadiusOffset(i);
    // x wraps by one map width, which is enough for offsets of at most 3: a city at x = 1 on a
    // 100-wide map with dx = -3 looks at x = 98. y does not wrap, and rows off the map are
    // skipped.
    int64_t tx = int64_t(city.X) + offset.dx;
    if (tx < 0)
      tx += game.Width;
    else if (tx >= game.Width)
      tx -= game.Width;
    const int32_t index = TileIndexAt(game, tx, int64_t(city.Y) + offset.dy);
    if (index < 0) continue;
    const int32_t tileOwner = game.tiles[index].OwnerCiv;
    if (tileOwner >= 0 && tileOwner < Game::maxPlayers) ++info.radiusOwners[tileOwner];
  }
}

}  // namespace

const CIV::TerrainType& GetTileTerrain(const Game& game, const CIV::Tile& tile, bool base) {
  // The stored base code is taken only when asked for and the shown code is an overlay; otherwise
  // both calls give the shown terrain.
  const int32_t code =
      base && HasBaseTerrain(tile.StoredTerrain) ? tile.StoredBaseTerrain : tile.StoredTerrain;
  if (code < 0 || code >= game.terrainTypeCount || !game.terrainTypes) throw -6;
  return game.terrainTypes[code];
}

const CIV::NaturalResource* GetVisibleResource(const Game& game, const CIV::Tile& tile,
                                               int32_t player) {
  const int32_t index = tile.ResourceIndex;
  if (index < 0 || index >= game.naturalResourceCount || !game.naturalResources) return nullptr;
  const CIV::NaturalResource& resource = game.naturalResources[index];
  const int32_t tech = resource.prerequisite;
  // A resource with no prerequisite, or a game without a technology mask, is always visible.
  if (tech < 0 || !game.TechMask) return &resource;
  if (tech >= game.techCount) return nullptr;
  return ((game.TechMask[tech] >> (player & 31)) & 1) != 0 ? &resource : nullptr;
}

bool HasForeignReplayEntry(const Game& game, const CIV::City& city) {
  if (!game.replay) return false;
  for (int32_t r = 0; r < game.replayCount; ++r) {
    const CIV::ReplayEntry& entry = game.replay[r];
    if (!entry.events) continue;
    for (int32_t e = 0; e < entry.eventCount; ++e) {
      const CIV::ReplayEntry::Event& event = entry.events[e];
      if ((event.Kind == 0 || event.Kind == 2) && event.Player != city.Owner &&
          event.X == city.X && event.Y == city.Y &&
          std::strcmp(event.Name.c_str(), city.Name.c_str()) == 0)
        return true;
    }
  }
  return false;
}

RadiusOffset GetCityRadiusOffset(int32_t i) { return cityRadius[i]; }

int32_t DominationLimit(int32_t savMajorVersion, int32_t land) {
  // Whole numbers: 0.66 in floating point would put exact multiples one below.
  const int64_t share = savMajorVersion >= 24 ? int64_t(land) * 66 / 100 : int64_t(land) * 2 / 3;
  return Saturate(share + 1);
}

int32_t CapitalDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width) {
  int64_t dx = std::llabs(int64_t(x1) - x2);
  // Takes the shorter way round the wrapping map: on a 100-wide map, x = 1 and x = 99 are 2 apart,
  // not 98.
  if (width - dx < dx) dx = width - dx;
  const int64_t dy = std::llabs(int64_t(y1) - y2);
  // For example, dx = 4, dy = 2 gives (12 + 2) / 4 = 3, and dx = 6, dy = 0 gives 18 / 4 = 4.
  return Saturate((2 * (dx + dy) + std::llabs(dx - dy)) / 4);
}

void GameByHandle::LoadFromSave(const char* path) {
  if (!path) throw "GameByHandle::LoadFromSave : No path";
  Game game;
  game.Load(path, false, false);
  // Only a save sets the save's major version; a rules file never does.
  if (game.savMajorVersion == 0) throw "GameByHandle::LoadFromSave : Not a game save";
  // Trade networks must exist before Summarise, whose cities compare TradeRoute values.
  game.ComputeTradeNetworks();
  Summarise(game);
}

void GameByHandle::Summarise(Game& game) {
  const int32_t inPlay = std::clamp(game.playerCount, 0, Game::maxPlayers);
  const CIV::Player* first = PlayerAt(game, viewingPlayer);
  // The scale for every player's culture value; with no player 1 it is 0, and all values are 0.
  const float r = float(first ? first->TotalCulture : 0) * (1.0f / 600.0f);

  for (int32_t i = 0; i < inPlay; ++i) {
    // Appended before the null check so index i is always slot i, even when the player table is
    // missing.
    players.Insert(PlayerInfo2(), INT32_MAX);
    const CIV::Player* player = PlayerAt(game, i);
    if (!player) continue;
    PlayerSummary& summary = players[i].info;
    if (player->RaceNo >= 0 && player->RaceNo < game.raceCount && game.races)
      CopyText(summary.country, game.races[player->RaceNo].civilizationName.c_str());
    if (player->Government >= 0 && player->Government < game.governmentTypeCount &&
        game.governmentTypes)
      CopyText(summary.government, game.governmentTypes[player->Government].name.c_str());
    summary.cultureValue = CultureValue(player->TotalCulture, r);
  }

  int32_t land = 0;
  if (game.tiles) SummariseTiles(game, *this, land);
  dominationLimit = DominationLimit(game.savMajorVersion, land);

  const CityLookups lookups(game);
  for (int32_t c = 0; c < game.cities.Count(); ++c) {
    const CIV::City& city = game.cities[c];
    // Cities of slots not in play are dropped; the rest are appended in the game's city order.
    if (city.Owner < 0 || city.Owner >= players.Count()) continue;
    CityInfo cityInfo;
    SummariseCity(game, lookups, city, cityInfo);
    players[city.Owner].cities.Insert(cityInfo, INT32_MAX);
  }

  if (game.WorldSize >= 0 && game.WorldSize < game.worldSizeInfoCount && game.worldSizeInfos)
    CopyText(info.worldSize, game.worldSizeInfos[game.WorldSize].name.c_str());
  info.width = game.Width;
  info.height = game.Height;
  // Difficulty comes from player 1; without player 1, or with a value out of range, the text stays
  // empty from the constructor's zeroing.
  const int32_t difficulty = first ? first->Difficulty : -1;
  if (difficulty >= 0 && difficulty < game.difficultyLevelCount && game.difficultyLevels)
    CopyText(info.difficulty, game.difficultyLevels[difficulty].name.c_str());
}
