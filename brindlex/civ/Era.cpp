/*
 * Builds eras: a default one with empty texts and a zero count, or one from a built-in row of
 * seven texts and a count.
 */
#include "civ/Era.h"

namespace CIV {

Era::Era() = default;

// The count is stored as given, never checked against the five researcher texts.
Era::Era(const char* name_, const char* civilopediaEntry_, const char* researcher1_,
         const char* researcher2_, const char* researcher3_, const char* researcher4_,
         const char* researcher5_, int32_t numberOfUsedResearcherNames_)
    : name(name_), civilopediaEntry(civilopediaEntry_), researcher1(researcher1_),
      researcher2(researcher2_), researcher3(researcher3_), researcher4(researcher4_),
      researcher5(researcher5_), numberOfUsedResearcherNames(numberOfUsedResearcherNames_) {}

Era::~Era() = default;

}  // namespace CIV
