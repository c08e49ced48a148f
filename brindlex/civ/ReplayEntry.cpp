/*
 * Defaulted constructors and destructors; the entry's destructor frees its events array.
 */
#include "civ/ReplayEntry.h"

namespace CIV {

ReplayEntry::Event::Event() = default;
ReplayEntry::Event::~Event() = default;

ReplayEntry::ReplayEntry() = default;

ReplayEntry::~ReplayEntry() { delete[] events; }

}  // namespace CIV
