/*
 * Declares one save-file player slot as public fields. It holds per-player figures, 32-entry
 * arrays of standing toward every other slot, a diplomacy list per slot, resource availability
 * lists and the player's texts. Fields start at zero or empty, except RaceNo and CurrentResearch,
 * which start at -1. Copying is deleted.
 */
#ifndef BRINDLEX_CIV_PLAYER_H
#define BRINDLEX_CIV_PLAYER_H

#include <cstdint>

#include "quiv/ArrayByVal.h"
#include "quiv/String.h"

namespace CIV {

// One player slot of a save; slot 0 is the barbarians. "[32]" arrays are indexed by the other
// player's slot.
class Player {
public:
  struct DiploEntry {
    int32_t EntryType = -1;
    int32_t Data1 = 0;
    int32_t Data2 = 0;
  };

  // None of its members has an initialiser, so a ResourceInfo made by default initialisation holds
  // indeterminate values until each one is written. The three 32-entry flag arrays follow the
  // per-slot indexing of the class.
  struct ResourceInfo {
    int32_t NumberAvailable;
    bool HasResource[32];
    bool ImportExport[32];
    bool Tradeable[32];
  };

  Player();
  virtual ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  int32_t PlayerNo = 0;
  int32_t RaceNo = -1;
  int32_t Power = 0;
  int32_t CapitalCityID = 0;
  int32_t Difficulty = 0;
  int32_t GoldenAgeEndTurn = 0;
  int32_t Score = 0;
  int32_t RemainingTurnsOfAnarchy = 0;
  int32_t Government = 0;
  int32_t Mobilization = 0;
  int32_t Era = 0;
  int32_t Colour = 0;
  int32_t ResearchCompleted = 0;
  int32_t CurrentResearch = -1;
  int32_t TurnsResearched = 0;
  int32_t Gold = 0;
  int32_t ArmyCount = 0;
  int32_t UnitCount = 0;
  int32_t CityCount = 0;
  int32_t ColonyCount = 0;
  int32_t ContinentCount = 0;
  int32_t LuxuryRate = 0;
  int32_t ScienceRate = 0;
  int32_t TaxRate = 0;
  int32_t RemainingRefuseContactTurns[32] = {};
  int32_t WarWeariness[32] = {};
  int32_t WarStatus[32] = {};
  int32_t Embassy[32] = {};
  int32_t Spy[32] = {};
  int32_t FailedSpyMissionThisTurn[32] = {};
  int32_t GPTToPlayer[32] = {};
  int32_t Contact[32] = {};
  int32_t Agreements[32] = {};
  int32_t Alliances[32] = {};
  int32_t Embargos[32] = {};
  QUIV::ArrayByVal<DiploEntry> DiploEntries[32];
  QUIV::ArrayByVal<ResourceInfo> Resources;
  QUIV::ArrayByVal<int> CompletedBuildingCount;
  QUIV::String Name;
  QUIV::String Title;
  QUIV::String Formal;
  QUIV::String Noun;
  QUIV::String Adjective;
  QUIV::ArrayByVal<int> SpaceShipPartCount;
  int32_t VictoryPoints = 0;
  int32_t LocationVictoryPoints = 0;
  int32_t CaptureVictoryPoints = 0;
  QUIV::String Password;
  int32_t CitiesFoundedCount = 0;
  int32_t TotalCulture = 0;
  bool HasSeaTrade = false;
  bool HasOceanTrade = false;
};

}  // namespace CIV

#endif
