// Trade networks: for every player but the barbarians, which tiles its trade can use and which
// of them are joined. Each tile's TradeRoute entry of the player becomes the smallest tile index
// of its network, or -1 when the player's trade cannot use the tile.
#include <algorithm>
#include <vector>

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

namespace {

// Only a tile table that matches the map's size can be addressed by coordinates.
bool HasAddressableMap(const Game& game) {
  return game.players && game.tiles && game.Width > 0 && game.Height > 0 && game.Width % 2 == 0 &&
         int64_t(game.Width) * game.Height / 2 == game.tileCount;
}

// Stands for an owner outside the player slots: never at war, never under embargo.
constexpr uint8_t noSlot = Game::maxPlayers;

uint8_t SlotOrNone(int32_t owner) { return IsSlot(owner) ? uint8_t(owner) : noSlot; }

// What the networks of all players read of the map, gathered once into a flat table so that
// each player's pass reads neither the large tile records nor the unit index.
class TradeMap {
public:
  explicit TradeMap(Game& g) : game(g), facts(size_t(g.tileCount)) {
    int32_t i = 0;
    for (int32_t y = 0; y < g.Height; ++y) {
      for (int32_t x = y & 1; x < g.Width; x += 2, ++i) {
        const Tile& tile = g.tiles[i];
        Facts& f = facts[size_t(i)];
        g.GetNeighbours(x, y, f.neighbours);
        f.explored = uint32_t(tile.ExploredByBits);
        f.terrain = tile.Terrain;
        f.water = Game::IsWaterTile(tile);
        f.route = Game::IsRouteTile(tile);
        f.owner = SlotOrNone(tile.OwnerCiv);
      }
    }
    // HasEnemyUnitAt asks the position index for a tile's unit; the same question, asked once
    // for each tile that has a unit, finds the same unit (a tile without one finds none).
    const QUIV::ArrayByRef<Unit>& units = g.unitsByPosition;
    std::vector<bool> asked(size_t(g.tileCount), false);
    for (int32_t k = 0; k < units.Count(); ++k) {
      const Unit& unit = *units[k];
      // Tiles exist where x has the parity of y.
      if (unit.X < 0 || unit.X >= g.Width || unit.Y < 0 || unit.Y >= g.Height ||
          ((unit.X ^ unit.Y) & 1) != 0)
        continue;
      size_t t = size_t((int64_t(unit.Y) * g.Width + unit.X) / 2);
      if (asked[t]) continue;
      asked[t] = true;
      int32_t found = units.Find(&unit, true);
      facts[t].unitOwner = found < 0 ? noSlot : SlotOrNone(units[found]->Owner);
    }
  }

