/*
 * Declares the race (civilization) row: four text lists, six single texts and eighteen integers,
 * all public. A default row has empty lists and texts and zero integers. The built-in-rows
 * constructor copies the caller's texts into the row's own strings and lists instead of keeping
 * the caller's pointers.
 */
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
  // Built-in rows: each list as its count and that many texts (copied; the era count sets
  // both era lists), then the texts and the integers in field order.
  Race(int32_t cityNameCount, const char* const* cityNames, int32_t greatLeaderNameCount,
       const char* const* greatLeaderNames, const char* leaderName, const char* leaderTitle,
       const char* civilopediaEntry, const char* adjective, const char* civilizationName,
       const char* noun, int32_t eraCount, const char* const* eraForwardFilenames,
       const char* const* eraReverseFilenames, int32_t cultureGroup, int32_t leaderGender,
       int32_t civilizationGender, int32_t aggressionLevel, int32_t uniqueCivilizationCounter,
       int32_t shunnedGovernment, int32_t favoriteGovernment, int32_t defaultColor,
       int32_t uniqueColor, int32_t freeTech1Index, int32_t freeTech2Index, int32_t freeTech3Index,
       int32_t freeTech4Index, int32_t bonusesBits, int32_t governorSettingsBits,
       int32_t buildNeverBits, int32_t buildOftenBits, int32_t plurality);
  // Virtual, so a derived row that is deleted through a Race pointer is destroyed in full.
  virtual ~Race();

  QUIV::ArrayByVal<QUIV::String> cityName;
  QUIV::ArrayByVal<QUIV::String> greatLeaderName;
  QUIV::String leaderName;
  QUIV::String leaderTitle;
  QUIV::String civilopediaEntry;
  QUIV::String adjective;
  QUIV::String civilizationName;
  QUIV::String noun;
  // Sized from the same count as eraReverseFilename by the built-in constructor, so entry k of one
  // pairs with entry k of the other when both lists were given.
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
