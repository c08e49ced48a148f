/*
 * Builds the byte images of rules-file rows from CIV structures so that tests can write files and
 * compare what the reader loads. Each row function sizes a Record from its row-size function,
 * using the version code or the list lengths. Field bytes start at zero, and any extra trailing
 * bytes are set to junk. Gap bytes that the reader should skip are also overwritten with junk, so
 * reading them would show up as wrong values. Rows with variable-length lists shift every later
 * field by a computed offset. ScenarioSection and FlavorSection wrap whole sections with a name,
 * count and size through Writer.
 */
#include "support/RulesRows.h"

#include <stdexcept>

namespace TestFiles {

namespace {

constexpr uint8_t junk = 0xEE;

// Bytes below fields stay 0. The extra bytes from fields to fields + extra - 1 get junk, so a test
// can append a longer row than the reader knows.
Record Sized(size_t fields, size_t extra) {
  Record r(fields + extra, 0);
  for (size_t i = fields; i < fields + extra; ++i) r.Byte(i, junk);
  return r;
}

// Overwrites width bytes from offset with junk and returns r for chaining.
Record& Junk(Record& r, size_t offset, size_t width) {
  for (size_t i = 0; i < width; ++i) r.Byte(offset + i, junk);
  return r;
}

}  // namespace

// A 64-byte description and two 32-byte texts, then 30 longs from 128 to 244.
Record BuildingTypeRow(const CIV::BuildingType& v, int bic, const std::string& description,
                       size_t extra) {
  Record r = Sized(BuildingRowSize(bic), extra);
  r.Text(0, 64, description).Text(64, 32, v.name.c_str()).Text(96, 32, v.civEntry.c_str());
  r.Long(128, v.doubleHappinessOf)
      .Long(132, v.gainInEveryCity)
      .Long(136, v.gainInEveryCityOnContinent)
      .Long(140, v.requiredImprovementOrWonder)
      .Long(144, v.cost)
      .Long(148, v.culture)
      .Long(152, v.bombardmentDefense)
      .Long(156, v.navalBombardmentDefense)
      .Long(160, v.defenseBonus)
      .Long(164, v.navalDefenseBonus)
      .Long(168, v.maintenanceCost)
      .Long(172, v.happyFacesForAllCities)
      .Long(176, v.happyFaces)
      .Long(180, v.unhappyFacesForAllCities)
      .Long(184, v.unhappyFaces)
      .Long(188, v.numberOfRequiredBuildings)
      .Long(192, v.airPower)
      .Long(196, v.navalPower)
      .Long(200, v.pollution)
      .Long(204, v.production)
      .Long(208, v.requiredGovernment)
      .Long(212, v.spaceshipPart)
      .Long(216, v.requiredAdvance)
      .Long(220, v.renderedObsoleteBy)
      .Long(224, v.requiredResource1)
      .Long(228, v.requiredResource2)
      .Long(232, v.improvementsBits)
      .Long(236, v.otherCharacteristicsBits)
      .Long(240, v.smallWondersBits)
      .Long(244, v.greatWondersBits);
  // The armies field at 248 is written only for code 2 and above.
  if (bic >= 2) r.Long(248, v.armiesCountRequired);
  return r;
}

Record CitizenTypeRow(const CIV::CitizenType& v, size_t extra) {
  Record r = Sized(citizenRowSize, extra);
  r.Long(0, v.defaultCitizen)
      .Text(4, 32, v.name.c_str())
      .Text(36, 32, v.civilopediaEntry.c_str())
      .Text(68, 32, v.pluralName.c_str())
      .Long(100, v.prerequisite)
      .Long(104, v.luxuries)
      .Long(108, v.research)
      .Long(112, v.taxes);
  return r;
}

Record CultureOpinionRow(const CIV::CultureOpinion& v, size_t extra) {
  Record r = Sized(cultureRowSize, extra);
  r.Text(0, 64, v.name.c_str())
      .Long(64, v.chanceOfSuccessfulPropaganda)
      .Long(68, v.cultureRatioPercentage)
      .Long(72, v.cultureRatioDenominator)
      .Long(76, v.cultureRatioNumerator)
      .Long(80, v.initialResistanceChance)
      .Long(84, v.continuedResistanceChance);
  return r;
}

Record DifficultyLevelRow(const CIV::DifficultyLevel& v, int bic, size_t extra) {
  Record r = Sized(DifficultyRowSize(bic), extra);
  r.Text(0, 64, v.name.c_str()).Long(64, v.numberOfCitizensBornContent);
  // Code 1 rows stop after the name and the citizens-born-content field.
  if (bic < 2) return r;
  r.Long(68, v.maxGovernmentTransitionTime)
      .Long(72, v.numberOfDefensiveLandUnitsAIStartsWith)
      .Long(76, v.numberOfOffensiveLandUnitsAIStartsWith)
      .Long(80, v.extraStartUnit1)
      .Long(84, v.extraStartUnit2)
      .Long(88, v.additionalFreeSupport)
      .Long(92, v.bonusForEachCity)
      .Long(96, v.attackBonusAgainstBarbarians)
      .Long(100, v.costFactor)
      .Long(104, v.percentageOfOptimalCities)
      .Long(108, v.aiToAItradeRate)
      .Long(112, v.corruptionPercentage);
  return r;
}

Record EraRow(const CIV::Era& v, size_t extra) {
  Record r = Sized(eraRowSize, extra);
  r.Text(0, 64, v.name.c_str())
      .Text(64, 32, v.civilopediaEntry.c_str())
      .Text(96, 32, v.researcher1.c_str())
      .Text(128, 32, v.researcher2.c_str())
      .Text(160, 32, v.researcher3.c_str())
      .Text(192, 32, v.researcher4.c_str())
      .Text(224, 32, v.researcher5.c_str())
      .Long(256, v.numberOfUsedResearcherNames);
  return r;
}

Record EspionageRow(const CIV::Espionage& v, int bic, size_t extra) {
  Record r = Sized(EspionageRowSize(bic), extra);
  r.Text(0, 128, v.description.c_str())
      .Text(128, 64, v.name.c_str())
      .Text(192, 32, v.civilopediaEntry.c_str())
      .Long(224, v.missionPerformedByBits);
  // The base cost at 228 exists only from code 2.
  if (bic >= 2) r.Long(228, v.baseCost);
  return r;
}

Record CombatExperienceRow(const CIV::CombatExperience& v, int bic, size_t extra) {
  Record r = Sized(ExperienceRowSize(bic), extra);
  r.Text(0, 32, v.name.c_str()).Long(32, v.baseHitPoints);
  // The retreat bonus at 36 exists only from code 2.
  if (bic >= 2) r.Long(36, v.retreatBonus);
  return r;
}

Record NaturalResourceRow(const CIV::NaturalResource& v, size_t extra) {
  Record r = Sized(resourceRowSize, extra);
  r.Text(0, 24, v.name.c_str())
      .Text(24, 32, v.civilopediaEntry.c_str())
      .Long(56, v.type)
      .Long(60, v.appearanceRatio)
      .Long(64, v.disappearanceProbability)
      .Long(68, v.icon)
      .Long(72, v.prerequisite)
      .Long(76, v.foodBonus)
      .Long(80, v.shieldsBonus)
      .Long(84, v.commerceBonus);
  return r;
}

Record GovernmentTypeRow(const CIV::GovernmentType& v, size_t extra) {
  // A negative relation count is treated as none. numberOfGovernments is written at 392 separately
  // from this count, so a test can make the two disagree.
  const size_t g = v.relationCount > 0 ? size_t(v.relationCount) : 0;
  Record r = Sized(GovernmentRowSize(g), extra);
  r.Long(0, v.defaultType).Long(4, v.transitionType).Long(8, v.requiresMaintenance);
  // Bytes 12 to 15 are a gap the reader skips.
  Junk(r, 12, 4);
  r.Long(16, v.standardTilePenalty)
      .Long(20, v.standardTradeBonus)
      .Text(24, 64, v.name.c_str())
      .Text(88, 32, v.civilopediaEntry.c_str())
      .Text(120, 32, v.maleRulertitle1.c_str())
      .Text(152, 32, v.femaleRulerTitle1.c_str())
      .Text(184, 32, v.maleRulerTitle2.c_str())
      .Text(216, 32, v.femaleRulerTitle2.c_str())
      .Text(248, 32, v.maleRulerTitle3.c_str())
      .Text(280, 32, v.femaleRulerTitle3.c_str())
      .Text(312, 32, v.maleRulerTitle4.c_str())
      .Text(344, 32, v.femaleRulerTitle4.c_str())
      .Long(376, v.corruptionAndWaste)
      .Long(380, v.immuneTo)
      .Long(384, v.diplomatsAre)
      .Long(388, v.spiesAre)
      .Long(392, v.numberOfGovernments);
  for (size_t j = 0; j < g; ++j) {
    const CIV::GovernmentRelation& relation = v.relations[j];
    // Each relation takes 12 bytes from 396. With three relations they cover 396 to 431.
    r.Long(396 + 12 * j, relation.canBribeThisGovernmentType)
        .Long(400 + 12 * j, relation.briberyModifier)
        .Long(404 + 12 * j, relation.resistanceModifier);
  }
  // Everything after the relations moves by 12 per relation: with g = 3, p = 36 and hurrying lands
  // at 432.
  const size_t p = 12 * g;
  r.Long(396 + p, v.hurrying)
      .Long(400 + p, v.assimilationChance)
      .Long(404 + p, v.draftLimit)
      .Long(408 + p, v.militaryPoliceLimit)
      .Long(412 + p, v.rulerTitlePairsUsed)
      .Long(416 + p, v.prerequisiteTechnologyIndex)
      .Long(420 + p, v.scienceRateCap)
      .Long(424 + p, v.workerRate);
  // Another 12-byte gap between the worker rate and the free-unit fields.
  Junk(r, 428 + p, 12);
  r.Long(440 + p, v.freeUnits)
      .Long(444 + p, v.freeUnitsPerTown)
      .Long(448 + p, v.freeUnitsPerCity)
      .Long(452 + p, v.freeUnitsPerMetropolis)
      .Long(456 + p, v.costPerUnit)
      .Long(460 + p, v.warWeariness);
  return r;
}

Record GeneralRuleRow(const CIV::GeneralRule& v, int bic, size_t extra) {
  // A negative part count is treated as zero. The culture-level count comes from the list itself.
  const size_t s = v.numberOfSpaceshipParts > 0 ? size_t(v.numberOfSpaceshipParts) : 0;
  const size_t c = size_t(v.cultureLevelNames.Count());
  Record r = Sized(GeneralRuleRowSize(bic, s, c), extra);
  r.Text(0, 32, v.citySizeLevel1name.c_str())
      .Text(32, 32, v.citySizeLevel2name.c_str())
      .Text(64, 32, v.citySizeLevel3name.c_str())
      .Long(96, v.numberOfSpaceshipParts);
  for (size_t j = 0; j < s; ++j) r.Long(100 + 4 * j, v.requiredInstancesOfSpaceshipParts[j]);
  // Each spaceship part takes 4 bytes, so two parts put advancedBarbarian at 108.
  const size_t p = 4 * s;
  r.Long(100 + p, v.advancedBarbarian)
      .Long(104 + p, v.basicBarbarian)
      .Long(108 + p, v.barbarianSeaUnit)
      .Long(112 + p, v.citiesNeededToAupportAnArmy)
      .Long(116 + p, v.chanceOfRioting)
      .Long(120 + p, v.turnPenaltyForEachDraftedCitizen)
      .Long(124 + p, v.shieldCostPerGold)
      .Long(128 + p, v.fortressDefensiveBonus)
      .Long(132 + p, v.citizensAffectedByEachHappyFace);
  Junk(r, 136 + p, 8);
  r.Long(144 + p, v.forestValueInShields)
      .Long(148 + p, v.shieldValueInGold)
      .Long(152 + p, v.citizenValueInShields)
      .Long(156 + p, v.defaultDifficultyLevel)
      .Long(160 + p, v.battleCreatedUnit)
      .Long(164 + p, v.buildArmyUnit)
      .Long(168 + p, v.buildingDefensiveBonus)
      .Long(172 + p, v.citizenDefensiveBonus)
      .Long(176 + p, v.defaultMoneyResource)
      .Long(180 + p, v.chanceToInterceptEnemyAirMissions)
      .Long(184 + p, v.chanceToInterceptEnemyStealthMissions)
      .Long(188 + p, v.startingTreasury);
  Junk(r, 192 + p, 4);
  r.Long(196 + p, v.foodConsumptionPerCitizen)
      .Long(200 + p, v.riverDefensiveBonus)
      .Long(204 + p, v.turnPenaltyForEachHurrySacrifice)
      .Long(208 + p, v.scout)
      .Long(212 + p, v.slave)
      .Long(216 + p, v.movementRateAlongRoads)
      .Long(220 + p, v.startUnit1)
      .Long(224 + p, v.startUnit2)
      .Long(228 + p, v.minimumPopulationForWeLoveTheKing)
      .Long(232 + p, v.townDefenseBonus)
      .Long(236 + p, v.cityDefenseBonus)
      .Long(240 + p, v.metropolisDefenseBonus)
      .Long(244 + p, v.maximumLevel1CitySize)
      .Long(248 + p, v.maximumLevel2CitySize);
  Junk(r, 252 + p, 4);
  // The count written at 260 + p is the list's count, so it always matches the names that follow.
  r.Long(256 + p, v.fortificationsDefensiveBonus).Long(260 + p, int32_t(c));
  for (size_t j = 0; j < c; ++j)
    r.Text(264 + p + 64 * j, 64, v.cultureLevelNames[int32_t(j)].c_str());
  // Each culture-level name takes 64 bytes: with p = 8 and c = 3, q = 200 and the border
  // multiplier lands at 464.
  const size_t q = p + 64 * c;
  r.Long(264 + q, v.borderExpansionMultiplier);
  // Code 1 rows end after the border multiplier.
  if (bic < 2) return r;
  r.Long(268 + q, v.borderFactor)
      .Long(272 + q, v.futureTechCost)
      .Long(276 + q, v.goldenAgeDuration)
      .Long(280 + q, v.maximumResearchTime)
      .Long(284 + q, v.minimumResearchTime);
  return r;
}

Record UnitTypeRow(const CIV::UnitType& v, int bic, size_t terrains, size_t extra) {
  Record r = Sized(UnitRowSize(bic, terrains), extra);
  r.Long(0, v.zoneOfControl)
      .Text(4, 32, v.name.c_str())
      .Text(36, 32, v.civilopediaEntry.c_str())
      .Long(68, v.bombardStrength)
      .Long(72, v.bombardRange)
      .Long(76, v.capacity)
      .Long(80, v.shieldCost)
      .Long(84, v.defense)
      .Long(88, v.iconIndex)
      .Long(92, v.attack)
      .Long(96, v.operationalRange)
      .Long(100, v.populationCost)
      .Long(104, v.rateOfFire)
      .Long(108, v.movement)
      .Long(112, v.required)
      .Long(116, v.upgradeTo)
      .Long(120, v.requiredResource1)
      .Long(124, v.requiredResource2)
      .Long(128, v.requiredResource3)
      .Long(132, v.unitAbilitiesBits)
      .Long(136, v.aiStrategyBits)
      .Long(140, v.availableToBits)
      .Long(144, v.standardOrdersAndSpecialActionsBits)
      .Long(148, v.airMissionsBits)
      .Long(152, v.type);
  if (bic < 2) return r;
  r.Long(156, v.otherStrategyForUnit).Long(160, v.hitPointBonus);
  if (bic < 7) return r;
  // From code 7, a junk gap of 28 + terrains bytes runs from 164 to 192 + terrains. With 14
  // terrains, useExactCost lands at 206.
  Junk(r, 164, 24 + terrains + 4);
  r.Long(192 + terrains, v.useExactCost);
  return r;
}

Record RaceRow(const CIV::Race& v, size_t extra) {
  const size_t n = size_t(v.cityName.Count());
  const size_t g = size_t(v.greatLeaderName.Count());
  const size_t e = size_t(v.eraForwardFilename.Count());
  // Both era filename lists share one count e in the row, so lists of different lengths cannot be
  // written.
  if (size_t(v.eraReverseFilename.Count()) != e)
    throw std::logic_error("both era lists need the same count");
  Record r = Sized(RaceRowSize(n, g, e), extra);
  r.Long(0, int32_t(n));
  for (size_t j = 0; j < n; ++j) r.Text(4 + 24 * j, 24, v.cityName[int32_t(j)].c_str());
  r.Long(4 + 24 * n, int32_t(g));
  for (size_t j = 0; j < g; ++j)
    r.Text(8 + 24 * n + 32 * j, 32, v.greatLeaderName[int32_t(j)].c_str());
  // Counts, city names of 24 bytes and leader names of 32 bytes come first. With 2 cities and 1
  // leader, p = 8 + 48 + 32 = 88.
  const size_t p = 8 + 24 * n + 32 * g;
  r.Text(p, 32, v.leaderName.c_str())
      .Text(p + 32, 24, v.leaderTitle.c_str())
      .Text(p + 56, 32, v.civilopediaEntry.c_str())
      .Text(p + 88, 40, v.adjective.c_str())
      .Text(p + 128, 40, v.civilizationName.c_str())
      .Text(p + 168, 40, v.noun.c_str());
  for (size_t j = 0; j < e; ++j) {
    r.Text(p + 208 + 260 * j, 260, v.eraForwardFilename[int32_t(j)].c_str());
    // All e forward filenames come first, then all e reverse ones, 260 bytes each.
    r.Text(p + 208 + 260 * (e + j), 260, v.eraReverseFilename[int32_t(j)].c_str());
  }
  const size_t q = p + 208 + 520 * e;
  // These values are written as consecutive longs in this order, so the order here fixes their
  // offsets from q.
  const int32_t values[] = {v.cultureGroup,
                            v.leaderGender,
                            v.civilizationGender,
                            v.aggressionLevel,
                            v.uniqueCivilizationCounter,
                            v.shunnedGovernment,
                            v.favoriteGovernment,
                            v.defaultColor,
                            v.uniqueColor,
                            v.freeTech1Index,
                            v.freeTech2Index,
                            v.freeTech3Index,
                            v.freeTech4Index,
                            v.bonusesBits,
                            v.governorSettingsBits,
                            v.buildNeverBits,
                            v.buildOftenBits,
                            v.plurality};
  for (size_t k = 0; k < 18; ++k) r.Long(q + 4 * k, values[k]);
  return r;
}

Record TechRow(const CIV::Tech& v, size_t extra) {
  Record r = Sized(techRowSize, extra);
  r.Text(0, 32, v.name.c_str())
      .Text(32, 32, v.civilopediaEntry.c_str())
      .Long(64, v.cost)
      .Long(68, v.era)
      .Long(72, v.advanceIcon)
      .Long(76, v.x)
      .Long(80, v.y)
      .Long(84, v.prerequisite1)
      .Long(88, v.prerequisite2)
      .Long(92, v.prerequisite3)
      .Long(96, v.prerequisite4)
      .Long(100, v.flagBits);
  return r;
}

Record WorkerJobRow(const CIV::WorkerJob& v, size_t extra) {
  Record r = Sized(workerJobRowSize, extra);
  r.Text(0, 32, v.name.c_str())
      .Text(32, 32, v.civilopediaEntry.c_str())
      .Long(64, v.turnsToComplete)
      .Long(68, v.required)
      .Long(72, v.requiredResource1)
      .Long(76, v.requiredResource2)
      .Text(80, 32, v.order.c_str());
  return r;
}

namespace {

// resourceBytes are copied raw after the count and are not checked against
// numberOfPossibleResources. Their size b shifts every later field.
Record TerrainFields(const CIV::TerrainType& v, const Bytes& resourceBytes, int major,
                     size_t extra) {
  const size_t b = resourceBytes.size();
  Record r = Sized(TerrainRowSize(b, major), extra);
  r.Long(0, v.numberOfPossibleResources).Raw(4, resourceBytes);
  r.Text(4 + b, 32, v.name.c_str())
      .Text(36 + b, 32, v.civilopediaEntry.c_str())
      .Long(68 + b, v.foodBonus)
      .Long(72 + b, v.shieldsBonus)
      .Long(76 + b, v.commerceBonus)
      .Long(80 + b, v.defenseBonus)
      .Long(84 + b, v.movementCost)
      .Long(88 + b, v.food)
      .Long(92 + b, v.shields)
      .Long(96 + b, v.commerce)
      .Long(100 + b, v.workerJob)
      .Long(104 + b, v.pollutionEffect);
  return r;
}

}  // namespace

Record TerrainTypeRow(const CIV::TerrainType& v, const Bytes& resourceBytes, int major,
                      size_t extra) {
  Record r = TerrainFields(v, resourceBytes, major, extra);
  // Rules of major version 4 and above carry the two permission bytes, stored as 0 or 1.
  if (major >= 4) {
    r.Byte(108 + resourceBytes.size(), v.allowCities ? 1 : 0);
    r.Byte(109 + resourceBytes.size(), v.allowColonies ? 1 : 0);
  }
  return r;
}

// Fixed at major version 4 with no extra bytes. The permission bytes are taken as given, so a test
// can store values other than 0 and 1.
Record TerrainTypeRowWithPermissions(const CIV::TerrainType& v, const Bytes& resourceBytes,
                                     uint8_t allowCities, uint8_t allowColonies) {
  Record r = TerrainFields(v, resourceBytes, 4, 0);
  r.Byte(108 + resourceBytes.size(), allowCities).Byte(109 + resourceBytes.size(), allowColonies);
  return r;
}

Record WorldSizeInfoRow(const CIV::WorldSizeInfo& v, size_t extra) {
  Record r = Sized(worldSizeRowSize, extra);
  r.Long(0, v.optimalNumberOfCities).Long(4, v.techRate);
  // Bytes 8 to 31 are a gap the reader skips.
  Junk(r, 8, 24);
  r.Text(32, 32, v.name.c_str())
      .Long(64, v.height)
      .Long(68, v.distanceBetweenCivs)
      .Long(72, v.numberOfCivs)
      .Long(76, v.width);
  return r;
}

Record WorldMapInfoRow(const CIV::WorldMapInfo& v, size_t extra) {
  const size_t n = size_t(v.resourceOccurences.Count());
  Record r = Sized(WorldMapRowSize(n), extra);
  r.Long(0, int32_t(n));
  for (size_t j = 0; j < n; ++j) r.Long(4 + 4 * j, v.resourceOccurences[int32_t(j)]);
  // Each resource occurrence takes 4 bytes: with n = 3, numberOfContinents lands at 16.
  const size_t p = 4 * n;
  r.Long(4 + p, v.numberOfContinents)
      .Long(8 + p, v.height)
      .Long(12 + p, v.distanceBetweenCivs)
      .Long(16 + p, v.numberOfCivs);
  Junk(r, 20 + p, 8);
  r.Long(28 + p, v.width);
  Junk(r, 32 + p, 4);
  r.Long(36 + p, v.mapSeed);
  return r;
}

Record RulesTileRow(const CIV::Tile& t, size_t extra) {
  Record r = Sized(tileRowSize, extra);
  r.Word(0, t.RiverInfo).Long(2, t.ResourceIndex).Byte(6, t.Image).Byte(7, t.File);
  Junk(r, 8, 2);
  // Byte 11 packs Terrain into the high four bits and BaseTerrain into the low four: Terrain 2
  // with BaseTerrain 5 gives 0x25.
  r.Byte(10, t.OverlayBits).Byte(11, (t.Terrain << 4) | (t.BaseTerrain & 15)).Word(12, t.BonusBits);
  Junk(r, 14, 6);
  r.Word(20, t.Continent);
  return r;
}

Record ContinentRow(const CIV::Continent& c, size_t extra) {
  Record r = Sized(continentRowSize, extra);
  r.Long(0, c.Type).Long(4, c.TileCount);
  return r;
}

std::vector<Bytes> RowBytes(const std::vector<Record>& rows) {
  std::vector<Bytes> bytes;
  for (const Record& row : rows) bytes.push_back(row.bytes());
  return bytes;
}

// Below code 6 the entry is 16 + 4n bytes. Codes 6 and 7 add the fixed block up to 5316. Code 8
// adds 4 more bytes. Code 8 and above add 4n + 54 + 1280. For example, n = 3 with code 8 gives
// 5316 + 12 + 4 + 12 + 54 + 1280 = 6678.
size_t ScenarioEntrySize(int code, size_t civs) {
  size_t size = 16 + 4 * civs;
  if (code >= 6) size = 5316 + 4 * civs;
  if (code == 8) size += 4;
  if (code >= 8) size += 4 * civs + 54 + 5 * 256;
  return size;
}

Bytes ScenarioSection(const CIV::ScenarioProperty& s, int code, uint8_t cultureLimitByte,
                      size_t extra, int32_t count) {
  const size_t n = size_t(s.PlayableCivID.Count());
  const size_t fields = ScenarioEntrySize(code, n);
  Record r = Sized(fields, extra);
  r.Long(0, s.DefaultGameRules ? 1 : 0).Long(4, s.DefaultVictoryConditions ? 1 : 0);
  r.Long(8, int32_t(n));
  for (size_t j = 0; j < n; ++j) r.Long(12 + 4 * j, s.PlayableCivID[int32_t(j)]);
  r.Long(12 + 4 * n, s.VictoryConditionAndRuleSetBits);
  if (code >= 6) {
    // Time settings and the search folders: values nobody keeps.
    for (size_t k = 0; k < 25; ++k) r.Long(16 + 4 * n + 4 * k, int32_t(0x7000 + k));
    r.Text(116 + 4 * n, 5200, "Scenario");
  }
  if (code == 8) r.Long(5316 + 4 * n, 1);
  if (code >= 8) {
    // Code 8's extra long at 5316 + 4n moves the following fields 4 bytes later than in higher
    // codes.
    const size_t x = (code == 8 ? 5320 : 5316) + 4 * n;
    for (size_t j = 0; j < n; ++j) r.Long(x + 4 * j, 0x6000 + int32_t(j));
    const size_t y = x + 4 * n;
    r.Long(y, 0x1111).Long(y + 4, 0x2222);
    r.Long(y + 8, s.CultureValueFor1City)
        .Long(y + 12, s.CultureValueForCivilization)
        .Long(y + 16, s.TerrainForDomination)
        .Long(y + 20, s.PopulationForDomination);
    for (size_t k = 0; k < 7; ++k) r.Long(y + 24 + 4 * k, int32_t(0x3000 + k));
    // The caller chooses the culture-limit byte, so tests can store values other than 0 and 1. The
    // byte after it is junk.
    r.Byte(y + 52, cultureLimitByte).Byte(y + 53, junk);
    // Five 256-byte texts fill the 5 * 256 bytes counted in ScenarioEntrySize.
    for (size_t k = 0; k < 5; ++k) r.Text(y + 54 + 256 * k, 256, "Alliance " + std::to_string(k));
  }
  // The header holds the name, the count and the entry's length in bytes, followed by the entry.
  return Writer().Name("GAME").Long(count).Long(int32_t(r.size())).Append(r).bytes();
}

// Each entry is a long, a 256-byte text, its count k, then k longs from 0 to k - 1, so entries
// vary in length with counts.
Bytes FlavorSection(const std::vector<int32_t>& counts) {
  Writer w;
  w.Name("FLAV").Long(0x0BADF00D).Long(int32_t(counts.size()));
  for (int32_t k : counts) {
    w.Long(0x0BADF00D).Append(Record(256).Text(0, 256, "Flavor").bytes()).Long(k);
    for (int32_t j = 0; j < k; ++j) w.Long(j);
  }
  return w.bytes();
}

}  // namespace TestFiles
