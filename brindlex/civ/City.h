/*
 * Declares a city record: about forty public 32-bit counters and settings, a 32-entry TotalCulture
 * array, a name, and two arrays of plain records for citizens and buildings. Every number starts
 * at zero, and no method keeps the fields consistent with one another. The only behavior is
 * CompareById, which orders cities by ID for sorting.
 */
#ifndef BRINDLEX_CIV_CITY_H
#define BRINDLEX_CIV_CITY_H

#include <cstdint>

#include "quiv/ArrayByVal.h"
#include "quiv/String.h"

namespace CIV {

// One city, with its citizens and the buildings it holds.
class City {
public:
  // Has no default member initializers, so a Citizen created without an initializer has
  // indeterminate values.
  struct Citizen {
    int32_t Type;
    int32_t Sex;
    int32_t SpecialistType;
    int32_t Nationality;
    int32_t TileWorked;
    int32_t BirthDate;
    int32_t ID;
    int32_t AffectedByRace;
    int32_t AffectedSince;
  };

  struct Building {
    int32_t Type;
    int32_t Year;
    int32_t BuiltByPlayer;
    int32_t Culture;
  };

  City();
  virtual ~City();
  // Copy and move are defaulted explicitly, because the user-declared virtual destructor would
  // otherwise stop the compiler from declaring the move operations.
  City(const City&) = default;
  City& operator=(const City&) = default;
  City(City&&) = default;
  City& operator=(City&&) = default;

  // Ascending IDs.
  static int32_t CompareById(const City* a, const City* b);

  int32_t ID = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Owner = 0;
  int32_t ShieldsCollected = 0;
  int32_t Constructing = 0;
  int32_t ConstructingType = 0;
  int32_t Year = 0;
  int32_t MaintainenceGoldPT = 0;
  int32_t CityFlags = 0;
  int32_t GovernorSettingsBits = 0;
  int32_t Pollution = 0;
  int32_t DraftTurnsLeft = 0;
  int32_t UnhappyNoReasonPercent = 0;
  int32_t UnhappyCrowdedPercent = 0;
  int32_t UnhappyWarWearinessPercent = 0;
  int32_t UnhappyAgresssionPercent = 0;
  int32_t UnhappyPropagandaPercent = 0;
  int32_t UnhappyDraftPercent = 0;
  int32_t UnhappyOppressionPercent = 0;
  int32_t UnhappyThisCityImprovementsPercent = 0;
  int32_t UnhappyOtherCityImprovementsPercent = 0;
  int32_t TotalFood = 0;
  int32_t CulturalInfluence = 0;
  int32_t CulturePT = 0;
  // The empty braces set all 32 entries to zero.
  int32_t TotalCulture[32] = {};
  int32_t FoodPerTurn = 0;
  int32_t ShieldsPerTurn = 0;
  int32_t CommercePerTurn = 0;
  int32_t FoodPerTurnForPop = 0;
  int32_t CorruptShieldsPerTurn = 0;
  int32_t CorruptGoldPerTurn = 0;
  int32_t ExcessFoodPerTurn = 0;
  int32_t UnwastedShieldsPerTurn = 0;
  int32_t UncorruptGoldPerTurn = 0;
  int32_t LuxGoldPerTurn = 0;
  int32_t ScienceGoldPerTurn = 0;
  int32_t TreasuryGoldPerTurn = 0;
  int32_t EntertainerCount = 0;
  int32_t ScientistCount = 0;
  int32_t TaxManCount = 0;
  QUIV::String Name;
  QUIV::ArrayByVal<Citizen> Citizens;
  QUIV::ArrayByVal<Building> Buildings;
};

}  // namespace CIV

#endif
