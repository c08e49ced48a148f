// The text of what a reader throws: a static text, or a QUIV::String for unsupported versions.
#ifndef BRINDLEX_TESTS_SUPPORT_READERERROR_H
#define BRINDLEX_TESTS_SUPPORT_READERERROR_H

#include <string>

#include "quiv/String.h"

namespace TestFiles {

// Runs `step` and returns the text it threw, or "" when it returned normally. Anything else
// thrown passes through and fails the test.
template <class Step>
std::string ReaderError(Step step) {
  try {
    step();
  } catch (const char* text) {
    return text;
  } catch (const QUIV::String& text) {
    return text.c_str();
  }
  return "";
}

}  // namespace TestFiles

#endif
