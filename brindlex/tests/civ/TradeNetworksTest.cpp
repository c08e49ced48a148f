// Trade networks on small games built in memory.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "civ/Game.h"

using CIV::Game;

namespace {

constexpr int32_t grassland = 2;
constexpr int32_t coast = 9;
constexpr int32_t sea = 10;
constexpr int32_t ocean = 11;
constexpr int32_t road = 0x01;
constexpr int32_t railroad = 0x02;
constexpr int32_t harbour = 0x100000;
constexpr int32_t airport = 0x200000;

// A map of grassland without roads, player 1 in play with two rivals, and a building table of a
// plain building (0), a harbour (1) and an airport (2).
class TradeMap : public testing::Test {
protected:
  void Make(int32_t width, int32_t height, int32_t players = 4) {
    game.Width = width;
    game.Height = height;
    game.tileCount = width * height / 2;
    game.tiles = new CIV::Tile[size_t(game.tileCount)];
    for (int32_t i = 0; i < game.tileCount; ++i) {
      game.tiles[i].Terrain = grassland;
      game.tiles[i].CityID = -1;
      for (int32_t& route : game.tiles[i].TradeRoute) route = 1234;
    }
    game.playerCount = players;
    game.players = new CIV::Player[Game::maxPlayers];
    game.buildingTypeCount = 3;
    game.buildingTypes = new CIV::BuildingType[3];
    game.buildingTypes[1].improvementsBits = harbour;
    game.buildingTypes[2].improvementsBits = airport;
  }

  CIV::Tile& At(int32_t x, int32_t y) { return game.tiles[(game.Width * y + x) / 2]; }
  static int32_t Index(const Game& g, int32_t x, int32_t y) { return (g.Width * y + x) / 2; }

  void AddCity(int32_t id, int32_t x, int32_t y, int32_t owner, std::vector<int32_t> buildings) {
    CIV::City city;
    city.ID = id;
    city.X = x;
    city.Y = y;
    city.Owner = owner;
    for (int32_t type : buildings) city.Buildings.Insert({type, 0, owner, 0}, INT32_MAX);
    game.cities.Insert(city, INT32_MAX);
    game.cities.Sort();
    if (x >= 0 && x < game.Width && y >= 0 && y < game.Height) At(x, y).CityID = id;
  }

  void AddUnit(int32_t id, int32_t x, int32_t y, int32_t owner) {
    CIV::Unit unit;
    unit.ID = id;
    unit.X = x;
    unit.Y = y;
    unit.Owner = owner;
    game.units.Insert(unit, INT32_MAX);
    game.unitsByPosition.DetachRange(0, game.unitsByPosition.Count());
    for (int32_t k = 0; k < game.units.Count(); ++k)
      game.unitsByPosition.Insert(game.units.At(k), INT32_MAX);
    game.unitsByPosition.Sort();
  }

  int32_t Route(int32_t x, int32_t y, int32_t player = 1) { return At(x, y).TradeRoute[player]; }

