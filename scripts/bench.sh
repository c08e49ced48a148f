#!/usr/bin/env bash
# Builds the benchmark programs at release settings and runs them: the library's (opening saves
# against Uncompress, the codec; and apart, with the heap's peak, Compress of large sources),
# Terravane's (one map analysis, loading the largest rule sets, the setup dialog's grid over the
# largest, the settings read from files far larger than real ones; with the heap's peak) and
# Quenmoril's (the list over the most rule-set names, the largest pictures shown and the costliest
# refused; with the heap's peak). Each figure is the median of five
# repetitions of a fixed number of rounds after untimed ones, on a heap that keeps its pages
# (see brindlex/bench/steady/SteadyRun.h). They all run on one CPU, the last this shell may use:
# on a virtual machine the cores can differ by half in speed, and a program the scheduler
# places or moves elsewhere would measure that instead of the code. Extra arguments go to every
# program, e.g. --benchmark_filter=OpenClose. They read the saves of the test data beside the
# project.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
cmake --preset release >/dev/null
cmake --build --preset bench -j"$(nproc)"
allowed=$(taskset -cp $$ | sed 's/.*: //')
cpu=${allowed##*[,-]}
echo "== on CPU $cpu"
# Debian builds its Google Benchmark library without optimisation, and the library says so at every
# start ("Library was built as DEBUG"); that is the harness, not the code measured, which is built
# at release settings.
echo "== (\"Library was built as DEBUG\" below is about Debian's benchmark library, not Terravane's code)"
taskset -c "$cpu" build/release/bin/brindlex_bench "$@"
taskset -c "$cpu" build/release/bin/brindlex_memory_bench "$@"
taskset -c "$cpu" build/release/bin/terravane_bench "$@"
taskset -c "$cpu" build/release/bin/quenmoril_bench "$@"
