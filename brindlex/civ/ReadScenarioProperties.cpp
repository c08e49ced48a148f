/*
 * Reads the single scenario-properties entry of a rules section: a count that must be 1, a byte
 * length, then fields whose presence depends on the save's version code. The end position is
 * worked out from the length before any field is read. After the version-gated blocks the cursor
 * is moved to that end, so any bytes the gated reads do not cover are passed over. SkipFlavors
 * passes over a flavor list and keeps nothing from it.
 */
#include "civ/Game.h"

namespace CIV {

void Game::ReadScenarioProperties(File& file) {
  file.Indent();
  // Any count other than 1 throws a string literal, so the read stops before the length is taken.
  if (file.ReadLong("Count") != 1) throw "More than 1 entry in BIC.GAME";
  int32_t length = file.ReadLong("Length");
  // The end is measured from just after the Length field, so the length covers everything from
  // DefaultGameRules onward.
  int64_t end = int64_t(file.Tell()) + length;

  // Within a save's rules the save's version decides the layout, not the rules' own.
  scenario.DefaultGameRules = file.ReadLong("DefaultGameRules") == 1;
  scenario.DefaultVictoryConditions = file.ReadLong("DefaultVictoryConditions") == 1;
  int32_t civs = file.ReadLong("NumberOfPlayableCivs");
  // Each playable civ ID is a 4-byte long; the count is checked against the data left before the
  // list is sized.
  file.CheckCount(civs, 4);
  scenario.PlayableCivID.SetCount(civs);
  file.Indent();
  for (int32_t j = 0; j < civs; ++j) scenario.PlayableCivID[j] = file.ReadLong("PlayableCivID");
  file.Unindent();
  scenario.VictoryConditionAndRuleSetBits = file.ReadLong("VictoryConditionAndRuleSetBits");

  if (savVersionCode >= 6) {
    static const char* const timeSettings[] = {"place capture units",
                                               "auto place kings",
                                               "auto place victory locations",
                                               "debug mode",
                                               "use time limit",
                                               "base time unit (0-Years, 1-Months, 2-Weeks)",
                                               "start month (1-January ... 12-December)",
                                               "start week (1-52)",
                                               "start year (negative if BC)",
                                               "minute time limit",
                                               "turn time limit"};
    for (const char* label : timeSettings) file.ReadLong(label);
    for (int k = 0; k < 7; ++k) file.ReadLong("number of turns per timescalepart");
    for (int k = 0; k < 7; ++k) file.ReadLong("number of timeunits per turn");
    file.ReadString(5200, "scenario search folders");
  }
  // The map visible long appears only at version code 8, not above it, while the block below
  // covers 8 and every later code.
  if (savVersionCode == 8) file.ReadLong("map visible");
  if (savVersionCode >= 8) {
    // One alliance long is read per playable civ, using the count read above.
    for (int32_t j = 0; j < civs; ++j) file.ReadLong("Alliance");
    file.ReadLong("VictoryPointLimit");
    file.ReadLong("CityEliminationCount");
    scenario.CultureValueFor1City = file.ReadLong("CultureValueFor1City");
    scenario.CultureValueForCivilization = file.ReadLong("CultureValueForCivilization");
    scenario.TerrainForDomination = file.ReadLong("TerrainForDomination");
    scenario.PopulationForDomination = file.ReadLong("PopulationForDomination");
    static const char* const scoring[] = {"wonder cost",
                                          "defeating opposing unit cost",
                                          "advancement cost",
                                          "city conquest population",
                                          "victory point scoring",
                                          "capturing special unit",
                                          ""};
    for (const char* label : scoring) file.ReadLong(label);
    // The stored byte says the opposite: 0 turns the scaling on.
    civilizationCultureLimitScalesWithMapSize =
        file.ReadByte("civilizationCultureLimitScalesWithMapSize") == 0;
    file.SkipBytes(1, "UNKNOWN", false);
    static const char* const alliances[] = {"alliance name #0 (blank/unallied)", "alliance name #1",
                                            "alliance name #2", "alliance name #3",
                                            "alliance name #4"};
    // Five 256-byte alliance names follow; they are read for the trace only.
    for (const char* label : alliances) file.ReadString(256, label);
  }
  // Moves from wherever the gated reads stopped to the end, so the next section starts in the
  // right place even when this version stores more bytes than are read.
  file.SkipTo(end, "UNKNOWN", false);
  file.Unindent();
}

void Game::SkipFlavors(File& file) {
  file.SkipBytes(4, "UNKNOWN", false);
  // Each flavor is 4 skipped bytes, a 256-byte block, then a count and 4 bytes per related entry.
  // A count of zero or less skips nothing, and a non-positive flavor count reads no flavors.
  int32_t flavors = file.ReadLong("UNKNOWN");
  for (int32_t i = 0; i < flavors; ++i) {
    file.SkipBytes(4, "UNKNOWN", false);
    file.SkipBytes(256, "UNKNOWN", false);
    int32_t relations = file.ReadLong("UNKNOWN");
    if (relations > 0) file.SkipBytes(4 * int64_t(relations), "UNKNOWN", false);
  }
}

}  // namespace CIV
