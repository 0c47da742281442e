#!/usr/bin/env bash
# The capture of a display beside maim and scrot, under a virtual display:
#
#   core/bench/screenshot_x11.sh [BUILD]
#
# For one 1920x1080 and one 3840x2160 display covered with a desktop-like picture, each side
# writes a PNG file of the whole display as a process of its own: ours (bench_screenshot_x11
# shot: the picture of monitor 0 read through shared memory and encoded as the capture
# encodes it), `maim` and `scrot`. The sides alternate round by round (ROUNDS, default 5),
# the first side swapping every round. Each row gives the median seconds of ours and the
# peer, the ratio median [min-max] and the file sizes. Goal: faster than both at both sizes
# (ratio below 1).
#
# Installs Debian's maim and scrot when they are missing (this benchmark only).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [[ ${1:-} != --size ]]; then
  KIMBET_BENCH_BUILD=$(realpath "${1:-${KIMBET_BENCH_BUILD:-$root/build/bench}}")
  export KIMBET_BENCH_BUILD
fi
ours=$KIMBET_BENCH_BUILD/core/bench/bench_screenshot_x11
rounds=${ROUNDS:-5}

missing=()
for tool in maim scrot xvfb-run; do command -v "$tool" > /dev/null || missing+=("$tool"); done
if ((${#missing[@]} > 0)); then
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]/xvfb-run/xvfb}"
fi

# One size, on the virtual display made for it below.
if [[ ${1:-} == --size ]]; then
  size=$2
  work=$(mktemp -d)
  "$ours" paint > "$work/painted" &
  painter=$!
  trap 'kill $painter; rm -rf "$work"' EXIT
  until [[ -s $work/painted ]]; do sleep 0.1; done

  # seconds COMMAND...: the time of one whole process.
  seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
  }
  run_side() {
    case $1 in
      ours) seconds "$ours" shot "$work/ours.png" ;;
      maim) seconds maim "$work/maim.png" ;;
      scrot) seconds scrot -o "$work/scrot.png" ;;
    esac
  }
  declare -A times=([ours]="" [maim]="" [scrot]="")
  sides=(ours maim scrot)
  for ((round = 0; round < rounds; round++)); do
    # The first side swaps every round.
    order=("${sides[@]:round%3}" "${sides[@]:0:round%3}")
    for side in "${order[@]}"; do times[$side]+="$(run_side "$side") "; done
  done
  median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
  ours_median=$(echo "${times[ours]}" | median)
  for peer in maim scrot; do
    peer_median=$(echo "${times[$peer]}" | median)
    ratios=$(paste -d' ' <(echo "${times[ours]}" | tr ' ' '\n' | grep .) \
      <(echo "${times[$peer]}" | tr ' ' '\n' | grep .) | awk '{ printf "%.3f\n", $1 / $2 }' | sort -g)
    ratio=$(echo "$ratios" | median)
    low=$(echo "$ratios" | head -1)
    high=$(echo "$ratios" | tail -1)
    met=$(awk -v r="$ratio" 'BEGIN { print (r < 1) ? "met" : "NOT met" }')
    printf '%-10s %-6s ours %.3f s  %s %.3f s  ratio %s [%s-%s]  goal < 1: %s  bytes ours %d, %s %d\n' \
      "$size" "$peer" "$ours_median" "$peer" "$peer_median" "$ratio" "$low" "$high" "$met" \
      "$(stat -c %s "$work/ours.png")" "$peer" "$(stat -c %s "$work/$peer.png")"
  done
  exit 0
fi

for size in 1920x1080 3840x2160; do
  xvfb-run -a -s "-screen 0 ${size}x24 -noreset" "$0" --size "$size"
done
