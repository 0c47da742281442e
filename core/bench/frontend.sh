#!/usr/bin/env bash
# The front end's speed in the real application, under a virtual display:
#
#   core/bench/frontend.sh BUILD
#
# BUILD is a build folder holding core/src/kimbet with its front end and web/dist (`make
# bench` builds both). Printed: each script chunk of the front end, raw and as brotli
# stores it; then typing latency on 1 MiB in each view, in the middle and at the end, beside
# the same typing in a plain editable element, and again with focus mode and typewriter
# scrolling on beside it plain, a paragraph of 200 words typed with formatting
# in the writing view beside the same words bare (p50 and p99 per key, and the difference),
# opening 10 MiB, and showing 1, 10 and 32 MiB in the writing view (its first screen and the
# whole text), and the memory of an
# idle window and of one with both open (core/tests/gui/bench.js; KEYS sets the keys typed
# a round, default 200, and ROUNDS the rounds whose median is shown, default 3).
set -euo pipefail

if [[ -z "${DISPLAY:-}" || -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
  exec xvfb-run -a dbus-run-session -- "$0" "$@"
fi

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "$1")

printf '%-48s %10s %10s\n' chunk raw brotli
for chunk in "$build"/web/dist/assets/*.js; do
  printf '%-48s %10d %10d\n' "$(basename "$chunk")" "$(stat -c %s "$chunk")" \
    "$(brotli -c -q 11 -w 22 "$chunk" | wc -c)"
done
echo
KIMBET="$build/core/src/kimbet" KIMBET_APP="$build/core/src/kimbet" KIMBET_GUI_OUTPUT="$build" \
  node "$root/core/tests/gui/bench.js"
