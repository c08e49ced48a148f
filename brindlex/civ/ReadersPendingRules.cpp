/*
 * Gives each rules-section reader, and the flavor skipper, a body that reads nothing from the File
 * and throws a string literal naming the method and saying it is not supported. A caller learns
 * that the section is unsupported only by catching a const char*, and the file position stays
 * where the call found it.
 */
#include "civ/Game.h"

namespace CIV {

// Nothing runs before each throw, so the game's tables keep whatever they held when the call was
// made.
void Game::ReadBuildingTypes(File&) { throw "CIV::Game::ReadBuildingTypes : not supported"; }
void Game::ReadCitizenTypes(File&) { throw "CIV::Game::ReadCitizenTypes : not supported"; }
void Game::ReadCultureOpinions(File&) { throw "CIV::Game::ReadCultureOpinions : not supported"; }
void Game::ReadDifficultyLevels(File&) { throw "CIV::Game::ReadDifficultyLevels : not supported"; }
void Game::ReadEras(File&) { throw "CIV::Game::ReadEras : not supported"; }
void Game::ReadEspionages(File&) { throw "CIV::Game::ReadEspionages : not supported"; }
void Game::ReadCombatExperiences(File&) { throw "CIV::Game::ReadCombatExperiences : not supported"; }
void Game::ReadNaturalResources(File&) { throw "CIV::Game::ReadNaturalResources : not supported"; }
void Game::ReadGovernmentTypes(File&) { throw "CIV::Game::ReadGovernmentTypes : not supported"; }
void Game::ReadGeneralRules(File&) { throw "CIV::Game::ReadGeneralRules : not supported"; }
void Game::ReadUnitTypes(File&) { throw "CIV::Game::ReadUnitTypes : not supported"; }
void Game::ReadRaces(File&) { throw "CIV::Game::ReadRaces : not supported"; }
void Game::ReadTechs(File&) { throw "CIV::Game::ReadTechs : not supported"; }
void Game::ReadWorkerJobs(File&) { throw "CIV::Game::ReadWorkerJobs : not supported"; }
void Game::ReadTerrainTypes(File&) { throw "CIV::Game::ReadTerrainTypes : not supported"; }
void Game::ReadWorldSizes(File&) { throw "CIV::Game::ReadWorldSizes : not supported"; }
void Game::ReadWorldCharacteristics(File&) { throw "CIV::Game::ReadWorldCharacteristics : not supported"; }
void Game::ReadWorldMap(File&) { throw "CIV::Game::ReadWorldMap : not supported"; }
void Game::ReadRulesTiles(File&) { throw "CIV::Game::ReadRulesTiles : not supported"; }
void Game::ReadRulesContinents(File&) { throw "CIV::Game::ReadRulesContinents : not supported"; }
void Game::ReadScenarioProperties(File&) { throw "CIV::Game::ReadScenarioProperties : not supported"; }
// SkipFlavors throws as well, so a flavor section cannot be passed over through it; every thrown
// text begins with the qualified method name.
void Game::SkipFlavors(File&) { throw "CIV::Game::SkipFlavors : not supported"; }

}  // namespace CIV
