#ifndef BRINDLEX_CIV_RACE_H
#define BRINDLEX_CIV_RACE_H

#include <cstdint>

#include "quiv/ArrayByVal.h"
#include "quiv/String.h"

namespace CIV {

// One row of the race (civilization) table.
class Race {
public:
  Race();
  virtual ~Race();

  QUIV::ArrayByVal<QUIV::String> cityName;
  QUIV::ArrayByVal<QUIV::String> greatLeaderName;
  QUIV::String leaderName;
  QUIV::String leaderTitle;
  QUIV::String civilopediaEntry;
  QUIV::String adjective;
  QUIV::String civilizationName;
  QUIV::String noun;
  QUIV::ArrayByVal<QUIV::String> eraForwardFilename;
  QUIV::ArrayByVal<QUIV::String> eraReverseFilename;
  int32_t cultureGroup = 0;
  int32_t leaderGender = 0;
  int32_t civilizationGender = 0;
  int32_t aggressionLevel = 0;
  int32_t uniqueCivilizationCounter = 0;
  int32_t shunnedGovernment = 0;
  int32_t favoriteGovernment = 0;
  int32_t defaultColor = 0;
  int32_t uniqueColor = 0;
  int32_t freeTech1Index = 0;
  int32_t freeTech2Index = 0;
  int32_t freeTech3Index = 0;
  int32_t freeTech4Index = 0;
  int32_t bonusesBits = 0;
  int32_t governorSettingsBits = 0;
  int32_t buildNeverBits = 0;
  int32_t buildOftenBits = 0;
  int32_t plurality = 0;
};

}  // namespace CIV

#endif
