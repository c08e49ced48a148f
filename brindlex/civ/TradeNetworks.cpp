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
constexpr int32_t noSlot = Game::maxPlayers;

int32_t SlotOrNone(int32_t owner) { return IsSlot(owner) ? owner : noSlot; }

// What the networks of all players read of the map, gathered once: per tile the players whose
// trade may use it (one bit per player slot), and the pairs of neighbouring tiles that can join.
// Each player's pass then reads neither the large tile records nor the unit index.
class TradeMap {
public:
  explicit TradeMap(Game& g) : game(g), usable(size_t(g.tileCount)), kind(size_t(g.tileCount)) {
    // Per owner slot (and noSlot): the players for whom a unit of that owner, or a tile it owns,
    // closes the tile.
    uint32_t enemyUnit[noSlot + 1] = {};
    uint32_t closedTile[noSlot + 1] = {};
    uint32_t seaTrade = 0, oceanTrade = 0;
    for (int32_t p = 0; p < Game::maxPlayers; ++p) {
      const Player& player = g.players[p];
      const uint32_t bit = uint32_t(1) << p;
      for (int32_t o = 0; o < Game::maxPlayers; ++o) {
        if (player.WarStatus[o] > 0) enemyUnit[o] |= bit;
        if ((o > 0 && player.WarStatus[o] > 0) || g.players[o].Embargos[p] > 0 ||
            player.Embargos[o] > 0)
          closedTile[o] |= bit;
      }
      if (player.HasSeaTrade) seaTrade |= bit;
      if (player.HasOceanTrade) oceanTrade |= bit;
    }

    // HasEnemyUnitAt asks the position index for a tile's unit; the same question, asked once
    // for each tile that has a unit, finds the same unit (a tile without one finds none).
    std::vector<int32_t> unitOwner(size_t(g.tileCount), noSlot);
    std::vector<bool> asked(size_t(g.tileCount), false);
    const QUIV::ArrayByRef<Unit>& units = g.unitsByPosition;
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
      unitOwner[t] = found < 0 ? noSlot : SlotOrNone(units[found]->Owner);
    }

    for (int32_t i = 0; i < g.tileCount; ++i) {
      const Tile& tile = g.tiles[i];
      const uint32_t open =
          ~(enemyUnit[unitOwner[size_t(i)]] | closedTile[SlotOrNone(tile.OwnerCiv)]);
      const uint32_t explored = uint32_t(tile.ExploredByBits);
      switch (tile.Terrain) {
        case coast: usable[size_t(i)] = open & explored; break;
        case sea: usable[size_t(i)] = open & explored & seaTrade; break;
        case ocean: usable[size_t(i)] = open & explored & oceanTrade; break;
        default: usable[size_t(i)] = Game::IsRouteTile(tile) ? open : 0; break;
      }
      kind[size_t(i)] = uint8_t((Game::IsWaterTile(tile) ? water : 0) |
                                (Game::IsRouteTile(tile) ? route : 0));
    }

    // Tiles that some player's pass may take although their own bit says no: airport cities.
    std::vector<bool> airport(size_t(g.tileCount), false);
    for (int32_t c = 0; c < g.cities.Count(); ++c) {
      const City& city = g.cities[c];
      if (city.X >= 0 && city.X < g.Width && city.Y >= 0 && city.Y < g.Height &&
          g.CityHasAirport(city))
        airport[size_t((int64_t(city.Y) * g.Width + city.X) / 2)] = true;
    }

    // The pairs a pass tries, in the order it tries them: each tile with its neighbours of
    // higher index. A pair no pass can take (a tile no player may ever use) is left out.
    std::vector<int8_t> harbour(size_t(g.tileCount), unknown);
    auto anyUse = [&](int32_t t) { return usable[size_t(t)] != 0 || airport[size_t(t)]; };
    int32_t i = 0;
    int32_t neighbours[8];
    for (int32_t y = 0; y < g.Height; ++y) {
      for (int32_t x = y & 1; x < g.Width; x += 2, ++i) {
        if (!anyUse(i)) continue;
        g.GetNeighbours(x, y, neighbours);
        for (int32_t n : neighbours)
          if (n > i && anyUse(n) && CanConnect(i, n, harbour)) links.push_back({i, n});
      }
    }
  }

  // Player p's network: per tile the smallest tile index of its network, or -1.
  std::vector<int32_t> Network(int32_t p) const {
    const int32_t tileCount = game.tileCount;
    std::vector<int32_t> parent(static_cast<size_t>(tileCount));
    int32_t* const up = parent.data();
    for (int32_t i = 0; i < tileCount; ++i) up[i] = (usable[size_t(i)] >> p & 1) != 0 ? i : -1;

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
    for (int32_t k = 0; k < airports.Count(); ++k) up[airports[k]] = root;

    for (const Link& link : links) {
      if (up[link.a] == -1 || up[link.b] == -1) continue;
      int32_t ra = FindRoot(up, link.a);
      int32_t rb = FindRoot(up, link.b);
      if (ra == rb) continue;
      int32_t r = std::min(ra, rb);
      Compress(up, link.a, r);
      Compress(up, link.b, r);
    }
    for (int32_t t = 0; t < tileCount; ++t)
      if (up[t] != -1) up[t] = FindRoot(up, t);
    return parent;
  }

private:
  struct Link {
    int32_t a, b;
  };
  static constexpr int8_t unknown = -1;
  // Bits of a tile's kind: IsWaterTile and IsRouteTile.
  static constexpr uint8_t water = 1;
  static constexpr uint8_t route = 2;

  // CanConnectTiles, with each tile's harbour looked up once.
  bool CanConnect(int32_t a, int32_t b, std::vector<int8_t>& harbour) const {
    const uint8_t first = kind[size_t(a)];
    const uint8_t second = kind[size_t(b)];
    if ((first & second & water) != 0) return true;
    if ((first & water) != 0) return IsHarbour(b, harbour);
    if ((second & water) != 0) return IsHarbour(a, harbour);
    return (first & second & route) != 0;
  }

  bool IsHarbour(int32_t t, std::vector<int8_t>& harbour) const {
    int8_t& known = harbour[size_t(t)];
    if (known == unknown) known = game.IsHarbourCityTile(game.tiles[t]) ? 1 : 0;
    return known != 0;
  }

  Game& game;
  std::vector<uint32_t> usable;  // per tile: bit p when player p's trade may use it
  std::vector<uint8_t> kind;     // per tile: water and route bits
  std::vector<Link> links;       // neighbouring tiles that can join, in the order tried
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
