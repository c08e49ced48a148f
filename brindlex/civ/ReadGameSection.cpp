// The save's GAME chunk: settings, the counts that size the later sections, and the arrays of
// one value per continent, technology and building type that follow it.
#include "civ/Game.h"
#include "civ/SaveRecord.h"

namespace CIV {

namespace {

// Fewest bytes a unit or a city occupies later in the file: a UNIT chunk of the shortest record
// layout, and the first CITY chunk of a city. They bound the counts before anything is sized.
constexpr int64_t minUnitBytes = 8 + 279;
constexpr int64_t minCityBytes = 8 + 136;

// Slots, not elements, are what SetCount keeps: storage left from an earlier load must not
// hand its old elements to the new ones.
template <class T>
void ResetTo(QUIV::ArrayByVal<T>& array, int32_t count) {
  array.SetCapacity(0, false);
  array.SetCount(count);
}

}  // namespace

void Game::ReadGameSection(File& file) {
  file.SeekChunk(File::chunkGAME, true);
  SaveRecord game = SaveRecord::Chunk(file);

  PreferencesBits = game.Long(4, "PreferencesBits");
  RulesBits = game.Long(8, "RulesBits");
  Difficulty = game.Long(16, "Difficulty");

  int32_t unitCount = game.Long(24, "UnitCount");
  file.CheckCount(unitCount, minUnitBytes);
  unitsByPosition.DetachRange(0, unitsByPosition.Count());
  ResetTo(units, unitCount);

  int32_t cityCount = game.Long(28, "CityCount");
  file.CheckCount(cityCount, minCityBytes);
  ResetTo(cities, cityCount);

  ColonyCount = game.Long(32, "ColonyCount");
  VictoryType = game.Long(44, "VictoryType");
  WinLoss = game.Long(48, "Win/Loss");
  Turn = game.Long(56, "Turn");
  game.Long(60, "GameYear?");
  RandomSeed = game.Long(64, "RandomSeed");
  AIPlayersBits = game.Long(72, "AIPlayersBits");
  RemainingPlayersBits = game.Long(76, "RemainingPlayersBits");
  game.Long(80, "RemainingRacesBits");
  PowerBarCheck = game.Byte(108, "PowerBarCheck");
  MegaTrainerXLCheck = game.Byte(109, "MegaTrainerXLCheck");

  int32_t continentCount = game.Long(292, "ContinentCount");
  delete[] continents;
  continents = nullptr;
  ContinentCount = continentCount;

  int32_t savedPlayers = game.Long(296, "PlayerCount");
  delete[] players;
  players = nullptr;
  playerCount = 0;
  // Slot 0 is the barbarians and the players table holds 32 slots.
  if (savedPlayers < 0 || savedPlayers >= maxPlayers)
    throw "CIV::Game::ReadGameSection : PlayerCount out of range";
  playerCount = savedPlayers + 1;

  if (savVersionCode >= 6) {
    AirBaseCount = game.Long(300, "AirBaseCount");
    VictoryPointLocationCount = game.Long(304, "VictoryPointLocationCount");
    RadarTowerCount = game.Long(308, "RadarTowerCount");
    OutpostCount = game.Long(312, "OutpostCount");
    AdminPassword = game.Text(321, 228, "AdminPassword");
    VictoryPointLimit = game.Long(588, "VictoryPointLimit");
    TurnLimit = game.Long(592, "TurnLimit");
    scenario.TimePlayed = game.Long(596, "TimePlayed");
  } else {
    TurnLimit = 540;
  }

  if (savVersionCode >= 9) {
    game.Long(804, "city elimination count");
    CultureValueFor1City = game.Long(808, "CultureValueFor1City");
    CultureValueForCivilization = game.Long(812, "CultureValueForCivilization");
    TerrainForDomination = game.Long(816, "TerrainForDomination");
    PopulationForDomination = game.Long(820, "PopulationForDomination");
    game.Long(824, "wonder cost");
    game.Long(828, "defeating opposing unit cost");
    game.Long(832, "advancement cost");
    game.Long(836, "city conquest population");
    game.Long(840, "victory point scoring");
    game.Long(844, "capturing special unit");
  }
  game.End();

  // The continents' city counts are a count of values that follow at once.
  file.CheckCount(ContinentCount, 4);
  for (int32_t i = 0; i < ContinentCount; ++i) file.ReadLong("CitiesPerContinent");

  delete[] TechMask;
  TechMask = nullptr;
  if (techCount > 0) {
    file.CheckCount(techCount, 4);
    TechMask = new int32_t[size_t(techCount)];
    for (int32_t t = 0; t < techCount; ++t) TechMask[t] = file.ReadLong("TechMask");
  }

  delete[] GreatWonderCityID;
  GreatWonderCityID = nullptr;
  if (buildingTypeCount > 0) {
    file.CheckCount(buildingTypeCount, 4 + 1);
    GreatWonderCityID = new int32_t[size_t(buildingTypeCount)];
    for (int32_t b = 0; b < buildingTypeCount; ++b)
      GreatWonderCityID[b] = file.ReadLong("GreatWonderCityID");
    for (int32_t b = 0; b < buildingTypeCount; ++b) file.ReadByte("GreatWonderBuilt");
  }
}

}  // namespace CIV
