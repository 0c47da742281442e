#!/usr/bin/env bash
# compare_builds.sh BEFORE AFTER [NAME...]: the same benchmark programs of two bench build
# folders (each `cmake -B DIR -DKIMBET_BENCHMARKS=ON`), run alternately, round by round
# (ROUNDS, default 3), and one table: each benchmark's median wall time before and after,
# and after / before. NAME picks programs (bench_NAME); default: those both folders hold.
# Extra flags for every run go in BENCH_FLAGS (e.g. --benchmark_filter=Edit).
set -euo pipefail
before=$1 after=$2
shift 2
rounds=${ROUNDS:-3}
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for program in "$after"/core/bench/bench_*; do
    name=${program##*/bench_}
    [ -x "$before/core/bench/bench_$name" ] && names+=("$name")
  done
fi
results=$(mktemp)
run=$(mktemp)
trap 'rm -f "$results" "$run"' EXIT
for name in "${names[@]}"; do
  for ((round = 1; round <= rounds; ++round)); do
    for side in before after; do
      dir=${!side}
      # The programs print their own table; the file output is JSON whatever they print,
      # one member a line: "name": "...", ..., "real_time": ..., "time_unit": "ns".
      "$dir/core/bench/bench_$name" --benchmark_out="$run" --benchmark_out_format=json \
        ${BENCH_FLAGS:-} > /dev/null 2>&1 || echo "bench_$name ($side) failed; its finished runs count" >&2
      awk -v side="$side" -v program="$name" '
        /^ *"name": / { sub(/^ *"name": "/, ""); sub(/",$/, ""); bench = $0 }
        /^ *"real_time": / { sub(/^ *"real_time": /, ""); sub(/,$/, ""); time = $0 }
        /^ *"time_unit": / { sub(/^ *"time_unit": "/, ""); sub(/".*$/, ""); print program "\t" bench "\t" side "\t" time "\t" $0 }
      ' "$run" >> "$results"
    done
  done
done
printf '%-60s %14s %14s %8s\n' benchmark before after ratio
sort -t$'\t' -k1,1 -k2,2 -k3,3 -k4,4g "$results" | awk -F'\t' '
  function median(list, n,   sorted) { return list[int((n + 1) / 2)] }
  {
    key = $1 "/" $2
    if (!(key in seen)) { seen[key] = 1; order[++count] = key; unit[key] = $5 }
    n[key, $3]++; value[key, $3, n[key, $3]] = $4
  }
  END {
    for (i = 1; i <= count; ++i) {
      key = order[i]
      if (!n[key, "before"] || !n[key, "after"]) continue
      for (j = 1; j <= n[key, "before"]; ++j) b[j] = value[key, "before", j]
      for (j = 1; j <= n[key, "after"]; ++j) a[j] = value[key, "after", j]
      mb = median(b, n[key, "before"]); ma = median(a, n[key, "after"])
      printf "%-60s %11.1f %-2s %11.1f %-2s %8.2f\n", key, mb, unit[key], ma, unit[key], (mb > 0 ? ma / mb : 0)
    }
  }'
