// The most heap a piece of work held at once beyond what was held before it: every allocation
// of the process (the program's, the toolkit's, the C library's callers') passes through the
// counting malloc of PeakHeap.cpp, linked into the benchmark program only.
#pragma once

#include <cstdint>

namespace peakheap {

// Starts a new measurement from the bytes held now.
void Reset();
// The most bytes held at once since Reset, less those held at Reset.
std::int64_t Peak();

}  // namespace peakheap
