/*
 * Defines the citizen kind's constructors and destructor: the long constructor copies each
 * argument, in declaration order, into the field of the same name.
 */
#include "civ/CitizenType.h"

namespace CIV {

CitizenType::CitizenType() = default;

// Follows the header's field order, so defaultCitizen comes before the three texts.
CitizenType::CitizenType(int32_t defaultCitizen_, const char* name_, const char* civilopediaEntry_,
                         const char* pluralName_, int32_t prerequisite_, int32_t luxuries_,
                         int32_t research_, int32_t taxes_)
    : defaultCitizen(defaultCitizen_), name(name_), civilopediaEntry(civilopediaEntry_),
      pluralName(pluralName_), prerequisite(prerequisite_), luxuries(luxuries_),
      research(research_), taxes(taxes_) {}

CitizenType::~CitizenType() = default;

}  // namespace CIV
