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
#ifndef BRINDLEX_BENCH_STEADY_STEADYRUN_H
#define BRINDLEX_BENCH_STEADY_STEADYRUN_H

#include <benchmark/benchmark.h>

namespace steady {

inline constexpr int kWarmUpRounds = 3;
inline constexpr int kRepetitions = 5;

// The repetitions and their summary, for ->Apply() after a case's ->Iterations().
void Repeated(benchmark::internal::Benchmark* b);

// Runs `round` kWarmUpRounds times untimed, then once per timed iteration. A round that fails
// calls state.SkipWithError and returns false, which ends the case.
template <class Round>
void Run(benchmark::State& state, Round round) {
  for (int i = 0; i < kWarmUpRounds; ++i)
    if (!round()) return;
  for (auto _ : state)
    if (!round()) break;
}

}  // namespace steady

#endif
