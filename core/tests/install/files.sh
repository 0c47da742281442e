#!/usr/bin/env bash
# files.sh ROOT: the tree `make install` staged in ROOT holds exactly the expected files,
# and they are what the desktop's own tools accept: the entry, the metainfo, the icon at
# each size with its cache, and a program that looks for nothing in the build folder.
set -euo pipefail
root=$1
share=$root/usr/local/share
sizes=(16 22 24 32 48 64 128 256 512)
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

expected=(
  /usr/local/bin/kimbet
  /usr/local/share/applications/app.kimbet.desktop.desktop
  /usr/local/share/applications/mimeinfo.cache
  /usr/local/share/icons/hicolor/icon-theme.cache
  /usr/local/share/icons/hicolor/scalable/apps/app.kimbet.desktop.svg
  /usr/local/share/metainfo/app.kimbet.desktop.metainfo.xml
)
for size in "${sizes[@]}"; do
  expected+=("/usr/local/share/icons/hicolor/${size}x${size}/apps/app.kimbet.desktop.png")
done
if ! difference=$(diff <(printf '%s\n' "${expected[@]}" | sort) \
  <(cd "$root" && find . -type f | sed 's/^\.//' | sort)); then
  fail "the installed files differ from the expected ones (< expected, > installed):"
  echo "$difference" >&2
fi

desktop-file-validate "$share/applications/app.kimbet.desktop.desktop" ||
  fail "desktop-file-validate refused the desktop entry"
appstreamcli validate --no-net "$share/metainfo/app.kimbet.desktop.metainfo.xml" ||
  fail "appstreamcli refused the metainfo"

for size in "${sizes[@]}"; do
  png=$share/icons/hicolor/${size}x${size}/apps/app.kimbet.desktop.png
  [[ $(file -b "$png") == "PNG image data, $size x $size, "* ]] ||
    fail "$png is not a $size px PNG: $(file -b "$png")"
done
gtk-update-icon-cache --validate "$share/icons/hicolor" || fail "the icon cache is not valid"

# An RPATH or RUNPATH would load libraries from where the program was built.
if readelf -d "$root/usr/local/bin/kimbet" | grep -E '\((RPATH|RUNPATH)\)'; then
  fail "the installed program names library folders of its own"
fi

((failures == 0))
