#!/usr/bin/env bash
# The time from the capture shortcut to the overlays shown, in the real application, on a
# virtual display of two 1920x1080 monitors:
#
#   core/bench/screenshot_shortcut.sh [BUILD]
#
# The application (BUILD/core/src/kimbet, default build/bench) starts with the shortcut
# Control+Alt+S. Each round (ROUNDS, default 7) presses it with xdotool, reads from the
# screenshot log the time from "hotkey ... pressed" to the last overlay's "reveal shot-N:
# show Ok", then presses it again to end the capture. The peer, timed in the same run
# between the rounds, is `maim` writing a PNG of the same two-monitor screen (capture and
# encode alone, as one process). The first round, which loads the overlays' pages, is
# reported apart. Goal: the median under 300 ms.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
self=$(realpath "$0")
if [[ ${1:-} != --inside ]]; then
  build=$(realpath "${1:-${KIMBET_BENCH_BUILD:-$root/build/bench}}")
  rounds=${ROUNDS:-7}
  for tool in xdotool maim xvfb-run dbus-run-session; do
    command -v "$tool" > /dev/null || { echo "$tool is needed" >&2; exit 1; }
  done
  server="-screen 0 3840x1080x24 +extension RANDR -noreset"
  exec xvfb-run -a -s "$server" dbus-run-session -- bash -c '
    xrandr --setmonitor one 1920/508x1080/286+0+0 screen > /dev/null
    xrandr --setmonitor two 1920/508x1080/286+1920+0 none > /dev/null
    exec "$0" --inside "$1" "$2"' "$self" "$build" "$rounds"
fi
build=$2
rounds=$3
home=$(mktemp -d)
trap 'kill $app 2> /dev/null || true; wait 2> /dev/null || true; [[ -n ${KIMBET_BENCH_LOG:-} ]] && cp "$log" "$KIMBET_BENCH_LOG"; rm -rf "$home"' EXIT
export XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache
log=$XDG_DATA_HOME/app.kimbet.desktop/screenshot.log
"$build/core/src/kimbet" > "$home/app.out" 2>&1 &
app=$!
for _ in $(seq 600); do
  grep -qs "shortcut Control+Alt+S: registered" "$log" && break
  sleep 0.1
done
grep -qs "shortcut Control+Alt+S: registered" "$log" || { echo "the shortcut was not registered" >&2; cat "$home/app.out" >&2; exit 1; }

# ms FROM TO: the milliseconds between two log time stamps.
ms() {
  python3 -c 'import sys, datetime as d
f = lambda t: d.datetime.strptime(t, "%Y-%m-%dT%H:%M:%S.%fZ")
print(round((f(sys.argv[2]) - f(sys.argv[1])).total_seconds() * 1000))' "$1" "$2"
}
# One round: the shortcut pressed, both overlays shown, the capture ended.
round() {
  local before pressed shown
  before=$(wc -l < "$log")
  xdotool key ctrl+alt+s
  for _ in $(seq 300); do
    [[ $(tail -n +"$((before + 1))" "$log" | grep -c "reveal shot-[01]: show Ok") -ge 2 ]] && break
    sleep 0.02
  done
  pressed=$(tail -n +"$((before + 1))" "$log" | grep -m1 "hotkey .* pressed" | cut -d' ' -f1)
  shown=$(tail -n +"$((before + 1))" "$log" | grep "reveal shot-[01]: show Ok" | tail -1 | cut -d' ' -f1)
  [[ -n $pressed && -n $shown ]] || { echo "no overlay came" >&2; exit 1; }
  ms "$pressed" "$shown"
  xdotool key ctrl+alt+s
  for _ in $(seq 300); do
    tail -n 3 "$log" | grep -q "hide " && break
    sleep 0.02
  done
  sleep 0.3
}
peer() {
  local start end
  start=$(date +%s%N)
  maim "$home/peer.png"
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
first=$(round)
ours=() peers=()
for ((i = 0; i < rounds; i++)); do
  ours+=("$(round)")
  peers+=("$(peer)")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
o=$(median "${ours[@]}")
p=$(median "${peers[@]}")
printf 'shortcut to overlays shown, 2 x 1920x1080: first %d ms, then median %d ms [%s]\n' \
  "$first" "$o" "${ours[*]}"
printf 'maim of the same screen: median %d ms; ratio %.2f; goal < 300 ms: %s\n' "$p" \
  "$(awk -v a="$o" -v b="$p" 'BEGIN { print a / b }')" \
  "$(awk -v a="$o" 'BEGIN { print (a < 300) ? "met" : "NOT met" }')"
