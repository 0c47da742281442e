#!/usr/bin/env bash
# Builds the Markdown benchmark in a release build and runs its corpus part: our parser's
# events and document model beside cmark-gfm (its parse through its library, and its
# command) on the same 1 MB and 10 MB files in the same run. Prints MB/s for each and
# the ratios. Extra arguments go to the benchmark program (say --benchmark_filter=.).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KIMBET_BENCH_BUILD:-$root/build/bench}
command -v cmark-gfm >/dev/null || bash "$root/scripts/bootstrap"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIMBET_TESTS=OFF \
  -DKIMBET_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target bench_markdown -j "${JOBS:-3}"
exec "$build/core/bench/bench_markdown" \
  --benchmark_filter='^(events|model|cmark_gfm_parse|cmark_gfm_command)/' \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "$@"
