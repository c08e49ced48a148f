/*
 * Out-of-line defaulted constructor and virtual destructor of the version record.
 */
#include "civ/Version.h"

namespace CIV {

Version::Version() = default;
Version::~Version() = default;

}  // namespace CIV
