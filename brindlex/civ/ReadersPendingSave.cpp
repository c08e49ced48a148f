/*
 * Gives each save-section reader and the trade-network computation a body that throws a string
 * literal holding the method's qualified name and "not supported", reading nothing from the File.
 */
#include "civ/Game.h"

namespace CIV {

// The File argument is unnamed and unused.
void Game::ReadGameSection(File&) { throw "CIV::Game::ReadGameSection : not supported"; }
void Game::ReadConsulCouncil(File&) { throw "CIV::Game::ReadConsulCouncil : not supported"; }
void Game::ReadPlayers(File&) { throw "CIV::Game::ReadPlayers : not supported"; }
void Game::ReadWorldDetails(File&) { throw "CIV::Game::ReadWorldDetails : not supported"; }
void Game::ReadTiles(File&) { throw "CIV::Game::ReadTiles : not supported"; }
void Game::ReadContinents(File&) { throw "CIV::Game::ReadContinents : not supported"; }
void Game::ReadUnits(File&) { throw "CIV::Game::ReadUnits : not supported"; }
void Game::ReadCities(File&) { throw "CIV::Game::ReadCities : not supported"; }
void Game::ReadColonies(File&) { throw "CIV::Game::ReadColonies : not supported"; }
void Game::ReadPalaceView(File&) { throw "CIV::Game::ReadPalaceView : not supported"; }
void Game::ReadHistograph(File&) { throw "CIV::Game::ReadHistograph : not supported"; }
void Game::ReadReplay(File&) { throw "CIV::Game::ReadReplay : not supported"; }

// Throws before any tile is touched, so every TradeRoute entry keeps the value it had.
void Game::ComputeTradeNetworks() { throw "CIV::Game::ComputeTradeNetworks : not supported"; }

}  // namespace CIV