  Game game;
};

TEST_F(TradeMap, NeighboursWrapInXButNotInY) {
  Make(8, 6);
  int32_t n[8];
  game.GetNeighbours(7, 1, n);  // last column
  const int32_t lastColumn[8] = {-1, Index(game, 6, 0), Index(game, 0, 0), Index(game, 5, 1),
                                 Index(game, 1, 1), Index(game, 6, 2), Index(game, 0, 2),
                                 Index(game, 7, 3)};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(n[k], lastColumn[k]) << k;
  game.GetNeighbours(6, 4, n);  // x + 2 reaches the first column
  EXPECT_EQ(n[4], Index(game, 0, 4));
  game.GetNeighbours(0, 4, n);  // and back
  EXPECT_EQ(n[1], Index(game, 7, 3));
  EXPECT_EQ(n[3], Index(game, 6, 4));
  game.GetNeighbours(1, 5, n);  // the last row has nothing below it
  EXPECT_EQ(n[5], -1);
  EXPECT_EQ(n[6], -1);
  EXPECT_EQ(n[7], -1);
  EXPECT_EQ(n[0], Index(game, 1, 3));
}

TEST_F(TradeMap, RoutesJoinUnlessBlocked) {
  Make(8, 6);
  At(2, 2).OverlayBits = road;
  At(3, 3).OverlayBits = railroad;
  At(4, 4).OverlayBits = road | 0x40;  // blocked
  At(5, 5).OverlayBits = road;
  At(6, 2).OverlayBits = road;  // alone
  game.ComputeTradeNetworks();
  EXPECT_EQ(Route(2, 2), Index(game, 2, 2));
  EXPECT_EQ(Route(3, 3), Index(game, 2, 2));
  EXPECT_EQ(Route(4, 4), -1);
  EXPECT_EQ(Route(5, 5), Index(game, 5, 5));
  EXPECT_EQ(Route(6, 2), Index(game, 6, 2));
  EXPECT_EQ(Route(0, 0), -1);  // no road
  // The barbarians and the slots out of play keep what the save held.
  EXPECT_EQ(At(2, 2).TradeRoute[0], 1234);
  EXPECT_EQ(At(2, 2).TradeRoute[4], 1234);
  EXPECT_EQ(At(2, 2).TradeRoute[3], Index(game, 2, 2));
}

// Two roads grow apart and meet where the tile visited first belongs to the network with the
// larger identifier: the joined network keeps the smaller one.
TEST_F(TradeMap, NetworksThatMeetKeepTheSmallestIndex) {
  Make(12, 6);
  const int32_t right[4][2] = {{10, 0}, {9, 1}, {8, 2}, {7, 3}};  // from index 5
  const int32_t left[3][2] = {{2, 2}, {3, 3}, {5, 3}};            // from index 13
  for (const auto& xy : right) At(xy[0], xy[1]).OverlayBits = road;
  for (const auto& xy : left) At(xy[0], xy[1]).OverlayBits = road;
  game.ComputeTradeNetwork(1);
  for (const auto& xy : right) EXPECT_EQ(Route(xy[0], xy[1]), 5) << xy[0] << "," << xy[1];
  for (const auto& xy : left) EXPECT_EQ(Route(xy[0], xy[1]), 5) << xy[0] << "," << xy[1];
}

TEST_F(TradeMap, RoutesJoinAcrossTheWrap) {
  Make(8, 6);
  At(7, 1).OverlayBits = road;
  At(0, 2).OverlayBits = road;
  At(1, 3).OverlayBits = road;
  // The top and bottom rows do not touch.
  At(4, 0).OverlayBits = road;
  At(5, 5).OverlayBits = road;
  game.ComputeTradeNetworks();
  EXPECT_EQ(Route(0, 2), Index(game, 7, 1));
  EXPECT_EQ(Route(1, 3), Index(game, 7, 1));
  EXPECT_EQ(Route(4, 0), Index(game, 4, 0));
  EXPECT_EQ(Route(5, 5), Index(game, 5, 5));
}

TEST_F(TradeMap, WaterNeedsExplorationAndTheTradeFlags) {
  struct Case {
    int32_t terrain;
    bool explored, seaTrade, oceanTrade, usable;
  } cases[] = {
      {coast, true, false, false, true},  {coast, false, true, true, false},
      {sea, true, false, true, false},    {sea, true, true, false, true},
      {sea, false, true, true, false},    {ocean, true, true, false, false},
      {ocean, true, false, true, true},
  };
  for (const Case& c : cases) {
    Make(4, 2);
    At(0, 0).Terrain = c.terrain;
    At(0, 0).ExploredByBits = c.explored ? 0x2 : 0x4;
    game.players[1].HasSeaTrade = c.seaTrade;
    game.players[1].HasOceanTrade = c.oceanTrade;
    game.ComputeTradeNetwork(1);
    EXPECT_EQ(Route(0, 0), c.usable ? 0 : -1) << c.terrain << c.explored << c.seaTrade;
    game.Clear();
  }
}

TEST_F(TradeMap, WaterJoinsWaterButLandOnlyThroughAHarbour) {
  Make(12, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = y & 1; x < 12; x += 2) At(x, y).ExploredByBits = 0x2;
  At(5, 3).Terrain = coast;
  At(6, 4).Terrain = coast;
  AddCity(10, 7, 5, 1, {0, 1});  // harbour, next to (6, 4)
  At(7, 5).OverlayBits = road;
  AddCity(11, 4, 2, 1, {0});  // no harbour, next to (5, 3)
  At(4, 2).OverlayBits = road;
  At(4, 4).OverlayBits = road;  // next to both water tiles and to city 11
  game.ComputeTradeNetworks();
  int32_t water = Index(game, 5, 3);
  EXPECT_EQ(Route(6, 4), water);
  EXPECT_EQ(Route(7, 5), water);
  EXPECT_EQ(Route(4, 2), Index(game, 4, 2));
  EXPECT_EQ(Route(4, 4), Index(game, 4, 2));
}

TEST_F(TradeMap, AirportsFormOneNetworkRootedAtTheSmallestIndex) {
  Make(16, 8);
  AddCity(1, 13, 7, 1, {2});   // on no road
  AddCity(2, 4, 2, 2, {0, 2});
  AddCity(3, 9, 5, 3, {2});    // its owner has an embargo against player 1: left out
  AddCity(4, 1, 5, 2, {2});    // player 1's embargo against owner 2 alone does not matter
  AddCity(5, 10, 6, 2, {1});   // a harbour is no airport
  game.players[3].Embargos[1] = 1;
  game.players[1].Embargos[2] = 1;
  game.ComputeTradeNetwork(1);
  int32_t root = Index(game, 4, 2);
  EXPECT_EQ(Route(13, 7), root);
  EXPECT_EQ(Route(4, 2), root);
  EXPECT_EQ(Route(1, 5), root);
  EXPECT_EQ(Route(9, 5), -1);
  EXPECT_EQ(Route(10, 6), -1);
  // At war with owner 2, only the first city is left.
  game.players[1].WarStatus[2] = 1;
  game.ComputeTradeNetwork(1);
  EXPECT_EQ(Route(13, 7), Index(game, 13, 7));
  EXPECT_EQ(Route(4, 2), -1);
  EXPECT_EQ(Route(1, 5), -1);
}

// An airport city on a tile no trade could use otherwise still joins what lies around it: here
// the explored coast beside its harbour, which thereby joins the far airport's network.
TEST_F(TradeMap, AnAirportTileJoinsItsNeighbours) {
  Make(16, 8);
  At(3, 3).Terrain = coast;
  At(3, 3).ExploredByBits = 1 << 1;
  AddCity(1, 2, 2, 1, {1, 2});  // harbour and airport, on no road
  AddCity(2, 13, 7, 1, {2});
  game.ComputeTradeNetworks();
  EXPECT_EQ(Route(3, 3), Index(game, 2, 2));
  EXPECT_EQ(Route(13, 7), Index(game, 2, 2));
  EXPECT_EQ(Route(3, 3, 2), -1);  // player 2 has not explored the coast
}

TEST_F(TradeMap, WarAndEmbargoCloseTiles) {
  Make(8, 6);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = y & 1; x < 8; x += 2) At(x, y).OverlayBits = road;
  At(2, 2).OwnerCiv = 2;  // at war with player 1
  At(4, 2).OwnerCiv = 3;  // embargo of owner 3 against player 1
  At(6, 2).OwnerCiv = 3;
  AddUnit(1, 3, 3, 2);  // enemy unit
  AddUnit(2, 5, 5, 3);  // unit at peace
  game.players[1].WarStatus[2] = 1;
  game.players[3].Embargos[1] = 1;
  game.ComputeTradeNetwork(1);
  EXPECT_EQ(Route(2, 2), -1);
  EXPECT_EQ(Route(4, 2), -1);
  EXPECT_EQ(Route(3, 3), -1);
  EXPECT_EQ(Route(5, 5), 0);
  // Player 3 is at war with nobody and sees its own tiles.
  game.ComputeTradeNetwork(3);
  EXPECT_EQ(At(4, 2).TradeRoute[3], 0);
}

