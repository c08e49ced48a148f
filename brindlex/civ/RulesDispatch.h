// Which reader the rules dispatcher calls for a section: one table for the rules embedded in a
// save and for stand-alone rules files.
#ifndef BRINDLEX_CIV_RULESDISPATCH_H
#define BRINDLEX_CIV_RULESDISPATCH_H

#include "civ/Game.h"

namespace CIV {

// The reader of the section whose four letters gave `chunk` (a File::Chunk index); sections
// nobody reads and names of no chunk get Game::SkipSection.
Game::SectionReader RulesReaderFor(int chunk);

}  // namespace CIV

#endif
