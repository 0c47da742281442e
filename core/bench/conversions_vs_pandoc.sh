#!/usr/bin/env bash
# Builds the conversion benchmark in a release build and runs it: the HTML export of the
# Markdown benchmark's 1 MB and 10 MB texts beside `pandoc -f gfm -t html -s` on the same
# files, each size in a process of its own so that each side's peak memory (peak_MiB) is
# that size's, the HWPX export beside our DOCX export (alternated; hwpx_over_docx and each
# side's peak) and beside the HTML export, then one "conversion" poll among 20 running jobs
# and edits with and without 20 running jobs. Prints the ratios.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KIMBET_BENCH_BUILD:-$root/build/bench}
command -v pandoc >/dev/null || apt-get install -y pandoc
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIMBET_TESTS=OFF \
  -DKIMBET_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target bench_conversions -j "${JOBS:-3}"
for size in 1 10; do
  "$build/core/bench/bench_conversions" --benchmark_filter="^(html_export|pandoc_html)/$size/" "$@"
  "$build/core/bench/bench_conversions" --benchmark_filter="^(html_export|hwpx_export)/$size/" "$@"
  "$build/core/bench/bench_conversions" --benchmark_filter="^hwpx_beside_docx/$size/" "$@"
done
exec "$build/core/bench/bench_conversions" --benchmark_filter='^(poll_among_twenty|edits_beside_jobs)' "$@"
