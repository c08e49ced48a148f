/*
 * Reads the tech and worker job tables of the rules through RulesSection::Read. Each table has a
 * lambda that fills one row in file order and a fixed row size that matches those reads. Neither
 * row holds a variable-length list, so each row is exactly its fixed size.
 */
#include "civ/Game.h"
#include "civ/RulesSectionReader.h"

namespace CIV {

void Game::ReadTechs(File& file) {
  static const RulesSection::Labels labels{"Techs Count", "Tech #", "techsLength", "Techs"};
  // The 104 bytes are two 32-byte texts and ten longs, cost through flagBits.
  RulesSection::Read(*this, file, techs, techCount, &RulesSet::techs, labels, 104,
                     [&](Tech& row, int32_t) {
                       row.name = file.ReadString(32, "name");
                       row.civilopediaEntry = file.ReadString(32, "civilopediaEntry");
                       row.cost = file.ReadLong("cost");
                       row.era = file.ReadLong("era");
                       row.advanceIcon = file.ReadLong("advanceIcon");
                       row.x = file.ReadLong("x");
                       row.y = file.ReadLong("y");
                       row.prerequisite1 = file.ReadLong("prerequisite1");
                       row.prerequisite2 = file.ReadLong("prerequisite2");
                       row.prerequisite3 = file.ReadLong("prerequisite3");
                       row.prerequisite4 = file.ReadLong("prerequisite4");
                       row.flagBits = file.ReadLong("flagBits");
                     });
}

void Game::ReadWorkerJobs(File& file) {
  static const RulesSection::Labels labels{"Worker Jobs Count", "WorkerJob #", "workerJobsLength",
                                           "WorkerJobs"};
  // The 112 bytes are three 32-byte texts and four longs, with the order text read last.
  RulesSection::Read(*this, file, workerJobs, workerJobCount, &RulesSet::workerJobs, labels, 112,
                     [&](WorkerJob& row, int32_t) {
                       row.name = file.ReadString(32, "name");
                       row.civilopediaEntry = file.ReadString(32, "civilopediaEntry");
                       row.turnsToComplete = file.ReadLong("turnsToComplete");
                       row.required = file.ReadLong("required");
                       row.requiredResource1 = file.ReadLong("requiredResource1");
                       row.requiredResource2 = file.ReadLong("requiredResource2");
                       row.order = file.ReadString(32, "order");
                     });
}

}  // namespace CIV