// Which side of a war or an embargo closes a tile or leaves an airport out, and how the
// barbarians' slot 0 counts: as a tile or city owner it is never at war, yet its embargo counts;
// its units count like anyone's.
TEST_F(TradeMap, WarAndEmbargoSidesAndTheBarbarianSlot) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    bool usable;
  } cases[] = {
      {"tile of slot 0, at war with slot 0",
       [this] {
         At(4, 2).OwnerCiv = 0;
         game.players[1].WarStatus[0] = 1;
       },
       true},
      {"tile of slot 0, its embargo against player 1",
       [this] { game.players[0].Embargos[1] = 1; }, false},
      {"tile of owner 2, player 1's own embargo against it",
       [this] {
         At(4, 2).OwnerCiv = 2;
         game.players[1].Embargos[2] = 1;
       },
       false},
      {"tile of owner 2, an embargo of 2 against someone else",
       [this] {
         At(4, 2).OwnerCiv = 2;
         game.players[2].Embargos[3] = 1;
       },
       true},
      {"barbarian unit, at war with slot 0",
       [this] {
         AddUnit(1, 4, 2, 0);
         game.players[1].WarStatus[0] = 1;
       },
       false},
      {"barbarian unit, at peace", [this] { AddUnit(1, 4, 2, 0); }, true},
  };
  for (const Case& c : cases) {
    Make(8, 6);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = y & 1; x < 8; x += 2) At(x, y).OverlayBits = road;
    c.setUp();
    game.ComputeTradeNetwork(1);
    EXPECT_EQ(Route(4, 2), c.usable ? 0 : -1) << c.what;
    game.Clear();
  }

  // Airports: an owner of slot 0 is never at war, but its embargo counts.
  Make(8, 6);
  AddCity(1, 2, 2, 0, {2});
  AddCity(2, 6, 4, 1, {2});
  game.players[1].WarStatus[0] = 1;
  game.ComputeTradeNetwork(1);
  EXPECT_EQ(Route(6, 4), Index(game, 2, 2));
  game.players[0].Embargos[1] = 1;
  game.ComputeTradeNetwork(1);
  EXPECT_EQ(Route(2, 2), -1);
  EXPECT_EQ(Route(6, 4), Index(game, 6, 4));
}

