#!/usr/bin/env bash
# stage.sh BUILD ROOT: installs the build BUILD into ROOT as `make install DESTDIR=ROOT`
# does, then brings the desktop's caches in the tree up to date as an install into the live
# system does.
set -euo pipefail
build=$1 root=$2
source=$(cd "$(dirname "$0")/../../.." && pwd)

rm -rf "$root"
DESTDIR=$root cmake --install "$build" --prefix /usr/local >/dev/null
cmake -D KIMBET_DATA_DIRS="$root/usr/local/share" -P "$source/cmake/refresh_caches.cmake"
