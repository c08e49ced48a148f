#include "SteadyRun.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace steady {
namespace {

bool once = false;

// Every case given the steady settings, so that --steady_once can change them after they were
// registered.
std::vector<benchmark::internal::Benchmark*>& SteadyCases() {
  static std::vector<benchmark::internal::Benchmark*> cases;
  return cases;
}

// The console's report, noting whether a case failed.
class CheckingReporter : public benchmark::ConsoleReporter {
public:
  CheckingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.error_occurred && run.error_message != kNoTestData) failed = true;
    ConsoleReporter::ReportRuns(runs);
  }
  bool failed = false;
};

}  // namespace

void Repeated(benchmark::internal::Benchmark* b) {
  b->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
  SteadyCases().push_back(b);
}

int WarmUpRounds() { return once ? 0 : kWarmUpRounds; }

}  // namespace steady

int main(int argc, char** argv) {
  // Before any case runs: large blocks come from the heap, and the heap never shrinks.
  if (mallopt(M_MMAP_MAX, 0) != 1 || mallopt(M_TRIM_THRESHOLD, -1) != 1) {
    std::fprintf(stderr, "the allocator's thresholds could not be set\n");
    return 1;
  }
  // Our own flag, taken out before the library sees the arguments.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--steady_once") == 0)
      steady::once = true;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!steady::once) {
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
  }
  for (benchmark::internal::Benchmark* b : steady::SteadyCases())
    b->Iterations(1)->Repetitions(1)->ReportAggregatesOnly(false);
  steady::CheckingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.failed) std::fprintf(stderr, "a benchmark failed: its error is above\n");
  return reporter.failed ? 1 : 0;
}
