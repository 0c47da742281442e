#!/usr/bin/env bash
# start.sh ROOT, on a display and a session bus of its own: the program installed in ROOT,
# found on PATH with only the tree's data and folders of its own, shows its windows under
# the desktop entry's window class and answers the entry's actions: "New Document" as the
# first launch, then "New Window" and "New Document" handed to the running instance. It
# ends on SIGTERM with status 0.
set -euo pipefail
root=$1
prefix=$root/usr/local
home=$(mktemp -d)
app=
finish() {
  if [[ -n $app ]] && kill -0 "$app" 2>/dev/null; then kill -KILL "$app"; fi
  rm -rf "$home"
}
trap finish EXIT

export PATH=$prefix/bin:/usr/bin:/bin
export XDG_DATA_DIRS=$prefix/share:/usr/share
for name in DATA CONFIG CACHE STATE; do export "XDG_${name}_HOME=$home/${name,,}"; done
export KIMBET_STARTUP_METRICS=$home/ready.json
entry=$prefix/share/applications/app.kimbet.desktop.desktop
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")

# Waits up to two minutes (the sanitized build starts slowly) for the command to succeed.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 1200); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  echo "FAIL: no $what; the windows of class $wm_class: $(titles | paste -sd '|')" >&2
  exit 1
}
# The titles of the shown windows of the entry's class, one a line.
titles() {
  local id
  for id in $(xdotool search --onlyvisible --class "^$wm_class\$" 2>/dev/null); do
    xdotool getwindowname "$id"
  done
}
count() { [[ $(titles | wc -l) == "$1" ]]; }
# Whether exactly $2 of them show the title $1.
titled() { [[ $(titles | grep -cxF "$1") == "$2" ]]; }

kimbet --new-document &
app=$!
wait_for "page ready" test -s "$KIMBET_STARTUP_METRICS"
[[ $(readlink "/proc/$app/exe") == "$prefix/bin/kimbet" ]] || {
  echo "FAIL: the program started is $(readlink "/proc/$app/exe")" >&2
  exit 1
}
wait_for "new document in the first window" titled "Untitled — Kimbet" 1

kimbet --new-window
wait_for "second window" count 2
kimbet --new-document
wait_for "new document in the second window" titled "Untitled — Kimbet" 2

kill -TERM "$app"
status=0
wait "$app" || status=$?
app=
[[ $status == 0 ]] || {
  echo "FAIL: the program ended with status $status on SIGTERM" >&2
  exit 1
}
