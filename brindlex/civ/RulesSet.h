#ifndef BRINDLEX_CIV_RULESSET_H
#define BRINDLEX_CIV_RULESSET_H

#include <cstdint>

#include "civ/BuildingType.h"
#include "civ/CitizenType.h"
#include "civ/CombatExperience.h"
#include "civ/CultureOpinion.h"
#include "civ/DifficultyLevel.h"
#include "civ/Era.h"
#include "civ/Espionage.h"
#include "civ/GeneralRule.h"
#include "civ/GovernmentType.h"
#include "civ/NaturalResource.h"
#include "civ/Race.h"
#include "civ/ScenarioProperty.h"
#include "civ/Tech.h"
#include "civ/TerrainType.h"
#include "civ/UnitType.h"
#include "civ/WorkerJob.h"
#include "civ/WorldSizeInfo.h"

// Describes one built-in rules set: 16 tables (row pointer and count) and the set's scenario
// settings. The rows live as long as the library; the record owns nothing. A game's table whose
// pointer equals the set's table of the same kind is the set's and is never freed by the game.
struct RulesSet {
  CIV::BuildingType* buildingTypes;
  int32_t buildingTypeCount;
  CIV::CitizenType* citizenTypes;
  int32_t citizenTypeCount;
  CIV::CultureOpinion* cultureOpinions;
  int32_t cultureOpinionCount;
  CIV::DifficultyLevel* difficultyLevels;
  int32_t difficultyLevelCount;
  CIV::Era* eras;
  int32_t eraCount;
  CIV::Espionage* espionages;
  int32_t espionageCount;
  CIV::CombatExperience* combatExperiences;
  int32_t combatExperienceCount;
  CIV::ScenarioProperty* scenario;
  CIV::NaturalResource* naturalResources;
  int32_t naturalResourceCount;
  CIV::GovernmentType* governmentTypes;
  int32_t governmentTypeCount;
  CIV::UnitType* unitTypes;
  int32_t unitTypeCount;
  CIV::Race* races;
  int32_t raceCount;
  CIV::GeneralRule* generalRules;
  int32_t generalRuleCount;
  CIV::Tech* techs;
  int32_t techCount;
  CIV::TerrainType* terrainTypes;
  int32_t terrainTypeCount;
  CIV::WorkerJob* workerJobs;
  int32_t workerJobCount;
  CIV::WorldSizeInfo* worldSizeInfos;
  int32_t worldSizeInfoCount;
};

#endif
