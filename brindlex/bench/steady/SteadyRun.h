// How every benchmark of the project runs, so that a figure means the same from one run to the
// next:
// - The allocator keeps what it was given (set in the benchmarks' main): no block gets a
//   mapping of its own and nothing is handed back to the system. With glibc's default
//   thresholds, which move with what was freed before, the same open of a save took 2 ms or
//   17 ms depending on what had run before it: the difference is the kernel's page faults, not
//   the library. Here every figure is the work of the code measured, on a heap that already
//   holds the pages it needs; a first open in a fresh process costs more.
// - Each case first runs a few untimed rounds, which bring its files into the page cache and
//   its heap to the size it needs, then a fixed number of timed rounds.
// - Each case is repeated; the median of the repetitions is the figure, and the coefficient of
//   variation (cv) says how far the repetitions agreed.
// - A round that raises ends its case as failed, with the exception's message; the program goes
//   on with the next case.
// - With --steady_once (the test suite's check that every case still runs) each case runs one
//   timed round, no warm-up and no repetition, and the program exits with 1 when a case failed.
//   A case whose test data is absent skips itself with kNoTestData, which is no failure.
#ifndef BRINDLEX_BENCH_STEADY_STEADYRUN_H
#define BRINDLEX_BENCH_STEADY_STEADYRUN_H

#include <benchmark/benchmark.h>

#include <exception>

namespace steady {

inline constexpr int kWarmUpRounds = 3;
inline constexpr int kRepetitions = 5;

// The message of a case that skips itself because the real game files are not there.
inline constexpr const char* kNoTestData = "test data missing";

// The repetitions and their summary, for ->Apply() after a case's ->Iterations().
void Repeated(benchmark::internal::Benchmark* b);

// The untimed rounds before the timed ones: kWarmUpRounds, none under --steady_once.
int WarmUpRounds();

// Runs `round` WarmUpRounds() times untimed, then once per timed iteration. A round that fails
// calls state.SkipWithError and returns false, or raises; either ends the case.
template <class Round>
void Run(benchmark::State& state, Round round) {
  try {
    for (int i = 0; i < WarmUpRounds(); ++i)
      if (!round()) return;
    for (auto _ : state)
      if (!round()) break;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  } catch (...) {
    state.SkipWithError("a round raised an exception that is no std::exception");
  }
}

}  // namespace steady

#endif
