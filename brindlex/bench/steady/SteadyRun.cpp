#include "SteadyRun.h"

#include <malloc.h>

#include <cstdio>

namespace steady {

void Repeated(benchmark::internal::Benchmark* b) {
  b->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
}

}  // namespace steady

int main(int argc, char** argv) {
  // Before any case runs: large blocks come from the heap, and the heap never shrinks.
  if (mallopt(M_MMAP_MAX, 0) != 1 || mallopt(M_TRIM_THRESHOLD, -1) != 1) {
    std::fprintf(stderr, "the allocator's thresholds could not be set\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
