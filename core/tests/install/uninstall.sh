#!/usr/bin/env bash
# uninstall.sh BUILD: what an install into DESTDIR installs from the build BUILD, the
# uninstall script of `make uninstall DESTDIR=...` removes again, every file of it.
set -euo pipefail
build=$1
source=$(cd "$(dirname "$0")/../../.." && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

export DESTDIR=$root
cmake --install "$build" --prefix /usr/local >/dev/null
[[ -f $root/usr/local/bin/kimbet ]] || {
  echo "FAIL: nothing was installed in $root" >&2
  exit 1
}
cmake -D MANIFEST="$build/install_manifest.txt" -P "$source/cmake/uninstall.cmake" >/dev/null
left=$(find "$root" -type f)
[[ -z $left ]] || {
  echo "FAIL: make uninstall left these files:" >&2
  echo "$left" >&2
  exit 1
}
