#!/usr/bin/env bash
# Start-up of the desktop application beside its floor, under a virtual display:
#
#   core/bench/startup.sh BUILD [RUNS]
#
# BUILD is a release build folder holding core/src/kimbet and core/bench/bench_startup_floor
# (`make bench` builds both). Each run starts the program with fresh data folders and takes
# the time from the process start to the page's first "ready" (the application writes it to
# KIMBET_STARTUP_METRICS; the floor, a bare window with a web view, prints it after two
# frames of an empty page, drawn as the application draws). The sides alternate, the first
# swapping every round. Printed: the median of each, their ratio, and the idle memory (PSS of
# the program and its web processes) of each, with its ratio.
set -euo pipefail

if [[ -z "${DISPLAY:-}" || -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
  exec xvfb-run -a dbus-run-session -- "$0" "$@"
fi

build=$(realpath "$1")
runs=${2:-9}
app="$build/core/src/kimbet"
floor="$build/core/bench/bench_startup_floor"

# The PSS in KiB of a process and every process below it.
pss() {
  local total child
  total=$(awk '/^Pss:/ {print $2}' "/proc/$1/smaps_rollup" 2>/dev/null || true)
  total=${total:-0}
  for child in $(pgrep -P "$1" || true); do total=$((total + $(pss "$child"))); done
  echo "$total"
}

median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

# Waits for the ready figure in the file $2 of the program $1, lets it settle, measures its
# memory and ends it: prints "<ms> <pss KiB>".
measure() {
  local pid=$1 figure=$2 memory
  for _ in $(seq 600); do [[ -s "$figure" ]] && break; sleep 0.05; done
  sleep 1
  memory=$(pss "$pid")
  kill -TERM "$pid"
  wait "$pid" || true
  echo "$(sed 's/.*"readyMs":\([0-9.]*\).*/\1/' "$figure") $memory"
}

run_app() {
  local home
  home=$(mktemp -d)
  XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    KIMBET_STARTUP_METRICS="$home/metrics.json" "$app" >/dev/null 2>&1 &
  measure $! "$home/metrics.json"
  rm -rf "$home"
}

run_floor() {
  local out
  out=$(mktemp)
  "$floor" >"$out" 2>/dev/null &
  measure $! "$out"
  rm -f "$out"
}

# The sides alternate, the first side swapping every round, so that neither always runs on a
# machine the other has just warmed.
app_runs=() floor_runs=()
for round in $(seq "$runs"); do
  if ((round % 2)); then
    app_runs+=("$(run_app)")
    floor_runs+=("$(run_floor)")
  else
    floor_runs+=("$(run_floor)")
    app_runs+=("$(run_app)")
  fi
done
app_ms=$(printf '%s\n' "${app_runs[@]}" | cut -d' ' -f1 | median)
floor_ms=$(printf '%s\n' "${floor_runs[@]}" | cut -d' ' -f1 | median)
app_kib=$(printf '%s\n' "${app_runs[@]}" | cut -d' ' -f2 | median)
floor_kib=$(printf '%s\n' "${floor_runs[@]}" | cut -d' ' -f2 | median)
printf 'start to ready, median of %s: kimbet %.1f ms, floor %.1f ms, ratio %.2f\n' \
  "$runs" "$app_ms" "$floor_ms" "$(awk -v a="$app_ms" -v b="$floor_ms" 'BEGIN {print a / b}')"
printf 'idle PSS, median: kimbet %s KiB, floor %s KiB, ratio %.2f\n' \
  "$app_kib" "$floor_kib" "$(awk -v a="$app_kib" -v b="$floor_kib" 'BEGIN {print a / b}')"