  // Player p's network: per tile the smallest tile index of its network, or -1.
  std::vector<int32_t> Network(int32_t p) {
    const Player& player = game.players[p];
    // Per owner slot (and noSlot): a unit of that owner, or a tile it owns, closes the tile.
    bool enemyUnit[noSlot + 1] = {};
    bool closedTile[noSlot + 1] = {};
    for (int32_t o = 0; o < Game::maxPlayers; ++o) {
      enemyUnit[o] = player.WarStatus[o] > 0;
      closedTile[o] = (o > 0 && player.WarStatus[o] > 0) || game.players[o].Embargos[p] > 0 ||
                      player.Embargos[o] > 0;
    }
    const uint32_t exploredBit = uint32_t(1) << p;

    const int32_t tileCount = game.tileCount;
    std::vector<int32_t> parent(static_cast<size_t>(tileCount));
    for (int32_t i = 0; i < tileCount; ++i) {
      const Facts& f = facts[size_t(i)];
      bool usable = false;
      if (!enemyUnit[f.unitOwner] && !closedTile[f.owner]) {
        bool explored = (f.explored & exploredBit) != 0;
        switch (f.terrain) {
          case coast: usable = explored; break;
          case sea: usable = player.HasSeaTrade && explored; break;
          case ocean: usable = player.HasOceanTrade && explored; break;
          default: usable = f.route; break;
        }
      }
      parent[size_t(i)] = usable ? i : -1;
    }

    // Airport cities form one network rooted at the smallest of their tile indexes. A city off
    // the map has no tile to join.
    QUIV::ArrayByVal<int> airports(0, 16, 32);
    int32_t root = INT32_MAX;
    for (int32_t c = 0; c < game.cities.Count(); ++c) {
      const City& city = game.cities[c];
      if (game.IsAtWarWithCityOwner(city, p) || game.HasEmbargoFromCityOwner(city, p) ||
          !game.CityHasAirport(city))
        continue;
      if (city.X < 0 || city.X >= game.Width || city.Y < 0 || city.Y >= game.Height) continue;
      int32_t t = int32_t((int64_t(city.Y) * game.Width + city.X) / 2);
      airports.Insert(t, INT32_MAX);
      root = std::min(root, t);
    }
    for (int32_t k = 0; k < airports.Count(); ++k) parent[size_t(airports[k])] = root;

    int32_t* const up = parent.data();
    for (int32_t i = 0; i < tileCount; ++i) {
      if (up[i] == -1) continue;
      for (int32_t n : facts[size_t(i)].neighbours) {
        if (n <= i || up[n] == -1) continue;
        int32_t ri = FindRoot(up, i);
        int32_t rn = FindRoot(up, n);
        if (ri == rn || !CanConnect(i, n)) continue;
        int32_t r = std::min(ri, rn);
        Compress(up, i, r);
        Compress(up, n, r);
      }
    }
    for (int32_t t = 0; t < tileCount; ++t)
      if (up[t] != -1) up[t] = FindRoot(up, t);
    return parent;
  }

private:
  struct Facts {
    int32_t neighbours[8];
    uint32_t explored = 0;
    int32_t terrain = 0;
    bool water = false;
    bool route = false;
    uint8_t owner = noSlot;      // the tile's owner
    uint8_t unitOwner = noSlot;  // the owner of the unit HasEnemyUnitAt finds there
    int8_t harbour = unknown;    // IsHarbourCityTile, looked up on first use
  };
  static constexpr int8_t unknown = -1;

  // CanConnectTiles.
  bool CanConnect(int32_t a, int32_t b) {
    const Facts& first = facts[size_t(a)];
    const Facts& second = facts[size_t(b)];
    if (first.water && second.water) return true;
    if (first.water) return IsHarbour(b);
    if (second.water) return IsHarbour(a);
    return first.route && second.route;
  }

  bool IsHarbour(int32_t t) {
    int8_t& known = facts[size_t(t)].harbour;
    if (known == unknown) known = game.IsHarbourCityTile(game.tiles[t]) ? 1 : 0;
    return known != 0;
  }

  Game& game;
  std::vector<Facts> facts;
};

}  // namespace

void Game::ComputeTradeNetworks() {
  int32_t inPlay = std::min(playerCount, maxPlayers);
  if (inPlay <= 1 || !HasAddressableMap(*this)) return;
  TradeMap map(*this);
  std::vector<std::vector<int32_t>> networks;
  for (int32_t p = 1; p < inPlay; ++p) networks.push_back(map.Network(p));
  // Tile by tile, so that each tile record is written once.
  for (int32_t t = 0; t < tileCount; ++t)
    for (int32_t p = 1; p < inPlay; ++p) tiles[t].TradeRoute[p] = networks[size_t(p - 1)][size_t(t)];
}

void Game::ComputeTradeNetwork(int32_t p) {
  if (!IsSlot(p) || !HasAddressableMap(*this)) return;
  std::vector<int32_t> network = TradeMap(*this).Network(p);
  for (int32_t t = 0; t < tileCount; ++t) tiles[t].TradeRoute[p] = network[size_t(t)];
}

}  // namespace CIV
