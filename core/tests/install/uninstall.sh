#!/usr/bin/env bash
# uninstall.sh BUILD: what an install into DESTDIR installs from the build BUILD, the
# uninstall script of `make uninstall DESTDIR=...` removes again, every file of it, and the
# folders the install made with the caches the desktop's tools wrote in them; a folder that
# was there before stays. Where it may not remove a file it fails and names the file.
set -euo pipefail
build=$1
source=$(cd "$(dirname "$0")/../../.." && pwd)
root=$(mktemp -d)
trap 'chmod -R u+w "$root"; rm -rf "$root"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

export DESTDIR=$root
mkdir -p "$root/usr/local/bin"
cmake --install "$build" --prefix /usr/local >/dev/null
[[ -f $root/usr/local/bin/kimbet ]] || {
  echo "FAIL: nothing was installed in $root" >&2
  exit 1
}
# The caches an install into the live system writes (a staged one writes none).
DESTDIR= cmake -D KIMBET_DATA_DIRS="$root/usr/local/share" -P "$source/cmake/refresh_caches.cmake"
uninstall=(cmake -D MANIFEST="$build/install_manifest.txt" -D FOLDERS="$build/install_folders.txt"
  -P "$source/cmake/uninstall.cmake")

# A user who may not remove the files: root's, for nobody; else in a folder without write.
metainfo=$root/usr/local/share/metainfo
if ((EUID == 0)); then
  chmod 755 "$root"
  refused=(runuser -u nobody -- "${uninstall[@]}")
else
  chmod a-w "$metainfo"
  refused=("${uninstall[@]}")
fi
if output=$("${refused[@]}" 2>&1); then
  fail "the uninstall ended well where it could not remove the files: $output"
fi
[[ $output == *"Could not remove"*"$metainfo/app.kimbet.desktop.metainfo.xml"* ]] ||
  fail "the uninstall did not name the file it could not remove: $output"
chmod u+w "$metainfo"

"${uninstall[@]}" >/dev/null
left=$(cd "$root" && find . -mindepth 1 | sort)
[[ $left == $'./usr\n./usr/local\n./usr/local/bin' ]] ||
  fail "make uninstall left more than the folder that was there before: $left"

((failures == 0))
