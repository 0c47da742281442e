#!/usr/bin/env bash
# bench_report.sh [BUILD]: every side-by-side job in one table: job, ours, peer (median
# seconds of one run), the ratio ours / peer (median, min and max over the rounds) and the
# goal for that ratio. Each side runs in a process of its own (bench_sides), and the sides
# alternate round by round (ROUNDS, default 5; PATHOLOGICAL_ROUNDS, default 3, for the
# pathological inputs, whose rows are many), the first side swapping every round.
# SIZES picks the pathological sizes in bytes (default 100 kB to 1.6 MB); their rows also
# give our time per byte, which stays the same at every size when parsing is linear;
# INPUTS (an extended regular expression) picks pathological inputs by name. PEER_CAP
# (seconds, default 5) bounds each process of the peer: where it is quadratic its side
# stops at the cap, its later rounds are not run, nor its side at the input's larger sizes,
# the cap stands for its time and the row says so (the ratio is then at most the one shown).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/bench}
sides=$build/core/bench/bench_sides
rounds=${ROUNDS:-5}
sizes=${SIZES:-"100000 200000 400000 800000 1600000"}
inputs=${INPUTS:-.}
peer_cap=${PEER_CAP:-5}
# The peer's time already known to reach the cap, for the row about to run; whether the
# last row's peer reached it.
peer_known=""
capped=""
guard=()  # the command that each process of the side now timed runs under
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# process_seconds COMMAND...: the time of one run of a whole process; nothing when it
# failed (stopped at the cap).
process_seconds() {
  local start end
  start=$(date +%s.%N)
  "${guard[@]}" "$@" > /dev/null || return 0
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.9f\n", b - a }'
}

# seconds JOB FILE RUNS: one side's median time of one run; nothing when its process was
# stopped at the cap.
seconds() {
  if [ "$1" = sha256sum ]; then
    process_seconds sha256sum "$2"
  elif [[ $1 == process:* ]]; then
    process_seconds "$sides" "${1#process:}" "$2" 0
  elif [ "$1" = cmark-gfm ]; then
    process_seconds cmark-gfm -e table -e strikethrough -e tasklist -e footnotes -t html "$2"
  elif [ "$1" = serve ] || [ "$1" = decompress ]; then
    { "${guard[@]}" "$build/core/bench/bench_serve" "${1/serve/resolve}" "$3" || true; } |
      awk '/^seconds / { print $2 }'
  else
    { "${guard[@]}" "$sides" "$1" "$2" "$3" || true; } | awk '/^seconds / { print $2 }'
  fi
}

# peer_seconds JOB FILE RUNS: the peer's side as `seconds` gives it, each of its processes
# bounded by the cap.
peer_seconds() {
  guard=(timeout "$peer_cap")
  seconds "$@"
  guard=()
}

# row NAME OURS PEER FILE RUNS GOAL: the rounds of one job and its line of the table.
row() {
  local name=$1 ours=$2 peer=$3 file=$4 runs=$5 goal=$6 a b=$peer_known round
  local times=()
  for ((round = 1; round <= rounds; ++round)); do
    if ((round % 2)); then
      a=$(seconds "$ours" "$file" "$runs")
      [ "$b" = "$peer_cap" ] || b=$(peer_seconds "$peer" "$file" "$runs")
    else
      [ "$b" = "$peer_cap" ] || b=$(peer_seconds "$peer" "$file" "$runs")
      a=$(seconds "$ours" "$file" "$runs")
    fi
    b=${b:-$peer_cap}
    times+=("$a $b")
  done
  capped=""
  [ "$b" = "$peer_cap" ] && capped=1 name="$name (peer capped at $peer_cap s)"
  printf '%s\n' "${times[@]}" | awk -v name="$name" -v goal="$goal" -v bytes="$(stat -c %s "$file")" '
    { ours[NR] = $1; peer[NR] = $2; ratio[NR] = $2 > 0 ? $1 / $2 : 0 }
    function median(list, n,   i, j, t, s) {
      for (i = 1; i <= n; ++i) s[i] = list[i]
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (s[j] < s[i]) { t = s[i]; s[i] = s[j]; s[j] = t }
      return n % 2 ? s[(n + 1) / 2] : (s[n / 2] + s[n / 2 + 1]) / 2
    }
    END {
      lo = hi = ratio[1]
      for (i = 2; i <= NR; ++i) { if (ratio[i] < lo) lo = ratio[i]; if (ratio[i] > hi) hi = ratio[i] }
      m = median(ratio, NR); o = median(ours, NR)
      printf "%-44s %10.4f %10.4f %6.2f [%5.2f-%5.2f] %-8s %s %7.2f ns/B\n", name, o, median(peer, NR), m, lo, hi, goal,
             (substr(goal, 1, 2) == "<=" && m <= substr(goal, 3) + 0) ? "met " : "miss", o * 1e9 / bytes
    }'
}

make_input() { "$sides" make "$1" "$2" "$work/$3"; echo "$work/$3"; }

printf '%-44s %10s %10s %6s %13s %-8s %s %10s\n' job ours peer ratio "[min-max]" goal "    " "ours/byte"
corpus=$(make_input corpus 10000000 corpus.md)
row "events, 10 MB of documentation" events cmark "$corpus" 3 "<=0.50"
row "events + model, reference text to 10 MB" model cmark "$(make_input spec 10000000 spec.md)" 3 "<=0.83"
row "events + model, 10 MB of documentation" model cmark "$corpus" 3 "<=0.83"
row "events + model, the project's own to 10 MB" model cmark "$(make_input own 10000000 own.md)" 3 "<=0.83"
# The typeset page with every pass, text to HTML, beside the peer's parse and HTML: both in
# a process of their own already warmed, then each as a whole process from its start.
for language in en de fr ja th; do
  goal="<=1.00"
  [ "$language" = de ] && goal="<=1.30"
  row "typeset page ($language), 10 MB / parse + HTML" "page:$language" cmark_html "$corpus" 1 "$goal"
done
row "typeset page (en), whole processes / cmark-gfm" process:page:en cmark-gfm "$corpus" 1 "<=1.00"
headings10=$(make_input headings 10485760 headings10.md)
row "outline, 10 MiB of headings / events" outline events "$headings10" 3 "<=2.00"
headings1=$(make_input headings 1048576 headings1.md)
row "markdownAst, 1 MiB of headings / events" ast events "$headings1" 3 "<=2.00"
row "open with counts, 200 MiB / sha256sum" open sha256sum "$(make_input mixed 209715200 mixed.md)" 1 "<=1.50"
rm -f "$work/mixed.md"
# The front end's main bundle: served by the program's resolver, beside brotli's
# decompression of the same stored bytes, each timed inside its process over 200 runs.
"$build/core/bench/bench_serve" stored "$work/bundle.br" > /dev/null
row "serve the main bundle / brotli decompression" serve decompress "$work/bundle.br" 200 "<=1.50"
# A peer that reached the cap at one size is not run at the larger ones.
rounds=${PATHOLOGICAL_ROUNDS:-3}
"$sides" names | grep -E "$inputs" | while IFS= read -r input; do
  peer_known=""
  for size in $sizes; do
    row "$input at $size" events cmark "$(make_input "pathological:$input" "$size" p.md)" 3 "<=1.00"
    [ -z "$capped" ] || peer_known=$peer_cap
  done
done
