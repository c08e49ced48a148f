// Trade networks: for every player but the barbarians, which tiles its trade can use and which
// of them are joined. Each tile's TradeRoute entry of the player becomes the smallest tile index
// of its network, or -1 when the player's trade cannot use the tile.
#include <algorithm>
#include <memory>

#include "civ/Game.h"

namespace CIV {

namespace {

constexpr int32_t coast = 9;
constexpr int32_t sea = 10;
constexpr int32_t ocean = 11;

constexpr int32_t routeBits = 0x03;
constexpr int32_t routeBlocked = 0x40;
constexpr int32_t harbourBit = 0x100000;
constexpr int32_t airportBit = 0x200000;

constexpr int32_t offsets[8][2] = {{0, -2}, {-1, -1}, {1, -1}, {-2, 0},
                                   {2, 0},  {-1, 1},  {1, 1},  {0, 2}};

bool IsSlot(int32_t slot) { return slot >= 0 && slot < Game::maxPlayers; }

int32_t FindRoot(const int32_t* parent, int32_t i) {
  while (parent[i] != i) i = parent[i];
  return i;
}

// Hangs every entry from i up to its root directly under `root`.
void Compress(int32_t* parent, int32_t i, int32_t root) {
  while (true) {
    int32_t next = parent[i];
    parent[i] = root;
    if (next == i) break;
    i = next;
  }
}

}  // namespace

void Game::ComputeTradeNetworks() {
  int32_t inPlay = std::min(playerCount, maxPlayers);
  for (int32_t p = 1; p < inPlay; ++p) ComputeTradeNetwork(p);
}

void Game::GetNeighbours(int32_t x, int32_t y, int32_t neighbours[8]) const {
  for (int k = 0; k < 8; ++k) {
    int64_t nx = int64_t(x) + offsets[k][0];
    int64_t ny = int64_t(y) + offsets[k][1];
    if (nx >= Width) nx -= Width;
    if (nx < 0) nx += Width;
    bool onMap = nx >= 0 && nx < Width && ny >= 0 && ny < Height;
    neighbours[k] = onMap ? int32_t((int64_t(Width) * ny + nx) / 2) : -1;
  }
}

bool Game::IsWaterTile(const Tile& tile) {
  return tile.Terrain == coast || tile.Terrain == sea || tile.Terrain == ocean;
}

bool Game::IsTileExploredBy(const Tile& tile, int32_t player) {
  return IsSlot(player) && (uint32_t(tile.ExploredByBits) >> player & 1) != 0;
}

bool Game::HasEnemyUnitAt(int32_t x, int32_t y, int32_t player) {
  if (!players || !IsSlot(player)) return false;
  Unit key;
  key.X = x;
  key.Y = y;
  int32_t index = unitsByPosition.Find(&key, true);
  if (index < 0) return false;
  int32_t owner = unitsByPosition[index]->Owner;
  return IsSlot(owner) && players[player].WarStatus[owner] > 0;
}

bool Game::IsAtWarWithTileOwner(const Tile& tile, int32_t player) const {
  return players && IsSlot(player) && tile.OwnerCiv > 0 && IsSlot(tile.OwnerCiv) &&
         players[player].WarStatus[tile.OwnerCiv] > 0;
}

bool Game::HasEmbargoWithTileOwner(const Tile& tile, int32_t player) const {
  if (!players || !IsSlot(player) || !IsSlot(tile.OwnerCiv)) return false;
  return players[tile.OwnerCiv].Embargos[player] > 0 ||
         players[player].Embargos[tile.OwnerCiv] > 0;
}

bool Game::IsRouteTile(const Tile& tile) {
  return (tile.OverlayBits & routeBits) != 0 && (tile.OverlayBits & routeBlocked) == 0;
}

namespace {

// True when one of the city's buildings is of a type with `bit` in its improvement flags; a
// type outside the game's table has none.
bool HasBuildingWith(const City& city, const BuildingType* types, int32_t typeCount, int32_t bit) {
  for (int32_t k = 0; k < city.Buildings.Count(); ++k) {
    int32_t type = city.Buildings[k].Type;
    if (type >= 0 && type < typeCount && (types[type].improvementsBits & bit)) return true;
  }
  return false;
}

}  // namespace

bool Game::IsHarbourCityTile(const Tile& tile) {
  if (tile.CityID < 0) return false;
  const City* city = FindCityById(tile.CityID);
  return city && HasBuildingWith(*city, buildingTypes, buildingTypeCount, harbourBit);
}

bool Game::CityHasAirport(const City& city) const {
  return HasBuildingWith(city, buildingTypes, buildingTypeCount, airportBit);
}

bool Game::IsAtWarWithCityOwner(const City& city, int32_t player) const {
  return players && IsSlot(player) && city.Owner > 0 && IsSlot(city.Owner) &&
         players[player].WarStatus[city.Owner] > 0;
}

bool Game::HasEmbargoFromCityOwner(const City& city, int32_t player) const {
  return players && IsSlot(player) && IsSlot(city.Owner) &&
         players[city.Owner].Embargos[player] > 0;
}

bool Game::CanConnectTiles(int32_t a, int32_t b) {
  const Tile& first = tiles[a];
  const Tile& second = tiles[b];
  bool firstWater = IsWaterTile(first);
  bool secondWater = IsWaterTile(second);
  if (firstWater && secondWater) return true;
  if (firstWater) return IsHarbourCityTile(second);
  if (secondWater) return IsHarbourCityTile(first);
  return IsRouteTile(first) && IsRouteTile(second);
}

void Game::ComputeTradeNetwork(int32_t p) {
  // Only a tile table that matches the map's size can be addressed by coordinates.
  if (!players || !IsSlot(p) || !tiles || Width <= 0 || Height <= 0 || Width % 2 != 0 ||
      int64_t(Width) * Height / 2 != tileCount)
    return;
  const Player& player = players[p];
  std::unique_ptr<int32_t[]> parent(new int32_t[size_t(tileCount)]);

  int32_t i = 0;
  for (int32_t y = 0; y < Height; ++y) {
    for (int32_t x = y & 1; x < Width; x += 2, ++i) {
      const Tile& tile = tiles[i];
      bool usable = false;
      if (!HasEnemyUnitAt(x, y, p) && !IsAtWarWithTileOwner(tile, p) &&
          !HasEmbargoWithTileOwner(tile, p)) {
        switch (tile.Terrain) {
          case coast: usable = IsTileExploredBy(tile, p); break;
          case sea: usable = player.HasSeaTrade && IsTileExploredBy(tile, p); break;
          case ocean: usable = player.HasOceanTrade && IsTileExploredBy(tile, p); break;
          default: usable = IsRouteTile(tile); break;
        }
      }
      parent[i] = usable ? i : -1;
    }
  }

  // Airport cities form one network rooted at the smallest of their tile indexes. A city off
  // the map has no tile to join.
  QUIV::ArrayByVal<int> airports(0, 16, 32);
  int32_t root = INT32_MAX;
  for (int32_t c = 0; c < cities.Count(); ++c) {
    const City& city = cities[c];
    if (IsAtWarWithCityOwner(city, p) || HasEmbargoFromCityOwner(city, p) || !CityHasAirport(city))
      continue;
    if (city.X < 0 || city.X >= Width || city.Y < 0 || city.Y >= Height) continue;
    int32_t t = int32_t((int64_t(city.Y) * Width + city.X) / 2);
    airports.Insert(t, INT32_MAX);
    root = std::min(root, t);
  }
  for (int32_t k = 0; k < airports.Count(); ++k) parent[airports[k]] = root;

  i = 0;
  int32_t neighbours[8];
  for (int32_t y = 0; y < Height; ++y) {
    for (int32_t x = y & 1; x < Width; x += 2, ++i) {
      if (parent[i] == -1) continue;
      GetNeighbours(x, y, neighbours);
      for (int32_t n : neighbours) {
        if (n <= i || parent[n] == -1) continue;
        int32_t ri = FindRoot(parent.get(), i);
        int32_t rn = FindRoot(parent.get(), n);
        if (ri == rn || !CanConnectTiles(i, n)) continue;
        int32_t r = std::min(ri, rn);
        Compress(parent.get(), i, r);
        Compress(parent.get(), n, r);
      }
    }
  }

  for (int32_t t = 0; t < tileCount; ++t) {
    if (parent[t] != -1) parent[t] = FindRoot(parent.get(), t);
    tiles[t].TradeRoute[p] = parent[t];
  }
}

}  // namespace CIV