TEST_F(TradeMap, OwnersBeyondThePlayerSlotsIndexNothing) {
  Make(8, 6);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = y & 1; x < 8; x += 2) At(x, y).OverlayBits = road;
  At(2, 2).OwnerCiv = 255;
  At(4, 2).OwnerCiv = 32;
  AddUnit(1, 3, 3, 100);
  AddUnit(2, 5, 3, -7);
  AddCity(1, 6, 4, 255, {2, 1, 77, -3});
  AddCity(2, 200, 4, 1, {2});  // off the map
  AddCity(3, 0, -2, 1, {2});
  game.ComputeTradeNetwork(1);
  EXPECT_EQ(Route(2, 2), 0);
  EXPECT_EQ(Route(4, 2), 0);
  EXPECT_EQ(Route(3, 3), 0);
  EXPECT_EQ(Route(6, 4), 0);
}

// Enemy units whose position is no tile of the diamond grid (x without the parity of y, or off
// the map) close no tile, not even the one their coordinates would index.
TEST_F(TradeMap, EnemyUnitsOffTheGridCloseNothing) {
  Make(8, 6);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = y & 1; x < 8; x += 2) At(x, y).OverlayBits = road;
  game.players[1].WarStatus[2] = 1;
  AddUnit(1, 4, 3, 2);
  AddUnit(2, 2, 1, 2);
  AddUnit(3, -1, 3, 2);
  AddUnit(4, 8, 2, 2);
  AddUnit(5, 3, 6, 2);
  game.ComputeTradeNetworks();
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = y & 1; x < 8; x += 2) EXPECT_EQ(Route(x, y), 0) << x << "," << y;
}

TEST_F(TradeMap, CapitalAndCityLookups) {
  Make(4, 2);
  AddCity(12, 0, 0, 1, {});
  AddCity(4, 2, 0, 2, {});
  AddCity(9, 1, 1, 3, {});
  game.players[1].CapitalCityID = 12;
  game.players[2].CapitalCityID = 5;
  ASSERT_NE(game.GetCapitalCity(1), nullptr);
  EXPECT_EQ(game.GetCapitalCity(1)->X, 0);
  EXPECT_EQ(game.GetCapitalCity(2), nullptr);
  EXPECT_EQ(game.GetCapitalCity(-1), nullptr);
  EXPECT_EQ(game.GetCapitalCity(game.playerCount), nullptr);
  EXPECT_EQ(game.FindCityById(9)->Owner, 3);
  EXPECT_EQ(game.FindCityById(10), nullptr);
}

TEST(TradeNetworks, GameWithoutAMatchingTileTableIsLeftAlone) {
  Game game;
  game.playerCount = 2;
  game.players = new CIV::Player[Game::maxPlayers];
  game.Width = 4;
  game.Height = 4;  // 8 tiles expected
  game.tileCount = 4;
  game.tiles = new CIV::Tile[4];
  game.ComputeTradeNetworks();
  EXPECT_EQ(game.tiles[3].TradeRoute[1], 0);
}

}  // namespace
