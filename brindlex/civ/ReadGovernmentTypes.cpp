/*
 * Reads the government types section, in which each row carries a nested table of relations, one
 * for every government in the section. The row lambda is declared first but called only by
 * RulesSection::ReadRows at the end. It captures governments by reference, and that value is set
 * from the section count only after the table is replaced. Every row's relation array is therefore
 * sized from the section count, not from the numberOfGovernments field the row stores.
 */
#include <cstddef>

#include "civ/Game.h"
#include "civ/RulesSectionReader.h"

namespace CIV {

namespace {

// Each relation is three 4-byte values: the bribe flag and the bribery and resistance modifiers.
constexpr int64_t relationBytes = 12;

}  // namespace

void Game::ReadGovernmentTypes(File& file) {
  static const RulesSection::Labels labels{"Government Types Count", "GovernmentType #",
                                           "governmentTypesLength", "Government Types"};
  // Every row lists one relation per government of the section, whatever it says itself.
  int32_t governments = 0;
  auto readRow = [&](GovernmentType& row, int32_t) {
    row.defaultType = file.ReadLong("defaultType");
    row.transitionType = file.ReadLong("transitionType");
    row.requiresMaintenance = file.ReadLong("requiresMaintenance");
    file.SkipBytes(4, "UNKNOWN", false);
    row.standardTilePenalty = file.ReadLong("standardTilePenalty");
    row.standardTradeBonus = file.ReadLong("standardTradeBonus");
    row.name = file.ReadString(64, "name");
    row.civilopediaEntry = file.ReadString(32, "civilopediaEntry");
    row.maleRulertitle1 = file.ReadString(32, "maleRulertitle1");
    row.femaleRulerTitle1 = file.ReadString(32, "femaleRulerTitle1");
    row.maleRulerTitle2 = file.ReadString(32, "maleRulerTitle2");
    row.femaleRulerTitle2 = file.ReadString(32, "femaleRulerTitle2");
    row.maleRulerTitle3 = file.ReadString(32, "maleRulerTitle3");
    row.femaleRulerTitle3 = file.ReadString(32, "femaleRulerTitle3");
    row.maleRulerTitle4 = file.ReadString(32, "maleRulerTitle4");
    row.femaleRulerTitle4 = file.ReadString(32, "femaleRulerTitle4");
    row.corruptionAndWaste = file.ReadLong("corruptionAndWaste");
    row.immuneTo = file.ReadLong("immuneTo");
    row.diplomatsAre = file.ReadLong("diplomatsAre");
    row.spiesAre = file.ReadLong("spiesAre");
    row.numberOfGovernments = file.ReadLong("numberOfGovernments");

    // Rechecked for each row, since each row holds its own array of governments × 12 bytes.
    file.CheckCount(governments, relationBytes);
    row.relationCount = governments;
    row.relations = new GovernmentRelation[std::size_t(governments)]();
    file.Indent();
    for (int32_t j = 0; j < governments; ++j) {
      // The label string is built only when tracing is on.
      if (file.IsTracing()) {
        QUIV::String line("Performance vs Government Type #");
        line += j;
        file.Trace(line.c_str());
      }
      file.Indent();
      GovernmentRelation& relation = row.relations[j];
      int32_t canBribe = file.ReadLong("canBribeThisGovernmentType");
      // A stored value other than 0 or 1 is kept as -1.
      relation.canBribeThisGovernmentType = canBribe == 0 || canBribe == 1 ? canBribe : -1;
      relation.briberyModifier = file.ReadLong("briberyModifier");
      relation.resistanceModifier = file.ReadLong("resistanceModifier");
      file.Unindent();
    }
    file.Unindent();

    row.hurrying = file.ReadLong("hurrying");
    row.assimilationChance = file.ReadLong("assimilationChance");
    row.draftLimit = file.ReadLong("draftLimit");
    row.militaryPoliceLimit = file.ReadLong("militaryPoliceLimit");
    row.rulerTitlePairsUsed = file.ReadLong("rulerTitlePairsUsed");
    row.prerequisiteTechnologyIndex = file.ReadLong("prerequisiteTechnologyIndex");
    row.scienceRateCap = file.ReadLong("scienceRateCap");
    row.workerRate = file.ReadLong("workerRate");
    // Three 4-byte gaps are read past so that freeUnits and the fields after it stay aligned.
    file.SkipBytes(4, "UNKNOWN", false);
    file.SkipBytes(4, "UNKNOWN", false);
    file.SkipBytes(4, "UNKNOWN", false);
    row.freeUnits = file.ReadLong("freeUnits");
    row.freeUnitsPerTown = file.ReadLong("freeUnitsPerTown");
    row.freeUnitsPerCity = file.ReadLong("freeUnitsPerCity");
    row.freeUnitsPerMetropolis = file.ReadLong("freeUnitsPerMetropolis");
    row.costPerUnit = file.ReadLong("costPerUnit");
    row.warWeariness = file.ReadLong("warWeariness");
  };

  int32_t count = file.ReadLong(labels.count);
  // readRow reads 464 fixed bytes plus 12 per government, and each row is weighed with 4 more.
  // With 3 governments a row is weighed at 4 + 464 + 36 = 504 bytes, checked for 3 rows.
  if (count > 0) file.CheckCount(count, 4 + 464 + relationBytes * count);
  ReplaceRulesTable(governmentTypes, governmentTypeCount, &RulesSet::governmentTypes, count, file);
  // A zero or negative count gives each row zero relations.
  governments = count > 0 ? count : 0;
  RulesSection::ReadRows(file, governmentTypes, count, labels, readRow);
}

}  // namespace CIV
