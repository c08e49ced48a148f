/*
 * Finds a city by ID, and a player's capital through that lookup; a bad player index or no match
 * gives null.
 */
#include "civ/Game.h"

namespace CIV {

City* Game::FindCityById(int32_t id) {
  City key;
  key.ID = id;
  int32_t index = cities.Find(&key, true);
  return index >= 0 ? cities.At(index) : nullptr;
}

City* Game::GetCapitalCity(int32_t player) {
  if (player < 0 || player >= playerCount || player >= maxPlayers || !players) return nullptr;
  return FindCityById(players[player].CapitalCityID);
}

}  // namespace CIV
