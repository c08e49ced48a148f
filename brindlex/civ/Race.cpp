/*
 * Builds civilization-table rows. The built-in-rows constructor stores the single texts and
 * integers directly and fills the four text lists through CopyTexts, which sizes a list once and
 * copies each entry. The two era lists share one count.
 */
#include "civ/Race.h"

namespace CIV {

namespace {

// Leaves the list untouched when the count is 0 or less or the source is null. Otherwise it sizes
// the list to n and copies texts[0] through texts[n-1], so n 3 gives three entries. Every one of
// the n source texts is read.
void CopyTexts(QUIV::ArrayByVal<QUIV::String>& list, int32_t n, const char* const* texts) {
  if (n <= 0 || !texts) return;
  list.SetCount(n);
  for (int32_t j = 0; j < n; ++j) list[j] = texts[j];
}

}  // namespace

Race::Race() = default;

Race::Race(int32_t cityNameCount_, const char* const* cityNames_, int32_t greatLeaderNameCount_,
           const char* const* greatLeaderNames_, const char* leaderName_, const char* leaderTitle_,
           const char* civilopediaEntry_, const char* adjective_, const char* civilizationName_,
           const char* noun_, int32_t eraCount_, const char* const* eraForwardFilenames_,
           const char* const* eraReverseFilenames_, int32_t cultureGroup_, int32_t leaderGender_,
           int32_t civilizationGender_, int32_t aggressionLevel_,
           int32_t uniqueCivilizationCounter_, int32_t shunnedGovernment_,
           int32_t favoriteGovernment_, int32_t defaultColor_, int32_t uniqueColor_,
           int32_t freeTech1Index_, int32_t freeTech2Index_, int32_t freeTech3Index_,
           int32_t freeTech4Index_, int32_t bonusesBits_, int32_t governorSettingsBits_,
           int32_t buildNeverBits_, int32_t buildOftenBits_, int32_t plurality_)
    : leaderName(leaderName_), leaderTitle(leaderTitle_), civilopediaEntry(civilopediaEntry_),
      adjective(adjective_), civilizationName(civilizationName_), noun(noun_),
      cultureGroup(cultureGroup_), leaderGender(leaderGender_),
      civilizationGender(civilizationGender_), aggressionLevel(aggressionLevel_),
      uniqueCivilizationCounter(uniqueCivilizationCounter_), shunnedGovernment(shunnedGovernment_),
      favoriteGovernment(favoriteGovernment_), defaultColor(defaultColor_),
      uniqueColor(uniqueColor_), freeTech1Index(freeTech1Index_), freeTech2Index(freeTech2Index_),
      freeTech3Index(freeTech3Index_), freeTech4Index(freeTech4Index_), bonusesBits(bonusesBits_),
      governorSettingsBits(governorSettingsBits_), buildNeverBits(buildNeverBits_),
      buildOftenBits(buildOftenBits_), plurality(plurality_) {
  CopyTexts(cityName, cityNameCount_, cityNames_);
  CopyTexts(greatLeaderName, greatLeaderNameCount_, greatLeaderNames_);
  // eraCount_ sizes both era lists. With eraCount_ 4 and a null reverse list, the forward list
  // gets 4 names and the reverse list stays empty.
  CopyTexts(eraForwardFilename, eraCount_, eraForwardFilenames_);
  CopyTexts(eraReverseFilename, eraCount_, eraReverseFilenames_);
}

Race::~Race() = default;

}  // namespace CIV
