/*
 * Reads four rules sections: citizen types, culture opinions, difficulty levels and eras. Each
 * goes through RulesSection::Read with its labels, its RulesSet member, a row size and a lambda
 * that reads one row in file order. Difficulty levels can also replace a row's stored name with a
 * default one, chosen by rules version and row index through DefaultDifficultyName. Culture
 * opinions and difficulty levels change their layout with the rules version.
 */
#include "civ/Game.h"
#include "civ/RulesSectionReader.h"
#include "rules/BuiltInRules.h"

namespace CIV {

namespace {

// Names given to the first difficulty levels when a load asks for default names; the eighth
// level of the newer rules is named after the built-in sets' highest level.
const char* const olderDifficultyNames[] = {"Chieftain", "Warlord", "Regent",
                                            "Monarch",   "Emperor", "Deity"};
const char* const newerDifficultyNames[] = {"Chieftain", "Warlord", "Regent", "Monarch",
                                            "Emperor",   "Demigod", "Deity"};

// Returns nullptr, which keeps the name from the file, for a negative row, for versions outside
// 1-11 and for rows past the table. Versions 1-8 name rows 0-5 from the six older names. Versions
// 9-11 name rows 0-6 from the seven newer names and row 7 after the last difficulty level of
// BuiltInRulesB. For example, version 10 and row 7 with a built-in set of 8 levels returns that
// set's level 7 name; a set with no levels gives nullptr.
const char* DefaultDifficultyName(int bicVersionCode, int32_t row) {
  if (row < 0) return nullptr;
  if (bicVersionCode >= 1 && bicVersionCode <= 8)
    return row < 6 ? olderDifficultyNames[row] : nullptr;
  if (bicVersionCode >= 9 && bicVersionCode <= 11) {
    if (row < 7) return newerDifficultyNames[row];
    if (row == 7) {
      const RulesSet* set = BuiltInRulesB();
      int32_t highest = set->difficultyLevelCount - 1;
      return highest >= 0 ? set->difficultyLevels[highest].name.c_str() : nullptr;
    }
  }
  return nullptr;
}

}  // namespace

void Game::ReadCitizenTypes(File& file) {
  static const RulesSection::Labels labels{"Citizen Types Count", "CitizenType #",
                                           "citizenTypesLength", "Citizen Types"};
  // 116 bytes: one long, three 32-byte texts (96) and four longs (16).
  RulesSection::Read(*this, file, citizenTypes, citizenTypeCount, &RulesSet::citizenTypes, labels,
                     116, [&](CitizenType& row, int32_t) {
                       row.defaultCitizen = file.ReadLong("defaultCitizen");
                       row.name = file.ReadString(32, "name");
                       row.civilopediaEntry = file.ReadString(32, "civilopediaEntry");
                       row.pluralName = file.ReadString(32, "pluralName");
                       row.prerequisite = file.ReadLong("prerequisite");
                       row.luxuries = file.ReadLong("luxuries");
                       row.research = file.ReadLong("research");
                       row.taxes = file.ReadLong("taxes");
                     });
}

void Game::ReadCultureOpinions(File& file) {
  static const RulesSection::Labels labels{"Culture Opinions Count", "CultureOpinion #",
                                           "cultureOpinionsLength", "Culture Opinions"};
  // Rules before major version 4 put 8 more bytes in front of the count.
  if (version.BICMajorVersion <= 3) file.SkipBytes(8, "UNKNOWN", false);
  // 88 bytes: the 64-byte name and six longs (24). The 8-byte skip before this call must come
  // first, so that the count is read from the right place.
  RulesSection::Read(*this, file, cultureOpinions, cultureOpinionCount, &RulesSet::cultureOpinions,
                     labels, 88, [&](CultureOpinion& row, int32_t) {
                       row.name = file.ReadString(64, "name");
                       row.chanceOfSuccessfulPropaganda =
                           file.ReadLong("chanceOfSuccessfulPropaganda");
                       row.cultureRatioPercentage = file.ReadLong("cultureRatioPercentage");
                       row.cultureRatioDenominator = file.ReadLong("cultureRatioDenominator");
                       row.cultureRatioNumerator = file.ReadLong("cultureRatioNumerator");
                       row.initialResistanceChance = file.ReadLong("initialResistanceChance");
                       row.continuedResistanceChance = file.ReadLong("continuedResistanceChance");
                     });
}

void Game::ReadDifficultyLevels(File& file) {
  static const RulesSection::Labels labels{"Difficulty Levels Count", "DifficultyLevel #",
                                           "difficultyLevelsLength", "Difficulty Levels"};
  // Rules 2.5 end the row after the content citizens.
  const bool full = bicVersionCode >= 2;
  // 68 bytes is the 64-byte name plus the content-citizen count. The twelve longs after it add 48,
  // for 116.
  RulesSection::Read(
      *this, file, difficultyLevels, difficultyLevelCount, &RulesSet::difficultyLevels, labels,
      full ? 116 : 68, [&](DifficultyLevel& row, int32_t i) {
        // The name is always read first, so the position moves past its 64 bytes even when a
        // default name then replaces it.
        row.name = file.ReadString(64, "name");
        if (useDefaultNames) {
          if (const char* name = DefaultDifficultyName(bicVersionCode, i)) row.name = name;
        }
        row.numberOfCitizensBornContent = file.ReadLong("numberOfCitizensBornContent");
        // Older rows stop here, and the row's remaining fields keep the values they already had.
        if (!full) return;
        row.maxGovernmentTransitionTime = file.ReadLong("maxGovernmentTransitionTime");
        row.numberOfDefensiveLandUnitsAIStartsWith =
            file.ReadLong("numberOfDefensiveLandUnitsAIStartsWith");
        row.numberOfOffensiveLandUnitsAIStartsWith =
            file.ReadLong("numberOfOffensiveLandUnitsAIStartsWith");
        row.extraStartUnit1 = file.ReadLong("extraStartUnit1");
        row.extraStartUnit2 = file.ReadLong("extraStartUnit2");
        row.additionalFreeSupport = file.ReadLong("additionalFreeSupport");
        row.bonusForEachCity = file.ReadLong("bonusForEachCity");
        row.attackBonusAgainstBarbarians = file.ReadLong("attackBonusAgainstBarbarians");
        row.costFactor = file.ReadLong("costFactor");
        row.percentageOfOptimalCities = file.ReadLong("percentageOfOptimalCities");
        row.aiToAItradeRate = file.ReadLong("aiToAItradeRate");
        row.corruptionPercentage = file.ReadLong("corruptionPercentage");
      });
}

void Game::ReadEras(File& file) {
  static const RulesSection::Labels labels{"Eras Count", "Era #", "erasLength", "Eras"};
  // 260 bytes: the 64-byte name, six 32-byte texts (192) and one long.
  RulesSection::Read(
      *this, file, eras, eraCount, &RulesSet::eras, labels, 260, [&](Era& row, int32_t) {
        row.name = file.ReadString(64, "name");
        row.civilopediaEntry = file.ReadString(32, "civilopediaEntry");
        row.researcher1 = file.ReadString(32, "researcher1");
        row.researcher2 = file.ReadString(32, "researcher2");
        row.researcher3 = file.ReadString(32, "researcher3");
        row.researcher4 = file.ReadString(32, "researcher4");
        row.researcher5 = file.ReadString(32, "researcher5");
        row.numberOfUsedResearcherNames = file.ReadLong("numberOfUsedResearcherNames");
      });
}

}  // namespace CIV
